// Graphics Output: the Blt bounds and operations, modes and screenshots.
#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "platform/console/console_control.h"
#include "platform/console/graphics_output.h"
#include "platform/platform.h"

namespace {

using Pixel = EFI_GRAPHICS_OUTPUT_BLT_PIXEL;

// Draws into a small in-memory screen through the Graphics Output protocol and reads the result
// back as pixels, mode data or a PNG. SetUp offers a 16 x 8 mode, which is active first, and a 32
// x 16 one whose lines are 40 pixels long, so that width and line length cannot be confused. Blt
// pixels are stored blue, green, red, while PixelAt returns 0xRRGGBB. A separate test covers the
// console control protocol and its log of calls.
class Gop : public ::testing::Test {
 protected:
  void SetUp() override {
    gop_.SetModes({{16, 8}, {32, 16, 40}}, 0);
    EFI_HANDLE h = nullptr;
    ASSERT_EQ(gop_.Install(platform_.BootServices(), &h), EFI_SUCCESS);
  }
  // Delta is the buffer's row length in bytes; 0 means the rows are packed, w pixels each.
  EFI_STATUS Blt(Pixel *buf, EFI_GRAPHICS_OUTPUT_BLT_OPERATION op, UINTN sx, UINTN sy, UINTN dx, UINTN dy, UINTN w,
                 UINTN h, UINTN delta = 0) {
    return p->Blt(p, buf, op, sx, sy, dx, dy, w, h, delta);
  }

  // Declared before gop_, so the boot services it was installed with are destroyed after it; p is
  // taken from gop_ and so comes last.
  host::Platform platform_;
  host::GraphicsOutput gop_;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *p = gop_.Protocol();
};

TEST_F(Gop, BltChecksItsRectanglesLikeFirmware) {
  std::vector<Pixel> buf(16 * 8);
  // Adding a left edge of 4 wraps around to 1, which would look as if it fits in 16 columns, so
  // the bounds check must not rely on the plain sum.
  const UINTN huge = ~static_cast<UINTN>(0) - 2;
  struct Case {
    const char *what;
    EFI_GRAPHICS_OUTPUT_BLT_OPERATION op;
    // Which pair is held against the screen depends on the operation: the source when reading
    // video, the destination when filling or writing, both for video to video.
    UINTN sx, sy, dx, dy, w, h;
    EFI_STATUS status;
  } cases[] = {
      {"fill the whole screen", EfiBltVideoFill, 0, 0, 0, 0, 16, 8, EFI_SUCCESS},
      {"fill one past the right edge", EfiBltVideoFill, 0, 0, 1, 0, 16, 1, EFI_INVALID_PARAMETER},
      {"fill one past the bottom", EfiBltVideoFill, 0, 0, 0, 7, 1, 2, EFI_INVALID_PARAMETER},
      {"fill with a wrapping width", EfiBltVideoFill, 0, 0, 4, 0, huge, 1, EFI_INVALID_PARAMETER},
      {"read the last pixel", EfiBltVideoToBltBuffer, 15, 7, 0, 0, 1, 1, EFI_SUCCESS},
      {"read past the screen", EfiBltVideoToBltBuffer, 15, 7, 0, 0, 2, 1, EFI_INVALID_PARAMETER},
      {"write past the screen", EfiBltBufferToVideo, 0, 0, 0, 8, 1, 1, EFI_INVALID_PARAMETER},
      {"video to video, source out", EfiBltVideoToVideo, 10, 0, 0, 0, 7, 1, EFI_INVALID_PARAMETER},
      {"video to video, target out", EfiBltVideoToVideo, 0, 0, 0, 4, 1, 5, EFI_INVALID_PARAMETER},
      {"zero width", EfiBltVideoFill, 0, 0, 0, 0, 0, 1, EFI_INVALID_PARAMETER},
      {"bad operation", EfiGraphicsOutputBltOperationMax, 0, 0, 0, 0, 1, 1, EFI_INVALID_PARAMETER},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Blt(buf.data(), c.op, c.sx, c.sy, c.dx, c.dy, c.w, c.h), c.status);
  }
  // The rectangle is valid, so the null buffer alone is refused: a fill takes its colour from
  // there.
  EXPECT_EQ(Blt(nullptr, EfiBltVideoFill, 0, 0, 0, 0, 1, 1), EFI_INVALID_PARAMETER);
}

TEST_F(Gop, TheFourOperationsWithDelta) {
  Pixel red{0, 0, 0xFF, 0};
  // Covers columns 2 to 4 and rows 1 to 2, so (4, 2) is the last pixel inside and (5, 2) the first
  // outside.
  ASSERT_EQ(Blt(&red, EfiBltVideoFill, 0, 0, 2, 1, 3, 2), EFI_SUCCESS);
  EXPECT_EQ(gop_.PixelAt(2, 1), 0xFF0000u);
  EXPECT_EQ(gop_.PixelAt(4, 2), 0xFF0000u);
  EXPECT_EQ(gop_.PixelAt(5, 2), 0u);

  // A 4 x 2 sub-rectangle at (1, 1) of a 6-pixel-wide buffer goes to (10, 5).
  std::vector<Pixel> src(6 * 3, Pixel{0, 0, 0, 0});
  // The sub-rectangle's two opposite corners are marked: (1, 1) lands on (10, 5), and (4, 2) lands
  // on (10 + 3, 5 + 1) = (13, 6).
  src[1 * 6 + 1] = {0x11, 0x22, 0x33, 0};
  src[2 * 6 + 4] = {0x44, 0x55, 0x66, 0};
  // The last argument counts bytes, not pixels: 6 pixels of 4 bytes make 24.
  ASSERT_EQ(Blt(src.data(), EfiBltBufferToVideo, 1, 1, 10, 5, 4, 2, 6 * sizeof(Pixel)), EFI_SUCCESS);
  EXPECT_EQ(gop_.PixelAt(10, 5), 0x332211u);
  EXPECT_EQ(gop_.PixelAt(13, 6), 0x665544u);

  std::vector<Pixel> back(4 * 2);
  ASSERT_EQ(Blt(back.data(), EfiBltVideoToBltBuffer, 10, 5, 0, 0, 4, 2), EFI_SUCCESS);
  // Packed rows of 4 put (10, 5) at index 0 and (13, 6) at 1 * 4 + 3 = 7.
  EXPECT_EQ(back[0].Red, 0x33);
  EXPECT_EQ(back[7].Blue, 0x44);

  // Overlapping move one row down keeps the source intact while copying.
  ASSERT_EQ(Blt(nullptr, EfiBltVideoToVideo, 2, 1, 2, 2, 3, 2), EFI_SUCCESS);
  // Rows 1 and 2 went to rows 2 and 3; row 3 was black before, so it is the one that shows the
  // move.
  EXPECT_EQ(gop_.PixelAt(2, 3), 0xFF0000u);
  EXPECT_EQ(gop_.PixelAt(2, 2), 0xFF0000u);
}

TEST_F(Gop, ModesAreQueriedFromPoolAndSetModeClears) {
  UINTN size = 0;
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info = nullptr;
  ASSERT_EQ(p->QueryMode(p, 1, &size, &info), EFI_SUCCESS);
  EXPECT_EQ(size, sizeof(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION));
  EXPECT_EQ(info->HorizontalResolution, 32u);
  EXPECT_EQ(info->PixelsPerScanLine, 40u);
  EXPECT_EQ(platform_.BootServices()->FreePool(info), EFI_SUCCESS) << "the answer is the caller's pool";
  EXPECT_EQ(p->QueryMode(p, 2, &size, &info), EFI_INVALID_PARAMETER);

  Pixel white{0xFF, 0xFF, 0xFF, 0};
  // Paints the old mode white so that the black pixel after SetMode proves the clearing.
  Blt(&white, EfiBltVideoFill, 0, 0, 0, 0, 16, 8);
  ASSERT_EQ(p->SetMode(p, 1), EFI_SUCCESS);
  EXPECT_EQ(p->Mode->Mode, 1u);
  EXPECT_EQ(p->Mode->Info->VerticalResolution, 16u);
  // The size counts the 8 hidden pixels of each line too: 40 * 16 * 4 = 2560 bytes.
  EXPECT_EQ(p->Mode->FrameBufferSize, 40u * 16 * 4);
  EXPECT_EQ(gop_.PixelAt(0, 0), 0u);
  ASSERT_EQ(Blt(&white, EfiBltVideoFill, 31, 15, 31, 15, 1, 1), EFI_SUCCESS);
  const auto *fb = reinterpret_cast<const uint32_t *>(p->Mode->FrameBufferBase);
  // The last visible pixel is at index 15 * 40 + 31 = 631; the mask drops the reserved byte.
  EXPECT_EQ(fb[15 * 40 + 31] & 0xFFFFFF, 0xFFFFFFu) << "rows are PixelsPerScanLine apart";
  // A mode number out of range gives EFI_UNSUPPORTED here but EFI_INVALID_PARAMETER from
  // QueryMode.
  EXPECT_EQ(p->SetMode(p, 2), EFI_UNSUPPORTED);

  // Mode 0 now carries failures for both QueryMode and SetMode, and mode 1 is the active one.
  gop_.SetModes({{16, 8, 0, EFI_DEVICE_ERROR, EFI_DEVICE_ERROR}, {8, 8}}, 1);
  EXPECT_EQ(p->QueryMode(p, 0, &size, &info), EFI_DEVICE_ERROR);
  EXPECT_EQ(p->SetMode(p, 0), EFI_DEVICE_ERROR);
  // The first answer was freed above, and the failed queries must not have left an allocation
  // behind.
  EXPECT_TRUE(platform_.pool().Live().empty());
}

TEST_F(Gop, AScreenshotIsAPngOfTheScreen) {
  Pixel c{0x30, 0x20, 0x10, 0};
  Blt(&c, EfiBltVideoFill, 0, 0, 3, 2, 1, 1);
  // The process id keeps test processes running at the same time from sharing a file.
  auto path = std::filesystem::temp_directory_path() / ("gop_" + std::to_string(::getpid()) + ".png");
  gop_.WritePng(path.string());

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, path.c_str()));
  // Set after the header is read and before PNG_IMAGE_SIZE, which computes the buffer size from
  // the chosen format.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
  std::filesystem::remove(path);
  EXPECT_EQ(image.width, 16u);
  EXPECT_EQ(image.height, 8u);
  // Three bytes per pixel in packed rows: (2 * 16 + 3) * 3 = 105 is the start of pixel (3, 2).
  const uint8_t *px = &rgb[(2 * 16 + 3) * 3];
  EXPECT_EQ(px[0], 0x10);
  EXPECT_EQ(px[1], 0x20);
  EXPECT_EQ(px[2], 0x30);
}

TEST(ConsoleControl, ModesAndTheInputLockAreRecorded) {
  host::ConsoleControl cc;
  auto *p = cc.Protocol();
  EFI_CONSOLE_CONTROL_SCREEN_MODE mode{};
  // Both start as the opposite of the expected answer, so GetMode has to write them.
  BOOLEAN gop = 0, locked = 1;
  ASSERT_EQ(p->GetMode(p, &mode, &gop, &locked), EFI_SUCCESS);
  EXPECT_EQ(mode, EfiConsoleControlScreenText);
  EXPECT_TRUE(gop);
  EXPECT_FALSE(locked);
  EXPECT_EQ(p->SetMode(p, EfiConsoleControlScreenGraphics), EFI_SUCCESS);
  // Refused, so the mode stays at graphics as read back below, but the call is still recorded.
  EXPECT_EQ(p->SetMode(p, EfiConsoleControlScreenMaxValue), EFI_INVALID_PARAMETER);
  CHAR16 pw[] = u"secret";
  EXPECT_EQ(p->LockStdIn(p, pw), EFI_SUCCESS);
  // An output the caller does not want may be null.
  ASSERT_EQ(p->GetMode(p, &mode, nullptr, &locked), EFI_SUCCESS);
  EXPECT_EQ(mode, EfiConsoleControlScreenGraphics);
  EXPECT_TRUE(locked);
  // GetMode, two SetMode calls, LockStdIn and GetMode; index 2 is the refused SetMode and index 3
  // the lock.
  ASSERT_EQ(cc.Calls().size(), 5u);
  EXPECT_EQ(cc.Calls()[2].status, EFI_INVALID_PARAMETER);
  EXPECT_EQ(cc.Calls()[3].password, u"secret");
}

}  // namespace
