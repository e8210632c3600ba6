// File access on the board's volumes: a SATA disk first and a USB stick
// second (each a host folder), volumes put straight on handles, and the
// files the driver reads, writes and lists in those folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "gui/pages/features/usb_files.h"
#include "platform/platform.h"
#include "platform/storage/drive.h"
#include "platform/storage/folder_file_system.h"
#include "support/pool.h"
#include "support/tables.h"

namespace {

namespace fs = std::filesystem;

std::u16string Text(const CHAR16 *t) { return t == nullptr ? u"(null)" : std::u16string(t); }

class UsbFiles : public ::testing::Test {
 protected:
  UsbFiles() {
    root_ = fs::path(::testing::TempDir()) / ("usbfiles_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(root_);
    SupportLibraryInit(platform_.FirmwareImage(), platform_.SystemTable());
  }
  ~UsbFiles() override {
    (void)FreeVolumeList();
    drives_.clear();
    bare_.clear();
    fs::remove_all(root_);
  }
  fs::path Folder(const std::string &name) {
    fs::create_directories(root_ / name);
    return root_ / name;
  }
  host::Drive &AddDrive(host::DriveKind kind, const std::string &folder) {
    host::DriveOptions o;
    o.kind = kind;
    o.partitions = {host::PartitionSpec{2048, Folder(folder)}};
    drives_.push_back(std::make_unique<host::Drive>(platform_, std::move(o)));
    return *drives_.back();
  }
  // A volume on a handle of its own without a device path.
  void AddBareVolume(const std::string &folder, std::u16string label) {
    bare_.push_back(std::make_unique<host::FolderFileSystem>(Folder(folder), false, std::move(label)));
    EFI_HANDLE h = nullptr;
    ASSERT_EQ(platform_.BootServices()->InstallProtocolInterface(&h, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                                                 bare_.back()->Protocol()),
              EFI_SUCCESS);
  }
  void Put(const std::string &folder, const std::string &name, const std::string &bytes) {
    fs::create_directories((root_ / folder / name).parent_path());
    std::ofstream(root_ / folder / name, std::ios::binary) << bytes;
  }
  std::string Contents(const std::string &folder, const std::string &name) {
    std::ifstream in(root_ / folder / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::u16string> Names(const DirectoryListing *l) {
    std::vector<std::u16string> out;
    for (UINT64 i = 0; l != nullptr && i < l->count; ++i) out.push_back(l->names[i]);
    return out;
  }

  host::Platform platform_;
  fs::path root_;
  std::vector<std::unique_ptr<host::Drive>> drives_;
  std::vector<std::unique_ptr<host::FolderFileSystem>> bare_;
};

TEST_F(UsbFiles, ASataDiskAndAUsbStickAreNamedByTheirPlaceAndTheStickIsMarked) {
  AddDrive(host::DriveKind::Sata, "sata");
  AddDrive(host::DriveKind::Usb, "usb");
  ASSERT_EQ(ListVolumes(), EFI_SUCCESS);
  ASSERT_EQ(gVolumeList.count, 2u);
  EXPECT_EQ(Text(gVolumeList.names[0]), u"fs0:\\");
  EXPECT_EQ(Text(gVolumeList.names[1]), u"fs1:\\");
  EXPECT_EQ(gVolumeList.isUsb[0], 0);
  EXPECT_EQ(gVolumeList.isUsb[1], 1);
  ASSERT_EQ(gVolumeList.usbCount, 1u);
  EXPECT_EQ(gVolumeList.usbIndex[0], 1u);
  EXPECT_EQ(Text(gVolumeList.usbNames[0]), u"fs1:\\");
  // The host folder's volume size follows the host's disk; only the form is fixed.
  std::u16string usbSized = Text(gVolumeList.usbSizedNames[0]);
  EXPECT_EQ(usbSized.rfind(u"fs1:\\ [USB ", 0), 0u);
  EXPECT_EQ(usbSized.substr(usbSized.size() - 4), u" MB]");
  std::u16string sized = Text(gVolumeList.sizedNames[0]);
  EXPECT_EQ(sized.rfind(u"fs0:\\ [", 0), 0u);
  EXPECT_NE(sized.find(u" MB]"), std::u16string::npos);
  EXPECT_EQ(FreeVolumeList(), EFI_SUCCESS);
  EXPECT_EQ(gVolumeList.count, 0u);
  EXPECT_EQ(gVolumeList.names, nullptr);
}

TEST_F(UsbFiles, NoVolumeIsUnsupportedAndALongLabelLeavesThePlainName) {
  EXPECT_EQ(ListVolumes(), EFI_UNSUPPORTED);
  EXPECT_EQ(gVolumeList.count, 0u);
  AddBareVolume("short", u"SHORTLABEL");
  AddBareVolume("long", u"A_LABEL_OF_15CH");
  ASSERT_EQ(ListVolumes(), EFI_SUCCESS);
  ASSERT_EQ(gVolumeList.count, 2u);
  EXPECT_EQ(gVolumeList.usbCount, 0u);
  EXPECT_NE(Text(gVolumeList.sizedNames[0]).find(u"MB]"), std::u16string::npos);
  EXPECT_EQ(Text(gVolumeList.sizedNames[1]), u"fs1:\\");
}

// Device paths with a node shorter than a node header end the walk there.
TEST_F(UsbFiles, AShortDevicePathNodeEndsTheWalk) {
  std::vector<std::vector<uint8_t>> paths = {
      {0x01, 0x01, 0x00, 0x00, 0x7F, 0xFF, 0x04, 0x00},                          // a first node of length 0
      {0x03, 0x05, 0x06, 0x00, 0x00, 0x01, 0x04, 0x01, 0x02, 0x00, 0x7F, 0xFF},  // a USB node, then one of length 2
      {0x03, 0x05, 0x06, 0x00, 0x00, 0x01, 0x04, 0x02, 0x08, 0x00, 0, 0, 0, 0, 0x7F, 0xFF, 0x04, 0x00},  // USB, then CD-ROM
  };
  for (size_t i = 0; i < paths.size(); ++i) {
    AddBareVolume("v" + std::to_string(i), u"V");
    EFI_HANDLE h = nullptr;
    UINTN count = 0;
    EFI_HANDLE *all = nullptr;
    ASSERT_EQ(platform_.BootServices()->LocateHandleBuffer(ByProtocol, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, nullptr, &count, &all), EFI_SUCCESS);
    h = all[count - 1];
    platform_.BootServices()->FreePool(all);
    ASSERT_EQ(platform_.BootServices()->InstallProtocolInterface(&h, &EFI_DEVICE_PATH_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, paths[i].data()),
              EFI_SUCCESS);
  }
  ASSERT_EQ(ListVolumes(), EFI_SUCCESS);
  ASSERT_EQ(gVolumeList.count, 3u);
  EXPECT_EQ(gVolumeList.isUsb[0], 0);
  EXPECT_EQ(gVolumeList.isUsb[1], 1);
  EXPECT_EQ(gVolumeList.isUsb[2], 0);
}

TEST_F(UsbFiles, VolumeNumbersOfPaths) {
  struct Case {
    const char16_t *path;
    UINT64 n;
  } cases[] = {
      {u"fs0:\\", 0},  {u"fs12:\\x", 12}, {u"fs:\\", 0}, {u"fs 3:\\", 3},
      {u"fs99999999999999999999:\\", ~UINT64(0)}, {u"fs7", 7},
  };
  for (const Case &c : cases) EXPECT_EQ(ParseVolumeNumber(c.path), c.n);
  char16_t t[] = u"xxabcxx";
  TrimChar(t, u'x');
  EXPECT_EQ(std::u16string(t), u"abc");
}

TEST_F(UsbFiles, WholeFilesAreReadAndAShorterWriteLeavesNoOldTail) {
  AddDrive(host::DriveKind::Usb, "usb");
  Put("usb", "dir/a.cap", "0123456789");
  ASSERT_EQ(ListVolumes(), EFI_SUCCESS);
  EFI_FILE_PROTOCOL *f = OpenVolumeFile(&gVolumeList, u"fs0:\\dir\\a.cap", EFI_FILE_MODE_READ);
  ASSERT_NE(f, nullptr);
  VOID *data = nullptr;
  UINTN size = 99;
  EXPECT_EQ(ReadWholeFile(f, &data, &size, 0), 10u);
  ASSERT_EQ(size, 10u);
  EXPECT_EQ(std::string(static_cast<char *>(data), size), "0123456789");
  FreeAndClear(&data);
  // A first info buffer too small for the record is grown once.
  EXPECT_EQ(ReadWholeFile(f, &data, &size, 8), 10u);
  FreeAndClear(&data);
  f->Close(f);

  f = OpenVolumeFile(&gVolumeList, u"fs0:\\dir\\a.cap", EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE);
  ASSERT_NE(f, nullptr);
  char shorter[] = "abc";
  VOID *buffer = shorter;
  UINTN written = 0;
  EXPECT_EQ(WriteWholeFile(f, &buffer, &written, 3), 3u);
  EXPECT_EQ(written, 3u);
  EXPECT_EQ(WriteWholeFile(f, nullptr, &written, 3), static_cast<UINTN>(EFI_INVALID_PARAMETER));
  EXPECT_EQ(WriteWholeFile(f, &buffer, nullptr, 3), static_cast<UINTN>(EFI_INVALID_PARAMETER));
  f->Close(f);
  EXPECT_EQ(Contents("usb", "dir/a.cap"), "abc");

  f = OpenVolumeFile(&gVolumeList, u"fs0:\\new.bin", EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(WriteWholeFile(f, &buffer, &written, 3), 3u);
  f->Close(f);
  EXPECT_EQ(Contents("usb", "new.bin"), "abc");
}

TEST_F(UsbFiles, PathsThatOpenNothing) {
  AddDrive(host::DriveKind::Usb, "usb");
  Put("usb", "x", "1");
  EXPECT_EQ(OpenVolumeFile(&gVolumeList, u"fs0:\\x", EFI_FILE_MODE_READ), nullptr);  // empty list
  ASSERT_EQ(ListVolumes(), EFI_SUCCESS);
  for (const char16_t *path : {u"fs1:\\x", u"fs0:x", u"fs0:\\missing", u"fs99999999999999999999:\\x"})
    EXPECT_EQ(OpenVolumeFile(&gVolumeList, path, EFI_FILE_MODE_READ), nullptr);
  EFI_FILE_PROTOCOL *f = OpenVolumeFile(&gVolumeList, u"fs0:\\x", EFI_FILE_MODE_READ);
  ASSERT_NE(f, nullptr);
  f->Close(f);
  EXPECT_EQ(drives_[0]->FileSystem(0)->OpenFiles(), 0u);
}

TEST_F(UsbFiles, ListingKeepsDirectoriesAndNamesHoldingAFilter) {
  AddDrive(host::DriveKind::Usb, "usb");
  Put("usb", "img/BIOS.CAP", "b");
  Put("usb", "img/a.cap.bak", "bb");
  Put("usb", "img/notes.txt", "n");
  Put("usb", "img/x.Cap", "x");
  Put("usb", "img/" + std::string(200, 'L') + ".cap", "long");
  fs::create_directories(root_ / "usb/img/sub");
  ASSERT_EQ(ListVolumes(), EFI_SUCCESS);
  const CHAR16 *filters[2] = {u".cap", u".CAP"};
  DirectoryListing *l = ListDirectory(&gVolumeList, u"fs0:\\img\\", filters, 2);
  ASSERT_NE(l, nullptr);
  std::vector<std::u16string> names = Names(l);
  std::u16string longName = std::u16string(200, u'L') + u".cap";
  EXPECT_EQ(names, (std::vector<std::u16string>{u"BIOS.CAP", longName, u"a.cap.bak", u"sub"}));
  ASSERT_EQ(l->count, 4u);
  EXPECT_EQ(l->sizes[0], 1u);
  EXPECT_EQ(l->sizes[2], 2u);
  EXPECT_EQ(l->isDirectory[3], 1);
  EXPECT_EQ(l->sizes[3], 0u);
  FreeDirectoryListing(&l);
  EXPECT_EQ(l, nullptr);
  EXPECT_EQ(ListDirectory(&gVolumeList, u"fs3:\\img\\", filters, 2), nullptr);
}

TEST_F(UsbFiles, NavigationStaysInsideThePathBuffer) {
  CHAR16 path[DIRECTORY_PATH_CHARS];
  ASSERT_EQ(SetVolumePath(path, 0), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(path), u"fs0:\\");
  EXPECT_EQ(EnterDirectory(path, u".."), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(path), u"fs0:\\");
  ASSERT_EQ(EnterDirectory(path, u"a"), EFI_SUCCESS);
  ASSERT_EQ(EnterDirectory(path, u"b"), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(path), u"fs0:\\a\\b\\");
  ASSERT_EQ(EnterDirectory(path, u".."), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(path), u"fs0:\\a\\");
  std::u16string big(DIRECTORY_PATH_CHARS, u'd');
  EXPECT_EQ(EnterDirectory(path, big.substr(0, DIRECTORY_PATH_CHARS - 8).c_str()), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(std::u16string(path), u"fs0:\\a\\");
  while (EnterDirectory(path, u"dddddddddd") == EFI_SUCCESS) {}
  EXPECT_LT(std::u16string(path).size(), DIRECTORY_PATH_CHARS);
  CHAR16 full[DIRECTORY_PATH_CHARS];
  EXPECT_EQ(JoinFilePath(full, path, big.c_str()), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(JoinFilePath(full, u"fs0:\\a\\", u"b.cap"), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(full), u"fs0:\\a\\b.cap");
}

}  // namespace
