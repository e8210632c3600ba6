// The board's processor platform libraries that the image entry sets up
// before the engine starts (security processor, boot-time output block,
// configuration block, S3 save) and releases when the engine fails to start.
#pragma once

#include "uefi/system_table.h"

constexpr UINT32 PLATFORM_LIB_PSP = 0x01;
constexpr UINT32 PLATFORM_LIB_APOB = 0x02;
constexpr UINT32 PLATFORM_LIB_APCB = 0x04;
constexpr UINT32 PLATFORM_LIB_S3_SAVE = 0x08;
constexpr UINT32 PLATFORM_LIBS_ALL = PLATFORM_LIB_PSP | PLATFORM_LIB_APOB | PLATFORM_LIB_APCB | PLATFORM_LIB_S3_SAVE;

// The libraries whose constructor ran, and those whose destructor ran.
extern UINT32 PlatformLibsConstructed;
extern UINT32 PlatformLibsDestructed;

EFI_STATUS PlatformLibsConstructor(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
VOID PlatformLibsDestructor(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);
