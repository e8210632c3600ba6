// Labels, the balloon (tooltip) and the cursor element.
//
// CLabel shows text in its own widget (a child of the parent given to its
// constructor): it keeps its own copy of the text, sizes the widget to the
// text when the widget's fit flags ask for it, and paints the text with
// alignment, borders, an optional blurred shadow, an optional blur of the
// text, a caret and colour markup through its text layout. A centred label
// (vertical alignment 1) puts the middle of its text block at the middle of
// its text area.
#pragma once

#include "gfx/gfx_paint.h"
#include "gui/framework/text_layout.h"
#include "gui/framework/widget.h"

class GfxTypeface;

// The front end's typefaces by font key; a label takes the entry whose key
// equals its font key, else the first one, else the kit's default typeface.
struct FRONT_END_FACE {
  EFI_GUID Key;
  GfxTypeface *Typeface;
};
extern FRONT_END_FACE *FrontEndFaces;
extern UINT16 FrontEndFaceCount;
// Horizontal and vertical screen scale factors against a 1024 x 768 design.
extern float ScreenScaleFactors[2];

// The front end's own image package: the cursor's pictures.
constexpr EFI_GUID FRONT_END_IMAGE_PACKAGE = {0xcc5840d2, 0xd8ea, 0x459e, {0xba, 0xf4, 0x34, 0x9a, 0xc7, 0x10, 0xeb, 0xbe}};
constexpr UINT16 CURSOR_IMAGE_ARROW = 2560;
constexpr UINT16 CURSOR_IMAGE_HAND = 2561;

enum : INT32 { LABEL_ALIGN_TOP_LEFT = 0, LABEL_ALIGN_CENTRE = 1, LABEL_ALIGN_BOTTOM_RIGHT = 2 };

// The front-end face of a font key (the first face without one); null before
// the faces are loaded.
GfxTypeface *LabelFaceFor(const EFI_GUID *Key);

class CLabel : public CElement {
 public:
  explicit CLabel(CWidget *ParentWidget);
  ~CLabel() override;
  VOID OnPaint(GfxCanvas *Canvas) override { PaintLabel(Canvas); }

  // A copy of Text becomes the label's text; the widget is sized by its fit
  // flags and marked for rendering. Flags is not used.
  VOID SetLabelText(const CHAR16 *Text, UINT32 Flags = 0);
  VOID PaintLabel(GfxCanvas *Canvas);
  // The common paint preparation: anti-aliased fill, text size, typeface.
  VOID PreparePaint(GfxPaint *Paint);
  UINT8 LayoutWrapMode() const;
  // The text area inside the widget: borders and insets taken off.
  GfxRect TextArea();

  INT32 FontSize = 18;
  INT32 BorderX = 0, BorderY = 0;
  UINT8 Blur = 0;
  INT32 BlurRadius = 0;
  INT32 VerticalAlign = LABEL_ALIGN_CENTRE;
  INT32 HorizontalAlign = LABEL_ALIGN_TOP_LEFT;
  CHAR16 *Text = nullptr;  // owned copy
  UINT32 TextLength = 0;
  UINT8 MultiLine = 1, WordWrap = 1;
  float LineSpacing = 1.0f;
  float ExtraSpacing = 4.0f;
  INT32 ShadowSize = 4;
  INT32 RightInset = 0, LeftInset = 0;
  UINT32 ShadowColor = 0xFF000000;
  const EFI_GUID *FontKey = nullptr;
  UINT8 CaretVisible = 0;
  UINT16 CaretIndex = 0;
  GfxCanvas *CurrentCanvas = nullptr;
  GfxPaint Paint;
  GfxRect TextRect = {0, 0, 0, 0};
  CTextLayout Layout;
};

// The tooltip: a white box with a label 3 pixels inside it; invisible until
// a page places and shows it.
class CBalloon : public CElement {
 public:
  explicit CBalloon(CWidget *ParentWidget);
  ~CBalloon() override;
  VOID OnXChanged() override;
  VOID OnYChanged() override;
  VOID OnWidthChanged() override;
  // A copy of the text in the label; the box becomes the label's size + 6.
  VOID SetBalloonText(const CHAR16 *NewText);

  CLabel *Label = nullptr;
  CHAR16 *Text = nullptr;
};

// The mouse pointer: a plain element with a 32 x 32 widget child of Parent
// showing the arrow of the front end's image package. The element is
// returned with its creator's reference.
CElement *CreateCursorElement(CWidget *ParentWidget);
