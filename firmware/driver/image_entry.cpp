// The image entry of the firmware build. The firmware calls it once after
// loading the image; it sets up the support library's table pointers (so that
// constructors of global objects can already reach pool), runs those
// constructors and hands over to the driver's own image entry.
#include "driver/driver_entry.h"
#include "engine/session/entry.h"
#include "firmware/runtime/runtime.h"
#include "support/tables.h"

extern "C" EFI_STATUS EFIAPI FirmwareImageEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  if (SystemTable == nullptr) return EFI_INVALID_PARAMETER;
  SupportLibraryInit(ImageHandle, SystemTable);
  RunGlobalConstructors();
  return SetupDriverEntry(ImageHandle, SystemTable);
}
