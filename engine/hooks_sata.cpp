// The engine's own HOOK_BEFORE_RESET handler: SATA drives that keep their
// settings across a reset ("software settings preservation") are told to stop
// doing so, so that the settings chosen in setup take effect after the reset.
#include "engine/engine_globals.h"
#include "engine/hooks.h"
#include "support/base_lib.h"
#include "support/pool.h"
#include "support/debug_trace.h"
#include "interfaces/board/sata_bus.h"


namespace {

SATA_DEVICE_RECORD *DeviceOfLink(SATA_LIST_LINK *link) {
  return reinterpret_cast<SATA_DEVICE_RECORD *>(reinterpret_cast<UINT8 *>(link) - offsetof(SATA_DEVICE_RECORD, Link));
}

VOID DisableOnBus(SATA_BUS_PROTOCOL *bus) {
  SATA_LIST_LINK *head = &bus->DeviceList;
  for (SATA_LIST_LINK *link = head->ForwardLink; link != nullptr && link != head; link = link->ForwardLink) {
    SATA_DEVICE_RECORD *device = DeviceOfLink(link);
    if (device->PortNumber == SATA_PORT_ABSENT || (device->DeviceStatus & SATA_DEVICE_STATUS_PRESENT) == 0) continue;
    UINT16 features = device->SataFeatures;
    if ((features & SATA_FEATURE_SSP_SUPPORTED) == 0 || (features & SATA_FEATURE_SSP_LOCKED) != 0) continue;
    SATA_COMMAND_BLOCK block;
    ZeroBytes(&block, sizeof(block));
    block.Features = ATA_SUBCMD_DISABLE_SATA_FEATURE;
    block.SectorCount = ATA_SATA_FEATURE_SETTINGS_PRESERVATION;
    block.Command = ATA_CMD_SET_FEATURES;
    if (bus->ExecuteNonDataCommand != nullptr) TraceFailure("disabling settings preservation", bus->ExecuteNonDataCommand(device, &block));
  }
}

}  // namespace

EFI_STATUS DisableSataSettingsPreservation() {
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  EFI_STATUS status = gEngineBS->LocateHandleBuffer(ByProtocol, &SATA_BUS_PROTOCOL_GUID, nullptr, &count, &handles);
  if (EFI_ERROR(status)) return status;
  if (count == 0 || handles == nullptr) {
    FreeAndClear(&handles);
    return EFI_NOT_FOUND;
  }
  for (UINTN i = 0; i < count; ++i) {
    SATA_BUS_PROTOCOL *bus = nullptr;
    if (EFI_ERROR(gEngineBS->HandleProtocol(handles[i], &SATA_BUS_PROTOCOL_GUID, reinterpret_cast<VOID **>(&bus))) || bus == nullptr)
      continue;
    DisableOnBus(bus);
  }
  FreeAndClear(&handles);
  return EFI_SUCCESS;
}
