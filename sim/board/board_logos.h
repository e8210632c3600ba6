// The board's logo files (drawn by logogen at build time) and their volume.
#pragma once

#include <memory>

#include "platform/devices/boot_logo/boot_logo.h"
#include "platform/fv/firmware_volume.h"

extern const unsigned char kBoardLogoJpeg[];
extern const unsigned long kBoardLogoJpegSize;
extern const unsigned char kBoardSmallLogoBmp[];
extern const unsigned long kBoardSmallLogoBmpSize;
extern const unsigned char kBoardLargeLogoBmp[];
extern const unsigned long kBoardLargeLogoBmpSize;

namespace sim {

// What the board's platform gives the logo code: a volume with the quiet-boot
// logo (JPEG), the text screen's small logo and the large-screen logo (BMPs),
// and the ACPI table protocol.
struct BoardLogos {
  std::unique_ptr<host::FirmwareVolume> volume;
  host::AcpiTables acpi;
};
std::unique_ptr<BoardLogos> InstallBoardLogos(EFI_BOOT_SERVICES *bs);

}  // namespace sim
