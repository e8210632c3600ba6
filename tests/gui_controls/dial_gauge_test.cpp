// The dial gauge: the track and pointer turned to the value's angle, the
// value read as wide as its style and shown as text, and the scale's ticks
// and numbers as the recording canvas sees them (equal angles draw one tick
// without dividing by the empty arc).
#include <string>
#include <vector>

#include "gfx/gfx_record.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/controls/control_types.h"
#include "gui/framework/controls/dial_gauge.h"
#include "tests/gui_controls/control_fixture.h"

namespace {

// Fixture that builds one gauge on a fresh scene. A case calls Gauge for the angles and the value
// style, then Bind for the raw bytes; after that the tests read the gauge's child widgets or paint
// it.
class DialGaugeTest : public ctltest::ControlTest {
 protected:
  void SetUp() override {
    ScreenScaleFactors[0] = ScreenScaleFactors[1] = 1.0f;
    desktop_ = Scene();
  }
  // Looks the type up by its layout number instead of naming a constructor. The lookup is checked
  // with EXPECT because ASSERT cannot be used in a function that returns a value. Properties 517
  // and 518 carry the start and end angles.
  CSliderControl *Gauge(INT32 start, INT32 end, UINT32 style) {
    const CONTROL_CLASS *type = FindControlType(LAYOUT_SLIDER);
    EXPECT_NE(type, nullptr);
    CSliderControl *g = static_cast<CSliderControl *>(type->Construct(desktop_));
    // Gives up the reference from construction; the gauge lives on under the desktop it was built
    // on.
    g->Release();
    Place(g, 10, 10, 200, 200);
    ctltest::Props props;
    props.Set(517, (UINT32)start).Set(518, (UINT32)end);
    g->ApplyProperties(props.Head());
    g->SetValueStyle((INT32)style);
    return g;
  }
  // Writes the value low byte first into a block whose size is chosen apart from the style, so a
  // case can bind fewer bytes than the style reads. 450 in two bytes becomes 0xC2, 0x01.
  static void Bind(CSliderControl *g, UINT64 value, UINT32 bytes) {
    UINT8 *data = static_cast<UINT8 *>(HeapAllocZero(bytes));
    for (UINT32 i = 0; i < bytes; ++i) data[i] = (UINT8)(value >> (8 * i));
    g->SetBoundData(data, bytes);
  }
  // A null text becomes an empty string, because std::u16string must not be built from a null
  // pointer.
  static std::u16string LabelText(CSliderControl *g) { return g->ValueLabel->Text != nullptr ? g->ValueLabel->Text : u""; }
  CWidget *desktop_ = nullptr;
};

TEST_F(DialGaugeTest, TheTrackAndPointerTurnToTheValuesAngle) {
  struct Case {
    const char *name;
    INT32 start, end;
    UINT32 style, bytes;
    UINT64 value;
    INT32 angle;
    std::u16string text;
  };
  // The expected angle is start + value * (end - start) / 900 + 90. The byte case gives 135 + 90 *
  // 270 / 900 + 90 = 252, and 1800 runs on past the end to 135 + 540 + 90 = 765.
  const Case cases[] = {
      {"0 at the start", 135, 405, BOUND_UINT16, 2, 0, 225, u"0"},
      {"450 in the middle", 135, 405, BOUND_UINT16, 2, 450, 360, u"450"},
      {"900 at the end", 135, 405, BOUND_UINT16, 2, 900, 495, u"900"},
      {"past the end is not clamped", 135, 405, BOUND_UINT16, 2, 1800, 765, u"1800"},
      {"equal angles", 200, 200, BOUND_UINT16, 2, 450, 290, u"450"},
      {"a byte value is read as one byte", 135, 405, BOUND_UINT8, 1, 90, 252, u"90"},
      {"a 32-bit value is read whole", 0, 900, BOUND_UINT32, 4, 0x10000 + 9, 65545 + 90, u"65545"},
      {"data shorter than its style is no value", 135, 405, BOUND_UINT32, 2, 450, 225, u"0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CSliderControl *g = Gauge(c.start, c.end, c.style);
    Bind(g, c.value, c.bytes);
    EXPECT_EQ(g->TrackWidget->GetRotation(), c.angle);
    EXPECT_EQ(g->PointerWidget->GetRotation(), c.angle);
    EXPECT_EQ(LabelText(g), c.text);
    desktop_->RemoveChild(g->GetWidget());
  }
}

TEST_F(DialGaugeTest, WithoutDataTheValueIsZero) {
  CSliderControl *g = Gauge(135, 405, BOUND_UINT16);
  g->SetBoundData(nullptr, 0);
  EXPECT_EQ(g->PointerWidget->GetRotation(), 225);
  EXPECT_EQ(LabelText(g), u"0");
}

TEST_F(DialGaugeTest, TheScaleHasItsTicksAndNumbers) {
  struct Case {
    const char *name;
    INT32 start, end;
    UINT32 majors, minors;
    std::u16string numbers;  // the code points drawn, in order
  };
  // Major ticks are 30 degrees apart with four minor ticks in each gap: 270 degrees make 9 gaps,
  // so 10 majors and 36 minors. The numbers split 900 over the gaps, 900 / 12 = 75 for the full
  // circle, where 900 would land on the 0.
  const Case cases[] = {
      {"a 270-degree arc", 135, 405, 10, 36, u"0100200300400500600700800900"},
      {"a full circle has no number at its end", 0, 360, 13, 48, u"075150225300375450525600675750825"},
      {"equal angles: one tick, the number 0", 90, 90, 1, 0, u"0"},
      {"an end before the start: no tick", 90, 60, 0, 0, u""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CSliderControl *g = Gauge(c.start, c.end, BOUND_UINT16);
    GfxRecordingCanvas canvas;
    g->OnPaint(&canvas);
    UINT32 majors = 0, minors = 0, saves = 0, restores = 0;
    std::u16string numbers;
    for (UINT32 i = 0; i < canvas.Count(); ++i) {
      const GfxRecord &r = canvas.At(i);
      if (r.Kind == GfxRecordLine) {
        // Width and colour together identify a tick; other lines are not counted.
        if (r.StrokeWidth == 3.0f && r.Color == 0xFFD06515u) ++majors;
        if (r.StrokeWidth == 2.0f && r.Color == 0xFF404040u) ++minors;
      }
      // Numbers are joined without a separator, so 0, 100, 200 reads as "0100200".
      if (r.Kind == GfxRecordCodePoint) numbers += (char16_t)r.CodePoint;
      if (r.Kind == GfxRecordSave) ++saves;
      if (r.Kind == GfxRecordRestore) ++restores;
    }
    EXPECT_EQ(majors, c.majors);
    EXPECT_EQ(minors, c.minors);
    EXPECT_EQ(numbers, c.numbers);
    EXPECT_EQ(saves, restores);
    desktop_->RemoveChild(g->GetWidget());
  }
}

}  // namespace
