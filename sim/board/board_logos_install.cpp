#include <stdexcept>

#include "sim/board/board_logos.h"

namespace sim {
namespace {

// The logo code's file names.
constexpr EFI_GUID kQuietBootLogo = {0x7bb28b99, 0x61bb, 0x11d5, {0x9a, 0x5d, 0x00, 0x90, 0x27, 0x3f, 0xc1, 0x4d}};
constexpr EFI_GUID kLargeScreenLogo = {0x88eab212, 0xc64f, 0x4de0, {0xb8, 0x3c, 0x0d, 0xbe, 0x61, 0x4e, 0xea, 0xcc}};
constexpr EFI_GUID kTextScreenLogo = {0x63819805, 0x67bb, 0x46ef, {0xaa, 0x8d, 0x15, 0x24, 0xa1, 0x9a, 0x01, 0xe4}};
constexpr EFI_GUID kLogoVolume = {0x5a1c0f3e, 0x92d4, 0x4b7a, {0x8e, 0x61, 0x0c, 0x3b, 0x7d, 0x25, 0xe9, 0x40}};

host::FvFile File(const EFI_GUID &name, const unsigned char *data, unsigned long size) {
  return {name, EFI_FV_FILETYPE_FREEFORM, {host::RawSection(std::vector<uint8_t>(data, data + size))}};
}

}  // namespace

std::unique_ptr<BoardLogos> InstallBoardLogos(EFI_BOOT_SERVICES *bs) {
  auto logos = std::make_unique<BoardLogos>();
  logos->volume = std::make_unique<host::FirmwareVolume>(host::BuildFirmwareVolume({
                                                             File(kQuietBootLogo, kBoardLogoJpeg, kBoardLogoJpegSize),
                                                             File(kTextScreenLogo, kBoardSmallLogoBmp, kBoardSmallLogoBmpSize),
                                                             File(kLargeScreenLogo, kBoardLargeLogoBmp, kBoardLargeLogoBmpSize),
                                                         }),
                                                         kLogoVolume);
  EFI_HANDLE handle = nullptr;
  if (logos->volume->Install(bs, &handle) != EFI_SUCCESS) throw std::runtime_error("cannot install the logo volume");
  handle = nullptr;
  if (logos->acpi.Install(bs, &handle) != EFI_SUCCESS) throw std::runtime_error("cannot install the ACPI table protocol");
  return logos;
}

}  // namespace sim
