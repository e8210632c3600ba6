// The driver on the host machine with a Legacy BIOS whose BBS table the test
// scripts, controller handles with device paths, and BBS boot options.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/legacy_dev_order.h"
#include "engine/store/variable_cache.h"
#include "platform/devices/legacy_bios/legacy_bios.h"
#include "post/boot/legacy_boot.h"
#include "tests/post_bootopts/bootopts_fixture.h"

namespace legacy_test {

using bootopts_test::Bytes;
using testcommon::U16s;

// One LegacyDevOrder group.
inline Bytes Group(uint32_t type, std::initializer_list<uint16_t> indices) {
  // Layout: a 4-byte little-endian type, a 2-byte length, then the 2-byte BBS indices. The length
  // counts itself but not the type, so two indices give 2 + 4 = 6 and a group of 10 bytes. Indices
  // are stored as given, which lets a test pass a disabled slot such as 0xFF03.
  Bytes g = {uint8_t(type), uint8_t(type >> 8), uint8_t(type >> 16), uint8_t(type >> 24)};
  Bytes rest = U16s({static_cast<uint16_t>(2 + 2 * indices.size())});
  g.insert(g.end(), rest.begin(), rest.end());
  Bytes ids = U16s(indices);
  g.insert(g.end(), ids.begin(), ids.end());
  return g;
}
// Nothing separates the parts: where the next group starts follows from the length of the one
// before it.
inline Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A BBS device path of a device type (no description).
inline host::DevicePath BbsPath(uint16_t type) {
  // After the type come two zero bytes of status flags and the terminator of an empty description
  // string.
  uint8_t body[5] = {uint8_t(type), uint8_t(type >> 8), 0, 0, 0};
  host::DevicePath path;
  path.Node(BBS_DEVICE_PATH, BBS_BBS_DP, body, sizeof(body));
  return path;
}

class LegacyTest : public bootopts_test::BootOptionsTest {
 protected:
  void SetUp() override {
    Start();
    ClearOptions();
    bios = std::make_unique<host::LegacyBios>(machine->hardware());
    ASSERT_EQ(bios->Install(machine->BootServices()), EFI_SUCCESS);
  }
  // CurrentLegacyGroup is a global that points into the boot option list, so it is cleared before
  // the base class tears down and cannot leak into the next test. The device paths are uninstalled
  // last, while paths still holds them; this uses machine after the base TearDown, which therefore
  // has to leave it alive.
  void TearDown() override {
    CurrentLegacyGroup = nullptr;
    bootopts_test::BootOptionsTest::TearDown();
    for (EFI_HANDLE h : handles) (void)machine->BootServices()->UninstallProtocolInterface(h, const_cast<EFI_GUID *>(&EFI_DEVICE_PATH_PROTOCOL_GUID), paths_of(h));
  }
  // A controller handle carrying `path`.
  EFI_HANDLE Controller(host::DevicePath path) {
    // The protocol database keeps the pointer from get(). A deque does not move its elements on
    // push_back, so paths installed earlier stay where they are.
    paths.push_back(std::move(path));
    EFI_HANDLE handle = nullptr;
    EXPECT_EQ(machine->BootServices()->InstallProtocolInterface(&handle, const_cast<EFI_GUID *>(&EFI_DEVICE_PATH_PROTOCOL_GUID),
                                                                EFI_NATIVE_INTERFACE, paths.back().get()),
              EFI_SUCCESS);
    // Pushed even when the install failed, so handles[i] and paths[i] belong together. paths_of
    // and the tests that read paths by number depend on this pairing, in order of the Controller
    // calls.
    handles.push_back(handle);
    return handle;
  }
  VOID *paths_of(EFI_HANDLE h) {
    for (size_t i = 0; i < handles.size(); ++i)
      if (handles[i] == h) return paths[i].get();
    return nullptr;
  }
  // An ATAPI controller path (channel, drive).
  static host::DevicePath AtapiPath(uint8_t secondary, uint8_t slave) {
    host::DevicePath p;
    p.Acpi(EFI_PNP_ID(0x0A03), 0).Pci(0x11, 0);
    // The last two bytes are the LUN. AtapiPath(1, 0) is the secondary master.
    uint8_t body[4] = {secondary, slave, 0, 0};
    p.Node(MESSAGING_DEVICE_PATH, MSG_ATAPI_DP, body, sizeof(body));
    return p;
  }
  void PutBbs(uint16_t number, uint16_t type, std::u16string_view description, uint32_t attributes = LOAD_OPTION_ACTIVE) {
    PutBoot(number, attributes, description, BbsPath(type));
  }
  void PutOrder(std::initializer_list<uint16_t> order) { Put(u"BootOrder", U16s(order)); }
  void PutLegacyOrder(const Bytes &data) { Put(u"LegacyDevOrder", data, testcommon::kLegacyDevOrderGuid); }
  Bytes LegacyOrder() { return Value(u"LegacyDevOrder", testcommon::kLegacyDevOrderGuid); }
  // A null name becomes readable text, so a missing name fails a comparison instead of being
  // dereferenced.
  static std::u16string Text(const CHAR16 *s) { return s == nullptr ? u"(null)" : std::u16string(reinterpret_cast<const char16_t *>(s)); }
  // The names of an option's legacy devices.
  std::vector<std::u16string> DeviceNames(uint16_t number) {
    std::vector<std::u16string> out;
    BOOT_OPTION *option = FindBootOption(number);
    // An unknown option and one without devices both give an empty list.
    if (option == nullptr || option->LegacyDevices == nullptr) return out;
    for (UINTN i = 0; i < option->LegacyDeviceCount; ++i) out.push_back(Text(option->LegacyDevices[i].Name));
    return out;
  }
  std::vector<uint16_t> DeviceIndices(uint16_t number) {
    std::vector<uint16_t> out;
    BOOT_OPTION *option = FindBootOption(number);
    if (option == nullptr || option->LegacyDevices == nullptr) return out;
    for (UINTN i = 0; i < option->LegacyDeviceCount; ++i) out.push_back(option->LegacyDevices[i].BbsIndex);
    return out;
  }

  std::unique_ptr<host::LegacyBios> bios;
  std::deque<host::DevicePath> paths;
  std::vector<EFI_HANDLE> handles;
};

}  // namespace legacy_test
