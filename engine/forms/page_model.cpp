#include "engine/forms/page_model.h"

#include "engine/forms/conditions.h"
#include "engine/forms/config_strings.h"
#include "engine/engine_globals.h"
#include "engine/forms/expression.h"
#include "engine/forms/form_parser.h"
#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/package_notify.h"
#include "engine/forms/page_tables.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "engine/forms/varstores.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "uefi/protocols/device_path_to_text.h"
#include "uefi/protocols/hii_database.h"
#include "uefi/runtime_services.h"

FORMSET_ENTRY *FormSetEntries = nullptr;
UINTN FormSetEntryCount = 0;
EFI_HII_HANDLE *KeptHiiHandles = nullptr;
EFI_GUID *StaticPageFormSetGuids = nullptr;
UINTN StaticPageFormSetGuidCount = 0;
UINT64 DynamicPageCount = 0;
UINT16 TopPageTabCount = 0;
UINT16 DynamicFormSetParentPage = 0;
BOOLEAN SendFormActive = FALSE;
EFI_HII_HANDLE *SendFormHandles = nullptr;
UINTN SendFormHandleCount = 0;
const EFI_GUID *SendFormFormSetGuid = nullptr;

namespace {

constexpr UINTN STATIC_PACKAGE_HEADER = 27;
constexpr UINTN EXPORT_FIRST_SIZE = 10;
constexpr UINTN PACKAGE_LIST_HEADER_SIZE = 20;

BOOLEAN ModelBuilt = FALSE;
EFI_HANDLE NotifyHandles[3] = {};
UINT8 *PromotedRefs = nullptr;
UINTN PromotedRefCount = 0;
UINT8 *StaticFormPackage = nullptr;
UINT8 *PageBlock = nullptr;
UINT8 *VariableBlock = nullptr;
UINT8 *FormSetHandleBlock = nullptr;
OFFSET_TABLE *StoredFormSetHandleTable = nullptr;

// The builders' used sizes at the last assembly, which SplitPageModel needs
// to take the joined blocks apart again.
struct ASSEMBLED_SIZES {
  UINTN HandleOffsets, HandleRecords;
  UINTN VariableOffsets, VariableRecords;
  UINTN PageOffsets, TopPage, PageArea;
};
ASSEMBLED_SIZES AssembledSizes = {};

struct PROMOTED_PAGE {
  EFI_GUID FormSet;
  UINT16 FormId;
  UINT64 HiiHandle;  // 0: any
};
constexpr EFI_GUID PROMOTED_FORMSET = {0x7B59104A, 0xC00D, 0x4158, {0x87, 0xFF, 0xF0, 0x4D, 0x63, 0x96, 0xA9, 0x15}};
const PROMOTED_PAGE PromotedPages[PROMOTED_REF_SLOTS] = {
    {PROMOTED_FORMSET, 0x2713, 0}, {PROMOTED_FORMSET, 0x2714, 0}, {PROMOTED_FORMSET, 0x2719, 0}, {PROMOTED_FORMSET, 0x271A, 0},
    {PROMOTED_FORMSET, 0x271D, 0}, {PROMOTED_FORMSET, 0x271F, 0}, {PROMOTED_FORMSET, 0x2721, 0}, {PROMOTED_FORMSET, 0x2722, 0},
    {{}, 0, 0},
};

constexpr UINTN AlignUp8(UINTN n) { return (n + 7) & ~static_cast<UINTN>(7); }
BOOLEAN ZeroGuid(const EFI_GUID &g) { return SameGuid(g, EFI_GUID{}); }
EFI_HII_HANDLE AsHandle(UINT64 v) { return reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(v)); }
UINT64 AsU64(EFI_HII_HANDLE h) { return reinterpret_cast<UINTN>(h); }
const UINT8 *AsPtr(UINT64 v) { return reinterpret_cast<const UINT8 *>(static_cast<UINTN>(v)); }

// The stored tables of the setup data.
UINT32 StoredPageCount() { return gStoredPageTable == nullptr ? 0 : gStoredPageTable->Count; }
PAGE_RECORD *StoredPage(UINT32 i) {
  return reinterpret_cast<PAGE_RECORD *>(gStoredPageBase + OffsetTableEntries(gStoredPageTable)[i]);
}
UINT32 StoredFormSetHandleCount() { return StoredFormSetHandleTable == nullptr ? 0 : StoredFormSetHandleTable->Count; }
const FORMSET_HANDLE_RECORD *StoredFormSetHandle(UINT32 i) {
  return i < StoredFormSetHandleCount() ? &gStoredFormSetHandleRecords[i] : nullptr;
}
BOOLEAN StoredControlsExist() {
  for (UINT32 i = 0; gStoredControlArea != nullptr && i < StoredPageCount(); ++i)
    if (StoredPage(i)->ControlCount != 0) return TRUE;
  return FALSE;
}
UINTN PageRecordSize(const PAGE_RECORD *p) { return sizeof(PAGE_RECORD) + 4u * (p->ControlCount == 0 ? 1 : p->ControlCount); }

// Controls of the assembled model.
CONTROL_RECORD *ModelControl(PAGE_RECORD *page, UINT32 i) {
  return reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(page)[i]);
}

BOOLEAN FormSetGuidOf(const FORMSET_ENTRY *entry, EFI_GUID *guid) {
  const UINT8 *fs = FormPackageFormSet(entry);
  return fs != nullptr && IfrGuid(fs, offsetof(EFI_IFR_FORM_SET, Guid), guid);
}

// TRUE when the form package copy holds the form set Guid.
BOOLEAN IsFormSetOf(UINT8 *package, const EFI_GUID *Guid) {
  FORMSET_ENTRY probe = {};
  probe.FormPackage = package;
  EFI_GUID guid = {};
  return FormSetGuidOf(&probe, &guid) && SameGuid(guid, *Guid);
}

// TRUE when the form set of the entry holds a FORM or FORM_MAP with FormId.
BOOLEAN FormSetHasForm(const FORMSET_ENTRY *entry, UINT16 formId) {
  const UINT8 *fs = FormPackageFormSet(entry);
  if (fs == nullptr) return FALSE;
  const UINT8 *end = FormPackageEnd(entry);
  UINTN depth = 0;
  for (const UINT8 *p = fs; p != nullptr && IfrOpcodeFits(p, end); p = IfrNextOpcode(p, end)) {
    if (p[0] == EFI_IFR_END_OP) {
      if (depth == 0 || --depth == 0) return FALSE;
      continue;
    }
    if ((p[0] == EFI_IFR_FORM_OP || p[0] == EFI_IFR_FORM_MAP_OP) && IfrReadableLength(p) >= sizeof(EFI_IFR_FORM_MAP) &&
        IfrU16(p, offsetof(EFI_IFR_FORM_MAP, FormId)) == formId)
      return TRUE;
    if (IfrOpHasScope(p)) ++depth;
  }
  return FALSE;
}

VOID WriteRefOpcode(UINT8 *slot, UINT16 prompt, UINT16 help) {
  for (UINTN i = 0; i < GENERATED_REF_SIZE; ++i) slot[i] = 0;
  slot[0] = EFI_IFR_REF_OP;
  slot[1] = static_cast<UINT8>(GENERATED_REF_SIZE);
  CopyBytes(slot + 2, &prompt, 2);
  CopyBytes(slot + 4, &help, 2);
}

// A tab entry of page 0: its zero offset(s), then a REF control.
EFI_STATUS AppendTopTab(UINT64 handle, UINT16 target, const UINT8 *opcode) {
  const UINT32 zero = 0;
  EFI_STATUS status = AppendToTopPage(&zero, sizeof(zero));
  if (!EFI_ERROR(status) && TopPageTabCount == TAB_ROW_BREAK) status = AppendToTopPage(&zero, sizeof(zero));
  if (EFI_ERROR(status)) return status;
  CONTROL_RECORD tab = {};
  tab.HiiHandle = handle;
  tab.Type = CONTROL_TYPE_REF;
  tab.TargetPageIndex = target;
  tab.Flags = CONTROL_FLAG_PARSED;
  tab.Opcode = reinterpret_cast<UINTN>(opcode);
  UINT32 offset = 0;
  status = AppendControlRecord(&tab, sizeof(tab), &offset);
  if (!EFI_ERROR(status)) status = AppendToTopPage(&offset, sizeof(offset));
  if (!EFI_ERROR(status)) ++TopPageTabCount;
  return status;
}

// The REFRESH_ID group of an opcode's scope.
BOOLEAN FindRefreshGroup(const UINT8 *op, EFI_GUID *group) {
  if (op == nullptr || !IfrOpHasScope(op)) return FALSE;
  const UINT8 *end = IfrWalkEnd(op);
  UINTN depth = 0;
  for (const UINT8 *p = op; p != nullptr && IfrOpcodeFits(p, end); p = IfrNextOpcode(p, end)) {
    if (p[0] == EFI_IFR_REFRESH_ID_OP) return IfrGuid(p, offsetof(EFI_IFR_REFRESH_ID, RefreshEventGroupId), group) != FALSE;
    if (p[0] == EFI_IFR_END_OP) {
      if (depth == 0 || --depth == 0) return FALSE;
    } else if (IfrOpHasScope(p)) {
      ++depth;
    }
  }
  return FALSE;
}

// Copies one stored page with its controls into the builders.
EFI_STATUS CopyStoredPage(UINT32 j, const PAGE_RECORD *stored, UINTN entryIndex, const UINT64 *slotHandles, UINT64 lastTabHandle) {
  const FORMSET_ENTRY *entry = &FormSetEntries[entryIndex];
  const BOOLEAN staticEntry = entryIndex + 1 == FormSetEntryCount;
  UINT8 *copy = static_cast<UINT8 *>(AllocZeroPool(PageRecordSize(stored)));
  if (copy == nullptr) return EFI_OUT_OF_RESOURCES;
  CopyBytes(copy, stored, PageRecordSize(stored));
  PAGE_RECORD *page = reinterpret_cast<PAGE_RECORD *>(copy);
  page->HiiHandle = staticEntry ? 0 : AsU64(entry->HiiHandle);
  const UINT8 *package = entry->FormPackage;
  const UINTN packageLength = package == nullptr ? 0 : static_cast<UINTN>(FormPackageEnd(entry) - package);
  EFI_STATUS status = EFI_SUCCESS;

  if (stored->ControlCount == 0) {
    // Keeps offset 0 of the control area holding a record: a copy of the
    // first stored control without its package offsets (which are no
    // pointers), or an empty record when the setup data has no control.
    CONTROL_RECORD blank = {};
    if (StoredControlsExist()) {
      blank = *reinterpret_cast<const CONTROL_RECORD *>(gStoredControlArea);
      blank.DataSize = 0;
      blank.DataSizeCopy = 0;
      blank.ExtraDefaultCount = 0;
    }
    blank.Opcode = 0;
    blank.Condition = 0;
    UINT32 ignored = 0;
    status = AppendControlRecord(&blank, sizeof(blank), &ignored);
  }
  for (UINT32 i = 0; i < stored->ControlCount && !EFI_ERROR(status); ++i) {
    const CONTROL_RECORD *sc = reinterpret_cast<const CONTROL_RECORD *>(gStoredControlArea + PageControlOffsets(const_cast<PAGE_RECORD *>(stored))[i]);
    const UINTN size = ControlRecordSize(sc);
    CONTROL_RECORD *c = static_cast<CONTROL_RECORD *>(AllocZeroPool(size));
    if (c == nullptr) {
      status = EFI_OUT_OF_RESOURCES;
      break;
    }
    CopyBytes(c, sc, size);
    const UINT64 opcodeOffset = c->Opcode;
    const UINT64 conditionOffset = c->Condition;
    c->Opcode = 0;
    c->Condition = 0;
    if (j == 0) {
      // Tab entries of page 0 point at the generated REF opcodes.
      c->Flags &= ~CONTROL_FLAG_PARSED;
      BOOLEAN slot = FALSE;
      if (opcodeOffset >= STATIC_PACKAGE_HEADER && (opcodeOffset - STATIC_PACKAGE_HEADER) % GENERATED_REF_SIZE == 0) {
        const UINT64 s = (opcodeOffset - STATIC_PACKAGE_HEADER) / GENERATED_REF_SIZE;
        if (s < StoredPageCount() && slotHandles[s] != 0) {
          c->Opcode = reinterpret_cast<UINTN>(StaticFormPackage + opcodeOffset);
          c->HiiHandle = slotHandles[s];
          slot = TRUE;
        }
      }
      if (!slot && c->Type == CONTROL_TYPE_NONE && lastTabHandle != 0) c->HiiHandle = lastTabHandle;
    } else if (page->HiiHandle != 0) {
      c->HiiHandle = page->HiiHandle;
      if (opcodeOffset != 0 && opcodeOffset < packageLength) c->Opcode = reinterpret_cast<UINTN>(package + opcodeOffset);
      // A stored condition is relative to the control's opcode (it wraps
      // round for a condition before the opcode); without an opcode it is an
      // offset into the form package. Either way it must land inside it.
      if (conditionOffset != 0) {
        const UINT64 at = opcodeOffset != 0 ? opcodeOffset + conditionOffset : conditionOffset;
        if ((opcodeOffset == 0 || c->Opcode != 0) && at < packageLength) c->Condition = reinterpret_cast<UINTN>(package + at);
      }
      const UINT8 *op = AsPtr(c->Opcode);
      if ((c->Flags & CONTROL_FLAG_REFRESH_GROUP) != 0 && FindRefreshGroup(op, &RefreshGroupSlot))
        TraceFailure("A refresh event", CreateRefreshEvent(c));  // without it the control is only not refreshed
      if (op != nullptr && op[0] == EFI_IFR_CHECKBOX_OP) c->Type = GetCheckboxControlType(c);
      VARIABLE_RECORD *v = BuilderVariable(c->VariableIndex);
      if (v != nullptr && v->HiiHandle == 0) v->HiiHandle = page->HiiHandle;
    }
    UINT32 offset = 0;
    status = AppendControlRecord(c, size, &offset);
    FreeAndClear(&c);
    if (!EFI_ERROR(status)) PageControlOffsets(page)[i] = offset;
  }
  if (!EFI_ERROR(status)) {
    if (j == 0) {
      GROWABLE_TABLE *top = &gModelTables.TopPage;
      FreeAndClear(&top->Buffer);
      top->Capacity = 0;
      status = AppendToPageBuffer(&top->Buffer, &top->Capacity, &top->Used, page, PageRecordSize(page));
    } else {
      status = AppendPageRecord(page, PageRecordSize(page));
    }
  }
  if (!EFI_ERROR(status) && j > 0) {
    // A promoted page gets a tab of its own on page 0.
    const FORMSET_HANDLE_RECORD *record = BuilderFormSetHandle(page->FormSetIndex);
    EFI_GUID guid = {};
    if (record != nullptr) CopyBytes(&guid, &record->FormSetGuid, sizeof(guid));
    for (const PROMOTED_PAGE &row : PromotedPages) {
      if (record == nullptr || row.FormId != page->FormId || (row.HiiHandle != 0 && row.HiiHandle != page->HiiHandle) || !SameGuid(row.FormSet, guid))
        continue;
      if (PromotedRefCount < PROMOTED_REF_SLOTS) {
        UINT8 *slot = PromotedRefs + PromotedRefCount * GENERATED_REF_SIZE;
        WriteRefOpcode(slot, page->TitleToken, 0);
        ++PromotedRefCount;
        status = AppendTopTab(page->HiiHandle, static_cast<UINT16>(j), slot);
      }
      break;
    }
  }
  FreeAndClear(&copy);
  return status;
}

// The static form-set handle record k whose recorded package length shows
// that the entry's stored pages are out of date.
BOOLEAN StoredPagesOutdated(const FORMSET_ENTRY *entry) {
  EFI_GUID guid;
  if (!FormSetGuidOf(entry, &guid)) return FALSE;
  const UINT32 length = ReadU24(entry->FormPackage);
  for (UINT32 k = 1; k < StoredFormSetHandleCount(); ++k) {
    const FORMSET_HANDLE_RECORD *r = StoredFormSetHandle(k);
    EFI_GUID rg;
    CopyBytes(&rg, &r->FormSetGuid, sizeof(rg));
    if (r->Class != entry->Class || r->SubClass != entry->SubClass || !SameGuid(rg, guid)) continue;
    if (gFormPackageLengths == nullptr || static_cast<UINTN>(k) * 8 > gFormPackageLengthsSize) continue;
    UINT32 recorded = 0;
    CopyBytes(&recorded, gFormPackageLengths + (k - 1) * 8, 4);
    if ((recorded & 0xFFFFFF) != length) return TRUE;
  }
  return FALSE;
}

VOID ReallocCache(VARIABLE_CACHE_ENTRY **cache, UINT32 oldCount, UINT32 newCount) {
  if (*cache == nullptr) return;
  VARIABLE_CACHE_ENTRY *grown = static_cast<VARIABLE_CACHE_ENTRY *>(AllocZeroPool(sizeof(VARIABLE_CACHE_ENTRY) * (newCount == 0 ? 1 : newCount)));
  if (grown == nullptr) return;
  for (UINT32 i = 0; i < oldCount; ++i) {
    if (i < newCount)
      grown[i] = (*cache)[i];
    else
      FreeAndClear(&(*cache)[i].Buffer);
  }
  FreeAndClear(cache);
  *cache = grown;
}

// Joins an OFFSET_TABLE builder and its records into one block whose offsets
// count from the block's start.
UINT8 *JoinTable(GROWABLE_TABLE *offsets, GROWABLE_TABLE *records) {
  if (offsets->Buffer == nullptr) return nullptr;
  // Records with 64-bit fields start on an 8-byte boundary.
  const UINTN head = AlignUp8(offsets->Used);
  UINT8 *block = static_cast<UINT8 *>(AllocZeroPool(head + records->Used + 1));
  if (block == nullptr) return nullptr;
  CopyBytes(block, offsets->Buffer, offsets->Used);
  CopyBytes(block + head, records->Buffer, records->Used);
  OFFSET_TABLE *table = reinterpret_cast<OFFSET_TABLE *>(block);
  for (UINT32 i = 0; i < table->Count; ++i) OffsetTableEntries(table)[i] += static_cast<UINT32>(head);
  FreeAndClear(&offsets->Buffer);
  FreeAndClear(&records->Buffer);
  *offsets = {};
  *records = {};
  return block;
}

BOOLEAN StrEqual(const CHAR16 *a, const CHAR16 *b) {
  UINTN i = 0;
  for (; a[i] != 0 && a[i] == b[i]; ++i) {
  }
  return a[i] == b[i];
}

// The first page whose HII handle's device path reads as Text.
BOOLEAN FindPageByDevicePath(const CHAR16 *text, UINT16 *pageIndex) {
  for (UINT32 i = 0; i < gPageTable->Count; ++i) {
    PAGE_RECORD *p = nullptr;
    if (EFI_ERROR(GetPageRecord(i, &p)) || p->HiiHandle == 0 || p->HiiHandle == PAGE_HANDLE_REMOVED) continue;
    CHAR16 *pathText = GetHiiHandleDevicePathText(AsHandle(p->HiiHandle));
    const BOOLEAN equal = pathText != nullptr && StrEqual(pathText, text);
    FreeAndClear(&pathText);
    if (equal) {
      *pageIndex = static_cast<UINT16>(i);
      return TRUE;
    }
  }
  return FALSE;
}

BOOLEAN PageHoldsQuestion(UINT16 pageIndex, UINT16 questionId) {
  PAGE_RECORD *p = nullptr;
  if (EFI_ERROR(GetPageRecord(pageIndex, &p))) return FALSE;
  for (UINT32 i = 0; i < p->ControlCount; ++i)
    if (ModelControl(p, i)->QuestionId == questionId) return TRUE;
  return FALSE;
}

}  // namespace

BOOLEAN PageModelExists() { return ModelBuilt; }

const UINT8 *FormPackageEnd(const FORMSET_ENTRY *Entry) {
  if (Entry == nullptr || Entry->FormPackage == nullptr) return nullptr;
  const UINT32 length = ReadU24(Entry->FormPackage);
  return Entry->FormPackage + (length < sizeof(EFI_HII_PACKAGE_HEADER) ? sizeof(EFI_HII_PACKAGE_HEADER) : length);
}

const UINT8 *FormPackageFormSet(const FORMSET_ENTRY *Entry) {
  const UINT8 *end = FormPackageEnd(Entry);
  if (end == nullptr) return nullptr;
  const UINT8 *fs = Entry->FormPackage + sizeof(EFI_HII_PACKAGE_HEADER);
  return IfrOpcodeFits(fs, end) && fs[0] == EFI_IFR_FORM_SET_OP ? fs : nullptr;
}

EFI_HII_HANDLE *ListHiiHandles(UINTN *Count) {
  *Count = 0;
  if (gHiiDatabase == nullptr) return nullptr;
  UINTN length = 0;
  // The size query: with lists to give it answers EFI_BUFFER_TOO_SMALL and
  // the length they need.
  if (gHiiDatabase->ListPackageLists(gHiiDatabase, EFI_HII_PACKAGE_TYPE_ALL, nullptr, &length, nullptr) != EFI_BUFFER_TOO_SMALL ||
      length == 0)
    return nullptr;
  EFI_HII_HANDLE *handles = static_cast<EFI_HII_HANDLE *>(AllocZeroPool(length));
  if (handles == nullptr) return nullptr;
  if (EFI_ERROR(gHiiDatabase->ListPackageLists(gHiiDatabase, EFI_HII_PACKAGE_TYPE_ALL, nullptr, &length, handles))) {
    FreeAndClear(&handles);
    return nullptr;
  }
  *Count = length / sizeof(EFI_HII_HANDLE);
  return handles;
}

namespace {

// ExportFormPackage, telling a copy that could not be allocated
// (*OutOfMemory TRUE) from a list without a form set. Which picks the form
// package (0 = the first) of a list that holds several; *Count (may be null)
// receives how many form packages with a form set the list holds.
UINT8 *ExportFormPackageCopy(EFI_HII_HANDLE HiiHandle, UINT64 *Size, BOOLEAN *OutOfMemory, UINTN Which = 0, UINTN *Count = nullptr) {
  *OutOfMemory = FALSE;
  if (Count != nullptr) *Count = 0;
  if (gHiiDatabase == nullptr) return nullptr;
  UINTN size = Size != nullptr ? static_cast<UINTN>(*Size) : EXPORT_FIRST_SIZE;
  UINT8 *list = size != 0 ? static_cast<UINT8 *>(AllocZeroPool(size)) : nullptr;
  if (size != 0 && list == nullptr) {
    *OutOfMemory = TRUE;
    return nullptr;
  }
  EFI_STATUS status = gHiiDatabase->ExportPackageLists(gHiiDatabase, HiiHandle, &size, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(list));
  if (status == EFI_BUFFER_TOO_SMALL) {
    FreeAndClear(&list);
    list = static_cast<UINT8 *>(AllocZeroPool(size == 0 ? 1 : size));
    if (list == nullptr) {
      *OutOfMemory = TRUE;
      return nullptr;
    }
    status = gHiiDatabase->ExportPackageLists(gHiiDatabase, HiiHandle, &size, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(list));
  }
  UINT8 *copy = nullptr;
  UINTN listLength = 0;
  UINTN found = 0;
  if (!EFI_ERROR(status) && list != nullptr && size >= PACKAGE_LIST_HEADER_SIZE) {
    CopyBytes(&listLength, list + 16, 4);
    listLength &= 0xFFFFFFFFu;
    // The walk stays inside what was exported.
    const UINTN limit = listLength < size ? listLength : size;
    for (UINTN at = PACKAGE_LIST_HEADER_SIZE; at + sizeof(EFI_HII_PACKAGE_HEADER) <= limit;) {
      const UINT32 length = ReadU24(list + at);
      const UINT8 type = list[at + 3];
      if (type == EFI_HII_PACKAGE_END || length < sizeof(EFI_HII_PACKAGE_HEADER) || length > limit - at) break;
      if (type == EFI_HII_PACKAGE_FORMS) {
        const UINT8 *first = list + at + sizeof(EFI_HII_PACKAGE_HEADER);
        // A form package that does not start with a form set ends the walk.
        if (!IfrOpcodeFits(first, list + at + length) || first[0] != EFI_IFR_FORM_SET_OP) break;
        if (found == Which) {
          copy = static_cast<UINT8 *>(AllocPool(length));
          if (copy != nullptr)
            CopyBytes(copy, list + at, length);
          else
            *OutOfMemory = TRUE;
        }
        ++found;
        if (Count == nullptr && found > Which) break;
      }
      at += length;
    }
  }
  FreeAndClear(&list);
  if (Count != nullptr) *Count = found;
  if (Size != nullptr) *Size = copy != nullptr ? listLength : 0;
  return copy;
}

}  // namespace

UINT8 *ExportFormPackage(EFI_HII_HANDLE HiiHandle, VOID *Unused, UINT64 *Size) {
  (VOID)Unused;
  BOOLEAN outOfMemory = FALSE;
  return ExportFormPackageCopy(HiiHandle, Size, &outOfMemory);
}

EFI_STATUS CollectFormSetHandles() {
  EFI_STATUS status = LocateHiiProtocols();
  if (EFI_ERROR(status)) return status;
  UINTN count = 0;
  EFI_HII_HANDLE *handles = nullptr;
  BOOLEAN owned = FALSE;
  if (SendFormActive && SendFormHandles != nullptr) {
    handles = SendFormHandles;
    count = SendFormHandleCount;
  } else {
    handles = ListHiiHandles(&count);
    owned = TRUE;
  }
  if (handles == nullptr) return EFI_OUT_OF_RESOURCES;
  FreeAndClear(&KeptHiiHandles);
  // One kept handle per form set: a list with several form packages is kept
  // once for each (its entries follow one another). A list without a form
  // set is passed over; one whose copy could not be allocated fails the
  // collection rather than go missing from the model.
  UINTN *perList = static_cast<UINTN *>(AllocZeroPool(sizeof(UINTN) * (count + 1)));
  if (perList == nullptr) {
    if (owned) FreeAndClear(&handles);
    return EFI_OUT_OF_RESOURCES;
  }
  UINTN total = 0;
  BOOLEAN outOfMemory = FALSE;
  for (UINTN i = 0; i < count && !outOfMemory; ++i) {
    UINT8 *package = ExportFormPackageCopy(handles[i], nullptr, &outOfMemory, 0, &perList[i]);
    if (package == nullptr) perList[i] = 0;
    // A SendForm that names a form set shows only the list that holds it.
    BOOLEAN wanted = owned || SendFormFormSetGuid == nullptr;
    for (UINTN k = 0; !wanted && package != nullptr && k < perList[i]; ++k) {
      if (k > 0) {
        FreeAndClear(&package);
        package = ExportFormPackageCopy(handles[i], nullptr, &outOfMemory, k, nullptr);
      }
      wanted = package != nullptr && IsFormSetOf(package, SendFormFormSetGuid);
    }
    if (!wanted) perList[i] = 0;
    FreeAndClear(&package);
    total += perList[i];
  }
  UINTN kept = 0;
  if (!outOfMemory) {
    KeptHiiHandles = static_cast<EFI_HII_HANDLE *>(AllocZeroPool(sizeof(EFI_HII_HANDLE) * (total + 1)));
    if (KeptHiiHandles == nullptr) outOfMemory = TRUE;
    for (UINTN i = 0; i < count && !outOfMemory; ++i)
      for (UINTN k = 0; k < perList[i]; ++k) KeptHiiHandles[kept++] = handles[i];
  }
  FreeAndClear(&perList);
  if (owned) FreeAndClear(&handles);
  FormSetEntryCount = kept + 1;
  return outOfMemory ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

VOID ReadFormSetClass(FORMSET_ENTRY *Entry) {
  Entry->Class = 0;
  Entry->SubClass = 0;
  const UINT8 *fs = FormPackageFormSet(Entry);
  const UINT8 *end = FormPackageEnd(Entry);
  UINTN depth = 0;
  for (const UINT8 *p = fs; p != nullptr && IfrOpcodeFits(p, end); p = IfrNextOpcode(p, end)) {
    if (p[0] == EFI_IFR_END_OP) {
      if (depth == 0 || --depth == 0) break;
      continue;
    }
    if (p[0] == EFI_IFR_GUID_OP && IfrReadableLength(p) >= sizeof(EFI_IFR_GUID_CLASS)) {
      const UINT8 extend = IfrU8(p, offsetof(EFI_IFR_GUID_CLASS, ExtendOpCode));
      if (extend == EFI_IFR_EXTEND_OP_CLASS) Entry->Class = IfrU16(p, offsetof(EFI_IFR_GUID_CLASS, Class));
      if (extend == EFI_IFR_EXTEND_OP_SUBCLASS) {
        Entry->SubClass = IfrU16(p, offsetof(EFI_IFR_GUID_SUBCLASS, SubClass));
        break;
      }
    }
    if (IfrOpHasScope(p)) ++depth;
  }
}

UINTN FindFormSetEntryForPage(const FORMSET_HANDLE_RECORD *Record, UINT16 Class, UINT16 SubClass, UINT16 FormId) {
  if (FormSetEntryCount <= 1) return 0;
  EFI_GUID want = {};
  if (Record != nullptr) CopyBytes(&want, &Record->FormSetGuid, sizeof(want));
  for (UINTN i = 0; i + 1 < FormSetEntryCount; ++i) {
    const FORMSET_ENTRY *e = &FormSetEntries[i];
    EFI_GUID guid;
    if (Record == nullptr || e->FormPackage == nullptr || ReadU24(e->FormPackage) <= sizeof(EFI_HII_PACKAGE_HEADER)) continue;
    if (!FormSetGuidOf(e, &guid) || !SameGuid(guid, want) || e->Class != Class || e->SubClass != SubClass) continue;
    if (FormSetHasForm(e, FormId)) return i;
  }
  return FormSetEntryCount - 1;
}

EFI_STATUS AssembleFormSetHandleTable() {
  const UINTN offsetsUsed = gModelTables.FormSetHandleOffsets.Used, recordsUsed = gModelTables.FormSetHandleRecords.Used;
  UINT8 *block = JoinTable(&gModelTables.FormSetHandleOffsets, &gModelTables.FormSetHandleRecords);
  if (block == nullptr) return EFI_OUT_OF_RESOURCES;
  FreeAndClear(&FormSetHandleBlock);
  FormSetHandleBlock = block;
  AssembledSizes.HandleOffsets = offsetsUsed;
  AssembledSizes.HandleRecords = recordsUsed;
  gFormSetHandleTable = reinterpret_cast<OFFSET_TABLE *>(block);
  gFormSetHandleRecords = reinterpret_cast<FORMSET_HANDLE_RECORD *>(block + OffsetTableEntries(gFormSetHandleTable)[0]);
  if (gFormSetHandleTable->Count == 0) gFormSetHandleRecords = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS AssembleVariableTable() {
  const UINT32 previous = GetVariableCount();
  const UINT32 count = BuilderVariableCount();
  const UINTN offsetsUsed = gModelTables.VariableOffsets.Used, recordsUsed = gModelTables.VariableRecords.Used;
  UINT8 *block = JoinTable(&gModelTables.VariableOffsets, &gModelTables.VariableRecords);
  if (block == nullptr) return EFI_OUT_OF_RESOURCES;
  if (count != previous) {
    if (gVariableCache != nullptr) {
      ReallocCache(&gVariableCache, gVariableCacheCount, count);
      gVariableCacheCount = count;
    }
    if (gStdDefaultsCache != nullptr || gMfgDefaultsCache != nullptr) {
      ReallocCache(&gStdDefaultsCache, gDefaultsCacheCount, count);
      ReallocCache(&gMfgDefaultsCache, gDefaultsCacheCount, count);
      gDefaultsCacheCount = count;
    }
  }
  FreeAndClear(&VariableBlock);
  VariableBlock = block;
  gVariableTable = reinterpret_cast<OFFSET_TABLE *>(block);
  AssembledSizes.VariableOffsets = offsetsUsed;
  AssembledSizes.VariableRecords = recordsUsed;
  return EFI_SUCCESS;
}

EFI_STATUS AssemblePageTable() {
  GROWABLE_TABLE *offsets = &gModelTables.PageOffsets;
  GROWABLE_TABLE *top = &gModelTables.TopPage;
  GROWABLE_TABLE *area = &gModelTables.PageArea;
  if (offsets->Buffer == nullptr) {
    // Only the top page: an offsets table of one entry.
    offsets->Buffer = static_cast<UINT8 *>(AllocZeroPool(8));
    if (offsets->Buffer == nullptr) return EFI_OUT_OF_RESOURCES;
    offsets->Used = offsets->Capacity = 8;
    reinterpret_cast<UINT32 *>(offsets->Buffer)[0] = 1;
  }
  EFI_STATUS status = EnsureTopPage();
  if (EFI_ERROR(status)) return status;
  const PAGE_RECORD *topPage = reinterpret_cast<const PAGE_RECORD *>(top->Buffer);
  const UINTN topBytes = PageRecordSize(topPage);
  const UINTN topSize = AlignUp8(topBytes);
  const UINTN head = AlignUp8(offsets->Used);
  UINT8 *block = static_cast<UINT8 *>(AllocZeroPool(head + topSize + area->Used + 1));
  if (block == nullptr) return EFI_OUT_OF_RESOURCES;
  CopyBytes(block, offsets->Buffer, offsets->Used);
  CopyBytes(block + head, top->Buffer, topBytes);
  CopyBytes(block + head + topSize, area->Buffer, area->Used);
  AssembledSizes.PageOffsets = offsets->Used;
  AssembledSizes.TopPage = topBytes;
  AssembledSizes.PageArea = area->Used;
  OFFSET_TABLE *table = reinterpret_cast<OFFSET_TABLE *>(block);
  OffsetTableEntries(table)[0] = static_cast<UINT32>(head);
  for (UINT32 i = 1; i < table->Count; ++i) OffsetTableEntries(table)[i] += static_cast<UINT32>(head + topSize);
  GROWABLE_TABLE *tables[] = {offsets, top, area};
  for (GROWABLE_TABLE *t : tables) {
    FreeAndClear(&t->Buffer);
    *t = {};
  }
  FreeAndClear(&PageBlock);
  PageBlock = block;
  gPageTable = table;
  gPageBase = block;
  return EFI_SUCCESS;
}

EFI_STATUS AssemblePageModel() {
  EFI_STATUS status = AssembleFormSetHandleTable();
  if (!EFI_ERROR(status)) status = AssembleVariableTable();
  if (!EFI_ERROR(status)) status = AssemblePageTable();
  if (EFI_ERROR(status)) return status;
  gControlArea = gModelTables.ControlArea.Buffer;
  for (UINT32 i = 0; i < gPageTable->Count; ++i) {
    PAGE_RECORD *page = nullptr;
    if (EFI_ERROR(GetPageRecord(i, &page))) continue;
    // Only REF controls have a target: the others are refused, and stay as
    // they are.
    for (UINT32 c = 0; c < page->ControlCount; ++c) (VOID)ResolveReferenceTarget(page, ModelControl(page, c));
  }
  return EFI_SUCCESS;
}

namespace {

// A builder holding a copy of Size bytes of Source, with that capacity;
// FALSE when out of pool.
BOOLEAN CopyIntoBuilder(GROWABLE_TABLE *Builder, const UINT8 *Source, UINTN Size) {
  *Builder = {};
  if (Size == 0) return TRUE;
  Builder->Buffer = static_cast<UINT8 *>(AllocZeroPool(Size));
  if (Builder->Buffer == nullptr) return FALSE;
  CopyBytes(Builder->Buffer, Source, Size);
  Builder->Used = Builder->Capacity = Size;
  return TRUE;
}

// Takes a block of JoinTable apart into its offsets builder (offsets made
// relative to the records again) and its records builder.
BOOLEAN SplitTable(const UINT8 *Block, UINTN OffsetsUsed, UINTN RecordsUsed, GROWABLE_TABLE *Offsets, GROWABLE_TABLE *Records) {
  if (Block == nullptr || OffsetsUsed < sizeof(OFFSET_TABLE)) return TRUE;  // the table was never built
  const UINTN head = AlignUp8(OffsetsUsed);
  if (!CopyIntoBuilder(Offsets, Block, OffsetsUsed) || !CopyIntoBuilder(Records, Block + head, RecordsUsed)) return FALSE;
  OFFSET_TABLE *table = reinterpret_cast<OFFSET_TABLE *>(Offsets->Buffer);
  for (UINT32 i = 0; i < table->Count && sizeof(OFFSET_TABLE) + 4u * (i + 1) <= OffsetsUsed; ++i)
    OffsetTableEntries(table)[i] -= static_cast<UINT32>(head);
  return TRUE;
}

}  // namespace

EFI_STATUS SplitPageModel() {
  if (!ModelBuilt || PageBlock == nullptr) return EFI_NOT_READY;
  PAGE_MODEL_TABLES *t = &gModelTables;
  BOOLEAN ok = SplitTable(FormSetHandleBlock, AssembledSizes.HandleOffsets, AssembledSizes.HandleRecords, &t->FormSetHandleOffsets,
                          &t->FormSetHandleRecords) &&
               SplitTable(VariableBlock, AssembledSizes.VariableOffsets, AssembledSizes.VariableRecords, &t->VariableOffsets,
                          &t->VariableRecords);
  // The page block: offsets, the top page, then the page area.
  const UINTN head = AlignUp8(AssembledSizes.PageOffsets);
  const UINTN topSize = AlignUp8(AssembledSizes.TopPage);
  ok = ok && CopyIntoBuilder(&t->PageOffsets, PageBlock, AssembledSizes.PageOffsets) &&
       CopyIntoBuilder(&t->TopPage, PageBlock + head, AssembledSizes.TopPage) &&
       CopyIntoBuilder(&t->PageArea, PageBlock + head + topSize, AssembledSizes.PageArea);
  if (!ok) {
    // Only the builders go; the assembled tables stay as they were.
    GROWABLE_TABLE *split[] = {&t->FormSetHandleOffsets, &t->FormSetHandleRecords, &t->VariableOffsets, &t->VariableRecords,
                               &t->PageOffsets,          &t->TopPage,              &t->PageArea};
    for (GROWABLE_TABLE *b : split) {
      FreeAndClear(&b->Buffer);
      *b = {};
    }
    return EFI_OUT_OF_RESOURCES;
  }
  // A page builder's used size ends after its last control offset.
  const PAGE_RECORD *top = reinterpret_cast<const PAGE_RECORD *>(t->TopPage.Buffer);
  if (top != nullptr) t->TopPage.Used = sizeof(PAGE_RECORD) + 4u * top->ControlCount;
  OFFSET_TABLE *pages = reinterpret_cast<OFFSET_TABLE *>(t->PageOffsets.Buffer);
  if (pages != nullptr) {
    OffsetTableEntries(pages)[0] = 0;  // the top page has its own builder
    for (UINT32 i = 1; i < pages->Count && sizeof(OFFSET_TABLE) + 4u * (i + 1) <= AssembledSizes.PageOffsets; ++i)
      OffsetTableEntries(pages)[i] -= static_cast<UINT32>(head + topSize);
  }
  return EFI_SUCCESS;
}

VOID ResetPageModel() {
  if (!ModelBuilt) return;
  ReleaseEvaluationCaches();
  ReleaseConditionIndex();
  CloseRefreshEvents();
  if (gHiiDatabase != nullptr)
    for (EFI_HANDLE &h : NotifyHandles)
      if (h != nullptr) {
        TraceFailure("UnregisterPackageNotify", gHiiDatabase->UnregisterPackageNotify(gHiiDatabase, h));
        h = nullptr;
      }
  FreeAndClear(&KeptHiiHandles);
  // Only the regions of the buffers freed here are forgotten; regions that
  // others registered (cloned opcodes) stay.
  for (UINTN i = 0; FormSetEntries != nullptr && i < FormSetEntryCount; ++i)
    if (FormSetEntries[i].PackageListSize != 0) {
      UnregisterIfrRegion(FormSetEntries[i].FormPackage);
      FreeAndClear(&FormSetEntries[i].FormPackage);
    }
  FreeAndClear(&FormSetEntries);
  FormSetEntryCount = 0;
  ReleaseRetiredFormPackages();
  UnregisterIfrRegion(StaticFormPackage);
  UnregisterIfrRegion(PromotedRefs);
  FreeAndClear(&StaticFormPackage);
  FreeAndClear(&PromotedRefs);
  PromotedRefCount = 0;
  FreeAndClear(&PageBlock);
  FreeAndClear(&VariableBlock);
  FreeAndClear(&FormSetHandleBlock);
  FreeAndClear(&StaticPageFormSetGuids);
  StaticPageFormSetGuidCount = 0;
  // The control area of the model is the builder's (assembled or not).
  FreeModelTables();
  AssembledSizes = {};
  ReleaseVarStoreEntries();
  ReleaseFormTree();
  gPageTable = gStoredPageTable;
  gPageBase = gStoredPageBase;
  gControlArea = gStoredControlArea;
  gVariableTable = gStoredVariableTable;
  gFormSetHandleTable = StoredFormSetHandleTable;
  gFormSetHandleRecords = gStoredFormSetHandleRecords;
  TopPageTabCount = 0;
  ModelBuilt = FALSE;
}

namespace {

// Steps 2 to 10 of a build. A step that fails returns at once and leaves what
// it and the steps before it made to BuildPageModel's reset.
EFI_STATUS BuildModelSteps() {
  // 2. Package notifications for the life of the model.
  const EFI_HII_DATABASE_NOTIFY_TYPE kinds[3] = {EFI_HII_DATABASE_NOTIFY_NEW_PACK, EFI_HII_DATABASE_NOTIFY_REMOVE_PACK,
                                                 EFI_HII_DATABASE_NOTIFY_ADD_PACK};
  EFI_STATUS status = EFI_SUCCESS;
  for (UINTN i = 0; i < 3; ++i) {
    status = gHiiDatabase->RegisterPackageNotify(gHiiDatabase, EFI_HII_PACKAGE_FORMS, nullptr, OnFormPackageNotify, kinds[i], &NotifyHandles[i]);
    if (EFI_ERROR(status)) return status;
  }
  // 3. The handles with form sets.
  status = CollectFormSetHandles();
  if (EFI_ERROR(status)) return status;
  // 4. The entries with their package copies.
  FormSetEntries = static_cast<FORMSET_ENTRY *>(AllocZeroPool(sizeof(FORMSET_ENTRY) * FormSetEntryCount));
  if (FormSetEntries == nullptr) return EFI_OUT_OF_RESOURCES;
  UINTN which = 0;
  for (UINTN i = 0; i + 1 < FormSetEntryCount; ++i) {
    FORMSET_ENTRY *e = &FormSetEntries[i];
    BOOLEAN outOfMemory = FALSE;
    // The entries of one list take its form packages in order.
    which = i > 0 && KeptHiiHandles[i - 1] == KeptHiiHandles[i] ? which + 1 : 0;
    UINT8 *package = ExportFormPackageCopy(KeptHiiHandles[i], &e->PackageListSize, &outOfMemory, which);
    if (package == nullptr) {
      e->PackageListSize = 0;
      if (outOfMemory) return EFI_OUT_OF_RESOURCES;
      continue;
    }
    if (EFI_ERROR(RegisterIfrRegion(package, ReadU24(package), KeptHiiHandles[i]))) {
      FreeAndClear(&package);
      return EFI_OUT_OF_RESOURCES;
    }
    e->FormPackage = package;
    e->HiiHandle = KeptHiiHandles[i];
    ReadFormSetClass(e);
  }
  // 5. The generated REF opcodes: promoted pages and the static form set.
  const UINT32 storedPages = StoredPageCount();
  PromotedRefs = static_cast<UINT8 *>(AllocZeroPool(PROMOTED_REF_SLOTS * GENERATED_REF_SIZE));
  const UINTN staticSize = STATIC_PACKAGE_HEADER + GENERATED_REF_SIZE * storedPages;
  StaticFormPackage = static_cast<UINT8 *>(AllocZeroPool(staticSize));
  UINT64 *slotHandles = static_cast<UINT64 *>(AllocZeroPool(sizeof(UINT64) * (storedPages + 1)));
  if (PromotedRefs == nullptr || StaticFormPackage == nullptr || slotHandles == nullptr ||
      EFI_ERROR(RegisterIfrRegion(PromotedRefs, PROMOTED_REF_SLOTS * GENERATED_REF_SIZE, nullptr)) ||
      EFI_ERROR(RegisterIfrRegion(StaticFormPackage, staticSize, nullptr))) {
    FreeAndClear(&slotHandles);
    return EFI_OUT_OF_RESOURCES;
  }
  if (gSetupData != nullptr) CopyBytes(StaticFormPackage + 6, gSetupData + 0x14, sizeof(EFI_GUID));
  FORMSET_ENTRY *staticEntry = &FormSetEntries[FormSetEntryCount - 1];
  staticEntry->FormPackage = StaticFormPackage;
  staticEntry->HiiHandle = FormSetEntryCount > 1 ? FormSetEntries[0].HiiHandle : nullptr;

  // 6. Tabs of the stored top page for the form sets that are present.
  UINT32 slot = 0;
  UINT64 lastTabHandle = 0;
  TopPageTabCount = 0;
  for (UINT32 j = 1; j < storedPages; ++j) {
    const PAGE_RECORD *page = StoredPage(j);
    if (page->ParentPageIndex != 0) continue;
    ++TopPageTabCount;
    const FORMSET_HANDLE_RECORD *record = StoredFormSetHandle(page->FormSetIndex);
    if (record == nullptr) continue;
    const UINTN match = FindFormSetEntryForPage(record, record->Class, record->SubClass, page->FormId);
    if (match + 1 >= FormSetEntryCount) continue;
    const UINT8 *fs = FormPackageFormSet(&FormSetEntries[match]);
    WriteRefOpcode(StaticFormPackage + STATIC_PACKAGE_HEADER + GENERATED_REF_SIZE * slot, IfrU16(fs, offsetof(EFI_IFR_FORM_SET, FormSetTitle)),
                   IfrU16(fs, offsetof(EFI_IFR_FORM_SET, Help)));
    slotHandles[slot] = AsU64(FormSetEntries[match].HiiHandle);
    lastTabHandle = slotHandles[slot];
    ++slot;
  }

  // 7. Stored variables and form-set identities, and the static pages' form sets.
  for (UINT32 i = 0; gStoredVariableTable != nullptr && i < gStoredVariableTable->Count && !EFI_ERROR(status); ++i)
    status = AppendVariableRecord(reinterpret_cast<const VARIABLE_RECORD *>(reinterpret_cast<const UINT8 *>(gStoredVariableTable) +
                                                                            OffsetTableEntries(gStoredVariableTable)[i]));
  for (UINT32 i = 0; i < StoredFormSetHandleCount() && !EFI_ERROR(status); ++i) status = AppendFormSetHandleRecord(StoredFormSetHandle(i));
  if (!EFI_ERROR(status) && storedPages != 0) {
    EFI_GUID *guids = static_cast<EFI_GUID *>(AllocZeroPool(sizeof(EFI_GUID) * storedPages));
    if (guids == nullptr) {
      status = EFI_OUT_OF_RESOURCES;
    } else {
      for (UINT32 j = 0; j < storedPages; ++j) {
        const FORMSET_HANDLE_RECORD *r = StoredFormSetHandle(StoredPage(j)->FormSetIndex);
        if (r != nullptr) CopyBytes(&guids[j], &r->FormSetGuid, sizeof(EFI_GUID));
      }
      StaticPageFormSetGuids = guids;
      StaticPageFormSetGuidCount = storedPages;
    }
  }
  if (EFI_ERROR(status)) {
    FreeAndClear(&slotHandles);
    return status;
  }

  // 8. Stored pages: kept, or dropped for a parse of their form set.
  for (UINT32 j = 0; j < storedPages && !EFI_ERROR(status); ++j) {
    const PAGE_RECORD *page = StoredPage(j);
    UINTN entry = FormSetEntryCount - 1;
    if (j != 0) {
      const FORMSET_HANDLE_RECORD *record = StoredFormSetHandle(page->FormSetIndex);
      if (record != nullptr) entry = FindFormSetEntryForPage(record, record->Class, record->SubClass, page->FormId);
    }
    if (entry + 1 < FormSetEntryCount) {
      FORMSET_ENTRY *e = &FormSetEntries[entry];
      if (StoredPagesOutdated(e)) {
        if (!e->Merged && ParseFormSet(e) == EFI_OUT_OF_RESOURCES) status = EFI_OUT_OF_RESOURCES;
        continue;
      }
      e->Merged = 1;
    }
    status = CopyStoredPage(j, page, entry, slotHandles, lastTabHandle);
  }
  FreeAndClear(&slotHandles);
  if (EFI_ERROR(status)) return status;

  // 9. Form sets the stored pages do not cover. A broken form set is left
  // out; running out of memory fails the build.
  UINT64 parsed = 0;
  for (UINTN i = 0; i + 1 < FormSetEntryCount; ++i) {
    FORMSET_ENTRY *e = &FormSetEntries[i];
    if (e->Merged || e->FormPackage == nullptr) continue;
    status = ParseFormSet(e);
    if (status == EFI_OUT_OF_RESOURCES) return status;
    if (!EFI_ERROR(status)) ++parsed;
  }
  DynamicPageCount = parsed;
  if (gEngineRT != nullptr)
    TraceFailure("SetVariable", gEngineRT->SetVariable(const_cast<CHAR16 *>(u"DynamicPageCount"), &DYNAMIC_PAGE_COUNT_GUID,
                                                       DYNAMIC_PAGE_COUNT_ATTRIBUTES, sizeof(DynamicPageCount), &DynamicPageCount));

  // 10. Assembly and references.
  status = AssemblePageModel();
  if (EFI_ERROR(status)) return status;
  RefreshCachedVariable(VAR_INDEX_DYNAMIC_PAGE_COUNT);
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS BuildPageModel() {
  // 1. A previous model goes first.
  if (ModelBuilt) ResetPageModel();
  StoredFormSetHandleTable = gFormSetHandleTable;
  EFI_STATUS status = LocateHiiProtocols();
  if (EFI_ERROR(status)) return status;
  // From here on the reset knows what to free, so a failing step leaves no
  // half-built model behind and the next build starts clean.
  ModelBuilt = TRUE;
  status = BuildModelSteps();
  if (EFI_ERROR(status)) ResetPageModel();
  return status;
}

EFI_STATUS FindPageByFormSetGuid(const EFI_GUID *Guid, UINT16 FormId, UINT16 *PageIndex) {
  if (!ModelBuilt || gPageTable == nullptr || gFormSetHandleTable == nullptr || Guid == nullptr) return EFI_INVALID_PARAMETER;
  for (UINT32 i = 0; i < gPageTable->Count; ++i) {
    PAGE_RECORD *p = nullptr;
    if (EFI_ERROR(GetPageRecord(i, &p)) || p->HiiHandle == 0 || p->FormId != FormId) continue;
    if (p->FormSetIndex >= gFormSetHandleTable->Count) continue;
    EFI_GUID g;
    CopyBytes(&g, &gFormSetHandleRecords[p->FormSetIndex].FormSetGuid, sizeof(g));
    if (!SameGuid(g, *Guid)) continue;
    if (PageIndex != nullptr) *PageIndex = static_cast<UINT16>(i);
    return EFI_SUCCESS;
  }
  return EFI_INVALID_PARAMETER;
}

EFI_STATUS ResolveReferenceTarget(PAGE_RECORD *Page, CONTROL_RECORD *Control) {
  const UINT8 *op = Control == nullptr ? nullptr : AsPtr(Control->Opcode);
  if (Page == nullptr || op == nullptr || op[0] != EFI_IFR_REF_OP || Control->HiiHandle == 0) return EFI_INVALID_PARAMETER;
  const UINTN length = IfrReadableLength(op);
  UINT16 target = 0;
  if (IfrOpLength(op) == sizeof(EFI_IFR_REF5) && Control->DataSize == sizeof(EFI_HII_REF)) {
    EFI_HII_REF ref;
    CopyBytes(&ref, ControlStdDefault(Control), sizeof(ref));
    BOOLEAN found = FALSE;
    if (ref.DevicePath != 0 && ref.DevicePath != INVALID_STRING_TOKEN) {
      CHAR16 *text = GetHiiString(AsHandle(Control->HiiHandle), ref.DevicePath, nullptr);
      if (text != nullptr && text[0] != 0) found = FindPageByDevicePath(text, &target);
      FreeAndClear(&text);
    } else if (!ZeroGuid(ref.FormSetGuid)) {
      found = !EFI_ERROR(FindPageByFormSetGuid(&ref.FormSetGuid, ref.FormId, &target));
    }
    if (found && PageHoldsQuestion(target, ref.QuestionId)) {
      Control->TargetPageIndex = target;
      Control->RefQuestionId = ref.QuestionId;
    } else {
      Control->TargetPageIndex = Page->PageIndex;
      Control->RefQuestionId = Control->PromptToken;
    }
    return EFI_SUCCESS;
  }
  if (length > 16) Control->RefQuestionId = IfrU16(op, offsetof(EFI_IFR_REF2, QuestionId));
  if (length > 32) {
    EFI_GUID guid;
    const UINT16 formId = IfrU16(op, offsetof(EFI_IFR_REF, FormId));
    BOOLEAN found = FALSE;
    if (IfrGuid(op, offsetof(EFI_IFR_REF3, FormSetId), &guid) && !ZeroGuid(guid) && !EFI_ERROR(FindPageByFormSetGuid(&guid, formId, &target))) {
      found = TRUE;
      Control->TargetPageIndex = target;
      PAGE_RECORD *targetPage = nullptr;
      if (!EFI_ERROR(GetPageRecord(target, &targetPage))) targetPage->ParentPageIndex = Page->PageIndex;
    }
    if (length < sizeof(EFI_IFR_REF4)) {
      if (!found && gFormSetHandleTable != nullptr && Page->FormSetIndex < gFormSetHandleTable->Count) {
        EFI_GUID own;
        CopyBytes(&own, &gFormSetHandleRecords[Page->FormSetIndex].FormSetGuid, sizeof(own));
        if (!EFI_ERROR(FindPageByFormSetGuid(&own, formId, &target))) Control->TargetPageIndex = target;
      }
    } else {
      CHAR16 *text = GetHiiString(AsHandle(Control->HiiHandle), IfrU16(op, offsetof(EFI_IFR_REF4, DevicePath)), nullptr);
      if (text != nullptr && text[0] != 0 && FindPageByDevicePath(text, &target))
        Control->TargetPageIndex = target;
      else
        Control->TargetPageIndex = Page->PageIndex;
      FreeAndClear(&text);
    }
  }
  return EFI_SUCCESS;
}

namespace {

// Where a control's value lives: the question's offset and its width, cut to
// the control's data size; FALSE when it stores nothing.
BOOLEAN ControlStorage(const CONTROL_RECORD *control, UINTN *offset, UINTN *width) {
  const UINT8 *op = AsPtr(control->Opcode);
  UINTN w = GetIfrStorageWidth(op);
  if (w > control->DataSize) w = control->DataSize;
  if (w == 0) return FALSE;
  *offset = GetIfrVarOffset(op);
  *width = w;
  return TRUE;
}

}  // namespace

EFI_STATUS ApplyDefaultStoreToPage(CONTROL_RECORD *Control, UINT16 DefaultId) {
  PAGE_RECORD *page = nullptr;
  if (Control == nullptr || EFI_ERROR(GetPageRecord(Control->PageIndex, &page))) return EFI_INVALID_PARAMETER;
  if (page->HiiHandle == 0) return EFI_UNSUPPORTED;
  EFI_STATUS status = EFI_SUCCESS;
  for (UINT32 i = 0; i < page->ControlCount; ++i) {
    CONTROL_RECORD *c = ModelControl(page, i);
    UINTN offset = 0;
    UINTN width = 0;
    if (!ControlStorage(c, &offset, &width)) continue;
    for (UINTN d = 0; d < c->ExtraDefaultCount; ++d) {
      const UINT8 *entry = ControlExtraDefault(c, d);
      if (entry[0] == static_cast<UINT8>(DefaultId)) status = WriteCachedValue(c->VariableIndex, offset, width, entry + 2);
    }
    if ((c->Flags & CONTROL_FLAG_DEFAULT_BY_EXPRESSION) == 0) continue;
    UINT8 value[sizeof(EFI_HII_REF)] = {};
    const UINT16 produced = EvaluateDefaultValue(c, value);
    if (produced == 0) continue;
    if (width > sizeof(value)) width = sizeof(value);
    status = WriteCachedValue(c->VariableIndex, offset, width, value);
    if (DefaultId == 1 && gStdDefaultsCache != nullptr)
      TraceFailure("A standard default", AccessCacheSlot(CACHE_SLOT_WRITE, gStdDefaultsCache, c->VariableIndex, offset, width, value));
  }
  return status;
}

EFI_STATUS FillDefaultsFromControls(VARIABLE_CACHE_ENTRY **Cache, UINT8 Which) {
  EFI_STATUS status = ReadAllVariables(Cache);
  if (EFI_ERROR(status)) return status;
  if (gPageTable == nullptr) return EFI_SUCCESS;
  const UINT32 count = GetVariableCount();
  for (UINT32 i = 0; i < gPageTable->Count; ++i) {
    PAGE_RECORD *page = nullptr;
    if (EFI_ERROR(GetPageRecord(i, &page)) || page->HiiHandle == 0) continue;
    for (UINT32 c = 0; c < page->ControlCount; ++c) {
      CONTROL_RECORD *control = ModelControl(page, c);
      if (control->DataSize == 0 || control->VariableIndex >= count) continue;
      if (IsEfiVariable(control->VariableIndex, GetVariableRecord(control->VariableIndex))) continue;
      UINTN offset = 0;
      UINTN width = 0;
      if (!ControlStorage(control, &offset, &width)) continue;
      UINT8 *value = (Which & 0x20) != 0 ? ControlMfgDefault(control) : ControlStdDefault(control);
      // A slot that cannot take the value (short of memory) keeps the stored one.
      TraceFailure("A control's default", AccessCacheSlot(CACHE_SLOT_WRITE, *Cache, control->VariableIndex, offset, width, value));
    }
  }
  return EFI_SUCCESS;
}

UINTN GetStringCells(EFI_HII_HANDLE HiiHandle, UINT16 Token) {
  if (Token == INVALID_STRING_TOKEN) return 0;
  CHAR16 *text = GetHiiString(HiiHandle, Token, nullptr);
  if (text == nullptr) return 0;
  const UINTN cells = GetStringDisplayWidth(text) / DISPLAY_WIDTH_UNIT;
  FreeAndClear(&text);
  return cells;
}

UINTN GetWidestLineCells(EFI_HII_HANDLE HiiHandle, UINT16 Token) {
  if (Token == INVALID_STRING_TOKEN) return 0;
  CHAR16 *text = GetHiiString(HiiHandle, Token, nullptr);
  if (text == nullptr) return 0;
  UINTN widest = 0;
  for (CHAR16 *line = text;;) {
    CHAR16 *cut = line;
    while (*cut != 0 && !(cut[0] == u'\r' && cut[1] == u'\n')) ++cut;
    const CHAR16 saved = *cut;
    *cut = 0;
    const UINTN cells = GetStringDisplayWidth(line) / DISPLAY_WIDTH_UNIT;
    if (cells > widest) widest = cells;
    if (saved == 0) break;
    line = cut + 2;
  }
  FreeAndClear(&text);
  return widest;
}

UINT16 SetStringAllLanguages(EFI_HII_HANDLE HiiHandle, UINT16 Token, const CHAR16 *Text) {
  for (UINTN i = 0; LanguageList != nullptr && i < LanguageCount; ++i) {
    const UINT16 result = SetHiiString(HiiHandle, Token, LanguageList[i].UnicodeCode, Text);
    if (result != INVALID_STRING_TOKEN) Token = result;
  }
  return Token;
}
