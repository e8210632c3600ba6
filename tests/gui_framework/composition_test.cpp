// What the screen composes: surfaces that nothing was drawn on are not
// composed, and widgets under an opaque full-screen widget (the pages under
// the page in front) are neither rendered nor composed until it stops
// hiding them. The display's pixels must come out as a plain composition of
// every layer would make them.
#include <vector>

#include "framework_fixture.h"
#include "gfx/gfx_bitmap.h"
#include "gfx/gfx_record.h"

namespace {

using fwtest::FrameworkTest;

CWidget *Panel(CWidget *Parent, INT32 X, INT32 Y, INT32 W, INT32 H, UINT32 Color) {
  CWidget *w = new CWidget(Parent);
  w->SetX(X);
  w->SetY(Y);
  w->SetWidth(W);
  w->SetHeight(H);
  w->SetBackgroundColor(Color);
  return w;
}

// Half of 0x800000 under half of 0x000080, within rounding.
bool HalfAndHalf(uint32_t P) {
  const uint32_t r = (P >> 16) & 0xFF, g = (P >> 8) & 0xFF, b = P & 0xFF;
  return r >= 0x3E && r <= 0x42 && g == 0 && b >= 0x3E && b <= 0x42;
}

class CompositionTest : public FrameworkTest {
 protected:
  // One frame composed into a recording canvas: the bitmaps the screen
  // drew, in order.
  std::vector<GfxBitmap *> ComposedBitmaps() {
    CScreen *screen = GetScreen();
    GfxCanvas *real = screen->Canvas;
    GfxRecordingCanvas recorder;
    screen->Canvas = &recorder;
    RunFrame();
    screen->Canvas = real;
    std::vector<GfxBitmap *> out;
    for (UINT32 i = 0; i < recorder.Count(); ++i)
      if (recorder.At(i).Kind == GfxRecordBitmap) out.push_back(recorder.At(i).Bitmap);
    return out;
  }
};

TEST_F(CompositionTest, SurfacesWithNothingDrawnAreNotComposed) {
  CWidget *desktop = BuildScreen();
  desktop->SetBackgroundColor(0xFF203040);
  // Containers that paint content but draw nothing (a transparent
  // background), each holding a coloured panel.
  std::vector<CWidget *> containers, panels;
  for (int i = 0; i < 4; ++i) {
    CWidget *c = Panel(desktop, i * 200, 100, 180, 300, 0x00000000);
    containers.push_back(c);
    panels.push_back(Panel(c, 10, 10, 50, 50, 0xFFFF0000 | (UINT32)i * 0x40));
  }
  std::vector<GfxBitmap *> composed = ComposedBitmaps();
  ASSERT_EQ(composed.size(), 1u + panels.size()) << "the desktop and the four panels";
  EXPECT_EQ(composed[0], desktop->GetSurface()->Bitmap);
  for (size_t i = 0; i < panels.size(); ++i) EXPECT_EQ(composed[1 + i], panels[i]->GetSurface()->Bitmap);

  // Drawn for real, the display shows the same as before.
  AddDirtyRectangle(GetScreen(), GetScreen()->ScreenRect);
  RunFrame();
  EXPECT_EQ(gop_.PixelAt(5, 105), 0x203040u) << "through a transparent container";
  EXPECT_EQ(gop_.PixelAt(215, 115), 0xFF0040u);

  // A container that starts drawing is composed again.
  containers[1]->SetBackgroundColor(0xFF00FF00);
  RunFrame();
  EXPECT_EQ(gop_.PixelAt(205, 300), 0x00FF00u);
  EXPECT_EQ(gop_.PixelAt(215, 115), 0xFF0040u) << "its panel on top";
  // Back to transparent: the desktop shows through again.
  containers[1]->SetBackgroundColor(0x00000000);
  RunFrame();
  EXPECT_EQ(gop_.PixelAt(205, 300), 0x203040u);
}

TEST_F(CompositionTest, APageUnderAnOpaqueFullScreenPageHasNoSurfaceUntilShown) {
  CWidget *desktop = BuildScreen();
  desktop->SetBackgroundColor(0xFF203040);
  CWidget *under = Panel(desktop, 0, 0, 1024, 768, 0xFF800000);
  CWidget *underRow = Panel(under, 100, 100, 200, 40, 0xFFFFFF00);
  CWidget *front = Panel(desktop, 0, 0, 1024, 768, 0xFF000080);
  CWidget *frontRow = Panel(front, 400, 100, 200, 40, 0xFF00FF00);
  std::vector<GfxBitmap *> composed = ComposedBitmaps();
  EXPECT_EQ(composed, (std::vector<GfxBitmap *>{front->GetSurface()->Bitmap, frontRow->GetSurface()->Bitmap}));
  EXPECT_EQ(desktop->GetSurface(), nullptr) << "hidden: no surface";
  EXPECT_EQ(under->GetSurface(), nullptr);
  EXPECT_EQ(underRow->GetSurface(), nullptr);
  AddDirtyRectangle(GetScreen(), GetScreen()->ScreenRect);
  RunFrame();
  EXPECT_EQ(gop_.PixelAt(150, 110), 0x000080u);
  EXPECT_EQ(gop_.PixelAt(450, 110), 0x00FF00u);

  // The front page slides right by half: the left half shows the page
  // under it with its row, rendered anew.
  front->SetX(512);
  RunFrame();
  EXPECT_NE(under->GetSurface(), nullptr);
  EXPECT_EQ(gop_.PixelAt(50, 50), 0x800000u);
  EXPECT_EQ(gop_.PixelAt(150, 110), 0xFFFF00u);
  EXPECT_EQ(gop_.PixelAt(600, 50), 0x000080u);
  EXPECT_EQ(gop_.PixelAt(950, 110), 0x00FF00u) << "the front row moved with its page";

  // Home again, then hidden: the page under it shows.
  front->SetX(0);
  RunFrame();
  EXPECT_EQ(gop_.PixelAt(150, 110), 0x000080u);
  EXPECT_EQ(under->GetSurface(), nullptr);
  front->SetVisible(0);
  RunFrame();
  EXPECT_EQ(gop_.PixelAt(150, 110), 0xFFFF00u);
  EXPECT_EQ(gop_.PixelAt(450, 110), 0x800000u);

  // Shown at less than full alpha, or with a translucent background, it
  // hides nothing.
  front->SetVisible(1);
  front->SetAlpha(128);
  RunFrame();
  EXPECT_NE(under->GetSurface(), nullptr);
  EXPECT_TRUE(HalfAndHalf(gop_.PixelAt(50, 50))) << std::hex << gop_.PixelAt(50, 50);
  front->SetAlpha(255);
  front->SetBackgroundColor(0x80000080);
  RunFrame();
  EXPECT_NE(under->GetSurface(), nullptr);
  EXPECT_TRUE(HalfAndHalf(gop_.PixelAt(50, 50))) << std::hex << gop_.PixelAt(50, 50);
}

// A cover that a smaller clipping parent holds covers nothing; one inside
// a full-screen parent hides the parent's own surface and the siblings
// before it, and what comes after it is composed on top.
TEST_F(CompositionTest, ACoverHidesOnlyWhatIsPaintedBeforeIt) {
  CWidget *desktop = BuildScreen();
  desktop->SetBackgroundColor(0xFF203040);
  CWidget *clipper = Panel(desktop, 0, 0, 500, 500, 0x00000000);
  clipper->SetClipChildren(1);
  Panel(clipper, 0, 0, 1024, 768, 0xFF101010);
  RunFrame();
  EXPECT_NE(desktop->GetSurface(), nullptr) << "the clipped one covers nothing";
  EXPECT_EQ(gop_.PixelAt(700, 600), 0x203040u);
  EXPECT_EQ(gop_.PixelAt(100, 100), 0x101010u);

  CWidget *holder = Panel(desktop, 0, 0, 1024, 768, 0xFF444444);
  CWidget *before = Panel(holder, 10, 10, 100, 100, 0xFFFF0000);
  CWidget *cover = Panel(holder, 0, 0, 1024, 768, 0xFF000080);
  Panel(holder, 200, 200, 20, 20, 0xFF00FF00);
  Panel(desktop, 300, 300, 20, 20, 0xFFFFFFFF);
  RunFrame();
  EXPECT_EQ(holder->GetSurface(), nullptr);
  EXPECT_EQ(before->GetSurface(), nullptr);
  EXPECT_EQ(clipper->GetFirstChild()->GetSurface(), nullptr);
  EXPECT_EQ(gop_.PixelAt(20, 20), 0x000080u);
  EXPECT_EQ(gop_.PixelAt(205, 205), 0x00FF00u);
  EXPECT_EQ(gop_.PixelAt(305, 305), 0xFFFFFFu);
  cover->SetVisible(0);
  RunFrame();
  EXPECT_EQ(gop_.PixelAt(20, 20), 0xFF0000u);
  EXPECT_EQ(gop_.PixelAt(700, 600), 0x444444u);
}

}  // namespace
