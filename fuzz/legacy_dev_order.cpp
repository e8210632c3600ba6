// LegacyDevOrder and DisabledDevs as the NVRAM holds them, with a Legacy
// BIOS whose BBS table has a floppy and hard disks. The input's parts:
// LegacyDevOrder, DisabledDevs, BootOrder, and a control part (a 16-bit
// offset and a 16-bit value for an edit of the legacy order). The groups
// are built, the BBS priorities numbered, the groups named, a slot edited
// and the order saved back with DisabledDevs.
#include "fuzz_host.h"

#include "engine/engine_globals.h"
#include "platform/devices/legacy_bios/legacy_bios.h"
#include "post/boot/legacy_boot.h"
#include "post/boot/order_controls.h"

using fuzzhost::DriverHost;
using fuzzhost::Part;

namespace {

// The Legacy BIOS and the controllers behind the BBS entries, made once.
struct LegacyWorld {
  host::LegacyBios bios;
  host::DevicePath disk, hdd_option, floppy_option;
  EFI_HANDLE controller = nullptr;
  explicit LegacyWorld(host::Machine &machine) : bios(machine.hardware()) {
    disk.Acpi(EFI_PNP_ID(0x0A03), 0).Pci(0x11, 0);
    uint8_t atapi[4] = {1, 0, 0, 0};
    disk.Node(MESSAGING_DEVICE_PATH, MSG_ATAPI_DP, atapi, sizeof(atapi));
    EFI_BOOT_SERVICES *bs = machine.BootServices();
    EFI_GUID pathGuid = EFI_DEVICE_PATH_PROTOCOL_GUID;
    if (bs->InstallProtocolInterface(&controller, &pathGuid, EFI_NATIVE_INTERFACE, disk.get()) != EFI_SUCCESS)
      fuzzhost::Fail("no controller handle");
    std::vector<host::BbsEntrySpec> table(6);
    table[0] = {.device_type = BBS_TYPE_FLOPPY, .description = "Floppy"};
    for (size_t i = 1; i < table.size(); ++i) table[i] = {.device_type = BBS_TYPE_HARDDRIVE, .controller = i % 2 ? controller : nullptr};
    bios.SetBbsTable(table);
    HDD_INFO channel{};
    host::SetIdentifyModel(channel, 0, "DISK", 0x0006);
    bios.SetHddInfo({channel});
    if (bios.Install(bs) != EFI_SUCCESS) fuzzhost::Fail("no Legacy BIOS");
    uint8_t hdd[5] = {BBS_TYPE_HARDDRIVE, 0, 0, 0, 0};
    uint8_t floppy[5] = {BBS_TYPE_FLOPPY, 0, 0, 0, 0};
    hdd_option.Node(BBS_DEVICE_PATH, BBS_BBS_DP, hdd, sizeof(hdd));
    floppy_option.Node(BBS_DEVICE_PATH, BBS_BBS_DP, floppy, sizeof(floppy));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<Part> parts = fuzzhost::SplitParts(data, size, 4);
  while (parts.size() < 4) parts.emplace_back();
  DriverHost &host = DriverHost::Get();
  static LegacyWorld *world = new LegacyWorld(host.Machine());
  host.Begin();
  host.Put(u"LegacyDevOrder", parts[0], testcommon::kLegacyDevOrderGuid);
  host.Put(u"DisabledDevs", parts[1], DISABLED_DEVS_VARIABLE_GUID, 3);
  host.Put(u"BootOrder", parts[2]);
  const testcommon::Bytes hdd = testcommon::LoadOption(LOAD_OPTION_ACTIVE, u"Disks", world->hdd_option);
  const testcommon::Bytes floppy = testcommon::LoadOption(LOAD_OPTION_ACTIVE, u"Floppy", world->floppy_option);
  host.Put(u"Boot0001", hdd);
  host.Put(u"Boot0002", floppy);

  EnumerateBootOptions();
  ApplyBbsPriorities(1);
  for (UINTN i = 0; i < BootOptionCount; ++i) {
    BOOT_OPTION *option = &BootOptionList[i];
    (void)SetBootBbsPriorities(option, nullptr);
    (void)GetLegacyGroupName(option);
    for (UINTN m = 0; m <= option->LegacyDeviceCount; ++m) {
      (void)IsLegacyMemberExcluded(option, m, 0, 0);
      (void)IsLegacyMemberExcluded(option, m, 1, 0);
      (void)BootLegacyDeviceFirst(option, m, 0);
    }
  }
  if (BuildVariableCache(&gVariableCache, nullptr) == EFI_SUCCESS) {
    SelectLegacyGroup(0);
    const Part control = parts[3];
    if (control.size() >= 4) {
      const UINTN offset = control[0] | (control[1] << 8);
      const uint8_t value[2] = {control[2], control[3]};
      (void)WriteCachedValue(VAR_INDEX_LEGACY_DEV_ORDER, offset, 2, value);
    }
    SaveLegacyDevOrder(&gVariableCache[VAR_INDEX_LEGACY_DEV_ORDER]);
  }
  CurrentLegacyGroup = nullptr;
  DriverHost::FreeEngineCaches();
  FreeBootOptionLists();
  host.End();
  return 0;
}
