// One row per control class, kept in type id order.
#include "gui/framework/controls/control_types.h"

#include "gui/framework/containers/page_container.h"
#include "gui/framework/containers/tree_node.h"
#include "gui/framework/containers/vertical_list.h"
#include "gui/framework/controls/button.h"
#include "gui/framework/controls/link_row.h"
#include "gui/framework/controls/separator.h"
#include "gui/framework/controls/text_control.h"

namespace {

const CONTROL_TYPE ControlTypes[] = {
    {LAYOUT_TEXT, ConstructControl<CTextControl>},
    {LAYOUT_BUTTON, ConstructControl<CButtonControl>},
    {LAYOUT_SEPARATOR, ConstructControl<CSeparatorControl>},
    {LAYOUT_LINK_ROW, ConstructControl<CLinkRowControl>},
    {LAYOUT_PAGE_CONTAINER, ConstructControl<CPageContainer>},
    {LAYOUT_VERTICAL_LIST, ConstructControl<CVerticalListContainer>},
    {LAYOUT_TREE_NODE, ConstructControl<CTreeNodeContainer>},
    {LAYOUT_SETUP_PAGE_CONTAINER, ConstructControl<CZorvSetupPageContainer>},
};

}  // namespace

const CONTROL_TYPE *FindControlType(UINT32 TypeId) {
  for (const CONTROL_TYPE &Row : ControlTypes) {
    if (Row.TypeId == TypeId) return &Row;
  }
  return nullptr;
}
