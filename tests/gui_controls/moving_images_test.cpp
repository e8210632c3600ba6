// The animated image and the cross-fade image on the virtual clock: the
// frame sequences, the spin, stopping, what each paints, and the slide and
// grow fades with a fade that is cut short.
#include <vector>

#include "gfx/gfx_record.h"
#include "gui/framework/controls/animated_image_control.h"
#include "gui/framework/controls/cross_fade_image_control.h"
#include "gui/framework/image_cache.h"
#include "picture_fixture.h"

namespace {

using pictest::Bind;
using pictest::ItemEvent;
using pictest::kCookie;
using pictest::Place;
using pictest::PropertyList;
using pictest::RecordedEvents;

using MovingImagesTest = pictest::PictureTest;

std::vector<UINT64> gTicks;
VOID RecordTick(UINT64 Count) { gTicks.push_back(Count); }

CAnimatedImageControl *MakeAnimated(CWidget *parent) {
  CAnimatedImageControl *c = new CAnimatedImageControl(parent);
  c->Release();
  Place(c, 0, 0, 64, 48);
  return c;
}

TEST_F(MovingImagesTest, FrameModesStepThroughTheirImagesAtEveryClockEnd) {
  BuildScene();
  struct Case {
    UINT8 mode;
    UINT32 duration;
    std::vector<UINT16> ids;
  };
  const Case cases[] = {
      {0, 33, {1844, 1843, 1842, 1841, 1840, 1839, 1844}},
      {1, 33, {1854, 1853, 1852, 1851, 1850, 1849, 1848, 1847, 1846, 1845, 1854}},
  };
  for (const Case &k : cases) {
    CAnimatedImageControl *c = MakeAnimated(GetDesktop()->GetWidget());
    EXPECT_EQ(c->Clock->Timing.Duration, 50u);  // before a mode is set
    c->SetAnimatedImageMode(k.mode);
    EXPECT_EQ(c->Clock->Timing.Duration, k.duration);
    c->RunAnimatedImage(TRUE);
    EXPECT_EQ(c->Running, 1);
    for (size_t i = 0; i < k.ids.size(); ++i) {
      EXPECT_EQ(c->CurrentImageId(), k.ids[i]) << (int)k.mode << " tick " << i;
      Run(k.duration);
    }
    GetDesktop()->GetWidget()->RemoveChild(c->GetWidget());  // frees its clock's slot
  }
  // The other modes set only the duration; unknown ones change nothing.
  CAnimatedImageControl *c = MakeAnimated(GetDesktop()->GetWidget());
  const struct {
    UINT8 mode;
    UINT32 duration;
  } durations[] = {{2, 33}, {4, 500}, {5, 62}, {9, 62}, {3, 33}};
  for (const auto &d : durations) {
    c->SetAnimatedImageMode(d.mode);
    EXPECT_EQ(c->Clock->Timing.Duration, d.duration) << (int)d.mode;
    EXPECT_EQ(c->TenFrames, 0u);
  }
}

TEST_F(MovingImagesTest, ASpinningImageTurns24DegreesATickAndStoppingResetsOnlyTheAngle) {
  BuildScene();
  gTicks.clear();
  CAnimatedImageControl *c = MakeAnimated(GetDesktop()->GetWidget());
  c->FixedImageId = 1900;
  c->TickCallback = RecordTick;
  c->SetAnimatedImageMode(5);
  c->RunAnimatedImage(TRUE);
  for (int tick = 1; tick <= 15; ++tick) {
    Run(62);
    EXPECT_EQ(c->Angle, (24 * tick) % 360) << tick;
  }
  EXPECT_EQ(c->Angle, 0);  // a full turn
  EXPECT_EQ(gTicks.size(), 15u);
  EXPECT_EQ(gTicks.back(), 15u);
  EXPECT_TRUE(c->Clock->Timing.Running);  // a ping-pong clock never ends by itself
  Run(124);
  EXPECT_EQ(c->Angle, 48);
  EXPECT_EQ(c->Frame, 5u);  // 17 ticks, six frames
  c->RunAnimatedImage(FALSE);
  EXPECT_EQ(c->Angle, 0);
  EXPECT_EQ(c->Frame, 5u);
  EXPECT_EQ(c->TickCount, 0u);
  EXPECT_FALSE(c->Clock->Timing.Running);
  Run(200);
  EXPECT_EQ(gTicks.size(), 17u);  // stopped: no more ticks
  c->RunAnimatedImage(TRUE);
  Run(62);
  EXPECT_EQ(gTicks.back(), 1u);  // counted from the new start
}

TEST_F(MovingImagesTest, TheAnimatedImagePaintsItsPictureScaledAndTurnsOnlyAFixedOne) {
  AddPictures({1844, 1843, 1900, 1901});
  BuildScene();
  CImageCache *cache = GetImageCache();
  struct Case {
    UINT16 fixed, still;
    UINT8 rotate;
    UINT32 ticks;
    UINT16 drawn;
  };
  const Case cases[] = {
      {0, 0, 1, 1, 1843},        // the frame sequence
      {1900, 0, 1, 2, 1900},     // turning
      {1900, 0, 0, 2, 1900},     // fixed, rotation off
      {0, 1901, 1, 2, 1901},     // still: never turned
      {1900, 1901, 1, 0, 1900},  // the fixed image wins; at angle 0 it turns by nothing
  };
  for (const Case &k : cases) {
    CAnimatedImageControl *c = MakeAnimated(GetDesktop()->GetWidget());
    c->FixedImageId = k.fixed;
    c->StillImageId = k.still;
    c->Rotate = k.rotate;
    c->SetAnimatedImageMode(0);
    c->RunAnimatedImage(TRUE);
    Run(33 * k.ticks);
    GfxRecordingCanvas canvas;
    c->OnPaint(&canvas);
    std::vector<GfxRecordKind> kinds;
    for (UINT32 i = 0; i < canvas.Count(); ++i) kinds.push_back(canvas.At(i).Kind);
    std::vector<GfxRecordKind> want = {GfxRecordSave};
    if (k.fixed != 0 && k.rotate) want.push_back(GfxRecordRotate);
    want.push_back(GfxRecordBitmap);
    want.push_back(GfxRecordRestore);
    ASSERT_EQ(kinds, want) << k.drawn;
    for (UINT32 i = 0; i < canvas.Count(); ++i) {
      const GfxRecord &r = canvas.At(i);
      if (r.Kind == GfxRecordRotate) {
        EXPECT_EQ(r.Values[0], 24.0f * k.ticks);
        EXPECT_EQ(r.Values[1], 32.0f);
        EXPECT_EQ(r.Values[2], 24.0f);
      }
      if (r.Kind == GfxRecordBitmap) {
        EXPECT_EQ(r.Bitmap, cache->GetImageById(&FRONT_END_IMAGE_PACKAGE, 1, k.drawn));
        EXPECT_EQ(r.Rect.Right, 64.0f);
        EXPECT_EQ(r.Rect.Bottom, 48.0f);
      }
    }
    GetDesktop()->GetWidget()->RemoveChild(c->GetWidget());
  }
}

// Front and back 100 x 50 at (0, 0); slot 0 shows image 30.
CCrossFadeImageControl *MakeCrossFade(CWidget *parent, INT32 grow) {
  CCrossFadeImageControl *c = new CCrossFadeImageControl(parent);
  c->Release();
  Bind(c);
  PropertyList props;
  props.U16(372, 30);
  c->ApplyProperties(props.List());
  c->GrowMode = grow;
  Place(c, 200, 200, 100, 50);
  c->SetControlState(CONTROL_NORMAL);
  return c;
}

TEST_F(MovingImagesTest, CrossFadeSlidesTheNewPictureInWhileTheOldOneFades) {
  AddPictures({30, 31});
  CWidget *desktop = BuildScene();
  CCrossFadeImageControl *c = MakeCrossFade(desktop, 0);
  EXPECT_EQ(c->GetInnerWidget(), c->GetWidget());
  EXPECT_FALSE(c->GetWidget()->GetImageShown());
  EXPECT_EQ(PaintedId(c->FrontWidget), 30u);
  EXPECT_EQ(ShownId(c->BackWidget), 30u);
  EXPECT_FALSE(c->BackWidget->GetImageShown());
  EXPECT_EQ(c->FrontWidget->GetWidth(), 100);
  EXPECT_EQ(c->BackWidget->GetHeight(), 50);

  c->BackWidget->SetImageFromPackage(&FRONT_END_IMAGE_PACKAGE, 30);
  c->SetCrossFadeImageId(31);
  EXPECT_EQ(c->Images[0].Id, 31);
  EXPECT_EQ(ShownId(c->FrontWidget), 31u);
  c->StartCrossFade();
  EXPECT_EQ(c->Fading, 1);
  EXPECT_TRUE(c->BackWidget->GetImageShown());
  struct Step {
    uint64_t at;
    INT32 x;
    UINT8 back_alpha;
  };
  const Step steps[] = {{100, 75, 192}, {200, 50, 128}, {300, 25, 64}};
  uint64_t now = 0;
  for (const Step &s : steps) {
    Run(s.at - now);
    now = s.at;
    EXPECT_EQ(c->FrontWidget->GetX(), s.x) << s.at;
    EXPECT_EQ(c->FrontWidget->GetY(), 0) << s.at;
    EXPECT_EQ(c->FrontWidget->GetAlpha(), 255) << s.at;
    EXPECT_NEAR(c->BackWidget->GetAlpha(), s.back_alpha, 1) << s.at;
  }
  Run(100);
  EXPECT_EQ(c->Fading, 0);
  EXPECT_EQ(c->FrontWidget->GetX(), 0);
  EXPECT_EQ(c->BackWidget->GetAlpha(), 0);
  EXPECT_FALSE(c->BackWidget->GetImageShown());
  EXPECT_EQ(PaintedId(c->FrontWidget), 31u);
}

TEST_F(MovingImagesTest, ASecondCrossFadeFinishesTheFirstAtOnce) {
  AddPictures({30, 31, 32});
  CWidget *desktop = BuildScene();
  CCrossFadeImageControl *c = MakeCrossFade(desktop, 0);
  c->SetCrossFadeImageId(31);
  c->StartCrossFade();
  Run(200);
  ASSERT_EQ(c->FrontWidget->GetX(), 50);
  // The first jumps home before the second measures the front widget.
  c->SetCrossFadeImageId(32);
  c->StartCrossFade();
  EXPECT_EQ(c->HomeX, 0);
  EXPECT_EQ(c->StartX, 100);
  Run(1);
  EXPECT_GE(c->FrontWidget->GetX(), 99);
  Run(400);
  EXPECT_EQ(c->FrontWidget->GetX(), 0);
  EXPECT_EQ(c->Fading, 0);
}

TEST_F(MovingImagesTest, GrowModeHidesTheOldPictureAndWidensTheNewOne) {
  AddPictures({30, 31});
  CWidget *desktop = BuildScene();
  CCrossFadeImageControl *c = MakeCrossFade(desktop, 1);
  c->SetCrossFadeImageId(31);
  c->StartCrossFade();
  const struct {
    uint64_t ms;
    INT32 width;
  } steps[] = {{1, 0}, {99, 25}, {200, 75}};
  for (const auto &s : steps) {
    Run(s.ms);
    EXPECT_EQ(c->BackWidget->GetAlpha(), 0);
    EXPECT_EQ(c->FrontWidget->GetX(), 0);
    EXPECT_EQ(c->FrontWidget->GetWidth(), s.width);
  }
  Run(100);
  EXPECT_EQ(c->FrontWidget->GetWidth(), 100);
  EXPECT_EQ(c->Fading, 0);
}

TEST_F(MovingImagesTest, CrossFadeClicksReportEvent9OutsideTheDisabledAndHiddenStates) {
  AddPictures({30});
  CWidget *desktop = BuildScene();
  CCrossFadeImageControl *c = MakeCrossFade(desktop, 0);
  const ItemEvent clicked = {kCookie, 9, false, 0};
  struct Case {
    INT32 state;
    UINT64 cookie;
    std::vector<ItemEvent> events;
  };
  const Case cases[] = {{CONTROL_NORMAL, kCookie, {clicked}},
                        {CONTROL_DISABLED, kCookie, {}},
                        {CONTROL_HIDDEN, kCookie, {}},
                        {CONTROL_NORMAL, NO_ITEM_COOKIE, {}},
                        {CONTROL_NORMAL, 0, {}}};
  for (const Case &k : cases) {
    c->SetControlState(k.state);
    c->SetActionCookie(k.cookie);
    RecordedEvents().clear();
    ClickAt(250, 220);
    EXPECT_EQ(RecordedEvents(), k.events) << k.state << " " << k.cookie;
  }
  // Hover ends on leaving.
  c->SetActionCookie(kCookie);
  PointerTo(250, 220);
  EXPECT_EQ(c->Hover, 1);
  PointerTo(10, 10);
  EXPECT_EQ(c->Hover, 0);
}

}  // namespace
