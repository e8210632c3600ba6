#include "engine/forms/config_strings.h"

#include "engine/forms/callbacks.h"
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/option_lists.h"
#include "engine/forms/page_tables.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "support/base_lib.h"
#include "support/pool.h"
#include "support/device_path_util.h"
#include "uefi/protocols/hii_config_access.h"
#include "uefi/protocols/hii_config_routing.h"
#include "uefi/protocols/hii_database.h"
#include "uefi/runtime_services.h"

EFI_HII_HANDLE CallbackContextHandle = nullptr;
UINT32 CallbackContextValue = 0;
UINTN CallbackContextDepth = 0;

UINT16 *VisitedForms = nullptr;
UINTN VisitedFormCount = 0;
UINTN VisitedFormCapacity = 0;

namespace {

struct CONTEXT_ENTRY {
  EFI_HII_HANDLE Handle;
  UINT32 Value;
};
CONTEXT_ENTRY ContextStack[CALLBACK_CONTEXT_DEPTH];

const CHAR16 kHexLower[] = u"0123456789abcdef";
const CHAR16 kHexUpper[] = u"0123456789ABCDEF";


// A variable record's name, at most its field (a stored record need not be
// terminated).
UINTN NameLength(const VARIABLE_RECORD *record) {
  UINTN n = 0;
  while (n < VARIABLE_NAME_CHARS && record->Name[n] != 0) ++n;
  return n;
}

INTN HexDigit(CHAR16 c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

UINTN HexRun(const CHAR16 *s) {
  UINTN n = 0;
  while (s != nullptr && HexDigit(s[n]) >= 0) ++n;
  return n;
}

// The first occurrence of Key in Text at or after From, null when none.
const CHAR16 *Find(const CHAR16 *text, const CHAR16 *key, UINTN keyLength) {
  if (text == nullptr || keyLength == 0) return nullptr;
  for (const CHAR16 *p = text; *p != 0; ++p) {
    UINTN i = 0;
    while (i < keyLength && p[i] != 0 && p[i] == key[i]) ++i;
    if (i == keyLength) return p;
  }
  return nullptr;
}
const CHAR16 *Find(const CHAR16 *text, const CHAR16 *key) { return Find(text, key, StrLength(key)); }

// A growing pool string. Any failed allocation frees it and marks it failed.
struct TEXT {
  CHAR16 *Text = nullptr;
  UINTN Length = 0;
  UINTN Capacity = 0;  // characters, the terminator included
  BOOLEAN Failed = FALSE;

  BOOLEAN Reserve(UINTN more) {
    if (Failed) return FALSE;
    if (Length + more + 1 <= Capacity) return TRUE;
    UINTN capacity = Capacity == 0 ? 64 : Capacity;
    while (Length + more + 1 > capacity) capacity *= 2;
    CHAR16 *grown = static_cast<CHAR16 *>(AllocZeroPool(capacity * sizeof(CHAR16)));
    if (grown == nullptr) {
      Release();
      Failed = TRUE;
      return FALSE;
    }
    CopyBytes(grown, Text, Length * sizeof(CHAR16));
    FreeAndClear(&Text);
    Text = grown;
    Capacity = capacity;
    return TRUE;
  }
  VOID Add(const CHAR16 *s, UINTN n) {
    if (!Reserve(n)) return;
    CopyBytes(Text + Length, s, n * sizeof(CHAR16));
    Length += n;
    Text[Length] = 0;
  }
  VOID Add(const CHAR16 *s) { Add(s, ::StrLength(s)); }
  VOID AddChar(CHAR16 c) { Add(&c, 1); }
  // Two digits per byte, in the order given.
  VOID AddHexBytes(const UINT8 *bytes, UINTN n, BOOLEAN upper) {
    const CHAR16 *digits = upper ? kHexUpper : kHexLower;
    if (!Reserve(2 * n)) return;
    for (UINTN i = 0; i < n; ++i) {
      Text[Length++] = digits[bytes[i] >> 4];
      Text[Length++] = digits[bytes[i] & 0xF];
    }
    Text[Length] = 0;
  }
  // A number in lower-case hex without leading zeros.
  VOID AddNumber(UINT64 value) {
    CHAR16 digits[16];
    UINTN n = 0;
    do {
      digits[n++] = kHexLower[value & 0xF];
      value >>= 4;
    } while (value != 0);
    if (!Reserve(n)) return;
    while (n != 0) Text[Length++] = digits[--n];
    Text[Length] = 0;
  }
  // A block value: the bytes from the last to the first, in upper case.
  VOID AddBlockValue(const UINT8 *bytes, UINTN n) {
    if (!Reserve(2 * n)) return;
    for (UINTN i = n; i-- > 0;) {
      Text[Length++] = kHexUpper[bytes[i] >> 4];
      Text[Length++] = kHexUpper[bytes[i] & 0xF];
    }
    Text[Length] = 0;
  }
  // A name/value value: up to 8 bytes as one number, a wider one as four
  // digits per UCS-2 unit.
  VOID AddNameValue(const UINT8 *bytes, UINTN n) {
    if (n <= 8) {
      AddBlockValue(bytes, n);
      return;
    }
    for (UINTN i = 0; i < n; i += 2) {
      UINT8 unit[2] = {bytes[i], i + 1 < n ? bytes[i + 1] : static_cast<UINT8>(0)};
      AddBlockValue(unit, 2);
    }
  }
  VOID Release() {
    if (Text != nullptr) ZeroBytes(Text, Capacity * sizeof(CHAR16));
    FreeAndClear(&Text);
    Length = Capacity = 0;
  }
  // Hands the string over (null when it failed).
  CHAR16 *Take() {
    if (Failed) return nullptr;
    if (Text == nullptr && !Reserve(0)) return nullptr;
    CHAR16 *t = Text;
    Text = nullptr;
    Length = Capacity = 0;
    return t;
  }
};

EFI_HII_HANDLE RecordHandle(const VARIABLE_RECORD *record) {
  return reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(record->HiiHandle));
}

// A request or configuration for the record: its header with the name/value
// name or the block fields appended. Text.Failed (or a status) on failure.
EFI_STATUS StartConfig(const VARIABLE_RECORD *record, TEXT *text) {
  CHAR16 *header = nullptr;
  EFI_STATUS status = GetConfigHeader(record, &header, nullptr);
  if (EFI_ERROR(status)) return status;
  text->Add(header);
  FreeAndClear(&header);
  return text->Failed ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

BOOLEAN IsUndiNvData(const VARIABLE_RECORD *record) {
  EFI_GUID guid;
  CopyBytes(&guid, &record->VendorGuid, sizeof(guid));
  if (!SameGuid(guid, UNDI_NV_DATA_GUID)) return FALSE;
  const UINTN n = NameLength(record);
  return n == StrLength(UNDI_NV_DATA_NAME) && MemCompare(record->Name, UNDI_NV_DATA_NAME, n * sizeof(CHAR16)) == 0;
}

// Copies Size bytes from the decoded value (Have bytes) into Out, zero past
// what the value holds.
VOID CopyOut(VOID *out, UINTN size, const UINT8 *value, UINTN have, UINTN from) {
  ZeroBytes(out, size);
  if (value == nullptr || from >= have) return;
  const UINTN n = have - from < size ? have - from : size;
  CopyBytes(out, value + from, n);
}

// Clears and frees a pool string of unknown capacity.
VOID FreeText(CHAR16 **text) {
  if (*text != nullptr) ZeroBytes(*text, StrLength(*text) * sizeof(CHAR16));
  FreeAndClear(text);
}

CONTROL_RECORD *PageControlAt(PAGE_RECORD *page, UINTN position) {
  return reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(page)[position]);
}

const UINT8 *OpcodeOf(const CONTROL_RECORD *c) { return reinterpret_cast<const UINT8 *>(static_cast<UINTN>(c->Opcode)); }

EFI_STATUS MarkVisited(UINT16 page) {
  if (VisitedFormCount == VisitedFormCapacity) {
    const UINTN capacity = VisitedFormCapacity + VISITED_FORMS_GROWTH;
    UINT16 *grown = static_cast<UINT16 *>(AllocZeroPool(capacity * sizeof(UINT16)));
    if (grown == nullptr) return EFI_OUT_OF_RESOURCES;
    CopyBytes(grown, VisitedForms, VisitedFormCount * sizeof(UINT16));
    FreeAndClear(&VisitedForms);
    VisitedForms = grown;
    VisitedFormCapacity = capacity;
  }
  VisitedForms[VisitedFormCount++] = page;
  return EFI_SUCCESS;
}

// The bytes a question keeps in its variable: an ordered list its entry
// width times its maximum entries, any other question its storage width.
UINTN QuestionWidth(CONTROL_RECORD *control, const UINT8 *op) {
  if (op[0] == EFI_IFR_ORDERED_LIST_OP) {
    UINT8 type = 0, width = 0;
    GetOptionValueType(control, &type, &width);
    return static_cast<UINTN>(width) * IfrU8(op, offsetof(EFI_IFR_ORDERED_LIST, MaxContainers));
  }
  return GetIfrStorageWidth(op);
}

// One walk of SubmitFormValues or DiscardFormValues: each variable's stored
// copy is read once, the controls' bytes go into it (submit) or from it into
// the working cache (discard), and at the end a submit writes each variable
// once, and only when something changed.
struct WALK_VARIABLE {
  UINT8 *Stored;    // the store's copy, null until read
  UINT8 *Original;  // what the store held, for submits
  UINTN Size;
  EFI_STATUS ReadStatus;
  BOOLEAN Read;
};
struct FORM_WALK {
  BOOLEAN Submit;
  WALK_VARIABLE *Variables;  // one per variable index
  UINT32 Count;
};

// The variable's copy in the walk, read on first use.
EFI_STATUS WalkVariable(FORM_WALK *walk, UINT32 index, WALK_VARIABLE **out) {
  if (index >= walk->Count) return EFI_NOT_FOUND;
  WALK_VARIABLE *v = &walk->Variables[index];
  if (!v->Read) {
    v->Read = TRUE;
    v->Stored = static_cast<UINT8 *>(GetVariableByIndex(index, &v->Size));
    v->ReadStatus = v->Stored == nullptr ? EFI_NOT_FOUND : EFI_SUCCESS;
    if (v->Stored != nullptr && walk->Submit) {
      v->Original = static_cast<UINT8 *>(AllocPool(v->Size));
      if (v->Original == nullptr) v->ReadStatus = EFI_OUT_OF_RESOURCES;
      else CopyBytes(v->Original, v->Stored, v->Size);
    }
  }
  *out = v;
  return v->ReadStatus;
}

// Submits (copies the working cache into the walk's copy of the store) or
// discards (copies the store into the working cache) one control's value.
EFI_STATUS SyncControlValue(FORM_WALK *walk, CONTROL_RECORD *control) {
  const UINT8 *op = OpcodeOf(control);
  const UINTN width = QuestionWidth(control, op);
  if (width == 0) return EFI_SUCCESS;  // a statement: no value of its own
  if (gVariableCache == nullptr) return EFI_NOT_READY;
  const UINT32 index = control->VariableIndex;
  const VARIABLE_RECORD *record = GetVariableRecord(index);
  if (record == nullptr) return EFI_NOT_FOUND;
  // The control's own variable tells a name/value question (its value starts
  // at 0) without a search of every variable.
  const UINTN offset = (record->Flags & VARIABLE_FLAG_NAME_VALUE) != 0 ? 0 : IfrU16(op, 10);
  WALK_VARIABLE *v = nullptr;
  EFI_STATUS status = WalkVariable(walk, index, &v);
  if (EFI_ERROR(status)) return status;
  // The question's place must lie inside the variable as stored.
  if (offset > v->Size || width > v->Size - offset) return EFI_BAD_BUFFER_SIZE;
  // The raw bytes of the cache: they are in the variable's own form.
  return AccessCacheSlot(walk->Submit ? CACHE_SLOT_READ : CACHE_SLOT_WRITE, gVariableCache, index, offset, width, v->Stored + offset);
}

// Writes one variable of a submit when its bytes changed.
EFI_STATUS WriteWalkVariable(UINT32 index, const WALK_VARIABLE *v) {
  VARIABLE_RECORD *record = GetVariableRecord(index);
  if (record == nullptr || (record->Flags & VARIABLE_FLAG_NEVER_WRITTEN) != 0) return EFI_SUCCESS;
  if (MemCompare(v->Stored, v->Original, v->Size) == 0) return EFI_SUCCESS;
  if (!IsEfiVariable(index, record)) return WriteHiiVarStoreChanges(index, v->Stored, v->Original, v->Size);
  CHAR16 name[VARIABLE_NAME_CHARS + 1] = {};
  CopyBytes(name, record->Name, NameLength(record) * sizeof(CHAR16));
  EFI_GUID vendor;
  CopyBytes(&vendor, &record->VendorGuid, sizeof(vendor));
  const UINT32 attributes = record->Attributes == 0 ? VARIABLE_DEFAULT_ATTRIBUTES : record->Attributes;
  return gEngineRT == nullptr ? EFI_NOT_READY : gEngineRT->SetVariable(name, &vendor, attributes, v->Size, v->Stored);
}

EFI_STATUS WalkPageValues(FORM_WALK *walk, UINT16 pageIndex) {
  EFI_STATUS status = MarkVisited(pageIndex);
  if (EFI_ERROR(status)) return status;
  UINTN count = 0;
  status = GetPageControlCount(pageIndex, &count);
  if (EFI_ERROR(status)) return status;
  for (UINTN i = 0; i < count; ++i) {
    CONTROL_RECORD *control = nullptr;
    if (EFI_ERROR(GetPageControl(pageIndex, i, &control)) || OpcodeOf(control) == nullptr) continue;
    if (control->Type == CONTROL_TYPE_REF || control->Type == CONTROL_TYPE_REF_ALIAS) {
      const UINT16 target = control->TargetPageIndex;
      if (target != CONTROL_NO_TARGET_PAGE && !IsFormVisited(target)) status = WalkPageValues(walk, target);
      if (walk->Submit) continue;
    }
    status = SyncControlValue(walk, control);
  }
  return status;
}

EFI_STATUS WalkFormValues(UINT16 pageIndex, BOOLEAN submit) {
  FORM_WALK walk = {submit, nullptr, GetVariableCount()};
  if (walk.Count != 0) {
    walk.Variables = static_cast<WALK_VARIABLE *>(AllocZeroPool(walk.Count * sizeof(WALK_VARIABLE)));
    if (walk.Variables == nullptr) return EFI_OUT_OF_RESOURCES;
  }
  EFI_STATUS status = WalkPageValues(&walk, pageIndex);
  for (UINT32 i = 0; i < walk.Count; ++i) {
    WALK_VARIABLE *v = &walk.Variables[i];
    if (v->Stored != nullptr && v->Original != nullptr) {
      const EFI_STATUS written = WriteWalkVariable(i, v);
      if (EFI_ERROR(written)) status = written;
    }
    // Stored values may hold secrets (password questions).
    if (v->Stored != nullptr) ZeroBytes(v->Stored, v->Size);
    if (v->Original != nullptr) ZeroBytes(v->Original, v->Size);
    FreeAndClear(&v->Stored);
    FreeAndClear(&v->Original);
  }
  FreeAndClear(&walk.Variables);
  return status;
}

}  // namespace

// ---- Check boxes ----

UINT16 GetCheckboxControlType(const CONTROL_RECORD *Control) {
  const UINT8 *op = Control == nullptr ? nullptr : OpcodeOf(Control);
  if (op == nullptr || !IfrOpHasScope(op)) return CONTROL_TYPE_CHECKBOX;
  const UINT8 *end = IfrWalkEnd(op);
  UINTN depth = 0;
  for (const UINT8 *p = op; p != nullptr && IfrOpcodeFits(p, end); p = IfrNextOpcode(p, end)) {
    if (p[0] == EFI_IFR_END_OP) {
      if (depth == 0 || --depth == 0) break;
      continue;
    }
    EFI_GUID guid;
    if (p[0] == EFI_IFR_GUID_OP && IfrGuid(p, offsetof(EFI_IFR_GUID, Guid), &guid) && SameGuid(guid, CHECKBOX_GUIDED_TYPE_GUID))
      return CONTROL_TYPE_CHECKBOX_GUIDED;
    if (IfrOpHasScope(p)) ++depth;
  }
  return CONTROL_TYPE_CHECKBOX;
}

// ---- Configuration strings ----

EFI_STATUS FormatConfigHeader(CHAR16 *Buffer, UINTN *Size, const EFI_GUID *Guid, const CHAR16 *Name, EFI_HANDLE DriverHandle) {
  if (Size == nullptr || Guid == nullptr || gEngineBS == nullptr) return EFI_INVALID_PARAMETER;
  VOID *interface = nullptr;
  EFI_STATUS status = gEngineBS->HandleProtocol(DriverHandle, &EFI_DEVICE_PATH_PROTOCOL_GUID, &interface);
  if (EFI_ERROR(status)) return status;
  const EFI_DEVICE_PATH_PROTOCOL *path = static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(interface);
  const UINTN pathSize = DevicePathSize(path);
  if (pathSize == 0) return EFI_INVALID_PARAMETER;
  const UINTN nameLength = StrLength(Name);
  const UINTN needed = 100 + 8 * nameLength + 4 * pathSize;
  if (Buffer == nullptr || *Size < needed) {
    *Size = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  *Size = needed;
  TEXT text;
  text.Add(u"GUID=");
  text.AddHexBytes(reinterpret_cast<const UINT8 *>(Guid), sizeof(EFI_GUID), FALSE);
  text.Add(u"&NAME=");
  for (UINTN i = 0; i < nameLength; ++i) {
    const UINT8 unit[2] = {static_cast<UINT8>(Name[i] >> 8), static_cast<UINT8>(Name[i])};
    text.AddHexBytes(unit, 2, FALSE);
  }
  text.Add(u"&PATH=");
  text.AddHexBytes(reinterpret_cast<const UINT8 *>(path), pathSize, FALSE);
  if (text.Failed) return EFI_OUT_OF_RESOURCES;
  CopyBytes(Buffer, text.Text, (text.Length + 1) * sizeof(CHAR16));
  text.Release();
  return EFI_SUCCESS;
}

EFI_STATUS GetConfigHeader(const VARIABLE_RECORD *Record, CHAR16 **String, UINTN *Size) {
  if (Record == nullptr || String == nullptr) return EFI_INVALID_PARAMETER;
  EFI_HANDLE driver = nullptr;
  EFI_STATUS status = GetHiiDriverHandle(RecordHandle(Record), &driver);
  if (EFI_ERROR(status)) return status;
  CHAR16 name[VARIABLE_NAME_CHARS + 1] = {};
  CopyBytes(name, Record->Name, NameLength(Record) * sizeof(CHAR16));
  EFI_GUID guid;
  CopyBytes(&guid, &Record->VendorGuid, sizeof(guid));

  UINTN size = CONFIG_HEADER_FIRST_SIZE;
  CHAR16 *header = static_cast<CHAR16 *>(AllocZeroPool(size));
  if (header == nullptr) return EFI_OUT_OF_RESOURCES;
  status = FormatConfigHeader(header, &size, &guid, name, driver);
  if (status == EFI_BUFFER_TOO_SMALL) {
    FreeAndClear(&header);
    header = static_cast<CHAR16 *>(AllocZeroPool(size));
    if (header == nullptr) return EFI_OUT_OF_RESOURCES;
    status = FormatConfigHeader(header, &size, &guid, name, driver);
  }
  if (EFI_ERROR(status)) {
    FreeAndClear(&header);
    return status;
  }
  FreeAndClear(String);
  *String = header;
  if (Size != nullptr) *Size = size;
  return EFI_SUCCESS;
}

EFI_STATUS AppendOffsetWidth(CHAR16 **String, UINTN *Size, UINTN Offset, UINTN Width) {
  if (String == nullptr) return EFI_INVALID_PARAMETER;
  TEXT text;
  text.Add(*String);
  text.Add(u"&OFFSET=");
  text.AddNumber(Offset);
  text.Add(u"&WIDTH=");
  text.AddNumber(Width);
  CHAR16 *joined = text.Take();
  if (joined == nullptr) return EFI_OUT_OF_RESOURCES;
  FreeAndClear(String);
  *String = joined;
  if (Size != nullptr) *Size = (StrLength(joined) + 1) * sizeof(CHAR16);
  return EFI_SUCCESS;
}

EFI_STATUS CheckConfigResponse(const CHAR16 *Config, BOOLEAN NameValue) {
  static const CHAR16 *const kKeys[] = {u"&NAME=", u"&PATH=", u"&OFFSET=", u"&WIDTH=", u"&VALUE="};
  if (Config == nullptr || Find(Config, u"GUID=") != Config) return EFI_NOT_FOUND;
  const CHAR16 *at = Config;
  const UINTN keys = NameValue ? 2 : 5;
  for (UINTN i = 0; i < keys; ++i) {
    at = Find(at, kKeys[i]);
    if (at == nullptr) return EFI_NOT_FOUND;
    at += StrLength(kKeys[i]);
  }
  return EFI_SUCCESS;
}

EFI_STATUS HexToBufferGrow(UINT8 **Buffer, UINTN *Size, const CHAR16 *Hex) {
  if (Buffer == nullptr || Size == nullptr) return EFI_INVALID_PARAMETER;
  if (*Buffer == nullptr) *Size = 0;
  const UINTN digits = HexRun(Hex);
  const UINTN needed = (digits + 1) / 2;
  if (*Size < needed) {
    FreeAndClear(Buffer);
    *Size = 0;
    *Buffer = static_cast<UINT8 *>(AllocZeroPool(needed));
    if (*Buffer == nullptr) return EFI_OUT_OF_RESOURCES;
    *Size = needed;
  }
  if (*Buffer != nullptr) ZeroBytes(*Buffer, *Size);
  // The last digit is the low half of byte 0.
  for (UINTN i = 0; i < digits; ++i) {
    const UINTN fromEnd = digits - 1 - i;
    const UINT8 nibble = static_cast<UINT8>(HexDigit(Hex[i]));
    (*Buffer)[fromEnd / 2] |= static_cast<UINT8>(fromEnd % 2 == 0 ? nibble : nibble << 4);
  }
  return EFI_SUCCESS;
}

EFI_STATUS HexToValue(UINT8 **Buffer, UINTN *Size, const CHAR16 *Hex, UINTN Width) {
  if (Width <= 8) return HexToBufferGrow(Buffer, Size, Hex);
  if (Buffer == nullptr || Size == nullptr) return EFI_INVALID_PARAMETER;
  if (*Buffer == nullptr) *Size = 0;
  const UINTN digits = HexRun(Hex);
  const UINTN units = (digits + 3) / 4;
  const UINTN needed = units * 2 > Width ? units * 2 : Width;
  if (*Size < needed) {
    FreeAndClear(Buffer);
    *Size = 0;
    *Buffer = static_cast<UINT8 *>(AllocZeroPool(needed));
    if (*Buffer == nullptr) return EFI_OUT_OF_RESOURCES;
    *Size = needed;
  }
  ZeroBytes(*Buffer, *Size);
  for (UINTN u = 0; u < units; ++u) {
    UINT16 unit = 0;
    for (UINTN d = u * 4; d < u * 4 + 4 && d < digits; ++d) unit = static_cast<UINT16>((unit << 4) | HexDigit(Hex[d]));
    (*Buffer)[2 * u] = static_cast<UINT8>(unit);
    (*Buffer)[2 * u + 1] = static_cast<UINT8>(unit >> 8);
  }
  return EFI_SUCCESS;
}

// ---- Varstores of other drivers ----

EFI_STATUS GetHiiDriverHandle(EFI_HII_HANDLE HiiHandle, EFI_HANDLE *DriverHandle) {
  if (DriverHandle == nullptr) return EFI_INVALID_PARAMETER;
  *DriverHandle = nullptr;
  EFI_STATUS status = LocateHiiProtocols();
  if (EFI_ERROR(status)) return status;
  if (gHiiDatabase == nullptr) return EFI_NOT_FOUND;
  status = gHiiDatabase->GetPackageListHandle(gHiiDatabase, HiiHandle, DriverHandle);
  if (!EFI_ERROR(status) && *DriverHandle == nullptr) status = EFI_NOT_FOUND;
  return status;
}

EFI_STATUS ReadHiiVarStore(UINT32 Index, UINTN Offset, UINTN Size, VOID *Buffer) {
  const VARIABLE_RECORD *record = GetVariableRecord(Index);
  if (record == nullptr || Buffer == nullptr || Size == 0) return EFI_INVALID_PARAMETER;
  const BOOLEAN nameValue = (record->Flags & VARIABLE_FLAG_NAME_VALUE) != 0;
  const UINTN nameLength = NameLength(record);
  if (nameValue && nameLength == 0) return EFI_NOT_FOUND;

  TEXT request;
  EFI_STATUS status = StartConfig(record, &request);
  if (EFI_ERROR(status)) return status;
  if (nameValue) {
    request.AddChar(u'&');
    request.Add(record->Name, nameLength);
  }
  CHAR16 *text = request.Take();
  if (text == nullptr) return EFI_OUT_OF_RESOURCES;
  if (!nameValue && EFI_ERROR(status = AppendOffsetWidth(&text, nullptr, Offset, Size))) {
    FreeAndClear(&text);
    return status;
  }

  EFI_HII_CONFIG_ACCESS_PROTOCOL *access = nullptr;
  if (nameValue) {
    EFI_HANDLE driver = nullptr;
    status = GetHiiDriverHandle(RecordHandle(record), &driver);
    if (!EFI_ERROR(status)) status = gEngineBS->HandleProtocol(driver, &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, reinterpret_cast<VOID **>(&access));
    if (!EFI_ERROR(status) && access == nullptr) status = EFI_NOT_FOUND;
  } else if (gHiiConfigRouting == nullptr) {
    status = EFI_NOT_FOUND;
  }
  CHAR16 *results = nullptr;
  if (!EFI_ERROR(status)) {
    CALLBACK_CONTEXT_SCOPE context(RecordHandle(record), 0);
    status = context.Status;
    if (!EFI_ERROR(status)) {
      DRIVER_CALL_SCOPE call;
      EFI_STRING progress = nullptr;
      status = nameValue ? access->ExtractConfig(access, text, &progress, &results)
                         : gHiiConfigRouting->ExtractConfig(gHiiConfigRouting, text, &progress, &results);
    }
  }
  FreeAndClear(&text);
  if (!EFI_ERROR(status) && results == nullptr) status = EFI_NOT_FOUND;
  if (!EFI_ERROR(status)) status = CheckConfigResponse(results, nameValue ? TRUE : FALSE);

  UINT8 *value = nullptr;
  UINTN have = 0;
  if (!EFI_ERROR(status)) {
    if (nameValue) {
      // "&<name>=" after the header, so that a name cannot match inside it.
      TEXT key;
      key.AddChar(u'&');
      key.Add(record->Name, nameLength);
      key.AddChar(u'=');
      const CHAR16 *at = key.Failed ? nullptr : Find(Find(results, u"&PATH="), key.Text, key.Length);
      if (key.Failed) status = EFI_OUT_OF_RESOURCES;
      else if (at == nullptr) status = EFI_NOT_FOUND;
      else status = HexToValue(&value, &have, at + key.Length, Size);
      key.Release();
      if (!EFI_ERROR(status)) CopyOut(Buffer, Size, value, have, Offset);
    } else {
      const CHAR16 *at = Find(results, u"&VALUE=");
      status = at == nullptr ? EFI_NOT_FOUND : HexToBufferGrow(&value, &have, at + StrLength(u"&VALUE="));
      if (!EFI_ERROR(status)) CopyOut(Buffer, Size, value, have, 0);
    }
  }
  if (value != nullptr) ZeroBytes(value, have);
  FreeAndClear(&value);
  FreeText(&results);
  return status;
}

namespace {

// "&OFFSET=o&WIDTH=w&VALUE=..." of one block of a buffer varstore.
VOID AddConfigBlock(TEXT *config, UINTN offset, const UINT8 *bytes, UINTN size) {
  config->Add(u"&OFFSET=");
  config->AddNumber(offset);
  config->Add(u"&WIDTH=");
  config->AddNumber(size);
  config->Add(u"&VALUE=");
  config->AddBlockValue(bytes, size);
}

// Routes a configuration string to its driver and releases it.
EFI_STATUS RouteConfigText(TEXT *config) {
  if (config->Failed) return EFI_OUT_OF_RESOURCES;
  EFI_STATUS status = EFI_NOT_FOUND;
  if (gHiiConfigRouting != nullptr) {
    DRIVER_CALL_SCOPE call;
    EFI_STRING progress = nullptr;
    status = gHiiConfigRouting->RouteConfig(gHiiConfigRouting, config->Text, &progress);
  }
  config->Release();
  return status;
}

}  // namespace

EFI_STATUS WriteHiiVarStore(UINT32 Index, UINTN Offset, UINTN Size, const VOID *Buffer) {
  const VARIABLE_RECORD *record = GetVariableRecord(Index);
  if (record == nullptr || Buffer == nullptr || Size == 0) return EFI_INVALID_PARAMETER;
  if (IsUndiNvData(record)) return EFI_SUCCESS;
  const BOOLEAN nameValue = (record->Flags & VARIABLE_FLAG_NAME_VALUE) != 0;
  const UINTN nameLength = NameLength(record);
  if (nameValue && nameLength == 0) return EFI_NOT_FOUND;

  TEXT config;
  EFI_STATUS status = StartConfig(record, &config);
  if (EFI_ERROR(status)) return status;
  const UINT8 *bytes = static_cast<const UINT8 *>(Buffer);
  if (nameValue) {
    config.AddChar(u'&');
    config.Add(record->Name, nameLength);
    config.AddChar(u'=');
    config.AddNameValue(bytes, Size);
    config.AddChar(u'&');
  } else {
    AddConfigBlock(&config, Offset, bytes, Size);
  }
  return RouteConfigText(&config);
}

EFI_STATUS WriteHiiVarStoreChanges(UINT32 Index, const UINT8 *Buffer, const UINT8 *Original, UINTN Size) {
  const VARIABLE_RECORD *record = GetVariableRecord(Index);
  if (record == nullptr || Buffer == nullptr || Original == nullptr || Size == 0) return EFI_INVALID_PARAMETER;
  // A name/value store holds one value: it is written whole.
  if ((record->Flags & VARIABLE_FLAG_NAME_VALUE) != 0 || IsUndiNvData(record)) return WriteHiiVarStore(Index, 0, Size, Buffer);
  TEXT config;
  EFI_STATUS status = StartConfig(record, &config);
  if (EFI_ERROR(status)) return status;
  UINTN blocks = 0;
  for (UINTN at = 0; at < Size;) {
    if (Buffer[at] == Original[at]) {
      ++at;
      continue;
    }
    UINTN end = at;
    while (end < Size && Buffer[end] != Original[end]) ++end;
    AddConfigBlock(&config, at, Buffer + at, end - at);
    ++blocks;
    at = end;
  }
  if (blocks == 0) {
    config.Release();
    return EFI_SUCCESS;
  }
  return RouteConfigText(&config);
}

// ---- Callback context ----

EFI_STATUS SetCallbackContext(EFI_HII_HANDLE Handle, UINT32 Value) {
  if (Handle != nullptr) {
    if (CallbackContextDepth >= CALLBACK_CONTEXT_DEPTH) return EFI_OUT_OF_RESOURCES;
    ContextStack[CallbackContextDepth++] = {Handle, Value};
    CallbackContextHandle = Handle;
    CallbackContextValue = Value;
    return EFI_SUCCESS;
  }
  if (CallbackContextDepth > 0) --CallbackContextDepth;
  if (CallbackContextDepth == 0) {
    CallbackContextHandle = nullptr;
    CallbackContextValue = 0;
  } else {
    CallbackContextHandle = ContextStack[CallbackContextDepth - 1].Handle;
    CallbackContextValue = ContextStack[CallbackContextDepth - 1].Value;
  }
  return EFI_SUCCESS;
}

// ---- Forms ----

EFI_STATUS GetPageControl(UINTN PageIndex, UINTN Position, CONTROL_RECORD **Control) {
  if (Control == nullptr) return EFI_INVALID_PARAMETER;
  PAGE_RECORD *page = nullptr;
  EFI_STATUS status = GetPageRecord(PageIndex, &page);
  if (EFI_ERROR(status)) return status;
  if (page->HiiHandle == 0) return EFI_NOT_FOUND;
  if (Position >= page->ControlCount || gControlArea == nullptr) return EFI_INVALID_PARAMETER;
  *Control = PageControlAt(page, Position);
  return EFI_SUCCESS;
}

EFI_STATUS GetPageControlCount(UINTN PageIndex, UINTN *Count) {
  if (Count == nullptr) return EFI_INVALID_PARAMETER;
  PAGE_RECORD *page = nullptr;
  EFI_STATUS status = GetPageRecord(PageIndex, &page);
  if (EFI_ERROR(status)) return status;
  *Count = page->ControlCount;
  return EFI_SUCCESS;
}

VOID ResetVisitedForms() { VisitedFormCount = 0; }

VOID FreeVisitedForms() {
  FreeAndClear(&VisitedForms);
  VisitedFormCount = 0;
  VisitedFormCapacity = 0;
}

BOOLEAN IsFormVisited(UINT16 PageIndex) {
  for (UINTN i = 0; i < VisitedFormCount; ++i)
    if (VisitedForms[i] == PageIndex) return TRUE;
  return FALSE;
}

EFI_STATUS SubmitFormValues(UINT16 PageIndex) { return WalkFormValues(PageIndex, TRUE); }

EFI_STATUS DiscardFormValues(UINT16 PageIndex) { return WalkFormValues(PageIndex, FALSE); }
