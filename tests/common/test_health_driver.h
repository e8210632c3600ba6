// A host driver for tests that publishes driver health: a driver handle with
// the Driver Health protocol and (when asked for) Component Name 2 and a
// device path; controllers and child controllers, each a handle of its own
// with a device path that the driver opens by driver, with a scripted state,
// messages (string ids of the driver's own HII package), a configuration
// form (the same package's HII handle) and a repair that changes the state.
// Every query and repair is recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "uefi/boot_services.h"
#include "uefi/protocols/component_name.h"
#include "uefi/protocols/driver_health.h"

namespace host {

class TestHealthDriver {
 public:
  struct Controller {
    EFI_HANDLE handle = nullptr;  // the controller
    EFI_HANDLE child = nullptr;   // null: the controller's own entry
    std::u16string name;          // empty: Component Name 2 gives none
    UINT32 status = EfiDriverHealthStatusHealthy;
    std::optional<EFI_STATUS> query_status;  // replaces the answer to a query
    std::vector<EFI_STRING_ID> messages;     // of the driver's package (0xFFFF allowed)
    bool form = false;                       // hands out the package's HII handle as its form
    // The repair: its status, and the state it leaves on success.
    EFI_STATUS repair_status = EFI_SUCCESS;
    UINT32 status_after_repair = EfiDriverHealthStatusHealthy;
    std::function<void()> on_repair;  // runs inside a successful repair
  };
  struct Call {
    enum Kind { Query, Repair } kind;
    EFI_HANDLE controller;
    EFI_HANDLE child;
  };
  struct Options {
    bool component_name = true;  // Component Name 2 on the driver handle
    std::u16string driver_name;  // empty: GetDriverName gives none
    std::string languages = "en-US";
    bool device_path = true;     // the driver handle has a device path
    UINT32 driver_status = EfiDriverHealthStatusHealthy;
    EFI_STATUS driver_query_status = EFI_SUCCESS;
    uint32_t tag = 0;            // makes the device paths of two drivers differ
    // Installs on this handle (a device's own) instead of a new one; the
    // handle keeps its own device path.
    EFI_HANDLE on_handle = nullptr;
  };

  TestHealthDriver(EFI_BOOT_SERVICES *bs, Options options);
  TestHealthDriver(const TestHealthDriver &) = delete;
  TestHealthDriver &operator=(const TestHealthDriver &) = delete;

  // Installs the driver handle's protocols.
  EFI_STATUS Install();
  // Registers the package list (the driver's strings) with the HII database
  // under the driver handle; its HII handle is the messages' and the form's.
  EFI_STATUS RegisterPackages(const std::vector<uint8_t> &package_list);

  // A new controller handle (device path with the tag and number) that the
  // driver manages; its entry is returned for scripting.
  Controller &AddController(std::u16string name, UINT32 status);
  // A child of a controller (its own handle too).
  Controller &AddChild(const Controller &parent, std::u16string name, UINT32 status);

  EFI_HANDLE Handle() const { return handle_; }
  EFI_HII_HANDLE HiiHandle() const { return hii_; }
  EFI_DRIVER_HEALTH_PROTOCOL *Protocol() { return &health_.protocol; }
  Controller *Find(EFI_HANDLE controller, EFI_HANDLE child);
  std::deque<Controller> &Controllers() { return controllers_; }
  const std::vector<Call> &Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }
  // The languages Component Name 2 was asked for.
  const std::vector<std::string> &NameLanguages() const { return name_languages_; }
  const Options &options() const { return options_; }
  Options &options() { return options_; }

 private:
  struct HealthBinding {
    EFI_DRIVER_HEALTH_PROTOCOL protocol;
    TestHealthDriver *self;
  };
  struct NameBinding {
    EFI_COMPONENT_NAME2_PROTOCOL protocol;
    TestHealthDriver *self;
  };
  EFI_STATUS GetHealthStatus(EFI_HANDLE controller, EFI_HANDLE child, EFI_DRIVER_HEALTH_STATUS *status,
                             EFI_DRIVER_HEALTH_HII_MESSAGE **messages, EFI_HII_HANDLE *form);
  EFI_STATUS Repair(EFI_HANDLE controller, EFI_HANDLE child);
  EFI_HANDLE NewDeviceHandle();
  Controller &Add(EFI_HANDLE controller, EFI_HANDLE child, std::u16string name, UINT32 status);

  EFI_BOOT_SERVICES *bs_;
  Options options_;
  EFI_HANDLE handle_ = nullptr;
  EFI_HII_HANDLE hii_ = nullptr;
  HealthBinding health_;
  NameBinding name_;
  std::vector<uint8_t> own_path_;
  std::deque<std::vector<uint8_t>> paths_;  // stable storage of the controllers' paths
  std::deque<Controller> controllers_;
  std::vector<Call> calls_;
  std::vector<std::string> name_languages_;
  uint32_t next_device_ = 1;
};

}  // namespace host
