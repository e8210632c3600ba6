// The file port layer on a board with three file-system volumes (the
// driver's own is the second), a firmware volume, a block device, a LoadFile
// device and memory.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/port/gfx_file.h"
#include "platform/fv/firmware_volume.h"
#include "platform/platform.h"
#include "platform/storage/folder_file_system.h"
#include "support/tables.h"
#include "uefi/protocols/disk_io.h"
#include "uefi/protocols/loaded_image.h"

namespace {

namespace fs = std::filesystem;

constexpr EFI_GUID kFontFile = {0x8f644fa9, 0x1c2d, 0x4e3f, {0x90, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77}};
constexpr EFI_GUID kSetupFile = {0x11223344, 0x5566, 0x7788, {0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff, 0x00}};

std::vector<uint8_t> Bytes(const std::string &s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A device path of one vendor node, distinct per device.
std::vector<uint8_t> VendorPath(uint8_t id) {
  // A hardware vendor node: type 1, subtype 4, and a length of 20, which is the 4-byte node header
  // plus the 16-byte GUID.
  std::vector<uint8_t> p = {0x01, 0x04, 20, 0};
  EFI_GUID g = {0x6a3b0000u + id, 0x1111, 0x2222, {0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, id}};
  const uint8_t *b = reinterpret_cast<const uint8_t *>(&g);
  p.insert(p.end(), b, b + 16);
  // The end node that closes the path; without it a walk over the nodes would run past the buffer.
  p.insert(p.end(), {0x7f, 0xff, 0x04, 0x00});
  return p;
}

// Block I/O and Disk I/O over a buffer.
struct RamDisk {
  EFI_BLOCK_IO_MEDIA media{};
  EFI_BLOCK_IO_PROTOCOL block{};
  EFI_DISK_IO_PROTOCOL disk{};
  std::vector<uint8_t> data;
  // ReadDisk ignores the protocol pointer it is given and uses this one, so just one disk can be
  // active at a time.
  static RamDisk *self;
  static EFI_STATUS EFIAPI ReadDisk(EFI_DISK_IO_PROTOCOL *, UINT32, UINT64 offset, UINTN size, VOID *buffer) {
    // The offset is checked first so that the subtraction cannot wrap, and no sum is formed that
    // could overflow. With 0x400 bytes of data, offset 0x3FE leaves room for 2 bytes; a size of 3
    // is refused.
    if (offset > self->data.size() || size > self->data.size() - offset) return EFI_INVALID_PARAMETER;
    std::memcpy(buffer, self->data.data() + offset, size);
    return EFI_SUCCESS;
  }
};
RamDisk *RamDisk::self = nullptr;

// A LoadFile device that counts how it is called.
struct Loader {
  EFI_LOAD_FILE_PROTOCOL proto{Load};
  std::vector<uint8_t> object;
  static Loader *self;
  static EFI_STATUS EFIAPI Load(EFI_LOAD_FILE_PROTOCOL *, EFI_DEVICE_PATH_PROTOCOL *, BOOLEAN, UINTN *size, VOID *buffer) {
    // The LoadFile convention: a call with no buffer, or one too small, learns the needed size and
    // copies nothing, so a caller can ask first and load second.
    if (buffer == nullptr || *size < self->object.size()) {
      *size = self->object.size();
      return EFI_BUFFER_TOO_SMALL;
    }
    std::memcpy(buffer, self->object.data(), self->object.size());
    *size = self->object.size();
    return EFI_SUCCESS;
  }
};
Loader *Loader::self = nullptr;

// Tests may change the files, the image handle or an open handle, since each test gets a fresh
// fixture with its own folder.
class PortLayerTest : public ::testing::Test {
 protected:
  PortLayerTest() {
    static std::atomic<int> n{0};
    // The process id keeps parallel test processes apart, the counter keeps fixtures within one
    // process apart.
    root_ = fs::temp_directory_path() / ("gfxfile_" + std::to_string(::getpid()) + "_" + std::to_string(n++));
    SupportLibraryInit(nullptr, platform_.SystemTable());
    bs_ = platform_.BootServices();
    const char16_t *labels[3] = {u"MY DISK", u"USB STICK", u"USB"};
    for (int i = 0; i < 3; ++i) {
      volumes_.emplace_back(std::make_unique<host::FolderFileSystem>(root_ / std::to_string(i), false, labels[i]));
      // The installed interface points into the inner vector's buffer. Growing paths_ moves the
      // inner vectors without moving their buffers, so earlier pointers stay valid.
      paths_.push_back(VendorPath((uint8_t)i));
      // A null handle makes the first install create one; the second install then adds the device
      // path to that same handle.
      EFI_HANDLE h = nullptr;
      Install(&h, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, volumes_.back()->Protocol());
      Install(&h, EFI_DEVICE_PATH_PROTOCOL_GUID, paths_.back().data());
      volume_handles_.push_back(h);
    }
    // The same names hold different text on different volumes, so the content read back shows
    // which volume answered.
    volumes_[0]->PutFile("Fonts/A.ttf", Bytes("zero"));
    volumes_[1]->PutFile("Fonts/A.ttf", Bytes("one"));
    volumes_[1]->PutFile("dir1/x", Bytes("own x"));
    volumes_[1]->PutFile("x", Bytes("stick"));
    volumes_[2]->PutFile("x.png", Bytes("png on two"));
    volumes_[2]->PutFile("x", Bytes("usb"));
    volumes_[0]->PutFile("x", Bytes("my disk"));

    // The driver was loaded from volume 1.
    image_.DeviceHandle = volume_handles_[1];
    EFI_HANDLE image = nullptr;
    Install(&image, EFI_LOADED_IMAGE_PROTOCOL_GUID, &image_);
    // The layer starts from this handle to learn which volume is its own; clearing it removes the
    // preference for volume 1.
    gSupportImageHandle = image;

    // Only the second file has a user interface section, so it can be found by name as well as by
    // GUID; the first answers to its GUID alone.
    fv_ = std::make_unique<host::FirmwareVolume>(host::BuildFirmwareVolume({
        {kFontFile, EFI_FV_FILETYPE_FREEFORM, {host::RawSection(Bytes("font data"))}},
        {kSetupFile, EFI_FV_FILETYPE_FREEFORM, {host::RawSection(Bytes("setup raw")), UiSection(u"Setup")}},
    }));
    EFI_HANDLE fvHandle = nullptr;
    EXPECT_EQ(fv_->Install(bs_, &fvHandle), EFI_SUCCESS);

    disk_.data.resize(0x400);
    // The pattern repeats every 256 bytes: offset 0x200 holds 0x00 and offset 0x3FE holds 0xFE.
    for (size_t i = 0; i < disk_.data.size(); ++i) disk_.data[i] = (uint8_t)i;
    disk_.media.BlockSize = 0x200;
    // LastBlock is the index of the last block, not a count: 1 means two blocks of 0x200 bytes,
    // which matches the 0x400 bytes of data.
    disk_.media.LastBlock = 1;
    disk_.media.MediaPresent = TRUE;
    disk_.block.Media = &disk_.media;
    disk_.disk.ReadDisk = RamDisk::ReadDisk;
    RamDisk::self = &disk_;
    disk_path_ = VendorPath(10);
    EFI_HANDLE diskHandle = nullptr;
    Install(&diskHandle, EFI_BLOCK_IO_PROTOCOL_GUID, &disk_.block);
    Install(&diskHandle, EFI_DISK_IO_PROTOCOL_GUID, &disk_.disk);
    Install(&diskHandle, EFI_DEVICE_PATH_PROTOCOL_GUID, disk_path_.data());

    loader_.object = Bytes("ABCDEFGHIJ");
    Loader::self = &loader_;
    loader_path_ = VendorPath(11);
    EFI_HANDLE loadHandle = nullptr;
    Install(&loadHandle, EFI_LOAD_FILE_PROTOCOL_GUID, &loader_.proto);
    Install(&loadHandle, EFI_DEVICE_PATH_PROTOCOL_GUID, loader_path_.data());

    for (size_t i = 0; i < sizeof(memory_); ++i) memory_[i] = (uint8_t)(0xA0 + i);
  }
  ~PortLayerTest() override {
    // This body runs before the members are destroyed, so the platform and its devices still exist
    // while the lists are released.
    GfxReleaseHandleLists();
    // A test that leaves a file open on a volume fails here, even if its own checks passed.
    for (auto &v : volumes_) EXPECT_EQ(v->OpenFiles(), 0u);
    // The globals would otherwise keep pointing into this fixture's platform after it is gone.
    gSupportImageHandle = nullptr;
    gSupportST = nullptr;
    gSupportBS = nullptr;
    gSupportRT = nullptr;
    gFreeAndClearBS = nullptr;
    std::error_code ec;
    // The overload with an error code does not throw for a file-system error, which matters in a
    // destructor.
    fs::remove_all(root_, ec);
  }
  static host::FvSection UiSection(const std::u16string &name) {
    host::FvSection s;
    s.Type = 0x15;
    const uint8_t *b = reinterpret_cast<const uint8_t *>(name.c_str());
    // The terminating zero is part of the section: "Setup" takes 6 units of 2 bytes, 12 in all.
    s.Data.assign(b, b + (name.size() + 1) * 2);
    return s;
  }
  void Install(EFI_HANDLE *h, const EFI_GUID &guid, void *iface) {
    // ASSERT_EQ returns from the enclosing function, so it needs a void one and cannot stand in
    // the constructor. A failure ends this helper only; the constructor goes on.
    ASSERT_EQ(bs_->InstallProtocolInterface(h, &guid, EFI_NATIVE_INTERFACE, iface), EFI_SUCCESS);
  }
  // The whole content of a named file, or "<none>".
  std::string ReadAll(const std::string &name) {
    GFX_FILE *f = GfxFileOpen(name.c_str());
    if (f == nullptr) return "<none>";
    std::string out(f->Size, '\0');
    UINTN n = GfxFileRead(f, out.data(), out.size());
    GfxFileClose(f);
    if (n != out.size()) return "<short>";
    return out;
  }
  // count goes in as the size wanted and comes back as the size read, which is why the text is cut
  // to it at the end.
  std::string ReadHandle(const std::string &path, UINTN count, bool own = false) {
    GFX_HANDLE *h = own ? GfxHandleOpenOwn(path.c_str(), EFI_FILE_MODE_READ, 0) : GfxHandleOpen(path.c_str(), EFI_FILE_MODE_READ, 0);
    if (h == nullptr) return "<none>";
    std::string out(count, '\0');
    EFI_STATUS s = GfxHandleRead(h, out.data(), &count);
    // Closing must succeed whether or not the read did.
    EXPECT_EQ(GfxHandleClose(h), EFI_SUCCESS);
    // EFI_END_OF_FILE is itself an error status, so it has to be told apart before the general
    // test.
    if (s == EFI_END_OF_FILE) return "<eof>";
    if (EFI_ERROR(s)) return "<error>";
    out.resize(count);
    return out;
  }

  // Declared first, so it is built before the devices and destroyed after them.
  host::Platform platform_;
  EFI_BOOT_SERVICES *bs_ = nullptr;
  fs::path root_;
  std::vector<std::unique_ptr<host::FolderFileSystem>> volumes_;
  std::vector<std::vector<uint8_t>> paths_;
  std::vector<EFI_HANDLE> volume_handles_;
  EFI_LOADED_IMAGE_PROTOCOL image_{};
  std::unique_ptr<host::FirmwareVolume> fv_;
  RamDisk disk_;
  std::vector<uint8_t> disk_path_;
  Loader loader_;
  std::vector<uint8_t> loader_path_;
  uint8_t memory_[32];
};

// Refused opens, refused reads and real content all become one string, so a row needs a single
// comparison. Offsets and lengths in the paths are hexadecimal: "b0:3FE:2" covers the last two
// bytes of the 0x400-byte disk, so reading 2 gives FE FF and reading 3 reports the end.
TEST_F(PortLayerTest, NamesOpenWhatTheyName) {
  // The address of memory_ is known only at run time, so these names are formatted here. A length
  // of "10" means 16 bytes, which is why a read of 17 fails.
  char mem[64], mem17[64], memTop[64];
  snprintf(mem, sizeof(mem), "a0:%llx:10", (unsigned long long)(uintptr_t)memory_);
  snprintf(mem17, sizeof(mem17), "a7:0x%llx:10", (unsigned long long)(uintptr_t)memory_);
  snprintf(memTop, sizeof(memTop), "a0:FFFFFFFFFFFFFFF8");
  std::string memory16(reinterpret_cast<const char *>(memory_), 16);
  struct Case {
    std::string name;
    bool handle;  // a device path (else a stream name)
    UINTN count;
    std::string want;
    bool own = false;
  } cases[] = {
      // Built-in files: exact, case-sensitive names.
      {"droidsans.ttf", false, 0, "<none>"},
      {"DroidSans.TTF", false, 0, "<none>"},
      // "file://" tries the own volume first, then the others in order.
      {"FILE://Fonts\\A.ttf", false, 0, "one"},
      {"file://fs2:\\x.png", false, 0, "png on two"},
      {"file://nothing.here", false, 0, "<none>"},
      // The device index is the first number anywhere in the path.
      {"fs:\\dir1\\x", true, 5, "own x"},
      {"fs1:\\x", true, 5, "stick"},
      {"fs3:\\x", true, 1, "<none>"},
      {"fs0", true, 1, "<none>"},  // no ':'
      // Labels: the first volume whose label begins with the prefix ("USB
      // STICK" comes before "USB").
      {"USB:\\x", true, 5, "stick"},
      {"USB_:\\x", true, 5, "stick"},
      {"USB_S:\\x", true, 5, "stick"},
      {"MY_DISK:\\x", true, 7, "my disk"},
      // Firmware volume files by GUID text (or its beginning) and by name.
      {"fv0:8F644FA9:19", true, 9, "font data"},
      {"fv0:8f644fa9-1C2D:19", true, 9, "font data"},
      {"fv0:setup:19", true, 9, "setup raw"},
      {"fv0:Setupx", true, 1, "<none>"},
      {"fv1:Setup", true, 1, "<none>"},
      // An empty name: the whole volume, from its first byte (16 zero bytes,
      // then the file-system GUID).
      {"fv0:", true, 16, std::string(16, '\0')},
      {"fv0:/", true, 16, std::string(16, '\0')},
      // Block ranges: from the offset to the end of the media, or for a length.
      {"b0:200", true, 2, std::string("\x00\x01", 2)},
      {"b0:3FE:2", true, 2, std::string("\xFE\xFF", 2)},
      {"b0:3FE:2", true, 3, "<eof>"},
      {"b0:500", true, 1, "<none>"},
      // LoadFile objects.
      {"l0:", true, 4, "ABCD"},
      {"l1:", true, 4, "<none>"},
      // Memory ranges are the driver's own: a path from outside never reaches them.
      {mem, true, 16, "<none>"},
      {mem, true, 16, memory16, true},
      {mem17, true, 17, "<eof>", true},
      {memTop, true, 9, "<eof>", true},  // 8 bytes to the end of the address space
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Stream rows leave count unused, because ReadAll takes the length from the open file.
    std::string got = c.handle ? ReadHandle(c.name, c.count, c.own) : ReadAll(c.name);
    EXPECT_EQ(got, c.want);
  }
  GFX_FILE *font = GfxFileOpen("DroidSans.ttf");
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->Kind, GFX_FILE_MEMORY);
  EXPECT_GT(font->Size, 1000u);
  GfxFileClose(font);
}

// A firmware-volume path with an empty name opens the whole volume: its size
// and header length from the block protocol, its bytes read from its memory,
// the volume's own device path; no read goes past its end.
TEST_F(PortLayerTest, AnEmptyFirmwareVolumeNameOpensTheWholeVolume) {
  GFX_HANDLE *h = GfxHandleOpen("fv0:", EFI_FILE_MODE_READ, 0);
  ASSERT_NE(h, nullptr);
  const std::vector<uint8_t> &image = fv_->Image();
  EXPECT_EQ(GfxHandleGetSize(h), image.size());
  EXPECT_EQ(h->VolumeSize, image.size());
  // The fixed part of the header is 56 bytes; one block-map entry and the terminating entry add 8
  // each.
  EXPECT_EQ(h->VolumeHeaderLength, 72u);  // one block-map entry
  const std::vector<uint8_t> path = fv_->VolumePath();
  ASSERT_NE(h->DevicePath, nullptr);
  EXPECT_EQ(std::memcmp(h->DevicePath, path.data(), path.size()), 0);
  // The signature follows 16 zero bytes, the 16-byte file-system GUID and the 8-byte volume
  // length.
  ASSERT_EQ(GfxHandleSeek(h, 40, 0), EFI_SUCCESS);
  char signature[4] = {};
  UINTN count = sizeof(signature);
  ASSERT_EQ(GfxHandleRead(h, signature, &count), EFI_SUCCESS);
  EXPECT_EQ(std::string(signature, 4), "_FVH");
  ASSERT_EQ(GfxHandleSeek(h, (INT64)image.size() - 2, 0), EFI_SUCCESS);
  char tail[4] = {};
  count = sizeof(tail);
  // Two bytes are left and four are asked for. The request is refused as a whole and the position
  // stays, so the read of 2 that follows still gets the tail.
  EXPECT_EQ(GfxHandleRead(h, tail, &count), EFI_END_OF_FILE);
  count = 2;
  EXPECT_EQ(GfxHandleRead(h, tail, &count), EFI_SUCCESS);
  EXPECT_EQ(std::memcmp(tail, image.data() + image.size() - 2, 2), 0);
  EXPECT_EQ(GfxHandleClose(h), EFI_SUCCESS);
}

TEST_F(PortLayerTest, OwnVolumeMissingFallsBackToTheOthersInOrder) {
  std::error_code ec;
  fs::remove(volumes_[1]->Root() / "Fonts" / "A.ttf", ec);
  EXPECT_EQ(ReadAll("file://Fonts\\A.ttf"), "zero");
  // Without the driver's image handle the volumes are tried from 0.
  gSupportImageHandle = nullptr;
  // All three volumes have an "x"; "stick" here would mean that volume 1 was still preferred.
  EXPECT_EQ(ReadAll("file://x"), "my disk");
}

TEST_F(PortLayerTest, MemoryStreamSeeks) {
  GFX_FILE *f = GfxFileOpen("DroidSans.ttf");
  ASSERT_NE(f, nullptr);
  const UINT32 size = f->Size;
  EXPECT_EQ(GfxFileSeek(f, 10, 0), EFI_SUCCESS);
  // The third argument is the origin: 0 the start, 1 the current position, 2 the end. Moving 5 on
  // from 10 gives 15.
  EXPECT_EQ(GfxFileSeek(f, 5, 1), EFI_SUCCESS);
  EXPECT_EQ(f->Position, 15u);
  EXPECT_EQ(GfxFileSeek(f, 0, 2), EFI_SUCCESS);
  EXPECT_EQ(f->Position, size);
  // The end itself is a valid position, one byte further is not, and a refused seek does not move
  // the stream.
  EXPECT_EQ(GfxFileSeek(f, (INT64)size + 1, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(GfxFileSeek(f, 1, 1), EFI_INVALID_PARAMETER);  // beyond the end
  EXPECT_EQ(f->Position, size);
  EXPECT_EQ(GfxFileSeek(f, 0, 3), EFI_INVALID_PARAMETER);
  // A read past the end reads nothing and leaves the position.
  EXPECT_EQ(GfxFileSeek(f, (INT64)size - 4, 0), EFI_SUCCESS);
  char buf[8];
  EXPECT_EQ(GfxFileRead(f, buf, 8), 0u);
  EXPECT_EQ(f->Position, size - 4);
  EXPECT_EQ(GfxFileRead(f, buf, 4), 4u);
  // The position is now at the end, so adding this count would wrap to size - 1 and slip through a
  // check made on the sum.
  EXPECT_EQ(GfxFileRead(f, buf, (UINTN)-1), 0u);  // no wrap-around
  GfxFileClose(f);
}

TEST_F(PortLayerTest, HandleBoundsAreOverflowSafe) {
  char path[64];
  snprintf(path, sizeof(path), "a0:%llx:20", (unsigned long long)(uintptr_t)memory_);
  GFX_HANDLE *h = GfxHandleOpenOwn(path, 0, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GfxHandleGetSize(h), 0x20u);
  EXPECT_EQ(GfxHandleSeek(h, 0x21, 0), EFI_NOT_FOUND);
  EXPECT_EQ(GfxHandleSeek(h, 0x10, 0), EFI_SUCCESS);
  // From position 0x10 this sum exceeds the signed 64-bit range; it must count as out of bounds,
  // not wrap to a negative offset.
  EXPECT_EQ(GfxHandleSeek(h, INT64_MAX, 1), EFI_NOT_FOUND);
  // One byte before the start: 0x10 - 0x11 is -1.
  EXPECT_EQ(GfxHandleSeek(h, -0x11, 1), EFI_NOT_FOUND);
  // Device handles do not seek from the end, unlike streams, where origin 2 works.
  EXPECT_EQ(GfxHandleSeek(h, 4, 2), EFI_UNSUPPORTED);
  UINTN count = (UINTN)-1;
  uint8_t buf[32];
  EXPECT_EQ(GfxHandleRead(h, buf, &count), EFI_END_OF_FILE);
  count = 0x10;
  // The refused read left the position at 0x10, so these 16 bytes end exactly at the range's end,
  // 0x20.
  EXPECT_EQ(GfxHandleRead(h, buf, &count), EFI_SUCCESS);
  EXPECT_EQ(buf[0], memory_[0x10]);
  EXPECT_EQ(h->Position, 0x20u);
  EXPECT_EQ(GfxHandleClose(h), EFI_SUCCESS);
}

TEST_F(PortLayerTest, LoadFileReadsFollowOnFromTheStart) {
  GFX_HANDLE *h = GfxHandleOpen("l0:", 0, 0);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GfxHandleGetSize(h), 10u);
  char a[4], b[4];
  UINTN n = 4;
  ASSERT_EQ(GfxHandleRead(h, a, &n), EFI_SUCCESS);
  n = 4;
  ASSERT_EQ(GfxHandleRead(h, b, &n), EFI_SUCCESS);
  EXPECT_EQ(std::string(a, 4), "ABCD");
  EXPECT_EQ(std::string(b, 4), "EFGH");
  n = 4;
  // Of the 10 bytes 8 are used up, and a request for 4 does not settle for the last 2.
  EXPECT_EQ(GfxHandleRead(h, b, &n), EFI_END_OF_FILE);
  // Even going back to the start is refused; reading the object again takes a new handle.
  EXPECT_EQ(GfxHandleSeek(h, 0, 0), EFI_UNSUPPORTED);
  EXPECT_EQ(GfxHandleClose(h), EFI_SUCCESS);
}

TEST_F(PortLayerTest, ShortReadsAreReported) {
  // The file grows smaller after it was opened: the stream says how much it got.
  GFX_FILE *f = GfxFileOpen("file://fs1:\\dir1\\x");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Size, 5u);
  {
    // Opening for writing empties the file behind the stream's back, and just 2 bytes are put in.
    // The stream still holds the size 5 from when it was opened.
    FILE *shrink = fopen((volumes_[1]->Root() / "dir1" / "x").c_str(), "wb");
    ASSERT_NE(shrink, nullptr);
    fputs("ow", shrink);
    fclose(shrink);
  }
  char buf[5];
  // The request fits the remembered size, so it reaches the volume and the count tells what really
  // came. A request beyond that size would be a different case, as with the memory stream.
  EXPECT_EQ(GfxFileRead(f, buf, 5), 2u);
  GfxFileClose(f);
}

TEST_F(PortLayerTest, LongNamesAndDamagedHandlesAreRefused) {
  // The prefix comes on top of GFX_PATH_MAX characters, so the whole name is over the limit.
  std::string longName = "file://" + std::string(GFX_PATH_MAX, 'a');
  EXPECT_EQ(GfxFileOpen(longName.c_str()), nullptr);
  std::string longPath = "fs0:\\" + std::string(GFX_PATH_MAX, 'a');
  EXPECT_EQ(GfxHandleOpen(longPath.c_str(), EFI_FILE_MODE_READ, 0), nullptr);
  EXPECT_EQ(GfxHandleOpen("", EFI_FILE_MODE_READ, 0), nullptr);
  EXPECT_EQ(GfxHandleOpen(nullptr, EFI_FILE_MODE_READ, 0), nullptr);

  GFX_HANDLE *h = GfxHandleOpen("fs1:\\x", EFI_FILE_MODE_READ, 0);
  ASSERT_NE(h, nullptr);
  // The word right behind the structure acts as a guard value: once it is changed, the calls below
  // refuse the handle.
  UINT32 *tail = reinterpret_cast<UINT32 *>(h + 1);
  UINT32 saved = *tail;
  *tail = 0;
  // This call has no status to return, so a damaged handle shows as size 0.
  EXPECT_EQ(GfxHandleGetSize(h), 0u);
  UINTN n = 1;
  char c;
  EXPECT_EQ(GfxHandleRead(h, &c, &n), EFI_INVALID_PARAMETER);
  EXPECT_EQ(GfxHandleSeek(h, 0, 0), EFI_INVALID_PARAMETER);
  // A refused close must leave the handle allocated and its file open, because the same handle is
  // repaired and closed properly just below.
  EXPECT_EQ(GfxHandleClose(h), EFI_INVALID_PARAMETER);
  *tail = saved;
  EXPECT_EQ(GfxHandleClose(h), EFI_SUCCESS);
}

}  // namespace
