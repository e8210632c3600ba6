// Configuration tables of the system table and the HOB list.
#pragma once

#include "uefi/hob.h"
#include "uefi/system_table.h"

// The vendor table of the library's system table whose configuration-table
// GUID is Guid; null when there is none. SystemTable is not used (the
// library's own table is searched); the one-argument form is the same lookup.
VOID *FindConfigurationTable(EFI_SYSTEM_TABLE *SystemTable, const EFI_GUID *Guid);
inline VOID *FindConfigurationTable(const EFI_GUID *Guid) { return FindConfigurationTable(nullptr, Guid); }

// Moves *Hob to the next UEFI capsule HOB after it (the HOB *Hob names is never
// the answer, so repeated calls step from capsule to capsule) and returns
// EFI_SUCCESS. EFI_NOT_FOUND, with *Hob unchanged, when the end of the list
// comes first or a HOB is shorter than a HOB header (a corrupt list is never
// walked past). EFI_INVALID_PARAMETER for a null Hob or *Hob. HobType is not
// used; the one-argument form is the same walk.
EFI_STATUS NextCapsuleHob(UINT16 HobType, VOID **Hob);
inline EFI_STATUS NextCapsuleHob(VOID **Hob) { return NextCapsuleHob(0, Hob); }
