#include "driver/driver_entry.h"

#include "driver/upcalls.h"
#include "engine/session/entry.h"
#include "engine/platform_libs.h"
#include "support/hardware.h"
#include "support/tables.h"

EFI_STATUS EFIAPI SetupDriverEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  // The engine's calls up to the post manager and the front end go through
  // this table: it is registered before anything runs that could make one.
  RegisterDriverUpcalls();
  if (SystemTable == nullptr) return EFI_INVALID_PARAMETER;
  SupportLibraryInit(ImageHandle, SystemTable);
  // Without the hardware seam, port reads give all ones as from no device:
  // the driver runs on regardless.
  (VOID)HardwareAccessInit(SystemTable);
  EFI_STATUS status = PlatformLibsConstructor(ImageHandle, SystemTable);
  if (!EFI_ERROR(status)) status = SetupEngineEntry(ImageHandle, SystemTable);
  if (EFI_ERROR(status)) PlatformLibsDestructor(ImageHandle, SystemTable);
  return status;
}
