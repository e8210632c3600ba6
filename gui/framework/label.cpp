#include "gui/framework/label.h"

#include "gfx/gfx_canvas.h"
#include "gfx/gfx_effects.h"
#include "gfx/gfx_text.h"
#include "gui/framework/screen.h"
#include "support/base_lib.h"

FRONT_END_FACE *FrontEndFaces = nullptr;
UINT16 FrontEndFaceCount = 0;
float ScreenScaleFactors[2] = {1.0f, 1.0f};

namespace {

CHAR16 *CopyText(const CHAR16 *Text, UINT32 *Length) {
  const UINTN n = StrLength(Text);
  *Length = 0;
  if (Text == nullptr) return nullptr;
  CHAR16 *copy = static_cast<CHAR16 *>(HeapAllocArray(n + 1, sizeof(CHAR16)));
  if (copy == nullptr) return nullptr;
  CopyBytes(copy, Text, (n + 1) * sizeof(CHAR16));
  *Length = (UINT32)n;
  return copy;
}

GfxTypeface *FaceFor(const EFI_GUID *Key) {
  if (FrontEndFaces == nullptr || FrontEndFaceCount == 0) return nullptr;
  if (Key != nullptr)
    for (UINT16 i = 0; i < FrontEndFaceCount; ++i)
      if (SameGuid(&FrontEndFaces[i].Key, Key)) return FrontEndFaces[i].Typeface;
  return FrontEndFaces[0].Typeface;
}

}  // namespace

GfxTypeface *LabelFaceFor(const EFI_GUID *Key) { return FaceFor(Key); }

CLabel::CLabel(CWidget *ParentWidget) {
  CWidget *w = new CWidget(ParentWidget);
  if (w != nullptr) {
    w->SetOwner(this);
    if (ParentWidget != nullptr) ParentWidget->NotifyChildAdded(w);
  }
  Paint.MiterLimit = 4.0f;
}

CLabel::~CLabel() { HeapFree(Text); }

VOID CLabel::PreparePaint(GfxPaint *P) {
  *P = GfxPaint();
  P->AntiAlias = TRUE;
  P->Style = GfxStyleFill;
  if (FontSize > 0) P->TextSize = (float)FontSize;
  P->SetTypeface(FaceFor(FontKey));
}

UINT8 CLabel::LayoutWrapMode() const {
  if (MultiLine) return WordWrap ? TEXT_WRAP_LINES_AT_SPACES : TEXT_WRAP_LINES_ANYWHERE;
  return WordWrap ? TEXT_WRAP_ONE_LINE_AT_SPACE : TEXT_WRAP_ONE_LINE_ANYWHERE;
}

GfxRect CLabel::TextArea() {
  CWidget *w = GetWidget();
  const float left = (float)(BorderX + LeftInset);
  const float top = (float)BorderY;
  return {left, top, left + (float)(w->GetWidth() - 2 * BorderX - RightInset), top + (float)(w->GetHeight() - 2 * BorderY)};
}

VOID CLabel::SetLabelText(const CHAR16 *NewText, UINT32 Flags) {
  const UINT32 previous = TextLength;
  // The label keeps its own copy: the caller's buffer may go away.
  CHAR16 *copy = CopyText(NewText, &TextLength);
  HeapFree(Text);
  Text = copy;
  CWidget *w = GetWidget();
  if (w == nullptr || (TextLength == 0 && previous == 0)) return;
  const INT32 shadow = w->GetShadow() ? 2 * ShadowSize : 0;
  GfxPaint paint;
  PreparePaint(&paint);
  CWidget *parent = w->GetParent();
  Layout.LineSpacing = LineSpacing;
  Layout.ExtraSpacing = ExtraSpacing;
  if (w->GetFitToChildren() && parent != nullptr) {
    Layout.VerticalMode = TEXT_VERTICAL_BOTTOM;
    TextLayoutSetText(&Layout, Text, TextLength, &paint);
    const float left = (float)(BorderX + LeftInset);
    Layout.Rect = {left, (float)BorderY, left + (float)(parent->GetWidth() - 2 * BorderX - RightInset),
                   (float)BorderY + (float)(parent->GetHeight() - 2 * BorderY)};
    const INT32 height = (INT32)TextBlockHeight(&Layout) + 2 * BorderY + 4 + shadow;
    const INT32 width = 2 * BorderX + MeasureText(Layout.Plain, Layout.Plain + Layout.PlainLength, paint) - RightInset + shadow;
    w->SetHeight(height);
    w->SetWidth(width);
  } else if (w->GetFitHeight()) {
    Layout.WrapMode = LayoutWrapMode();
    Layout.VerticalMode = TEXT_VERTICAL_BOTTOM;
    TextLayoutSetText(&Layout, Text, TextLength, &paint);
    const float left = (float)(LeftInset + BorderX);
    const INT32 parentHeight = parent != nullptr ? parent->GetHeight() : w->GetHeight();
    Layout.Rect = {left, (float)BorderY, left + (float)(w->GetWidth() - RightInset), (float)BorderY + (float)(parentHeight - 2 * BorderY)};
    w->SetHeight((INT32)TextBlockHeight(&Layout) + 2 * BorderY + 4 + shadow);
  } else if (w->GetFitWidth()) {
    CTextLayout measure;
    TextLayoutSetText(&measure, Text, TextLength, &paint);
    w->SetWidth(2 * BorderX + MeasureText(measure.Plain, measure.Plain + measure.PlainLength, paint) - RightInset + shadow);
  }
  // The layout must not keep the local paint.
  Layout.Paint = nullptr;
  w->MarkForRender();
}

VOID CLabel::PaintLabel(GfxCanvas *Canvas) {
  CWidget *w = GetWidget();
  if (w == nullptr || Canvas == nullptr) return;
  CurrentCanvas = Canvas;
  PreparePaint(&Paint);
  GfxBlurMaskFilter *blur = Blur ? GfxBlurMaskFilter::Create((float)BlurRadius, w->GetBlurStyle()) : nullptr;
  Paint.SetMaskFilter(blur);
  GfxUnref(&blur);
  Paint.Color = w->GetForegroundColor();
  if (TextLength == 0) {
    if (CaretVisible) {
      GfxFontMetrics metrics = {0, 0, 0};
      (VOID)GfxGetFontMetrics(Paint, &metrics);  // without metrics the caret starts at the border
      const float x = (float)(LeftInset + BorderX), y = (float)BorderY - metrics.Ascent;
      GfxPaint caret = Paint;
      caret.Style = GfxStyleStroke;
      Canvas->PaintLine(x, y, x, y - 16, caret);
    }
    CurrentCanvas = nullptr;
    return;
  }
  Layout.LineSpacing = LineSpacing;
  Layout.ExtraSpacing = ExtraSpacing;
  // The block's top edge for the vertical alignment, inside Area.
  auto place = [&](CTextLayout *L, GfxRect Area) {
    L->Rect = Area;
    L->VerticalMode = TEXT_VERTICAL_TOP;
    if (VerticalAlign == LABEL_ALIGN_CENTRE)
      L->Rect.Top += (Area.Bottom - Area.Top - TextBlockHeight(L)) * 0.5f;
    else if (VerticalAlign == LABEL_ALIGN_BOTTOM_RIGHT)
      L->Rect.Top = Area.Bottom - TextBlockHeight(L);
    const float oneLine = (float)MeasureText(L->Plain, L->Plain + L->PlainLength, *L->Paint);
    if (HorizontalAlign == LABEL_ALIGN_CENTRE)
      L->Rect.Left = (float)(w->GetWidth() / 2) - oneLine * 0.5f;
    else if (HorizontalAlign == LABEL_ALIGN_BOTTOM_RIGHT)
      L->Rect.Left = (float)w->GetWidth() - oneLine;
  };
  if (w->GetShadow()) {
    GfxPaint shadow;
    PreparePaint(&shadow);
    shadow.Color = ShadowColor;
    GfxBlurMaskFilter *soft = GfxBlurMaskFilter::Create((float)(ShadowSize - 2), 0);
    shadow.SetMaskFilter(soft);
    GfxUnref(&soft);
    CTextLayout behind;
    behind.WrapMode = MultiLine ? TEXT_WRAP_LINES_AT_SPACES : TEXT_WRAP_ONE_LINE_AT_SPACE;
    behind.LineSpacing = LineSpacing;
    behind.ExtraSpacing = ExtraSpacing;
    TextLayoutSetText(&behind, Text, TextLength, &shadow);
    GfxRect area = TextArea();
    const float d = (float)(ShadowSize - 2);
    area = {area.Left + d, area.Top + d, area.Right + d, area.Bottom + d};
    place(&behind, area);
    DrawTextBlock(&behind, Canvas, behind.Plain, behind.PlainLength, shadow);
  }
  Layout.WrapMode = LayoutWrapMode();
  TextLayoutSetText(&Layout, Text, TextLength, &Paint);
  place(&Layout, TextArea());
  TextRect = Layout.Rect;
  Layout.CaretVisible = CaretVisible;
  Layout.CaretIndex = CaretIndex;
  DrawTextBlock(&Layout, Canvas, Layout.Plain, Layout.PlainLength, Paint);
  CurrentCanvas = nullptr;
}

// ---- balloon ----------------------------------------------------------------------

CBalloon::CBalloon(CWidget *ParentWidget) {
  CWidget *w = new CWidget(ParentWidget);
  if (w == nullptr) return;
  w->SetOwner(this);
  w->SetFitHeight(1);
  if (ParentWidget != nullptr) ParentWidget->NotifyChildAdded(w);
  Label = new CLabel(w);
  if (Label != nullptr) {
    Label->FontSize = (INT32)(ScreenScaleFactors[1] * 12.0f);
    CWidget *lw = Label->GetWidget();
    if (lw != nullptr) {
      lw->SetForegroundColor(0xFF000000);
      lw->SetFitHeight(1);
      lw->SetWidth(300);
    }
    Label->VerticalAlign = LABEL_ALIGN_CENTRE;
    Label->Release();  // its widget holds it
  }
  w->SetWidth(100);
  w->SetHeight(100);
  w->SetBackgroundColor(0xFFFFFFFF);
  w->SetVisible(0);
}

CBalloon::~CBalloon() { HeapFree(Text); }

VOID CBalloon::OnXChanged() {
  if (Label != nullptr && Label->GetWidget() != nullptr) Label->GetWidget()->SetX(3);
}

VOID CBalloon::OnYChanged() {
  if (Label != nullptr && Label->GetWidget() != nullptr) Label->GetWidget()->SetY(3);
}

VOID CBalloon::OnWidthChanged() {
  if (Label != nullptr && Label->GetWidget() != nullptr && GetWidget() != nullptr) Label->GetWidget()->SetWidth(GetWidget()->GetWidth() - 6);
}

VOID CBalloon::SetBalloonText(const CHAR16 *NewText) {
  UINT32 length = 0;
  HeapFree(Text);
  Text = CopyText(NewText, &length);
  if (Label == nullptr || Label->GetWidget() == nullptr || GetWidget() == nullptr) return;
  Label->SetLabelText(Text);
  CWidget *lw = Label->GetWidget();
  GetWidget()->SetWidth(lw->GetWidth() + 6);
  GetWidget()->SetHeight(lw->GetHeight() + 6);
  InvalidateWidget(GetScreen(), lw);
}

// ---- cursor -----------------------------------------------------------------------

CElement *CreateCursorElement(CWidget *ParentWidget) {
  CElement *element = new CElement();
  if (element == nullptr) return nullptr;
  CWidget *w = new CWidget(ParentWidget);
  if (w == nullptr) {
    element->Release();
    element->Release();
    return nullptr;
  }
  w->SetOwner(element);
  if (ParentWidget != nullptr) ParentWidget->NotifyChildAdded(w);
  w->SetWidth(32);
  w->SetHeight(32);
  w->SetImageFromPackage(&FRONT_END_IMAGE_PACKAGE, CURSOR_IMAGE_ARROW);
  w->SetImageShown(1);
  return element;
}
