#include "test_firmware.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "support/report_status.h"
#include "support/tables.h"

namespace supporttest {
namespace {

// The marker protocol that keeps a test's handles alive.
constexpr EFI_GUID kMarker = {0x5e0c4a31, 0x7d2b, 0x4f0e, {0x9a, 0x61, 0x3c, 0x44, 0x18, 0x2e, 0x90, 0x0b}};

// The library's globals as a freshly loaded driver has them.
void ForgetLibraryState() {
  gSupportImageHandle = nullptr;
  gSupportST = nullptr;
  gSupportBS = nullptr;
  gSupportRT = nullptr;
  gFreeAndClearBS = nullptr;
  gStatusCodeProtocol = nullptr;
}

}  // namespace

TestFirmware *TestFirmware::current_ = nullptr;

TestFirmware::TestFirmware() {
  current_ = this;
  rt_ = *runtime.Table();
  rt_.GetVariable = GetVariable;
  platform.SetRuntimeServices(&rt_);
  mark_ = platform.pool().Mark();
  allocations_at_start_ = platform.pool().Total().allocations;
  ForgetLibraryState();
  SupportLibraryInit(NewHandle(), platform.SystemTable());
}

TestFirmware::~TestFirmware() {
  host::RunReport report = platform.EndRun(mark_);
  EXPECT_TRUE(report.Clean()) << report.Text();
  ForgetLibraryState();
  current_ = nullptr;
}

EFI_HANDLE TestFirmware::NewHandle() {
  EFI_HANDLE handle = nullptr;
  EXPECT_EQ(platform.BootServices()->InstallProtocolInterface(&handle, &kMarker, EFI_NATIVE_INTERFACE, &marker_), EFI_SUCCESS);
  return handle;
}

void TestFirmware::Install(EFI_HANDLE handle, const EFI_GUID &guid, void *interface) {
  EXPECT_EQ(platform.BootServices()->InstallProtocolInterface(&handle, &guid, EFI_NATIVE_INTERFACE, interface), EFI_SUCCESS);
}

void TestFirmware::Uninstall(EFI_HANDLE handle, const EFI_GUID &guid, void *interface) {
  EXPECT_EQ(platform.BootServices()->UninstallProtocolInterface(handle, &guid, interface), EFI_SUCCESS);
}

void TestFirmware::Open(EFI_HANDLE handle, const EFI_GUID &guid, EFI_HANDLE agent, EFI_HANDLE controller, UINT32 attributes) {
  VOID *interface = nullptr;
  EXPECT_EQ(platform.BootServices()->OpenProtocol(handle, &guid, &interface, agent, controller, attributes), EFI_SUCCESS);
}

EFI_STATUS EFIAPI TestFirmware::GetVariable(const CHAR16 *name, const EFI_GUID *guid, UINT32 *attributes, UINTN *size, VOID *data) {
  TestFirmware &fw = *current_;
  if (fw.beforeGetVariable) fw.beforeGetVariable(fw.getVariableCalls);
  ++fw.getVariableCalls;
  if (fw.forcedGetVariable != EFI_SUCCESS) return fw.forcedGetVariable;
  return fw.runtime.Table()->GetVariable(name, guid, attributes, size, data);
}

std::string Narrow(const std::u16string &text) {
  std::string out;
  for (char16_t c : text) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", static_cast<unsigned>(c));
      out += escape;
    }
  }
  return out;
}

}  // namespace supporttest
