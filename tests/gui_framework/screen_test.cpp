// The screen: dirty rectangles, what a change sends to the display (the host
// Graphics Output's Blt log is the oracle), saving the display, the blur.
#include <vector>

#include "framework_fixture.h"
#include "gfx/gfx_bitmap.h"
#include "gfx/gfx_canvas.h"

namespace {

using fwtest::FrameworkTest;

struct Rect {
  INT32 x, y, w, h;
  bool operator==(const Rect &o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};
std::ostream &operator<<(std::ostream &os, const Rect &r) {
  return os << "(" << r.x << "," << r.y << " " << r.w << "x" << r.h << ")";
}

std::vector<Rect> BlitsToScreen(const host::GraphicsOutput &gop) {
  std::vector<Rect> out;
  for (const host::BltRecord &r : gop.BltLog()) {
    EXPECT_EQ(r.status, EFI_SUCCESS);
    EXPECT_EQ(r.op, EfiBltBufferToVideo);
    EXPECT_EQ(r.src_x, r.dst_x);
    EXPECT_EQ(r.src_y, r.dst_y);
    out.push_back({INT32(r.dst_x), INT32(r.dst_y), INT32(r.width), INT32(r.height)});
  }
  return out;
}

CWidget *Panel(CWidget *Parent, INT32 X, INT32 Y, INT32 W, INT32 H, UINT32 Color) {
  CWidget *w = new CWidget(Parent);
  w->SetX(X);
  w->SetY(Y);
  w->SetWidth(W);
  w->SetHeight(H);
  w->SetBackgroundColor(Color);
  return w;
}

TEST_F(FrameworkTest, AChangeBlitsOnlyItsDirtyRectangles) {
  CWidget *desktop = BuildScreen();
  desktop->SetBackgroundColor(0xFF203040);
  CWidget *a = Panel(desktop, 100, 100, 50, 40, 0xFFFF0000);
  CWidget *b = Panel(desktop, 600, 400, 80, 20, 0xFF00FF00);
  RunFrame();
  // The first frame: the whole screen.
  EXPECT_EQ(BlitsToScreen(gop_), (std::vector<Rect>{{0, 0, 1024, 768}}));
  EXPECT_EQ(gop_.PixelAt(110, 110), 0xFF0000u);
  gop_.ClearBltLog();

  // A colour change: that widget's rectangle only.
  b->SetBackgroundColor(0xFF0000FF);
  RunFrame();
  EXPECT_EQ(BlitsToScreen(gop_), (std::vector<Rect>{{600, 400, 80, 20}}));
  EXPECT_EQ(gop_.PixelAt(610, 405), 0x0000FFu);
  gop_.ClearBltLog();

  // A move: the old and the new place, joined when they meet.
  a->SetX(120);
  RunFrame();
  EXPECT_EQ(BlitsToScreen(gop_), (std::vector<Rect>{{100, 100, 70, 40}}));
  EXPECT_EQ(gop_.PixelAt(105, 110), 0x203040u);  // uncovered: the desktop again
  EXPECT_EQ(gop_.PixelAt(165, 110), 0xFF0000u);
  gop_.ClearBltLog();

  // Two changes far apart in one iteration: two rectangles, one flush.
  a->SetBackgroundColor(0xFFFFFFFF);
  b->SetBackgroundColor(0xFFFFFFFF);
  RunFrame();
  EXPECT_EQ(BlitsToScreen(gop_), (std::vector<Rect>{{120, 100, 50, 40}, {600, 400, 80, 20}}));
  gop_.ClearBltLog();

  // Hiding a widget composes its area again without it.
  b->SetVisible(0);
  RunFrame();
  EXPECT_EQ(BlitsToScreen(gop_), (std::vector<Rect>{{600, 400, 80, 20}}));
  EXPECT_EQ(gop_.PixelAt(610, 405), 0x203040u);
  gop_.ClearBltLog();

  // Nothing changed: nothing is sent.
  RunFrame();
  EXPECT_TRUE(gop_.BltLog().empty());
}

TEST_F(FrameworkTest, DirtyRectanglesMerge) {
  BuildScreen();
  CScreen *s = GetScreen();
  s->DirtyCount = 0;
  struct Step {
    GfxRect add;
    INT32 count_after;
    GfxRect first_after;
  } steps[] = {
      {{10, 10, 20, 20}, 1, {10, 10, 20, 20}},
      {{15, 15, 30, 30}, 1, {10, 10, 30, 30}},       // overlapping: joined
      {{100, 100, 110, 110}, 2, {10, 10, 30, 30}},   // disjoint: appended
      {{25, 25, 105, 105}, 2, {10, 10, 110, 110}},   // joins both: the second emptied
      {{-50, -50, -10, -10}, 2, {10, 10, 110, 110}}, // off the screen: nothing
      {{1000, 700, 2000, 900}, 3, {10, 10, 110, 110}},  // clipped to the screen
  };
  for (const Step &st : steps) {
    AddDirtyRectangle(s, st.add);
    EXPECT_EQ(s->DirtyCount, st.count_after);
    EXPECT_EQ(s->Dirty[0].Left, st.first_after.Left);
    EXPECT_EQ(s->Dirty[0].Right, st.first_after.Right);
  }
  EXPECT_TRUE(s->Dirty[1].IsEmpty());
  EXPECT_EQ(s->Dirty[2].Right, 1024);
  EXPECT_EQ(s->Dirty[2].Bottom, 768);

  // The flush skips the emptied entry: no 0 x 0 Blt.
  gop_.ClearBltLog();
  RunFrame();
  EXPECT_EQ(BlitsToScreen(gop_), (std::vector<Rect>{{10, 10, 100, 100}, {1000, 700, 24, 68}}));

  // The 41st disjoint rectangle turns the list into the whole screen.
  for (int i = 0; i < 40; ++i) AddDirtyRectangle(s, {float(i * 20), 0, float(i * 20 + 10), 10});
  EXPECT_EQ(s->DirtyCount, 40);
  AddDirtyRectangle(s, {0, 500, 10, 510});
  EXPECT_EQ(s->DirtyCount, 1);
  EXPECT_EQ(s->Dirty[0].Right, 1024);
  AddDirtyRectangle(s, {0, 600, 10, 610});
  EXPECT_EQ(s->DirtyCount, 1);
}

TEST_F(FrameworkTest, RotatedWidgetInvalidatesItsRotatedBox) {
  CWidget *desktop = BuildScreen();
  RunFrame();
  CWidget *w = Panel(desktop, 100, 100, 100, 100, 0xFFFFFFFF);
  GetScreen()->DirtyCount = 0;
  w->SetPivotX(50);
  w->SetPivotY(50);
  GetScreen()->DirtyCount = 0;
  w->SetRotation(45);
  // The unrotated square joined with the rotated box (half diagonal 70.7) + 1.
  EXPECT_EQ(GetScreen()->DirtyCount, 1);
  const GfxRect &r = GetScreen()->Dirty[0];
  EXPECT_LE(r.Left, 150 - 70.71f - 1 + 1);
  EXPECT_GE(r.Right, 150 + 70.71f);
  EXPECT_LE(r.Left, 100);
}

TEST_F(FrameworkTest, BlurBehindWithoutRectanglesDrawsNothing) {
  CWidget *desktop = BuildScreen();
  desktop->SetBackgroundColor(0xFF102030);
  CWidget *glass = Panel(desktop, 0, 0, 200, 200, 0x80FFFFFF);
  glass->SetBlurBehind(1);
  RunFrame();
  GfxBitmap *back = GetScreen()->BackBuffer;
  std::vector<UINT32> before(back->Pixels(), back->Pixels() + 1024 * 768);
  GfxRect clip = GetScreen()->ScreenRect;
  glass->PaintWidget(GetScreen()->Canvas, 0, nullptr, clip, 0, 0);
  EXPECT_TRUE(std::equal(before.begin(), before.end(), back->Pixels()));
}

TEST_F(FrameworkTest, BoxBlurKeepsUniformColourAndStaysInside) {
  // Sizes below and above the box: every read stays inside the bitmap.
  for (INT32 size : {1, 5, 11, 40}) {
    GfxBitmap *b = new GfxBitmap();
    ASSERT_TRUE(b->Allocate(size, size + 3));
    for (INT32 y = 0; y < size + 3; ++y)
      for (INT32 x = 0; x < size; ++x) b->Row(y)[x] = 0x80406080;
    BoxBlur(b, 10, size, size + 3);
    for (INT32 y = 0; y < size + 3; ++y)
      for (INT32 x = 0; x < size; ++x) ASSERT_EQ(b->Row(y)[x], 0xFF406080u) << size << ": " << x << "," << y;
    b->Unref();
  }
  // A single bright column spreads evenly over 21 columns.
  GfxBitmap *b = new GfxBitmap();
  ASSERT_TRUE(b->Allocate(64, 32));
  for (INT32 y = 0; y < 32; ++y) b->Row(y)[32] = 0xFF000000u | (210u << 16);
  BoxBlur(b, 10, 64, 32);
  EXPECT_EQ((b->Row(16)[32] >> 16) & 0xFF, 10u);
  EXPECT_EQ((b->Row(16)[42] >> 16) & 0xFF, 10u);
  EXPECT_EQ((b->Row(16)[43] >> 16) & 0xFF, 0u);
  b->Unref();
}

TEST_F(FrameworkTest, SavedDisplayRestoresTwice) {
  CWidget *desktop = BuildScreen();
  desktop->SetBackgroundColor(0xFF336699);
  RunFrame();
  SaveFrameBuffer(GetScreenBuffer());
  for (int round = 0; round < 2; ++round) {
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL black = {0, 0, 0, 0};
    gop_.Protocol()->Blt(gop_.Protocol(), &black, EfiBltVideoFill, 0, 0, 0, 0, 1024, 768, 0);
    RestoreFrameBuffer(GetScreenBuffer());
    EXPECT_EQ(gop_.PixelAt(500, 500), 0x336699u);
  }
}

}  // namespace
