// image_parts: writes one host-built part of the firmware images.
//
//   image_parts hii-resource OUT.res
//   image_parts board-setup-data OUT.sec
//   image_parts board-forms OUT.hpk
//   image_parts board-defaults OUT.var
#include <fstream>
#include <iostream>
#include <string>

#include "firmware/tools/image_parts.h"

int main(int argc, char **argv) {
  const std::string part = argc == 3 ? argv[1] : "";
  std::vector<uint8_t> bytes;
  if (part == "hii-resource") {
    bytes = HiiResourceFile();
  } else if (part == "board-setup-data") {
    bytes = OvmfBoardSetupDataSection();
  } else if (part == "board-forms") {
    bytes = OvmfBoardFormSets();
  } else if (part == "board-defaults") {
    bytes = OvmfBoardDefaultVariables();
  } else {
    std::cerr << "usage: image_parts hii-resource|board-setup-data|board-forms|board-defaults OUT\n";
    return 2;
  }
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::cerr << "image_parts: cannot write " << argv[2] << "\n";
    return 1;
  }
  return 0;
}
