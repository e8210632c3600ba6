#include "support/firmware_tables.h"

#include "support/pool.h"
#include "support/tables.h"

namespace {

// Every HOB starts with its type (u16), its length (u16) and 4 reserved bytes.
constexpr UINT16 kHobHeaderSize = 8;

UINT16 HobType(const UINT8 *hob) { return static_cast<UINT16>(hob[0] | (hob[1] << 8)); }
UINT16 HobLength(const UINT8 *hob) { return static_cast<UINT16>(hob[2] | (hob[3] << 8)); }

}  // namespace

VOID *FindConfigurationTable(EFI_SYSTEM_TABLE *SystemTable, const EFI_GUID *Guid) {
  if (Guid == nullptr || gSupportST == nullptr) return nullptr;
  const EFI_CONFIGURATION_TABLE *entries = gSupportST->ConfigurationTable;
  for (UINTN i = 0; entries != nullptr && i < gSupportST->NumberOfTableEntries; ++i)
    if (MemCompare(&entries[i].VendorGuid, Guid, sizeof(EFI_GUID)) == 0) return entries[i].VendorTable;
  return nullptr;
}

EFI_STATUS NextCapsuleHob(UINT16 Type, VOID **Hob) {
  if (Hob == nullptr || *Hob == nullptr) return EFI_INVALID_PARAMETER;
  const UINT8 *hob = static_cast<const UINT8 *>(*Hob);
  for (;;) {
    if (HobType(hob) == SUPPORT_HOB_TYPE_END_OF_HOB_LIST || HobLength(hob) < kHobHeaderSize) return EFI_NOT_FOUND;
    hob += HobLength(hob);
    if (HobType(hob) == SUPPORT_HOB_TYPE_UEFI_CAPSULE) {
      *Hob = const_cast<UINT8 *>(hob);
      return EFI_SUCCESS;
    }
  }
}
