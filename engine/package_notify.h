// HII package notifications of form packages: what the database reports
// while setup runs is queued and applied between iterations of the main loop.
#pragma once

#include "uefi/protocols/hii_database.h"

// One queued change of a package list.
struct PACKAGE_CHANGE {
  EFI_HII_HANDLE HiiHandle;
  UINT64 NotifyType;         // EFI_HII_DATABASE_NOTIFY_NEW_PACK, _REMOVE_PACK or _ADD_PACK
  UINT8 *FormPackage;        // new and add: a pool copy of the list's first form package, or null
  UINT64 PackageListSize;
  PACKAGE_CHANGE *Older;
  PACKAGE_CHANGE *Newer;
};
struct PACKAGE_CHANGE_QUEUE {
  UINT64 Count;
  PACKAGE_CHANGE *Oldest;
  PACKAGE_CHANGE *Newest;
};
// Made at the first notification and kept for the life of the driver.
extern PACKAGE_CHANGE_QUEUE *PackageChanges;
// Set by every queued change; the consumer clears it once it has applied the queue.
extern BOOLEAN HiiChangesPending;

// Registered for new, removed and added form packages while the page model
// lives: queues the change (the model is never touched from here).
// EFI_OUT_OF_RESOURCES when nothing could be queued.
EFI_STATUS EFIAPI OnFormPackageNotify(UINT8 PackageType, const EFI_GUID *PackageGuid, const EFI_HII_PACKAGE_HEADER *Package,
                                      EFI_HII_HANDLE Handle, EFI_HII_DATABASE_NOTIFY_TYPE NotifyType);

// Unlinks Node from the queue and frees it (not its package copy).
VOID UnlinkPackageChange(PACKAGE_CHANGE *Node);
// Unlinks every queued change and frees its package copy.
VOID DropPackageChanges();

// Marks the pages of the form set of HiiHandle as removed: their refresh
// events are closed, their controls' slots freed (HII handle 0) and the
// pages carry PAGE_HANDLE_REMOVED until ApplyHiiChanges.
EFI_STATUS RemoveFormSetPages(EFI_HII_HANDLE HiiHandle);

// Ends a batch of package changes; EFI_UNSUPPORTED when no page model exists.
EFI_STATUS ApplyHiiChanges();
