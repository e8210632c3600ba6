/*
 * Turns trees of page nodes into live controls, keeps them in step with the items behind them and
 * puts a page on show. ShowPage leads the way: it looks for the page on the desktop, creates and
 * binds its widgets if it is not there, then has ApplyNodeUpdates bring each node up to its raised
 * update level. CountDownNodeRefresh re-reads values that are due and mostly just raises levels,
 * so the controls change at the next ApplyNodeUpdates. The globals remember the shown page between
 * calls, and PageAttachPending tells the update walk that the focus lists were emptied and must be
 * filled again.
 */
#include "gui/pages/page_display.h"

#include "gui/pages/front_end_state.h"
#include "gui/pages/page_upcalls.h"
#include "gui/framework/controls/option_row.h"

#include "engine/forms/callbacks.h"
#include "engine/forms/control_values.h"
#include "engine/forms/ifr_access.h"
#include "engine/store/setup_data.h"
#include "gui/framework/containers/page_container.h"
#include "gui/framework/controls/control_types.h"
#include "gui/framework/controls/fan_curve_chart.h"
#include "gui/framework/input_manager.h"
#include "gui/framework/screen.h"
#include "gui/framework/timer.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"

WidgetNode *ShownPageNode = nullptr;
// ShowPage compares this with the new root's item to tell a page shown again from a change of
// page.
NodeItem *ShownPageItem = nullptr;
UINT8 PageAttachPending = 0;
// Index into the timer manager's Bank1, or -1 when no slot was obtained.
INT32 PageTimerSlot = -1;
// Set after the first attempt to add the timer, whether or not a slot was free, so the timer is
// added once until ResetPageDisplay.
UINT8 PageTimerSet = 0;
// 1 only when ShowPage itself hid the hosted window, so that a window that was already hidden is
// not brought up when the dialog closes.
UINT8 HostedWindowHiddenForDialog = 0;
UINT8 PeriodicRefreshOn = 1;
// Slots may stay null; IsDialogPage turns a null root away first, so an empty slot never matches.
WidgetNode *DialogPages[DIALOG_PAGE_SLOTS] = {};

// ---- the factory's own classes ------------------------------------------------

CPlainNodeWidget::CPlainNodeWidget() {
  // The widget gets no parent. If it cannot be allocated the element is left without one, which
  // CreateNodeWidget detects through GetWidget.
  CWidget *w = new CWidget(nullptr);
  if (w == nullptr) return;
  w->SetOwner(this);
  w->SetWidth((INT32)ScreenWidth);
  w->SetHeight((INT32)ScreenHeight);
}

namespace {

BOOLEAN IsPageContainerType(UINT32 Type) {
  return Type == LAYOUT_PAGE_CONTAINER || Type == LAYOUT_SLIDING_PAGE || Type == LAYOUT_SETUP_PAGE_CONTAINER;
}

// Both lookups accept a null node and a node without a widget, so callers test just the result.
CControl *ControlOf(WidgetNode *Node) { return Node != nullptr && Node->Widget != nullptr ? Node->Widget->AsControl() : nullptr; }

CWidget *NodeWidget(WidgetNode *Node) { return Node != nullptr && Node->Widget != nullptr ? Node->Widget->GetWidget() : nullptr; }

// The widget a node's children are created in.
CWidget *ChildParentWidget(WidgetNode *Node) {
  // A root node has no parent node, so its widget is created directly on the desktop, where
  // PageOnDesktop later searches.
  if (Node == nullptr) {
    CDesktopElement *desktop = GetDesktop();
    return desktop != nullptr ? desktop->GetWidget() : nullptr;
  }
  // A plain node takes children in its own widget; other nodes take them in their control's inner
  // widget.
  if (Node->LayoutTypeId == LAYOUT_PLAIN_WIDGET) return NodeWidget(Node);
  CControl *control = ControlOf(Node);
  return control != nullptr ? control->GetInnerWidget() : nullptr;
}

// The payload is a control record only for engine items, so the class must be checked before the
// cast.
CONTROL_RECORD *EngineControlOf(NodeItem *Item) {
  return Item != nullptr && Item->Class == ITEM_CLASS_ENGINE ? static_cast<CONTROL_RECORD *>(Item->Payload) : nullptr;
}

BOOLEAN IsDialogPage(WidgetNode *Root) {
  if (Root == nullptr) return FALSE;
  for (WidgetNode *page : DialogPages)
    if (page == Root) return TRUE;
  return FALSE;
}

// Covers the given node, its following siblings and all their descendants. Passing a page root
// here would also take in the root's siblings, which is why AttachPageWidgets treats the root
// itself and starts this walk at its first child.
VOID AttachNode(WidgetNode *Node, UINT32 Mode) {
  for (WidgetNode *n = Node; n != nullptr; n = n->Next) {
    // Plain nodes are skipped, but their children are still visited.
    if (n->LayoutTypeId != LAYOUT_PLAIN_WIDGET) {
      if (Mode == 1)
        BindNodeWidget(n);
      else if (Mode == 2)
        UpdateNodeOptions(n);
    }
    AttachNode(n->FirstChild, Mode);
  }
}

// Works from the parent down, because a child's place comes from its parent's finished control.
// Nodes that already have a widget keep it, so a second call only fills gaps.
VOID CreateNodeWidgets(WidgetNode *Node) {
  CWidget *parent = ChildParentWidget(Node->Parent);
  // A node whose parent made no place for children gets no widget: a
  // control made without a parent would stand outside every tree.
  if (Node->Widget == nullptr && parent != nullptr) Node->Widget = CreateNodeWidget(Node, parent);
  // The id set here is what PageOnDesktop compares to recognise the page later.
  if (Node->Widget != nullptr && IsPageContainerType(Node->LayoutTypeId)) {
    CWidget *w = NodeWidget(Node);
    NodeItem *item = ItemOf(Node);
    if (w != nullptr && item != nullptr) w->SetId(PageWidgetId(item, TRUE));
  }
  for (WidgetNode *c = Node->FirstChild; c != nullptr; c = c->Next) CreateNodeWidgets(c);
}

}  // namespace

BOOLEAN IsFactoryLayoutType(UINT32 TypeId) {
  return (TypeId >= LAYOUT_TEXT && TypeId <= LAYOUT_LINK_ROW) || (TypeId >= LAYOUT_PAGE_CONTAINER && TypeId <= LAYOUT_SETUP_PAGE_CONTAINER);
}

// The returned pointer is borrowed: the creation reference is dropped before returning, so callers
// must not release it.
CElement *CreateNodeWidget(WidgetNode *Node, CWidget *ParentWidget) {
  if (Node == nullptr) return nullptr;
  CElement *element = nullptr;
  switch (Node->LayoutTypeId) {
    // The parent widget passed in is not used for this type.
    case LAYOUT_PLAIN_WIDGET: {
      // Not reference counted here: the plain widget has no parent to hold
      // it, so it keeps its creator's reference.
      CPlainNodeWidget *plain = new CPlainNodeWidget();
      if (plain == nullptr) return nullptr;
      if (plain->GetWidget() == nullptr) {
        plain->Release();
        plain->Release();
        return nullptr;
      }
      plain->Release();  // the element lives as long as its widget
      return plain;
    }
    case LAYOUT_OPTION_ROW: element = CreateOptionRowControl(ParentWidget); break;
    case LAYOUT_FAN_CURVE_PREVIEW: element = new CFanCurvePreview(ParentWidget); break;
    case LAYOUT_LABELLED_IMAGE: element = new CLabelledImageControl(ParentWidget); break;
    default: {
      // The remaining types come from the control class table; an entry without a constructor
      // gives null just as an unknown id does.
      const CONTROL_CLASS *type = FindControlType(Node->LayoutTypeId);
      if (type == nullptr || type->Construct == nullptr) return nullptr;
      element = type->Construct(ParentWidget);
      break;
    }
  }
  if (element == nullptr) return nullptr;
  element->Release();  // the creator's reference; the widget tree keeps the other
  return element;
}

VOID CreatePageWidgets(WidgetNode *Root) {
  if (Root != nullptr) CreateNodeWidgets(Root);
}

// Modes other than 1 and 2 change nothing. After creation, mode 1 comes before mode 2, as in the
// rebuild case of ApplyNodeUpdates.
VOID AttachPageWidgets(WidgetNode *Root, UINT32 Mode) {
  if (Root == nullptr) return;
  if (Root->LayoutTypeId != LAYOUT_PLAIN_WIDGET) {
    if (Mode == 1)
      BindNodeWidget(Root);
    else if (Mode == 2)
      UpdateNodeOptions(Root);
  }
  AttachNode(Root->FirstChild, Mode);
}

VOID BindNodeWidget(WidgetNode *Node) {
  CControl *control = ControlOf(Node);
  if (control == nullptr) return;
  // The item's address travels with the control as a number, so it stays meaningful only as long
  // as the item exists.
  control->SetActionCookie((UINT64)(UINTN)Node->Item);
  if (Node->Properties != nullptr) control->ApplyProperties(Node->Properties);
  NodeItem *item = ItemOf(Node);
  // A node without an item still has its properties applied above, but gets no callback.
  if (item == nullptr) return;
  // Text of engine items is hooked up even when the node is not marked clickable.
  if (Node->Clickable || (item->Class == ITEM_CLASS_ENGINE && Node->LayoutTypeId == LAYOUT_TEXT))
    control->SetItemCallback(PageUpcalls.OnItemEvent);
}

VOID UpdateNodeOptions(WidgetNode *Node) {
  CControl *control = ControlOf(Node);
  if (control == nullptr) return;
  // Sub style 0 means there is no option data to build. The value, enabled state and condition
  // below are refreshed either way, so this update includes what the value and state levels do.
  if (Node->SubStyle != 0) {
    VOID *bound = nullptr;
    PageUpcalls.BuildNodeOptions(Node, &bound);
    control->SetSubStyle((INT32)Node->SubStyle);
    control->SetBoundValue(bound);
  }
  UpdateNodeValue(Node);
  UpdateNodeEnabled(Node);
  UpdateNodeTextState(Node);
}

VOID UpdateNodeValue(WidgetNode *Node) {
  if (Node == nullptr || Node->ValueStyle == 0) return;
  VOID *data = nullptr;
  UINT32 length = 0;
  // The data is fetched before the control is looked up, so this function owns it until
  // SetBoundData and must free it when there is no control.
  PageUpcalls.GetNodeItemText(ItemOf(Node), &data, &length);
  CControl *control = ControlOf(Node);
  if (control == nullptr) {
    HeapFree(data);
    return;
  }
  control->SetValueStyle((INT32)Node->ValueStyle);
  control->SetBoundData(data, length);  // the control owns the data now
}

BOOLEAN NodeIsInteractive(WidgetNode *Node) {
  NodeItem *item = ItemOf(Node);
  if (item == nullptr) return FALSE;
  if (item->Class == ITEM_CLASS_BOARD) {
    // These kinds are refused before the layout type is looked at, so even a button node stays
    // inert with them.
    if (item->Kind == ITEM_KIND_NO_TEXT || item->Kind == ITEM_KIND_PLAIN_LABEL) return FALSE;
    switch (Node->LayoutTypeId) {
      case LAYOUT_BUTTON:
      case LAYOUT_SWITCH:
      case LAYOUT_OPTION_LIST:
      case LAYOUT_INPUT_BOX:
      case LAYOUT_COMBO_BOX:
      case LAYOUT_OPTION_ROW:
      case LAYOUT_CLOCK:
      case LAYOUT_IMAGE_BUTTON:
      case LAYOUT_LINK_ROW:
      case LAYOUT_TREE_NODE: return TRUE;
      default: return FALSE;
    }
  }
  if (item->Class != ITEM_CLASS_ENGINE) return FALSE;
  // Link prompts take input without a look at the control record, so the read-only flag does not
  // matter for them.
  if (item->Kind == ITEM_KIND_LINK_PROMPT) return TRUE;
  const CONTROL_RECORD *control = EngineControlOf(item);
  if (control == nullptr) return FALSE;
  const BOOLEAN locked = (control->Flags & CONTROL_FLAG_READ_ONLY) != 0;
  // Prompt and value are judged separately. For a writable action the prompt takes input and the
  // value does not; for a writable one-of it is the value that takes input and the prompt that
  // does not.
  if (item->Kind == ITEM_KIND_PROMPT)
    return !locked && (control->Type == CONTROL_TYPE_REF || control->Type == CONTROL_TYPE_PASSWORD || control->Type == CONTROL_TYPE_ACTION);
  if (item->Kind == ITEM_KIND_VALUE)
    // The date and time pickers edit their questions, so they take input too.
    return !locked && control->Type != CONTROL_TYPE_TEXT && control->Type != CONTROL_TYPE_SUBTITLE && control->Type != CONTROL_TYPE_ACTION;
  return FALSE;
}

VOID UpdateNodeEnabled(WidgetNode *Node) {
  CControl *control = ControlOf(Node);
  const BOOLEAN interactive = NodeIsInteractive(Node);
  if (control != nullptr) control->SetControlInteractive(interactive);
}

VOID UpdateNodeTextState(WidgetNode *Node) {
  if (Node == nullptr) return;
  UINT8 state = ITEM_CONDITION_NORMAL;
  NodeItem *item = ItemOf(Node);
  // The condition is stored in the item even when the node has no control; a node without an item
  // shows the normal state.
  if (item != nullptr) {
    PageUpcalls.GetItemConditionState(&state, item);
    item->Condition = state;
  }
  CControl *control = ControlOf(Node);
  if (control == nullptr) return;
  control->SetControlState((INT32)state);
  control->RegisterFocusable();
}

VOID ApplyNodeUpdates(WidgetNode *Root) {
  if (Root == nullptr) return;
  const UINT8 level = Root->UpdateLevel;
  // Cleared before the work starts, so a level raised again while this node is being updated
  // survives until the next pass.
  Root->UpdateLevel = NODE_UPDATE_NONE;
  switch (level) {
    case NODE_UPDATE_STATE: UpdateNodeTextState(Root); break;
    // A value update includes the state update, which also registers the control for focus.
    case NODE_UPDATE_VALUE:
      UpdateNodeValue(Root);
      UpdateNodeTextState(Root);
      break;
    case NODE_UPDATE_OPTIONS: UpdateNodeOptions(Root); break;
    case NODE_UPDATE_REBUILD: {
      CInputManager *input = GetInputManager();
      // While a page is being attached ShowPage has already emptied the lists, and clearing them
      // here would lose the controls registered earlier in the same walk.
      if (PageAttachPending == 0) {
        input->ClearFocusLists();
        input->ForgetPointerHover();
      }
      // Detaching clears the widget pointers first, since CreatePageWidgets leaves alone any node
      // that still has one. Binding and then updating follow once the whole subtree exists.
      DetachPageWidgets(Root);
      CreatePageWidgets(Root);
      AttachPageWidgets(Root, 1);
      AttachPageWidgets(Root, 2);
      return;  // the rebuild covered the subtree
    }
    case NODE_UPDATE_NONE: {
      // An unchanged control needs no refresh, but after ShowPage emptied the focus lists it must
      // still be registered or it could not be reached from them.
      CControl *control = ControlOf(Root);
      if (PageAttachPending == 1 && control != nullptr) control->RegisterFocusable();
      break;
    }
    default: break;  // any other level is only cleared
  }
  for (WidgetNode *c = Root->FirstChild; c != nullptr; c = c->Next) ApplyNodeUpdates(c);
}

// Only the root's widget is unlinked from its parent. The widgets below hang from it, so for the
// descendants it is enough to forget the pointers.
VOID DetachPageWidgets(WidgetNode *Root) {
  if (Root == nullptr) return;
  CWidget *w = NodeWidget(Root);
  if (w != nullptr && w->GetParent() != nullptr) w->GetParent()->RemoveChild(w);
  Root->Widget = nullptr;
  for (WidgetNode *c = Root->FirstChild; c != nullptr; c = c->Next) ForgetNodeWidgets(c);
}

VOID ForgetNodeWidgets(WidgetNode *Node) {
  if (Node == nullptr) return;
  Node->Widget = nullptr;
  for (WidgetNode *c = Node->FirstChild; c != nullptr; c = c->Next) ForgetNodeWidgets(c);
}

namespace {

// The page's widget on the desktop, found by the page's widget id.
CWidget *PageOnDesktop(WidgetNode *Root) {
  const UINT32 id = PageWidgetId(ItemOf(Root), FALSE);
  CDesktopElement *desktop = GetDesktop();
  CWidget *top = desktop != nullptr ? desktop->GetWidget() : nullptr;
  // Id 0 counts as no id, so widgets without one are not mistaken for the page. The search covers
  // direct children of the desktop only.
  if (id == 0 || top == nullptr) return nullptr;
  for (CWidget *c = top->GetFirstChild(); c != nullptr; c = c->GetNextSibling())
    if (c->GetId() == id) return c;
  return nullptr;
}

// One timer serves whichever page is shown: the first call adds it, later calls point its slot at
// the new page's widget. It must run before ShownPageNode changes, because the comparison below
// detects the change of page.
VOID ArmPageTimer(WidgetNode *Root, CWidget *W) {
  if (W == nullptr) return;
  CTimerManager *timers = GetTimerManager();
  if (PageTimerSet == 0) {
    const UINT32 slot = timers->AddWidgetTimer(W, PAGE_TIMER_RELOAD, 0);
    PageTimerSlot = slot == TIMER_NONE ? -1 : (INT32)slot;
    PageTimerSet = 1;
    return;
  }
  if (PageTimerSlot >= 0 && PageTimerSlot < TIMER_BANK_SIZE && Root != ShownPageNode) timers->Bank1[PageTimerSlot].Widget = W;
}

}  // namespace

VOID ShowPage(WidgetNode *Root, NodeItem *Item) {
  if (Root == nullptr) return;
  CScreen *screen = GetScreen();
  CInputManager *input = GetInputManager();
  // The balloon goes behind the page that is about to be shown.
  if (screen->Balloon != nullptr) {
    screen->Balloon->SendToBack();
    screen->Balloon->MarkForRender();
  }
  PageAttachPending = 0;
  CWidget *onDesktop = PageOnDesktop(Root);
  // A new page is only created and bound here; values and states follow from the update levels in
  // ApplyNodeUpdates.
  if (onDesktop == nullptr) {
    CreatePageWidgets(Root);
    AttachPageWidgets(Root, 1);
    PageAttachPending = 1;
  } else {
    onDesktop->BringToFront();
    // Showing the current page again leaves the flag at 0, so its focus lists stay as they are.
    if (ItemOf(Root) != ShownPageItem) PageAttachPending = 1;
  }
  // This has to come before ApplyNodeUpdates, whose walk fills the lists again.
  if (PageAttachPending == 1) {
    input->CancelPointerTracking();
    input->ClearFocusLists();
  }
  ApplyNodeUpdates(Root);
  CWidget *w = NodeWidget(Root);
  ArmPageTimer(Root, w);
  if (Item != nullptr) {
    // Focus is set after the update walk, when the page's controls have been registered. An item
    // not found on the page leaves the focus alone.
    WidgetNode *focus = FindNodeByItem(Item, Root);
    CWidget *fw = NodeWidget(focus);
    if (fw != nullptr) input->SetFocusInLists(fw);
  }
  for (CKeyListener *l : input->KeyListeners)
    if (l != nullptr) l->OnPageShown();
  // Needed only for a page that was already on the desktop and now replaces another.
  if (onDesktop != nullptr && PageAttachPending == 1 && w != nullptr) w->InvalidateBounds();
  const BOOLEAN dialog = IsDialogPage(Root);
  // With the hosted window shown, opening a dialog hides it and sets the flag; a second dialog
  // leaves it hidden; the next ordinary page toggles it back and clears the flag.
  if (HostedWindowHiddenForDialog == 1) {
    if (!dialog) {
      ToggleHostedDisplay();
      HostedWindowHiddenForDialog = 0;
    }
  } else if (HostedDisplayShown()) {
    if (dialog) {
      ToggleHostedDisplay();
      HostedWindowHiddenForDialog = 1;
    } else {
      BringHostedDisplayToFront();
    }
  }
  // These are updated last, since the steps above compare against the page shown before.
  screen->KeyFallback = w;
  ShownPageNode = Root;
  PageAttachPending = 0;
  ShownPageItem = ItemOf(Root);
}

namespace {

// The suppress-if value of an action that refreshes the row above it.
constexpr UINT16 SUPPRESS_VALUE_REFRESH_ROW_ABOVE = 11;

// A missing device, protocol or IsBusy routine counts as not busy.
BOOLEAN PointerBusy() {
  CPointerDevice *device = GetInputManager()->PointerDevice;
  BOARD_POINTER_PROTOCOL *p = device != nullptr ? device->Protocol : nullptr;
  return p != nullptr && p->IsBusy != nullptr && p->IsBusy(p);
}

// One due node: its countdown is reloaded and its value read again. TRUE
// when something was read.
BOOLEAN RefreshDueNode(WidgetNode *Node, NodeItem *Item, BOOLEAN *ConditionsTouched) {
  CONTROL_RECORD *control = EngineControlOf(Item);
  if (control == nullptr) {
    // Board items only count their interval and show their value again.
    Item->RefreshCountdown = Item->RefreshInterval;
    RaiseUpdateLevel(Node, NODE_UPDATE_VALUE);
    return TRUE;
  }
  // The control's own rate is the byte in bits 8 to 15 of its flags. A rate of 20 gives a
  // countdown of 4 for date and time, 20 for an action and 2 for other types without an interval
  // of their own. The division rounds down, and a countdown of 0 is not counted any further.
  const UINT8 refresh = (UINT8)((control->Flags & CONTROL_FLAG_REFRESH_MASK) >> 8);
  if (control->Type == CONTROL_TYPE_DATE || control->Type == CONTROL_TYPE_TIME) {
    Item->RefreshCountdown = (UINT8)(refresh / 5);
  } else if (control->Type == CONTROL_TYPE_ACTION) {
    Item->RefreshCountdown = refresh;
    RaiseUpdateLevel(Node, NODE_UPDATE_VALUE);
    // An action that refreshes the row above it: its driver callback runs
    // and that row shows its values again.
    const auto *condition = reinterpret_cast<const UINT8 *>((UINTN)control->Condition);
    const auto *opcode = reinterpret_cast<const UINT8 *>((UINTN)control->Opcode);
    if (condition != nullptr && opcode != nullptr && GetSuppressIfValue(condition, opcode) == SUPPRESS_VALUE_REFRESH_ROW_ABOVE) {
      if ((control->Flags & CONTROL_FLAG_CALLBACK) != 0)
        TraceFailure("InvokeActionCallback", InvokeActionCallback(control, control->QuestionId));
      // The node's parent is its row, so the parent's previous sibling is the row above; the first
      // row has none.
      WidgetNode *above = Node->Parent != nullptr ? Node->Parent->Previous : nullptr;
      if (above != nullptr)
        for (WidgetNode *c = above->FirstChild; c != nullptr; c = c->Next) RaiseUpdateLevel(c, NODE_UPDATE_VALUE);
      *ConditionsTouched = TRUE;
    }
  } else {
    Item->RefreshCountdown = Item->RefreshInterval != 0 ? Item->RefreshInterval : (UINT8)(refresh / 10);
  }
  const BOOLEAN ownInterval = Item->RefreshInterval != 0;
  if (ownInterval && (control->Type == CONTROL_TYPE_ONE_OF || control->Type == CONTROL_TYPE_CHECKBOX || control->Type == CONTROL_TYPE_STRING)) {
    // The countdown was reloaded already, so a refusal here means waiting a full interval before
    // the next try.
    if (Session.CurrentPageKey == PAGE_KEY_POINTER_WAITS && PointerBusy()) return FALSE;
    if (!RefreshEnabled) return FALSE;
    if (control->Type != CONTROL_TYPE_STRING && (control->Flags & CONTROL_FLAG_CALLBACK) != 0) {
      // The old value is saved before the callback runs, as the callback may change it.
      SaveControlOldValue(control);
      TraceFailure("InvokeControlCallback", InvokeControlCallback(control, control->QuestionId, 0, ENGINE_ACTION_CHANGING));
      *ConditionsTouched = TRUE;
    }
    // These types are not read from the store here; TRUE makes the caller raise the value level.
    return TRUE;
  }
  if (Item->Kind == ITEM_KIND_SPECIAL_ROW && ownInterval) {
    if (!RefreshEnabled || ItemEventRunning != 0 || PointerBusy()) return FALSE;
    CWidget *w = NodeWidget(Node);
    if (w != nullptr && w->IsOnScreen()) RaiseUpdateLevel(Node, NODE_UPDATE_VALUE);
    return TRUE;
  }
  // All remaining controls are read again from the store. On an error the caller reports no
  // change.
  const EFI_STATUS status = ReloadControlFromStore(control);
  TraceFailure("ReloadControlFromStore", status);
  return !EFI_ERROR(status);
}

}  // namespace

VOID CountDownNodeRefresh(WidgetNode *Node, BOOLEAN *Changed) {
  if (Node == nullptr) return;
  NodeItem *item = ItemOf(Node);
  // A countdown of 0 means no refresh is running. One of 3 is due on the third call, and
  // RefreshDueNode then loads it again.
  if (item != nullptr && item->RefreshCountdown != 0 && --item->RefreshCountdown == 0) {
    BOOLEAN touched = FALSE;
    if (RefreshDueNode(Node, item, &touched)) {
      // Only ever set to TRUE, so the caller must start it at FALSE to learn whether anything in
      // the subtree changed.
      if (Changed != nullptr) *Changed = TRUE;
      RaiseUpdateLevel(Node, NODE_UPDATE_VALUE);
      // The row the node sits in shows its condition states again; on the
      // advanced mode's pages a callback's changes may also have changed
      // what the row's lists offer.
      if (RefreshEnabled && touched && Session.ReturnPage != nullptr && Session.ReturnPage == AdvancedMode.AdvancedRoot) {
        PageUpcalls.UpdateRowConditionStates(Node->Parent, TRUE);
        CONTROL_RECORD *control = item->Kind == ITEM_KIND_VALUE ? EngineControlOf(item) : nullptr;
        if (control != nullptr && control->Type == CONTROL_TYPE_ONE_OF) RaiseUpdateLevel(Node, NODE_UPDATE_OPTIONS);
        PageUpcalls.MarkOptionNodesDirty(Node);
      } else {
        PageUpcalls.UpdateRowConditionStates(Node->Parent, touched);
      }
    }
  }
  // Children are counted down whether or not their parent was due.
  for (WidgetNode *c = Node->FirstChild; c != nullptr; c = c->Next) CountDownNodeRefresh(c, Changed);
}

// Only forgets pointers and flags; no widget is removed and no timer is cancelled here.
VOID ResetPageDisplay() {
  ShownPageNode = nullptr;
  ShownPageItem = nullptr;
  PageAttachPending = 0;
  PageTimerSlot = -1;
  PageTimerSet = 0;
  HostedWindowHiddenForDialog = 0;
  PeriodicRefreshOn = 1;
  ItemEventRunning = 0;
  Session.CurrentPageKey = 0;
  // The loop variable is a reference to the slot, so the assignment clears the array and not a
  // copy.
  for (WidgetNode *&page : DialogPages) page = nullptr;
  ForgetPageWidgetIds();
}
