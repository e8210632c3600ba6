// The EFIAPI functions of the host boot-services table. Each reaches the one
// Platform of the process and hands the call to the object that owns it.
#include <cstring>
#include <utility>
#include <vector>

#include "platform/platform.h"

namespace host {
namespace {

Platform &P() { return Platform::Current(); }

// A list longer than this has lost its terminating NULL.
constexpr size_t kMaxInterfacePairs = 128;

EFI_TPL EFIAPI RaiseTPL(EFI_TPL tpl) { return P().events().Raise(tpl); }
VOID EFIAPI RestoreTPL(EFI_TPL tpl) { P().events().Restore(tpl); }

EFI_STATUS EFIAPI AllocatePages(EFI_ALLOCATE_TYPE type, EFI_MEMORY_TYPE memory_type, UINTN pages,
                                EFI_PHYSICAL_ADDRESS *memory) {
  return P().pool().AllocatePages(type, memory_type, pages, memory);
}
EFI_STATUS EFIAPI FreePages(EFI_PHYSICAL_ADDRESS memory, UINTN pages) { return P().pool().FreePages(memory, pages); }
EFI_STATUS EFIAPI GetMemoryMap(UINTN *size, EFI_MEMORY_DESCRIPTOR *map, UINTN *key, UINTN *descriptor_size,
                               UINT32 *version) {
  return P().GetMemoryMap(size, map, key, descriptor_size, version);
}
EFI_STATUS EFIAPI AllocatePool(EFI_MEMORY_TYPE type, UINTN size, VOID **buffer) {
  return P().pool().Allocate(type, size, buffer);
}
EFI_STATUS EFIAPI FreePool(VOID *buffer) { return P().pool().Free(buffer); }

EFI_STATUS EFIAPI CreateEvent(UINT32 type, EFI_TPL tpl, EFI_EVENT_NOTIFY notify, VOID *context, EFI_EVENT *event) {
  return P().events().Create(type, tpl, notify, context, nullptr, event);
}
EFI_STATUS EFIAPI CreateEventEx(UINT32 type, EFI_TPL tpl, EFI_EVENT_NOTIFY notify, const VOID *context,
                                const EFI_GUID *group, EFI_EVENT *event) {
  return P().events().Create(type, tpl, notify, context, group, event);
}
EFI_STATUS EFIAPI SetTimer(EFI_EVENT event, EFI_TIMER_DELAY type, UINT64 trigger) {
  return P().events().SetTimer(event, type, trigger);
}
EFI_STATUS EFIAPI WaitForEvent(UINTN count, EFI_EVENT *events, UINTN *index) {
  return P().events().Wait(count, events, index);
}
EFI_STATUS EFIAPI SignalEvent(EFI_EVENT event) { return P().events().Signal(event); }
EFI_STATUS EFIAPI CloseEvent(EFI_EVENT event) { return P().events().Close(event); }
EFI_STATUS EFIAPI CheckEvent(EFI_EVENT event) { return P().events().Check(event); }

EFI_STATUS EFIAPI InstallProtocolInterface(EFI_HANDLE *handle, const EFI_GUID *protocol, EFI_INTERFACE_TYPE type,
                                           VOID *interface) {
  return P().handles().Install(handle, protocol, type, interface);
}
EFI_STATUS EFIAPI ReinstallProtocolInterface(EFI_HANDLE handle, const EFI_GUID *protocol, VOID *old_interface,
                                             VOID *new_interface) {
  return P().handles().Reinstall(handle, protocol, old_interface, new_interface);
}
EFI_STATUS EFIAPI UninstallProtocolInterface(EFI_HANDLE handle, const EFI_GUID *protocol, VOID *interface) {
  return P().handles().Uninstall(handle, protocol, interface);
}
EFI_STATUS EFIAPI HandleProtocol(EFI_HANDLE handle, const EFI_GUID *protocol, VOID **interface) {
  return P().handles().HandleProtocol(handle, protocol, interface);
}
EFI_STATUS EFIAPI RegisterProtocolNotify(const EFI_GUID *protocol, EFI_EVENT event, VOID **registration) {
  return P().handles().RegisterNotify(protocol, event, registration);
}
EFI_STATUS EFIAPI LocateHandle(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *protocol, VOID *key, UINTN *size,
                               EFI_HANDLE *buffer) {
  return P().handles().LocateHandle(type, protocol, key, size, buffer);
}
EFI_STATUS EFIAPI LocateDevicePath(const EFI_GUID *protocol, EFI_DEVICE_PATH_PROTOCOL **path, EFI_HANDLE *device) {
  return P().handles().LocateDevicePath(protocol, path, device);
}
EFI_STATUS EFIAPI InstallConfigurationTable(const EFI_GUID *guid, VOID *table) {
  if (guid == nullptr) return EFI_INVALID_PARAMETER;
  return P().AddConfigurationTable(*guid, table);
}

EFI_STATUS EFIAPI LoadImage(BOOLEAN boot_policy, EFI_HANDLE parent, EFI_DEVICE_PATH_PROTOCOL *path, VOID *source,
                            UINTN size, EFI_HANDLE *image) {
  return P().images().Load(boot_policy, parent, path, source, size, image);
}
EFI_STATUS EFIAPI StartImage(EFI_HANDLE image, UINTN *exit_data_size, CHAR16 **exit_data) {
  return P().images().Start(image, exit_data_size, exit_data);
}
EFI_STATUS EFIAPI Exit(EFI_HANDLE image, EFI_STATUS status, UINTN exit_data_size, CHAR16 *exit_data) {
  return P().images().Exit(image, status, exit_data_size, exit_data);
}
EFI_STATUS EFIAPI UnloadImage(EFI_HANDLE image) { return P().images().Unload(image); }
EFI_STATUS EFIAPI ExitBootServices(EFI_HANDLE image, UINTN key) { return P().ExitBootServices(image, key); }

EFI_STATUS EFIAPI GetNextMonotonicCount(UINT64 *count) {
  if (count == nullptr) return EFI_INVALID_PARAMETER;
  *count = P().NextMonotonicCount();
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI Stall(UINTN microseconds) {
  P().clock().Advance(microseconds * 1000);
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI SetWatchdogTimer(UINTN timeout, UINT64 code, UINTN data_size, CHAR16 *data) {
  return P().SetWatchdogTimer(timeout, code, data_size, data);
}

EFI_STATUS EFIAPI ConnectController(EFI_HANDLE controller, EFI_HANDLE *drivers, EFI_DEVICE_PATH_PROTOCOL *remaining,
                                    BOOLEAN recursive) {
  return P().ConnectController(controller, drivers, remaining, recursive);
}
EFI_STATUS EFIAPI DisconnectController(EFI_HANDLE controller, EFI_HANDLE driver, EFI_HANDLE child) {
  return P().DisconnectController(controller, driver, child);
}

EFI_STATUS EFIAPI OpenProtocol(EFI_HANDLE handle, const EFI_GUID *protocol, VOID **interface, EFI_HANDLE agent,
                               EFI_HANDLE controller, UINT32 attributes) {
  return P().handles().Open(handle, protocol, interface, agent, controller, attributes);
}
EFI_STATUS EFIAPI CloseProtocol(EFI_HANDLE handle, const EFI_GUID *protocol, EFI_HANDLE agent, EFI_HANDLE controller) {
  return P().handles().Close(handle, protocol, agent, controller);
}
EFI_STATUS EFIAPI OpenProtocolInformation(EFI_HANDLE handle, const EFI_GUID *protocol,
                                          EFI_OPEN_PROTOCOL_INFORMATION_ENTRY **entries, UINTN *count) {
  return P().handles().OpenInformation(handle, protocol, entries, count);
}

EFI_STATUS EFIAPI ProtocolsPerHandle(EFI_HANDLE handle, EFI_GUID ***protocols, UINTN *count) {
  return P().handles().ProtocolsPerHandle(handle, protocols, count);
}
EFI_STATUS EFIAPI LocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *protocol, VOID *key, UINTN *count,
                                     EFI_HANDLE **buffer) {
  return P().handles().LocateHandleBuffer(type, protocol, key, count, buffer);
}
EFI_STATUS EFIAPI LocateProtocol(const EFI_GUID *protocol, VOID *registration, VOID **interface) {
  return P().handles().LocateProtocol(protocol, registration, interface);
}

using InterfacePairs = std::vector<std::pair<const EFI_GUID *, VOID *>>;

// Reads (GUID, interface) pairs up to the NULL GUID; false when the list does
// not end within kMaxInterfacePairs.
bool ReadPairs(__builtin_ms_va_list &args, InterfacePairs &pairs) {
  while (true) {
    auto *guid = __builtin_va_arg(args, const EFI_GUID *);
    if (guid == nullptr) return true;
    if (pairs.size() == kMaxInterfacePairs) return false;
    pairs.emplace_back(guid, __builtin_va_arg(args, VOID *));
  }
}

EFI_STATUS EFIAPI InstallMultipleProtocolInterfaces(EFI_HANDLE *handle, ...) {
  __builtin_ms_va_list args;
  __builtin_ms_va_start(args, handle);
  InterfacePairs pairs;
  bool ended = ReadPairs(args, pairs);
  __builtin_ms_va_end(args);
  if (!ended) {
    P().faults().Report(FaultKind::Handle, "InstallMultipleProtocolInterfaces: no NULL after " +
                                               std::to_string(kMaxInterfacePairs) + " pairs");
    return EFI_INVALID_PARAMETER;
  }
  return P().handles().InstallMultiple(handle, pairs);
}

EFI_STATUS EFIAPI UninstallMultipleProtocolInterfaces(EFI_HANDLE handle, ...) {
  __builtin_ms_va_list args;
  __builtin_ms_va_start(args, handle);
  InterfacePairs pairs;
  bool ended = ReadPairs(args, pairs);
  __builtin_ms_va_end(args);
  if (!ended) {
    P().faults().Report(FaultKind::Handle, "UninstallMultipleProtocolInterfaces: no NULL after " +
                                               std::to_string(kMaxInterfacePairs) + " pairs");
    return EFI_INVALID_PARAMETER;
  }
  return P().handles().UninstallMultiple(handle, pairs);
}

EFI_STATUS EFIAPI CalculateCrc32(const VOID *data, UINTN size, UINT32 *crc) {
  if (data == nullptr || size == 0 || crc == nullptr) return EFI_INVALID_PARAMETER;
  *crc = Crc32(data, size);
  return EFI_SUCCESS;
}

VOID EFIAPI CopyMem(VOID *destination, const VOID *source, UINTN length) {
  if (length != 0) std::memmove(destination, source, length);
}
VOID EFIAPI SetMem(VOID *buffer, UINTN size, UINT8 value) {
  if (size != 0) std::memset(buffer, value, size);
}

}  // namespace

void FillBootServices(EFI_BOOT_SERVICES *bs) {
  *bs = EFI_BOOT_SERVICES{};
  bs->Hdr.Signature = EFI_BOOT_SERVICES_SIGNATURE;
  bs->Hdr.Revision = EFI_2_70_SYSTEM_TABLE_REVISION;
  bs->Hdr.HeaderSize = sizeof(EFI_BOOT_SERVICES);
  bs->RaiseTPL = RaiseTPL;
  bs->RestoreTPL = RestoreTPL;
  bs->AllocatePages = AllocatePages;
  bs->FreePages = FreePages;
  bs->GetMemoryMap = GetMemoryMap;
  bs->AllocatePool = AllocatePool;
  bs->FreePool = FreePool;
  bs->CreateEvent = CreateEvent;
  bs->SetTimer = SetTimer;
  bs->WaitForEvent = WaitForEvent;
  bs->SignalEvent = SignalEvent;
  bs->CloseEvent = CloseEvent;
  bs->CheckEvent = CheckEvent;
  bs->InstallProtocolInterface = InstallProtocolInterface;
  bs->ReinstallProtocolInterface = ReinstallProtocolInterface;
  bs->UninstallProtocolInterface = UninstallProtocolInterface;
  bs->HandleProtocol = HandleProtocol;
  bs->Reserved = nullptr;
  bs->RegisterProtocolNotify = RegisterProtocolNotify;
  bs->LocateHandle = LocateHandle;
  bs->LocateDevicePath = LocateDevicePath;
  bs->InstallConfigurationTable = InstallConfigurationTable;
  bs->LoadImage = LoadImage;
  bs->StartImage = StartImage;
  bs->Exit = Exit;
  bs->UnloadImage = UnloadImage;
  bs->ExitBootServices = ExitBootServices;
  bs->GetNextMonotonicCount = GetNextMonotonicCount;
  bs->Stall = Stall;
  bs->SetWatchdogTimer = SetWatchdogTimer;
  bs->ConnectController = ConnectController;
  bs->DisconnectController = DisconnectController;
  bs->OpenProtocol = OpenProtocol;
  bs->CloseProtocol = CloseProtocol;
  bs->OpenProtocolInformation = OpenProtocolInformation;
  bs->ProtocolsPerHandle = ProtocolsPerHandle;
  bs->LocateHandleBuffer = LocateHandleBuffer;
  bs->LocateProtocol = LocateProtocol;
  bs->InstallMultipleProtocolInterfaces = InstallMultipleProtocolInterfaces;
  bs->UninstallMultipleProtocolInterfaces = UninstallMultipleProtocolInterfaces;
  bs->CalculateCrc32 = CalculateCrc32;
  bs->CopyMem = CopyMem;
  bs->SetMem = SetMem;
  bs->CreateEventEx = CreateEventEx;
  bs->Hdr.CRC32 = 0;
  bs->Hdr.CRC32 = Crc32(bs, bs->Hdr.HeaderSize);
}

}  // namespace host
