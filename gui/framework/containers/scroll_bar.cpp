#include "gui/framework/containers/scroll_bar.h"

#include "gfx/gfx_canvas.h"
#include "gfx/gfx_paint.h"
#include "gui/framework/controls/view.h"
#include "gui/framework/screen.h"

// A deferred call of the bar, registered on its content. The content can
// outlive the bar: the bar keeps a reference on each of its calls and
// cancels them when it goes (or takes another content), after which they
// do nothing.
class CScrollBarCall : public CDeferredCall {
 public:
  explicit CScrollBarCall(CScrollBar *Bar) : Target(Bar) {}
  CScrollBar *Target;
};

namespace {

// Repaints the scroll bar when its content moves or changes height, so the
// thumb always shows the viewport.
class CScrollBarRepaintCall final : public CScrollBarCall {
 public:
  explicit CScrollBarRepaintCall(CScrollBar *Bar) : CScrollBarCall(Bar) {}
  VOID Invoke() override {
    if (Target != nullptr && Target->GetWidget() != nullptr) Target->GetWidget()->MarkForRender();
  }
};

// Keeps the scroller's limits in step with the content's size.
class CScrollLimitsCall final : public CScrollBarCall {
 public:
  explicit CScrollLimitsCall(CScrollBar *Bar) : CScrollBarCall(Bar) {}
  VOID Invoke() override {
    if (Target != nullptr) Target->UpdateScrollLimits();
  }
};

// Registers a new call on Widget (which takes a reference of its own); the
// creator's reference stays with the bar.
CScrollBarCall *Observe(CWidget *Widget, CScrollBarCall *Call, UINT64 Mask) {
  if (Call != nullptr) Widget->AddObserver(Call, Mask);
  return Call;
}

}  // namespace

CScrollBar::CScrollBar(CWidget *ParentWidget, INT32 OrientationValue) : Orientation(OrientationValue) {
  Scroller.SetAxis(OrientationValue == SCROLL_HORIZONTAL ? DRAG_AXIS_X : DRAG_AXIS_Y);
  CWidget *w = new CWidget(ParentWidget);
  if (w == nullptr) return;
  w->SetOwner(this);
  if (ParentWidget != nullptr) ParentWidget->NotifyChildAdded(w);
  w->SetClipChildren(1);
  w->SetAcceptsPointer(1);
  w->SetPaintsContent(1);
}

CScrollBar::~CScrollBar() {
  CancelContentCalls();
  ReleaseTrackerSlot(&Scroller.Tracker.ListenerSlot);
}

VOID CScrollBar::CancelContentCalls() {
  for (CScrollBarCall *&call : ContentCalls) {
    if (call == nullptr) continue;
    call->Target = nullptr;
    call->Release();
    call = nullptr;
  }
}

VOID CScrollBar::SetScrollContent(CWidget *ContentWidget) {
  CancelContentCalls();
  Content = ContentWidget;
  Scroller.SetTarget(ContentWidget);
  if (ContentWidget == nullptr) return;
  UpdateScrollLimits();
  ContentCalls[0] = Observe(ContentWidget, new CScrollLimitsCall(this), WIDGET_EVENT_WIDTH | WIDGET_EVENT_HEIGHT);
  ContentCalls[1] = Observe(ContentWidget, new CScrollBarRepaintCall(this), WIDGET_EVENT_Y | WIDGET_EVENT_HEIGHT);
}

VOID CScrollBar::UpdateScrollLimits() {
  if (Content == nullptr || Widget == nullptr) return;
  Scroller.SetLimits(Widget->GetWidth() - Content->GetWidth(), 0, Widget->GetHeight() - Content->GetHeight(), 0);
}

VOID CScrollBar::OnWidthChanged() {
  if (Content == nullptr || Widget == nullptr) return;
  Scroller.SetLimits(Widget->GetWidth() - Content->GetWidth(), 0, Scroller.MinY, 0);
}

VOID CScrollBar::OnHeightChanged() {
  if (Content == nullptr || Widget == nullptr) return;
  Scroller.SetLimits(Scroller.MinX, 0, Widget->GetHeight() - Content->GetHeight(), 0);
}

BOOLEAN CScrollBar::GetThumb(INT32 *Top, INT32 *Length) {
  if (Orientation != SCROLL_VERTICAL || Content == nullptr || Widget == nullptr) return FALSE;
  INT64 v = Widget->GetHeight(), h = Content->GetHeight(), y = Content->GetY();
  if (h <= v || h <= 0) return FALSE;
  INT64 l = v - (h - v) * v / h;
  if (l == 0) l = 10;
  INT64 t = -(y * v / h);
  if (t + l > v) t = v - l;
  *Top = (INT32)t;
  *Length = (INT32)l;
  return TRUE;
}

VOID CScrollBar::PaintScrollThumb(GfxCanvas *Canvas) {
  INT32 top = 0, length = 0;
  if (Canvas == nullptr || !GetThumb(&top, &length)) return;
  GfxPaint paint;
  paint.Color = SCROLL_THUMB_COLOUR;
  paint.Style = GfxStyleFill;
  paint.AntiAlias = FALSE;
  float right = (float)Widget->GetWidth();
  Canvas->PaintRect({right - SCROLL_THUMB_FROM_RIGHT, (float)top, right - SCROLL_THUMB_FROM_RIGHT + SCROLL_THUMB_WIDTH,
                     (float)(top + length)},
                    paint);
}

VOID CScrollBar::ScrollBarPress(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  // The press arrives relative to the widget that was hit (a row inside the
  // content, usually): the thumb test takes it relative to this widget.
  if (Hit != nullptr && Widget != nullptr) {
    X += Hit->GetScreenX() - Widget->GetScreenX();
    Y += Hit->GetScreenY() - Widget->GetScreenY();
  }
  INT32 top = 0, length = 0;
  BOOLEAN thumb = FALSE;
  if (GetThumb(&top, &length)) {
    INT32 w = Widget->GetWidth();
    thumb = X > w - SCROLL_THUMB_FROM_RIGHT && X <= w - SCROLL_THUMB_FROM_RIGHT + SCROLL_THUMB_WIDTH && Y > top &&
            Y <= top + length;
  }
  Scroller.Tracker.InverseVertical = thumb ? 1 : 0;
  // Content moves by content height / viewport height per pointer pixel, so
  // the thumb stays under the pointer.
  if (thumb) Scroller.Tracker.InverseDivisor = Widget->GetHeight();
  Scroller.OnKineticPress();
}

VOID CScrollBar::OnPointerRelease(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Scroller.Tracker.InverseVertical) {
    // A thumb drag ends where it is let go: a fling would run against it.
    Scroller.Tracker.OnDragRelease();
    Scroller.Tracker.InverseVertical = 0;
  } else {
    Scroller.OnKineticRelease();
  }
  CElement::OnPointerRelease(X, Y, Buttons, Hit);
}

VOID CScrollBar::RelayScrollCommand(UINT32 Code) {
  switch (Code) {
    case CMD_RELAYOUT:
    case CMD_LEFT:
    case CMD_RIGHT:
    case CMD_UP:
    case CMD_DOWN:
    case CMD_ENSURE_VISIBLE:
    case CMD_TAB:
    case CMD_PAGE_UP:
    case CMD_PAGE_DOWN:
    case CMD_HOME:
    case CMD_END:
    case EVT_CHILD_FOCUSED:
    case EVT_CHILD_UNFOCUSED:
      if (Widget != nullptr) Widget->PostCommandToParentControl(Code);
      break;
    default:
      break;
  }
}
