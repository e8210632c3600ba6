// host::BoardInfoDevices: the other drivers of a desktop board that the
// setup pages read their hardware information from, over state a test or a
// board script sets:
// - the SMBIOS tables (types 0, 2, 4 and 17) through the configuration
//   table; the processor's name and the memory's size and speed are read
//   back from them, as the platform's drivers do;
// - the serial presence data of the memory modules, one 512-byte DDR4 image
//   per slot, behind SPD_INFO_PROTOCOL (a slot without an image is empty; a
//   short image, one whose byte 0 claims fewer bytes than the fields need,
//   or one whose CRC does not match gives EFI_DEVICE_ERROR);
// - the hardware monitor's sensors by sensor id (HWM_SENSOR_PROTOCOL), the
//   voltage rails, the chipset record, the memory profile and the platform's
//   configuration block.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/board/board_info.h"
#include "platform/console/protocol_binding.h"
#include "uefi/boot_services.h"

namespace host {

// The SMBIOS reader: the structures of a table, each read only within the
// table's stated length, its formatted area within its stated length and
// its strings within the table.
struct SmbiosStructure {
  uint8_t type = 0;
  uint16_t handle = 0;
  std::vector<uint8_t> formatted;  // the header included
  std::vector<std::string> strings;
  // String n (1-based) of the structure; empty for 0 or one it lacks.
  std::string String(uint8_t n) const { return n >= 1 && n <= strings.size() ? strings[n - 1] : std::string(); }
  // A field of the formatted area; 0 when the area is too short for it.
  uint64_t Field(size_t offset, size_t width) const;
};
// Every structure up to the end-of-table structure (127) or the first that
// does not fit in the table.
std::vector<SmbiosStructure> ParseSmbiosTable(const uint8_t *table, size_t length);

// The DDR4 serial presence data reader.
struct SpdModule {
  std::string part_number;  // blanks at the end removed
  uint64_t size_mb = 0;
  uint64_t speed_mts = 0;   // transfers per second in millions
};
// nullopt for a short image, a byte 0 that claims too few bytes, a CRC that
// does not match, or fields that give no size or speed.
std::optional<SpdModule> ParseDdr4Spd(const uint8_t *data, size_t length);
// A DDR4 image with the given part number, size and speed (the board's
// modules and the tests' seeds); its CRC is right.
std::vector<uint8_t> MakeDdr4Spd(const std::string &part_number, uint64_t size_mb, uint64_t speed_mts);

struct SmbiosMemoryDevice {
  std::string locator;  // "DIMM_A1"
  uint32_t size_mb = 0;  // 0: the slot is empty
  uint16_t speed_mts = 0;
  std::string part_number;
};

class BoardInfoDevices : public InstallableObject {
 public:
  BoardInfoDevices();
  ~BoardInfoDevices() override;
  BoardInfoDevices(const BoardInfoDevices &) = delete;
  BoardInfoDevices &operator=(const BoardInfoDevices &) = delete;

  // Installs the protocols and the SMBIOS table; the tables are built from
  // what was set so far (set before Install).
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);

  // The SMBIOS contents.
  void SetBiosVersion(std::string vendor, std::string version) { bios_vendor_ = std::move(vendor), bios_version_ = std::move(version); }
  void SetBaseboard(std::string maker, std::string product) { board_maker_ = std::move(maker), board_product_ = std::move(product); }
  void SetProcessor(std::string version, uint16_t mhz, uint16_t external_mhz) {
    cpu_version_ = std::move(version), cpu_mhz_ = mhz, cpu_external_mhz_ = external_mhz;
  }
  void SetMemoryDevices(std::vector<SmbiosMemoryDevice> devices) { memory_ = std::move(devices); }
  // Replaces the whole table with raw bytes (a test's own, possibly broken, table).
  void SetRawSmbiosTable(std::vector<uint8_t> table) { raw_table_ = std::move(table); }
  const std::vector<uint8_t> &SmbiosTable() const { return table_; }

  // The serial presence data of a slot (0-3); an empty image empties it.
  void SetSpd(uint8_t slot, std::vector<uint8_t> image) { spd_[slot] = std::move(image); }
  // The processor ratio in thousandths and the reference clock in tenths of
  // a MHz (not in SMBIOS).
  void SetClocks(uint32_t ratio, uint32_t reference) {
    ratio_ = ratio, reference_ = reference;
    cpu_info_.CpuRatio = ratio, cpu_info_.ReferenceClock = reference;
  }
  // Builds the SMBIOS tables again from what is set now and reads the
  // processor and memory back from them (after Install).
  void Refresh();

  // Sensors: temperatures in tenths of a degree, voltages in millivolts,
  // fans in RPM.
  void SetTemperature(uint16_t sensor, int32_t tenths) { temperatures_[sensor] = tenths; }
  void SetVoltage(uint16_t sensor, int32_t mv) { voltages_[sensor] = mv; }
  void SetFanSpeed(uint16_t sensor, int32_t rpm) { fans_[sensor] = rpm; }
  // A voltage rail protocol by GUID (installed at Install; at most ten).
  void SetRail(const EFI_GUID &guid, uint64_t mv);
  void SetPlatformType(uint8_t byte) { platform_config_[PLATFORM_CONFIG_TYPE_AT] = byte; }
  void SetChipset(uint8_t bridge_index, uint32_t device_id);
  // The memory profile: state 0-3, the stored index (255 none) and its name.
  void SetMemoryProfile(uint8_t state, uint8_t stored, std::u16string name) {
    profile_state_ = state, profile_stored_ = stored, profile_name_ = std::move(name);
  }
  uint8_t MemoryProfileIndex() const { return profile_stored_; }

  // A named value of a board script ("cpu-temperature 850"); false for an
  // unknown name.
  bool SetNamedValue(const std::string &name, int64_t value);

  // The protocols' answers.
  EFI_STATUS SpdInfo(uint8_t slot, SPD_INFO_RECORD *record);
  EFI_STATUS CpuName(CPU_NAME_RECORD **record);
  int32_t Temperature(uint16_t sensor) const;
  int32_t Voltage(uint16_t sensor) const;
  int32_t FanSpeed(uint16_t sensor) const;
  EFI_STATUS RailVoltage(size_t slot, uint64_t *mv) const;
  EFI_STATUS GetMemoryProfile(uint8_t *state, uint8_t *stored) const;
  EFI_STATUS GetMemoryProfileName(CHAR16 *name, size_t characters) const;
  EFI_STATUS SetMemoryProfileIndex(uint8_t index);
  EFI_STATUS ConfigByte(uint32_t address, uint8_t *value) const;

  static constexpr size_t kRailSlots = 10;

 private:
  void BuildSmbios();
  void ReadBackFromSmbios();

  std::string bios_vendor_ = "Sim Firmware", bios_version_ = "0409";
  std::string board_maker_ = "Sim Boards", board_product_ = "SIM B550-PLUS";
  std::string cpu_version_ = "Simulated 8-Core Processor";
  uint16_t cpu_mhz_ = 3600, cpu_external_mhz_ = 100;
  std::vector<SmbiosMemoryDevice> memory_;
  std::vector<uint8_t> raw_table_, table_, entry_;
  std::map<uint8_t, std::vector<uint8_t>> spd_;
  uint32_t ratio_ = 36000, reference_ = 1000;
  std::map<uint16_t, int32_t> temperatures_, voltages_, fans_;
  std::vector<std::pair<EFI_GUID, uint64_t>> rails_;
  std::vector<uint8_t> platform_config_ = std::vector<uint8_t>(PLATFORM_CONFIG_SIZE, 0);
  uint8_t chipset_record_[CHIPSET_INFO_RECORD_SIZE] = {};
  void *chipset_words_[4] = {};
  uint8_t profile_state_ = 0, profile_stored_ = 255;
  std::u16string profile_name_;
  std::string cpu_name_;
  CPU_NAME_RECORD name_record_ = {};

  BoundProtocol<CPU_NAME_PROTOCOL, BoardInfoDevices> names_;
  BoundProtocol<BOARD_DATA_PROTOCOL, BoardInfoDevices> board_data_;
  BoundProtocol<PLATFORM_CONFIG_PROTOCOL, BoardInfoDevices> platform_config_protocol_;
  CPU_INFO_PROTOCOL cpu_info_ = {};
  HWM_SENSOR_PROTOCOL hwm_ = {};
  SPD_INFO_PROTOCOL spd_info_ = {};
  VOLTAGE_RAIL_PROTOCOL rail_protocols_[kRailSlots] = {};
  EFI_BOOT_SERVICES *bs_ = nullptr;
  std::vector<std::pair<const EFI_GUID *, void *>> installed_;
  EFI_HANDLE handle_ = nullptr;
};

}  // namespace host
