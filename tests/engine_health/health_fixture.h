// The driver started on the host machine with a keyboard (its boxes are
// answered by keys), and host drivers that publish driver health with a
// string package of their own.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/browser/driver_health.h"
#include "support/pool.h"
#include "tests/common/test_health_driver.h"
#include "tests/post_boxes/box_fixture.h"
#include "tools/hiipack/hiipack.h"

namespace health_test {

using Status = EFI_DRIVER_HEALTH_STATUS;
constexpr UINT32 kHealthy = EfiDriverHealthStatusHealthy;
constexpr UINT32 kRepair = EfiDriverHealthStatusRepairRequired;
constexpr UINT32 kConfigure = EfiDriverHealthStatusConfigurationRequired;
constexpr UINT32 kFailed = EfiDriverHealthStatusFailed;
constexpr UINT32 kReconnect = EfiDriverHealthStatusReconnectRequired;
constexpr UINT32 kReboot = EfiDriverHealthStatusRebootRequired;

constexpr EFI_GUID kPackageListGuid = {0x4ea17fff, 0x1111, 0x4d1e, {0x9a, 0x31, 0x5c, 0x70, 0x11, 0x2b, 0x6e, 0x90}};

// The drivers' messages: string i is "Message NN" (1..20); 30 and 31 are
// the disk's own texts.
inline std::vector<uint8_t> MessagePackages() {
  hiipack::StringPackage strings;
  strings.language = "en-US";
  for (EFI_STRING_ID i = 1; i <= 20; ++i) {
    char16_t text[] = u"Message 00";
    text[8] = static_cast<char16_t>(u'0' + i / 10);
    text[9] = static_cast<char16_t>(u'0' + i % 10);
    strings.strings[i] = text;
  }
  strings.strings[30] = u"Sector map rebuilt";
  strings.strings[31] = u"Check the cable";
  return hiipack::EncodePackageList(kPackageListGuid, {hiipack::EncodeStringPackage(strings)});
}

class HealthTest : public box_test::BoxTest {
 protected:
  void TearDown() override {
    FreeDriverHealthList();
    box_test::BoxTest::TearDown();
  }

  // A new driver with driver health (installed, its strings registered).
  host::TestHealthDriver &AddDriver(host::TestHealthDriver::Options options = {}) {
    options.tag = static_cast<uint32_t>(drivers.size());
    drivers.push_back(std::make_unique<host::TestHealthDriver>(machine->BootServices(), options));
    host::TestHealthDriver &d = *drivers.back();
    EXPECT_EQ(d.Install(), EFI_SUCCESS);
    EXPECT_EQ(d.RegisterPackages(MessagePackages()), EFI_SUCCESS);
    return d;
  }

  static std::u16string Take(CHAR16 *text) {
    std::u16string out = text != nullptr ? std::u16string(text) : u"<null>";
    FreeAndClear(&text);
    return out;
  }

  // The entries of the list as (controller, child, status).
  static std::vector<std::tuple<EFI_HANDLE, EFI_HANDLE, UINT32>> Entries() {
    std::vector<std::tuple<EFI_HANDLE, EFI_HANDLE, UINT32>> out;
    for (DRIVER_HEALTH_ENTRY *e = DriverHealthEntries; e != nullptr; e = e->Next)
      out.emplace_back(e->ControllerHandle, e->ChildHandle, e->HealthStatus);
    return out;
  }

  size_t LivePool() { return machine->platform().pool().Live(mark).size(); }

  std::vector<std::unique_ptr<host::TestHealthDriver>> drivers;
};

}  // namespace health_test
