/*
 * Reads a firmware variable into a pool buffer that is replaced when too small, and writes one
 * after comparing it with what is stored. Reads go through gSupportRT, writes through the table
 * the caller passes.
 */
#include "support/variable.h"

#include "support/pool.h"
#include "support/tables.h"

EFI_STATUS ReadVariableGrow(const CHAR16 *Name, const EFI_GUID *Guid, UINT32 *Attributes, UINTN *Size, VOID **Buffer) {
  if (Name == nullptr || Guid == nullptr || Size == nullptr || Buffer == nullptr) return EFI_INVALID_PARAMETER;
  // With size 0, GetVariable on an existing variable answers EFI_BUFFER_TOO_SMALL and stores the
  // needed size in *Size, which then sizes the allocation.
  if (*Buffer == nullptr) *Size = 0;
  EFI_STATUS status = gSupportRT->GetVariable(Name, Guid, Attributes, Size, *Buffer);
  if (status != EFI_BUFFER_TOO_SMALL) return status;
  FreeAndClear(Buffer);
  *Buffer = AllocPool(*Size);
  if (*Buffer == nullptr) return EFI_OUT_OF_RESOURCES;
  // There is no third try: a variable that grew in between comes back as EFI_BUFFER_TOO_SMALL.
  return gSupportRT->GetVariable(Name, Guid, Attributes, Size, *Buffer);
}

EFI_STATUS WriteVariableIfChanged(EFI_RUNTIME_SERVICES *Runtime, const CHAR16 *Name, const EFI_GUID *Guid, UINT32 Attributes, UINTN Size,
                                  const VOID *Data) {
  if (Runtime == nullptr || Name == nullptr || Guid == nullptr || (Size != 0 && Data == nullptr)) return EFI_INVALID_PARAMETER;
  constexpr UINT32 kPassedOn = EFI_VARIABLE_APPEND_WRITE | EFI_VARIABLE_AUTHENTICATED_WRITE_ACCESS |
                               EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS;
  // Without either access attribute SetVariable deletes whatever Size is, so equal bytes must not
  // end such a request early.
  const BOOLEAN deletion = Size == 0 || (Attributes & (EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS)) == 0;
  if ((Attributes & kPassedOn) == 0) {
    UINT32 stored = 0;
    UINTN storedSize = Size;
    // One byte more than the new value: a longer stored value shows as too
    // small, not as equal.
    UINT8 *current = static_cast<UINT8 *>(AllocPool(Size + 1));
    // When no memory is left for the comparison, the write goes ahead unchecked.
    if (current != nullptr) {
      storedSize = Size + 1;
      const EFI_STATUS status = Runtime->GetVariable(Name, Guid, &stored, &storedSize, current);
      const BOOLEAN same = status == EFI_SUCCESS && !deletion && stored == Attributes && storedSize == Size &&
                           __builtin_memcmp(current, Data, Size) == 0;
      FreeAndClear(&current);
      if (same) return EFI_SUCCESS;
      if (deletion && status == EFI_NOT_FOUND) return EFI_NOT_FOUND;
    }
  }
  return Runtime->SetVariable(Name, Guid, Attributes, Size, Data);
}
