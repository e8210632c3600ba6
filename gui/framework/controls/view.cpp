#include "gui/framework/controls/view.h"

#include "gfx/gfx_canvas.h"
#include "gfx/gfx_effects.h"
#include "gfx/gfx_paint.h"

CView::CView(CWidget *ParentWidget) {
  CWidget *view = new CWidget(ParentWidget);
  if (view == nullptr) return;  // an element without widget: every operation checks it
  view->SetOwner(this);
  if (ParentWidget != nullptr) ParentWidget->NotifyChildAdded(view);
  Drag.Target = view;
  SimpleDragTracker.Target = view;
  Scroller.SetTarget(view);
  Content = new CWidget(view);
  if (Content != nullptr) {
    Content->SetClipChildren(1);
    Content->SetX(InsetX);
    Content->SetY(InsetY);
  }
  view->SetPaintsContent(1);
}

CView::~CView() {
  ReleaseTrackerSlot(&Drag.ListenerSlot);
  ReleaseTrackerSlot(&SimpleDragTracker.ListenerSlot);
  ReleaseTrackerSlot(&Scroller.Tracker.ListenerSlot);
}

VOID CView::PaintControlBackground(GfxCanvas *Canvas) {
  CWidget *w = Widget;
  if (w == nullptr || Canvas == nullptr) return;
  GfxPaint paint;
  paint.AntiAlias = TRUE;
  paint.Color = 0xFF000000;
  paint.TextSize = 12.0f;
  paint.MiterLimit = 4.0f;
  paint.Style = GfxStyleFill;
  GfxRect r = {(float)Margin, (float)Margin, (float)(w->GetWidth() - Margin), (float)(w->GetHeight() - Margin)};
  auto draw = [&]() {
    if (CornerRadius > 0)
      Canvas->PaintRoundRect(r, (float)CornerRadius, (float)CornerRadius, paint);
    else
      Canvas->PaintRect(r, paint);
  };
  if (w->GetShadow() && Margin - 2 > 0) {
    GfxBlurMaskFilter *blur = GfxBlurMaskFilter::Create((float)(Margin - 2), GfxBlurOuter);
    if (blur != nullptr) {
      paint.SetMaskFilter(blur);
      GfxUnref(&blur);
      paint.Color = ShadowColour;
      draw();
      paint.SetMaskFilter(nullptr);
    }
  }
  if (w->GetFrame()) {
    paint.Color = FrameColour;
    paint.Style = GfxStyleStroke;
    paint.StrokeWidth = 1.0f;
    draw();
  }
  if (w->GetFill()) {
    paint.Color = FillColour;
    paint.Style = GfxStyleFill;
    draw();
  }
}

VOID CView::OnPointerPress(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (DragMove) {
    if (Widget != nullptr) Widget->BringToFront();
    Drag.OnDragPress();
  } else if (SimpleDrag) {
    SimpleDragTracker.OnResizePress();
  } else if (Kinetic) {
    Scroller.OnKineticPress();
  } else {
    CElement::OnPointerPress(X, Y, Buttons, Hit);
  }
}

VOID CView::OnPointerRelease(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (DragMove) {
    Drag.OnDragRelease();
    CElement::OnPointerRelease(X, Y, Buttons, Hit);
  } else if (SimpleDrag) {
    SimpleDragTracker.OnResizeRelease();
  } else if (Kinetic) {
    Scroller.OnKineticRelease();
  } else {
    CElement::OnPointerRelease(X, Y, Buttons, Hit);
  }
}

VOID CView::OnWidthChanged() {
  if (Widget != nullptr && Content != nullptr) Content->SetWidth(Widget->GetWidth() - 2 * InsetX);
}

VOID CView::OnHeightChanged() {
  if (Widget != nullptr && Content != nullptr) Content->SetHeight(Widget->GetHeight() - 2 * InsetY);
}

CDragTracker *CView::SnapshotStyle(CDragTracker *Destination) {
  if (Destination != nullptr) *Destination = Drag;
  return Destination;
}
