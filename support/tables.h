// The support library's own copies of the image handle and the firmware table
// pointers. Every routine of the library reaches the firmware through them.
// The engine keeps a second set of its own; both always point to the same
// tables.
#pragma once

#include "uefi/system_table.h"

extern EFI_HANDLE gSupportImageHandle;
extern EFI_SYSTEM_TABLE *gSupportST;
extern EFI_BOOT_SERVICES *gSupportBS;
extern EFI_RUNTIME_SERVICES *gSupportRT;

// The boot services that FreeAndClear releases pool through. The driver entry
// points it at the engine's boot-services table; while it is null the
// library's own table is used.
extern EFI_BOOT_SERVICES *gFreeAndClearBS;

// Fills the library's set from the image's entry arguments when the set is
// still empty; a set that is already filled is kept. A null system table
// leaves the set as it is.
VOID SupportLibraryInit(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
