// The host Firmware Volume 2 the setup data travels in: files, sections by
// type and instance, the caller's buffer conventions, malformed images.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <stdexcept>

#include "platform/fv/firmware_volume.h"
#include "support/pool.h"
#include "tests/common/test_firmware.h"

namespace {

// The three GUIDs differ only in the last digit of Data1, so a lookup has to compare that field in
// full. kSubtype also serves as the name of a file the volume does not hold.
constexpr EFI_GUID kFileA = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr EFI_GUID kFileB = {0x11111112, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr EFI_GUID kSubtype = {0x11111113, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};

// The terminating zero is left out, so the sizes checked below count text bytes only.
std::vector<uint8_t> Bytes(const char *s) { return std::vector<uint8_t>(s, s + std::strlen(s)); }

class FirmwareVolumeTest : public ::testing::Test {
 protected:
  // File A puts a freeform section between two raw ones, so a section's instance within its type
  // differs from its position in the file. The status uses EXPECT because a fatal ASSERT cannot be
  // used in a constructor.
  FirmwareVolumeTest()
      : volume(host::BuildFirmwareVolume(
            {host::FvFile{kFileA, EFI_FV_FILETYPE_FREEFORM,
                          {host::RawSection(Bytes("one")), host::FreeformSection(kSubtype, Bytes("x")), host::RawSection(Bytes("three"))}},
             host::FvFile{kFileB, EFI_FV_FILETYPE_DRIVER, {host::RawSection(Bytes("b"))}}})) {
    EFI_HANDLE handle = nullptr;
    EXPECT_EQ(volume.Install(fw.BootServices(), &handle), EFI_SUCCESS);
    fv = volume.Protocol();
  }
  void TearDown() override { EXPECT_EQ(fw.LiveAllocations(), 0u); }

  // Passing a null buffer makes ReadSection allocate one, which the caller must free. The bytes
  // are copied out before that, and a failed read that leaves the buffer null yields an empty
  // string.
  std::string Section(const EFI_GUID &file, EFI_SECTION_TYPE type, UINTN instance, EFI_STATUS *status) {
    VOID *buffer = nullptr;
    UINTN size = 0;
    UINT32 auth = 0;
    *status = fv->ReadSection(fv, &file, type, instance, &buffer, &size, &auth);
    std::string out = buffer == nullptr ? "" : std::string(static_cast<char *>(buffer), size);
    FreeAndClear(&buffer);
    return out;
  }

  // Members are built in this order and destroyed in reverse, so the firmware exists before the
  // volume is installed and outlives it.
  testfw::Firmware fw;
  host::FirmwareVolume volume;
  EFI_FIRMWARE_VOLUME2_PROTOCOL *fv = nullptr;
};

TEST_F(FirmwareVolumeTest, SectionsByTypeAndInstance) {
  struct Case {
    const EFI_GUID *file;
    EFI_SECTION_TYPE type;
    UINTN instance;
    EFI_STATUS status;
    std::string data;
  } cases[] = {
      {&kFileA, EFI_SECTION_RAW, 0, EFI_SUCCESS, "one"},
      {&kFileA, EFI_SECTION_RAW, 1, EFI_SUCCESS, "three"},
      {&kFileA, EFI_SECTION_RAW, 2, EFI_NOT_FOUND, ""},
      {&kFileA, EFI_SECTION_FREEFORM_SUBTYPE_GUID, 0, EFI_SUCCESS, std::string(reinterpret_cast<const char *>(&kSubtype), 16) + "x"},
      {&kFileA, EFI_SECTION_ALL, 2, EFI_SUCCESS, "three"},
      {&kFileB, EFI_SECTION_RAW, 0, EFI_SUCCESS, "b"},
      {&kSubtype, EFI_SECTION_RAW, 0, EFI_NOT_FOUND, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.data);
    EFI_STATUS status;
    EXPECT_EQ(Section(*c.file, c.type, c.instance, &status), c.data);
    EXPECT_EQ(status, c.status);
  }
}

TEST_F(FirmwareVolumeTest, CallerBuffersAreFilledOrTruncatedWithAWarning) {
  // A non-null buffer is filled in place up to the given size: "three" cut to two bytes is "th".
  // The status is a warning, not an error, so EFI_ERROR would not catch it.
  char small[2] = {};
  VOID *buffer = small;
  UINTN size = sizeof(small);
  UINT32 auth = 0;
  EXPECT_EQ(fv->ReadSection(fv, &kFileA, EFI_SECTION_RAW, 1, &buffer, &size, &auth), EFI_WARN_BUFFER_TOO_SMALL);
  EXPECT_EQ(std::string(small, 2), "th");

  EFI_FV_FILETYPE type = 0;
  EFI_FV_FILE_ATTRIBUTES attributes = 0;
  // With a null buffer ReadFile reports the size and type without copying the contents.
  size = 0;
  EXPECT_EQ(fv->ReadFile(fv, &kFileB, nullptr, &size, &type, &attributes, &auth), EFI_SUCCESS);
  EXPECT_EQ(type, EFI_FV_FILETYPE_DRIVER);
  EXPECT_EQ(size, 5u);  // one 4-byte section header and its byte
}

TEST_F(FirmwareVolumeTest, GetNextFileWalksTheFilesOfAType) {
  // A key of 0 starts the walk, and the volume updates it so that the next call resumes after the
  // file returned. The type is both filter and result, so it is set again before the second call.
  UINT64 key = 0;
  EFI_FV_FILETYPE type = EFI_FV_FILETYPE_DRIVER;
  EFI_GUID name{};
  EFI_FV_FILE_ATTRIBUTES attributes = 0;
  UINTN size = 0;
  ASSERT_EQ(fv->GetNextFile(fv, &key, &type, &name, &attributes, &size), EFI_SUCCESS);
  EXPECT_TRUE(GuidEquals(name, kFileB));
  type = EFI_FV_FILETYPE_DRIVER;
  EXPECT_EQ(fv->GetNextFile(fv, &key, &type, &name, &attributes, &size), EFI_NOT_FOUND);
}

TEST(FirmwareVolumeImage, MalformedImagesAreRefused) {
  std::vector<uint8_t> good = host::BuildFirmwareVolume({host::FvFile{kFileA, EFI_FV_FILETYPE_FREEFORM, {host::RawSection(Bytes("abc"))}}});
  // The first file's header starts here, right after the volume header. The header is 24 bytes
  // long with a 3-byte size at offset 20, so byte 22 is the size's highest byte. The first section
  // follows at offset 24; setting the middle byte of its size turns 7 (4 header bytes and "abc")
  // into 0x1007.
  const size_t file = 0x48;
  struct Case {
    const char *name;
    std::function<void(std::vector<uint8_t> &)> apply;
  } cases[] = {
      {"too short", [](auto &d) { d.resize(0x20); }},
      {"no signature", [](auto &d) { d[0x28] = 'X'; }},
      {"length past the image", [](auto &d) { d[0x20 + 4] = 0x10; }},
      {"file past the volume", [&](auto &d) { d[file + 22] = 0x7F; }},
      {"section past its file", [&](auto &d) { d[file + 24 + 1] = 0x10; }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages a fresh copy, so exactly one fault is present when the constructor runs.
    std::vector<uint8_t> image = good;
    c.apply(image);
    EXPECT_THROW(host::FirmwareVolume{image}, std::invalid_argument);
  }
}

}  // namespace
