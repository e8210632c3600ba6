// LegacyDevOrder and DisabledDevs as the NVRAM holds them: any bytes build
// the legacy groups, number the BBS priorities, name the groups, save the
// order back and edit a slot, without a crash or a read outside the
// variables. The first input byte splits the rest into the two variables.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/engine_globals.h"
#include "engine/legacy_dev_order.h"
#include "engine/variable_cache.h"
#include "platform/boot/device_path_builder.h"
#include "platform/devices/legacy_bios/legacy_bios.h"
#include "platform/machine.h"
#include "post/boot_options.h"
#include "post/legacy_boot.h"
#include "post/order_controls.h"
#include "support/tables.h"

namespace {

struct World {
  host::Machine machine;
  host::LegacyBios bios;
  host::DevicePath disk, bbs_hdd, bbs_floppy;
  EFI_HANDLE controller = nullptr;
  std::vector<BOOT_OPTION> options;
  World() {
    SupportLibraryInit(machine.platform().FirmwareImage(), machine.platform().SystemTable());
    gEngineST = machine.platform().SystemTable();
    gEngineBS = gEngineST->BootServices;
    gEngineRT = gEngineST->RuntimeServices;
    disk.Acpi(EFI_PNP_ID(0x0A03), 0).Pci(0x11, 0);
    gEngineBS->InstallProtocolInterface(&controller, const_cast<EFI_GUID *>(&EFI_DEVICE_PATH_PROTOCOL_GUID), EFI_NATIVE_INTERFACE,
                                        const_cast<EFI_DEVICE_PATH_PROTOCOL *>(disk.get()));
    std::vector<host::BbsEntrySpec> table(6);
    for (size_t i = 0; i < table.size(); ++i) table[i].device_type = i == 0 ? BBS_TYPE_FLOPPY : BBS_TYPE_HARDDRIVE;
    table[1].controller = table[2].controller = controller;
    bios.SetBbsTable(table);
    bios.Install(gEngineBS);
    uint8_t hdd[5] = {BBS_TYPE_HARDDRIVE, 0, 0, 0, 0};
    uint8_t floppy[5] = {BBS_TYPE_FLOPPY, 0, 0, 0, 0};
    bbs_hdd.Node(BBS_DEVICE_PATH, BBS_BBS_DP, hdd, sizeof(hdd));
    bbs_floppy.Node(BBS_DEVICE_PATH, BBS_BBS_DP, floppy, sizeof(floppy));
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static World *world = new World();
  if (size == 0) return 0;
  size_t split = 1 + (size - 1) * data[0] / 255;
  std::vector<uint8_t> order(data + 1, data + split);
  std::vector<uint8_t> disabled(data + split, data + size);
  host::VariableStore &store = world->machine.runtime()->Variables();
  store.SetRaw(u"LegacyDevOrder", LEGACY_DEV_ORDER_VARIABLE_GUID, 7, order);
  store.SetRaw(u"DisabledDevs", DISABLED_DEVS_VARIABLE_GUID, 3, disabled);
  store.SetRaw(u"BootOrder", EFI_GLOBAL_VARIABLE, 7, {1, 0, 2, 0});

  // Two BBS options; their device lists come from the build.
  BOOT_OPTION list[2] = {};
  list[0].OptionNumber = 1;
  list[0].Attributes = LOAD_OPTION_ACTIVE;
  list[0].DevicePath = const_cast<EFI_DEVICE_PATH_PROTOCOL *>(world->bbs_hdd.get());
  list[1].OptionNumber = 2;
  list[1].Attributes = LOAD_OPTION_ACTIVE;
  list[1].DevicePath = const_cast<EFI_DEVICE_PATH_PROTOCOL *>(world->bbs_floppy.get());
  BootOptionList = list;
  BootOptionCount = 2;

  BuildLegacyGroups();
  ApplyBbsPriorities(1);
  SetBootBbsPriorities(&list[0], nullptr);
  for (BOOT_OPTION &option : list) {
    GetLegacyGroupName(&option);
    for (UINTN m = 0; m < 3; ++m) IsLegacyMemberExcluded(&option, m, 0, 0);
  }
  SelectLegacyGroup(0);
  // The stored bytes as the cache slot: saved back, then one slot edited.
  VARIABLE_CACHE_ENTRY slot{nullptr, order.size()};
  if (!order.empty()) {
    slot.Buffer = AllocPool(order.size());
    CopyBytes(slot.Buffer, order.data(), order.size());
    SaveLegacyDevOrder(&slot);
    FreeAndClear(&slot.Buffer);
  }
  UINT16 value = 1;
  UINT32 offset = 6;
  UINTN changed = 0;
  VOID *edited = nullptr;
  EditLegacyDevOrder(&value, &offset, &changed, &edited);
  FreeAndClear(&edited);

  for (BOOT_OPTION &option : list) FreeAndClear(&option.LegacyDevices);
  BootOptionList = nullptr;
  BootOptionCount = 0;
  CurrentLegacyGroup = nullptr;
  return 0;
}
