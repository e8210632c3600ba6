// BootOrder, DriverOrder and LegacyDevOrder with the options they name. The
// input's parts: BootOrder, LegacyDevOrder, DriverOrder, a control part
// (byte 0 bit 0: the hand-over boot flow; then an edit: a 16-bit offset and
// a 16-bit value) and up to six options, each a kind byte (bit 0: Driver####),
// its 16-bit number and the load option. The lists are built, the cached
// orders cleaned, the boot menu read in list and in boot order, and an order
// edited the way setup edits it.
#include "fuzz_host.h"

using fuzzhost::DriverHost;
using fuzzhost::Part;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<Part> parts = fuzzhost::SplitParts(data, size, 10);
  while (parts.size() < 4) parts.emplace_back();
  DriverHost &host = DriverHost::Get();
  host.Begin();
  host.Put(u"BootOrder", parts[0]);
  host.Put(u"LegacyDevOrder", parts[1], testcommon::kLegacyDevOrderGuid);
  host.Put(u"DriverOrder", parts[2]);
  const Part control = parts[3];
  if (!control.empty() && (control[0] & 1) != 0) {
    const uint8_t flow[4] = {BOOT_FLOW_HAND_OVER, 0, 0, 0};
    host.Put(u"BootFlow", flow, BOOT_FLOW_VARIABLE_GUID);
  }
  for (size_t i = 4; i < parts.size(); ++i) {
    if (parts[i].size() < 3) continue;
    const uint16_t number = static_cast<uint16_t>(parts[i][1] | (parts[i][2] << 8));
    host.Put(testcommon::OptionName((parts[i][0] & 1) != 0 ? u"Driver" : u"Boot", number), parts[i].subspan(3));
  }

  EnumerateBootOptions();
  if (BuildVariableCache(nullptr, nullptr) == EFI_SUCCESS) {
    UINT16 items = CountBootMenuItems();
    for (UINT16 i = 0; i <= items; ++i)
      for (UINT8 inOrder = 0; inOrder < 2; ++inOrder) {
        (void)GetBootMenuItemName(i, 0, inOrder);
        (void)IsBootMenuItemDisabled(i, 0, inOrder, 0);
        (void)IsBootMenuItemDisabled(i, 0, inOrder, 1);
      }
    if (control.size() >= 5) {
      const UINTN offset = control[1] | (control[2] << 8);
      const uint8_t value[2] = {control[3], control[4]};
      for (UINT32 index : {VAR_INDEX_BOOT_ORDER, VAR_INDEX_DRIVER_ORDER, VAR_INDEX_LEGACY_DEV_ORDER}) {
        (void)WriteCachedValue(index, offset, 2, value);
        uint8_t back[2];
        (void)ReadCachedValue(index, offset, 2, back, 0);
      }
    }
    RebuildBootOrder();
    RebuildDriverOrder();
  }
  DriverHost::FreeEngineCaches();
  host.End();
  return 0;
}
