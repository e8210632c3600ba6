// The board's font files: the three TrueType faces of the graphical setup,
// in a firmware volume of their own, as the board's flash carries them.
#pragma once

#include <memory>

#include "platform/fv/firmware_volume.h"

namespace sim {

// Builds and installs the volume from the machine's DejaVu fonts (sans,
// sans bold, sans mono); null when a font file cannot be read (the front
// end then draws with its built-in face).
std::unique_ptr<host::FirmwareVolume> InstallBoardFonts(EFI_BOOT_SERVICES *bs);

}  // namespace sim
