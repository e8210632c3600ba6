// The controller side of a simulated drive, as a board's storage drivers
// present it: a PCI function (a handle with the controller's device path and
// PCI I/O whose configuration space holds its vendor and device id), the
// drive's Disk Info (interface kind, ATA IDENTIFY or NVMe identify data with
// the model name and serial number, and the port from WhichIde), and the
// controller driver's Component Name 2, which names the driver and gives the
// drive's model as the name of the controller's child.
//
// The controller driver opens the PCI I/O by driver and once more for the
// drive's disk handle as its child, so that a name lookup that walks from the
// disk to its parent finds the driver. One controller serves the drive it is
// made for; it removes everything again when destroyed (before the drive).
#pragma once

#include <cstdint>
#include <string>

#include "platform/boot/device_path_builder.h"
#include "platform/console/protocol_binding.h"
#include "platform/platform.h"
#include "platform/storage/drive.h"
#include "uefi/protocols/component_name.h"
#include "uefi/protocols/disk_info.h"
#include "uefi/protocols/pci_io.h"

namespace host {

struct DriveIdentity {
  std::string model;   // at most 40 characters
  std::string serial;  // at most 20 characters
  uint32_t pci_id = 0;  // vendor in the low half, device in the high half
  // WhichIde: the channel (the AHCI port) and the device (0 master, 1 slave).
  uint32_t channel = 0;
  uint32_t device = 0;
  // IDE mode (an ATAPI node and the IDE interface kind) instead of AHCI.
  bool ide_mode = false;
  // IDENTIFY word 76: the drive reports SATA speeds (a SATA drive).
  bool sata = true;
  std::u16string driver_name;  // empty: one after the drive kind
};

class StorageController {
 public:
  static constexpr size_t kIdentifySize = 512;
  static constexpr size_t kNvmeIdentifySize = 4096;

  StorageController(Platform &platform, Drive &drive, DriveKind kind, DriveIdentity identity);
  ~StorageController();
  StorageController(const StorageController &) = delete;
  StorageController &operator=(const StorageController &) = delete;

  EFI_HANDLE ControllerHandle() const { return controller_; }
  EFI_HANDLE DriverHandle() const { return agent_; }
  const DriveIdentity &Identity() const { return identity_; }
  // The drive's ATA IDENTIFY block (the NVMe identify record for NVMe).
  const std::vector<uint8_t> &IdentifyData() const { return identify_; }

  // The protocol members.
  EFI_STATUS Identify(VOID *data, UINT32 *size) const;
  EFI_STATUS Inquiry(VOID *data, UINT32 *size) const;
  EFI_STATUS WhichIde(UINT32 *channel, UINT32 *device) const;
  EFI_STATUS PciRead(EFI_PCI_IO_PROTOCOL_WIDTH width, UINT32 offset, UINTN count, VOID *buffer) const;
  EFI_STATUS DriverName(const CHAR8 *language, CHAR16 **name);
  EFI_STATUS ControllerName(EFI_HANDLE controller, EFI_HANDLE child, const CHAR8 *language, CHAR16 **name);

 private:
  Platform &platform_;
  EFI_HANDLE disk_;
  DriveKind kind_;
  DriveIdentity identity_;
  std::vector<uint8_t> identify_;
  std::vector<uint8_t> config_;  // 256 bytes of configuration space
  std::u16string model_text_;
  DevicePath controller_path_;
  EFI_HANDLE controller_ = nullptr;
  EFI_HANDLE agent_ = nullptr;
  ProtocolInstallation controller_install_;
  BoundProtocol<EFI_PCI_IO_PROTOCOL, StorageController> pci_io_;
  BoundProtocol<EFI_DISK_INFO_PROTOCOL, StorageController> disk_info_;
  BoundProtocol<EFI_COMPONENT_NAME2_PROTOCOL, StorageController> component_name_;
  bool disk_info_installed_ = false;
  bool name_installed_ = false;
};

}  // namespace host
