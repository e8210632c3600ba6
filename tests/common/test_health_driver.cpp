/*
 * Plays a UEFI driver whose health answers a test scripts through controller entries. The
 * constructor wires the protocol tables, and Install publishes them on the driver handle.
 * RegisterPackages and the Add methods use that handle, so Install comes first. Protocol calls
 * enter through lambdas that recover the object and pass to its methods, which look up the entry
 * with Find. A successful repair rewrites the entry's state, so the next query reports the new
 * one.
 */
#include "tests/common/test_health_driver.h"

#include <cstring>

#include "platform/boot/device_path_builder.h"
#include "uefi/device_path.h"
#include "uefi/protocols/hii_database.h"

namespace host {
namespace {

// Only the first two GUID fields vary: tag 2 and number 1 give 0x4ea17002 and 0x0001. The number
// is cut to 16 bits, so device numbers repeat after 65536.
EFI_GUID TaggedGuid(uint32_t tag, uint32_t number) {
  return {0x4ea17000u + tag, static_cast<UINT16>(number), 0x4d1e, {0x9a, 0x31, 0x5c, 0x70, 0x11, 0x2b, 0x6e, 0x90}};
}

}  // namespace

TestHealthDriver::TestHealthDriver(EFI_BOOT_SERVICES *bs, Options options) : bs_(bs), options_(std::move(options)) {
  // The protocol functions are plain C pointers and their lambdas capture nothing. Each table is
  // the first member of its binding, so This is also the binding's address and leads to self.
  health_.self = this;
  health_.protocol.GetHealthStatus = [](EFI_DRIVER_HEALTH_PROTOCOL *This, EFI_HANDLE controller, EFI_HANDLE child,
                                        EFI_DRIVER_HEALTH_STATUS *status, EFI_DRIVER_HEALTH_HII_MESSAGE **messages,
                                        EFI_HII_HANDLE *form) EFIAPI -> EFI_STATUS {
    return reinterpret_cast<HealthBinding *>(This)->self->GetHealthStatus(controller, child, status, messages, form);
  };
  health_.protocol.Repair = [](EFI_DRIVER_HEALTH_PROTOCOL *This, EFI_HANDLE controller, EFI_HANDLE child,
                               EFI_DRIVER_HEALTH_REPAIR_NOTIFY) EFIAPI -> EFI_STATUS {
    return reinterpret_cast<HealthBinding *>(This)->self->Repair(controller, child);
  };
  name_.self = this;
  name_.protocol.GetDriverName = [](EFI_COMPONENT_NAME2_PROTOCOL *This, const CHAR8 *language, CHAR16 **name) EFIAPI -> EFI_STATUS {
    TestHealthDriver *self = reinterpret_cast<NameBinding *>(This)->self;
    // Recorded before the name check, so refused requests show up in the list too.
    self->name_languages_.push_back(language != nullptr ? reinterpret_cast<const char *>(language) : "<null>");
    if (self->options_.driver_name.empty()) return EFI_UNSUPPORTED;
    *name = const_cast<CHAR16 *>(self->options_.driver_name.c_str());
    return EFI_SUCCESS;
  };
  name_.protocol.GetControllerName = [](EFI_COMPONENT_NAME2_PROTOCOL *This, EFI_HANDLE controller, EFI_HANDLE child, const CHAR8 *language,
                                        CHAR16 **name) EFIAPI -> EFI_STATUS {
    TestHealthDriver *self = reinterpret_cast<NameBinding *>(This)->self;
    self->name_languages_.push_back(language != nullptr ? reinterpret_cast<const char *>(language) : "<null>");
    Controller *c = self->Find(controller, child);
    if (c == nullptr || c->name.empty()) return EFI_UNSUPPORTED;
    *name = const_cast<CHAR16 *>(c->name.c_str());
    return EFI_SUCCESS;
  };
}

EFI_STATUS TestHealthDriver::Install() {
  // A null handle makes the first install create a new one and store it here; the later installs
  // then add to that same handle.
  handle_ = options_.on_handle;
  EFI_STATUS status = bs_->InstallProtocolInterface(&handle_, &EFI_DRIVER_HEALTH_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &health_.protocol);
  if (EFI_ERROR(status)) return status;
  if (options_.component_name) {
    // Points into the option string itself, so languages must stay unchanged once this is set.
    name_.protocol.SupportedLanguages = reinterpret_cast<const CHAR8 *>(options_.languages.c_str());
    status = bs_->InstallProtocolInterface(&handle_, &EFI_COMPONENT_NAME2_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &name_.protocol);
    if (EFI_ERROR(status)) return status;
  }
  // A handle passed in on_handle already has its own path, so none is added there.
  if (options_.device_path && options_.on_handle == nullptr) {
    DevicePath path;
    path.Vendor(TaggedGuid(options_.tag, 0));
    // The interface is the raw pointer to these bytes, so they are kept in a member that outlives
    // the local builder. Number 0 is the driver's; devices count from 1.
    own_path_ = path.bytes();
    status = bs_->InstallProtocolInterface(&handle_, &EFI_DEVICE_PATH_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, own_path_.data());
  }
  return status;
}

EFI_STATUS TestHealthDriver::RegisterPackages(const std::vector<uint8_t> &package_list) {
  EFI_HII_DATABASE_PROTOCOL *db = nullptr;
  EFI_STATUS status = bs_->LocateProtocol(&EFI_HII_DATABASE_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&db));
  if (EFI_ERROR(status)) return status;
  // The returned HII handle stays in hii_, which queries read when they run, so entries may be
  // added before or after this call.
  return db->NewPackageList(db, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(package_list.data()), handle_, &hii_);
}

EFI_HANDLE TestHealthDriver::NewDeviceHandle() {
  DevicePath path;
  path.Vendor(TaggedGuid(options_.tag, next_device_++));
  paths_.push_back(path.bytes());
  EFI_HANDLE handle = nullptr;
  if (EFI_ERROR(bs_->InstallProtocolInterface(&handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, paths_.back().data())))
    return nullptr;
  return handle;
}

// handle_ is the agent of the open, which ties the controller to this driver in the handle
// database.
TestHealthDriver::Controller &TestHealthDriver::Add(EFI_HANDLE controller, EFI_HANDLE child, std::u16string name, UINT32 status) {
  Controller c;
  c.handle = controller;
  c.child = child;
  c.name = std::move(name);
  c.status = status;
  // The driver's open: by driver for its controller, for the child as its parent.
  VOID *iface = nullptr;
  (VOID)bs_->OpenProtocol(controller, &EFI_DEVICE_PATH_PROTOCOL_GUID, &iface, handle_, child != nullptr ? child : controller,
                          child != nullptr ? EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER : EFI_OPEN_PROTOCOL_BY_DRIVER);
  // A deque's push_back leaves references to existing elements valid, so entries handed out
  // earlier can still be scripted.
  controllers_.push_back(std::move(c));
  return controllers_.back();
}

TestHealthDriver::Controller &TestHealthDriver::AddController(std::u16string name, UINT32 status) {
  return Add(NewDeviceHandle(), nullptr, std::move(name), status);
}

TestHealthDriver::Controller &TestHealthDriver::AddChild(const Controller &parent, std::u16string name, UINT32 status) {
  return Add(parent.handle, NewDeviceHandle(), std::move(name), status);
}

// Both handles must match: a controller's own entry is found only with a null child, and a child
// only together with its parent.
TestHealthDriver::Controller *TestHealthDriver::Find(EFI_HANDLE controller, EFI_HANDLE child) {
  for (Controller &c : controllers_)
    if (c.handle == controller && c.child == child) return &c;
  return nullptr;
}

EFI_STATUS TestHealthDriver::GetHealthStatus(EFI_HANDLE controller, EFI_HANDLE child, EFI_DRIVER_HEALTH_STATUS *status,
                                             EFI_DRIVER_HEALTH_HII_MESSAGE **messages, EFI_HII_HANDLE *form) {
  // Logged before any check, so rejected queries count as calls.
  calls_.push_back({Call::Query, controller, child});
  if (status == nullptr) return EFI_INVALID_PARAMETER;
  if (messages != nullptr) *messages = nullptr;
  if (form != nullptr) *form = nullptr;
  // A null controller asks about the driver as a whole, which is answered from the options; a
  // child without a controller is invalid.
  if (controller == nullptr) {
    if (child != nullptr) return EFI_INVALID_PARAMETER;
    if (EFI_ERROR(options_.driver_query_status)) return options_.driver_query_status;
    *status = static_cast<EFI_DRIVER_HEALTH_STATUS>(options_.driver_status);
    return EFI_SUCCESS;
  }
  Controller *c = Find(controller, child);
  if (c == nullptr) return EFI_UNSUPPORTED;
  // Only an error code replaces the answer; a scripted success value falls through to the normal
  // path.
  if (c->query_status.has_value() && EFI_ERROR(*c->query_status)) return *c->query_status;
  *status = static_cast<EFI_DRIVER_HEALTH_STATUS>(c->status);
  if (messages != nullptr && !c->messages.empty()) {
    // One extra zeroed record ends the list: two messages take three records. The list comes from
    // pool, and the caller has to free it.
    const size_t bytes = (c->messages.size() + 1) * sizeof(EFI_DRIVER_HEALTH_HII_MESSAGE);
    VOID *list = nullptr;
    if (EFI_ERROR(bs_->AllocatePool(EfiBootServicesData, bytes, &list))) return EFI_OUT_OF_RESOURCES;
    std::memset(list, 0, bytes);
    auto *records = static_cast<EFI_DRIVER_HEALTH_HII_MESSAGE *>(list);
    for (size_t i = 0; i < c->messages.size(); ++i) {
      records[i].HiiHandle = hii_;
      records[i].StringId = c->messages[i];
      // The code is the message's index, so entries sharing a string id can still be told apart.
      records[i].MessageCode = i;
    }
    *messages = records;
  }
  if (form != nullptr && c->form) *form = hii_;
  return EFI_SUCCESS;
}

EFI_STATUS TestHealthDriver::Repair(EFI_HANDLE controller, EFI_HANDLE child) {
  calls_.push_back({Call::Repair, controller, child});
  Controller *c = Find(controller, child);
  if (c == nullptr) return EFI_UNSUPPORTED;
  // A failing repair leaves the state as it was and skips the hook.
  if (EFI_ERROR(c->repair_status)) return c->repair_status;
  c->status = c->status_after_repair;
  // Runs after the state change, so a query made from the hook already sees the repaired state.
  if (c->on_repair) c->on_repair();
  return EFI_SUCCESS;
}

}  // namespace host
