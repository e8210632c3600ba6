// Image placement and scaling, the logo handlers with their screen modes, the
// OEM badging images, the text screen's small logo, and the boot graphics
// table read back from the ACPI table protocol.
#include <ostream>

#include "platform/devices/boot_logo/bmp_file.h"
#include "platform/devices/boot_logo/boot_logo.h"
#include "platform/fv/firmware_volume.h"
#include "platform/devices/platform_protocols/platform_protocols.h"
#include "post/boot/boot_flow_table.h"
#include "post/screen/boot_graphics.h"
#include "post/screen/boot_logo.h"
#include "tests/post_keys/post_fixture.h"

namespace post_test {
namespace {

// A 24-bit bottom-up BMP whose pixel (x, y) is Colour(x, y).
uint32_t Colour(uint32_t x, uint32_t y) { return (x * 7 + 1) % 256 << 16 | (y * 5 + 2) % 256 << 8 | (x + y) % 256; }
std::vector<uint8_t> Bmp(uint32_t width, uint32_t height) { return host::BmpFile24(width, height, Colour); }

std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> Pixels(uint32_t width, uint32_t height) {
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> p(size_t(width) * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t c = Colour(x, y);
      p[size_t(y) * width + x] = {uint8_t(c), uint8_t(c >> 8), uint8_t(c >> 16), 0};
    }
  return p;
}

class Logo : public PostTest {
 protected:
  void SetUp() override {
    PostTest::SetUp();
    gop = machine->graphics_output();
    ASSERT_NE(gop, nullptr);
    Screen(1920, 1080);
    LocateGraphicsOutput();
    ASSERT_NE(GraphicsOutput, nullptr);
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(acpi.Install(machine->BootServices(), &handle), EFI_SUCCESS);
  }
  void Screen(UINT32 width, UINT32 height) {
    std::vector<host::GraphicsMode> modes = {{800, 600}, {1024, 768}, {1280, 1024}, {1920, 1080}, {3840, 2160}};
    for (UINT32 i = 0; i < modes.size(); ++i)
      if (modes[i].width == width && modes[i].height == height) gop->SetModes(modes, i);
  }
  // A volume with the given logo files.
  void Volume(std::vector<std::pair<EFI_GUID, std::vector<uint8_t>>> files) {
    std::vector<host::FvFile> fv;
    for (auto &[name, data] : files) fv.push_back({name, EFI_FV_FILETYPE_FREEFORM, {host::RawSection(data)}});
    volume = std::make_unique<host::FirmwareVolume>(host::BuildFirmwareVolume(fv));
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(volume->Install(machine->BootServices(), &handle), EFI_SUCCESS);
  }
  void QuietBootByte(uint8_t value) {
    std::vector<uint8_t> record(81, 0);
    record[80] = value;
    Plant(u"KELLUMSetup", entry_test::kVendor, 7, record);
  }
  // The first screen pixel (row-major) that is not black, as x, y.
  std::pair<int, int> FirstLit() const {
    for (UINT32 y = 0; y < gop->Height(); ++y)
      for (UINT32 x = 0; x < gop->Width(); ++x)
        if (gop->PixelAt(x, y) != 0) return {int(x), int(y)};
    return {-1, -1};
  }
  struct Box {
    UINT64 x, y, w, h;
  };
  static Box Bounds() {
    Box b{};
    LogoBounds(&b.x, &b.y, &b.w, &b.h, FALSE);
    return b;
  }
  const BGRT_TABLE *InstalledBgrt() const {
    const std::vector<uint8_t> *t = acpi.Find("BGRT");
    return t != nullptr && t->size() == sizeof(BGRT_TABLE) ? reinterpret_cast<const BGRT_TABLE *>(t->data()) : nullptr;
  }

  host::GraphicsOutput *gop = nullptr;
  host::AcpiTables acpi;
  std::unique_ptr<host::FirmwareVolume> volume;
};

// ---- PlaceImage ----

struct PlaceCase {
  const char *name;
  UINT32 type;
  UINT32 w, h;
  UINTN x, y;
  // Where the image's top-left visible pixel lands, which image pixel that
  // is, and the drawn size.
  int left, top, sourceX, sourceY, drawnW, drawnH;
};
void PrintTo(const PlaceCase &c, std::ostream *os) { *os << c.name; }

const PlaceCase kPlaces[] = {
    {"LeftTop", 0, 40, 30, 5, 6, 5, 6, 0, 0, 40, 30},
    {"CentreTop", 1, 40, 30, 5, 6, 940, 6, 0, 0, 40, 30},
    {"RightTop", 2, 40, 30, 5, 6, 1875, 6, 0, 0, 40, 30},
    {"CentreRight", 3, 40, 30, 5, 6, 1875, 525, 0, 0, 40, 30},
    {"RightBottom", 4, 40, 30, 5, 6, 1875, 1044, 0, 0, 40, 30},
    {"CentreBottom", 5, 40, 30, 5, 6, 940, 1044, 0, 0, 40, 30},
    {"LeftBottom", 6, 40, 30, 5, 6, 5, 1044, 0, 0, 40, 30},
    {"CentreLeft", 7, 40, 30, 5, 6, 5, 525, 0, 0, 40, 30},
    // A small logo sits above the middle, a large one in it.
    {"CentreSmallIsRaised", 8, 400, 300, 0, 0, 760, 262, 0, 0, 400, 300},
    {"CentreLargeIsCentred", 8, 800, 500, 0, 0, 560, 290, 0, 0, 800, 500},
    {"Custom", 9, 40, 30, 100, 200, 100, 200, 0, 0, 40, 30},
    // Wider than the screen: clipped on both sides, never wrapped.
    {"WiderThanTheScreen", 1, 2000, 10, 0, 0, 0, 0, 40, 0, 1920, 10},
    {"PastTheRightEdge", 0, 40, 30, 1900, 1070, 1900, 1070, 0, 0, 20, 10},
    {"RightOffsetPastTheLeftEdge", 2, 40, 30, 1900, 0, 0, 0, 20, 0, 20, 30},
    {"BottomOffsetPastTheTop", 6, 40, 30, 0, 1070, 0, 0, 0, 20, 40, 10},
};

class Placement : public Logo, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(Placement, LandsAndClipsByPositionType) {
  const PlaceCase &c = GetParam();
  auto pixels = Pixels(c.w, c.h);
  LogoBoundsCount = 1;
  EXPECT_EQ(PlaceImage(pixels.data(), c.w, c.h, c.type, c.x, c.y, c.h), EFI_SUCCESS);
  EXPECT_EQ(LogoBoundsCount, 2);
  LogoBoundsCount = 0;
  const Box b = Bounds();
  EXPECT_EQ(b.x, UINT64(c.left));
  EXPECT_EQ(b.y, UINT64(c.top));
  EXPECT_EQ(b.w, UINT64(c.drawnW));
  EXPECT_EQ(b.h, UINT64(c.drawnH));
  EXPECT_EQ(gop->PixelAt(c.left, c.top), Colour(c.sourceX, c.sourceY));
  EXPECT_EQ(gop->PixelAt(c.left + c.drawnW - 1, c.top + c.drawnH - 1), Colour(c.sourceX + c.drawnW - 1, c.sourceY + c.drawnH - 1));
}

INSTANTIATE_TEST_SUITE_P(Logo, Placement, ::testing::ValuesIn(kPlaces),
                         [](const ::testing::TestParamInfo<PlaceCase> &p) { return std::string(p.param.name); });

TEST_F(Logo, AnImageEntirelyOffTheScreenDrawsNothing) {
  auto pixels = Pixels(40, 30);
  EXPECT_EQ(PlaceImage(pixels.data(), 40, 30, 0, 1920, 0, 30), EFI_SUCCESS);
  EXPECT_EQ(PlaceImage(pixels.data(), 40, 30, 4, 5000, 5000, 30), EFI_SUCCESS);
  EXPECT_EQ(FirstLit(), std::make_pair(-1, -1));
}

TEST_F(Logo, BoundsGrowOverTheImagesOfOneLogo) {
  auto pixels = Pixels(10, 10);
  LogoBoundsCount = 1;
  PlaceImage(pixels.data(), 10, 10, 0, 100, 100, 10);
  PlaceImage(pixels.data(), 10, 10, 0, 50, 300, 10);
  PlaceImage(pixels.data(), 10, 10, 0, 200, 120, 10);
  EXPECT_EQ(LogoBoundsCount, 4);
  const Box b = Bounds();
  EXPECT_EQ(b.x, 50u);
  EXPECT_EQ(b.y, 100u);
  EXPECT_EQ(b.w, 160u);
  EXPECT_EQ(b.h, 210u);
}

TEST(LogoScale, IsBilinearInFixedPoint) {
  const EFI_GRAPHICS_OUTPUT_BLT_PIXEL source[2] = {{0, 10, 200, 0}, {255, 20, 100, 0}};
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL out[4];
  for (auto &p : out) p = {1, 1, 1, 0x77};
  ScaleImage(source, 2, 1, out, 4, 1);
  const UINT8 blue[4] = {0, 127, 255, 255}, green[4] = {10, 15, 20, 20}, red[4] = {200, 150, 100, 100};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(out[i].Blue, blue[i]) << i;
    EXPECT_EQ(out[i].Green, green[i]) << i;
    EXPECT_EQ(out[i].Red, red[i]) << i;
    EXPECT_EQ(out[i].Reserved, 0x77) << "the fourth byte is not written";
  }
}

// ---- DrawLogo ----

TEST_F(Logo, AnOversizedLogoIsNotDrawnWithoutScaling) {
  const auto file = Bmp(2000, 1000);
  UINTN w = 0, h = 0;
  EXPECT_EQ(DrawLogo(file.data(), file.size(), 8, 0, 0, 0, &w, &h), EFI_SUCCESS);
  EXPECT_EQ(w, 2000u);
  EXPECT_EQ(h, 1000u);
  EXPECT_EQ(FirstLit(), std::make_pair(-1, -1));
}

TEST_F(Logo, AFittedLogoPicksTheClosestMode) {
  Screen(1024, 768);
  const auto file = Bmp(1200, 1000);
  UINTN w = 0, h = 0;
  EXPECT_EQ(DrawLogo(file.data(), file.size(), 8, 0, 0, 1, &w, &h), EFI_SUCCESS);
  EXPECT_EQ(gop->Width(), 1280u);
  EXPECT_EQ(LogoScreenWidth, 1280u);
  EXPECT_EQ(LogoScreenHeight, 1024u);
  EXPECT_EQ(gop->PixelAt(40, 12), Colour(0, 0));
}

TEST_F(Logo, InEdidModeTheLogoIsScaledIntoTheBox) {
  // 2000 x 1000 on 1920 x 1080: the box is 768 x 432; 432 x 2000 is not less
  // than 768 x 1000, so the logo becomes 768 x 384, at 1080 x 0.382 - 192.
  EdidLogoMode = 1;
  LogoBoundsCount = 1;
  const auto file = Bmp(2000, 1000);
  UINTN w = 0, h = 0;
  EXPECT_EQ(DrawLogo(file.data(), file.size(), 1, 0, 0, 1, &w, &h), EFI_SUCCESS);
  EXPECT_EQ(gop->Width(), 1920u) << "no mode change in EDID mode";
  const Box b = Bounds();
  EXPECT_EQ(b.x, 576u);
  EXPECT_EQ(b.y, 220u);
  EXPECT_EQ(b.w, 768u);
  EXPECT_EQ(b.h, 384u);
  // A tall logo is bounded by the box height instead.
  LogoBoundsCount = 1;
  const auto tall = Bmp(100, 400);
  EXPECT_EQ(DrawLogo(tall.data(), tall.size(), 8, 0, 0, 0, &w, &h), EFI_SUCCESS);
  const Box t = Bounds();
  EXPECT_EQ(t.w, 108u);  // 100 x 1080 x 4 / 10 / 400
  EXPECT_EQ(t.h, 432u);
}

TEST_F(Logo, ImagesThatAreNeitherBmpNorJpegAreRefused) {
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', 0, 0, 0, 0};
  UINTN w = 7, h = 7;
  EXPECT_EQ(DrawLogo(png.data(), png.size(), 8, 0, 0, 0, &w, &h), EFI_UNSUPPORTED);
  EXPECT_EQ(w, 0u);
  EXPECT_EQ(h, 0u);
  auto corrupt = Bmp(10, 10);
  corrupt.resize(60);
  EXPECT_EQ(DrawLogo(corrupt.data(), corrupt.size(), 8, 0, 0, 0, &w, &h), EFI_UNSUPPORTED);
}

// ---- The handlers and the boot graphics table ----

TEST_F(Logo, QuietBootDrawsTheLogoRaisedWithThePromptAndNoTable) {
  QuietBootByte(1);
  QuietBootActive = 1;
  Volume({{QUIET_BOOT_LOGO_FILE_GUID, Bmp(400, 300)}});
  DrawPostLogo();
  EXPECT_EQ(gop->PixelAt(760, 262), Colour(0, 0));
  EXPECT_EQ(gop->PixelAt(1159, 561), Colour(399, 299));
  EXPECT_EQ(EdidLogoMode, 0);
  EXPECT_EQ(LogoBoundsCount, 0);
  EXPECT_EQ(InstalledBgrt(), nullptr);
  EXPECT_EQ(LogoScreenWidth, 1920u);
  // The prompt: grey text centred 60 pixels above the bottom (19-pixel
  // glyphs: rows 1001 to 1019).
  bool grey = false;
  for (UINT32 y = 1001; y < 1020; ++y)
    for (UINT32 x = 0; x < 1920; ++x) grey = grey || gop->PixelAt(x, y) == 0x989898;
  EXPECT_TRUE(grey);
}

TEST_F(Logo, EdidModePublishesTheCapturedLogoInTheBgrt) {
  QuietBootByte(2);
  QuietBootActive = 1;
  host::EdidActive edid(host::MonitorEdid(1280, 1024));
  ASSERT_EQ(edid.InstallOn(machine->BootServices(), gop->Handle()), EFI_SUCCESS);
  Volume({{QUIET_BOOT_LOGO_FILE_GUID, Bmp(3, 2)}});
  DrawPostLogo();
  EXPECT_EQ(gop->Width(), 1280u) << "the monitor's preferred mode";
  EXPECT_EQ(EdidLogoMode, 1);
  // 3 x 2 scaled into 512 x 409: 2 x 512 x ... the box width bounds it.
  const BGRT_TABLE *t = InstalledBgrt();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Length, 56u);
  EXPECT_EQ(t->Revision, 1);
  EXPECT_EQ(t->Version, 1);
  EXPECT_EQ(t->Status, BGRT_STATUS_DISPLAYED);
  EXPECT_EQ(t->ImageType, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(t->OemId), 6), "QUARLE");
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(t->OemTableId), 8), std::string("K E L \0\0", 8));
  EXPECT_EQ(t->OemRevision, 0x01072009u);
  EXPECT_EQ(t->CreatorRevision, 0x00010013u);
  uint8_t sum = 0;
  for (size_t i = 0; i < 56; ++i) sum = uint8_t(sum + reinterpret_cast<const uint8_t *>(t)[i]);
  EXPECT_EQ(sum, 0);
  // 3 x 2 into the box 512 x 409: 409 x 3 < 512 x 2 is false, so 512 wide
  // and 2 x 1280 x 4 / 10 / 3 = 341 high, at 1024 x 0.382 - 170.
  EXPECT_EQ(t->ImageOffsetX, 384u);
  EXPECT_EQ(t->ImageOffsetY, 221u);
  // The image: a 24-bit bottom-up BMP of the drawn area.
  const auto *bmp = reinterpret_cast<const uint8_t *>(static_cast<uintptr_t>(t->ImageAddress));
  ASSERT_EQ(bmp[0], 'B');
  ASSERT_EQ(bmp[1], 'M');
  uint32_t width = 0, height = 0, offset = 0, size = 0;
  std::memcpy(&width, bmp + 18, 4);
  std::memcpy(&height, bmp + 22, 4);
  std::memcpy(&offset, bmp + 10, 4);
  std::memcpy(&size, bmp + 34, 4);
  EXPECT_EQ(width, 512u);
  EXPECT_EQ(height, 341u);
  EXPECT_EQ(offset, 54u);
  EXPECT_EQ(size, 512u * 3 * 341);
  // The bottom-left pixel of the screen area is the first in the file.
  const uint32_t bottomLeft = gop->PixelAt(384, 221 + 340);
  EXPECT_EQ(uint32_t(bmp[54] | bmp[55] << 8 | bmp[56] << 16), bottomLeft);
  const uint32_t topRight = gop->PixelAt(384 + 511, 221);
  const uint8_t *last = bmp + 54 + size_t(340) * 1536 + 511 * 3;
  EXPECT_EQ(uint32_t(last[0] | last[1] << 8 | last[2] << 16), topRight);

  // Leaving the logo clears the displayed bit; the sum stays 0; a second
  // call changes nothing.
  EXPECT_EQ(InvalidateBootLogo(), EFI_SUCCESS);
  t = InstalledBgrt();
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->Status, 0);
  sum = 0;
  for (size_t i = 0; i < 56; ++i) sum = uint8_t(sum + reinterpret_cast<const uint8_t *>(t)[i]);
  EXPECT_EQ(sum, 0);
  const size_t installs = acpi.installCalls;
  ClearBgrtDisplayed();
  EXPECT_EQ(acpi.installCalls, installs);
  EXPECT_EQ(acpi.Tables().size(), 1u);
  // Removing it frees the table and its image.
  RemoveBgrt();
  EXPECT_EQ(BgrtTable, nullptr);
  EXPECT_TRUE(acpi.Tables().empty());
}

TEST_F(Logo, AFailedBgrtInstallKeepsThePreviousTable) {
  auto pixels = Pixels(3, 5);
  LogoBoundsCount = 1;
  PlaceImage(pixels.data(), 3, 5, 0, 10, 20, 5);
  LogoBoundsCount = 0;
  VOID *first = CaptureLogoBmp();
  ASSERT_NE(first, nullptr);
  // A capture 3 pixels wide has rows of 12 bytes.
  uint32_t size = 0;
  std::memcpy(&size, static_cast<uint8_t *>(first) + 34, 4);
  EXPECT_EQ(size, 12u * 5);
  ASSERT_EQ(InstallBgrtTable(first, 10, 20), EFI_SUCCESS);
  VOID *kept = BgrtTable;
  VOID *second = CaptureLogoBmp();
  acpi.failInstall = EFI_OUT_OF_RESOURCES;
  EXPECT_EQ(InstallBgrtTable(second, 1, 2), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(BgrtTable, kept);
  EXPECT_EQ(InstalledBgrt()->ImageOffsetX, 10u);
  FreeAndClear(&second);
  RemoveBgrt();
}

// A second logo replaces the boot graphics table of the first: one table is
// published, and the first table and its capture are freed.
TEST_F(Logo, ASecondBgrtReplacesTheFirstAndFreesItsCapture) {
  auto pixels = Pixels(3, 5);
  LogoBoundsCount = 1;
  PlaceImage(pixels.data(), 3, 5, 0, 10, 20, 5);
  LogoBoundsCount = 0;
  host::Pool &pool = machine->platform().pool();
  const uint64_t mark = pool.Mark();
  VOID *first = CaptureLogoBmp();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(InstallBgrtTable(first, 10, 20), EFI_SUCCESS);
  VOID *second = CaptureLogoBmp();
  ASSERT_NE(second, nullptr);
  ASSERT_EQ(InstallBgrtTable(second, 1, 2), EFI_SUCCESS);
  EXPECT_EQ(acpi.Tables().size(), 1u);
  ASSERT_NE(InstalledBgrt(), nullptr);
  EXPECT_EQ(InstalledBgrt()->ImageOffsetX, 1u);
  EXPECT_EQ(InstalledBgrt()->ImageAddress, reinterpret_cast<uintptr_t>(second));
  EXPECT_FALSE(pool.Owns(first));
  RemoveBgrt();
  EXPECT_TRUE(acpi.Tables().empty());
  EXPECT_EQ(pool.LeakReport(mark), "");
}

TEST_F(Logo, AShortEdidGivesNoPreferredMode) {
  QuietBootByte(2);
  std::vector<uint8_t> edidBytes = host::MonitorEdid(1280, 1024);
  edidBytes.resize(64);
  host::EdidActive edid(edidBytes);
  ASSERT_EQ(edid.InstallOn(machine->BootServices(), gop->Handle()), EFI_SUCCESS);
  SelectEdidScreenMode();
  EXPECT_EQ(gop->Width(), 1024u) << "the 1024 x 768 mode, not one read from beyond the block";
}

TEST_F(Logo, TheMonitorsModeComesFromItsPreferredTiming) {
  struct Case {
    uint16_t w, h;
    bool preferred;
    uint8_t quiet;
    UINT32 expected;
  } cases[] = {
      {1280, 1024, true, 2, 1280},   // the same mode
      {2560, 1440, true, 2, 3840},   // the last mode of the same aspect ratio
      {1600, 1200, true, 2, 1024},   // neither: 1024 x 768
      {1280, 1024, false, 2, 1024},  // no preferred timing
      {1280, 1024, true, 0, 1920},   // quiet boot not in EDID mode: cleared, no change
  };
  for (const Case &c : cases) {
    Screen(1920, 1080);
    QuietBootByte(c.quiet);
    host::EdidActive edid(host::MonitorEdid(c.w, c.h, c.preferred));
    ASSERT_EQ(edid.InstallOn(machine->BootServices(), gop->Handle()), EFI_SUCCESS);
    SelectEdidScreenMode();
    EXPECT_EQ(gop->Width(), c.expected) << c.w << "x" << c.h;
    ASSERT_EQ(machine->BootServices()->UninstallProtocolInterface(gop->Handle(), &EFI_EDID_ACTIVE_PROTOCOL_GUID, edid.Protocol()),
              EFI_SUCCESS);
  }
}

// Before a boot the screen is black, cleared once: by setting the monitor's
// mode when it is not the one set, or by one fill when it is.
TEST_F(Logo, TheScreenIsClearedOnceBeforeABoot) {
  struct Case {
    uint16_t screen_w, screen_h;
    size_t fills;
  } cases[] = {{1920, 1080, 0}, {1280, 1024, 1}};
  for (const Case &c : cases) {
    Screen(c.screen_w, c.screen_h);
    QuietBootByte(2);
    host::EdidActive edid(host::MonitorEdid(1280, 1024, true));
    ASSERT_EQ(edid.InstallOn(machine->BootServices(), gop->Handle()), EFI_SUCCESS);
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL white = {0xFF, 0xFF, 0xFF, 0};
    ASSERT_EQ(gop->Protocol()->Blt(gop->Protocol(), &white, EfiBltVideoFill, 0, 0, 10, 10, 4, 4, 0), EFI_SUCCESS);
    gop->ClearBltLog();
    SelectEdidScreenMode();
    EXPECT_EQ(gop->Width(), 1280u);
    EXPECT_EQ(gop->PixelAt(11, 11), 0u) << "black";
    size_t fills = 0;
    for (const host::BltRecord &r : gop->BltLog()) fills += r.op == EfiBltVideoFill;
    EXPECT_EQ(fills, c.fills) << c.screen_w;
    ASSERT_EQ(machine->BootServices()->UninstallProtocolInterface(gop->Handle(), &EFI_EDID_ACTIVE_PROTOCOL_GUID, edid.Protocol()),
              EFI_SUCCESS);
  }
}

TEST_F(Logo, BadgingImagesAreDrawnAtTheirPlaces) {
  QuietBootByte(1);
  host::OemBadging badging;
  badging.images.push_back({Bmp(20, 10), EfiBadgingFormatBMP, EfiBadgingDisplayAttributeRightBottom, 5, 5});
  badging.images.push_back({Bmp(8, 8), EfiBadgingFormatBMP, EfiBadgingDisplayAttributeCustomized, 100, 50});
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(badging.Install(machine->BootServices(), &handle), EFI_SUCCESS);
  DrawPostLogo();
  EXPECT_EQ(gop->PixelAt(1920 - 25, 1080 - 15), Colour(0, 0));
  EXPECT_EQ(gop->PixelAt(100, 50), Colour(0, 0));
  EXPECT_EQ(gop->PixelAt(107, 57), Colour(7, 7));
}

TEST_F(Logo, TheLargeScreenLogoNeedsALargeScreenAndAWholeHeader) {
  Volume({{LARGE_SCREEN_LOGO_FILE_GUID, Bmp(30, 20)}});
  DrawLargeScreenLogo();
  EXPECT_EQ(FirstLit(), std::make_pair(-1, -1)) << "1920 x 1080 is not large";
  Screen(3840, 2160);
  DrawLargeScreenLogo();
  EXPECT_EQ(gop->PixelAt(1905, 2160 - 20), Colour(0, 0));
  EXPECT_EQ(LogoBoundsCount, 0);
  // The second handler blacks the same area out, when the board allows it.
  Plant(u"SIBoardItemControl", BOARD_ITEM_CONTROL_GUID, 7, std::vector<uint8_t>(29, 0));
  DrawLargeScreenLogoIfAllowed();
  EXPECT_EQ(FirstLit(), std::make_pair(-1, -1));
}

TEST_F(Logo, ALargeScreenLogoShorterThanItsHeaderIsSkipped) {
  Screen(3840, 2160);
  std::vector<uint8_t> shortFile = Bmp(30, 20);
  shortFile.resize(40);
  Volume({{LARGE_SCREEN_LOGO_FILE_GUID, shortFile}});
  Plant(u"SIBoardItemControl", BOARD_ITEM_CONTROL_GUID, 7, std::vector<uint8_t>(29, 0));
  DrawLargeScreenLogo();
  DrawLargeScreenLogoIfAllowed();
  EXPECT_EQ(FirstLit(), std::make_pair(-1, -1));
  EXPECT_EQ(LogoBoundsCount, 0);
}

TEST_F(Logo, TheTextPostScreenShowsTheSmallLogoAboveTheMessages) {
  Volume({{TEXT_SCREEN_LOGO_FILE_GUID, Bmp(50, 40)}});
  TextPostScreenShown = 0;
  PostAreaTop = PostCursorRow = 0;
  ShowTextPostScreen();
  // 80 x 25 glyphs of 8 x 19 on 1920 x 1080: the text area starts at
  // (640, 302); the logo covers three rows.
  EXPECT_EQ(PostAreaTop, 3u);
  EXPECT_EQ(gop->PixelAt(640, 302), Colour(0, 0));
  EXPECT_EQ(gop->PixelAt(689, 341), Colour(49, 39));
}

TEST_F(Logo, TheBootFlowBitmapIsDrawnAtItsOffsetsWithinItsOwnSize) {
  host::BootFlowBitmap bitmap;
  bitmap.image = Bmp(10, 10);
  bitmap.x = 30;
  bitmap.y = 40;
  bitmap.done_status = EFI_ABORTED;
  ASSERT_EQ(bitmap.Install(machine->BootServices()), EFI_SUCCESS);
  EXPECT_EQ(DrawProtocolBitmap(nullptr), EFI_ABORTED) << "the Done status";
  EXPECT_EQ(gop->PixelAt(30, 40), Colour(0, 0));
  EXPECT_EQ(gop->PixelAt(39, 49), Colour(9, 9));
  // A size field that cuts the rows short: nothing is drawn.
  Screen(1024, 768);
  bitmap.image[2] = 100;
  bitmap.image[3] = 0;
  EXPECT_EQ(DrawProtocolBitmap(nullptr), EFI_ABORTED);
  EXPECT_EQ(FirstLit(), std::make_pair(-1, -1));
}

}  // namespace
}  // namespace post_test
