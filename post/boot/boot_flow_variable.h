// The BootFlow variable, which tells the next pass of the boot flow what to
// do, and the exact-size variable read it is made with.
#pragma once

#include "uefi/base.h"

// Reads a variable of exactly Size bytes into Buffer. FALSE (Buffer then
// unchanged) when it is missing, unreadable or of any other size.
BOOLEAN ReadExactVariable(const CHAR16 *Name, const EFI_GUID *Guid, VOID *Buffer, UINTN Size);
// The BootFlow variable (0 when missing or not 4 bytes long), and its write
// (4 bytes, boot-service access).
UINT32 ReadBootFlowVariable();
EFI_STATUS WriteBootFlowVariable(UINT32 Value);
