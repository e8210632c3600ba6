#include "platform/boot/handles.h"

#include <algorithm>
#include <cstring>

namespace host {

struct HandleDatabase::Protocol {
  EFI_GUID guid;
  VOID *interface;
  std::vector<OpenRecord> opens;
};

struct HandleDatabase::Handle {
  uint64_t serial;
  bool live = true;
  std::vector<std::unique_ptr<Protocol>> protocols;  // in install order
};

// A RegisterProtocolNotify registration: the handles that received the
// protocol since registering, each handed out once by LocateHandle
// (ByRegisterNotify) or LocateProtocol.
struct HandleDatabase::Registration {
  EFI_GUID guid;
  EFI_EVENT event;
  bool active = true;
  std::deque<Handle *> fresh;
};

namespace {

constexpr UINT32 kDriverOpens = EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE;
constexpr UINT32 kTransientOpens =
    EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL | EFI_OPEN_PROTOCOL_GET_PROTOCOL | EFI_OPEN_PROTOCOL_TEST_PROTOCOL;

UINT16 NodeLength(const EFI_DEVICE_PATH_PROTOCOL *n) { return UINT16(n->Length[0] | (n->Length[1] << 8)); }

bool IsEndEntire(const EFI_DEVICE_PATH_PROTOCOL *n) {
  return n->Type == END_DEVICE_PATH_TYPE && n->SubType == END_ENTIRE_DEVICE_PATH_SUBTYPE;
}

// Offsets at which the nodes of a well-formed path start, the end node included.
std::vector<size_t> NodeOffsets(const EFI_DEVICE_PATH_PROTOCOL *path, size_t bytes) {
  std::vector<size_t> out;
  size_t off = 0;
  while (off < bytes) {
    out.push_back(off);
    off += NodeLength(reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(reinterpret_cast<const uint8_t *>(path) + off));
  }
  return out;
}

}  // namespace

size_t DevicePathBytes(const EFI_DEVICE_PATH_PROTOCOL *path, size_t limit) {
  if (path == nullptr) return 0;
  size_t total = 0;
  auto *p = reinterpret_cast<const uint8_t *>(path);
  while (total + sizeof(EFI_DEVICE_PATH_PROTOCOL) <= limit) {
    auto *n = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(p + total);
    UINT16 len = NodeLength(n);
    if (len < sizeof(EFI_DEVICE_PATH_PROTOCOL) || total + len > limit) return 0;
    total += len;
    if (IsEndEntire(n)) return total;
  }
  return 0;
}

HandleDatabase::HandleDatabase(Events &events, Pool &pool, Faults &faults)
    : events_(events), pool_(pool), faults_(faults) {}

HandleDatabase::~HandleDatabase() = default;

// ---- Lookup helpers -------------------------------------------------------

HandleDatabase::Handle *HandleDatabase::Valid(EFI_HANDLE handle) const {
  if (handle == nullptr) return nullptr;
  auto it = by_address_.find(handle);
  if (it == by_address_.end() || !it->second->live) return nullptr;
  return it->second;
}

HandleDatabase::Protocol *HandleDatabase::Find(Handle *h, const EFI_GUID &guid) const {
  for (auto &p : h->protocols)
    if (GuidEquals(p->guid, guid)) return p.get();
  return nullptr;
}

bool HandleDatabase::IsHandle(EFI_HANDLE handle) const { return Valid(handle) != nullptr; }

std::vector<EFI_HANDLE> HandleDatabase::Handles() const { return {live_.begin(), live_.end()}; }

std::vector<EFI_HANDLE> HandleDatabase::HandlesWith(const EFI_GUID &protocol) const {
  std::vector<EFI_HANDLE> out;
  for (Handle *h : live_)
    if (Find(h, protocol)) out.push_back(h);
  return out;
}

bool HandleDatabase::Has(EFI_HANDLE handle, const EFI_GUID &protocol) const {
  Handle *h = Valid(handle);
  return h != nullptr && Find(h, protocol) != nullptr;
}

VOID *HandleDatabase::InterfaceOf(EFI_HANDLE handle, const EFI_GUID &protocol) const {
  Handle *h = Valid(handle);
  Protocol *p = h ? Find(h, protocol) : nullptr;
  return p ? p->interface : nullptr;
}

std::vector<EFI_GUID> HandleDatabase::ProtocolsOn(EFI_HANDLE handle) const {
  std::vector<EFI_GUID> out;
  if (Handle *h = Valid(handle))
    for (auto &p : h->protocols) out.push_back(p->guid);
  return out;
}

std::vector<OpenRecord> HandleDatabase::Opens(EFI_HANDLE handle, const EFI_GUID &protocol) const {
  Handle *h = Valid(handle);
  Protocol *p = h ? Find(h, protocol) : nullptr;
  return p ? p->opens : std::vector<OpenRecord>{};
}

EFI_HANDLE HandleDatabase::FindInterface(const EFI_GUID &protocol, const VOID *interface) const {
  for (Handle *h : live_)
    if (Protocol *p = Find(h, protocol); p && p->interface == interface) return h;
  return nullptr;
}

std::vector<EFI_GUID> HandleDatabase::NullInstalls() const {
  std::vector<EFI_GUID> out;
  for (const auto &e : log_)
    if (e.kind == ProtocolLogEntry::Install && e.interface == nullptr) out.push_back(e.guid);
  return out;
}

bool HandleDatabase::WasInstalled(const EFI_GUID &protocol) const {
  for (const auto &e : log_)
    if (e.kind != ProtocolLogEntry::Uninstall && GuidEquals(e.guid, protocol)) return true;
  return false;
}

// ---- Changes --------------------------------------------------------------

void HandleDatabase::AddProtocol(Handle *h, const EFI_GUID &guid, VOID *interface) {
  auto p = std::make_unique<Protocol>();
  p->guid = guid;
  p->interface = interface;
  h->protocols.push_back(std::move(p));
  log_.push_back({ProtocolLogEntry::Install, guid, h, interface, nullptr});
}

void HandleDatabase::RemoveProtocol(Handle *h, Protocol *p) {
  log_.push_back({ProtocolLogEntry::Uninstall, p->guid, h, p->interface, nullptr});
  auto &v = h->protocols;
  v.erase(std::remove_if(v.begin(), v.end(), [p](const std::unique_ptr<Protocol> &q) { return q.get() == p; }), v.end());
}

// As in UEFI, a handle without protocols is freed: no registration hands it
// out any more and its address stops being a handle.
void HandleDatabase::DropIfEmpty(Handle *h) {
  if (!h->protocols.empty()) return;
  h->live = false;
  live_.erase(std::remove(live_.begin(), live_.end(), h), live_.end());
  for (auto &r : registrations_) r->fresh.erase(std::remove(r->fresh.begin(), r->fresh.end(), h), r->fresh.end());
  by_address_.erase(h);
  all_.erase(std::remove_if(all_.begin(), all_.end(), [h](const std::unique_ptr<Handle> &k) { return k.get() == h; }), all_.end());
}

void HandleDatabase::Notify(Handle *h, const EFI_GUID &guid) {
  for (size_t i = 0; i < registrations_.size(); ++i) {
    Registration *r = registrations_[i].get();
    if (!r->active || !GuidEquals(r->guid, guid)) continue;
    if (!events_.IsOpen(r->event)) {
      r->active = false;  // its event was closed: the registration went with it
      continue;
    }
    if (std::find(r->fresh.begin(), r->fresh.end(), h) == r->fresh.end()) r->fresh.push_back(h);
    events_.Signal(r->event);
  }
}

// Protocols opened by a driver or exclusively, or by a child controller, keep
// their protocol in place; the other opens are dropped with it.
EFI_STATUS HandleDatabase::CheckRemovable(Handle *, Protocol *p) const {
  for (const auto &o : p->opens)
    if ((o.attributes & kTransientOpens) == 0) return EFI_ACCESS_DENIED;
  return EFI_SUCCESS;
}

EFI_STATUS HandleDatabase::Install(EFI_HANDLE *handle, const EFI_GUID *protocol, EFI_INTERFACE_TYPE type,
                                   VOID *interface) {
  if (handle == nullptr || protocol == nullptr || type != EFI_NATIVE_INTERFACE) return EFI_INVALID_PARAMETER;
  Handle *h = nullptr;
  if (*handle != nullptr) {
    h = Valid(*handle);
    if (h == nullptr) return EFI_INVALID_PARAMETER;
    if (Find(h, *protocol)) return EFI_INVALID_PARAMETER;
  }
  if (h == nullptr) {
    auto fresh = std::make_unique<Handle>();
    fresh->serial = ++serial_;
    h = fresh.get();
    all_.push_back(std::move(fresh));
    live_.push_back(h);
    by_address_[h] = h;
    *handle = h;
  }
  AddProtocol(h, *protocol, interface);
  Notify(h, *protocol);
  return EFI_SUCCESS;
}

EFI_STATUS HandleDatabase::Uninstall(EFI_HANDLE handle, const EFI_GUID *protocol, VOID *interface) {
  Handle *h = Valid(handle);
  if (h == nullptr || protocol == nullptr) return EFI_INVALID_PARAMETER;
  Protocol *p = Find(h, *protocol);
  if (p == nullptr || p->interface != interface) return EFI_NOT_FOUND;
  if (EFI_STATUS s = CheckRemovable(h, p); EFI_ERROR(s)) return s;
  RemoveProtocol(h, p);
  DropIfEmpty(h);
  return EFI_SUCCESS;
}

EFI_STATUS HandleDatabase::Reinstall(EFI_HANDLE handle, const EFI_GUID *protocol, VOID *old_interface,
                                     VOID *new_interface) {
  Handle *h = Valid(handle);
  if (h == nullptr || protocol == nullptr) return EFI_INVALID_PARAMETER;
  Protocol *p = Find(h, *protocol);
  if (p == nullptr || p->interface != old_interface) return EFI_NOT_FOUND;
  if (EFI_STATUS s = CheckRemovable(h, p); EFI_ERROR(s)) return s;
  p->interface = new_interface;
  log_.push_back({ProtocolLogEntry::Reinstall, *protocol, h, new_interface, old_interface});
  Notify(h, *protocol);
  return EFI_SUCCESS;
}

EFI_HANDLE HandleDatabase::ExactDevicePath(const EFI_DEVICE_PATH_PROTOCOL *path) const {
  size_t bytes = DevicePathBytes(path);
  if (bytes == 0) return nullptr;
  for (Handle *h : live_) {
    auto *dp = static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(InterfaceOf(h, EFI_DEVICE_PATH_PROTOCOL_GUID));
    if (dp && DevicePathBytes(dp) == bytes && std::memcmp(dp, path, bytes) == 0) return h;
  }
  return nullptr;
}

EFI_STATUS HandleDatabase::InstallMultiple(EFI_HANDLE *handle,
                                           const std::vector<std::pair<const EFI_GUID *, VOID *>> &pairs) {
  if (handle == nullptr) return EFI_INVALID_PARAMETER;
  Handle *h = nullptr;
  if (*handle != nullptr && (h = Valid(*handle)) == nullptr) return EFI_INVALID_PARAMETER;
  // Everything is checked before anything is installed, so a failure leaves
  // the database as it was.
  for (size_t i = 0; i < pairs.size(); ++i) {
    const EFI_GUID &g = *pairs[i].first;
    for (size_t j = 0; j < i; ++j)
      if (GuidEquals(*pairs[j].first, g)) return EFI_INVALID_PARAMETER;
    if (h && Find(h, g)) return EFI_INVALID_PARAMETER;
    if (GuidEquals(g, EFI_DEVICE_PATH_PROTOCOL_GUID) && pairs[i].second &&
        ExactDevicePath(static_cast<EFI_DEVICE_PATH_PROTOCOL *>(pairs[i].second)) != nullptr)
      return EFI_ALREADY_STARTED;
  }
  // Notifications run once every interface is in place.
  EFI_TPL old = events_.Raise(std::max(events_.Current(), TPL_NOTIFY));
  EFI_HANDLE target = *handle;
  for (const auto &[g, iface] : pairs) Install(&target, g, EFI_NATIVE_INTERFACE, iface);
  events_.Restore(old);
  *handle = target;
  return EFI_SUCCESS;
}

EFI_STATUS HandleDatabase::UninstallMultiple(EFI_HANDLE handle,
                                             const std::vector<std::pair<const EFI_GUID *, VOID *>> &pairs) {
  Handle *h = Valid(handle);
  if (h == nullptr) return EFI_INVALID_PARAMETER;
  for (size_t i = 0; i < pairs.size(); ++i) {
    Protocol *p = Find(h, *pairs[i].first);
    if (p == nullptr || p->interface != pairs[i].second || EFI_ERROR(CheckRemovable(h, p)))
      return EFI_INVALID_PARAMETER;
    for (size_t j = 0; j < i; ++j)
      if (GuidEquals(*pairs[j].first, *pairs[i].first)) return EFI_INVALID_PARAMETER;
  }
  for (const auto &[g, iface] : pairs) RemoveProtocol(h, Find(h, *g));
  DropIfEmpty(h);
  return EFI_SUCCESS;
}

void HandleDatabase::CloseAllBy(EFI_HANDLE agent) {
  for (Handle *h : live_)
    for (auto &p : h->protocols) {
      auto &o = p->opens;
      o.erase(std::remove_if(o.begin(), o.end(), [agent](const OpenRecord &r) { return r.agent == agent; }), o.end());
    }
}

void HandleDatabase::ForceRemove(EFI_HANDLE handle, const EFI_GUID &protocol) {
  Handle *h = Valid(handle);
  Protocol *p = h ? Find(h, protocol) : nullptr;
  if (p == nullptr) return;
  RemoveProtocol(h, p);
  DropIfEmpty(h);
}

// ---- Opening --------------------------------------------------------------

EFI_STATUS HandleDatabase::HandleProtocol(EFI_HANDLE handle, const EFI_GUID *protocol, VOID **interface) {
  if (protocol == nullptr || interface == nullptr) return EFI_INVALID_PARAMETER;
  *interface = nullptr;
  Handle *h = Valid(handle);
  if (h == nullptr) return EFI_INVALID_PARAMETER;
  Protocol *p = Find(h, *protocol);
  if (p == nullptr) return EFI_UNSUPPORTED;
  *interface = p->interface;
  return EFI_SUCCESS;
}

EFI_STATUS HandleDatabase::Open(EFI_HANDLE handle, const EFI_GUID *protocol, VOID **interface, EFI_HANDLE agent,
                                EFI_HANDLE controller, UINT32 attributes) {
  if (protocol == nullptr) return EFI_INVALID_PARAMETER;
  if (attributes != EFI_OPEN_PROTOCOL_TEST_PROTOCOL) {
    if (interface == nullptr) return EFI_INVALID_PARAMETER;
    *interface = nullptr;
  }
  Handle *h = Valid(handle);
  if (h == nullptr) return EFI_INVALID_PARAMETER;
  switch (attributes) {
    case EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL:
    case EFI_OPEN_PROTOCOL_GET_PROTOCOL:
    case EFI_OPEN_PROTOCOL_TEST_PROTOCOL:
      break;
    case EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER:
      if (!Valid(agent) || !Valid(controller) || controller == handle) return EFI_INVALID_PARAMETER;
      break;
    case EFI_OPEN_PROTOCOL_BY_DRIVER:
    case EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_EXCLUSIVE:
      if (!Valid(agent) || !Valid(controller)) return EFI_INVALID_PARAMETER;
      break;
    case EFI_OPEN_PROTOCOL_EXCLUSIVE:
      if (!Valid(agent)) return EFI_INVALID_PARAMETER;
      break;
    default:
      return EFI_INVALID_PARAMETER;
  }
  Protocol *p = Find(h, *protocol);
  if (p == nullptr) return EFI_UNSUPPORTED;
  if (attributes == EFI_OPEN_PROTOCOL_TEST_PROTOCOL) return EFI_SUCCESS;

  bool by_driver = false, exclusive = false, exact_exclusive = false;
  for (auto &o : p->opens) {
    bool exact = o.agent == agent && o.attributes == attributes && o.controller == controller;
    if (o.attributes & EFI_OPEN_PROTOCOL_BY_DRIVER) {
      by_driver = true;
      if (exact) {
        *interface = p->interface;
        return EFI_ALREADY_STARTED;
      }
    }
    if (o.attributes & EFI_OPEN_PROTOCOL_EXCLUSIVE) {
      exclusive = true;
      exact_exclusive |= exact;
    } else if (exact && (attributes & kDriverOpens) == 0) {
      ++o.count;
      *interface = p->interface;
      return EFI_SUCCESS;
    }
  }
  if (attributes & kDriverOpens) {
    if (exclusive) {
      if (exact_exclusive) *interface = p->interface;
      return exact_exclusive ? EFI_ALREADY_STARTED : EFI_ACCESS_DENIED;
    }
    // Another driver holds it. Firmware would try to disconnect that driver
    // for an exclusive open; the host platform manages no drivers, so the
    // request is refused.
    if (by_driver) return EFI_ACCESS_DENIED;
  }
  p->opens.push_back({agent, controller, attributes, 1});
  *interface = p->interface;
  return EFI_SUCCESS;
}

EFI_STATUS HandleDatabase::Close(EFI_HANDLE handle, const EFI_GUID *protocol, EFI_HANDLE agent, EFI_HANDLE controller) {
  Handle *h = Valid(handle);
  if (h == nullptr || protocol == nullptr || !Valid(agent)) return EFI_INVALID_PARAMETER;
  if (controller != nullptr && !Valid(controller)) return EFI_INVALID_PARAMETER;
  Protocol *p = Find(h, *protocol);
  if (p == nullptr) return EFI_NOT_FOUND;
  auto &o = p->opens;
  auto it = std::remove_if(o.begin(), o.end(),
                           [&](const OpenRecord &r) { return r.agent == agent && r.controller == controller; });
  if (it == o.end()) return EFI_NOT_FOUND;
  o.erase(it, o.end());
  return EFI_SUCCESS;
}

EFI_STATUS HandleDatabase::OpenInformation(EFI_HANDLE handle, const EFI_GUID *protocol,
                                           EFI_OPEN_PROTOCOL_INFORMATION_ENTRY **entries, UINTN *count) {
  Handle *h = Valid(handle);
  if (h == nullptr || protocol == nullptr || entries == nullptr || count == nullptr) return EFI_INVALID_PARAMETER;
  Protocol *p = Find(h, *protocol);
  if (p == nullptr) return EFI_NOT_FOUND;
  VOID *buf = nullptr;
  size_t n = p->opens.size();
  if (EFI_STATUS s = pool_.Allocate(EfiBootServicesData, n * sizeof(EFI_OPEN_PROTOCOL_INFORMATION_ENTRY), &buf);
      EFI_ERROR(s))
    return EFI_OUT_OF_RESOURCES;
  auto *out = static_cast<EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *>(buf);
  for (size_t i = 0; i < n; ++i)
    out[i] = {p->opens[i].agent, p->opens[i].controller, p->opens[i].attributes, p->opens[i].count};
  *entries = out;
  *count = n;
  return EFI_SUCCESS;
}

EFI_STATUS HandleDatabase::ProtocolsPerHandle(EFI_HANDLE handle, EFI_GUID ***protocols, UINTN *count) {
  Handle *h = Valid(handle);
  if (h == nullptr || protocols == nullptr || count == nullptr) return EFI_INVALID_PARAMETER;
  VOID *buf = nullptr;
  size_t n = h->protocols.size();
  if (EFI_ERROR(pool_.Allocate(EfiBootServicesData, n * sizeof(EFI_GUID *), &buf))) return EFI_OUT_OF_RESOURCES;
  auto *out = static_cast<EFI_GUID **>(buf);
  for (size_t i = 0; i < n; ++i) out[i] = &h->protocols[i]->guid;
  *protocols = out;
  *count = n;
  return EFI_SUCCESS;
}

// ---- Notifications and searches -------------------------------------------

EFI_STATUS HandleDatabase::RegisterNotify(const EFI_GUID *protocol, EFI_EVENT event, VOID **registration) {
  if (protocol == nullptr || registration == nullptr) return EFI_INVALID_PARAMETER;
  if (event == nullptr) {
    // A null event cancels the registration given.
    Registration *r = FindRegistration(*registration);
    if (r == nullptr) return EFI_NOT_FOUND;
    r->active = false;
    return EFI_SUCCESS;
  }
  if (!events_.IsOpen(event)) return EFI_INVALID_PARAMETER;
  auto r = std::make_unique<Registration>();
  r->guid = *protocol;
  r->event = event;
  // As in firmware, the interfaces already installed are new for a fresh
  // registration: a driver that signals its event once at registration
  // finds them through ByRegisterNotify.
  for (Handle *h : live_)
    if (Find(h, *protocol)) r->fresh.push_back(h);
  *registration = r.get();
  registrations_.push_back(std::move(r));
  return EFI_SUCCESS;
}

HandleDatabase::Registration *HandleDatabase::FindRegistration(VOID *key) const {
  for (const auto &r : registrations_)
    if (r.get() == key && r->active) return r.get();
  return nullptr;
}

HandleDatabase::Handle *HandleDatabase::NextRegistered(Registration *reg, bool consume) {
  while (!reg->fresh.empty()) {
    Handle *h = reg->fresh.front();
    if (h->live && Find(h, reg->guid)) {
      if (consume) reg->fresh.pop_front();
      return h;
    }
    reg->fresh.pop_front();  // gone again before anyone asked
  }
  return nullptr;
}

std::vector<HandleDatabase::Handle *> HandleDatabase::Matching(EFI_LOCATE_SEARCH_TYPE type,
                                                               const EFI_GUID *protocol) const {
  std::vector<Handle *> out;
  for (Handle *h : live_)
    if (type == AllHandles || Find(h, *protocol)) out.push_back(h);
  return out;
}

EFI_STATUS HandleDatabase::LocateHandle(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *protocol, VOID *key,
                                        UINTN *buffer_size, EFI_HANDLE *buffer) {
  if (buffer_size == nullptr) return EFI_INVALID_PARAMETER;
  std::vector<Handle *> found;
  Registration *reg = nullptr;
  switch (type) {
    case AllHandles:
      found = Matching(type, nullptr);
      break;
    case ByProtocol:
      if (protocol == nullptr) return EFI_INVALID_PARAMETER;
      found = Matching(type, protocol);
      break;
    case ByRegisterNotify:
      reg = FindRegistration(key);
      if (reg == nullptr) return EFI_INVALID_PARAMETER;
      if (Handle *h = NextRegistered(reg, false)) found.push_back(h);
      break;
    default:
      return EFI_INVALID_PARAMETER;
  }
  if (found.empty()) return EFI_NOT_FOUND;
  UINTN need = found.size() * sizeof(EFI_HANDLE);
  if (*buffer_size < need) {
    *buffer_size = need;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  if (reg) NextRegistered(reg, true);
  for (size_t i = 0; i < found.size(); ++i) buffer[i] = found[i];
  *buffer_size = need;
  return EFI_SUCCESS;
}

EFI_STATUS HandleDatabase::LocateHandleBuffer(EFI_LOCATE_SEARCH_TYPE type, const EFI_GUID *protocol, VOID *key,
                                              UINTN *count, EFI_HANDLE **buffer) {
  if (count == nullptr || buffer == nullptr) return EFI_INVALID_PARAMETER;
  *count = 0;
  *buffer = nullptr;
  UINTN size = 0;
  EFI_STATUS s = LocateHandle(type, protocol, key, &size, nullptr);
  if (s != EFI_BUFFER_TOO_SMALL) return s;
  VOID *mem = nullptr;
  if (EFI_ERROR(pool_.Allocate(EfiBootServicesData, size, &mem))) return EFI_OUT_OF_RESOURCES;
  s = LocateHandle(type, protocol, key, &size, static_cast<EFI_HANDLE *>(mem));
  if (EFI_ERROR(s)) {
    pool_.Free(mem);
    return s;
  }
  *buffer = static_cast<EFI_HANDLE *>(mem);
  *count = size / sizeof(EFI_HANDLE);
  return EFI_SUCCESS;
}

EFI_STATUS HandleDatabase::LocateProtocol(const EFI_GUID *protocol, VOID *registration, VOID **interface) {
  if (protocol == nullptr || interface == nullptr) return EFI_INVALID_PARAMETER;
  *interface = nullptr;
  if (registration != nullptr) {
    Registration *reg = FindRegistration(registration);
    Handle *h = reg ? NextRegistered(reg, true) : nullptr;
    if (h == nullptr) return EFI_NOT_FOUND;
    *interface = Find(h, reg->guid)->interface;
    return EFI_SUCCESS;
  }
  for (Handle *h : live_)
    if (Protocol *p = Find(h, *protocol)) {
      *interface = p->interface;
      return EFI_SUCCESS;
    }
  return EFI_NOT_FOUND;
}

EFI_STATUS HandleDatabase::LocateDevicePath(const EFI_GUID *protocol, EFI_DEVICE_PATH_PROTOCOL **path,
                                            EFI_HANDLE *device) {
  if (protocol == nullptr || path == nullptr || *path == nullptr || device == nullptr) return EFI_INVALID_PARAMETER;
  const EFI_DEVICE_PATH_PROTOCOL *source = *path;
  size_t source_bytes = DevicePathBytes(source);
  if (source_bytes == 0) return EFI_INVALID_PARAMETER;
  size_t source_size = source_bytes - sizeof(EFI_DEVICE_PATH_PROTOCOL);
  std::vector<size_t> boundaries = NodeOffsets(source, source_bytes);
  Handle *best = nullptr;
  size_t best_size = 0;
  for (Handle *h : live_) {
    if (!Find(h, *protocol)) continue;
    auto *dp = static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(InterfaceOf(h, EFI_DEVICE_PATH_PROTOCOL_GUID));
    size_t bytes = DevicePathBytes(dp);
    if (bytes == 0) continue;
    size_t size = bytes - sizeof(EFI_DEVICE_PATH_PROTOCOL);
    if (size > source_size || std::memcmp(source, dp, size) != 0) continue;
    // A prefix ends where a node of the source path begins.
    if (!std::binary_search(boundaries.begin(), boundaries.end(), size)) continue;
    if (best == nullptr || size > best_size) {
      best = h;
      best_size = size;
    }
  }
  if (best == nullptr) return EFI_NOT_FOUND;
  *device = best;
  *path = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(
      const_cast<uint8_t *>(reinterpret_cast<const uint8_t *>(source) + best_size));
  return EFI_SUCCESS;
}

}  // namespace host
