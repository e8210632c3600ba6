// A minimal boot-services table for the tests of the runtime, console, status
// code and hardware objects: pool, wait events and a small handle database,
// just the members those objects call. Only one may exist at a time.
#pragma once

#include <cstdlib>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <vector>

#include "uefi/boot_services.h"

namespace stub {

// Fills an EFI_BOOT_SERVICES table with static functions backed by ordinary containers, so an
// object under test can allocate pool, use wait events and publish protocols. The table's
// functions get no instance pointer and find their state through current_, so a stub must be alive
// for as long as anything calls the table. The counting accessors let a test see what an object
// has left behind. There is no TPL handling, and the one place that runs a notification is
// CheckEvent.
class BootServices {
 public:
  // The type decides how CheckEvent treats the event; signaled stays set until a successful check
  // clears it.
  struct Event {
    UINT32 type;
    EFI_EVENT_NOTIFY fn;
    VOID *context;
    bool signaled = false;
  };
  // The GUID is copied, but the interface pointer still belongs to whoever installed it.
  struct Entry {
    EFI_GUID guid;
    VOID *interface;
  };

  BootServices() {
    // Throwing from the constructor means no destructor runs, so current_ keeps pointing at the
    // first stub.
    if (current_ != nullptr) throw std::logic_error("one stub boot-services table at a time");
    current_ = this;
    table_.Hdr.Signature = EFI_BOOT_SERVICES_SIGNATURE;
    table_.Hdr.HeaderSize = sizeof(table_);
    // Members not set here stay null because table_ is value-initialized, so an object that calls
    // another service needs it added first.
    table_.AllocatePool = AllocatePool;
    table_.FreePool = FreePool;
    table_.CreateEvent = CreateEvent;
    table_.SignalEvent = SignalEvent;
    table_.CloseEvent = CloseEvent;
    table_.CheckEvent = CheckEvent;
    table_.HandleProtocol = HandleProtocol;
    table_.LocateProtocol = LocateProtocol;
    table_.InstallMultipleProtocolInterfaces = InstallMultiple;
    table_.UninstallMultipleProtocolInterfaces = UninstallMultiple;
  }
  ~BootServices() {
    // Frees the blocks the test did not; events and handle anchors go with their containers.
    for (void *p : pool_) std::free(p);
    current_ = nullptr;
  }

  EFI_BOOT_SERVICES *Table() { return &table_; }
  size_t LivePool() const { return pool_.size(); }
  size_t LiveEvents() const { return events_.size(); }
  // Null for an unknown handle. The pointer leads into handles_ and dies when the handle's last
  // protocol is removed.
  const std::vector<Entry> *Protocols(EFI_HANDLE h) const {
    auto it = handles_.find(h);
    return it == handles_.end() ? nullptr : &it->second;
  }
  size_t HandleCount() const { return handles_.size(); }

 private:
  // Valid only between a stub's construction and destruction.
  static BootServices &Self() { return *current_; }

  // The memory type is ignored; a size of 0 still asks for one byte, so the caller gets a block of
  // its own to free.
  static EFI_STATUS EFIAPI AllocatePool(EFI_MEMORY_TYPE, UINTN size, VOID **buffer) {
    if (buffer == nullptr) return EFI_INVALID_PARAMETER;
    *buffer = std::malloc(size == 0 ? 1 : size);
    Self().pool_.insert(*buffer);
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI FreePool(VOID *buffer) {
    // Erasing first means a pointer that is not live in pool_, such as one already freed, is
    // refused and never reaches std::free.
    if (Self().pool_.erase(buffer) == 0) return EFI_INVALID_PARAMETER;
    std::free(buffer);
    return EFI_SUCCESS;
  }
  // The TPL is dropped, as nothing here is ever queued.
  static EFI_STATUS EFIAPI CreateEvent(UINT32 type, EFI_TPL, EFI_EVENT_NOTIFY fn, VOID *context, EFI_EVENT *event) {
    if (event == nullptr) return EFI_INVALID_PARAMETER;
    auto e = std::make_unique<Event>(Event{type, fn, context});
    *event = e.get();
    // The event's address serves as its handle. std::move is only a cast, so e.get() still yields
    // the key before the assignment empties e.
    Self().events_[e.get()] = std::move(e);
    return EFI_SUCCESS;
  }
  // Looks the handle up by value without following it, so an unknown one gives nullptr.
  static Event *Find(EFI_EVENT event) {
    auto it = Self().events_.find(event);
    return it == Self().events_.end() ? nullptr : it->second.get();
  }
  static EFI_STATUS EFIAPI SignalEvent(EFI_EVENT event) {
    Event *e = Find(event);
    if (e == nullptr) return EFI_INVALID_PARAMETER;
    // Only sets the flag; the notification is not called, even for EVT_NOTIFY_SIGNAL.
    e->signaled = true;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI CloseEvent(EFI_EVENT event) {
    return Self().events_.erase(event) ? EFI_SUCCESS : EFI_INVALID_PARAMETER;
  }
  static EFI_STATUS EFIAPI CheckEvent(EFI_EVENT event) {
    Event *e = Find(event);
    if (e == nullptr) return EFI_INVALID_PARAMETER;
    if (e->type & EVT_NOTIFY_SIGNAL) return EFI_INVALID_PARAMETER;
    // Gives the notification a chance to call SignalEvent on this same event, which is why the
    // flag is read again on the next line. It is skipped when the event is already signalled.
    if (!e->signaled && (e->type & EVT_NOTIFY_WAIT) && e->fn != nullptr) e->fn(event, e->context);
    if (!e->signaled) return EFI_NOT_READY;
    // One signal satisfies one check.
    e->signaled = false;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI HandleProtocol(EFI_HANDLE handle, const EFI_GUID *guid, VOID **interface) {
    auto it = Self().handles_.find(handle);
    // An unknown handle is EFI_INVALID_PARAMETER, while a known one without the protocol is
    // EFI_UNSUPPORTED.
    if (it == Self().handles_.end() || guid == nullptr || interface == nullptr) return EFI_INVALID_PARAMETER;
    for (const auto &e : it->second)
      if (GuidEquals(e.guid, *guid)) {
        *interface = e.interface;
        return EFI_SUCCESS;
      }
    return EFI_UNSUPPORTED;
  }
  static EFI_STATUS EFIAPI LocateProtocol(const EFI_GUID *guid, VOID *, VOID **interface) {
    if (guid == nullptr || interface == nullptr) return EFI_INVALID_PARAMETER;
    // Walks order_ instead of the map, so the handle created first wins and the result does not
    // depend on pointer values.
    for (EFI_HANDLE h : Self().order_)
      for (const auto &e : Self().handles_[h])
        if (GuidEquals(e.guid, *guid)) {
          *interface = e.interface;
          return EFI_SUCCESS;
        }
    return EFI_NOT_FOUND;
  }
  static EFI_STATUS EFIAPI InstallMultiple(EFI_HANDLE *handle, ...) {
    if (handle == nullptr) return EFI_INVALID_PARAMETER;
    std::vector<Entry> add;
    // EFIAPI functions use the Microsoft calling convention on x86-64, so the GUID and interface
    // pairs, ended by a null GUID, need the matching va_list.
    __builtin_ms_va_list ap;
    __builtin_ms_va_start(ap, handle);
    while (EFI_GUID *g = __builtin_va_arg(ap, EFI_GUID *)) add.push_back({*g, __builtin_va_arg(ap, VOID *)});
    __builtin_ms_va_end(ap);
    BootServices &s = Self();
    if (*handle == nullptr) {
      // The int is there for its unique address, which becomes the new handle. It is kept until
      // the stub is destroyed, so a removed handle's value is not handed out again.
      s.anchors_.push_back(std::make_unique<int>(0));
      *handle = s.anchors_.back().get();
      s.order_.push_back(*handle);
    } else if (s.handles_.count(*handle) == 0) {
      return EFI_INVALID_PARAMETER;
    }
    auto &list = s.handles_[*handle];
    // Compares all the new GUIDs with the installed ones before inserting, so a refusal adds
    // nothing to the handle.
    for (const auto &a : add)
      for (const auto &e : list)
        if (GuidEquals(e.guid, a.guid)) return EFI_INVALID_PARAMETER;
    list.insert(list.end(), add.begin(), add.end());
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI UninstallMultiple(EFI_HANDLE handle, ...) {
    BootServices &s = Self();
    auto it = s.handles_.find(handle);
    if (it == s.handles_.end()) return EFI_INVALID_PARAMETER;
    std::vector<Entry> remove;
    __builtin_ms_va_list ap;
    __builtin_ms_va_start(ap, handle);
    while (EFI_GUID *g = __builtin_va_arg(ap, EFI_GUID *)) remove.push_back({*g, __builtin_va_arg(ap, VOID *)});
    __builtin_ms_va_end(ap);
    // Removal works on a copy: if one pair is missing, the return below leaves the handle as it
    // was, with none of the pairs removed.
    auto list = it->second;
    for (const auto &r : remove) {
      auto pos = list.begin();
      while (pos != list.end() && !(GuidEquals(pos->guid, r.guid) && pos->interface == r.interface)) ++pos;
      if (pos == list.end()) return EFI_INVALID_PARAMETER;
      list.erase(pos);
    }
    // A handle without protocols ceases to exist. It has to leave order_ as well, or
    // LocateProtocol would create an empty entry for it again.
    if (list.empty()) {
      s.handles_.erase(it);
      s.order_.remove(handle);
    } else {
      it->second = list;
    }
    return EFI_SUCCESS;
  }

  // Being inline, it can be defined in this header and still be one variable for the whole
  // program.
  static inline BootServices *current_ = nullptr;
  EFI_BOOT_SERVICES table_{};
  std::set<void *> pool_;
  std::map<EFI_EVENT, std::unique_ptr<Event>> events_;
  std::map<EFI_HANDLE, std::vector<Entry>> handles_;
  std::list<EFI_HANDLE> order_;
  std::vector<std::unique_ptr<int>> anchors_;
};

}  // namespace stub
