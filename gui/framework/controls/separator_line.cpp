#include "gui/framework/controls/separator_line.h"

#include "gfx/gfx_canvas.h"
#include "gfx/gfx_effects.h"
#include "gfx/gfx_paint.h"

CSeparatorLine::CSeparatorLine(CWidget *ParentWidget, INT32 LineStyle, INT32 LineOrientation)
    : Style(LineStyle), Orientation(LineOrientation) {
  CWidget *w = new CWidget(ParentWidget);
  if (w == nullptr) return;  // an element without widget paints nothing
  w->SetOwner(this);
  w->SetPaintsContent(1);
  if (ParentWidget != nullptr) ParentWidget->NotifyChildAdded(w);
}

VOID CSeparatorLine::OnPaint(GfxCanvas *Canvas) {
  CWidget *w = Widget;
  if (w == nullptr || Canvas == nullptr) return;
  const INT32 width = w->GetWidth(), height = w->GetHeight();
  const BOOLEAN horizontal = Orientation == SEPARATOR_HORIZONTAL;
  GfxPaint paint;
  paint.AntiAlias = TRUE;
  paint.Style = GfxStyleStroke;
  paint.Color = w->GetForegroundColor();
  if (Style == SEPARATOR_LINE_HAIRLINE) {
    paint.StrokeWidth = 0;
    if (horizontal)
      Canvas->PaintLine(0, (float)(height - 1), (float)width, (float)(height - 1), paint);
    else
      Canvas->PaintLine((float)(width - 1), 0, (float)(width - 1), (float)height, paint);
    return;
  }
  const GfxColor colour = paint.Color;
  GfxRadialGradient *gradient = nullptr;
  switch (Style) {
    case SEPARATOR_LINE_SOLID: break;
    case SEPARATOR_LINE_FADE_LEFT:
      gradient = GfxRadialGradient::Create({(float)width, (float)(height / 2)}, (float)width, colour, 0x00000000);
      break;
    case SEPARATOR_LINE_FADE_RIGHT:
      gradient = GfxRadialGradient::Create({0, (float)(height / 2)}, (float)width, colour, colour & 0x00FFFFFF);
      break;
    case SEPARATOR_LINE_FADE_ENDS:
      gradient = GfxRadialGradient::Create({(float)(width / 2), (float)(height / 2)}, (float)(width / 2), colour, 0x00000000);
      break;
    default: return;  // no such style: nothing drawn
  }
  // A radius of 0 or less makes no gradient: the line keeps the plain colour.
  paint.SetShader(gradient);
  GfxUnref(&gradient);
  if (horizontal) {
    paint.StrokeWidth = (float)height;
    Canvas->PaintLine(0, (float)(height / 2), (float)width, (float)(height / 2), paint);
  } else {
    paint.StrokeWidth = (float)width;
    Canvas->PaintLine((float)(width / 2), 0, (float)(width / 2), (float)height, paint);
  }
}
