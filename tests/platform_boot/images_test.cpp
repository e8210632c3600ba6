// Host images: load by path or contents, scripted load failures, start, Exit
// unwinding through driver frames, unload; StartDriver and the package list.
#include "driver_frames.h"
#include "fixture.h"

namespace host_test {
namespace {

using host::DevicePath;
using host::HostImage;

// Registers host functions as images, under a device path or under file contents, and takes them
// through load, start, exit and unload. SetUp installs the device's path on a handle so that a
// loaded file can be traced back to its device. The entry points report through the globals in
// driver_frames, which outlive a test, so SetUp clears the two that are checked; the child path is
// set by the test that needs it. StartDriver is the other way in, where the platform supplies the
// image handle itself.
class ImageTest : public BootTest {
 protected:
  // A device that images are loaded from, and the file path below it.
  DevicePath device = DevicePath().Acpi(EFI_PNP_ID(0x0A03), 0).Pci(0x1F, 2);
  // Extends a copy of device, so that device is an exact prefix of the file's path.
  DevicePath file = DevicePath(device).File(u"\\EFI\\BOOT\\BOOTX64.EFI");
  EFI_HANDLE device_handle = nullptr;

  void SetUp() override {
    ASSERT_EQ(bs->InstallProtocolInterface(&device_handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, EFI_NATIVE_INTERFACE,
                                           device.get()),
              EFI_SUCCESS);
    driver_frames::gFramesLeft = 0;
    driver_frames::gLastImage = nullptr;
  }

  HostImage Image(const char *name, EFI_IMAGE_ENTRY_POINT entry, EFI_STATUS load_status = EFI_SUCCESS) {
    HostImage i;
    i.name = name;
    i.entry = entry;
    i.load_status = load_status;
    return i;
  }
};

TEST_F(ImageTest, LoadByPathFillsLoadedImageAndStartReturnsTheEntryStatus) {
  platform.images().RegisterByPath(file, Image("boot", driver_frames::ReturnCode));
  EFI_HANDLE image = nullptr;
  ASSERT_EQ(bs->LoadImage(TRUE, platform.FirmwareImage(), file, nullptr, 0, &image), EFI_SUCCESS);
  EFI_LOADED_IMAGE_PROTOCOL *li = nullptr;
  ASSERT_EQ(bs->HandleProtocol(image, &EFI_LOADED_IMAGE_PROTOCOL_GUID, reinterpret_cast<VOID **>(&li)), EFI_SUCCESS);
  EXPECT_EQ(li->ParentHandle, platform.FirmwareImage());
  EXPECT_EQ(li->SystemTable, st);
  // The full path is split at the device: the part that matches an installed handle gives
  // DeviceHandle, and just the rest, the file node, goes into FilePath.
  EXPECT_EQ(li->DeviceHandle, device_handle);
  EXPECT_EQ(DevicePath(li->FilePath).bytes(), DevicePath().File(u"\\EFI\\BOOT\\BOOTX64.EFI").bytes());
  VOID *full = nullptr;
  // The unsplit path is still available under this second protocol on the image handle.
  ASSERT_EQ(bs->HandleProtocol(image, &EFI_LOADED_IMAGE_DEVICE_PATH_PROTOCOL_GUID, &full), EFI_SUCCESS);
  EXPECT_EQ(DevicePath(static_cast<EFI_DEVICE_PATH_PROTOCOL *>(full)).bytes(), file.bytes());
  EXPECT_EQ(bs->StartImage(image, nullptr, nullptr), 0x1234u);
  EXPECT_EQ(driver_frames::gLastImage, image);
  // An application is unloaded when it returns.
  EXPECT_FALSE(platform.handles().IsHandle(image));
  EXPECT_EQ(bs->UnloadImage(image), EFI_INVALID_PARAMETER);
}

TEST_F(ImageTest, ScriptedLoadFailures) {
  struct Case {
    EFI_STATUS scripted;
    // Whether LoadImage hands out an image handle although it returns an error; a security
    // violation is the one case here that does.
    bool handle_created;
  } cases[] = {{EFI_NOT_FOUND, false}, {EFI_ACCESS_DENIED, false}, {EFI_LOAD_ERROR, false}, {EFI_SECURITY_VIOLATION, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.scripted);
    // Registers the same path again in every pass, and the new scripted status takes the place of
    // the last one.
    platform.images().RegisterByPath(file, Image("boot", driver_frames::ReturnCode, c.scripted));
    EFI_HANDLE image = nullptr;
    EXPECT_EQ(bs->LoadImage(FALSE, platform.FirmwareImage(), file, nullptr, 0, &image), c.scripted);
    EXPECT_EQ(image != nullptr, c.handle_created);
    if (image) {
      EXPECT_EQ(bs->StartImage(image, nullptr, nullptr), EFI_SECURITY_VIOLATION);
      EXPECT_EQ(driver_frames::gLastImage, nullptr);  // never ran
      // The refused start did not unload the image, so it has to be unloaded here, unlike an
      // application that has run and returned.
      EXPECT_EQ(bs->UnloadImage(image), EFI_SUCCESS);
      EXPECT_FALSE(platform.handles().IsHandle(image));
    }
  }
  // Nothing registered under a path, or unknown contents.
  EFI_HANDLE image;
  DevicePath other = DevicePath(device).File(u"\\none.efi");
  EXPECT_EQ(bs->LoadImage(FALSE, platform.FirmwareImage(), other, nullptr, 0, &image), EFI_NOT_FOUND);
  uint8_t junk[4] = {1, 2, 3, 4};
  // No path is given, so the image is looked up by its bytes; unknown bytes are a load error,
  // while an unknown path is not found.
  EXPECT_EQ(bs->LoadImage(FALSE, platform.FirmwareImage(), nullptr, junk, 4, &image), EFI_LOAD_ERROR);
  EXPECT_EQ(bs->LoadImage(FALSE, nullptr, file, nullptr, 0, &image), EFI_INVALID_PARAMETER);
}

TEST_F(ImageTest, ExitUnwindsThroughDriverFramesToStartImage) {
  std::vector<uint8_t> contents = {'M', 'Z', 1, 2, 3};
  platform.images().RegisterByContents(contents, Image("exits", driver_frames::ExitDeep));
  EFI_HANDLE image = nullptr;
  ASSERT_EQ(bs->LoadImage(FALSE, platform.FirmwareImage(), nullptr, contents.data(), contents.size(), &image),
            EFI_SUCCESS);
  UINTN size = 0;
  CHAR16 *data = nullptr;
  // ExitDeep would return EFI_SUCCESS if Exit came back to it, so this status can come just from
  // Exit itself.
  EXPECT_EQ(bs->StartImage(image, &size, &data), EFI_ABORTED);
  // Each frame of the recursion that resumed would have added 1.
  EXPECT_EQ(driver_frames::gFramesLeft, 0);
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(std::u16string(data), u"bye");
  // The size is in bytes and includes the terminator: four CHAR16 units.
  EXPECT_EQ(size, 8u);
  // The exit data now belongs to the caller of StartImage, which has to free it.
  bs->FreePool(data);

  // A parent image goes on after its child exits.
  platform.images().RegisterByPath(file, Image("child", driver_frames::ExitDeep));
  // StartChild reads this global when it runs, so it is set before the driver starts.
  driver_frames::gChildPath = file;
  // The child exits with EFI_ABORTED and the parent adds 1, so the sum proves that the parent ran
  // on after StartImage.
  EXPECT_EQ(platform.StartDriver(driver_frames::StartChild), EFI_ABORTED + 1);
  EXPECT_TRUE(platform.EndRun().Clean()) << platform.EndRun().Text();
}

TEST_F(ImageTest, StartDriverGivesTheDriverItsImageHandleAndPackageList) {
  EFI_HII_PACKAGE_LIST_HEADER list{TestGuid(7), sizeof(EFI_HII_PACKAGE_LIST_HEADER)};
  host::DriverOptions options;
  options.name = "setup";
  options.package_list = &list;
  EXPECT_EQ(platform.StartDriver(driver_frames::ReturnCode, options), 0x1234u);
  // 0x1234 is not an error: the driver stays loaded.
  EFI_HANDLE image = platform.DriverImage();
  EXPECT_EQ(driver_frames::gLastImage, image);
  // The package list reaches the driver as a protocol on its own image handle, with the caller's
  // pointer kept as it is.
  EXPECT_EQ(platform.handles().InterfaceOf(image, EFI_HII_PACKAGE_LIST_PROTOCOL_GUID), &list);
  auto *li = platform.images().LoadedImage(image);
  ASSERT_NE(li, nullptr);
  EXPECT_EQ(li->ImageCodeType, EfiBootServicesCode);
  EXPECT_EQ(bs->UnloadImage(image), EFI_UNSUPPORTED);  // started, and no Unload function
}

}  // namespace
}  // namespace host_test
