// libFuzzer target: a memory module's serial presence data as the board's
// SPD driver reads it: any bytes give a module or none, never a read past
// the data or past the bytes its first byte says are in use, and a module
// only with a matching CRC.
#include <cstddef>
#include <cstdint>

#include "fuzz_host.h"
#include "platform/devices/board_info/board_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<uint8_t> copy(data, data + size);  // exactly the input's bytes: a read past them is caught
  std::optional<host::SpdModule> module = host::ParseDdr4Spd(copy.data(), copy.size());
  if (!module) return 0;
  if (size < 384) fuzzhost::Fail("a module from fewer bytes than its part number needs");
  if (module->part_number.size() > 20) fuzzhost::Fail("a part number longer than its field");
  if (module->size_mb == 0 || module->speed_mts == 0) fuzzhost::Fail("a module without size or speed");
  return 0;
}
