#include "support/variable.h"

#include "support/pool.h"
#include "support/tables.h"

EFI_STATUS ReadVariableGrow(const CHAR16 *Name, const EFI_GUID *Guid, UINT32 *Attributes, UINTN *Size, VOID **Buffer) {
  if (Name == nullptr || Guid == nullptr || Size == nullptr || Buffer == nullptr) return EFI_INVALID_PARAMETER;
  if (*Buffer == nullptr) *Size = 0;
  EFI_STATUS status = gSupportRT->GetVariable(Name, Guid, Attributes, Size, *Buffer);
  if (status != EFI_BUFFER_TOO_SMALL) return status;
  FreeAndClear(Buffer);
  *Buffer = AllocPool(*Size);
  if (*Buffer == nullptr) return EFI_OUT_OF_RESOURCES;
  return gSupportRT->GetVariable(Name, Guid, Attributes, Size, *Buffer);
}
