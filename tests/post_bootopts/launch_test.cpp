// Launching boot options on the host machine with drives of the host storage:
// images that return, fall back, are refused or are not there.
#include "bootopts_fixture.h"

#include <algorithm>

#include "post/services/post_keys.h"
#include "post/boot/boot_launch.h"
#include "post/boot/drive_names.h"
#include "post/services/post_manager.h"
#include "tests/common/test_health_driver.h"
#include "uefi/protocols/loaded_image.h"

namespace bootopts_test {
namespace {

// What the last started image saw.
struct Seen {
  // Counts up over all starts until the struct is reset, while the other fields are overwritten by
  // each start.
  int starts = 0;
  Bytes options;
  UINT64 post_status = 0;
  Bytes boot_current;
  bool menu_marker = false;
} seen;

// These globals steer BootLoader and collect results, since an image entry point has a fixed
// signature with no room for a test context. SetUp resets them for each test.
EFI_STATUS returned = EFI_SUCCESS;
bool install_shell = false;
int box_calls = 0;
std::u16string box_title;

// The entry point behind every image made by Loader. It records the state of the machine while the
// image runs, because the launch code undoes much of it (BootCurrent, PostStatus, the menu marker)
// before the test gets control back.
EFI_STATUS EFIAPI BootLoader(EFI_HANDLE image, EFI_SYSTEM_TABLE *st) {
  ++seen.starts;
  EFI_LOADED_IMAGE_PROTOCOL *loaded = nullptr;
  st->BootServices->HandleProtocol(image, &EFI_LOADED_IMAGE_PROTOCOL_GUID, reinterpret_cast<VOID **>(&loaded));
  const uint8_t *p = static_cast<const uint8_t *>(loaded->LoadOptions);
  // An image started without load options has a null pointer here and is recorded as empty bytes.
  seen.options = p == nullptr ? Bytes{} : Bytes(p, p + loaded->LoadOptionsSize);
  seen.post_status = PostStatus;
  UINT16 current = 0;
  UINTN size = sizeof(current);
  seen.boot_current.clear();
  // A failed read leaves boot_current empty, so a missing BootCurrent differs from one that holds
  // option number 0, which would be two zero bytes.
  if (!EFI_ERROR(st->RuntimeServices->GetVariable(u"BootCurrent", &EFI_GLOBAL_VARIABLE, nullptr, &size, &current))) seen.boot_current = U16s({current});
  VOID *marker = nullptr;
  seen.menu_marker = !EFI_ERROR(st->BootServices->LocateProtocol(&BOOT_MENU_LAUNCH_GUID, nullptr, &marker));
  if (install_shell) {
    // A null handle makes the boot services create a new one. The interface is static so that its
    // address stays valid after the entry point has returned.
    EFI_HANDLE handle = nullptr;
    static int shell;
    st->BootServices->InstallProtocolInterface(&handle, &SHELL_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &shell);
  }
  return returned;
}

// Stands in for the message box of the post manager. It returns at once instead of waiting for a
// key, and keeps only the title and the number of calls.
EFI_STATUS EFIAPI RecordBox(CHAR16 *Title, CHAR16 *, CHAR16 *, UINT32, UINT8, UINT16 *, UINT16, POST_BOX_KEY *, UINT16, UINT8 *, POST_BOX_KEY *) {
  ++box_calls;
  box_title = Title == nullptr ? u"" : std::u16string(reinterpret_cast<const char16_t *>(Title));
  return EFI_SUCCESS;
}

VOID EFIAPI CountSignal(EFI_EVENT, VOID *counter) { ++*static_cast<int *>(counter); }

// Returns a status that no other step of the hand-over test expects, so seeing it come back proves
// that this function was called.
EFI_STATUS EFIAPI HandOverLaunch() { return EFI_ABORTED; }

// With an error as load_status the image is refused at load time and BootLoader does not run. With
// the default it loads, and the global returned decides how its start ends.
host::HostImage Loader(const char *name, EFI_STATUS load_status = EFI_SUCCESS) {
  host::HostImage image;
  image.name = name;
  image.entry = BootLoader;
  image.load_status = load_status;
  return image;
}

class LaunchTest : public BootOptionsTest {
 protected:
  void SetUp() override {
    seen = Seen{};
    returned = EFI_SUCCESS;
    install_shell = false;
    box_calls = 0;
    box_title.clear();
    // The hand-over test changes this global, so it is put back before the driver starts for the
    // next test.
    BootFlowCopy = 0;
    Start();
    // The hook and the running status are set after the driver has started. Tests later compare
    // PostStatus with this value to see that a launch restored it.
    PostManagerProtocol.ShowPostMessageBoxEx = RecordBox;
    PostStatus = POST_STATUS_RUNNING;
  }
  host::Drive &Sata(const char *folder = "sata") {
    host::DriveOptions o;
    // The partition is backed by a fresh host folder. A test with a second drive has to give that
    // one another folder name.
    o.partitions = {host::PartitionSpec{2048, Folder(folder)}};
    return AddDrive(o);
  }
  host::Drive &Usb(uint8_t device_class, std::u16string serial = u"") {
    // Vendor and product keep the defaults of DriveOptions. The WWID cases further down name them
    // as 0x0781 and 0x5567 and depend on these defaults.
    host::DriveOptions o;
    o.kind = host::DriveKind::Usb;
    o.port = 3;
    o.usb.device_class = device_class;
    o.usb.serial = serial;
    o.partitions = {host::PartitionSpec{2048, Folder("usb")}};
    return AddDrive(o);
  }
  EFI_STATUS Boot(uint16_t number, const host::DevicePath &path, const Bytes &options = {}) {
    // Goes the whole way from the variable to the launch: the option is stored, the lists are
    // rebuilt from the store, and the option is then looked up by its number. Options of earlier
    // calls stay in the store, and a repeated number replaces the earlier one.
    PutBoot(number, LOAD_OPTION_ACTIVE, u"Option", path, options);
    EXPECT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
    // Reports from the enumeration are dropped here, so Codes shows only what the launch itself
    // reported.
    machine->status_code()->Clear();
    return BootOptionByNumber(number, nullptr, 0);
  }
  std::vector<UINT32> Codes(EFI_STATUS_CODE_TYPE type) {
    std::vector<UINT32> out;
    // OfType matches the kind of code and ignores the severity bits: a report of EFI_ERROR_CODE
    // with EFI_ERROR_MAJOR is found under plain EFI_ERROR_CODE.
    for (const host::StatusCodeReport &r : machine->status_code()->OfType(type)) out.push_back(r.value);
    return out;
  }
  std::vector<std::string> Started() {
    std::vector<std::string> out;
    // The setup driver was itself started as an image, so its call is left out. The list runs over
    // the whole test and is not reset by Boot.
    for (const host::StartImageCall &c : machine->platform().images().StartCalls())
      if (c.image != machine->DriverImage()) out.push_back(c.name);
    return out;
  }
  size_t LoadedImages() { return machine->platform().images().Loaded().size(); }
};

TEST_F(LaunchTest, AnImageThatReturnsGetsItsLoadOptions) {
  host::Drive &disk = Sata();
  host::DevicePath path = disk.PutImage(0, u"\\EFI\\os\\loader.efi", Loader("os loader"));
  int readyToBoot = 0;
  EFI_EVENT group = nullptr;
  ASSERT_EQ(machine->BootServices()->CreateEventEx(
                EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountSignal, &readyToBoot, &EFI_EVENT_GROUP_READY_TO_BOOT,
                &group),
            EFI_SUCCESS);
  // Taken after the driver has started, because its image stays loaded. Equality at the end then
  // means that the launch unloaded what it had loaded.
  size_t images = LoadedImages();
  // Drops the installs made while the machine and the drive were set up, so that the log below
  // holds only those of the launch.
  machine->platform().handles().ClearLog();

  EXPECT_EQ(Boot(1, path, {0xAA, 0xBB, 0xCC}), EFI_SUCCESS);
  EXPECT_EQ(seen.starts, 1);
  EXPECT_EQ(seen.options, (Bytes{0xAA, 0xBB, 0xCC}));
  // The booting status and BootCurrent hold only while the image runs. The checks below find the
  // running status restored and the variable deleted after it has returned.
  EXPECT_EQ(seen.post_status, POST_STATUS_BOOTING);
  EXPECT_EQ(seen.boot_current, U16s({1}));
  EXPECT_FALSE(seen.menu_marker);
  EXPECT_EQ(readyToBoot, 1);
  EXPECT_EQ(PostStatus, POST_STATUS_RUNNING);
  EXPECT_EQ(Find(u"BootCurrent"), nullptr);
  EXPECT_EQ(Codes(EFI_PROGRESS_CODE), std::vector<UINT32>{BOOT_READY_TO_BOOT_CODE});
  EXPECT_TRUE(Codes(EFI_ERROR_CODE).empty());
  std::vector<EFI_GUID> announced = machine->platform().handles().NullInstalls();
  // Stops the test before the indexing below. The log keeps the order of the installs, so this
  // also checks that the first announcement comes before the start and the second after the
  // launch.
  ASSERT_EQ(announced.size(), 2u);
  EXPECT_EQ(std::memcmp(&announced[0], &BEFORE_IMAGE_START_EVENT_GUID, sizeof(EFI_GUID)), 0);
  EXPECT_EQ(std::memcmp(&announced[1], &AFTER_LAUNCH_EVENT_GUID, sizeof(EFI_GUID)), 0);
  EXPECT_EQ(LoadedImages(), images);
  // The launch watches for a shell while the image runs. Null events mean that both notifications
  // were closed again.
  EXPECT_EQ(ShellNotifyEvent, nullptr);
  EXPECT_EQ(ShellInterfaceNotifyEvent, nullptr);
  // The event holds the address of the local counter, so it is closed before that counter goes out
  // of scope.
  machine->BootServices()->CloseEvent(group);
}

// A drive whose access gate is closed (ATA security holding it locked)
// refuses its blocks, its file system and the images on it; opened again,
// the same option boots.
TEST_F(LaunchTest, ALockedDriveRefusesItsBlocksFilesAndImages) {
  host::Drive &disk = Sata();
  host::DevicePath path = disk.PutImage(0, u"\\EFI\\os\\loader.efi", Loader("os loader"));
  bool locked = true;
  // The gate captures the flag by reference, so changing the local variable opens the drive
  // without another call to it.
  disk.SetAccessGate([&locked] { return !locked; });
  EFI_BLOCK_IO_PROTOCOL *partition = disk.Partition(0).BlockIo();
  std::vector<uint8_t> block(512);
  EXPECT_EQ(partition->ReadBlocks(partition, partition->Media->MediaId, 0, block.size(), block.data()), EFI_DEVICE_ERROR);
  EFI_BLOCK_IO_PROTOCOL *whole = disk.Disk().BlockIo();
  EXPECT_EQ(whole->WriteBlocks(whole, whole->Media->MediaId, 0, block.size(), block.data()), EFI_DEVICE_ERROR);
  // The protocol pointer is fetched while the drive is locked and used again after it opens. The
  // lock is thus checked on each access and not when the interface is obtained.
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *fs = disk.FileSystem(0)->Protocol();
  EFI_FILE_PROTOCOL *root = nullptr;
  EXPECT_EQ(fs->OpenVolume(fs, &root), EFI_DEVICE_ERROR);
  // Only failure is required here, not a particular status. The start count shows that the image
  // did not run.
  EXPECT_NE(Boot(1, path, {}), EFI_SUCCESS);
  EXPECT_EQ(seen.starts, 0);

  locked = false;
  EXPECT_EQ(partition->ReadBlocks(partition, partition->Media->MediaId, 0, block.size(), block.data()), EFI_SUCCESS);
  ASSERT_EQ(fs->OpenVolume(fs, &root), EFI_SUCCESS);
  EXPECT_EQ(root->Close(root), EFI_SUCCESS);
  EXPECT_EQ(Boot(1, path, {}), EFI_SUCCESS);
  EXPECT_EQ(seen.starts, 1);
}

TEST_F(LaunchTest, AnImageThatFailsIsReportedAndTheConsoleCleaned) {
  host::Drive &disk = Sata();
  host::DevicePath path = disk.PutImage(0, u"\\EFI\\os\\loader.efi", Loader("failing loader"));
  returned = EFI_LOAD_ERROR;
  // Counted beforehand because the console may have been cleared earlier. The check below asks for
  // more clears than this, not for an exact number.
  size_t clears = machine->text_output()->CountCalls(host::TextOutputCall::kClearScreen);
  EXPECT_EQ(Boot(1, path), EFI_LOAD_ERROR);
  // The image did load, so the report is the start error and not the load error that a missing
  // file gives.
  EXPECT_EQ(Codes(EFI_ERROR_CODE), std::vector<UINT32>{BOOT_START_ERROR_CODE});
  // The lookup ignores the severity, so the full type is compared here to pin it to major.
  EXPECT_EQ(machine->status_code()->OfType(EFI_ERROR_CODE)[0].type, EFI_ERROR_CODE | EFI_ERROR_MAJOR);
  EXPECT_GT(machine->text_output()->CountCalls(host::TextOutputCall::kClearScreen), clears);
  EXPECT_EQ(PostStatus, POST_STATUS_RUNNING);
  EXPECT_EQ(Find(u"BootCurrent"), nullptr);
}

// A path that names only the disk's partition: the removable-media file on it
// starts; a path whose file is missing does not fall back.
TEST_F(LaunchTest, MissingImagesFallBackToTheRemovableMediaFileOnlyForWholeFileSystems) {
  host::Drive &disk = Sata();
  disk.PutImage(0, REMOVABLE_BOOT_FILE, Loader("removable"));
  size_t reads = disk.Partition(0).ReadBlocksCalls();
  // The path stops at the partition and names no file. The launch then adds the removable-media
  // file itself, and the option's data byte 7 still reaches the image it starts.
  EXPECT_EQ(Boot(1, disk.PartitionPath(0), {7}), EFI_SUCCESS);
  EXPECT_EQ(Started(), std::vector<std::string>{"removable"});
  EXPECT_EQ(seen.options, Bytes{7});
  // More block reads than before show that the launch read from the partition itself and did not
  // only ask its file system.
  EXPECT_GT(disk.Partition(0).ReadBlocksCalls(), reads);
  EXPECT_TRUE(Codes(EFI_ERROR_CODE).empty());

  // The removable-media file is still on this partition, so the not-found status proves that a
  // path with a file name does not fall back to it. The count of started images stays at the one
  // from the first launch.
  EXPECT_EQ(Boot(2, disk.FilePath(0, u"\\EFI\\missing.efi")), EFI_NOT_FOUND);
  EXPECT_EQ(Started().size(), 1u);
  EXPECT_EQ(Codes(EFI_ERROR_CODE), std::vector<UINT32>{BOOT_LOAD_ERROR_CODE});
}

TEST_F(LaunchTest, ShortFormHardDrivePathsExpandToTheirPartition) {
  host::Drive &disk = Sata();
  disk.PutImage(0, u"\\EFI\\os\\loader.efi", Loader("os loader"));
  // A short form begins at the hard drive node, without the controller and port before it, so the
  // launch has to find the partition whose signature matches.
  EXPECT_EQ(Boot(1, disk.ShortFormPath(0, u"\\EFI\\os\\loader.efi")), EFI_SUCCESS);
  EXPECT_EQ(Started(), std::vector<std::string>{"os loader"});

  HARDDRIVE_DEVICE_PATH other = disk.HardDriveNode(0);
  // Changing one byte of the signature gives a node that is well formed but matches no partition
  // of the machine.
  other.Signature[0] ^= 0xFF;
  host::DevicePath unknown;
  // Node writes the 4-byte header from the type and subtype, so only the part of the structure
  // behind its own header is passed.
  unknown.Node(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, reinterpret_cast<uint8_t *>(&other) + 4, sizeof(other) - 4);
  EXPECT_EQ(ExpandHardDrivePath(unknown.get()), nullptr);
  EXPECT_EQ(Boot(2, unknown), EFI_NOT_FOUND);
  EXPECT_EQ(Started().size(), 1u);
}

host::DevicePath UsbClassPath(uint16_t vendor, uint8_t device_class) {
  // The body holds vendor, product, class, subclass and protocol, the first two in little-endian
  // order: vendor 0x1234 becomes 34 12. The value 0xFFFF, or 0xFF for the single bytes, matches
  // anything, so a case varies only in vendor and class.
  uint8_t body[7] = {static_cast<uint8_t>(vendor), static_cast<uint8_t>(vendor >> 8), 0xFF, 0xFF, device_class, 0xFF, 0xFF};
  host::DevicePath path;
  path.Node(MESSAGING_DEVICE_PATH, MSG_USB_CLASS_DP, body, sizeof(body));
  return path;
}

host::DevicePath UsbWwidPath(uint16_t vendor, uint16_t product, std::u16string serial) {
  // The body holds interface number 0, then vendor and product in little-endian order, then the
  // serial number.
  Bytes body = {0, 0, static_cast<uint8_t>(vendor), static_cast<uint8_t>(vendor >> 8), static_cast<uint8_t>(product),
                static_cast<uint8_t>(product >> 8)};
  // The serial is added as UTF-16 without a terminator, its length following from the node length.
  // SN0042 adds 12 bytes to the 6 before it, which makes a body of 18.
  for (char16_t c : serial) body.insert(body.end(), {static_cast<uint8_t>(c), static_cast<uint8_t>(c >> 8)});
  host::DevicePath path;
  path.Node(MESSAGING_DEVICE_PATH, MSG_USB_WWID_DP, body.data(), body.size());
  return path;
}

TEST_F(LaunchTest, UsbClassAndWwidPathsFindTheirDevice) {
  host::Drive &stick = Usb(0x08, u"SN0042");
  // The USB paths name a device and no file, so the image has to be the removable-media file to be
  // found.
  stick.PutImage(0, REMOVABLE_BOOT_FILE, Loader("usb loader"));
  size_t images = LoadedImages();
  struct Case {
    const char *name;
    host::DevicePath path;
    EFI_STATUS status;
  } cases[] = {
      {"any mass-storage device", UsbClassPath(0xFFFF, 0x08), EFI_SUCCESS},
      {"another vendor", UsbClassPath(0x1234, 0x08), EFI_NOT_FOUND},
      {"another class", UsbClassPath(0xFFFF, 0x03), EFI_NOT_FOUND},
      {"serial matches", UsbWwidPath(0x0781, 0x5567, u"SN0042"), EFI_SUCCESS},
      {"serial differs", UsbWwidPath(0x0781, 0x5567, u"SN0043"), EFI_NOT_FOUND},
      {"no serial asked, device has one", UsbWwidPath(0x0781, 0x5567, u""), EFI_NOT_FOUND},
  };
  uint16_t number = 1;
  // Each case gets its own option number, 1 to 6, and all of them look for the same stick.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The start count runs on over the cases, so each one is judged by its difference: 1 for a
    // match and 0 otherwise.
    int starts = seen.starts;
    EXPECT_EQ(Boot(number++, c.path), c.status);
    EXPECT_EQ(seen.starts - starts, c.status == EFI_SUCCESS ? 1 : 0);
    // The probe image is gone again, as is the started one.
    EXPECT_EQ(LoadedImages(), images);
  }
  // The lookup gives the handle of the partition, where the file system is, and not that of the
  // disk. A full device path is not a short form and gives null.
  EXPECT_EQ(FindUsbBootHandle(UsbClassPath(0xFFFF, 0x08).get()), stick.PartitionHandle(0));
  EXPECT_EQ(FindUsbBootHandle(stick.DiskPath().get()), nullptr);
}

TEST_F(LaunchTest, SecurityViolationsShowTheMessageAndLeaveNoImage) {
  host::Drive &disk = Sata();
  // The image exists but its load is refused, which is a different matter from a missing file.
  host::DevicePath path = disk.PutImage(0, u"\\EFI\\os\\unsigned.efi", Loader("unsigned", EFI_SECURITY_VIOLATION));
  size_t images = LoadedImages();
  EXPECT_EQ(Boot(1, path), EFI_NOT_FOUND);  // no removable-media file to fall back to
  EXPECT_EQ(seen.starts, 0);
  EXPECT_EQ(box_calls, 1);
  EXPECT_EQ(box_title, u"Secure Boot Violation");
  // LoadImage can return a security violation together with an image handle. The launch has to
  // unload that image, or it would stay in the list.
  EXPECT_EQ(LoadedImages(), images);
  EXPECT_EQ(PostStatus, POST_STATUS_RUNNING);

  // Other failures show nothing.
  ShowBootSecurityMessage(EFI_NOT_FOUND);
  EXPECT_EQ(box_calls, 1);
  // An access denial counts as a security failure like the violation above, so the box appears a
  // second time.
  ShowBootSecurityMessage(EFI_ACCESS_DENIED);
  EXPECT_EQ(box_calls, 2);
}

// An image that does not load is loaded a second time after its device's
// driver repaired the device; a device whose repair fails is not.
TEST_F(LaunchTest, ADeviceRepairedByItsDriverIsLoadedAgain) {
  host::Drive &disk = Sata();
  host::TestHealthDriver::Options options;
  // The health driver is put on the handle of the partition, which ties it to the device that the
  // boot path names.
  options.on_handle = disk.PartitionHandle(0);
  host::TestHealthDriver health(machine->BootServices(), options);
  ASSERT_EQ(health.Install(), EFI_SUCCESS);
  VOID *iface = nullptr;
  // Opening the device path by driver, with its own handle as agent and as controller, enters the
  // health driver in the handle database as the driver managing that handle.
  ASSERT_EQ(machine->BootServices()->OpenProtocol(health.Handle(), &EFI_DEVICE_PATH_PROTOCOL_GUID, &iface, health.Handle(), health.Handle(),
                                                  EFI_OPEN_PROTOCOL_BY_DRIVER),
            EFI_SUCCESS);
  health.Controllers().emplace_back();
  // The reference points into the vector of controllers, so no further controller may be added
  // while it is in use.
  host::TestHealthDriver::Controller &self = health.Controllers().back();
  self.handle = health.Handle();
  for (bool repairs : {true, false}) {
    SCOPED_TRACE(repairs);
    // Each pass has its own file. With a shared name, the second pass would find the working image
    // that the repair of the first one had put there.
    const std::u16string file = repairs ? u"\\EFI\\os\\first.efi" : u"\\EFI\\os\\second.efi";
    host::DevicePath path = disk.PutImage(0, file, Loader("broken", EFI_LOAD_ERROR));
    self.status = EfiDriverHealthStatusRepairRequired;
    self.repair_status = repairs ? EFI_SUCCESS : EFI_DEVICE_ERROR;
    // The repair replaces the broken image with one that loads. The hook is set in both passes, so
    // what decides between them is the status that the repair returns.
    self.on_repair = [&disk, file] { disk.PutImage(0, file, Loader("repaired")); };
    health.ClearCalls();
    seen = Seen{};

    const EFI_STATUS status = Boot(1, path);
    // Guards the index below. The repair is the second call, after one that comes before any
    // repair.
    ASSERT_GE(health.Calls().size(), 2u);
    EXPECT_EQ(health.Calls()[1].kind, host::TestHealthDriver::Call::Repair);
    if (repairs) {
      EXPECT_EQ(status, EFI_SUCCESS);
      EXPECT_EQ(seen.starts, 1);
      EXPECT_EQ(Started().back(), "repaired");
    } else {
      EXPECT_NE(status, EFI_SUCCESS);
      EXPECT_EQ(seen.starts, 0);
    }
  }
}

TEST_F(LaunchTest, MenuIndicesBootTheirItemWithTheMarkerInstalled) {
  host::Drive &disk = Sata();
  PutBoot(1, LOAD_OPTION_ACTIVE, u"First", disk.PutImage(0, u"\\one.efi", Loader("one")));
  PutBoot(2, 0, u"Second", disk.PutImage(0, u"\\two.efi", Loader("two")));
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  // Menu indices count from 0, so index 1 is the second item, and BootCurrent gets its option
  // number 2 and not the index.
  EXPECT_EQ(BootByMenuIndex(1, 0), EFI_SUCCESS);  // inactive options boot from the menu too
  EXPECT_EQ(Started(), std::vector<std::string>{"two"});
  EXPECT_TRUE(seen.menu_marker);
  EXPECT_EQ(seen.boot_current, U16s({2}));
  // The marker exists only while the image runs: the image found it, and after the launch no
  // handle carries it.
  EXPECT_FALSE(machine->platform().handles().Has(nullptr, BOOT_MENU_LAUNCH_GUID));
  EXPECT_TRUE(machine->platform().handles().HandlesWith(BOOT_MENU_LAUNCH_GUID).empty());
  // With two items, index 2 lies past the end. A bad menu index and an unknown option number give
  // different errors.
  EXPECT_EQ(BootByMenuIndex(2, 0), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(BootOptionByNumber(9, nullptr, 0), EFI_NOT_FOUND);
}

TEST_F(LaunchTest, FileSystemAndFirmwareVolumeBootsTryEveryVolume) {
  // This drive does not hold the file, so the boot below works only if the search covers more than
  // one file system.
  Sata("first");
  host::Drive &second = AddDrive([&] {
    host::DriveOptions o;
    o.kind = host::DriveKind::Nvme;
    o.port = 1;
    o.partitions = {host::PartitionSpec{2048, Folder("second")}};
    return o;
  }());
  second.PutImage(0, u"\\tools\\shell.efi", Loader("shell"));
  EXPECT_EQ(BootFilePath(u"\\tools\\shell.efi"), EFI_SUCCESS);
  EXPECT_EQ(Started(), std::vector<std::string>{"shell"});
  // When no volume has the file, the result is unsupported and not the not-found status of a boot
  // option.
  EXPECT_EQ(BootFilePath(u"\\tools\\none.efi"), EFI_UNSUPPORTED);

  constexpr EFI_GUID kMissing = {0x1, 0x2, 0x3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_EQ(BootFvFile(&kMissing), EFI_UNSUPPORTED);
  // Builds the path that the file would have in the driver's firmware volume. The same call fails
  // before an image is registered under this path and succeeds after it, so the volume is searched
  // anew on each call.
  host::DevicePath file(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(machine->DriverVolume()->FilePath(kMissing).data()));
  machine->platform().images().RegisterByPath(file.get(), Loader("volume file"));
  EXPECT_EQ(BootFvFile(&kMissing), EFI_SUCCESS);
  EXPECT_EQ(Started().back(), "volume file");
}

TEST_F(LaunchTest, HandOverBootFlowLeavesTheLaunchToThePlatform) {
  host::Drive &disk = Sata();
  host::DevicePath path = disk.PutImage(0, u"\\EFI\\os\\loader.efi", Loader("os loader"));
  PutBoot(1, LOAD_OPTION_ACTIVE, u"Option", path);
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  // Set after the enumeration, so the option list was built in the normal flow and only the launch
  // sees the hand-over.
  BootFlowCopy = BOOT_FLOW_HAND_OVER;
  // No hand-off protocol is installed yet, so there is nobody to launch the option. Unlike an
  // ordinary launch, this one leaves PostStatus at booting.
  EXPECT_EQ(BootOptionByNumber(1, nullptr, 0), EFI_UNSUPPORTED);
  EXPECT_EQ(PostStatus, POST_STATUS_BOOTING);

  // The interface is a single function pointer in a local structure, so it has to be uninstalled
  // before the test returns.
  struct {
    EFI_STATUS(EFIAPI *Launch)();
  } handOver = {HandOverLaunch};
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(machine->BootServices()->InstallProtocolInterface(&handle, &BOOT_FLOW_HANDOFF_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &handOver),
            EFI_SUCCESS);
  EXPECT_EQ(BootOptionByNumber(1, nullptr, 0), EFI_ABORTED);
  EXPECT_TRUE(Started().empty());
  // No image ran that could have ended the launch in the usual way, so the test closes the shell
  // notifications itself.
  CloseShellNotifications();
  machine->BootServices()->UninstallProtocolInterface(handle, &BOOT_FLOW_HANDOFF_PROTOCOL_GUID, &handOver);
}

TEST_F(LaunchTest, AShellStartEndsThePostScreen) {
  host::Drive &disk = Sata();
  host::DevicePath path = disk.PutImage(0, u"\\shell.efi", Loader("shell"));
  install_shell = true;
  size_t modes = machine->text_output()->CountCalls(host::TextOutputCall::kSetMode);
  // Compared after the launch to show that the events opened to watch for the shell were closed
  // again.
  size_t events = machine->platform().events().OpenCount();
  EXPECT_EQ(Boot(1, path), EFI_SUCCESS);
  // The shell protocol that the image installs while it runs leads to exactly one more mode change
  // of the text console.
  EXPECT_EQ(machine->text_output()->CountCalls(host::TextOutputCall::kSetMode), modes + 1);
  EXPECT_EQ(ShellNotifyEvent, nullptr);
  EXPECT_EQ(machine->platform().events().OpenCount(), events);
}

}  // namespace
}  // namespace bootopts_test
