// libFuzzer target: an SMBIOS table as the board's drivers read it back
// (the processor's name and the memory modules): any bytes give structures
// whose formatted areas and strings lie within the table, and the values
// read back from them never come from past a structure's stated length.
#include <cstddef>
#include <cstdint>

#include "fuzz_host.h"
#include "platform/devices/board_info/board_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  size_t covered = 0;
  for (const host::SmbiosStructure &s : host::ParseSmbiosTable(data, size)) {
    if (s.formatted.size() < 4 || s.formatted.size() > size) fuzzhost::Fail("a formatted area outside the table");
    covered += s.formatted.size();
    for (const std::string &text : s.strings) covered += text.size() + 1;
    if (covered > size) fuzzhost::Fail("structures longer than the table");
    (void)s.String(static_cast<uint8_t>(s.Field(0x10, 1)));  // any string number, any field
    (void)s.Field(0x1C, 4);
  }
  host::BoardInfoDevices devices;
  devices.SetRawSmbiosTable(std::vector<uint8_t>(data, data + size));
  devices.Refresh();
  return 0;
}
