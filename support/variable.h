// Variable reads whose buffer grows to fit.
#pragma once

#include "uefi/base.h"
#include "uefi/runtime_services.h"

// Reads a variable into *Buffer, a pool buffer of *Size bytes (or null, which
// makes *Size 0 first). When the buffer is too small it is freed, replaced by a
// new pool buffer of the size the variable needs, and the variable is read
// again. Returns GetVariable's status (of the second read when there was one),
// EFI_OUT_OF_RESOURCES when the bigger buffer cannot be allocated (*Buffer is
// then null and *Size holds the needed size), or EFI_INVALID_PARAMETER for a
// null name, GUID, Size or Buffer. Attributes may be null. Whatever the status,
// *Buffer stays the caller's, to be released with FreeAndClear.
EFI_STATUS ReadVariableGrow(const CHAR16 *Name, const EFI_GUID *Guid, UINT32 *Attributes, UINTN *Size, VOID **Buffer);

// SetVariable, left out when it would change nothing (flash is not worn by
// writing a value over itself): a variable already stored with the same
// attributes and bytes answers EFI_SUCCESS, and deleting one that is not
// there answers EFI_NOT_FOUND, as SetVariable does. Appending and
// authenticated writes are always passed on. Runtime is the services table
// the caller writes through.
EFI_STATUS WriteVariableIfChanged(EFI_RUNTIME_SERVICES *Runtime, const CHAR16 *Name, const EFI_GUID *Guid, UINT32 Attributes, UINTN Size,
                                  const VOID *Data);
