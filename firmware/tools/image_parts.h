// The parts of the firmware images that host code builds: the driver's HII
// resource, and the simulated board as the OVMF runs use it.
#pragma once

#include <cstdint>
#include <vector>

// A resource file with the driver's package list as its one resource: type
// named "HII", name 1, neutral language, where the firmware's image loader
// looks for it to install the list on the image handle.
std::vector<uint8_t> HiiResourceFile();

// The setup-data section (subtype GUID and setup data) of the simulated
// board, which the hand-over application serves from the driver's firmware
// file.
std::vector<uint8_t> OvmfBoardSetupDataSection();

// The package lists of the board's form sets, one after another (each
// starts with its header, whose length says where the next begins), which
// the hand-over application publishes in the firmware's HII database.
std::vector<uint8_t> OvmfBoardFormSets();

// The board's default variables, which the hand-over application writes
// where the firmware's store lacks them. Each is a record: vendor GUID (16
// bytes), attributes, name size and data size (32-bit little-endian each),
// the name (UCS-2 with its null), the data.
std::vector<uint8_t> OvmfBoardDefaultVariables();
