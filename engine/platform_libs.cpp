#include "engine/platform_libs.h"

UINT32 PlatformLibsConstructed = 0;
UINT32 PlatformLibsDestructed = 0;

// The libraries keep no state that the engine uses; their set-up and release
// are recorded.
EFI_STATUS PlatformLibsConstructor(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  if (SystemTable == nullptr) return EFI_INVALID_PARAMETER;
  PlatformLibsConstructed = PLATFORM_LIBS_ALL;
  return EFI_SUCCESS;
}

VOID PlatformLibsDestructor(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  PlatformLibsDestructed |= PlatformLibsConstructed;
}
