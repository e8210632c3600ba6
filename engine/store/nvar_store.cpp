#include "engine/store/nvar_store.h"

#include "support/base_lib.h"

namespace {


// Bytes from the record to the image's end; 0 when the record lies outside.
UINTN Remaining(const UINT8 *record, const NVAR_STORE *store) {
  if (record == nullptr || store == nullptr || store->Base == nullptr) return 0;
  if (record < store->Base || record >= store->ImageEnd) return 0;
  return static_cast<UINTN>(store->ImageEnd - record);
}

// The header lies in the image and its size is neither erased, too small
// nor past the image's end: a walk may step over the record by its size.
BOOLEAN SaneSize(const UINT8 *record, const NVAR_STORE *store) {
  const UINTN left = Remaining(record, store);
  if (left < NVAR_HEADER_SIZE) return FALSE;
  const UINT16 size = ReadU16(record + 4);
  return size != 0xFFFF && size > NVAR_HEADER_SIZE && size <= left;
}

// Where a record's parts lie, from offsets checked against its size.
struct Layout {
  UINTN DataOffset;
  UINTN DataSize;
  UINTN NameOffset;  // 0 for a data-only record
  UINTN NameSize;    // bytes, terminator included
  const UINT8 *Guid;
};

// The record's layout; FALSE when its trailer, GUID index or name does not
// fit (the size must already be sane).
BOOLEAN RecordLayout(const UINT8 *record, const NVAR_STORE *store, Layout *out) {
  const UINTN size = ReadU16(record + 4);
  const UINT8 flags = record[9];
  UINTN trailer = 0;
  if ((flags & NVAR_FLAG_TRAILER) != 0) {
    trailer = ReadU16(record + size - 2);
    if (trailer < 2 || trailer > size - NVAR_HEADER_SIZE) return FALSE;
  }
  const UINTN limit = size - trailer;  // the data ends here
  Layout layout = {NVAR_HEADER_SIZE, 0, 0, 0, nullptr};
  if ((flags & NVAR_FLAG_DATA_ONLY) == 0) {
    UINTN at = NVAR_HEADER_SIZE;
    if ((flags & NVAR_FLAG_OWN_GUID) != 0) {
      if (limit < at + sizeof(EFI_GUID)) return FALSE;
      layout.Guid = record + at;
      at += sizeof(EFI_GUID);
    } else {
      if (limit < at + 1) return FALSE;
      const UINTN index = record[at];
      const UINTN imageSize = store->Size;
      if (16 * (index + 1) > imageSize) return FALSE;  // before the image's start
      layout.Guid = store->Base + imageSize - 16 * (index + 1);
      at += 1;
    }
    layout.NameOffset = at;
    const UINTN unit = (flags & NVAR_FLAG_ASCII_NAME) != 0 ? 1 : 2;
    for (;;) {
      if (at + unit > limit) return FALSE;  // unterminated
      const BOOLEAN end = unit == 1 ? record[at] == 0 : ReadU16(record + at) == 0;
      at += unit;
      if (end) break;
    }
    layout.NameSize = at - layout.NameOffset;
    layout.DataOffset = at;
  }
  if (layout.DataOffset + trailer > size) return FALSE;
  layout.DataSize = size - trailer - layout.DataOffset;
  *out = layout;
  return TRUE;
}

// Whether one name in a record is the wanted UCS-2 name.
BOOLEAN SameName(const UINT8 *record, const Layout &layout, const CHAR16 *name) {
  const BOOLEAN ascii = (record[9] & NVAR_FLAG_ASCII_NAME) != 0;
  const UINT8 *p = record + layout.NameOffset;
  for (UINTN i = 0;; ++i) {
    const CHAR16 have = ascii ? static_cast<CHAR16>(p[i]) : static_cast<CHAR16>(ReadU16(p + 2 * i));
    if (have != name[i]) return FALSE;
    if (have == 0) return TRUE;
  }
}

}  // namespace

BOOLEAN IsValidNvarRecord(const UINT8 *Record, const NVAR_STORE *Store) {
  if (!SaneSize(Record, Store)) return FALSE;
  if (ReadU32(Record) != NVAR_SIGNATURE || Record[9] == 0xFF) return FALSE;
  const UINTN size = ReadU16(Record + 4);
  const UINT32 next = ReadU24(Record + 6);
  if (next != NVAR_NEXT_NONE && (next < size || next >= Remaining(Record, Store))) return FALSE;
  Layout layout;
  if (!RecordLayout(Record, Store, &layout)) return FALSE;
  const UINT8 flags = Record[9];
  if ((flags & NVAR_FLAG_TRAILER) != 0 && (flags & NVAR_FLAG_VALID) != 0) {
    const UINTN trailer = ReadU16(Record + size - 2);
    if ((Record[size - trailer] & NVAR_TRAILER_CHECKSUM) != 0) {
      UINT8 sum = static_cast<UINT8>(flags + Record[4] + Record[5]);
      for (UINTN i = NVAR_HEADER_SIZE; i < size; ++i) sum = static_cast<UINT8>(sum + Record[i]);
      if (sum != 0) return FALSE;
    }
  }
  return TRUE;
}

VOID InitNvarStore(NVAR_STORE *Store, UINTN HeaderLength, UINT8 Flags, UINTN CallerValue) {
  if (Store == nullptr) return;
  if (Store->Base == nullptr) Store->Size = 0;
  Store->ImageEnd = Store->Base + Store->Size;
  Store->GuidTableEnd = Store->Size >= sizeof(EFI_GUID) ? Store->ImageEnd - sizeof(EFI_GUID) : Store->Base;
  Store->FirstRecord = Store->Base + (HeaderLength < Store->Size ? HeaderLength : Store->Size);
  Store->SearchState[0] = Store->SearchState[1] = 0;
  Store->SearchRecord = nullptr;
  Store->Flags = Flags;
  Store->HeaderLength = HeaderLength;
  Store->CallerValue = CallerValue;
  UINT8 *first = FirstNvarRecord(Store);
  if (first != nullptr && first != Store->FirstRecord) {
    Store->FirstRecord = first;
  } else if (first == nullptr && !IsValidNvarRecord(Store->FirstRecord, Store)) {
    Store->ImageEnd = Store->Base;  // an empty store
  }
}

UINT8 *FirstNvarRecord(const NVAR_STORE *Store) {
  if (Store == nullptr) return nullptr;
  UINT8 *record = Store->FirstRecord;
  // A damaged record at the start is stepped over like any other, when its
  // size is sane.
  if (!IsValidNvarRecord(record, Store)) return SaneSize(record, Store) ? NextNvarRecord(record, Store) : nullptr;
  if ((record[9] & NVAR_FLAG_VALID) != 0 && (record[9] & NVAR_FLAG_DATA_ONLY) == 0) return record;
  return NextNvarRecord(record, Store);
}

UINT8 *NextNvarRecord(const UINT8 *Record, const NVAR_STORE *Store) {
  if (Remaining(Record, Store) == 0) return nullptr;
  UINT8 *p = const_cast<UINT8 *>(Record);
  if (IsValidNvarRecord(p, Store)) p += ReadU16(p + 4);
  for (;;) {
    // Search for the next valid record; a damaged one with a sane size is
    // stepped over, any other ends the walk.
    while (Remaining(p, Store) != 0 && !IsValidNvarRecord(p, Store)) {
      if (!SaneSize(p, Store)) return nullptr;
      p += ReadU16(p + 4);
    }
    if (Remaining(p, Store) == 0) return nullptr;
    if ((p[9] & NVAR_FLAG_VALID) != 0 && (p[9] & NVAR_FLAG_DATA_ONLY) == 0) return p;
    p += ReadU16(p + 4);
  }
}

BOOLEAN MatchNvarRecord(const UINT8 *Record, const CHAR16 *Name, const EFI_GUID *Guid, UINTN *NameSize, const NVAR_STORE *Store) {
  if (Name == nullptr || Guid == nullptr || !SaneSize(Record, Store)) return FALSE;
  Layout layout;
  if ((Record[9] & NVAR_FLAG_DATA_ONLY) != 0 || !RecordLayout(Record, Store, &layout)) return FALSE;
  if (!SameName(Record, layout, Name)) return FALSE;
  if (MemCompare(layout.Guid, Guid, sizeof(EFI_GUID)) != 0) return FALSE;
  if (NameSize != nullptr) *NameSize = layout.NameSize;
  return TRUE;
}

UINT8 *FindNvarRecord(const CHAR16 *Name, const EFI_GUID *Guid, UINTN *NameSize, const NVAR_STORE *Store) {
  for (UINT8 *record = FirstNvarRecord(Store); record != nullptr; record = NextNvarRecord(record, Store))
    if (MatchNvarRecord(record, Name, Guid, NameSize, Store)) return record;
  return nullptr;
}

// The data offset of each version comes from the version's own header (a
// data-only update has none), so a version whose name differs in its
// encoding from the first record's is still read within its bounds.
UINT8 *GetNvarData(const UINT8 *Record, UINTN NameSize, UINTN *DataSize, const NVAR_STORE *Store) {
  if (!IsValidNvarRecord(Record, Store)) return nullptr;
  const UINT8 *current = Record;
  for (;;) {
    const UINT32 next = ReadU24(current + 6);
    if (next == NVAR_NEXT_NONE || next >= Remaining(current, Store)) break;
    const UINT8 *candidate = current + next;
    if (!IsValidNvarRecord(candidate, Store)) break;
    current = candidate;
  }
  Layout layout;
  if (!RecordLayout(current, Store, &layout)) return nullptr;
  if (DataSize != nullptr) *DataSize = layout.DataSize;
  return const_cast<UINT8 *>(current) + layout.DataOffset;
}

EFI_STATUS ReadNvarVariable(const CHAR16 *Name, const EFI_GUID *Guid, UINT32 *Attributes, UINTN *Size, VOID *Buffer,
                            const NVAR_STORE *Store) {
  if (Name == nullptr || Guid == nullptr || Size == nullptr || (Buffer == nullptr && *Size != 0)) return EFI_INVALID_PARAMETER;
  UINTN nameSize = 0;
  UINT8 *record = FindNvarRecord(Name, Guid, &nameSize, Store);
  if (record == nullptr || !IsValidNvarRecord(record, Store)) return EFI_NOT_FOUND;
  UINTN dataSize = 0;
  UINT8 *data = GetNvarData(record, nameSize, &dataSize, Store);
  if (data == nullptr) return EFI_NOT_FOUND;
  if (*Size < dataSize) {
    *Size = dataSize;
    return EFI_BUFFER_TOO_SMALL;
  }
  *Size = dataSize;
  CopyBytes(Buffer, data, dataSize);
  return EFI_SUCCESS;
}
