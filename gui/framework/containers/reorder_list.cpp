#include "gui/framework/containers/reorder_list.h"

#include "gui/framework/bound_value.h"
#include "gui/framework/containers/vertical_list.h"
#include "gui/framework/pointer_dispatcher.h"
#include "support/debug_trace.h"

namespace {

// A widget's place and size along one axis (AlongY: the y axis).
INT64 StartOf(CWidget *W, BOOLEAN AlongY) { return AlongY ? W->GetY() : W->GetX(); }
INT64 SizeOf(CWidget *W, BOOLEAN AlongY) { return AlongY ? W->GetHeight() : W->GetWidth(); }
INT64 ScreenStartOf(CWidget *W, BOOLEAN AlongY) { return AlongY ? W->GetScreenY() : W->GetScreenX(); }
INT64 ScreenEndOf(CWidget *W, BOOLEAN AlongY) { return ScreenStartOf(W, AlongY) + SizeOf(W, AlongY); }

INT32 ClampToInt32(INT64 V) {
  if (V > 0x7FFFFFFF) return 0x7FFFFFFF;
  if (V < -0x7FFFFFFF - 1) return -0x7FFFFFFF - 1;
  return (INT32)V;
}

VOID SetStartOf(CWidget *W, BOOLEAN AlongY, INT64 V) {
  if (AlongY)
    W->SetY(ClampToInt32(V));
  else
    W->SetX(ClampToInt32(V));
}

CView *ViewOf(CWidget *W) { return W != nullptr && W->GetOwner() != nullptr ? W->GetOwner()->AsView() : nullptr; }

VOID Focus(CWidget *W) { GetInputManager()->SetFocusInLists(W); }

enum : UINT32 { WATCH_X = 0, WATCH_Y = 1, WATCH_FRONT = 2 };

// One of the three observers of a row. It holds a reference to the layout,
// and does nothing once the row has left the list.
class CReorderRowCall final : public CDeferredCall {
 public:
  CReorderRowCall(CReorderListLayout *Owner, CWidget *Row, UINT32 What) : Layout(Owner), Child(Row), Kind(What) {
    Layout->AddRef();
  }
  ~CReorderRowCall() override { Layout->Release(); }
  VOID Invoke() override {
    if (!Layout->InList(Child)) return;
    if (Kind == WATCH_FRONT)
      Layout->CheckFront();
    else
      Layout->OnDraggedMoved(Kind == WATCH_Y);
  }

 private:
  CReorderListLayout *Layout;
  CWidget *Child;
  UINT32 Kind;
};

}  // namespace

// Calls the container's size handler of its axis from the main loop after
// the list widget changed. The container holds a reference and lets go of
// it when it goes: the list widget (and the call) may outlive it while the
// pointer still holds on to a widget of the list.
class CReorderSizeCall final : public CDeferredCall {
 public:
  explicit CReorderSizeCall(CReorderListContainer *Container) : Target(Container) {}
  VOID Invoke() override {
    if (Target == nullptr) return;
    if (Target->LayoutParameters[0] == 0)
      Target->OnHeightChanged();
    else
      Target->OnWidthChanged();
  }

  CReorderListContainer *Target;
};

// ---- the layout ----------------------------------------------------------------

VOID CReorderListLayout::Release() {
  if (--RefCount == 0) delete this;
}

BOOLEAN CReorderListLayout::InList(CWidget *Child) {
  return Child != nullptr && ListWidget != nullptr && Child->GetParent() == ListWidget;
}

VOID CReorderListLayout::Arrange(CWidget *Widget) {
  if (Widget == nullptr) return;
  const BOOLEAN alongY = IsVertical();
  INT64 position = StartMargin;
  for (CWidget *c = Widget->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    if (!c->IsVisible()) continue;
    SetStartOf(c, alongY, position);
    position += SizeOf(c, alongY) + ItemGap;
  }
  CWidget *first = Widget->GetFirstChild(), *last = Widget->GetLastChild();
  INT64 start = first != nullptr && first->IsVisible() ? StartOf(first, alongY) : 0;
  INT64 end = last != nullptr && last->IsVisible() ? StartOf(last, alongY) + SizeOf(last, alongY) : 0;
  INT32 extent = start == end ? 0 : ClampToInt32(end + 2 * (INT64)StartMargin - start);
  if (alongY)
    ContentHeight = extent;
  else
    ContentWidth = extent;
  // The slots moved: a row that is not held takes its new slot as its home,
  // so that a drop without a drag puts it back where it now is.
  if (InList(Dragged) && Widget == ListWidget && !DraggedIsHeld()) RecordHome();
}

VOID CReorderListLayout::OnChildAdded(CWidget *Widget, CWidget *Child) {
  if (Widget == nullptr || Child == nullptr) return;
  Child->SetAcceptsPointer(1);
  Child->SetOutOfLayout(1);
  // The row's view is told while its constructor still runs: the view part
  // is all there is of it yet, and all that is needed.
  CView *view = ViewOf(Child);
  if (view != nullptr) {
    view->DragMove = 1;
    if (view->GetWidget() != nullptr) view->GetWidget()->SetAcceptsPointer(1);
    view->Drag.AxisMode = DRAG_AXIS_BOTH;
  }
  Arrange(Widget);
  if (ItemCount < 0x7FFFFFFF) ++ItemCount;
  Dragged = Child;
  ListWidget = Widget;
  const UINT64 masks[] = {WIDGET_EVENT_X, WIDGET_EVENT_Y, WIDGET_EVENT_FRONT};
  for (UINT32 kind = WATCH_X; kind <= WATCH_FRONT; ++kind) {
    CReorderRowCall *call = new CReorderRowCall(this, Child, kind);
    if (call == nullptr) {
      TraceFailure("reorder list row observer", EFI_OUT_OF_RESOURCES);
      continue;
    }
    Child->AddObserver(call, masks[kind]);
    call->Release();  // the row holds it
  }
  RecordHome();
}

VOID CReorderListLayout::OnChildRemoved(CWidget *Widget, CWidget *Child) {
  if (Child == nullptr) return;
  Child->SetAcceptsPointer(0);
  Child->SetOutOfLayout(0);
  CView *view = ViewOf(Child);
  if (view != nullptr) {
    view->DragMove = 0;
    if (view->GetWidget() != nullptr) view->GetWidget()->SetAcceptsPointer(view->SimpleDrag || view->Kinetic ? 1 : 0);
    view->Drag.AxisMode = DRAG_AXIS_BOTH;
  }
  // The layout never keeps a row that has left: the front row takes over.
  if (Dragged == Child) {
    Dragged = Widget != nullptr ? Widget->GetLastChild() : nullptr;
    Swapped = 0;
    if (Dragged != nullptr) RecordHome();
  }
  for (CWidget *&w : OrderWidgets)
    if (w == Child) w = nullptr;
  Arrange(Widget);
}

VOID CReorderListLayout::RecordHome() {
  if (Dragged == nullptr) return;
  HomeX = Dragged->GetX();
  HomeY = Dragged->GetY();
}

BOOLEAN CReorderListLayout::DraggedIsHeld() {
  CView *view = ViewOf(Dragged);
  return view != nullptr && view->Drag.Registered;
}

VOID CReorderListLayout::CheckFront() {
  if (ListWidget == nullptr) return;
  CWidget *front = ListWidget->GetLastChild();
  while (front != nullptr && !front->IsVisible()) front = front->GetPrevSibling();
  if (front == nullptr) return;
  if (front != Dragged) {
    Dragged = front;
    RecordHome();
  } else if (Swapped) {
    Swapped = 0;
    RecordHome();
  }
}

// Only the user's drag moves rows here: the list's own arrangement and the
// rows' properties move them too, and those moves stay as they are.
VOID CReorderListLayout::OnDraggedMoved(BOOLEAN AlongY) {
  CWidget *d = Dragged, *w = ListWidget;
  if (!InList(d) || !DraggedIsHeld()) return;
  if (AlongY != IsVertical()) {
    OnDraggedMovedAcross(d, AlongY);
    return;
  }
  const INT64 ws = StartOf(w, AlongY), wsize = SizeOf(w, AlongY);
  const INT64 ds = StartOf(d, AlongY), dsize = SizeOf(d, AlongY), m = StartMargin;
  const INT64 wabs = ws < 0 ? -ws : ws;
  if (ds < ws + m) {
    SetStartOf(d, AlongY, ws + m);
  } else if (wsize + (ws - m) < dsize + (ds - wabs)) {
    SetStartOf(d, AlongY, wabs + ws + wsize - m - dsize);
  } else {
    const INT64 home = AlongY ? HomeY : HomeX, half = dsize / 2;
    if (ds < half + home) {
      if (ds + half <= home) Search(FALSE, (INT32)home, ClampToInt32(ds), AlongY);
    } else {
      Search(TRUE, (INT32)home, ClampToInt32(ds + dsize), AlongY);
    }
  }
}

// Across the list: a row keeps its column (or its line).
VOID CReorderListLayout::OnDraggedMovedAcross(CWidget *D, BOOLEAN AlongY) {
  INT32 home = AlongY ? HomeY : HomeX;
  if (StartOf(D, AlongY) != home) SetStartOf(D, AlongY, home);
}

// Forwards: the first row from the list's start (up to the dragged one) that
// lies past the home and whose middle the dragged row's end has reached.
// Backwards: from the row before the dragged one towards the start, the first
// row before the home whose middle the dragged row's start has reached; the
// rows before the dragged one are in slot order, so this is the nearest one.
VOID CReorderListLayout::Search(BOOLEAN Forwards, INT32 Home, INT32 Reach, BOOLEAN AlongY) {
  CWidget *d = Dragged;
  if (Forwards) {
    for (CWidget *q = ListWidget->GetFirstChild(); q != nullptr && q != d; q = q->GetNextSibling()) {
      if (!q->IsVisible()) continue;
      INT64 start = StartOf(q, AlongY);
      if (start > Home && Reach >= start + SizeOf(q, AlongY) / 2) {
        Swap(q);
        return;
      }
    }
    return;
  }
  // The grid's cells are not in slot order: it takes the first one that
  // qualifies from the start.
  CWidget *first = BackwardsFromStart ? ListWidget->GetFirstChild() : d->GetPrevSibling();
  for (CWidget *q = first; q != nullptr && q != d;
       q = BackwardsFromStart ? q->GetNextSibling() : q->GetPrevSibling()) {
    if (!q->IsVisible()) continue;
    INT64 start = StartOf(q, AlongY);
    if (start < Home && start + SizeOf(q, AlongY) / 2 >= Reach) {
      Swap(q);
      return;
    }
  }
}

VOID CReorderListLayout::Swap(CWidget *Neighbour) {
  TargetX = Neighbour->GetX();
  TargetY = Neighbour->GetY();
  Dragged->SetX(TargetX);
  Dragged->SetY(TargetY);
  Neighbour->SetX(HomeX);
  Neighbour->SetY(HomeY);
  Swapped = 1;
}

VOID CReorderListLayout::LandDragged() {
  if (!InList(Dragged)) return;
  Dragged->SetX(Swapped ? TargetX : HomeX);
  Dragged->SetY(Swapped ? TargetY : HomeY);
}

UINT32 CReorderListLayout::ComputeOrder() {
  if (ListWidget == nullptr) return 0;
  const BOOLEAN alongY = IsVertical();
  UINT32 limit = ItemCount < 0 ? 0 : (UINT32)ItemCount;
  if (limit > REORDER_ORDER_ENTRIES) limit = REORDER_ORDER_ENTRIES;
  UINT32 n = 0;
  for (; n < limit; ++n) {
    CWidget *best = nullptr;
    for (CWidget *c = ListWidget->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
      if (OrderVisibleOnly && !c->IsVisible()) continue;
      BOOLEAN taken = FALSE;
      for (UINT32 j = 0; j < n && !taken; ++j) taken = OrderWidgets[j] == c;
      if (taken) continue;
      if (best == nullptr || StartOf(c, alongY) < StartOf(best, alongY)) best = c;
    }
    if (best == nullptr) break;  // fewer rows than were added
    OrderValues[n] = (UINT16)best->GetId();
    OrderWidgets[n] = best;
  }
  return n;
}

VOID CReorderListLayout::RelinkInOrder(UINT32 Ordered) {
  if (ListWidget == nullptr) return;
  const BOOLEAN alongY = IsVertical();
  CWidget *rest = ListWidget->GetFirstChild();  // the old chain, shrinking
  CWidget *head = nullptr, *tail = nullptr;
  auto take = [&](CWidget *c) {
    CWidget *prev = c->GetPrevSibling(), *next = c->GetNextSibling();
    if (prev != nullptr)
      prev->SetNextSibling(next);
    else
      rest = next;
    if (next != nullptr) next->SetPrevSibling(prev);
    c->SetPrevSibling(tail);
    c->SetNextSibling(nullptr);
    if (tail != nullptr)
      tail->SetNextSibling(c);
    else
      head = c;
    tail = c;
  };
  for (UINT32 i = 0; i < Ordered && i < REORDER_ORDER_ENTRIES; ++i)
    if (InList(OrderWidgets[i])) take(OrderWidgets[i]);
  // Rows past the order arrays keep their places; the chain lists them
  // after the ordered ones, in slot order too.
  while (rest != nullptr) {
    CWidget *best = rest;
    for (CWidget *c = rest->GetNextSibling(); c != nullptr; c = c->GetNextSibling())
      if (StartOf(c, alongY) < StartOf(best, alongY)) best = c;
    take(best);
  }
  ListWidget->SetFirstChild(head);
  ListWidget->SetLastChild(tail);
}

// ---- the container -------------------------------------------------------------

CReorderListContainer::CReorderListContainer(CWidget *ParentWidget) : CControl(ParentWidget) {
  if (Content == nullptr) return;
  ScrollBar = new CScrollBar(Content, SCROLL_HORIZONTAL);
  if (ScrollBar == nullptr) return;
  ScrollBar->Release();  // its widget holds it
  if (ScrollBar->GetWidget() == nullptr) {
    ScrollBar = nullptr;
    return;
  }
  ListWidget = new CWidget(ScrollBar->GetWidget());
  if (ListWidget == nullptr) return;
  Layout = new CReorderListLayout();
  if (Layout != nullptr) {
    ListWidget->SetLayout(Layout);
    Layout->Release();  // the list widget holds it
  }
  ScrollBar->SetScrollContent(ListWidget);
}

CReorderListContainer::~CReorderListContainer() {
  if (SizeCall == nullptr) return;
  SizeCall->Target = nullptr;
  SizeCall->Release();
  SizeCall = nullptr;
}

VOID CReorderListContainer::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  if (Widget == nullptr || Content == nullptr || ListWidget == nullptr || Layout == nullptr) return;
  CWidget *bar = ScrollBar != nullptr ? ScrollBar->GetWidget() : nullptr;
  const INT32 orientation = ListOrientation();
  if (orientation == 0 || orientation == 1) {
    const BOOLEAN vertical = orientation == 0;
    const UINT32 axis = vertical ? 1 : 0;
    Layout->SetParameter5(vertical ? REORDER_VERTICAL : REORDER_HORIZONTAL);
    Layout->SetParameter6(ScaleDesign(LayoutParameters[6], axis));
    Layout->SetParameter7(ScaleDesign(LayoutParameters[7], axis));
    // Along the list the widgets take the view's size; across it, the
    // view's size and property 341.
    INT32 along = vertical ? Widget->GetHeight() : Widget->GetWidth();
    INT32 across = (vertical ? Widget->GetWidth() : Widget->GetHeight()) + LayoutParameters[1];
    CWidget *sized[] = {Content, bar, ListWidget};
    for (CWidget *w : sized) {
      if (w == nullptr) continue;
      if (vertical) {
        w->SetHeight(along);
        w->SetWidth(across);
      } else {
        w->SetWidth(along);
        w->SetHeight(across);
      }
    }
    // One observer for the container's life, however often its properties
    // are applied.
    if (SizeCall == nullptr) {
      SizeCall = new CReorderSizeCall(this);
      if (SizeCall != nullptr)
        ListWidget->AddObserver(SizeCall, WIDGET_EVENT_LAYOUT);
      else
        TraceFailure("reorder list size observer", EFI_OUT_OF_RESOURCES);
    }
    if (vertical)
      OnHeightChanged();
    else
      OnWidthChanged();
  }
  Layout->Arrange(ListWidget);
}

VOID CReorderListContainer::OnHeightChanged() {
  if (Widget == nullptr || Content == nullptr) return;
  Content->SetHeight(Widget->GetHeight() - 2 * InsetY);
  if (ListOrientation() == 0 && Layout != nullptr && ListWidget != nullptr && Layout->ContentHeight != LastContentHeight) {
    INT32 extent = LastContentHeight = Layout->ContentHeight;
    if (extent == -1) {
      Content->SetHeight(0);
      extent = 0;
    }
    ListWidget->SetHeight(extent);
  }
  if (ScrollBar != nullptr && ScrollBar->GetWidget() != nullptr) ScrollBar->GetWidget()->SetHeight(Content->GetHeight());
}

VOID CReorderListContainer::OnWidthChanged() {
  if (Widget == nullptr || Content == nullptr) return;
  Content->SetWidth(Widget->GetWidth() - 2 * InsetX);
  if (ListOrientation() != 1 || Layout == nullptr || ListWidget == nullptr || Layout->ContentWidth == LastContentWidth)
    return;
  INT32 extent = LastContentWidth = Layout->ContentWidth;
  if (extent == -1) {
    Content->SetWidth(0);
    extent = 0;
  }
  ListWidget->SetWidth(extent);
  if (ScrollBar != nullptr && ScrollBar->GetWidget() != nullptr) ScrollBar->GetWidget()->SetWidth(Content->GetWidth());
}

VOID CReorderListContainer::SetBoundData(VOID *Data, UINT32 Length) {
  CControl::SetBoundData(Data, Length);
  if (Data == nullptr || ListWidget == nullptr || Length < sizeof(BOUND_ORDERED_VALUES)) return;
  const BOUND_ORDERED_VALUES *list = static_cast<const BOUND_ORDERED_VALUES *>(Data);
  if (list->Code != BOUND_DATA_OPTIONS || list->Values == nullptr) return;
  // Values kept behind the record must lie within the data.
  if (list->Values == reinterpret_cast<const UINT16 *>(list + 1) &&
      Length < sizeof(BOUND_ORDERED_VALUES) + (UINT32)list->Count * sizeof(UINT16))
    return;
  CWidget *row = ListWidget->GetFirstChild();
  for (UINT32 i = 0; i < list->Count && row != nullptr; ++i, row = row->GetNextSibling()) row->SetId(list->Values[i]);
}

VOID CReorderListContainer::ResetReorderList() {
  if (Layout == nullptr || ListWidget == nullptr) return;
  Layout->Arrange(ListWidget);
  ListWidget->SetX(0);
  ListWidget->SetY(0);
}

// ---- the drop ------------------------------------------------------------------

VOID CReorderListContainer::OnPointerRelease(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Layout == nullptr || ListWidget == nullptr || ListWidget->GetFirstChild() == nullptr) return;
  Layout->LandDragged();
  // A list of more rows than the order arrays hold orders the first ones by
  // position; the rows after them keep their slots.
  UINT32 ordered = Layout->ComputeOrder();
  Layout->RelinkInOrder(ordered);
  MoveFocusRun(Layout->OrderWidgets, ordered);
  ReportOrder(ordered);
}

// The owner reads one value per row: a list of more rows than the order
// arrays hold is reported from a copy of every row's id in the new order.
VOID CReorderListContainer::ReportOrder(UINT32 Ordered) {
  if (Callback_ == nullptr || ActionCookie == NO_ITEM_COOKIE) return;
  UINTN rows = 0;
  for (CWidget *c = ListWidget->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) ++rows;
  if (rows <= Ordered) {
    (VOID)CallItem(REORDER_EVENT_ORDER, Layout->OrderValues);  // the callback was checked above
    return;
  }
  UINT16 *values = static_cast<UINT16 *>(HeapAllocArray(rows, sizeof(UINT16)));
  if (values == nullptr) {
    TraceFailure("reorder list order report", EFI_OUT_OF_RESOURCES);
    return;
  }
  UINTN i = 0;
  for (CWidget *c = ListWidget->GetFirstChild(); c != nullptr && i < rows; c = c->GetNextSibling()) values[i++] = (UINT16)c->GetId();
  (VOID)CallItem(REORDER_EVENT_ORDER, values);  // the callback was checked above
  HeapFree(values);
}

// ---- keys and commands ---------------------------------------------------------

namespace {

BOOLEAN Inside(CWidget *X, CWidget *Ancestor) {
  for (CWidget *a = X != nullptr ? X->GetParent() : nullptr; a != nullptr; a = a->GetParent())
    if (a == Ancestor) return TRUE;
  return FALSE;
}

}  // namespace

BOOLEAN CReorderListContainer::StepFocus(BOOLEAN Backwards) {
  if (Widget == nullptr || Content == nullptr || ListWidget == nullptr) return FALSE;
  CWidget *focus = Widget->GetFocusChild();
  CWidget *from = focus == nullptr ? nullptr : Backwards ? focus->GetPrevSibling() : focus->GetNextSibling();
  CWidget *next = from == nullptr ? nullptr : Backwards ? Widget->FindPrevFocusable(from) : Widget->FindNextFocusable(from);
  if (next == nullptr) {
    Widget->PostCommandToParentControl(Backwards ? CMD_UP : CMD_DOWN);
    return TRUE;
  }
  const INT32 orientation = ListOrientation();
  const BOOLEAN alongY = orientation == 0;
  BOOLEAN scroll = (orientation == 0 || orientation == 1) && Inside(next, ListWidget);
  if (scroll && Backwards) scroll = ScreenStartOf(next, alongY) < ScreenStartOf(Content, alongY);
  if (scroll && !Backwards) scroll = ScreenEndOf(next, alongY) > ScreenEndOf(Content, alongY);
  if (scroll)
    ScrollToChildAnimated(ListWidget, next, Content, ScaleDesign(LayoutParameters[7], alongY ? 1 : 0), alongY ? 0 : 1,
                          Backwards ? 1 : 2);
  Focus(next);
  return TRUE;
}

BOOLEAN CReorderListContainer::FocusEdge(BOOLEAN End) {
  if (Content == nullptr || ListWidget == nullptr) return FALSE;
  CWidget *entry = nullptr;
  NavigateFocusLists(End ? FOCUS_NAV_LAST_ENABLED : FOCUS_NAV_FIRST_ENABLED, &entry);
  if (entry == nullptr) return FALSE;
  Focus(entry);
  const BOOLEAN alongY = ListOrientation() == 0;
  const INT32 margin = ScaleDesign(LayoutParameters[7], 0);
  const INT32 axis = alongY ? 0 : 1;
  if (!End) {
    CWidget *first = ListWidget->GetFirstChild();
    if (first != nullptr && ScreenStartOf(first, alongY) < ScreenStartOf(Content, alongY))
      ScrollToChildAnimated(ListWidget, first, Content, margin, axis, 1);
  } else if (Inside(entry, ListWidget) && ScreenEndOf(entry, alongY) > ScreenEndOf(Content, alongY)) {
    ScrollToChildAnimated(ListWidget, entry, Content, margin, axis, 2);
  }
  return TRUE;
}

BOOLEAN CReorderListContainer::OnKey(UINT32 Action) {
  switch (Action) {
    case KEY_ACTION_LEFT:
    case KEY_ACTION_UP: return StepFocus(TRUE);
    case KEY_ACTION_RIGHT:
    case KEY_ACTION_DOWN: return StepFocus(FALSE);
    case KEY_ACTION_HOME: return FocusEdge(FALSE);
    case KEY_ACTION_END: return FocusEdge(TRUE);
    default: return FALSE;
  }
}

VOID CReorderListContainer::OnCommand(UINT32 Code) {
  if (Widget == nullptr) return;
  const BOOLEAN vertical = ListOrientation() == 0;
  UINT32 key = KEY_ACTION_NONE;
  switch (Code) {
    case CMD_UP: key = KEY_ACTION_UP; break;
    case CMD_DOWN: key = KEY_ACTION_DOWN; break;
    case CMD_PAGE_UP: key = KEY_ACTION_PAGE_UP; break;
    case CMD_PAGE_DOWN: key = KEY_ACTION_PAGE_DOWN; break;
    case CMD_HOME: key = KEY_ACTION_HOME; break;
    case CMD_END: key = KEY_ACTION_END; break;
    case CMD_LEFT: key = KEY_ACTION_LEFT; break;
    case CMD_RIGHT: key = KEY_ACTION_RIGHT; break;
    case EVT_CHILD_FOCUSED:
      Widget->SetFocusChild(LastFocusedWidget);
      LastFocusedWidget = Widget;
      Widget->PostCommandToParentControl(EVT_CHILD_FOCUSED);
      Widget->UpdateFocusHighlight();
      return;
    case EVT_CHILD_UNFOCUSED: return;
    default: break;
  }
  // A vertical list keys its column's commands, any other its row's.
  const BOOLEAN sideways = Code == CMD_LEFT || Code == CMD_RIGHT;
  if (key != KEY_ACTION_NONE && sideways != vertical)
    (VOID)OnKey(key);  // PageUp and PageDown are not handled
  else
    Widget->PostCommandToParentControl(Code);
}
