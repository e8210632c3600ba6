#include "gui/framework/containers/flow_container.h"

#include "gui/framework/animation.h"
#include "gui/framework/containers/vertical_list.h"
#include "gui/framework/input_manager.h"
#include "support/debug_trace.h"

namespace {

// A child's rectangle in 64 bits, so that no edge overflows.
struct FLOW_RECT {
  INT64 Left, Top, Right, Bottom;
};

FLOW_RECT RectOf(CWidget *W) {
  INT64 x = W->GetX(), y = W->GetY();
  return {x, y, x + W->GetWidth(), y + W->GetHeight()};
}

// Strict intersection: empty rectangles never meet, shared edges do not.
BOOLEAN Meets(const FLOW_RECT &A, const FLOW_RECT &B) {
  if (A.Right <= A.Left || A.Bottom <= A.Top || B.Right <= B.Left || B.Bottom <= B.Top) return FALSE;
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

INT32 ClampToInt32(INT64 V) {
  if (V > 0x7FFFFFFF) return 0x7FFFFFFF;
  if (V < -0x7FFFFFFF - 1) return -0x7FFFFFFF - 1;
  return (INT32)V;
}

// The first entry of the placed array that meets the candidate, or -1.
INTN FirstObstacle(CWidget **Placed, UINTN Count, const FLOW_RECT &Candidate) {
  for (UINTN i = 0; i < Count; ++i)
    if (Meets(RectOf(Placed[i]), Candidate)) return (INTN)i;
  return -1;
}

VOID Place(CWidget *Child, INT64 X, INT64 Y) {
  Child->SetX(ClampToInt32(X));
  Child->SetY(ClampToInt32(Y));
}

// Calls the container's height handler from the main loop after its flow
// widget changed.
class CFlowHeightCall final : public CDeferredCall {
 public:
  explicit CFlowHeightCall(CFlowContainer *Container) : Target(Container) {}
  VOID Invoke() override { Target->OnHeightChanged(); }
  CFlowContainer *Target;
};

}  // namespace

// ---- the layout ----------------------------------------------------------------

VOID CFlowLayout::Arrange(CWidget *Widget) {
  if (Widget == nullptr) return;
  // Placing a child moves it, and a moved child asks its parent to arrange
  // again: such a request while arranging runs after this pass instead.
  if (Arranging) {
    ArrangeAgain = 1;
    return;
  }
  Arranging = 1;
  for (UINT32 pass = 0; pass < 3; ++pass) {
    ArrangeAgain = 0;
    // The scratch array holds every child, however many the widget has:
    // children can be linked without passing through the item array.
    UINTN count = 0;
    for (CWidget *c = Widget->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) ++count;
    CWidget **placed = static_cast<CWidget **>(HeapAllocArray(count + 1, sizeof(CWidget *)));
    if (placed == nullptr) {
      TraceFailure("flow layout scratch array", EFI_OUT_OF_RESOURCES);
      break;
    }
    if (Mode == FLOW_MODE_RIGHT_TO_LEFT)
      FlowRightToLeft(Widget, placed);
    else
      Flow(Widget, placed);
    HeapFree(placed);
    MeasureContent(Widget);
    if (!ArrangeAgain) break;
  }
  Arranging = 0;
}

VOID CFlowLayout::Flow(CWidget *Widget, CWidget **Placed) {
  UINTN n = 0;
  for (CWidget *c = Widget->GetFirstChild(); c != nullptr; c = c->GetNextSibling())
    if (c->GetOutOfLayout()) Placed[n++] = c;
  INT64 parentWidth = Widget->GetWidth();
  for (CWidget *c = Widget->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) {
    if (c->GetOutOfLayout()) continue;
    INT64 w = c->GetWidth(), h = c->GetHeight();
    FLOW_RECT candidate = {OriginX, OriginY, OriginX + w, OriginY + h};
    // Every step moves the candidate right of what it met, or to a row
    // below it: the gaps are never negative, so the walk ends.
    for (INTN hit = FirstObstacle(Placed, n, candidate); hit >= 0; hit = FirstObstacle(Placed, n, candidate)) {
      FLOW_RECT obstacle = RectOf(Placed[hit]);
      candidate.Left = obstacle.Right + GapX;
      if (candidate.Left + w > parentWidth) {
        candidate.Left = OriginX;
        candidate.Top = obstacle.Bottom + GapY;
      }
      candidate.Right = candidate.Left + w;
      candidate.Bottom = candidate.Top + h;
    }
    Place(c, candidate.Left, candidate.Top);
    Placed[n++] = c;
  }
}

VOID CFlowLayout::FlowRightToLeft(CWidget *Widget, CWidget **Placed) {
  UINTN n = 0;
  for (CWidget *c = Widget->GetLastChild(); c != nullptr; c = c->GetPrevSibling())
    if (c->GetOutOfLayout()) Placed[n++] = c;
  INT64 parentWidth = Widget->GetWidth(), parentHeight = Widget->GetHeight();
  for (CWidget *c = Widget->GetLastChild(); c != nullptr; c = c->GetPrevSibling()) {
    if (c->GetOutOfLayout()) continue;
    INT64 w = c->GetWidth(), h = c->GetHeight();
    INT64 x = parentWidth - FLOW_RIGHT_MARGIN - w, y = parentHeight - h;
    FLOW_RECT candidate = {x, y, x + w, y + h};
    for (INTN hit = FirstObstacle(Placed, n, candidate); hit >= 0; hit = FirstObstacle(Placed, n, candidate)) {
      FLOW_RECT obstacle = RectOf(Placed[hit]);
      candidate.Left = obstacle.Left - w - FLOW_RIGHT_TO_LEFT_GAP;
      if (candidate.Left < 0) {
        candidate.Left = OriginX;
        candidate.Top = obstacle.Bottom + GapY;
      }
      candidate.Right = candidate.Left + w;
      candidate.Bottom = candidate.Top + h;
    }
    Place(c, candidate.Left, candidate.Top);
    Placed[n++] = c;
  }
}

VOID CFlowLayout::MeasureContent(CWidget *Widget) {
  INT64 top = 0, bottom = 0;
  BOOLEAN any = FALSE;
  for (CWidget *c = Widget->GetFirstChild(); c != nullptr && c->IsVisible(); c = c->GetNextSibling()) {
    INT64 y = c->GetY(), end = y + c->GetHeight();
    if (!any || y < top) top = y;
    if (!any || end > bottom) bottom = end;
    any = TRUE;
  }
  ContentHeight = bottom == top ? 0 : ClampToInt32(bottom - top + 2 * (INT64)OriginY);
}

// ---- the container ------------------------------------------------------------------

CFlowContainer::CFlowContainer(CWidget *ParentWidget) : CControl(ParentWidget) {
  if (Content == nullptr) return;
  Content->SetClipChildren(0);
  // The bar first, so that it is painted behind the flowed children.
  HighlightBar = new CWidget(Content);
  FlowWidget = new CWidget(Content);
  if (FlowWidget == nullptr) return;
  Layout = new CFlowLayout();
  if (Layout != nullptr) {
    FlowWidget->SetLayout(Layout);
    Layout->Release();  // the flow widget holds it
  }
}

VOID CFlowContainer::OnYChanged() {
  if (HighlightBar != nullptr && Content != nullptr) HighlightBar->SetY(Content->GetY() + FLOW_BAR_INSET);
}

VOID CFlowContainer::OnWidthChanged() {
  if (Widget == nullptr || Content == nullptr) return;
  Content->SetWidth(Widget->GetWidth() - 2 * InsetX);
  if (FlowWidget != nullptr) FlowWidget->SetWidth(Content->GetWidth());
  if (HighlightBar != nullptr) HighlightBar->SetWidth(Content->GetWidth());
}

VOID CFlowContainer::OnHeightChanged() {
  if (Widget == nullptr || Content == nullptr || FlowWidget == nullptr) return;
  if (Widget->GetFitHeight()) {
    INT32 content = Layout != nullptr ? Layout->ContentHeight : -1;
    if (content != LastContentHeight) {
      LastContentHeight = content;
      INT32 h = content == -1 ? 0 : content;
      Content->SetHeight(h);
      FlowWidget->SetHeight(h);
    }
  } else {
    Content->SetHeight(Widget->GetHeight() - 2 * InsetY);
    FlowWidget->SetHeight(Content->GetHeight());
  }
  if (HighlightBar == nullptr) return;
  if (Content->GetHeight() >= 2 * FLOW_BAR_INSET)
    HighlightBar->SetHeight(Content->GetHeight() - 2 * FLOW_BAR_INSET);
  else if (HighlightBar->GetHeight() != 0)
    HighlightBar->SetHeight(0);
}

VOID CFlowContainer::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  for (LayoutPropertyNode *node = List; node != nullptr; node = node->Next) {
    if (node->Id != 407 || node->Value == nullptr || node->Length == 0) continue;
    INT32 mode = 0;
    UINT32 n = node->Length < 4 ? node->Length : 4;
    for (UINT32 i = 0; i < n; ++i) mode |= (INT32)((UINT32) static_cast<const UINT8 *>(node->Value)[i] << (8 * i));
    Mode = mode;
  }
  if (Layout != nullptr && FlowWidget != nullptr) {
    Layout->SetParameter1(ScaleDesign(LayoutParameters[2], 0));
    Layout->SetParameter2(ScaleDesign(LayoutParameters[3], 1));
    Layout->SetParameter3(ScaleDesign(LayoutParameters[4], 0));
    Layout->SetParameter4(ScaleDesign(LayoutParameters[5], 1));
    Layout->Mode = (UINT32)Mode;
    Layout->Arrange(FlowWidget);
  }
  if (Widget == nullptr || Content == nullptr || FlowWidget == nullptr) return;
  if (Widget->GetFitHeight()) {
    FlowWidget->SetFitHeight(1);
    // One observer for the container's life, however often its properties
    // are applied.
    if (!HeightObserved) {
      CFlowHeightCall *call = new CFlowHeightCall(this);
      if (call != nullptr) {
        FlowWidget->AddObserver(call, WIDGET_EVENT_LAYOUT);
        call->Release();  // the flow widget holds it
        HeightObserved = 1;
      }
    }
    OnHeightChanged();
  } else {
    Content->SetHeight(Widget->GetHeight());
    FlowWidget->SetHeight(Widget->GetHeight());
  }
}

VOID CFlowContainer::MoveFocus(BOOLEAN Backwards) {
  (VOID)MoveFocusAmongChildren(FlowWidget, Widget->GetFocusChild(), Backwards, TRUE);  // nothing found: the focus stays
}

VOID CFlowContainer::OnCommand(UINT32 Code) {
  if (Widget == nullptr) return;
  BOOLEAN navigating = Mode != FLOW_MODE_FLOWING;
  switch (Code) {
    case CMD_RELAYOUT: {
      CWidget *parent = Widget->GetParent();
      if (parent == nullptr || parent->GetLayout() == nullptr) return;
      parent->GetLayout()->RelinkChildren(parent);
      Widget->PostCommandToParentControl(CMD_RELAYOUT);
      return;
    }
    case CMD_FLOW_CONSUMED:
      return;
    case CMD_LEFT:
    case CMD_RIGHT:
      if (navigating)
        MoveFocus(Code == CMD_LEFT);
      else
        Widget->PostCommandToParentControl(Code);
      return;
    case CMD_TAB:
      if (Mode == FLOW_MODE_NAVIGATING)
        MoveFocus(FALSE);
      else
        Widget->PostCommandToParentControl(Code);
      return;
    case EVT_CHILD_FOCUSED: OnChildFocused(); return;
    case EVT_CHILD_UNFOCUSED: OnChildUnfocused(); return;
    case EVT_CHILD_POINTER_ENTER: OnChildPointerEnter(); return;
    case EVT_CHILD_POINTER_LEAVE: OnChildPointerLeave(); return;
    default:
      Widget->PostCommandToParentControl(Code);
      return;
  }
}

BOOLEAN CFlowContainer::HasFocusedImage() {
  return ImageNames[STATE_FOCUSED] != nullptr || (Images[STATE_FOCUSED].Package != nullptr && Images[STATE_FOCUSED].Id != 0);
}

VOID CFlowContainer::ShowFocusedImage(BOOLEAN Show) {
  if (Show) {
    if (ImageNames[STATE_FOCUSED] != nullptr)
      Widget->SetImageFromPackage(reinterpret_cast<const EFI_GUID *>(ImageNames[STATE_FOCUSED]), 0);
    else
      Widget->SetImageFromPackage(reinterpret_cast<const EFI_GUID *>(Images[STATE_FOCUSED].Package), Images[STATE_FOCUSED].Id);
  }
  Widget->SetImageShown(Show ? 1 : 0);
}

VOID CFlowContainer::SetBarColour(UINT32 Colour) {
  if (HighlightBar != nullptr) HighlightBar->SetBackgroundColor(Colour);
}

VOID CFlowContainer::OnChildFocused() {
  // This row's focused child, and then this row for the container above.
  Widget->SetFocusChild(LastFocusedWidget);
  LastFocusedWidget = Widget;
  Widget->PostCommandToParentControl(EVT_CHILD_FOCUSED);
  (VOID)CallItem(FLOW_EVENT_FOCUS, nullptr);  // without a callback nobody listens
  ChildFocused = 1;
  if (HasFocusedImage())
    ShowFocusedImage(TRUE);
  else if (BackgroundColours[STATE_FOCUSED] != 0)
    SetBarColour(BackgroundColours[STATE_FOCUSED]);
}

VOID CFlowContainer::OnChildUnfocused() {
  Widget->PostCommandToParentControl(EVT_CHILD_UNFOCUSED);
  UINT32 argument = FLOW_UNFOCUSED_ARGUMENT;
  (VOID)CallItem(FLOW_EVENT_FOCUS, &argument);  // without a callback nobody listens
  ChildFocused = 0;
  if (HasFocusedImage()) ShowFocusedImage(FALSE);
  SetBarColour(0);
}

VOID CFlowContainer::OnChildPointerEnter() {
  ChildHovered = 1;
  if (HasFocusedImage()) {
    ShowFocusedImage(TRUE);
  } else if (!ChildFocused && BackgroundColours[STATE_HOVER] != 0) {
    SetBarColour(BackgroundColours[STATE_HOVER]);
  } else if (BackgroundColours[STATE_FOCUSED] != 0) {
    SetBarColour(BackgroundColours[STATE_FOCUSED]);
  }
}

VOID CFlowContainer::OnChildPointerLeave() {
  ChildHovered = 0;
  if (ChildFocused) return;
  if (HasFocusedImage())
    ShowFocusedImage(FALSE);
  else
    SetBarColour(0);
}
