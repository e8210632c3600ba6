// The board's fan settings: the "Wirl" variable (one 18-byte slot per fan:
// control mode, profile and the Manual curve's points) and "WirlConfig"
// (the standard curves of the PWM and DC sets with the Turbo and Silent
// offsets), their defaults, and the hardware monitor form that shows the
// stored settings of the four fan headers. The board's defaults also hold
// "SetupHWMFeatures" (seven zero bytes: automatic control uses PWM).
#pragma once

#include <cstdint>
#include <vector>

#include "sim/board/forms.h"

namespace sim {

constexpr uint16_t kWirlSize = 90;
constexpr uint16_t kWirlSlotSize = 18;
constexpr uint16_t kWirlConfigSize = 110;
constexpr uint16_t kHardwareMonitorForm = 0x16;

std::vector<uint8_t> WirlDefaults();
std::vector<uint8_t> WirlConfigDefaults();
// The Advanced form of the fan headers' settings.
Form HardwareMonitorForm();

}  // namespace sim
