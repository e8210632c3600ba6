#include "support/firmware_tables.h"

#include "support/base_lib.h"
#include "support/pool.h"
#include "support/tables.h"

VOID *FindConfigurationTable(EFI_SYSTEM_TABLE *SystemTable, const EFI_GUID *Guid) {
  if (Guid == nullptr || gSupportST == nullptr) return nullptr;
  const EFI_CONFIGURATION_TABLE *entries = gSupportST->ConfigurationTable;
  for (UINTN i = 0; entries != nullptr && i < gSupportST->NumberOfTableEntries; ++i)
    if (SameGuid(&entries[i].VendorGuid, Guid)) return entries[i].VendorTable;
  return nullptr;
}

EFI_STATUS NextCapsuleHob(UINT16 Type, VOID **Hob) {
  if (Hob == nullptr || *Hob == nullptr) return EFI_INVALID_PARAMETER;
  const auto *hob = static_cast<const EFI_HOB_GENERIC_HEADER *>(*Hob);
  for (;;) {
    // A HOB shorter than its header would never move the walk on.
    if (hob->HobType == EFI_HOB_TYPE_END_OF_HOB_LIST || hob->HobLength < sizeof(EFI_HOB_GENERIC_HEADER)) return EFI_NOT_FOUND;
    hob = reinterpret_cast<const EFI_HOB_GENERIC_HEADER *>(reinterpret_cast<const UINT8 *>(hob) + hob->HobLength);
    if (hob->HobType == EFI_HOB_TYPE_UEFI_CAPSULE) {
      *Hob = const_cast<EFI_HOB_GENERIC_HEADER *>(hob);
      return EFI_SUCCESS;
    }
  }
}
