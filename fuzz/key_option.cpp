// Key#### options: the input holds a Key#### variable's data, the data of the
// Boot#### it names and a flag byte. With bit 0 of the flag set the key's
// CRC field is made to match the boot option, so the input reaches the
// hotkey list; the list is then rebuilt the two ways the driver builds it.
#include "fuzz_host.h"
#include "platform/boot/crc32.h"

using fuzzhost::DriverHost;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<fuzzhost::Part> parts = fuzzhost::SplitParts(data, size, 3);
  if (parts.empty()) return 0;
  fuzzhost::Bytes key = fuzzhost::ToBytes(parts[0]);
  fuzzhost::Bytes boot = parts.size() > 1 ? fuzzhost::ToBytes(parts[1]) : fuzzhost::Bytes{};
  const uint8_t flags = parts.size() > 2 && !parts[2].empty() ? parts[2][0] : 0;
  const uint16_t number = key.size() >= 10 ? static_cast<uint16_t>(key[8] | (key[9] << 8)) : 0;
  if ((flags & 1) != 0 && key.size() >= 8) {
    uint32_t crc = host::Crc32(boot.data(), boot.size());
    std::memcpy(key.data() + 4, &crc, 4);
  }

  DriverHost &host = DriverHost::Get();
  host.Begin();
  host.Put(u"Key0001", key);
  host.Put(testcommon::OptionName(u"Boot", number), boot);
  if ((flags & 2) != 0) host.Put(u"Key00a2", key);  // a second name, in lower case
  PostHotkeysFromKeyOptions();
  for (UINTN i = 0; i < BootHotkeyCount; ++i)
    if (BootHotkeyList[i].BootOption != number) fuzzhost::Fail("a hotkey names another boot option");
  EnumerateBootOptions();
  DriverHost::FreeEngineCaches();
  host.End();
  return 0;
}
