// The image entry of the driver: the registration of the engine's upward
// calls, the library constructors, the engine's start-up, and the library
// destructors when that fails.
#pragma once

#include "uefi/system_table.h"

EFI_STATUS EFIAPI SetupDriverEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
