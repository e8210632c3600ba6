// What a person does in setup, for boardsim's scripts while the driver has
// no graphical front end of its own: write a setting into the working cache
// (as a setup control does), load the standard or manufacturing defaults (as
// the exit page's "Load Optimized Defaults" does) and save (as F10 does).
// Each action prepares setup as a stay in setup does (the page model and the
// defaults caches) when it is not prepared, and releases what it made.
#pragma once

#include <cstdint>
#include <vector>

#include "uefi/base.h"

namespace boardsim {

EFI_STATUS SetupWrite(uint32_t variable, uint16_t offset, const std::vector<uint8_t> &bytes);
EFI_STATUS SetupLoadDefaults(bool manufacturing);
EFI_STATUS SetupSave();

}  // namespace boardsim
