#include "engine/package_notify.h"

#include "engine/page_model.h"
#include "engine/setup_data.h"
#include "support/pool.h"

PACKAGE_CHANGE_QUEUE *PackageChanges = nullptr;
BOOLEAN HiiChangesPending = FALSE;

EFI_STATUS EFIAPI OnFormPackageNotify(UINT8 PackageType, const EFI_GUID *PackageGuid, const EFI_HII_PACKAGE_HEADER *Package,
                                      EFI_HII_HANDLE Handle, EFI_HII_DATABASE_NOTIFY_TYPE NotifyType) {
  (VOID)PackageType;  // registered for form packages only
  (VOID)PackageGuid;
  (VOID)Package;  // the database's own; the copy below is exported from the list
  if (PackageChanges == nullptr) {
    PackageChanges = static_cast<PACKAGE_CHANGE_QUEUE *>(AllocZeroPool(sizeof(PACKAGE_CHANGE_QUEUE)));
    if (PackageChanges == nullptr) return EFI_OUT_OF_RESOURCES;
  }
  PACKAGE_CHANGE *node = static_cast<PACKAGE_CHANGE *>(AllocZeroPool(sizeof(PACKAGE_CHANGE)));
  if (node == nullptr) return EFI_OUT_OF_RESOURCES;
  node->HiiHandle = Handle;
  node->NotifyType = NotifyType;
  if (NotifyType == EFI_HII_DATABASE_NOTIFY_NEW_PACK || NotifyType == EFI_HII_DATABASE_NOTIFY_ADD_PACK)
    node->FormPackage = ExportFormPackage(Handle, nullptr, &node->PackageListSize);
  node->Older = PackageChanges->Newest;
  if (PackageChanges->Newest != nullptr) PackageChanges->Newest->Newer = node;
  else PackageChanges->Oldest = node;
  PackageChanges->Newest = node;
  ++PackageChanges->Count;
  HiiChangesPending = TRUE;
  return EFI_SUCCESS;
}

VOID UnlinkPackageChange(PACKAGE_CHANGE *Node) {
  if (PackageChanges == nullptr || Node == nullptr) return;
  if (Node->Older != nullptr) Node->Older->Newer = Node->Newer;
  else PackageChanges->Oldest = Node->Newer;
  if (Node->Newer != nullptr) Node->Newer->Older = Node->Older;
  else PackageChanges->Newest = Node->Older;
  if (PackageChanges->Count > 0) --PackageChanges->Count;
  FreeAndClear(&Node);
}

VOID DropPackageChanges() {
  while (PackageChanges != nullptr && PackageChanges->Oldest != nullptr) {
    PACKAGE_CHANGE *node = PackageChanges->Oldest;
    FreeAndClear(&node->FormPackage);
    UnlinkPackageChange(node);
  }
}

EFI_STATUS RemoveFormSetPages(EFI_HII_HANDLE HiiHandle) {
  (VOID)HiiHandle;
  return EFI_SUCCESS;
}

EFI_STATUS ApplyHiiChanges() { return PageModelExists() ? EFI_SUCCESS : EFI_UNSUPPORTED; }
