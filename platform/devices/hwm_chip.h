// host::SimulatedHwmChip: the board's hardware-monitor chip, reached through
// the register map's ports and published as HWM_CHIP_ACCESS_PROTOCOL
// (interfaces/board/hwm_chip.h), as the board's chip driver does.
//
// Port access: the chip answers at the index port 0x295 and the data port
// 0x296. Index 0x4E in every bank selects the bank (0, 1 or 2; others are
// ignored); any other index reads and writes a register of the selected bank.
// The protocol's ReadRegister and WriteRegister select the bank and go
// through these ports.
//
// Bank 0, fan control (hardware fans n = 1..4, m = n - 1):
//   0x0A            commit: a write of bit 7 followed by a write that clears
//                   it takes the curves of the fans marked below (counted per
//                   fan, see Commits)
//   0x15 0x16 0x17 0x1E  fan 1, 2, 3, 4 control: bit 7 marks the fan's curve
//                   for the next commit (cleared by the commit)
//   0x60+8m         bit 7 set: curve mode; a value below 0x80 is the fan-stop
//                   temperature (the fan stops below it, curve mode otherwise)
//   0x61+8m         start temperature (degrees); below it the start duty
//   0x62+8m         full temperature: at and above it the fan runs at 255
//   0x63+8m         start duty (0-255)
//   0x64+8m         bits 0-6: rise per degree above the start temperature in
//                   eighths of a duty step; bit 7 kept for the chip
//   0x65+8m         reserved (0)
// Bank 2, second segment of each curve (m as above):
//   0x10+16m        break temperature
//   0x11+16m        bit 7 set: above the break temperature the rise changes by
//                   bits 0-6 (7-bit two's complement, eighths per degree)
//   0x13+16m, 0x15+16m, 0x19+16m  reserved (0)
// Bank 1, readings (computed when read; writes are ignored):
//   0x00-0x07       fan 1-4 speed in RPM, 16 bits each, high byte first
//   0x08-0x0B       fan 1-4 duty now (0-255)
//   0x10-0x17       temperature sensors 0-7, degrees Celsius (signed):
//                   0 CPU, 1 system, 2 chipset, 3-7 spare
//   0x20-0x2F       voltage inputs 0-7 in millivolts, 16 bits each, high byte
//                   first: 0 CPU core, 1 SoC, 2 DRAM, 3 +3.3V, 4 +5V, 5 +12V,
//                   6 battery, 7 +3.3V standby
//
// Fan 1 follows sensor 0 and fans 2 to 4 follow sensor 1; a fan's speed is
// its duty times its full speed (2400 RPM for fan 1, 1800 for the others)
// over 255. At power-on every fan runs at full duty (0x60+8m = 0x80, 0x63+8m
// = 0xFF, the rest 0). The chip sits on the standby rail: its control banks
// (0 and 2) keep their values across a reset (ControlRegisters,
// LoadControlRegisters).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "interfaces/board/hwm_chip.h"
#include "platform/console/protocol_binding.h"
#include "platform/devices/register_map.h"

namespace host {

class SimulatedHwmChip : public InstallableObject {
 public:
  static constexpr uint16_t kIndexPort = 0x295;
  static constexpr uint16_t kDataPort = 0x296;
  static constexpr uint8_t kBankSelect = 0x4E;
  static constexpr uint8_t kBanks = 3;
  static constexpr uint8_t kFans = 4;
  static constexpr uint8_t kSensors = 8;
  static constexpr uint8_t kVoltages = 8;

  // Hooks the chip's ports into the register map.
  explicit SimulatedHwmChip(SimulatedHardware &hardware);
  ~SimulatedHwmChip() override;
  SimulatedHwmChip(const SimulatedHwmChip &) = delete;
  SimulatedHwmChip &operator=(const SimulatedHwmChip &) = delete;

  HWM_CHIP_ACCESS_PROTOCOL *Protocol() { return &protocol_; }
  SimulatedHardware &Hardware() { return hardware_; }
  // One chip at a time publishes the protocol (its members carry no This).
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);

  // A register as the chip answers it (bank 1 computed), and a write as the
  // ports make it.
  uint8_t Read(uint8_t bank, uint8_t reg) const;
  void Write(uint8_t bank, uint8_t reg, uint8_t value);

  void SetTemperature(uint8_t sensor, int8_t degrees);
  int8_t Temperature(uint8_t sensor) const { return sensor < kSensors ? temperatures_[sensor] : 0; }
  void SetVoltage(uint8_t input, uint16_t millivolts);
  uint16_t Voltage(uint8_t input) const { return input < kVoltages ? voltages_[input] : 0; }

  // Fan n (1..4): the duty the curve gives at its sensor's temperature, and
  // the speed.
  uint8_t Duty(uint8_t fan) const;
  uint16_t Rpm(uint8_t fan) const;
  uint32_t Commits(uint8_t fan) const { return fan >= 1 && fan <= kFans ? commits_[fan - 1] : 0; }

  // Banks 0 and 2, 256 bytes each; a load of another size is ignored.
  std::vector<uint8_t> ControlRegisters() const;
  void LoadControlRegisters(const std::vector<uint8_t> &bytes);

 private:
  SimulatedHardware &hardware_;
  HWM_CHIP_ACCESS_PROTOCOL protocol_{};
  std::array<std::array<uint8_t, 256>, kBanks> banks_{};
  uint8_t bank_ = 0;
  uint8_t index_ = 0;
  std::array<int8_t, kSensors> temperatures_{};
  std::array<uint16_t, kVoltages> voltages_{};
  std::array<uint32_t, kFans> commits_{};
  uint8_t ReadDataPort() const;
  void WriteDataPort(uint8_t value);
};

}  // namespace host
