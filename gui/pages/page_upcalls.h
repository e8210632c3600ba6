// What the lower modules of the pages ask of the higher ones: the page
// display asks the engine's rows for their texts, options, states and
// events; the engine's rows ask the advanced mode to open pages and show
// help; the confirm page asks the item events, the password dialog and the
// session. Every routine named here lives above its callers, so the one
// table is filled where every page is known, beside the page list
// (page_tables.cpp); the callers include only this header.
#pragma once

#include "gui/framework/bound_value.h"
#include "gui/framework/controls/control.h"
#include "gui/pages/page_tree.h"

struct PAGE_UPCALLS {
  // The engine's rows for the page display.
  VOID (*GetNodeItemText)(NodeItem *Item, VOID **Data, UINT32 *Length);
  VOID (*BuildNodeOptions)(WidgetNode *Node, VOID **BoundValue);
  VOID (*GetItemConditionState)(UINT8 *State, NodeItem *Item);
  ItemCallback OnItemEvent;
  // A row's condition states (and texts) looked at again, and the option
  // nodes of a subtree marked for new options (the periodic refresh).
  VOID (*UpdateRowConditionStates)(WidgetNode *Row, BOOLEAN WithTexts);
  VOID (*MarkOptionNodesDirty)(WidgetNode *Node);
  // The advanced mode for the engine's rows.
  VOID (*OpenAdvancedPage)(UINT16 PageIndex);
  WidgetNode *(*FindOpenAdvancedPage)(UINT16 PageIndex);
  WidgetNode *(*AdvancedFormNode)(UINTN Index);
  VOID (*ShowHelpText)(NodeItem *Item, UINT32 Lost);
  NODE_ITEM_HANDLER ShowRowHelp;
  // The property table the rebuilt rows of a form get (the advanced mode's
  // rows).
  const LayoutPropertyRecord *AdvancedRowProperties;
  // The front page's and the boot priority page's orders for the engine's
  // rows.
  BOUND_ORDERED_VALUES *(*FrontPageOrderValue)();
  BOUND_ORDERED_VALUES *(*BootPriorityOrderValue)();
  // The item events, the password dialog and the session for the confirm
  // page and the front page.
  EFI_STATUS (*ActionExitWithoutSaving)();
  VOID (*ReopenPasswordDialog)();
  VOID (*StartFrontEndSession)();
  VOID (*EndFrontEndSession)();
};
extern const PAGE_UPCALLS PageUpcalls;
