// The widget's property setters that do more than store: they keep the
// screen consistent by invalidating, re-rendering, re-aligning or laying out.
#include "gui/framework/screen.h"
#include "gui/framework/widget.h"

namespace {

// Paints content becomes 1 when it already was, else takes the new value.
UINT8 JoinPaintsContent(UINT8 Current, UINT32 V) { return Current ? 1 : (UINT8)V; }

}  // namespace

// The damage is reported once with the old angle and once with the new, since a single report
// after the store could no longer take the old angle into account.
VOID CWidget::SetRotation(INT32 V) {
  AddDirtyRectHere();
  Rotation = V;
  AddDirtyRectHere();
  // A cached ancestor paints its descendants only while refilling its bitmap, so one that stayed
  // valid would go on showing the old angle.
  InvalidateCachesUpward();
}

VOID CWidget::SetPivotX(INT32 V) {
  AddDirtyRectHere();
  PivotX = V;
  AddDirtyRectHere();
}

VOID CWidget::SetPivotY(INT32 V) {
  AddDirtyRectHere();
  PivotY = V;
  AddDirtyRectHere();
}

VOID CWidget::SetAlpha(UINT32 V) {
  // Only the low byte is kept, so 256 becomes 0. Alpha enters in PaintWidget as the paint's
  // colour, so the surface's own pixels do not depend on it.
  Alpha = (UINT8)V;
  AddDirtyRectHere();
}

VOID CWidget::SetBackgroundColor(UINT32 V) {
  Background = V;
  // RenderWidget paints a surface only for widgets with this flag. Colour 0 sets it too, although
  // no background rectangle is painted then.
  PaintsContent = 1;
  InvalidateWidget(GetScreen(), this);
}

VOID CWidget::SetForegroundColor(UINT32 V) {
  Foreground = V;
  PaintsContent = 1;
  InvalidateWidget(GetScreen(), this);
}

VOID CWidget::SetCacheAsBitmap(UINT32 V) {
  CacheAsBitmap = (UINT8)V;
  // PaintWidget refills the cache on its next pass; the bitmap itself stays allocated.
  CachedBitmapValid = 0;
  AddDirtyRectHere();
}

VOID CWidget::SetClipChildren(UINT32 V) {
  ClipChildren = (UINT8)V;
  InvalidateWidget(GetScreen(), this);
}

VOID CWidget::SetShadow(UINT32 V) {
  Shadow = (UINT8)V;
  // The mask matches the byte stored above: 0x100 stores 0 and must not raise the flag. Switching
  // the shadow off never lowers it.
  PaintsContent = JoinPaintsContent(PaintsContent, V & 0xFF);
  InvalidateWidget(GetScreen(), this);
}

VOID CWidget::SetFrame(UINT32 V) {
  Frame = (UINT8)V;
  PaintsContent = JoinPaintsContent(PaintsContent, V & 0xFF);
  InvalidateWidget(GetScreen(), this);
}

VOID CWidget::SetFill(UINT32 V) {
  Fill = (UINT8)V;
  PaintsContent = JoinPaintsContent(PaintsContent, V & 0xFF);
  InvalidateWidget(GetScreen(), this);
}

VOID CWidget::SetAlignmentX(INT32 V) {
  AlignX = V;
  ApplyAlignment();
  InvalidateWidget(GetScreen(), this);
}

VOID CWidget::SetAlignmentY(INT32 V) {
  AlignY = V;
  ApplyAlignment();
  InvalidateWidget(GetScreen(), this);
}

VOID CWidget::SetVisible(UINT32 V) {
  UINT8 was = Visible;
  Visible = (UINT8)V;
  InvalidateWidget(GetScreen(), this);
  // Hiding leaves the area to be composed again without the widget.
  if (was && !Visible) AddDirtyRectHere();
  if (Layout != nullptr) Layout->Arrange(this);
  if (Parent != nullptr) Parent->Relayout();
}

VOID CWidget::SetPositionReference(CWidget *W) {
  PositionRef = W;
  InvalidateWidget(GetScreen(), this);
  // X and Y keep their values; what changes is the absolute position built on them. With the
  // reference at screen x 100 and X at 20, AbsX is 120.
  SetX(X);
  SetY(Y);
}

VOID CWidget::SetOutsetOn(UINT32 V) {
  AddDirtyRectHere();
  OutsetOn = (UINT8)V;
  AddDirtyRectHere();
  if (Parent != nullptr) Parent->InvalidateCachesUpward();
}

VOID CWidget::SetOutset(INT32 V) {
  AddDirtyRectHere();
  Outset = V;
  AddDirtyRectHere();
  if (Parent != nullptr) Parent->InvalidateCachesUpward();
}

VOID CWidget::SetUserValue(float V) {
  UserValue = V;
  InvalidateWidget(GetScreen(), this);
}

VOID CWidget::SetImageShown(UINT32 V) {
  ImageShown = (UINT8)V;
  PaintsContent = JoinPaintsContent(PaintsContent, V & 0xFF);
  // The image is painted into the surface, which RenderWidget redoes only while Dirty is set.
  MarkForRender();
}

VOID CWidget::SetScale(float V) {
  // This scales what is painted into the surface, not the widget's size: at 0.5 the background
  // fills half the width and height.
  ScaleValue = V;
  InvalidateWidget(GetScreen(), this);
}
