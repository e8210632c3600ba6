/*
 * Builds the page model's tables in growable buffers and maps the varstores of form sets to
 * variable records. Records are appended to one buffer and their offsets to a second, whose first
 * word is the count, and the Builder functions read them back by index. RegisterVarStore turns a
 * varstore opcode into a variable record and a VARSTORE_ENTRY; FindQuestionVariable searches those
 * entries, so varstores must be registered before their questions are looked up. An append may
 * move a buffer, so a pointer from a Builder function holds only until the next append to that
 * table. Indexes and offsets stay valid.
 */
#include "engine/forms/varstores.h"

#include "engine/forms/form_parser.h"
#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/page_tables.h"
#include "engine/store/setup_data.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"

PAGE_MODEL_TABLES gModelTables = {};
// Index of the variable record appended last; reusing a record does not change it.
UINT32 LastVariableIndex = 0;
// While TRUE, control and page appends first try to fill a slot left by a removed form set.
BOOLEAN ReparseActive = FALSE;
// List in order of registration; each node is its own pool block, freed by ReleaseVarStoreEntries.
VARSTORE_ENTRY *VarStoreEntries = nullptr;

namespace {

constexpr UINTN OFFSETS_FIRST = 128;
constexpr UINTN OFFSETS_GROWTH = 128;
constexpr UINTN HANDLE_RECORDS_FIRST = 256;
constexpr UINTN VARIABLE_RECORDS_FIRST = 256;
constexpr UINTN PAGE_OFFSETS_FIRST = 512;
constexpr UINTN AREA_STEP = 4096;
// Pages use this alignment too.
constexpr UINTN CONTROL_ALIGNMENT = 8;


// Makes room for Size more bytes: the table grows by Step (from First when it
// has no buffer yet) whenever used + size reaches the capacity.
// Makes room for size more bytes. A table grows by at least step bytes and at
// least doubles, so that a table built by many appends is copied a bounded
// number of times per byte.
EFI_STATUS Reserve(GROWABLE_TABLE *t, UINTN size, UINTN first, UINTN step) {
  UINTN capacity = t->Capacity;
  if (t->Buffer == nullptr) capacity = first;
  // Reaching the capacity exactly also grows the table, so a spare byte remains. With capacity and
  // step 256, 200 bytes used and 56 wanted, the sum is 256 and the table grows to 512.
  while (t->Used + size >= capacity) {
    // Stops before the doubling could overflow.
    if (capacity > (~static_cast<UINTN>(0) >> 2)) return EFI_OUT_OF_RESOURCES;
    capacity += capacity > step ? capacity : step;
  }
  if (t->Buffer != nullptr && capacity == t->Capacity) return EFI_SUCCESS;
  UINT8 *grown = static_cast<UINT8 *>(AllocZeroPool(capacity));
  if (grown == nullptr) return EFI_OUT_OF_RESOURCES;
  // The old buffer is freed only after the copy, so a failed allocation leaves the table as it
  // was.
  CopyBytes(grown, t->Buffer, t->Used);
  FreeAndClear(&t->Buffer);
  t->Buffer = grown;
  t->Capacity = capacity;
  return EFI_SUCCESS;
}

UINT32 OffsetCount(const GROWABLE_TABLE &t) { return t.Buffer == nullptr ? 0 : *reinterpret_cast<const UINT32 *>(t.Buffer); }
// No range check here: callers compare i with OffsetCount first.
UINT32 OffsetAt(const GROWABLE_TABLE &t, UINT32 i) { return reinterpret_cast<const UINT32 *>(t.Buffer)[1 + i]; }

// Appends one offset to an OFFSET_TABLE builder; the first append creates the
// table with ReservedEntries leading zero entries.
EFI_STATUS AppendOffset(GROWABLE_TABLE *t, UINT32 offset, UINTN first, UINT32 reservedEntries) {
  const BOOLEAN creating = t->Buffer == nullptr;
  // Creation needs room for the count word and the reserved entries besides the new offset. With
  // one reserved entry and an offset of 0 the words become 2, 0, 0 and 12 bytes are used.
  EFI_STATUS status = Reserve(t, 4 + (creating ? 4 + 4 * reservedEntries : 0), first, OFFSETS_GROWTH);
  if (EFI_ERROR(status)) return status;
  UINT32 *words = reinterpret_cast<UINT32 *>(t->Buffer);
  if (creating) {
    words[0] = reservedEntries;
    // The reserved entries are not written, since Reserve hands out zeroed memory.
    t->Used = 4 + 4 * reservedEntries;
  }
  words[1 + words[0]] = offset;
  ++words[0];
  t->Used += 4;
  return EFI_SUCCESS;
}

// Appends a record of Size bytes to Records and its offset to Offsets.
EFI_STATUS AppendRecord(GROWABLE_TABLE *records, GROWABLE_TABLE *offsets, const VOID *record, UINTN size, UINTN first) {
  // Room for the record is made before its offset is added. Nothing after the offset can fail, so
  // the count never includes a record that is not there.
  EFI_STATUS status = Reserve(records, size, first, first);
  if (EFI_ERROR(status)) return status;
  status = AppendOffset(offsets, static_cast<UINT32>(records->Used), OFFSETS_FIRST, 0);
  if (EFI_ERROR(status)) return status;
  CopyBytes(records->Buffer + records->Used, record, size);
  records->Used += size;
  return EFI_SUCCESS;
}


// Compares up to the terminator or the full field length, case included. A short literal such as
// u"Setup" is not read past its end, because the loop stops at its terminator at the latest.
BOOLEAN NameEquals(const CHAR16 *a, const CHAR16 *b) {
  for (UINTN i = 0; i < VARIABLE_NAME_CHARS; ++i) {
    if (a[i] != b[i]) return FALSE;
    if (a[i] == 0) return TRUE;
  }
  return TRUE;
}

UINTN PaddedControlSize(const CONTROL_RECORD *c) {
  // Rounds up to the next multiple of 8: 100 becomes 104, and 64 stays 64.
  return (ControlRecordSize(c) + CONTROL_ALIGNMENT - 1) & ~(CONTROL_ALIGNMENT - 1);
}

}  // namespace


namespace {

// Gives the tables by number so that snapshot, restore and release can loop over them; null ends
// those loops. A table left out of this list would be neither copied nor freed.
GROWABLE_TABLE *TableList(PAGE_MODEL_TABLES *t, UINTN i) {
  GROWABLE_TABLE *tables[] = {&t->FormSetHandleOffsets, &t->FormSetHandleRecords, &t->PageOffsets, &t->TopPage,
                              &t->PageArea,             &t->ControlArea,          &t->VariableOffsets, &t->VariableRecords};
  return i < sizeof(tables) / sizeof(tables[0]) ? tables[i] : nullptr;
}

}  // namespace

// Makes a full copy that RestoreModelTables can put back. The varstore list is not part of it.
EFI_STATUS SnapshotModelTables(MODEL_TABLES_SNAPSHOT *Snapshot) {
  *Snapshot = {};
  Snapshot->LastVariableIndex = LastVariableIndex;
  for (UINTN i = 0; GROWABLE_TABLE *t = TableList(&gModelTables, i); ++i) {
    GROWABLE_TABLE *copy = TableList(&Snapshot->Tables, i);
    // A table that does not exist yet stays empty in the snapshot, and restoring removes whatever
    // was built in the meantime.
    if (t->Buffer == nullptr) continue;
    copy->Buffer = static_cast<UINT8 *>(AllocPool(t->Capacity));
    if (copy->Buffer == nullptr) {
      // Frees the copies made so far, so a failed snapshot owns nothing.
      ReleaseModelTablesSnapshot(Snapshot);
      return EFI_OUT_OF_RESOURCES;
    }
    CopyBytes(copy->Buffer, t->Buffer, t->Capacity);
    copy->Used = t->Used;
    copy->Capacity = t->Capacity;
  }
  return EFI_SUCCESS;
}

// Hands the snapshot's buffers over to the model instead of copying them, so it allocates nothing
// and cannot fail. The snapshot is emptied afterwards and must not be restored a second time.
VOID RestoreModelTables(MODEL_TABLES_SNAPSHOT *Snapshot) {
  for (UINTN i = 0; GROWABLE_TABLE *t = TableList(&gModelTables, i); ++i) {
    FreeAndClear(&t->Buffer);
    *t = *TableList(&Snapshot->Tables, i);
  }
  LastVariableIndex = Snapshot->LastVariableIndex;
  *Snapshot = {};
}

VOID FreeModelTables() {
  for (UINTN i = 0; GROWABLE_TABLE *t = TableList(&gModelTables, i); ++i) {
    FreeAndClear(&t->Buffer);
    t->Used = 0;
    // A capacity of 0 is what makes EnsureTopPage and AppendToPageBuffer start a new page, so it
    // has to be reset along with the buffer.
    t->Capacity = 0;
  }
  LastVariableIndex = 0;
}

VOID ReleaseModelTablesSnapshot(MODEL_TABLES_SNAPSHOT *Snapshot) {
  // Also works on a partly filled snapshot, whose remaining buffers are null.
  for (UINTN i = 0; GROWABLE_TABLE *t = TableList(&Snapshot->Tables, i); ++i) FreeAndClear(&t->Buffer);
  *Snapshot = {};
}

UINT32 BuilderVariableCount() { return OffsetCount(gModelTables.VariableOffsets); }

VARIABLE_RECORD *BuilderVariable(UINT32 Index) {
  if (Index >= BuilderVariableCount()) return nullptr;
  return reinterpret_cast<VARIABLE_RECORD *>(gModelTables.VariableRecords.Buffer + OffsetAt(gModelTables.VariableOffsets, Index));
}

UINT32 BuilderFormSetHandleCount() { return OffsetCount(gModelTables.FormSetHandleOffsets); }

FORMSET_HANDLE_RECORD *BuilderFormSetHandle(UINT32 Index) {
  if (Index >= BuilderFormSetHandleCount()) return nullptr;
  return reinterpret_cast<FORMSET_HANDLE_RECORD *>(gModelTables.FormSetHandleRecords.Buffer + OffsetAt(gModelTables.FormSetHandleOffsets, Index));
}

// Counts the entry reserved for page 0, but is 0 until the first other page is appended, even when
// a top page exists.
UINT32 BuilderPageCount() { return OffsetCount(gModelTables.PageOffsets); }

PAGE_RECORD *BuilderPage(UINT32 Index) {
  // The top page grows in a buffer of its own, so its reserved offset is not used. The result is
  // null until that buffer exists.
  if (Index == 0) return reinterpret_cast<PAGE_RECORD *>(gModelTables.TopPage.Buffer);
  if (Index >= BuilderPageCount()) return nullptr;
  return reinterpret_cast<PAGE_RECORD *>(gModelTables.PageArea.Buffer + OffsetAt(gModelTables.PageOffsets, Index));
}

CONTROL_RECORD *BuilderControl(UINT32 Offset) {
  // Checks only the fixed part of the record; data that follows it is not covered.
  if (gModelTables.ControlArea.Buffer == nullptr || Offset + sizeof(CONTROL_RECORD) > gModelTables.ControlArea.Used) return nullptr;
  return reinterpret_cast<CONTROL_RECORD *>(gModelTables.ControlArea.Buffer + Offset);
}

EFI_STATUS AppendFormSetHandleRecord(const FORMSET_HANDLE_RECORD *Record) {
  return AppendRecord(&gModelTables.FormSetHandleRecords, &gModelTables.FormSetHandleOffsets, Record, sizeof(*Record), HANDLE_RECORDS_FIRST);
}

EFI_STATUS AppendVariableRecord(const VARIABLE_RECORD *Record) {
  const UINT32 index = BuilderVariableCount();
  EFI_STATUS status =
      AppendRecord(&gModelTables.VariableRecords, &gModelTables.VariableOffsets, Record, sizeof(*Record), VARIABLE_RECORDS_FIRST);
  if (EFI_ERROR(status)) return status;
  // Set only after the append succeeded, to the count before it, which is the new record's index.
  LastVariableIndex = index;
  // The record is already in the table at this point: reaching the limit shows the message, but
  // the append still counts as successful.
  if (BuilderVariableCount() >= MAX_SUPPORTED_VARIABLES)
    TraceFailure("ShowUnrecoverableError", ShowUnrecoverableError(u"Reached LUM Maximum supported variables"));
  return EFI_SUCCESS;
}

// Returns the index of the record with the same GUID, class and subclass, or appends one. 0 stands
// for the first record as well as for a failed append.
UINT16 AddFormSetHandleRecord(const EFI_GUID *Guid, UINT16 Class, UINT16 SubClass) {
  const UINT32 count = BuilderFormSetHandleCount();
  for (UINT32 i = 0; i < count; ++i) {
    const FORMSET_HANDLE_RECORD *r = BuilderFormSetHandle(i);
    EFI_GUID guid;
    CopyBytes(&guid, &r->FormSetGuid, sizeof(guid));
    if (SameGuid(guid, *Guid) && r->Class == Class && r->SubClass == SubClass) return static_cast<UINT16>(i);
  }
  FORMSET_HANDLE_RECORD record = {};
  CopyBytes(&record.FormSetGuid, Guid, sizeof(EFI_GUID));
  record.Class = Class;
  record.SubClass = SubClass;
  if (EFI_ERROR(AppendFormSetHandleRecord(&record))) return 0;
  return static_cast<UINT16>(count);
}

EFI_STATUS AppendControlRecord(const CONTROL_RECORD *Record, UINTN Size, UINT32 *Offset) {
  GROWABLE_TABLE *area = &gModelTables.ControlArea;
  if (ReparseActive && area->Buffer != nullptr) {
    // A slot that a removed form set left free, of the same size.
    for (UINTN at = 0; at + sizeof(CONTROL_RECORD) <= area->Used;) {
      CONTROL_RECORD *slot = reinterpret_cast<CONTROL_RECORD *>(area->Buffer + at);
      // Records start on 8-byte boundaries, so the walk has to step by the padded size to land on
      // the next one.
      const UINTN slotSize = PaddedControlSize(slot);
      // The unpadded sizes must match exactly, since the slot's extent is worked out from the
      // record stored in it.
      if (slot->HiiHandle == CONTROL_SLOT_FREE && ControlRecordSize(slot) == Size && at + Size <= area->Used) {
        CopyBytes(slot, Record, Size);
        if (at != 0) {
          *Offset = static_cast<UINT32>(at);
          return EFI_SUCCESS;
        }
        break;  // offset 0 stands for "no control" in page buffers: append as well
      }
      at += slotSize;
    }
  }
  // With 100 bytes used the padding is 4 and the record starts at 104; with 104 used it is 0.
  const UINTN padding = (CONTROL_ALIGNMENT - area->Used % CONTROL_ALIGNMENT) % CONTROL_ALIGNMENT;
  EFI_STATUS status = Reserve(area, padding + Size, AREA_STEP, AREA_STEP);
  if (EFI_ERROR(status)) return status;
  area->Used += padding;
  CopyBytes(area->Buffer + area->Used, Record, Size);
  *Offset = static_cast<UINT32>(area->Used);
  area->Used += Size;
  return EFI_SUCCESS;
}

EFI_STATUS AppendPageRecord(const PAGE_RECORD *Page, UINTN Size) {
  // When no slot can be reused, the page is appended as usual.
  if (ReparseActive && !EFI_ERROR(ReusePageSlot(Page, Size))) return EFI_SUCCESS;
  GROWABLE_TABLE *area = &gModelTables.PageArea;
  UINTN step = AREA_STEP;
  // A large page gets a step that holds all of it: 5000 bytes give 4096 + 4096 = 8192.
  if (Size > AREA_STEP) step = (Size / AREA_STEP) * AREA_STEP + AREA_STEP;
  // Pages start on 8-byte boundaries (their HII handle is 64-bit).
  const UINTN padding = (CONTROL_ALIGNMENT - area->Used % CONTROL_ALIGNMENT) % CONTROL_ALIGNMENT;
  EFI_STATUS status = Reserve(area, padding + Size, AREA_STEP, step);
  if (EFI_ERROR(status)) return status;
  // Padding is added before the offset is recorded, so the offset names the aligned start of the
  // page.
  area->Used += padding;
  // The page offsets start with index 0 reserved for the top page.
  status = AppendOffset(&gModelTables.PageOffsets, static_cast<UINT32>(area->Used), PAGE_OFFSETS_FIRST, 1);
  if (EFI_ERROR(status)) return status;
  CopyBytes(area->Buffer + area->Used, Page, Size);
  area->Used += Size;
  return EFI_SUCCESS;
}

// The first call, with a capacity of 0, takes Data as the page record itself. Later calls take it
// as a control offset and raise the page's ControlCount.
EFI_STATUS AppendToPageBuffer(UINT8 **Buffer, UINTN *Capacity, UINTN *Used, const VOID *Data, UINTN Size) {
  if (*Capacity == 0) {
    FreeAndClear(Buffer);
    // At least one control offset fits behind the record without growing the buffer.
    UINTN capacity = Size < sizeof(PAGE_RECORD) + 4 ? sizeof(PAGE_RECORD) + 4 : Size;
    *Buffer = static_cast<UINT8 *>(AllocZeroPool(capacity));
    if (*Buffer == nullptr) return EFI_OUT_OF_RESOURCES;
    CopyBytes(*Buffer, Data, Size);
    *Capacity = capacity;
    const PAGE_RECORD *page = reinterpret_cast<const PAGE_RECORD *>(*Buffer);
    // A page without controls writes its first control offset into the
    // record's own first slot.
    *Used = page->ControlCount == 0 ? sizeof(PAGE_RECORD) : Size;
    return EFI_SUCCESS;
  }
  if (*Used + Size >= *Capacity) {
    // Doubling keeps a page of many controls linear to build.
    UINTN capacity = *Capacity;
    while (*Used + Size >= capacity) {
      if (capacity > (~static_cast<UINTN>(0) >> 2)) return EFI_OUT_OF_RESOURCES;
      capacity += capacity > PAGE_BUFFER_GROWTH ? capacity : PAGE_BUFFER_GROWTH;
    }
    UINT8 *grown = static_cast<UINT8 *>(AllocZeroPool(capacity));
    // On failure the caller still has the old buffer with its contents.
    if (grown == nullptr) return EFI_OUT_OF_RESOURCES;
    CopyBytes(grown, *Buffer, *Used);
    FreeAndClear(Buffer);
    *Buffer = grown;
    *Capacity = capacity;
  }
  CopyBytes(*Buffer + *Used, Data, Size);
  *Used += Size;
  // Each later call counts as one control whatever its Size, so offsets have to be appended one at
  // a time.
  ++reinterpret_cast<PAGE_RECORD *>(*Buffer)->ControlCount;
  return EFI_SUCCESS;
}

EFI_STATUS EnsureTopPage() {
  GROWABLE_TABLE *top = &gModelTables.TopPage;
  if (top->Capacity != 0) return EFI_SUCCESS;
  // No stored top page: start from an empty page 0.
  PAGE_RECORD empty = {};
  return AppendToPageBuffer(&top->Buffer, &top->Capacity, &top->Used, &empty, sizeof(empty));
}

EFI_STATUS AppendToTopPage(const VOID *Data, UINTN Size) {
  // With the page in place first, Data is always taken as a control offset and never as the page
  // record.
  EFI_STATUS status = EnsureTopPage();
  if (EFI_ERROR(status)) return status;
  GROWABLE_TABLE *top = &gModelTables.TopPage;
  return AppendToPageBuffer(&top->Buffer, &top->Capacity, &top->Used, Data, Size);
}

VOID SetVariableNameAscii(VARIABLE_RECORD *Record, const UINT8 *Name, UINTN Limit) {
  UINTN i = 0;
  // Limit is the number of name bytes in the opcode, which may lack a terminator. The last
  // character of the field is left for the zero written below.
  for (; i + 1 < VARIABLE_NAME_CHARS && i < Limit && Name[i] != 0; ++i) Record->Name[i] = Name[i];
  for (; i < VARIABLE_NAME_CHARS; ++i) Record->Name[i] = 0;
}

VOID SetVariableName(VARIABLE_RECORD *Record, const CHAR16 *Name) {
  UINTN i = 0;
  // A null Name leaves the whole field zero, which marks a name/value record that no question has
  // named yet.
  for (; i + 1 < VARIABLE_NAME_CHARS && Name != nullptr && Name[i] != 0; ++i) Record->Name[i] = Name[i];
  for (; i < VARIABLE_NAME_CHARS; ++i) Record->Name[i] = 0;
}

EFI_STATUS AddVarStoreEntry(UINT32 VarStoreId, UINT16 VariableIndex, EFI_HII_HANDLE HiiHandle) {
  VARSTORE_ENTRY *entry = static_cast<VARSTORE_ENTRY *>(AllocZeroPool(sizeof(VARSTORE_ENTRY)));
  if (entry == nullptr) return EFI_OUT_OF_RESOURCES;
  entry->VarStoreId = VarStoreId;
  entry->VariableIndex = VariableIndex;
  entry->HiiHandle = HiiHandle;
  // Added at the end, so that of two entries matching the same question the one registered first
  // is found.
  VARSTORE_ENTRY **tail = &VarStoreEntries;
  while (*tail != nullptr) tail = &(*tail)->Next;
  *tail = entry;
  return EFI_SUCCESS;
}

VOID ReleaseVarStoreEntries() {
  while (VarStoreEntries != nullptr) {
    // The link is read before its node is freed.
    VARSTORE_ENTRY *next = VarStoreEntries->Next;
    FreeAndClear(&VarStoreEntries);
    VarStoreEntries = next;
  }
}

// Fills a record from the opcode, then either updates a matching variable record or appends a new
// one. Both ways end in a new VARSTORE_ENTRY, so several varstores can share one variable.
EFI_STATUS RegisterVarStore(const UINT8 *Opcode, EFI_HII_HANDLE HiiHandle) {
  if (Opcode == nullptr) return EFI_INVALID_PARAMETER;
  VARIABLE_RECORD record = {};
  EFI_GUID guid = {};
  const UINTN length = IfrReadableLength(Opcode);
  switch (Opcode[0]) {
    case EFI_IFR_VARSTORE_OP:
      if (!IfrGuid(Opcode, offsetof(EFI_IFR_VARSTORE, Guid), &guid)) return EFI_INVALID_PARAMETER;
      record.VarStoreId = IfrU16(Opcode, offsetof(EFI_IFR_VARSTORE, VarStoreId));
      record.Size = IfrU16(Opcode, offsetof(EFI_IFR_VARSTORE, Size));
      // An opcode that ends before its name leaves the name empty.
      if (length > offsetof(EFI_IFR_VARSTORE, Name))
        SetVariableNameAscii(&record, Opcode + offsetof(EFI_IFR_VARSTORE, Name), length - offsetof(EFI_IFR_VARSTORE, Name));
      break;
    case EFI_IFR_VARSTORE_NAME_VALUE_OP:
      if (!IfrGuid(Opcode, offsetof(EFI_IFR_VARSTORE_NAME_VALUE, Guid), &guid)) return EFI_INVALID_PARAMETER;
      record.VarStoreId = IfrU16(Opcode, offsetof(EFI_IFR_VARSTORE_NAME_VALUE, VarStoreId));
      // This kind of varstore carries neither name nor size; FindQuestionVariable fills them in
      // from its questions.
      record.Flags = VARIABLE_FLAG_NAME_VALUE;
      break;
    case EFI_IFR_VARSTORE_EFI_OP:
      if (!IfrGuid(Opcode, offsetof(EFI_IFR_VARSTORE_EFI, Guid), &guid)) return EFI_INVALID_PARAMETER;
      record.VarStoreId = IfrU16(Opcode, offsetof(EFI_IFR_VARSTORE_EFI, VarStoreId));
      record.Attributes = IfrU32(Opcode, offsetof(EFI_IFR_VARSTORE_EFI, Attributes));
      record.Size = IfrU16(Opcode, offsetof(EFI_IFR_VARSTORE_EFI, Size));
      record.Flags = VARIABLE_FLAG_EFI_VARSTORE;
      if (length > offsetof(EFI_IFR_VARSTORE_EFI, Name))
        SetVariableNameAscii(&record, Opcode + offsetof(EFI_IFR_VARSTORE_EFI, Name), length - offsetof(EFI_IFR_VARSTORE_EFI, Name));
      break;
    default:
      return EFI_INVALID_PARAMETER;
  }
  CopyBytes(&record.VendorGuid, &guid, sizeof(guid));
  record.HiiHandle = reinterpret_cast<UINTN>(HiiHandle);

  const UINT32 count = BuilderVariableCount();
  // The value count means that no match was found, and it is also the index an appended record
  // will get.
  UINT32 taken = count;
  for (UINT32 i = 0; i < count && taken == count; ++i) {
    VARIABLE_RECORD *v = BuilderVariable(i);
    EFI_GUID vguid;
    CopyBytes(&vguid, &v->VendorGuid, sizeof(vguid));
    if (!SameGuid(vguid, guid)) continue;
    // There is no name to compare yet, so the first record with the GUID is taken.
    if (Opcode[0] == EFI_IFR_VARSTORE_NAME_VALUE_OP) {
      taken = i;
      break;
    }
    if (!NameEquals(v->Name, record.Name)) continue;
    // Equal GUID and name are not enough: the record must also have the same HII handle, be record
    // 0 or an EFI variable, or have no handle and the same size. Otherwise another driver's
    // varstore of that name keeps its record and a new one is added.
    if (v->HiiHandle == record.HiiHandle || i == 0 || IsEfiVariable(i, v) || (v->HiiHandle == 0 && v->Size == record.Size)) taken = i;
  }
  if (taken < count) {
    // The record keeps its index, so whatever refers to it by index stays valid. Its attributes
    // are left as they were.
    VARIABLE_RECORD *v = BuilderVariable(taken);
    v->HiiHandle = record.HiiHandle;
    v->Flags = record.Flags;
    v->VarStoreId = record.VarStoreId;
    if (Opcode[0] == EFI_IFR_VARSTORE_NAME_VALUE_OP)
      SetVariableName(v, nullptr);
    else
      v->Size = record.Size;
  } else {
    EFI_STATUS status = AppendVariableRecord(&record);
    if (EFI_ERROR(status)) return status;
    taken = count;
  }
  return AddVarStoreEntry(record.VarStoreId, static_cast<UINT16>(taken), HiiHandle);
}

// Finds the variable record behind a question's varstore id, or 0 when that varstore is not
// registered. For name/value varstores each distinct name gets its own record. If the varstore has
// record 30 and 40 records exist, questions named A, B and A give 30, 40 and 30.
UINT16 FindQuestionVariable(UINT32 VarStoreId, EFI_HII_HANDLE HiiHandle, const UINT8 *Opcode) {
  const VARSTORE_ENTRY *entry = VarStoreEntries;
  // An entry without HII handle serves the questions of every handle.
  while (entry != nullptr && !(entry->VarStoreId == VarStoreId && (entry->HiiHandle == HiiHandle || entry->HiiHandle == nullptr)))
    entry = entry->Next;
  if (entry == nullptr) return 0;
  const UINT16 index = entry->VariableIndex;
  VARIABLE_RECORD *v = BuilderVariable(index);
  if (v == nullptr || (v->Flags & VARIABLE_FLAG_NAME_VALUE) == 0 || Opcode == nullptr) return index;
  const UINT16 varName = IfrU16(Opcode, offsetof(IFR_QUESTION_OPCODE, Question.VarStoreInfo.VarName));
  CHAR16 *name = GetHiiString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(v->HiiHandle)), varName, nullptr);
  if (name == nullptr) return index;
  const UINT16 width = GetIfrStorageWidth(Opcode);
  // A copy is needed because AppendVariableRecord may move the table and leave v pointing at freed
  // memory.
  VARIABLE_RECORD named = *v;
  SetVariableName(&named, name);
  FreeAndClear(&name);
  // The first named question takes over the varstore's own record instead of adding one.
  if (v->Name[0] == 0) {
    SetVariableName(v, named.Name);
    v->Size = width;
    return index;
  }
  // A question that names a value of this varstore already met keeps using it.
  const UINT32 count = BuilderVariableCount();
  for (UINT32 i = 0; i < count; ++i) {
    VARIABLE_RECORD *other = BuilderVariable(i);
    if ((other->Flags & VARIABLE_FLAG_NAME_VALUE) != 0 && other->HiiHandle == v->HiiHandle && other->VarStoreId == v->VarStoreId &&
        NameEquals(other->Name, named.Name))
      return static_cast<UINT16>(i);
  }
  named.Size = width;
  // If no record can be added, the question falls back to the varstore's own record.
  if (EFI_ERROR(AppendVariableRecord(&named))) return index;
  // count was read before the append, so it is the new record's index.
  return static_cast<UINT16>(count);
}

// Gives the first variable with the form set's GUID and one of two spellings, both tried because
// NameEquals respects case. *Index is left alone when the result is FALSE.
BOOLEAN FindFormSetSetupVariable(const EFI_GUID *FormSetGuid, UINT32 *Index) {
  const UINT32 count = BuilderVariableCount();
  for (UINT32 i = 0; i < count; ++i) {
    const VARIABLE_RECORD *v = BuilderVariable(i);
    EFI_GUID guid;
    CopyBytes(&guid, &v->VendorGuid, sizeof(guid));
    if (SameGuid(guid, *FormSetGuid) && (NameEquals(v->Name, u"Setup") || NameEquals(v->Name, u"setup"))) {
      *Index = i;
      return TRUE;
    }
  }
  return FALSE;
}
