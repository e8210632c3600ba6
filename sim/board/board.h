// The simulated desktop board: its form sets published by the board's
// drivers, the driver's setup-data section, the default NVRAM, the drives
// (an NVMe disk with a GPT and an EFI system partition, a SATA disk and a USB
// stick, each over a host folder) with their boot loaders, and the devices
// the driver meets (Unicode Collation, Device Path To Text, the key-code
// protocol on the keyboard, the board pointer). It assembles all of it on a
// host::Machine and starts the driver there.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/devices/hdd_security/ata_security.h"
#include "platform/devices/hwm_chip.h"
#include "platform/devices/legacy_bios/legacy_bios.h"
#include "platform/devices/storage_controller/storage_controller.h"
#include "platform/machine.h"
#include "platform/runtime/nvram_file.h"
#include "sim/board/board_logos.h"
#include "sim/board/forms.h"
#include "tools/setupdata/setup_data_builder.h"

namespace host {
class Drive;
class UnicodeCollation;
class DevicePathToText;
class KeyCode;
struct KeyCodeOnConsole;
}  // namespace host

namespace sim {

// The drives of the board by name.
inline const char *const kDriveNames[] = {"nvme", "sata", "usb"};

// What each drive's controller says of it: the model name and serial number
// (Disk Info's identify data, the controller driver's name of the drive), the
// controller's PCI vendor and device id and the drive's port.
struct DriveModel {
  const char *drive;
  host::DriveKind kind;
  const char *model;
  const char *serial;
  uint32_t pci_id;
  uint32_t channel;
};
const DriveModel &BoardDriveModel(const std::string &drive);

struct BoardOptions {
  // Where the drives' folders live (created when missing).
  std::filesystem::path state_dir;
  // Drives left out of this power-on, by name ("nvme", "sata", "usb"): their
  // boot options stay and name a device that is not there.
  std::set<std::string> removed_drives;
  // Drives whose boot loader fails its image verification: LoadImage
  // answers EFI_SECURITY_VIOLATION, as for an image whose signature the
  // firmware does not trust.
  std::set<std::string> refused_loaders;
  // ATA drives ("sata") whose security is enabled with this user password:
  // locked at power-on, they refuse every read until the post prompt unlocks
  // them (the factory master password is "MASTER", which also unlocks).
  std::map<std::string, std::string> locked_drives;
};

// A boot loader on one of the drives: a host image that says who it is.
struct BootLoader {
  std::string drive;            // "nvme", "sata", "usb"
  uint16_t option = 0;          // its Boot#### number
  std::u16string description;   // the option's description
  std::u16string file;          // path on the drive's file system
  std::u16string banner;        // what it prints when it starts
  bool ends_run = true;         // an operating system: the run ends once it starts
};
const std::vector<BootLoader> &BoardBootLoaders();

// The board's legacy (BBS) devices and the boot options of their groups
// (after the UEFI options in BootOrder).
struct LegacyDevice {
  uint16_t device_type;
  const char *description;
};
const std::vector<LegacyDevice> &BoardLegacyDevices();
struct LegacyGroupOption {
  uint16_t option;
  uint16_t device_type;
  std::u16string description;
};
const std::vector<LegacyGroupOption> &BoardLegacyOptions();

// Thrown by a loader that ends the run (the operating system took over).
struct OsStarted {
  uint16_t option;
  std::string drive;
};

// Called when a boot loader starts: the Boot#### number from BootCurrent (or
// the loader's own when BootCurrent is missing), its description, the device
// path text of the option's file path.
struct BootEvent {
  uint16_t option = 0;
  std::u16string description;
  std::u16string device_path;
  const BootLoader *loader = nullptr;
  // A legacy boot through the Legacy BIOS: the BBS device it starts (its
  // description) and the option's BBS path; the device returns (the board
  // has no real-mode code), so the boot goes on with the next.
  bool legacy = false;
  // The load options the loader's image was started with.
  std::vector<uint8_t> load_options;
};
using BootListener = std::function<void(const BootEvent &)>;

// The board's setup data and defaults, without any machine.
setupdata::SetupDataDesc BoardSetupData(const std::vector<BuiltFormSet> &form_sets);
// "Setup" as the standard or the manufacturing defaults give it.
std::vector<uint8_t> SetupDefaults(bool manufacturing);

// The settings where the platform's default images ("StdDefaults",
// "MfgDefaults") differ from the board's defaults table: one byte of "Setup".
struct DefaultsImageSetting {
  bool manufacturing;
  uint16_t offset;
  uint8_t value;
};
const std::vector<DefaultsImageSetting> &DefaultsImageSettings();
// "Setup" as the standard or manufacturing default image holds it.
std::vector<uint8_t> SetupImageDefaults(bool manufacturing);
// The default image itself, written by the NVAR image writer.
std::vector<uint8_t> DefaultsImage(bool manufacturing);

class Board {
 public:
  Board(host::Machine &machine, BoardOptions options);
  ~Board();
  Board(const Board &) = delete;
  Board &operator=(const Board &) = delete;

  // Publishes the form sets, installs the devices and the drives. Call once,
  // before StartDriver.
  void Install();
  // The board's default variables (standard defaults): "Setup", the engine's
  // record, the timeout, the languages, the boot options and BootOrder.
  std::vector<host::Variable> DefaultVariables() const;
  // Writes every default variable the store lacks; returns how many.
  size_t WriteMissingDefaults(host::VariableStore &store) const;
  // Runs the driver's image entry from its firmware file with the setup data.
  EFI_STATUS StartDriver();

  void SetBootListener(BootListener listener);
  // A drive's device path (of its boot file system); empty when unknown.
  std::vector<uint8_t> BootFilePath(const BootLoader &loader) const;
  const std::vector<BuiltFormSet> &FormSets() const { return form_sets_; }
  host::Drive *Drive(const std::string &name);
  host::TextInput &Keyboard() { return *machine_.text_input(); }
  // The hardware monitor (null on a machine without the register map).
  host::SimulatedHwmChip *HardwareMonitor() { return hwm_.get(); }

 private:
  void InstallDrives();
  void InstallLegacyBios();
  void InstallHardwareMonitor();

  host::Machine &machine_;
  BoardOptions options_;
  std::vector<BuiltFormSet> form_sets_;
  std::vector<std::vector<uint8_t>> boot_paths_;  // per loader
  std::vector<std::pair<std::string, std::unique_ptr<host::Drive>>> drives_;
  // The drives' controllers (destroyed before the drives).
  std::vector<std::unique_ptr<host::StorageController>> controllers_;
  // The locked drives' security feature sets and their model records.
  struct SecuredDrive {
    EFI_HANDLE handle;
    std::string model;  // 40 characters, blank-padded: the driver's device record
    std::unique_ptr<host::AtaSecurityDrive> security;
  };
  std::vector<SecuredDrive> secured_;
  std::unique_ptr<host::KeyCodeOnConsole> key_code_;
  std::unique_ptr<host::LegacyBios> legacy_bios_;
  std::vector<EFI_HANDLE> form_set_drivers_;
  std::vector<EFI_HII_HANDLE> hii_handles_;
  std::unique_ptr<BoardLogos> logos_;
  std::unique_ptr<host::FirmwareVolume> fonts_;
  std::unique_ptr<host::SimulatedHwmChip> hwm_;
};

}  // namespace sim
