/*
 * Loads the three faces into memory, wraps each as a raw section under the front end's name for
 * it, and installs them together, so one unreadable face means no volume at all.
 */
#include "sim/board/board_fonts.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "gui/pages/front_end_main.h"

namespace sim {

std::unique_ptr<host::FirmwareVolume> InstallBoardFonts(EFI_BOOT_SERVICES *bs) {
  // Order matters: entry i is published under FRONT_END_FONT_FILES[i], so both lists must change
  // together.
  static const char *const kFiles[3] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSansMono.ttf"};
  std::vector<host::FvFile> files;
  for (size_t i = 0; i < 3; ++i) {
    const std::filesystem::path path = std::filesystem::path(BOARD_FONT_FOLDER) / kFiles[i];
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A failed open also leaves bytes empty, so missing and empty files share the exit below.
    if (!in.good() && !in.eof()) bytes.clear();
    if (bytes.empty()) {
      std::fprintf(stderr, "boardsim: the font %s cannot be read; setup draws with its built-in face\n", path.c_str());
      return nullptr;
    }
    host::FvFile file;
    file.Name = FRONT_END_FONT_FILES[i];
    file.Sections = {host::RawSection(bytes)};
    files.push_back(std::move(file));
  }
  auto volume = std::make_unique<host::FirmwareVolume>(host::BuildFirmwareVolume(files));
  EFI_HANDLE handle = nullptr;
  // Failure here returns null without a message.
  if (EFI_ERROR(volume->Install(bs, &handle))) return nullptr;
  return volume;
}

}  // namespace sim
