#include "engine/forms/package_notify.h"

#include "engine/browser_links.h"
#include "engine/engine_globals.h"
#include "engine/forms/page_model.h"
#include "engine/refresh_events.h"
#include "engine/store/setup_data.h"
#include "engine/upcalls.h"
#include "engine/store/variable_cache.h"
#include "engine/forms/varstores.h"
#include "engine/forms/defaults.h"
#include "engine/forms/callbacks.h"
#include "engine/forms/form_parser.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/conditions.h"
#include "engine/forms/expression.h"
#include "support/base_lib.h"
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

namespace {

// Writes DynamicPageCount and reloads its engine variable.
VOID StoreDynamicPageCount() {
  // Only a hint for the next boot's page count: a failed write is ignored.
  (VOID)gEngineRT->SetVariable(const_cast<CHAR16 *>(u"DynamicPageCount"), &DYNAMIC_PAGE_COUNT_GUID, DYNAMIC_PAGE_COUNT_ATTRIBUTES,
                               sizeof(DynamicPageCount), &DynamicPageCount);
  RefreshCachedVariable(VAR_INDEX_DYNAMIC_PAGE_COUNT);
}

// The entry of a form set among those before the static one, or null.
FORMSET_ENTRY *EntryOfHandle(EFI_HII_HANDLE Handle) {
  for (UINTN i = 0; FormSetEntries != nullptr && i + 1 < FormSetEntryCount; ++i)
    if (FormSetEntries[i].HiiHandle == Handle && Handle != nullptr) return &FormSetEntries[i];
  return nullptr;
}

// A copy of the new variable's working slot in one defaults slot (empty
// when it has none or no copy can be made).
VOID CopySlot(VARIABLE_CACHE_ENTRY *Target, const VARIABLE_CACHE_ENTRY &Working) {
  FreeAndClear(&Target->Buffer);
  Target->Size = Working.Size;
  if (Working.Buffer == nullptr || Working.Size == 0) return;
  Target->Buffer = AllocPool(static_cast<UINTN>(Working.Size));
  if (Target->Buffer != nullptr) CopyBytes(Target->Buffer, Working.Buffer, static_cast<UINTN>(Working.Size));
}

// Grows a cache of *Count entries to Count entries, keeping what it holds;
// FALSE when out of pool (the cache stays as it was).
BOOLEAN GrowCache(VARIABLE_CACHE_ENTRY **Cache, UINT32 *Count, UINT32 NewCount) {
  if (*Cache == nullptr || *Count >= NewCount) return TRUE;
  auto *grown = static_cast<VARIABLE_CACHE_ENTRY *>(AllocZeroPool(sizeof(VARIABLE_CACHE_ENTRY) * NewCount));
  if (grown == nullptr) return FALSE;
  CopyBytes(grown, *Cache, sizeof(VARIABLE_CACHE_ENTRY) * *Count);
  FreeAndClear(Cache);
  *Cache = grown;
  *Count = NewCount;
  return TRUE;
}

}  // namespace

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
      } else if (ReparseActive && RemovedFormSetHandle != nullptr) {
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
    UpcallForgetRemovedAdvancedPage(static_cast<UINT16>(i), page->FormId, page->HiiHandle);
    if (i == CurrentEnginePage) {
      RemovedCurrentPageHandle = HiiHandle;
      RemovedCurrentPageFormId = page->FormId;
      ReopenRemovedPage = TRUE;
    }
    page->HiiHandle = PAGE_HANDLE_REMOVED;
  }
  if (DynamicPageCount > 0) {
    --DynamicPageCount;
    StoreDynamicPageCount();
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
  if (ReparseActive && RemovedFormSetHandle != nullptr) {
    // A removal that no add followed: the front end's pages of that form set
    // are built again and the page shown is opened again.
    GrowVariableCaches(RemovedFormSetHandle, GetVariableCount());
    RemovedFormSetHandle = nullptr;
    ReparseActive = FALSE;
  }
  if (!PageModelExists() || gPageTable == nullptr || FormSetEntries == nullptr) return EFI_UNSUPPORTED;
  for (UINT32 i = 0; i < gPageTable->Count; ++i) {
    PAGE_RECORD *page = nullptr;
    if (!EFI_ERROR(GetPageRecord(i, &page)) && page->HiiHandle == PAGE_HANDLE_REMOVED) {
      page->HiiHandle = 0;
      NoteBrowserPagesChanged();
    }
  }
  return EFI_SUCCESS;
}

namespace {

struct RETIRED_PACKAGE {
  RETIRED_PACKAGE *Next;
  UINT8 *Package;
};
RETIRED_PACKAGE *RetiredPackages = nullptr;

}  // namespace

VOID RetireFormPackage(UINT8 *Package) {
  if (Package == nullptr) return;
  auto *node = static_cast<RETIRED_PACKAGE *>(AllocZeroPool(sizeof(RETIRED_PACKAGE)));
  if (node == nullptr) {
    // Better a lost block than a freed one that old controls still read.
    TraceFailure("keeping a replaced form package", EFI_OUT_OF_RESOURCES);
    return;
  }
  node->Package = Package;
  node->Next = RetiredPackages;
  RetiredPackages = node;
}

VOID ReleaseRetiredFormPackages() {
  while (RetiredPackages != nullptr) {
    RETIRED_PACKAGE *node = RetiredPackages;
    RetiredPackages = node->Next;
    UnregisterIfrRegion(node->Package);
    FreeAndClear(&node->Package);
    FreeAndClear(&node);
  }
}

EFI_STATUS ReparseFormSet(FORMSET_ENTRY *Entry) {
  if (Entry == nullptr) return EFI_INVALID_PARAMETER;
  // The assembled tables go back into the builders; when that fails the
  // model stays as it was and the form set waits for the next stay.
  EFI_STATUS status = SplitPageModel();
  if (EFI_ERROR(status)) return TracedStatus("SplitPageModel", status);
  const EFI_STATUS parsed = ParseFormSet(Entry);
  status = AssemblePageModel();
  if (EFI_ERROR(status)) return TracedStatus("AssemblePageModel", status);
  // The conditions and cached results point at the old records.
  ReleaseEvaluationCaches();
  ReleaseConditionIndex();
  UpcallRebuildDynamicRows();
  return parsed;
}

VOID GrowVariableCaches(EFI_HII_HANDLE HiiHandle, UINT32 PreviousCount) {
  const UINT32 count = GetVariableCount();
  if (count > PreviousCount) {
    BOOLEAN grown = GrowCache(&gVariableCache, &gVariableCacheCount, count);
    UINT32 defaultsCount = gDefaultsCacheCount;
    grown = grown && GrowCache(&gStdDefaultsCache, &defaultsCount, count);
    defaultsCount = gDefaultsCacheCount;
    grown = grown && GrowCache(&gMfgDefaultsCache, &defaultsCount, count);
    if (gStdDefaultsCache != nullptr || gMfgDefaultsCache != nullptr) gDefaultsCacheCount = defaultsCount;
    if (!grown) TraceFailure("growing the variable caches", EFI_OUT_OF_RESOURCES);
    for (UINT32 i = PreviousCount; grown && gVariableCache != nullptr && i < count && i < gVariableCacheCount; ++i) {
      VARIABLE_CACHE_ENTRY &working = gVariableCache[i];
      FreeAndClear(&working.Buffer);
      UINTN size = 0;
      working.Buffer = GetVariableByIndex(i, &size);
      working.Size = working.Buffer != nullptr ? size : 0;
      if (gStdDefaultsCache != nullptr && i < gDefaultsCacheCount) CopySlot(&gStdDefaultsCache[i], working);
      if (gMfgDefaultsCache != nullptr && i < gDefaultsCacheCount) CopySlot(&gMfgDefaultsCache[i], working);
    }
  }
  const UINT64 handle = reinterpret_cast<UINTN>(HiiHandle);
  for (UINT32 i = 1; gPageTable != nullptr && i < gPageTable->Count; ++i) {
    PAGE_RECORD *page = nullptr;
    if (EFI_ERROR(GetPageRecord(i, &page)) || page->HiiHandle != handle || handle == 0) continue;
    if ((page->Flags & PAGE_FLAG_RUNTIME_TOP) != 0 && page->ParentPageIndex == 0) page->ParentPageIndex = DynamicFormSetParentPage;
    UpcallBuildAdvancedPage(static_cast<UINT16>(i), static_cast<UINT16>(i + 1));
    MarkBrowserPageStale(i);
    // New variables get their standard default in the working cache too.
    ApplyPageDefaults(page, PreviousCount);
  }
  if (ReopenRemovedPage) {
    UINT16 reopen = DynamicFormSetParentPage;
    for (UINT32 i = 1; gPageTable != nullptr && i < gPageTable->Count; ++i) {
      PAGE_RECORD *page = nullptr;
      if (!EFI_ERROR(GetPageRecord(i, &page)) && page->HiiHandle == reinterpret_cast<UINTN>(RemovedCurrentPageHandle) &&
          page->FormId == RemovedCurrentPageFormId && RemovedCurrentPageHandle != nullptr) {
        reopen = static_cast<UINT16>(i);
        break;
      }
    }
    UpcallOpenAdvancedPage(reopen);
    ReopenRemovedPage = FALSE;
  }
}

EFI_STATUS AddFormSetPages(EFI_HII_HANDLE HiiHandle, UINT8 *FormPackage) {
  if (FormSetEntries == nullptr || FormSetEntryCount == 0) {
    FreeAndClear(&FormPackage);  // no model to add to
    return EFI_SUCCESS;
  }
  UINT64 listSize = 0;
  if (FormPackage == nullptr) FormPackage = ExportFormPackage(HiiHandle, nullptr, &listSize);
  if (FormPackage == nullptr) return EFI_SUCCESS;
  if (listSize == 0) listSize = 1;  // the entry owns the copy
  auto *entries = static_cast<FORMSET_ENTRY *>(AllocZeroPool(sizeof(FORMSET_ENTRY) * (FormSetEntryCount + 1)));
  auto *kept = static_cast<EFI_HII_HANDLE *>(AllocZeroPool(sizeof(EFI_HII_HANDLE) * (FormSetEntryCount + 2)));
  const UINT32 length = ReadU24(FormPackage);
  if (entries == nullptr || kept == nullptr || EFI_ERROR(RegisterIfrRegion(FormPackage, length, HiiHandle))) {
    FreeAndClear(&entries);
    FreeAndClear(&kept);
    FreeAndClear(&FormPackage);
    return TracedStatus("AddFormSetPages", EFI_OUT_OF_RESOURCES);
  }
  // The static entry stays last; the new form set takes the place before it.
  const UINTN at = FormSetEntryCount - 1;
  CopyBytes(entries, FormSetEntries, sizeof(FORMSET_ENTRY) * at);
  entries[at + 1] = FormSetEntries[at];
  if (KeptHiiHandles != nullptr) {
    CopyBytes(kept, KeptHiiHandles, sizeof(EFI_HII_HANDLE) * at);
    kept[at + 1] = KeptHiiHandles[at];
  }
  kept[at] = HiiHandle;
  FORMSET_ENTRY *entry = &entries[at];
  entry->FormPackage = FormPackage;
  entry->HiiHandle = HiiHandle;
  entry->PackageListSize = listSize;
  FreeAndClear(&FormSetEntries);
  FreeAndClear(&KeptHiiHandles);
  FormSetEntries = entries;
  KeptHiiHandles = kept;
  ++FormSetEntryCount;
  ReadFormSetClass(entry);
  const UINT32 before = GetVariableCount();
  const EFI_STATUS parsed = ReparseFormSet(entry);
  GrowVariableCaches(HiiHandle, before);
  if (!EFI_ERROR(parsed)) {
    ++DynamicPageCount;
    StoreDynamicPageCount();
  }
  return parsed;
}

VOID ApplyQueuedPackageChanges() {
  if (!HiiChangesPending || BrowserCallingDriver) return;
  TraceFailure("ProcessPackageChanges", ProcessPackageChanges());
  while (PackageChanges != nullptr && PackageChanges->Oldest != nullptr) {
    PACKAGE_CHANGE *node = PackageChanges->Oldest;
    EFI_HII_HANDLE handle = node->HiiHandle;
    UINT8 *package = node->FormPackage;
    node->FormPackage = nullptr;  // passes to whoever applies the change
    const UINT64 type = node->NotifyType;
    UnlinkPackageChange(node);
    if ((type == EFI_HII_DATABASE_NOTIFY_NEW_PACK || type == EFI_HII_DATABASE_NOTIFY_REMOVE_PACK) && ReparseActive &&
        RemovedFormSetHandle != nullptr)
      TraceFailure("ApplyHiiChanges", ApplyHiiChanges());  // a pending removal is finished first
    if (type == EFI_HII_DATABASE_NOTIFY_NEW_PACK) {
      TraceFailure("AddFormSetPages", AddFormSetPages(handle, package));
    } else if (type == EFI_HII_DATABASE_NOTIFY_REMOVE_PACK) {
      FreeAndClear(&package);
      TraceFailure("RemoveFormSetPages", RemoveFormSetPages(handle));
      ReparseActive = TRUE;
      RemovedFormSetHandle = handle;
    } else if (type == EFI_HII_DATABASE_NOTIFY_ADD_PACK) {
      FORMSET_ENTRY *entry = EntryOfHandle(handle);
      UINT64 listSize = 0;
      if (entry == nullptr) {
        TraceFailure("AddFormSetPages", AddFormSetPages(handle, package));
        continue;
      }
      if (package == nullptr) package = ExportFormPackage(handle, nullptr, &listSize);
      const UINT32 length = package == nullptr ? 0 : ReadU24(package);
      if (package == nullptr || EFI_ERROR(RegisterIfrRegion(package, length, handle))) {
        FreeAndClear(&package);
        ReparseActive = FALSE;
        TraceFailure("ApplyHiiChanges", ApplyHiiChanges());
        continue;
      }
      // The old package copy stays with the model: its old controls still
      // point into it. The entry's new copy is owned from here on.
      if (entry->PackageListSize != 0) RetireFormPackage(entry->FormPackage);
      entry->FormPackage = package;
      if (entry->PackageListSize == 0) entry->PackageListSize = listSize != 0 ? listSize : 1;
      ReadFormSetClass(entry);
      const UINT32 before = GetVariableCount();
      const EFI_STATUS parsed = ReparseFormSet(entry);
      GrowVariableCaches(handle, before);
      if (!EFI_ERROR(parsed)) {
        ++DynamicPageCount;
        StoreDynamicPageCount();
      }
      ReparseActive = FALSE;
      TraceFailure("ApplyHiiChanges", ApplyHiiChanges());
    }
  }
  HiiChangesPending = FALSE;
}
