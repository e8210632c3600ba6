// One row per control class, kept in type id order.
#include "gui/framework/controls/control_types.h"

#include "gui/framework/containers/flow_container.h"
#include "gui/framework/containers/page_container.h"
#include "gui/framework/containers/sliding_page.h"
#include "gui/framework/containers/tree_node.h"
#include "gui/framework/containers/vertical_list.h"
#include "gui/framework/controls/input_box.h"

namespace {

const CONTROL_TYPE ControlTypes[] = {
    {LAYOUT_INPUT_BOX, ConstructControl<CInputBoxControl>},
    {LAYOUT_PAGE_CONTAINER, ConstructControl<CPageContainer>},
    {LAYOUT_VERTICAL_LIST, ConstructControl<CVerticalListContainer>},
    {LAYOUT_FLOW_CONTAINER, ConstructControl<CFlowContainer>},
    {LAYOUT_TREE_NODE, ConstructControl<CTreeNodeContainer>},
    {LAYOUT_SLIDING_PAGE, ConstructControl<CSlidingPageContainer>},
    {LAYOUT_SETUP_PAGE_CONTAINER, ConstructControl<CZorvSetupPageContainer>},
};

}  // namespace

const CONTROL_TYPE *FindControlType(UINT32 TypeId) {
  for (const CONTROL_TYPE &Row : ControlTypes) {
    if (Row.TypeId == TypeId) return &Row;
  }
  return nullptr;
}
