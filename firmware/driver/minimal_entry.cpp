// The driver's image entry for as long as the engine provides none of its
// own: it fills the support library's and the engine's table pointers, so
// that every library routine works, and reports success. The build leaves
// this file out as soon as the engine's entry exists.
#include "engine/engine_globals.h"
#include "support/tables.h"

EFI_STATUS EFIAPI SetupDriverEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  if (SystemTable == nullptr || SystemTable->BootServices == nullptr) return EFI_INVALID_PARAMETER;
  SupportLibraryInit(ImageHandle, SystemTable);
  gEngineImageHandle = ImageHandle;
  gEngineST = gSupportST;
  gEngineBS = gSupportBS;
  gEngineRT = gSupportRT;
  gFreeAndClearBS = gEngineBS;
  return EFI_SUCCESS;
}
