// A fresh host platform per test, with the boot services at hand.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"

inline bool operator==(const EFI_GUID &a, const EFI_GUID &b) { return GuidEquals(a, b); }

namespace host_test {

class BootTest : public ::testing::Test {
 protected:
  host::Platform platform;
  EFI_BOOT_SERVICES *bs = platform.BootServices();
  EFI_SYSTEM_TABLE *st = platform.SystemTable();

  // Creates an event, failing the test if that fails.
  EFI_EVENT Event(UINT32 type, EFI_TPL tpl = TPL_CALLBACK, EFI_EVENT_NOTIFY fn = nullptr, void *ctx = nullptr) {
    EFI_EVENT e = nullptr;
    EXPECT_EQ(bs->CreateEvent(type, tpl, fn, ctx, &e), EFI_SUCCESS);
    return e;
  }
  // Installs `iface` under `guid` on a new handle.
  EFI_HANDLE NewHandle(const EFI_GUID &guid, void *iface) {
    EFI_HANDLE h = nullptr;
    EXPECT_EQ(bs->InstallProtocolInterface(&h, &guid, EFI_NATIVE_INTERFACE, iface), EFI_SUCCESS);
    return h;
  }
};

// GUIDs for tests: distinct by their first field.
constexpr EFI_GUID TestGuid(UINT32 n) { return {n, 0x1234, 0x5678, {0x9a, 0xbc, 0xde, 0xf0, 0x11, 0x22, 0x33, 0x44}}; }

}  // namespace host_test
