// The host platform: the boot services, the virtual clock and the system table
// that a driver's entry point receives. A test builds one Platform, attaches
// the runtime services and consoles it needs, starts the driver with
// StartDriver and inspects the state afterwards.
//
// Only one Platform exists per process at a time (driver code keeps globals,
// and the boot-services functions reach the platform through Current()).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/boot/crc32.h"
#include "platform/boot/device_path_builder.h"
#include "platform/boot/events.h"
#include "platform/boot/faults.h"
#include "platform/boot/handles.h"
#include "platform/boot/images.h"
#include "platform/boot/boot_pool.h"
#include "platform/clock.h"
#include "platform/run_end.h"
#include "uefi/hii.h"
#include "uefi/system_table.h"

namespace host {

struct DriverOptions {
  std::string name = "driver";
  // The driver's own HII package list, installed on its image handle.
  const EFI_HII_PACKAGE_LIST_HEADER *package_list = nullptr;
  // The path the driver was loaded from; resolved against the handle database
  // into Loaded Image's DeviceHandle and FilePath.
  const EFI_DEVICE_PATH_PROTOCOL *file_path = nullptr;
};

struct ControllerCall {
  enum Kind { Connect, Disconnect };
  Kind kind;
  EFI_HANDLE controller;
  EFI_HANDLE driver;  // Connect: the first of the driver image list, if one was given
  EFI_HANDLE child;   // Disconnect only
  std::vector<uint8_t> remaining_path;  // Connect only, empty when none
  bool recursive;
};

struct WatchdogCall {
  UINTN timeout;
  UINT64 code;
  std::u16string data;
};

// What EndRun found.
struct RunReport {
  std::vector<PoolBlock> leaks;
  std::vector<PageBlock> page_leaks;
  EFI_TPL tpl;
  std::vector<Fault> faults;
  bool Clean() const { return leaks.empty() && page_leaks.empty() && tpl == TPL_APPLICATION && faults.empty(); }
  std::string Text() const;
};

class Platform {
 public:
  static constexpr UINT32 kFirmwareRevision = 0x00010000;

  Platform();
  ~Platform();
  Platform(const Platform &) = delete;
  Platform &operator=(const Platform &) = delete;

  // The platform of this process; aborts when there is none.
  static Platform &Current();
  static bool Exists();

  EFI_SYSTEM_TABLE *SystemTable() { return &st_; }
  EFI_BOOT_SERVICES *BootServices() { return &bs_; }

  VirtualClock &clock() { return clock_; }
  Faults &faults() { return faults_; }
  Pool &pool() { return pool_; }
  Events &events() { return events_; }
  HandleDatabase &handles() { return handles_; }
  Images &images() { return images_; }

  // Attaching the other services. Each recomputes the table CRC.
  void SetRuntimeServices(EFI_RUNTIME_SERVICES *rt);
  void SetConsoleIn(EFI_HANDLE handle, EFI_SIMPLE_TEXT_INPUT_PROTOCOL *in);
  void SetConsoleOut(EFI_HANDLE handle, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out);
  void SetStdErr(EFI_HANDLE handle, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *err);

  // Configuration tables (InstallConfigurationTable: a null table removes).
  EFI_STATUS AddConfigurationTable(const EFI_GUID &guid, VOID *table);
  VOID *ConfigurationTable(const EFI_GUID &guid) const;

  // Creates the driver's image handle (Loaded Image with this system table,
  // the package list if given), runs the entry and returns its status. Exit
  // from inside the entry ends it like a return. A driver that fails is
  // unloaded.
  EFI_STATUS StartDriver(EFI_IMAGE_ENTRY_POINT entry, const DriverOptions &options = {});
  EFI_HANDLE DriverImage() const { return driver_image_; }
  // The firmware's own image handle: the parent of every image it starts.
  EFI_HANDLE FirmwareImage() const { return firmware_image_; }

  // End-of-run checks: live pool and page allocations (those made after
  // `since_mark`, see Pool::Mark), the TPL, the faults recorded.
  RunReport EndRun(uint64_t since_mark = 0) const;

  // Signals an event group as firmware does (ReadyToBoot, ExitBootServices).
  void SignalEventGroup(const EFI_GUID &group) { events_.SignalGroup(group); }

  // Records of the services that only record.
  const std::vector<ControllerCall> &ControllerCalls() const { return controller_calls_; }
  // The status ConnectController and DisconnectController return.
  void SetControllerStatus(EFI_STATUS status) { controller_status_ = status; }
  const std::vector<WatchdogCall> &WatchdogCalls() const { return watchdog_calls_; }
  bool BootServicesExited() const { return exited_boot_services_; }

  // The services behind the table's functions that need the platform itself.
  EFI_STATUS ConnectController(EFI_HANDLE controller, EFI_HANDLE *drivers, EFI_DEVICE_PATH_PROTOCOL *remaining,
                               BOOLEAN recursive);
  EFI_STATUS DisconnectController(EFI_HANDLE controller, EFI_HANDLE driver, EFI_HANDLE child);
  EFI_STATUS SetWatchdogTimer(UINTN timeout, UINT64 code, UINTN data_size, CHAR16 *data);
  EFI_STATUS GetMemoryMap(UINTN *size, EFI_MEMORY_DESCRIPTOR *map, UINTN *key, UINTN *descriptor_size,
                          UINT32 *version);
  EFI_STATUS ExitBootServices(EFI_HANDLE image, UINTN key);
  UINT64 NextMonotonicCount() { return monotonic_++; }

  // Recomputes the CRC of the system table header (after changing a field).
  void UpdateTableCrc();

 private:
  VirtualClock clock_;
  Faults faults_;
  Pool pool_;
  Events events_;
  HandleDatabase handles_;
  Images images_;
  EFI_BOOT_SERVICES bs_{};
  EFI_SYSTEM_TABLE st_{};
  std::vector<EFI_CONFIGURATION_TABLE> config_;
  EFI_HANDLE firmware_image_ = nullptr;
  EFI_HANDLE driver_image_ = nullptr;
  std::vector<ControllerCall> controller_calls_;
  EFI_STATUS controller_status_ = EFI_SUCCESS;
  std::vector<WatchdogCall> watchdog_calls_;
  UINT64 monotonic_ = 0;
  bool exited_boot_services_ = false;
};

// Fills a boot-services table with the host platform's functions and its
// header (signature, revision, CRC).
void FillBootServices(EFI_BOOT_SERVICES *bs);

}  // namespace host
