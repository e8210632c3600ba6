// The handle and protocol database of the host boot services: handles with
// their protocol interfaces, open records (OpenProtocol's agents), protocol
// notifications with a cursor per registration, device path lookup, and a log
// of every install and removal.
//
// Handles are opaque pointers. A handle whose last protocol is removed is
// freed, as in UEFI: it is no longer valid (a later handle may get its
// address).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/boot/events.h"
#include "platform/boot/faults.h"
#include "platform/boot/boot_pool.h"
#include "uefi/boot_services.h"

namespace host {

struct ProtocolLogEntry {
  enum Kind { Install, Uninstall, Reinstall };
  Kind kind;
  EFI_GUID guid;
  EFI_HANDLE handle;
  VOID *interface;      // the new interface (the removed one for Uninstall)
  VOID *old_interface;  // Reinstall only
};

struct OpenRecord {
  EFI_HANDLE agent;
  EFI_HANDLE controller;
  UINT32 attributes;
  UINT32 count;
};

// Size in bytes of a device path up to and including its end node, or 0 when
// it is malformed (a node shorter than its header, or no end within `limit`).
size_t DevicePathBytes(const EFI_DEVICE_PATH_PROTOCOL *path, size_t limit = 64 * 1024);

class HandleDatabase {
 public:
  HandleDatabase(Events &events, Pool &pool, Faults &faults);
  ~HandleDatabase();
  HandleDatabase(const HandleDatabase &) = delete;
  HandleDatabase &operator=(const HandleDatabase &) = delete;

  // The boot services.
  EFI_STATUS Install(EFI_HANDLE *handle, const EFI_GUID *protocol, EFI_INTERFACE_TYPE type, VOID *interface);
  EFI_STATUS Uninstall(EFI_HANDLE handle, const EFI_GUID *protocol, VOID *interface);
  EFI_STATUS Reinstall(EFI_HANDLE handle, const EFI_GUID *protocol, VOID *old_interface, VOID *new_interface);
  // pairs: (GUID, interface) in order, without the terminating NULL.
  EFI_STATUS InstallMultiple(EFI_HANDLE *handle, const std::vector<std::pair<const EFI_GUID *, VOID *>> &pairs);
  EFI_STATUS UninstallMultiple(EFI_HANDLE handle, const std::vector<std::pair<const EFI_GUID *, VOID *>> &pairs);
  EFI_STATUS HandleProtocol(EFI_HANDLE handle, const EFI_GUID *protocol, VOID **interface);
  EFI_STATUS Open(EFI_HANDLE handle, const EFI_GUID *protocol, VOID **interface, EFI_HANDLE agent,
                  EFI_HANDLE controller, UINT32 attributes);
  EFI_STATUS Close(EFI_HANDLE handle, const EFI_GUID *protocol, EFI_HANDLE agent, EFI_HANDLE controller);
  EFI_STATUS OpenInformation(EFI_HANDLE handle, const EFI_GUID *protocol, EFI_OPEN_PROTOCOL_INFORMATION_ENTRY **entries,
                             UINTN *count);
  EFI_STATUS ProtocolsPerHandle(EFI_HANDLE handle, EFI_GUID ***protocols, UINTN *count);
  EFI_STATUS RegisterNotify(const EFI_GUID *protocol, EFI_EVENT event, VOID **registration);
  EFI_STATUS LocateHandle(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *protocol, VOID *key, UINTN *buffer_size,
                          EFI_HANDLE *buffer);
  EFI_STATUS LocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *protocol, VOID *key, UINTN *count,
                                EFI_HANDLE **buffer);
  EFI_STATUS LocateProtocol(const EFI_GUID *protocol, VOID *registration, VOID **interface);
  EFI_STATUS LocateDevicePath(const EFI_GUID *protocol, EFI_DEVICE_PATH_PROTOCOL **path, EFI_HANDLE *device);

  // Queries for tests (and the rest of the platform).
  bool IsHandle(EFI_HANDLE handle) const;
  std::vector<EFI_HANDLE> Handles() const;  // in creation order
  size_t HandleRecords() const { return all_.size(); }  // the handles the database holds
  std::vector<EFI_HANDLE> HandlesWith(const EFI_GUID &protocol) const;
  bool Has(EFI_HANDLE handle, const EFI_GUID &protocol) const;
  VOID *InterfaceOf(EFI_HANDLE handle, const EFI_GUID &protocol) const;  // nullptr when absent
  std::vector<EFI_GUID> ProtocolsOn(EFI_HANDLE handle) const;            // in install order
  std::vector<OpenRecord> Opens(EFI_HANDLE handle, const EFI_GUID &protocol) const;
  // The first handle that carries `protocol` with exactly `interface`.
  EFI_HANDLE FindInterface(const EFI_GUID &protocol, const VOID *interface) const;

  // The install log.
  const std::vector<ProtocolLogEntry> &Log() const { return log_; }
  void ClearLog() { log_.clear(); }
  // GUIDs installed with a null interface, in order (the driver's stage
  // announcements: a null interface installed on a new handle and removed).
  std::vector<EFI_GUID> NullInstalls() const;
  bool WasInstalled(const EFI_GUID &protocol) const;

  // Platform use: removes every open record made by `agent` (an unloaded image).
  void CloseAllBy(EFI_HANDLE agent);
  // Removes a protocol whatever opens it has (an image's own protocols on unload).
  void ForceRemove(EFI_HANDLE handle, const EFI_GUID &protocol);

 private:
  struct Protocol;
  struct Handle;
  struct Registration;

  Handle *Valid(EFI_HANDLE handle) const;
  Protocol *Find(Handle *h, const EFI_GUID &guid) const;
  EFI_STATUS CheckRemovable(Handle *h, Protocol *p) const;
  void AddProtocol(Handle *h, const EFI_GUID &guid, VOID *interface);
  void RemoveProtocol(Handle *h, Protocol *p);
  void Notify(Handle *h, const EFI_GUID &guid);
  void DropIfEmpty(Handle *h);
  std::vector<Handle *> Matching(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *protocol) const;
  Registration *FindRegistration(VOID *key) const;
  Handle *NextRegistered(Registration *reg, bool consume);
  EFI_HANDLE ExactDevicePath(const EFI_DEVICE_PATH_PROTOCOL *path) const;

  Events &events_;
  Pool &pool_;
  Faults &faults_;
  std::vector<std::unique_ptr<Handle>> all_;  // the handles that have protocols
  std::vector<Handle *> live_;                // in creation order
  std::unordered_map<const void *, Handle *> by_address_;
  std::vector<std::unique_ptr<Registration>> registrations_;
  std::vector<ProtocolLogEntry> log_;
  uint64_t serial_ = 0;
};

}  // namespace host
