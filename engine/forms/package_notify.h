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

// Unlinks queued changes, walking from the oldest: PACKAGE_CHANGES_EXACT
// Node alone; PACKAGE_CHANGES_OF_HANDLE every node of HiiHandle (Node's
// handle when null) but Node; PACKAGE_CHANGES_OF_HANDLE_AND_TYPE those of
// Node's type too. EFI_NOT_FOUND when none went, EFI_INVALID_PARAMETER
// without a queue.
constexpr UINTN PACKAGE_CHANGES_EXACT = 0;
constexpr UINTN PACKAGE_CHANGES_OF_HANDLE = 1;
constexpr UINTN PACKAGE_CHANGES_OF_HANDLE_AND_TYPE = 3;
EFI_STATUS RemovePackageChanges(UINTN Mode, EFI_HII_HANDLE HiiHandle, PACKAGE_CHANGE *Node);

// Compacts the queue: of repeated removes or adds of a handle the newest
// stays; a form set added and removed again leaves nothing; a remove or add
// of a handle the model does not know goes; a remove covers the handle's
// older changes.
EFI_STATUS ProcessPackageChanges();

// Set after a removal until the next ApplyHiiChanges, with the removed
// form set's handle.
extern BOOLEAN ReparsePending;
extern EFI_HII_HANDLE RemovedFormSetHandle;
// The current page's form set was removed: its handle and form id, to be
// opened again once the form set is back.
extern EFI_HII_HANDLE RemovedCurrentPageHandle;
extern UINT16 RemovedCurrentPageFormId;
extern BOOLEAN ReopenRemovedPage;

// Marks the pages of the form set of HiiHandle as removed: their refresh
// events are closed, their controls' slots freed (CONTROL_SLOT_FREE) and the
// pages carry PAGE_HANDLE_REMOVED until ApplyHiiChanges. The form set's
// package copy stays with its entry until the model is released, since the
// removed controls still point into it.
EFI_STATUS RemoveFormSetPages(EFI_HII_HANDLE HiiHandle);

// Ends a batch of package changes; EFI_UNSUPPORTED when no page model exists.
EFI_STATUS ApplyHiiChanges();

struct FORMSET_ENTRY;
// Parses one form set into the assembled model again: the tables go back
// into the builders, the form set is parsed and the model assembled anew;
// the front end's open pages follow. The parse result, or the failure that
// kept the model as it was.
EFI_STATUS ReparseFormSet(FORMSET_ENTRY *Entry);
// Adds a form set that appeared while the model lives as a new entry before
// the static one and parses it in. FormPackage (a pool copy, or null to
// export it now) passes to the entry. The parse result; EFI_SUCCESS without
// a model or a form package.
EFI_STATUS AddFormSetPages(EFI_HII_HANDLE HiiHandle, UINT8 *FormPackage);
// After a re-parse: the caches grow to the new variables (their working
// values read from the stores, the defaults caches copies of them), the
// form set's pages get their defaults and are built again in the front end,
// and a current page that was removed is opened again.
VOID GrowVariableCaches(EFI_HII_HANDLE HiiHandle, UINT32 PreviousCount);
// The consumer of the queue, run by the browser's main loop while no driver
// call is in progress: compacts the queue and applies each change, oldest
// first; lowers HiiChangesPending when done.
VOID ApplyQueuedPackageChanges();
// A form package that an update replaced: kept (its old controls may still
// point into it) until the page model is released.
VOID RetireFormPackage(UINT8 *Package);
VOID ReleaseRetiredFormPackages();
