#include "engine/package_notify.h"

#include "engine/page_model.h"

// Changes of form packages during a stay in setup are not taken into the
// model: the next entry into setup builds it again.
EFI_STATUS EFIAPI OnFormPackageNotify(UINT8 PackageType, const EFI_GUID *PackageGuid, const EFI_HII_PACKAGE_HEADER *Package,
                                      EFI_HII_HANDLE Handle, EFI_HII_DATABASE_NOTIFY_TYPE NotifyType) {
  (VOID)PackageType;
  (VOID)PackageGuid;
  (VOID)Package;
  (VOID)Handle;
  (VOID)NotifyType;
  return EFI_SUCCESS;
}

EFI_STATUS ApplyHiiChanges() { return PageModelExists() ? EFI_SUCCESS : EFI_UNSUPPORTED; }
