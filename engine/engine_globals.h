// The engine's own copies of the firmware table pointers and its HII handle.
// Every engine routine reaches the firmware through these; the driver entry
// fills them from the support library's set, so both always point to the
// same tables.
#pragma once

#include "uefi/hii.h"
#include "uefi/system_table.h"

extern EFI_HANDLE gEngineImageHandle;
extern EFI_SYSTEM_TABLE *gEngineST;
extern EFI_BOOT_SERVICES *gEngineBS;
extern EFI_RUNTIME_SERVICES *gEngineRT;

// The HII handle of the driver's own package list; string handle -1 stands for it.
extern EFI_HII_HANDLE EngineHiiHandle;
