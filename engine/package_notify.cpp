#include "engine/package_notify.h"

#include "engine/engine_globals.h"
#include "engine/enter_setup.h"
#include "engine/page_model.h"
#include "engine/refresh_events.h"
#include "engine/setup_data.h"
#include "engine/variable_cache.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "uefi/runtime_services.h"

PACKAGE_CHANGE_QUEUE *PackageChanges = nullptr;
BOOLEAN HiiChangesPending = FALSE;
EFI_HII_HANDLE RemovedCurrentPageHandle = nullptr;
UINT16 RemovedCurrentPageFormId = 0;
BOOLEAN ReopenRemovedPage = FALSE;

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

EFI_STATUS RemovePackageChanges(UINTN Mode, EFI_HII_HANDLE HiiHandle, PACKAGE_CHANGE *Node) {
  if (PackageChanges == nullptr) return EFI_INVALID_PARAMETER;
  if (Mode == PACKAGE_CHANGES_EXACT) {
    UnlinkPackageChange(Node);
    return EFI_SUCCESS;
  }
  const EFI_HII_HANDLE handle = HiiHandle != nullptr ? HiiHandle : (Node != nullptr ? Node->HiiHandle : nullptr);
  const UINT64 type = Node != nullptr ? Node->NotifyType : 0;
  BOOLEAN unlinked = FALSE;
  for (PACKAGE_CHANGE *n = PackageChanges->Oldest; n != nullptr;) {
    PACKAGE_CHANGE *newer = n->Newer;
    if (n != Node && n->HiiHandle == handle && (Mode == PACKAGE_CHANGES_OF_HANDLE || n->NotifyType == type)) {
      FreeAndClear(&n->FormPackage);
      UnlinkPackageChange(n);
      unlinked = TRUE;
    }
    n = newer;
  }
  return unlinked ? EFI_SUCCESS : EFI_NOT_FOUND;
}

namespace {

// A handle of one of the model's form-set entries, the last one included.
BOOLEAN IsKnownHandle(EFI_HII_HANDLE Handle) {
  for (UINTN i = 0; FormSetEntries != nullptr && i < FormSetEntryCount; ++i)
    if (FormSetEntries[i].HiiHandle == Handle && Handle != nullptr) return TRUE;
  return FALSE;
}

// An older node of Handle and Type than Node, null when none.
PACKAGE_CHANGE *OlderOfType(PACKAGE_CHANGE *Node, UINT64 Type) {
  for (PACKAGE_CHANGE *n = Node->Older; n != nullptr; n = n->Older)
    if (n->HiiHandle == Node->HiiHandle && n->NotifyType == Type) return n;
  return nullptr;
}

// Unlinks Node and frees its package copy.
VOID DropChange(PACKAGE_CHANGE *Node) {
  FreeAndClear(&Node->FormPackage);
  UnlinkPackageChange(Node);
}

// Unlinks every node of Handle but Keep (all of them when Keep is null).
VOID DropChangesOf(EFI_HII_HANDLE Handle, PACKAGE_CHANGE *Keep) {
  for (PACKAGE_CHANGE *n = PackageChanges->Oldest; n != nullptr;) {
    PACKAGE_CHANGE *newer = n->Newer;
    if (n != Keep && n->HiiHandle == Handle) DropChange(n);
    n = newer;
  }
}

// Closes the first refresh event whose control is Control (the same form
// set, condition and opcode); an event that fails to close stays listed.
VOID CloseRefreshEventOf(const CONTROL_RECORD *Control) {
  for (UINTN i = 0; RefreshEventList != nullptr && i < RefreshEventCount; ++i) {
    REFRESH_EVENT &pair = RefreshEventList[i];
    const CONTROL_RECORD *context = static_cast<const CONTROL_RECORD *>(pair.Context);
    if (pair.Event == nullptr || context == nullptr || context->HiiHandle != Control->HiiHandle ||
        context->Condition != Control->Condition || context->Opcode != Control->Opcode)
      continue;
    const EFI_STATUS status = gEngineBS->CloseEvent(pair.Event);
    TraceFailure("CloseEvent", status);
    if (!EFI_ERROR(status)) pair.Event = nullptr;
    return;
  }
}

// Whether Node is still queued.
BOOLEAN Queued(const PACKAGE_CHANGE *Node) {
  for (PACKAGE_CHANGE *n = PackageChanges->Oldest; n != nullptr; n = n->Newer)
    if (n == Node) return TRUE;
  return FALSE;
}

}  // namespace

EFI_HII_HANDLE RemovedFormSetHandle = nullptr;
BOOLEAN ReparsePending = FALSE;

EFI_STATUS ProcessPackageChanges() {
  if (PackageChanges == nullptr || PackageChanges->Newest == nullptr) return EFI_SUCCESS;
  // 1. Of several removes (or adds) of one handle the newest stays.
  for (PACKAGE_CHANGE *n = PackageChanges->Newest; n != nullptr; n = n->Older) {
    if (n->NotifyType != EFI_HII_DATABASE_NOTIFY_REMOVE_PACK && n->NotifyType != EFI_HII_DATABASE_NOTIFY_ADD_PACK) continue;
    for (PACKAGE_CHANGE *twin = OlderOfType(n, n->NotifyType); twin != nullptr; twin = OlderOfType(n, n->NotifyType)) DropChange(twin);
  }
  // 2. Changes that cancel or cover each other.
  PACKAGE_CHANGE *n = PackageChanges->Newest;
  while (n != nullptr) {
    PACKAGE_CHANGE *older = n->Older;
    const BOOLEAN known = IsKnownHandle(n->HiiHandle);
    if (n->NotifyType == EFI_HII_DATABASE_NOTIFY_REMOVE_PACK) {
      if (!known) {
        DropChange(n);
      } else if (OlderOfType(n, EFI_HII_DATABASE_NOTIFY_NEW_PACK) != nullptr) {
        // The form set came and went.
        DropChangesOf(n->HiiHandle, nullptr);
        n = PackageChanges->Newest;
        continue;
      } else {
        DropChangesOf(n->HiiHandle, n);
      }
      // The older neighbour may have gone with the handle's other nodes.
      if (older != nullptr && !Queued(older)) {
        n = PackageChanges->Newest;
        continue;
      }
    } else if (n->NotifyType == EFI_HII_DATABASE_NOTIFY_ADD_PACK) {
      if (!known) {
        DropChange(n);
      } else if (ReparsePending && RemovedFormSetHandle != nullptr) {
        DropChangesOf(RemovedFormSetHandle, n);
        if (older != nullptr && !Queued(older)) {
          n = PackageChanges->Newest;
          continue;
        }
      } else {
        PACKAGE_CHANGE *remove = OlderOfType(n, EFI_HII_DATABASE_NOTIFY_REMOVE_PACK);
        if (remove != nullptr) older = remove->Older;
      }
    }
    n = older;
  }
  return EFI_SUCCESS;
}

EFI_STATUS RemoveFormSetPages(EFI_HII_HANDLE HiiHandle) {
  if (FormSetEntries == nullptr || FormSetEntryCount == 0 || gPageTable == nullptr) return EFI_SUCCESS;
  const UINT64 handle = reinterpret_cast<UINTN>(HiiHandle);
  for (UINT32 i = 0; i < gPageTable->Count; ++i) {
    PAGE_RECORD *page = nullptr;
    if (EFI_ERROR(GetPageRecord(i, &page)) || page->HiiHandle != handle || handle == 0) continue;
    for (UINT32 c = 0; c < page->ControlCount; ++c) {
      CONTROL_RECORD *control = reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(page)[c]);
      if ((control->Flags & CONTROL_FLAG_REFRESH_GROUP) != 0) CloseRefreshEventOf(control);
      control->HiiHandle = CONTROL_SLOT_FREE;
    }
    if (i == CurrentEnginePage) {
      RemovedCurrentPageHandle = HiiHandle;
      RemovedCurrentPageFormId = page->FormId;
      ReopenRemovedPage = TRUE;
    }
    page->HiiHandle = PAGE_HANDLE_REMOVED;
  }
  if (DynamicPageCount > 0) {
    --DynamicPageCount;
    // Only a hint for the next boot's page count.
    (VOID)gEngineRT->SetVariable(const_cast<CHAR16 *>(u"DynamicPageCount"), &DYNAMIC_PAGE_COUNT_GUID, DYNAMIC_PAGE_COUNT_ATTRIBUTES,
                                 sizeof(DynamicPageCount), &DynamicPageCount);
    RefreshCachedVariable(VAR_INDEX_DYNAMIC_PAGE_COUNT);
  }
  // The entry keeps its package copy: the removed pages' controls and the
  // model's IFR regions still point into it, so it goes with the model.
  for (UINTN i = 0; i + 1 < FormSetEntryCount; ++i) {
    FORMSET_ENTRY *entry = &FormSetEntries[i];
    if (entry->HiiHandle != HiiHandle) continue;
    entry->Class = 0;
    entry->SubClass = 0;
    entry->Merged = 0;
  }
  return EFI_SUCCESS;
}

EFI_STATUS ApplyHiiChanges() {
  if (ReparsePending && RemovedFormSetHandle != nullptr) {
    RemovedFormSetHandle = nullptr;
    ReparsePending = FALSE;
  }
  if (!PageModelExists() || gPageTable == nullptr || FormSetEntries == nullptr) return EFI_UNSUPPORTED;
  for (UINT32 i = 0; i < gPageTable->Count; ++i) {
    PAGE_RECORD *page = nullptr;
    if (!EFI_ERROR(GetPageRecord(i, &page)) && page->HiiHandle == PAGE_HANDLE_REMOVED) page->HiiHandle = 0;
  }
  return EFI_SUCCESS;
}
