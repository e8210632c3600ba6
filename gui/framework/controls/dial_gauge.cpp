/*
 * Draws a round gauge: a numbered tick scale, a track and a pointer turned to the bound value, and
 * the value as text. ApplyProperties supplies the angles and images, and SetBoundData reads the
 * value, turns the two widgets and refreshes the label. OnPaint draws the ticks from the same
 * start and end angles, with the same quarter turn added, so scale and pointer agree. The angles
 * should be applied before the data, since a new angle does not turn the pointer by itself.
 */
#include "gui/framework/controls/dial_gauge.h"

#include "gfx/gfx_canvas.h"

#include "gui/framework/bound_value.h"
#include "gui/framework/controls/input_box.h"
#include "gui/framework/property_ids.h"
#include "support/base_lib.h"
#include "support/pool.h"

CSliderControl::CSliderControl(CWidget *ParentWidget) : CControl(ParentWidget) {
  // Without a content widget the gauge stays empty; the other methods test for the missing parts.
  if (Content == nullptr) return;
  TrackWidget = new CWidget(Content);
  PointerWidget = new CWidget(Content);
  ValueLabel = new CLabel(Content);
  if (ValueLabel == nullptr) return;
  ValueLabel->Release();  // its widget holds it
  ValueLabel->FontSize = 18;
  ValueLabel->HorizontalAlign = LABEL_ALIGN_CENTRE;
  if (ValueLabel->GetWidget() != nullptr) {
    ValueLabel->GetWidget()->SetFitToChildren(1);
    ValueLabel->GetWidget()->SetForegroundColor(0xFF404040);
  }
  ValueLabel->SetLabelText(u"0");
}

CSliderControl::~CSliderControl() {
  for (UINT8 *&name : ImageNames) (VOID)FreeAndClear(&name);  // the pool takes back its own copies
}

VOID CSliderControl::OnWidthChanged() {
  if (Widget == nullptr || Content == nullptr) return;
  Content->SetWidth(Widget->GetWidth() - 2 * InsetX);
  CWidget *turning[] = {TrackWidget, PointerWidget};
  for (CWidget *w : turning) {
    if (w == nullptr) continue;
    w->SetWidth(Content->GetWidth());
    w->SetPivotX(100);
  }
  // Places the label's left edge at 57 percent of the content width: 200 gives 114.
  if (ValueLabel != nullptr && ValueLabel->GetWidget() != nullptr)
    ValueLabel->GetWidget()->SetX((INT32)((float)Content->GetWidth() * 0.57f));
}

VOID CSliderControl::OnHeightChanged() {
  if (Widget == nullptr || Content == nullptr) return;
  Content->SetHeight(Widget->GetHeight() - 2 * InsetY);
  CWidget *turning[] = {TrackWidget, PointerWidget};
  for (CWidget *w : turning) {
    if (w == nullptr) continue;
    w->SetHeight(Content->GetHeight());
    w->SetPivotY(100);
  }
  if (ValueLabel != nullptr && ValueLabel->GetWidget() != nullptr)
    ValueLabel->GetWidget()->SetY((INT32)((float)Content->GetHeight() * 0.57f));
}

VOID CSliderControl::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  // The order matches the image property ids and ImageNames: background, track, pointer. The
  // background image goes on the control's own widget.
  CWidget *targets[3] = {Widget, TrackWidget, PointerWidget};
  for (LayoutPropertyNode *node = List; node != nullptr; node = node->Next) {
    switch (node->Id) {
      case PROP_DIAL_BACKGROUND_IMAGE:
      case PROP_DIAL_TRACK_IMAGE:
      case PROP_DIAL_POINTER_IMAGE: {
        // The three image properties must have consecutive ids in this order, as the difference is
        // used directly as an index.
        const UINT32 i = node->Id - PROP_DIAL_BACKGROUND_IMAGE;
        UINT8 *name = CopyGuidBytes(node->Value, node->Length);
        if (name == nullptr) break;  // out of pool: the image stays as it was
        (VOID)FreeAndClear(&ImageNames[i]);  // the pool takes back its own copy
        // The gauge owns this copy until a later property replaces it or the destructor frees it.
        ImageNames[i] = name;
        if (targets[i] != nullptr) {
          targets[i]->SetImageShown(1);
          targets[i]->SetImageFromPackage(reinterpret_cast<const EFI_GUID *>(name), 0);
        }
        break;
      }
      case PROP_DIAL_START_ANGLE:
        StartAngle = (INT32)PropertyNumber(node);
        StartDegrees = (float)StartAngle;
        break;
      case PROP_DIAL_END_ANGLE:
        EndAngle = (INT32)PropertyNumber(node);
        EndDegrees = (float)EndAngle;
        break;
      case PROP_DIAL_BACKGROUND_IMAGE_ID:
      case PROP_DIAL_TRACK_IMAGE_ID:
      case PROP_DIAL_POINTER_IMAGE_ID:
        ImageIds[node->Id - PROP_DIAL_BACKGROUND_IMAGE_ID] = (UINT16)PropertyNumber(node);
        break;
      default: break;
    }
  }
}

VOID CSliderControl::SetControlState(INT32 NewState) {
  State = NewState;
  if (Widget == nullptr) return;
  Widget->SetVisible(NewState != CONTROL_HIDDEN);
  // The gauge can take the focus in the normal state and in no other.
  Widget->SetFocusable(NewState == CONTROL_NORMAL);
}

VOID CSliderControl::SetBoundValue(VOID *Buffer) {
  CControl::SetBoundValue(Buffer);
  const UINT32 style = (UINT32)ValueStyle;
  // Limits are read for the integer styles alone; with any other style DisplayFlag keeps its
  // value.
  if (style < BOUND_INT8 || style > BOUND_INT64) return;
  // The two lengths are needed just for the call. DisplayFlag is the result that is kept, for
  // ValueToText.
  UINT16 shortest = 0, longest = 0;
  ReadEntryLimits(BoundValue, style, &shortest, &longest, &DisplayFlag);
}

// Puts the value together from its lowest byte up, so the data needs no alignment: the bytes 0x2C,
// 0x01 give 300. The sign is not extended, so a one-byte -1 reads as 255. Null data gives 0.
UINT64 CSliderControl::ReadValue(const VOID *Data, UINT32 Length) const {
  if (Data == nullptr) return 0;
  UINT32 width;
  switch ((UINT32)ValueStyle) {
    case BOUND_UINT8:
    case BOUND_INT8: width = 1; break;
    case BOUND_UINT32:
    case BOUND_INT32: width = 4; break;
    case BOUND_UINT64:
    case BOUND_INT64: width = 8; break;
    default: width = 2; break;
  }
  if (Length < width) return 0;  // shorter data than its style: no value
  const UINT8 *b = static_cast<const UINT8 *>(Data);
  UINT64 v = 0;
  for (UINT32 i = 0; i < width; ++i) v |= (UINT64)b[i] << (8 * i);
  return v;
}

INT32 CSliderControl::AngleOf(UINT64 V) const {
  // Maps 0 to the start angle and DIAL_FULL_SCALE to the end angle, then adds the quarter turn
  // that OnPaint uses too. From 0 to 270 degrees, half of full scale gives 135 + 0 + 90 = 225.
  const double angle = (double)(EndDegrees - StartDegrees) * (double)V / DIAL_FULL_SCALE + (double)StartDegrees + 90.0;
  // Converting a double beyond the INT32 range is undefined in C++, so such angles are held at the
  // nearest limit.
  if (angle >= 2147483647.0) return 0x7FFFFFFF;
  if (angle <= -2147483648.0) return -0x7FFFFFFF - 1;
  return (INT32)angle;
}

VOID CSliderControl::SetBoundData(VOID *Data, UINT32 Length) {
  CControl::SetBoundData(Data, Length);
  Value = ReadValue(ValueData, Length);
  const INT32 angle = AngleOf(Value);
  if (TrackWidget != nullptr) TrackWidget->SetRotation(angle);
  if (PointerWidget != nullptr) PointerWidget->SetRotation(angle);
  // The text is that of the value as read (0 without data).
  UINT8 bytes[8];
  // Spreads the value over eight bytes, lowest first, so that ValueToText has a full buffer for
  // every integer width, even when no data is bound.
  for (UINT32 i = 0; i < 8; ++i) bytes[i] = (UINT8)(Value >> (8 * i));
  CHAR16 *text = nullptr;
  ValueToText(bytes, &text, (UINT32)ValueStyle, DisplayFlag);
  if (ValueLabel != nullptr) ValueLabel->SetLabelText(text != nullptr ? text : u"0");
  (VOID)FreeAndClear(&text);  // the pool takes back its own buffer
}

VOID CSliderControl::PaintNumber(GfxCanvas *Canvas, UINT64 Number, float W, float Y) {
  CHAR16 digits[21];
  UINT32 n = 0;
  // Numbers above 1000000000 are drawn as "NAN". The rest have at most ten digits and fit the
  // buffers easily.
  if (Number > 1000000000ull) {
    digits[0] = u'N';
    digits[1] = u'A';
    digits[2] = u'N';
    n = 3;
  } else {
    CHAR16 reversed[21];
    // Takes the digits from the right, so 120 is collected as 0, 2, 1 and turned round below. The
    // do loop makes sure that 0 still yields one digit.
    do {
      reversed[n++] = (CHAR16)(u'0' + Number % 10);
      Number /= 10;
    } while (Number != 0);
    for (UINT32 i = 0; i < n; ++i) digits[i] = reversed[n - 1 - i];
  }
  GfxPaint paint;
  paint.AntiAlias = TRUE;
  paint.Style = GfxStyleFill;
  paint.Color = NumberColour;
  paint.TextSize = (float)NumberSize;
  paint.SetTypeface(LabelFaceFor(nullptr));
  // A rough width: half the text size a digit.
  float x = (W - (float)NumberSize * (float)n / 2.0f) / 2.0f;
  for (UINT32 i = 0; i < n; ++i, x += (float)NumberSize / 2.0f) Canvas->PaintCodePoint(digits[i], x, Y, paint);
}

// The scale: from the start angle to the end angle in minor steps, a major
// tick with its number every major step. Equal angles draw the one tick "0".
VOID CSliderControl::OnPaint(GfxCanvas *Canvas) {
  if (Canvas == nullptr || Widget == nullptr) return;
  const float w = (float)Widget->GetWidth(), h = (float)Widget->GetHeight();
  const float cx = w / 2.0f, cy = h / 2.0f;
  const float span = EndDegrees - StartDegrees;
  (VOID)Canvas->Save();  // the depth is not needed: one Restore ends the scale
  // Every tick is drawn as the same upright line above the centre; turning the canvas is what puts
  // it in its place.
  Canvas->Rotate(90.0f, cx, cy);
  Canvas->Rotate(StartDegrees, cx, cy);
  GfxPaint tick;
  tick.AntiAlias = TRUE;
  tick.Style = GfxStyleStroke;
  // The gap above the ticks: a height of 200 and an InnerRatio of 0.8 give 200 * 0.2 * 0.5 = 20.
  const float top = h * (1.0f - InnerRatio) * 0.5f;
  double running = 0.0;
  // Counted in minor steps, so that float sums do not drift past the end.
  const INT64 steps = span >= 0.0f ? (INT64)(span / MinorStep + 1e-4f) : -1;
  // Rounded to the nearest whole number: major steps of 30 and minor steps of 3 make every tenth
  // tick a major one.
  const INT64 perMajor = (INT64)(MajorStep / MinorStep + 0.5f);
  for (INT64 i = 0; i <= steps; ++i) {
    const BOOLEAN major = perMajor > 0 && i % perMajor == 0;
    const INT32 length = major ? MajorLength : MinorLength;
    tick.StrokeWidth = (float)(major ? MajorWidth : MinorWidth);
    tick.Color = major ? MajorColour : MinorColour;
    Canvas->PaintLine(cx, top, cx, top + (float)length, tick);
    // On a full circle the last tick lands on the first, so its number is left out and does not
    // cover the "0".
    const BOOLEAN closing = i == steps && span == 360.0f;
    if (major && !closing) {
      PaintNumber(Canvas, running < 0.0 ? 0 : (UINT64)running, w, top + (float)length + 20.0f);
      // An empty arc has only its first tick: there is no step to divide by.
      if (span != 0.0f) running += (double)DIAL_FULL_SCALE * MajorStep / span;
    }
    // The turns add up from tick to tick, and the Restore after the loop undoes them all.
    Canvas->Rotate(MinorStep, cx, cy);
  }
  Canvas->Restore();
}
