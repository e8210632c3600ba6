#include "platform/devices/hwm_chip.h"

#include <algorithm>

namespace host {

namespace {

// The chip whose protocol is installed (the members carry no This).
SimulatedHwmChip *g_published = nullptr;

constexpr uint8_t kCurveBank = 0, kReadingBank = 1, kSegmentBank = 2;
constexpr uint8_t kCommit = 0x0A;
constexpr uint16_t kFullRpm[SimulatedHwmChip::kFans] = {2400, 1800, 1800, 1800};
constexpr int8_t kPowerOnTemperatures[SimulatedHwmChip::kSensors] = {40, 32, 45, 0, 0, 0, 0, 0};
constexpr uint16_t kPowerOnVoltages[SimulatedHwmChip::kVoltages] = {1200, 1100, 1350, 3300, 5000, 12000, 3100, 3300};

uint8_t ControlRegisterOf(uint8_t fan) { return static_cast<uint8_t>(fan < 4 ? 0x14 + fan : 0x1A + fan); }

// The chip's driver: the bank select, then the register, through the ports.
EFI_STATUS SelectRegister(SimulatedHardware &hw, UINT8 bank, UINT8 reg) {
  EFI_STATUS s = hw.IoWrite(1, SimulatedHwmChip::kIndexPort, SimulatedHwmChip::kBankSelect);
  if (s == EFI_SUCCESS) s = hw.IoWrite(1, SimulatedHwmChip::kDataPort, bank);
  if (s == EFI_SUCCESS) s = hw.IoWrite(1, SimulatedHwmChip::kIndexPort, reg);
  return s;
}

EFI_STATUS EFIAPI ReadRegisterFn(UINT8 bank, UINT8 reg, UINT8 *value) {
  if (value == nullptr) return EFI_INVALID_PARAMETER;
  *value = 0;
  if (g_published == nullptr) return EFI_NOT_READY;
  SimulatedHardware &hw = g_published->Hardware();
  EFI_STATUS s = SelectRegister(hw, bank, reg);
  UINT32 v = 0;
  if (s == EFI_SUCCESS) s = hw.IoRead(1, SimulatedHwmChip::kDataPort, &v);
  *value = static_cast<UINT8>(v);
  return s;
}

EFI_STATUS EFIAPI WriteRegisterFn(UINT8 bank, UINT8 reg, UINT8 value) {
  if (g_published == nullptr) return EFI_NOT_READY;
  SimulatedHardware &hw = g_published->Hardware();
  EFI_STATUS s = SelectRegister(hw, bank, reg);
  if (s == EFI_SUCCESS) s = hw.IoWrite(1, SimulatedHwmChip::kDataPort, value);
  return s;
}

}  // namespace

SimulatedHwmChip::SimulatedHwmChip(SimulatedHardware &hardware) : hardware_(hardware) {
  protocol_.ReadRegister = ReadRegisterFn;
  protocol_.WriteRegister = WriteRegisterFn;
  for (uint8_t m = 0; m < kFans; ++m) {
    banks_[kCurveBank][0x60 + 8 * m] = 0x80;
    banks_[kCurveBank][0x63 + 8 * m] = 0xFF;
  }
  std::copy(std::begin(kPowerOnTemperatures), std::end(kPowerOnTemperatures), temperatures_.begin());
  std::copy(std::begin(kPowerOnVoltages), std::end(kPowerOnVoltages), voltages_.begin());
  hardware_.SetPortReadHook(kDataPort, [this](uint16_t, uint8_t) { return static_cast<uint32_t>(ReadDataPort()); });
  hardware_.SetPortReadHook(kIndexPort, [this](uint16_t, uint8_t) { return static_cast<uint32_t>(index_); });
  hardware_.SetPortWriteHook(kIndexPort, [this](uint16_t, uint8_t, uint32_t v) { index_ = static_cast<uint8_t>(v); });
  hardware_.SetPortWriteHook(kDataPort, [this](uint16_t, uint8_t, uint32_t v) { WriteDataPort(static_cast<uint8_t>(v)); });
}

SimulatedHwmChip::~SimulatedHwmChip() {
  hardware_.SetPortReadHook(kDataPort, nullptr);
  hardware_.SetPortReadHook(kIndexPort, nullptr);
  hardware_.SetPortWriteHook(kIndexPort, nullptr);
  hardware_.SetPortWriteHook(kDataPort, nullptr);
  if (g_published == this) g_published = nullptr;
}

EFI_STATUS SimulatedHwmChip::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  if (g_published != nullptr && g_published != this) return EFI_ALREADY_STARTED;
  EFI_STATUS s = install_.Install(bs, handle, {{&HWM_CHIP_ACCESS_PROTOCOL_GUID, Protocol()}});
  if (s == EFI_SUCCESS) g_published = this;
  return s;
}

uint8_t SimulatedHwmChip::ReadDataPort() const { return index_ == kBankSelect ? bank_ : Read(bank_, index_); }

void SimulatedHwmChip::WriteDataPort(uint8_t value) {
  if (index_ == kBankSelect) {
    if (value < kBanks) bank_ = value;
    return;
  }
  Write(bank_, index_, value);
}

uint8_t SimulatedHwmChip::Read(uint8_t bank, uint8_t reg) const {
  if (bank >= kBanks) return 0xFF;
  if (bank != kReadingBank) return banks_[bank][reg];
  if (reg < 0x08) {
    const uint16_t rpm = Rpm(static_cast<uint8_t>(reg / 2 + 1));
    return static_cast<uint8_t>(reg % 2 == 0 ? rpm >> 8 : rpm);
  }
  if (reg < 0x0C) return Duty(static_cast<uint8_t>(reg - 0x08 + 1));
  if (reg >= 0x10 && reg < 0x10 + kSensors) return static_cast<uint8_t>(temperatures_[reg - 0x10]);
  if (reg >= 0x20 && reg < 0x20 + 2 * kVoltages) {
    const uint16_t mv = voltages_[(reg - 0x20) / 2];
    return static_cast<uint8_t>(reg % 2 == 0 ? mv >> 8 : mv);
  }
  return 0;
}

void SimulatedHwmChip::Write(uint8_t bank, uint8_t reg, uint8_t value) {
  if (bank >= kBanks || bank == kReadingBank) return;
  uint8_t &r = banks_[bank][reg];
  if (bank == kCurveBank && reg == kCommit) {
    // A cleared commit bit after a set one takes the marked curves.
    if ((r & 0x80) != 0 && (value & 0x80) == 0) {
      for (uint8_t fan = 1; fan <= kFans; ++fan) {
        uint8_t &control = banks_[kCurveBank][ControlRegisterOf(fan)];
        if ((control & 0x80) == 0) continue;
        control = static_cast<uint8_t>(control & 0x7F);
        ++commits_[fan - 1];
      }
    }
  }
  r = value;
}

void SimulatedHwmChip::SetTemperature(uint8_t sensor, int8_t degrees) {
  if (sensor < kSensors) temperatures_[sensor] = degrees;
}

void SimulatedHwmChip::SetVoltage(uint8_t input, uint16_t millivolts) {
  if (input < kVoltages) voltages_[input] = millivolts;
}

uint8_t SimulatedHwmChip::Duty(uint8_t fan) const {
  if (fan < 1 || fan > kFans) return 0;
  const int m = fan - 1;
  const auto &curve = banks_[kCurveBank];
  const auto &segment = banks_[kSegmentBank];
  const int t = temperatures_[fan == 1 ? 0 : 1];
  const uint8_t mode = curve[0x60 + 8 * m];
  if (mode < 0x80 && t < mode) return 0;  // stopped below the fan-stop temperature
  const int start = curve[0x61 + 8 * m];
  const int full = curve[0x62 + 8 * m];
  const int start_duty = curve[0x63 + 8 * m];
  if (full != 0 && t >= full) return 0xFF;
  int eighths = start_duty * 8;
  if (t > start) eighths += (curve[0x64 + 8 * m] & 0x7F) * (t - start);
  const uint8_t change = segment[0x11 + 16 * m];
  const int breakpoint = segment[0x10 + 16 * m];
  if ((change & 0x80) != 0 && t > breakpoint) {
    const int delta = (change & 0x40) != 0 ? static_cast<int>(change & 0x7F) - 0x80 : change & 0x7F;
    eighths += delta * (t - breakpoint);
  }
  return static_cast<uint8_t>(std::clamp(eighths / 8, 0, 255));
}

uint16_t SimulatedHwmChip::Rpm(uint8_t fan) const {
  if (fan < 1 || fan > kFans) return 0;
  return static_cast<uint16_t>(static_cast<uint32_t>(Duty(fan)) * kFullRpm[fan - 1] / 255);
}

std::vector<uint8_t> SimulatedHwmChip::ControlRegisters() const {
  std::vector<uint8_t> out(banks_[kCurveBank].begin(), banks_[kCurveBank].end());
  out.insert(out.end(), banks_[kSegmentBank].begin(), banks_[kSegmentBank].end());
  return out;
}

void SimulatedHwmChip::LoadControlRegisters(const std::vector<uint8_t> &bytes) {
  if (bytes.size() != 2 * 256) return;
  std::copy(bytes.begin(), bytes.begin() + 256, banks_[kCurveBank].begin());
  std::copy(bytes.begin() + 256, bytes.end(), banks_[kSegmentBank].begin());
}

}  // namespace host
