#include "fake_firmware.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/report_status.h"
#include "support/tables.h"

namespace supporttest {

FakeFirmware *FakeFirmware::current = nullptr;

namespace {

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

FakeFirmware::FakeFirmware() {
  current = this;
  bs.Hdr.Signature = EFI_BOOT_SERVICES_SIGNATURE;
  bs.AllocatePool = AllocatePool;
  bs.FreePool = FreePool;
  bs.CopyMem = CopyMem;
  bs.SetMem = SetMem;
  bs.HandleProtocol = HandleProtocol;
  bs.LocateProtocol = LocateProtocol;
  bs.ProtocolsPerHandle = ProtocolsPerHandle;
  bs.OpenProtocolInformation = OpenProtocolInformation;
  rt.Hdr.Signature = EFI_RUNTIME_SERVICES_SIGNATURE;
  rt.GetVariable = GetVariable;
  st.Hdr.Signature = EFI_SYSTEM_TABLE_SIGNATURE;
  st.BootServices = &bs;
  st.RuntimeServices = &rt;

  ForgetLibraryState();
  SupportLibraryInit(NewHandle(), &st);
}

FakeFirmware::~FakeFirmware() {
  for (void *p : live) std::free(p);
  ForgetLibraryState();
  current = nullptr;
}

EFI_HANDLE FakeFirmware::NewHandle() {
  handles_.push_back(0);
  return &handles_.back();
}

void FakeFirmware::Install(EFI_HANDLE handle, const EFI_GUID &guid, void *interface) {
  installed_.push_back({handle, guid, interface, {}});
}

void FakeFirmware::RecordOpen(EFI_HANDLE handle, const EFI_GUID &guid, EFI_HANDLE agent, EFI_HANDLE controller, UINT32 attributes) {
  Installed *entry = Find(handle, guid);
  ASSERT_NE(entry, nullptr) << "no such protocol on the handle";
  entry->opens.push_back({agent, controller, attributes, 1});
}

void FakeFirmware::SetVariable(const std::u16string &name, const EFI_GUID &guid, UINT32 attributes, std::vector<uint8_t> data) {
  for (auto &v : variables_)
    if (v.name == name && GuidEquals(v.guid, guid)) {
      v.attributes = attributes;
      v.data = std::move(data);
      return;
    }
  variables_.push_back({name, guid, attributes, std::move(data)});
}

void FakeFirmware::PublishConfiguration() {
  st.NumberOfTableEntries = configuration.size();
  st.ConfigurationTable = configuration.data();
}

FakeFirmware::Installed *FakeFirmware::Find(EFI_HANDLE handle, const EFI_GUID &guid) {
  for (auto &i : installed_)
    if (i.handle == handle && GuidEquals(i.guid, guid)) return &i;
  return nullptr;
}

void *FakeFirmware::Allocate(UINTN size) {
  ++allocations;
  if (failAllocation > 0 && --failAllocation == 0) return nullptr;
  // Never zero, so that a test sees whether the caller cleared the buffer.
  void *p = std::malloc(size == 0 ? 1 : size);
  std::memset(p, 0xA5, size);
  live.insert(p);
  return p;
}

EFI_STATUS EFIAPI FakeFirmware::AllocatePool(EFI_MEMORY_TYPE type, UINTN size, VOID **buffer) {
  current->poolTypes.push_back(type);
  void *p = current->Allocate(size);
  if (p == nullptr) return EFI_OUT_OF_RESOURCES;
  *buffer = p;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeFirmware::FreePool(VOID *buffer) {
  ++current->frees;
  if (current->live.erase(buffer) == 0) {
    ADD_FAILURE() << "FreePool of a buffer the pool did not hand out";
    return EFI_INVALID_PARAMETER;
  }
  std::free(buffer);
  return current->freeStatus;
}

VOID EFIAPI FakeFirmware::CopyMem(VOID *destination, const VOID *source, UINTN length) { std::memmove(destination, source, length); }

VOID EFIAPI FakeFirmware::SetMem(VOID *buffer, UINTN size, UINT8 value) { std::memset(buffer, value, size); }

EFI_STATUS EFIAPI FakeFirmware::HandleProtocol(EFI_HANDLE handle, const EFI_GUID *protocol, VOID **interface) {
  Installed *entry = current->Find(handle, *protocol);
  if (entry == nullptr) return EFI_UNSUPPORTED;
  *interface = entry->interface;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeFirmware::LocateProtocol(const EFI_GUID *protocol, VOID *, VOID **interface) {
  ++current->locateCalls;
  for (auto &i : current->installed_)
    if (GuidEquals(i.guid, *protocol)) {
      *interface = i.interface;
      return EFI_SUCCESS;
    }
  *interface = nullptr;
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI FakeFirmware::ProtocolsPerHandle(EFI_HANDLE handle, EFI_GUID ***buffer, UINTN *count) {
  std::vector<EFI_GUID *> guids;
  for (auto &i : current->installed_)
    if (i.handle == handle) guids.push_back(&i.guid);
  if (guids.empty()) return EFI_INVALID_PARAMETER;
  auto **out = static_cast<EFI_GUID **>(current->Allocate(guids.size() * sizeof(EFI_GUID *)));
  if (out == nullptr) return EFI_OUT_OF_RESOURCES;
  std::memcpy(out, guids.data(), guids.size() * sizeof(EFI_GUID *));
  *buffer = out;
  *count = guids.size();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeFirmware::OpenProtocolInformation(EFI_HANDLE handle, const EFI_GUID *protocol,
                                                         EFI_OPEN_PROTOCOL_INFORMATION_ENTRY **entries, UINTN *count) {
  ++current->openInformationCalls;
  Installed *entry = current->Find(handle, *protocol);
  if (entry == nullptr) return EFI_NOT_FOUND;
  UINTN bytes = entry->opens.size() * sizeof(EFI_OPEN_PROTOCOL_INFORMATION_ENTRY);
  auto *out = static_cast<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *>(current->Allocate(bytes));
  if (out == nullptr) return EFI_OUT_OF_RESOURCES;
  if (bytes != 0) std::memcpy(out, entry->opens.data(), bytes);
  *entries = out;
  *count = entry->opens.size();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FakeFirmware::GetVariable(const CHAR16 *name, const EFI_GUID *guid, UINT32 *attributes, UINTN *size, VOID *data) {
  FakeFirmware &fw = *current;
  if (fw.beforeGetVariable) fw.beforeGetVariable(fw.getVariableCalls);
  ++fw.getVariableCalls;
  if (fw.forcedGetVariable != EFI_SUCCESS) return fw.forcedGetVariable;
  if (name == nullptr || guid == nullptr || size == nullptr) return EFI_INVALID_PARAMETER;
  for (auto &v : fw.variables_) {
    if (v.name != name || !GuidEquals(v.guid, *guid)) continue;
    if (*size < v.data.size()) {
      *size = v.data.size();
      return EFI_BUFFER_TOO_SMALL;
    }
    if (data == nullptr) return EFI_INVALID_PARAMETER;
    std::memcpy(data, v.data.data(), v.data.size());
    *size = v.data.size();
    if (attributes != nullptr) *attributes = v.attributes;
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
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
