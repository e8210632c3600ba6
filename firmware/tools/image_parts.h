// The parts of the firmware images that host code builds: the driver's HII
// resource and the setup data of the board the OVMF runs use.
#pragma once

#include <cstdint>
#include <vector>

// A resource file with the driver's package list as its one resource: type
// named "HII", name 1, neutral language, where the firmware's image loader
// looks for it to install the list on the image handle.
std::vector<uint8_t> HiiResourceFile();

// The setup-data section (subtype GUID and setup data) of the OVMF board,
// which the hand-over application serves from the driver's firmware file.
std::vector<uint8_t> OvmfBoardSetupDataSection();
