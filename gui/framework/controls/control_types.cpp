// One row per control class, kept in type id order.
#include "gui/framework/controls/control_types.h"

#include "gui/framework/containers/page_container.h"
#include "gui/framework/containers/tree_node.h"
#include "gui/framework/containers/vertical_list.h"

namespace {

const CONTROL_CLASS ControlTypes[] = {
    {LAYOUT_PAGE_CONTAINER, ConstructControl<CPageContainer>},
    {LAYOUT_VERTICAL_LIST, ConstructControl<CVerticalListContainer>},
    {LAYOUT_TREE_NODE, ConstructControl<CTreeNodeContainer>},
    {LAYOUT_SETUP_PAGE_CONTAINER, ConstructControl<CZorvSetupPageContainer>},
};

}  // namespace

const CONTROL_CLASS *FindControlType(UINT32 TypeId) {
  for (const CONTROL_CLASS &Row : ControlTypes) {
    if (Row.TypeId == TypeId) return &Row;
  }
  return nullptr;
}
