// The image cache and the decoders it chooses: hits, the placeholder, the
// resource protocol's ranges, firmware-volume files, pixel keys replaced
// while a widget holds the old bitmap, and the JPEG decoder's refusals.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/engine_globals.h"
#include "framework_fixture.h"
#include "gui/framework/image_decoder.h"
#include "gui/framework/label.h"
#include "platform/devices/image_resource/image_resource.h"
#include "platform/fv/firmware_volume.h"
#include "tests/post_decoders/test_images.h"

namespace {

using fwtest::FrameworkTest;

constexpr EFI_GUID kPackageA = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr EFI_GUID kPackageB = {0x44444444, 0x5555, 0x6666, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr EFI_GUID kFvFile = {0x77777777, 0x8888, 0x9999, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr EFI_GUID kKey = {0xabcdef01, 0x2345, 0x6789, {1, 2, 3, 4, 5, 6, 7, 8}};

std::vector<uint8_t> Solid(int w, int h, uint32_t argb) { return host::MakeBmp32(w, h, std::vector<uint32_t>(size_t(w) * h, argb)); }

class ImageTest : public FrameworkTest {
 protected:
  ImageTest() {
    EFI_HANDLE handle = nullptr;
    EXPECT_EQ(resources_.Install(platform_.BootServices(), &handle), EFI_SUCCESS);
    gEngineBS = platform_.BootServices();
  }
  ~ImageTest() override { gEngineBS = nullptr; }
  host::ImageResource resources_;
};

TEST_F(ImageTest, AnImageIdIsDecodedOnceAndSharedByTheIdAlone) {
  resources_.AddImage(kPackageA, 7, Solid(4, 3, 0xFFFF0000));
  resources_.AddImage(kPackageB, 7, Solid(2, 2, 0xFF00FF00));
  CWidget *desktop = BuildScreen();
  CWidget *a = new CWidget(desktop), *b = new CWidget(desktop), *c = new CWidget(desktop);
  a->SetImageFromPackage(&kPackageA, 7);
  b->SetImageFromPackage(&kPackageA, 7);
  c->SetImageFromPackage(&kPackageB, 7);  // the same id from another package
  ASSERT_NE(a->GetImage(), nullptr);
  EXPECT_EQ(a->GetImage(), b->GetImage());
  EXPECT_EQ(c->GetImage(), a->GetImage());
  EXPECT_EQ(resources_.Calls().size(), 1u);
  EXPECT_EQ(a->ImageWidth, 4);
  EXPECT_EQ(a->ImageHeight, 3);
  EXPECT_EQ(a->GetImage()->PixelAt(0, 0), 0xFFFF0000u);
}

TEST_F(ImageTest, TheIndexedRangesGoThroughTheIndexedMember) {
  struct Case {
    UINT16 id;
    bool indexed;
    INT32 index;
  } cases[] = {{2383, false, 0}, {2384, true, -1}, {2414, true, 29}, {2415, true, 0}, {2444, true, 29}, {2445, false, 0}};
  CImageCache *cache = GetImageCache();
  for (const Case &k : cases) {
    resources_.AddImage(kPackageA, k.id, Solid(1, 1, 0xFF000000));
    EXPECT_NE(cache->GetImageById(&kPackageA, 1, k.id), nullptr);
    ASSERT_FALSE(resources_.Calls().empty());
    const host::ImageResource::Call call = resources_.Calls().back();
    EXPECT_EQ(call.indexed, k.indexed) << k.id;
    if (k.indexed) {
      EXPECT_EQ(call.index, k.index) << k.id;
      EXPECT_EQ(call.kind, 28u);
    }
  }
}

TEST_F(ImageTest, AFailedLoadGivesThePlaceholderAndIsTriedAgain) {
  CImageCache *cache = GetImageCache();
  EXPECT_EQ(cache->Placeholder, nullptr);  // no invalid.png on this board
  resources_.AddImage(kPackageA, 9, {1, 2, 3, 4});  // no picture
  EXPECT_EQ(cache->GetImageById(&kPackageA, 1, 9), cache->Placeholder);
  EXPECT_EQ(cache->GetImageById(&kPackageA, 1, 9), cache->Placeholder);
  EXPECT_EQ(resources_.Calls().size(), 2u);
  EXPECT_EQ(cache->GetImageById(&kPackageA, 1, 10), cache->Placeholder);  // not in the package
  // Names that do not fit the table are refused; so is an empty pixel buffer.
  const std::string longName = "file://" + std::string(249, 'a');
  ASSERT_EQ(longName.size(), 256u);
  EXPECT_EQ(cache->GetImageByUrl(longName.c_str()), cache->Placeholder);
  const UINT32 pixel = 0xFFFFFFFF;
  EXPECT_EQ(cache->GetImageFromPixels(&pixel, 0, 1, 1, &kKey), cache->Placeholder);
}

TEST_F(ImageTest, ImageIdZeroIsTheFirmwareVolumeFileOfThePackageGuid) {
  host::FirmwareVolume volume(host::BuildFirmwareVolume({{kFvFile, EFI_FV_FILETYPE_FREEFORM, {host::RawSection(Solid(5, 6, 0xFF0000FF))}}}));
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(volume.Install(platform_.BootServices(), &handle), EFI_SUCCESS);
  CImageCache *cache = GetImageCache();
  GfxBitmap *bitmap = cache->GetImageById(&kFvFile, 1, 0);
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(bitmap->Width(), 5);
  EXPECT_EQ(cache->GetImageById(&kFvFile, 1, 0), bitmap);
  EXPECT_TRUE(resources_.Calls().empty());
}

// The same pixel key twice: the second pixels replace the first bitmap in
// the cache, and the widget that shows the first keeps it intact.
TEST_F(ImageTest, ReplacingAPixelKeyLeavesTheOldBitmapToTheWidgetThatShowsIt) {
  CWidget *desktop = BuildScreen();
  CWidget *first = new CWidget(desktop), *second = new CWidget(desktop);
  for (CWidget *w : {first, second}) {
    w->SetWidth(2);
    w->SetHeight(2);
  }
  const UINT32 red[4] = {0xFFFF0000, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000};
  const UINT32 blue[4] = {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF};
  first->SetImageFromPixels(red, sizeof(red), &kKey);
  GfxBitmap *old = first->GetImage();
  ASSERT_NE(old, nullptr);
  second->SetImageFromPixels(blue, sizeof(blue), &kKey);
  EXPECT_NE(second->GetImage(), old);
  EXPECT_EQ(old->RefCount(), 1u);  // the widget's own reference
  EXPECT_EQ(old->PixelAt(1, 1), 0xFFFF0000u);
  EXPECT_EQ(second->GetImage()->PixelAt(1, 1), 0xFF0000FFu);
  EXPECT_EQ(GetImageCache()->GetImageFromPixels(red, sizeof(red), 2, 2, &kKey)->PixelAt(0, 0), 0xFFFF0000u);
}

// More bytes than the bitmap holds are cut; fewer fill the first rows.
TEST_F(ImageTest, PixelCopiesAreClampedToTheBitmap) {
  std::vector<UINT32> many(100, 0xFF123456);
  GfxBitmap *b = GetImageCache()->GetImageFromPixels(many.data(), many.size() * 4, 3, 2, &kKey);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->PixelAt(2, 1), 0xFF123456u);
  const UINT32 few[4] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004};
  b = GetImageCache()->GetImageFromPixels(few, sizeof(few), 3, 2, &kKey);
  EXPECT_EQ(b->PixelAt(0, 1), 0xFF000004u);
  EXPECT_EQ(b->PixelAt(1, 1), 0u);
}

TEST_F(ImageTest, TheCursorShowsTheArrowOfTheFrontEndsPackage) {
  host::AddCursorPictures(resources_);
  CWidget *desktop = BuildScreen();
  CElement *cursor = CreateCursorElement(desktop);
  ASSERT_NE(cursor, nullptr);
  cursor->Release();
  CWidget *w = cursor->GetWidget();
  EXPECT_EQ(w->GetWidth(), 32);
  EXPECT_EQ(w->GetHeight(), 32);
  EXPECT_TRUE(w->GetImageShown());
  ASSERT_NE(w->GetImage(), nullptr);
  ASSERT_FALSE(resources_.Calls().empty());
  EXPECT_EQ(resources_.Calls().back().id, CURSOR_IMAGE_ARROW);
}

GfxBitmap *DecodeBytes(const std::vector<uint8_t> &bytes) {
  GfxMemoryStream stream(bytes.data(), bytes.size());
  return DecodeImageStream(&stream);
}

// Both pointer pictures point from their top-left corner, where the pointer's
// position is, and are shapes, not filled blocks (a hand drawn as a block
// read as a white square after every click).
TEST_F(ImageTest, ThePointersPicturesPointFromTheirCorner) {
  host::AddCursorPictures(resources_);
  for (UINT16 id : {CURSOR_IMAGE_ARROW, CURSOR_IMAGE_HAND}) {
    VOID *data = nullptr;
    UINTN size = 0;
    ASSERT_EQ(resources_.Get(&FRONT_END_IMAGE_PACKAGE, id, &data, &size, {}), EFI_SUCCESS) << id;
    GfxBitmap *bitmap = DecodeBytes(std::vector<uint8_t>(static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + size));
    ASSERT_NE(bitmap, nullptr) << id;
    INT32 left = 32, top = 32, right = -1, bottom = -1, opaque = 0, nearCorner = 0;
    for (INT32 y = 0; y < bitmap->Height(); ++y)
      for (INT32 x = 0; x < bitmap->Width(); ++x) {
        if ((bitmap->PixelAt(x, y) >> 24) < 0x80) continue;
        ++opaque;
        left = std::min(left, x), top = std::min(top, y), right = std::max(right, x), bottom = std::max(bottom, y);
        nearCorner += x <= 3 && y <= 3;
      }
    bitmap->Unref();
    EXPECT_GT(nearCorner, 0) << id << ": the tip is at the pointer's position";
    ASSERT_GT(opaque, 40) << id;
    const INT32 box = (right - left + 1) * (bottom - top + 1);
    EXPECT_LT(opaque * 10, box * 8) << id << ": a shape, not a block";
  }
}

TEST_F(ImageTest, JpegPicturesDecodeAndUnsupportedOnesFail) {
  const std::vector<decoder_test::Rgb> picture = decoder_test::TestPicture(40, 24);
  for (bool subsampled : {false, true}) {
    std::vector<uint8_t> file = decoder_test::MakeJpeg({40, 24, subsampled}, picture);
    int w = 0, h = 0;
    std::vector<decoder_test::Rgb> reference = decoder_test::ReferenceJpegDecode(file, &w, &h);
    GfxBitmap *b = DecodeBytes(file);
    ASSERT_NE(b, nullptr) << subsampled;
    EXPECT_EQ(b->Width(), 40);
    EXPECT_EQ(b->Height(), 24);
    EXPECT_TRUE(b->IsOpaque());
    std::vector<decoder_test::Rgb> got;
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 40; ++x) {
        UINT32 p = b->PixelAt(x, y);
        got.push_back({uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
      }
    EXPECT_GT(decoder_test::Psnr(got, reference), 30.0);
    b->Unref();
  }
  struct Case {
    const char *what;
    std::vector<uint8_t> file;
  } refused[] = {
      {"restart intervals", decoder_test::MakeJpeg({32, 32, false, 1}, decoder_test::TestPicture(32, 32))},
      {"progressive", decoder_test::MakeJpeg({32, 32, false, 0, 92, true}, decoder_test::TestPicture(32, 32))},
      {"2x1 luma sampling", decoder_test::MakeJpeg({32, 32, false, 0, 92, false, false, 2, 1}, decoder_test::TestPicture(32, 32))},
      {"cut before its end", {}},
  };
  refused[3].file = decoder_test::MakeJpeg({32, 32, false}, decoder_test::TestPicture(32, 32));
  refused[3].file.resize(refused[3].file.size() - 2);
  for (const Case &k : refused) EXPECT_EQ(DecodeBytes(k.file), nullptr) << k.what;
  // Not JFIF: the APP0 segment renamed.
  std::vector<uint8_t> file = decoder_test::MakeJpeg({16, 16, false}, decoder_test::TestPicture(16, 16));
  ASSERT_EQ(file[3], 0xE0);
  file[6] = 'X';
  EXPECT_EQ(DecodeBytes(file), nullptr);
}

TEST_F(ImageTest, TheFactoryChoosesByTheSignature) {
  struct Case {
    std::vector<uint8_t> head;
    bool decoder;
  } cases[] = {{{0xFF, 0xD8, 0xFF, 0xE0}, true}, {{'B', 'M', 0, 0}, true}, {{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}, true},
               {{0xFF, 0xD8}, false}, {{1, 2, 3}, false}};
  for (const Case &k : cases) {
    GfxMemoryStream stream(k.head.data(), k.head.size());
    GfxImageDecoder *d = ImageDecoderFactory(&stream);
    EXPECT_EQ(d != nullptr, k.decoder);
    delete d;
  }
}

}  // namespace
