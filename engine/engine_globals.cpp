#include "engine/engine_globals.h"

EFI_HANDLE gEngineImageHandle = nullptr;
EFI_SYSTEM_TABLE *gEngineST = nullptr;
EFI_BOOT_SERVICES *gEngineBS = nullptr;
EFI_RUNTIME_SERVICES *gEngineRT = nullptr;
EFI_HII_HANDLE EngineHiiHandle = nullptr;
