// Screen capture on the simulated board: F12 copies the screen, the page
// lists the USB drive, and the chosen drive gets a BMP named by the time
// whose header and pixels are the screen as it was at F12; a file of the
// same name is replaced whole; without a USB drive a message and no page;
// F12 over the capture page does nothing.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/pages/dialogs/confirm_box.h"
#include "gui/pages/dialogs/dialogs.h"
#include "gui/pages/dialogs/exit_page.h"
#include "gui/pages/features/screen_capture.h"
#include "gui/pages/features/usb_files.h"
#include "gui/pages/page_display.h"
#include "engine/strings/engine_strings.h"
#include "tests/gui_pages/stay_fixture.h"
#include "uefi/protocols/simple_text_in.h"

namespace {

using staytest::FrontEndStayTest;
using staytest::gOnTick;

std::string Slurp(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
uint32_t U32(const std::string &s, size_t at) {
  return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t U16(const std::string &s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }

// The BMP files in a folder.
std::vector<std::filesystem::path> Bitmaps(const std::filesystem::path &dir) {
  std::vector<std::filesystem::path> out;
  if (!std::filesystem::exists(dir)) return out;
  for (const auto &e : std::filesystem::directory_iterator(dir))
    if (e.path().extension() == ".BMP") out.push_back(e.path());
  return out;
}

class ScreenCaptureTest : public FrontEndStayTest {
 protected:
  void TearDown() override {
    ReleaseCapturePage();
    (VOID)FreeVolumeList();
    FrontEndStayTest::TearDown();
  }
  void Press(UINT16 scan, CHAR16 ch) { board_->Keyboard().PushKey(scan, ch, machine_->platform().clock().Now()); }
  // The framebuffer as 0xRRGGBB values.
  std::vector<uint32_t> Screen() {
    std::vector<uint32_t> out(size_t(width_) * height_);
    for (UINT32 y = 0; y < height_; ++y)
      for (UINT32 x = 0; x < width_; ++x) {
        EFI_GRAPHICS_OUTPUT_BLT_PIXEL p = Pixel(x, y);
        out[size_t(y) * width_ + x] = uint32_t(p.Red) << 16 | uint32_t(p.Green) << 8 | p.Blue;
      }
    return out;
  }
  // Runs a stay: F12 at the first tick (the screen kept as it was), then the
  // drive's row chosen on the capture page with Enter ready for the message.
  void CaptureOnce() {
    gOnTick = [&](int tick) {
      if (tick == 2) {
        width_ = ScreenWidth;
        height_ = ScreenHeight;
        before_ = Screen();
        returnPage_ = ShownPageNode;
        Press(SCAN_F12, 0);
      }
      if (tick > 2 && !chosen_ && CapturePageRoot != nullptr && ShownPageNode == CapturePageRoot) {
        chosen_ = true;
        NodeItem *list = ItemOf(FindNodeById(CapturePageRoot, CAPTURE_NODE_LIST));
        ASSERT_NE(list, nullptr);
        CallbackListData *rows = CallbackListOf(list);
        ASSERT_NE(rows, nullptr);
        EXPECT_EQ(rows->OptionCount, 1) << "one USB drive";
        INT32 first = 0;
        ModalSinglePass = 1;  // the message: one pass of its loop
        OnCaptureVolumeChosen(list, &first);
        ModalSinglePass = 0;
        afterPage_ = ShownPageNode;
      }
    };
    EXPECT_EQ(Stay(40), EFI_SUCCESS);
  }

  UINT32 width_ = 0, height_ = 0;
  std::vector<uint32_t> before_;
  WidgetNode *returnPage_ = nullptr;
  WidgetNode *afterPage_ = nullptr;
  bool chosen_ = false;
};

// The file: its name from the time, a header that gives the screen's size
// and exactly the bytes that follow, and the screen's pixels bottom row
// first.
TEST_F(ScreenCaptureTest, F12WritesTheScreenAsABmpOnTheUsbDrive) {
  machine_->runtime()->Rtc().Set(EFI_TIME{2018, 8, 24, 9, 5, 7, 0, 0, 0, 0, 0});
  Start();
  CaptureOnce();
  ASSERT_TRUE(chosen_) << "the capture page was shown";
  std::vector<std::filesystem::path> files = Bitmaps(dir_ / "usb");
  ASSERT_EQ(files.size(), 1u);
  const std::string name = files[0].filename().string();
  EXPECT_EQ(name.size(), 16u) << name;
  EXPECT_EQ(name.substr(0, 10), "1808240905") << name;
  const std::string bmp = Slurp(files[0]);
  ASSERT_EQ(width_, 1024u);
  ASSERT_EQ(height_, 768u);
  ASSERT_EQ(bmp.size(), 3145782u);
  EXPECT_EQ(bmp.substr(0, 2), "BM");
  EXPECT_EQ(U32(bmp, 2), 3145782u);
  EXPECT_EQ(U32(bmp, 10), 54u);
  EXPECT_EQ(U32(bmp, 14), 40u);
  EXPECT_EQ(U32(bmp, 18), 1024u);
  EXPECT_EQ(U32(bmp, 22), 768u);
  EXPECT_EQ(U16(bmp, 26), 1u);
  EXPECT_EQ(U16(bmp, 28), 32u);
  EXPECT_EQ(U32(bmp, 30), 0u);
  EXPECT_EQ(U32(bmp, 34), 1024u * 768u * 4u);
  size_t differ = 0;
  for (UINT32 y = 0; y < height_; ++y)
    for (UINT32 x = 0; x < width_; ++x) {
      const size_t at = 54 + (size_t(height_ - 1 - y) * width_ + x) * 4;
      const uint32_t rgb = uint32_t(uint8_t(bmp[at + 2])) << 16 | uint32_t(uint8_t(bmp[at + 1])) << 8 | uint8_t(bmp[at]);
      differ += rgb != before_[size_t(y) * width_ + x];
    }
  EXPECT_EQ(differ, 0u) << "the file holds the screen as it was at F12";
  EXPECT_EQ(afterPage_, returnPage_) << "the page F12 came from is shown again";
  EXPECT_EQ(DialogMessageRecord(1)->TitleToken, STR_CAPTURE_SAVED);
}

// A file of the same name that is longer than the capture is replaced
// whole: nothing of its old bytes stays behind the new ones.
TEST_F(ScreenCaptureTest, ACaptureInTheSameSecondReplacesTheWholeFile) {
  Start();
  // The clock does not move on within the stay's few ticks: the first second
  // of the run names the file.
  const EFI_TIME t = machine_->runtime()->Rtc().Now();
  char name[32];
  std::snprintf(name, sizeof name, "%02d%02d%02d%02d%02d%02d.BMP", t.Year - 2000, t.Month, t.Day, t.Hour, t.Minute, t.Second);
  std::ofstream(dir_ / "usb" / name, std::ios::binary) << std::string(4'000'000, '\xAA');
  CaptureOnce();
  std::vector<std::filesystem::path> files = Bitmaps(dir_ / "usb");
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].filename().string(), name);
  EXPECT_EQ(std::filesystem::file_size(files[0]), 3145782u);
}

// The board without its USB stick.
class ScreenCaptureWithoutUsbTest : public ScreenCaptureTest {
 protected:
  std::set<std::string> RemovedDrives() const override { return {"usb"}; }
};

// Without a USB drive: the message, no page, the page before shown again.
TEST_F(ScreenCaptureWithoutUsbTest, F12ShowsTheMessageAndNoPage) {
  Start();
  WidgetNode *before = nullptr;
  gOnTick = [&](int tick) {
    if (tick != 2) return;
    before = ShownPageNode;
    ModalSinglePass = 1;  // the message: one pass of its loop
    OnF12ScreenCapture(nullptr);
    ModalSinglePass = 0;
    EXPECT_EQ(DialogMessageRecord(2)->TitleToken, STR_CAPTURE_FAILED);
    EXPECT_EQ(DialogMessageRecord(2)->TextToken, STR_CAPTURE_NO_USB);
    EXPECT_EQ(CapturePageRoot, nullptr);
    EXPECT_EQ(ScreenCopy.Pixels, nullptr) << "nothing copied";
    EXPECT_EQ(ShownPageNode, before);
  };
  EXPECT_EQ(Stay(4), EFI_SUCCESS);
  EXPECT_NE(before, nullptr);
}

// F12 again over the capture page keeps the first copy and the page.
TEST_F(ScreenCaptureTest, F12OverTheCapturePageDoesNothing) {
  Start();
  gOnTick = [&](int tick) {
    if (tick != 2) return;
    OnF12ScreenCapture(nullptr);
    ASSERT_NE(CapturePageRoot, nullptr);
    ASSERT_EQ(ShownPageNode, CapturePageRoot);
    UINT32 *copy = ScreenCopy.Pixels;
    WidgetNode *page = CapturePageRoot;
    OnF12ScreenCapture(nullptr);
    EXPECT_EQ(ScreenCopy.Pixels, copy);
    EXPECT_EQ(CapturePageRoot, page);
    EXPECT_EQ(ShownPageNode, CapturePageRoot);
    CloseCapturePage(nullptr);
    EXPECT_NE(ShownPageNode, CapturePageRoot);
  };
  EXPECT_EQ(Stay(4), EFI_SUCCESS);
}

// The writer alone, on a copy of any size: the header's sizes are the
// copy's, the rows go bottom-up, and an empty copy writes nothing.
TEST_F(ScreenCaptureTest, TheWriterTakesEverySizeFromTheCopy) {
  Start();
  ASSERT_EQ(ListVolumes(), EFI_SUCCESS);
  ASSERT_GT(gVolumeList.usbCount, 0u);
  std::u16string path = std::u16string(reinterpret_cast<const char16_t *>(gVolumeList.usbNames[0])) + u"small.BMP";
  struct Case {
    UINT32 width, height;
    EFI_STATUS status;
  } cases[] = {{3, 2, EFI_SUCCESS}, {1, 5, EFI_SUCCESS}, {0, 4, EFI_INVALID_PARAMETER}};
  for (const Case &c : cases) {
    std::vector<UINT32> pixels(size_t(c.width) * c.height + 1);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | UINT32(i * 0x010203u);
    SCREEN_COPY copy{pixels.data(), c.width, c.height};
    EFI_FILE_PROTOCOL *file = OpenVolumeFile(&gVolumeList, reinterpret_cast<const CHAR16 *>(path.c_str()),
                                             EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(WriteBmpFile(file, &copy), c.status) << c.width << "x" << c.height;
    EXPECT_EQ(file->Close(file), EFI_SUCCESS);
    if (c.status != EFI_SUCCESS) continue;
    const std::string bmp = Slurp(dir_ / "usb" / "small.BMP");
    ASSERT_EQ(bmp.size(), 54u + 4u * c.width * c.height);
    EXPECT_EQ(U32(bmp, 2), bmp.size());
    EXPECT_EQ(U32(bmp, 18), c.width);
    EXPECT_EQ(U32(bmp, 22), c.height);
    EXPECT_EQ(U32(bmp, 34), 4u * c.width * c.height);
    // The first row of the file is the copy's last.
    EXPECT_EQ(U32(bmp, 54), pixels[size_t(c.height - 1) * c.width]);
    EXPECT_EQ(U32(bmp, bmp.size() - 4), pixels[c.width - 1]);
  }
  EXPECT_EQ(WriteBmpFile(nullptr, nullptr), EFI_INVALID_PARAMETER);
}

}  // namespace
