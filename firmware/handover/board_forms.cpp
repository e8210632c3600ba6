#include "firmware/handover/board_forms.h"

#include "support/base_lib.h"
#include "support/pool.h"
#include "support/tables.h"
#include "uefi/device_path.h"
#include "uefi/hii.h"
#include "uefi/ifr.h"
#include "uefi/protocols/hii_config_access.h"
#include "uefi/protocols/hii_database.h"

namespace {

constexpr UINT32 kNvBsRt = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
// The longest varstore name kept (IFR names are short ASCII).
constexpr UINTN kMaxName = 64;
constexpr UINTN kMaxVarStores = 16;

struct VarStore {
  EFI_GUID Guid;
  UINT16 Size;
  CHAR16 Name[kMaxName];
};

// The vendor of the drivers' paths: a hardware vendor node of this GUID
// with the package list's number as its data (several lists may share a
// form set's GUID).
constexpr EFI_GUID kBoardFormsVendor = {0x6b1c9d52, 0x44e0, 0x4f3a, {0x9d, 0x27, 0x81, 0x5e, 0x0c, 0x3a, 0x72, 0xd4}};

// One form set's driver: the protocol comes first, so that This leads to it.
struct BoardFormDriver {
  EFI_HII_CONFIG_ACCESS_PROTOCOL Access;
  struct {
    VENDOR_DEVICE_PATH Vendor;
    UINT32 Number;
    EFI_DEVICE_PATH_PROTOCOL End;
  } Path;
  UINTN VarStoreCount;
  VarStore VarStores[kMaxVarStores];
};

// ---- configuration-string text ----

// A growing UCS-2 text in pool; Failed once out of pool.
struct Text {
  CHAR16 *Chars = nullptr;
  UINTN Length = 0;
  UINTN Capacity = 0;
  bool Failed = false;

  void Add(CHAR16 c) {
    if (Failed) return;
    if (Length + 1 >= Capacity) {
      const UINTN capacity = Capacity == 0 ? 128 : Capacity * 2;
      CHAR16 *bigger = static_cast<CHAR16 *>(AllocZeroPool(capacity * sizeof(CHAR16)));
      if (bigger == nullptr) {
        Failed = true;
        return;
      }
      if (Chars != nullptr) CopyBytes(bigger, Chars, Length * sizeof(CHAR16));
      FreeAndClear(&Chars);
      Chars = bigger;
      Capacity = capacity;
    }
    Chars[Length++] = c;
    Chars[Length] = 0;
  }
  void Add(const CHAR16 *s, UINTN n) {
    for (UINTN i = 0; i < n; ++i) Add(s[i]);
  }
  void Add(const CHAR16 *s) { Add(s, StrLength(s)); }
  void AddHexDigits(UINT64 value, UINTN digits) {
    for (UINTN i = digits; i-- > 0;) Add(u"0123456789abcdef"[(value >> (4 * i)) & 0xF]);
  }
  void AddNumber(UINT64 value) {
    UINTN digits = 1;
    while (digits < 16 && (value >> (4 * digits)) != 0) ++digits;
    AddHexDigits(value, digits);
  }
  // The bytes as a block value: the last byte first.
  void AddValue(const UINT8 *bytes, UINTN size) {
    for (UINTN i = size; i-- > 0;) AddHexDigits(bytes[i], 2);
  }
  CHAR16 *Take() {
    if (Failed || Chars == nullptr) {
      FreeAndClear(&Chars);
      return nullptr;
    }
    CHAR16 *t = Chars;
    Chars = nullptr;
    return t;
  }
  ~Text() { FreeAndClear(&Chars); }
};

INT32 HexDigit(CHAR16 c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// Length of the field that starts at At: up to the next '&' or the end.
UINTN FieldLength(const CHAR16 *At) {
  UINTN n = 0;
  while (At[n] != 0 && At[n] != u'&') ++n;
  return n;
}

bool StartsWith(const CHAR16 *At, const CHAR16 *Key) {
  for (; *Key != 0; ++At, ++Key)
    if (*At != *Key) return false;
  return true;
}

// Decodes Digits hex digits as bytes in text order into Out (Size bytes).
bool HexBytes(const CHAR16 *At, UINTN Digits, UINT8 *Out, UINTN Size) {
  if (Digits != 2 * Size) return false;
  for (UINTN i = 0; i < Size; ++i) {
    const INT32 hi = HexDigit(At[2 * i]), lo = HexDigit(At[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    Out[i] = static_cast<UINT8>(hi << 4 | lo);
  }
  return true;
}

bool HexNumber(const CHAR16 *At, UINTN Digits, UINT64 *Value) {
  if (Digits == 0 || Digits > 16) return false;
  UINT64 v = 0;
  for (UINTN i = 0; i < Digits; ++i) {
    const INT32 d = HexDigit(At[i]);
    if (d < 0) return false;
    v = v << 4 | static_cast<UINT64>(d);
  }
  *Value = v;
  return true;
}

// The header of a request or configuration: "GUID=...&NAME=...&PATH=...".
// Finds the varstore it names; *Rest is the text after the header.
const VarStore *ParseHeader(const BoardFormDriver *Driver, const CHAR16 *Config, const CHAR16 **Rest) {
  if (!StartsWith(Config, u"GUID=")) return nullptr;
  const CHAR16 *at = Config + 5;
  EFI_GUID guid;
  if (!HexBytes(at, FieldLength(at), reinterpret_cast<UINT8 *>(&guid), sizeof guid)) return nullptr;
  at += FieldLength(at);
  if (!StartsWith(at, u"&NAME=")) return nullptr;
  at += 6;
  const UINTN nameDigits = FieldLength(at);
  if (nameDigits % 4 != 0 || nameDigits / 4 >= kMaxName) return nullptr;
  CHAR16 name[kMaxName] = {};
  for (UINTN i = 0; i < nameDigits / 4; ++i) {
    UINT64 c = 0;
    if (!HexNumber(at + 4 * i, 4, &c)) return nullptr;
    name[i] = static_cast<CHAR16>(c);
  }
  at += nameDigits;
  if (!StartsWith(at, u"&PATH=")) return nullptr;
  at += 6;
  const UINTN pathDigits = FieldLength(at);
  const UINTN pathSize = sizeof Driver->Path;
  UINT8 path[sizeof Driver->Path];
  if (!HexBytes(at, pathDigits, path, pathSize) || MemCompare(path, &Driver->Path, pathSize) != 0) return nullptr;
  at += pathDigits;
  for (UINTN i = 0; i < Driver->VarStoreCount; ++i) {
    const VarStore &v = Driver->VarStores[i];
    if (SameGuid(v.Guid, guid) && SameText(v.Name, name)) {
      *Rest = at;
      return &v;
    }
  }
  return nullptr;
}

// The varstore's variable: Size bytes (zeros past its end or when it is
// missing) and its attributes.
EFI_STATUS ReadStore(const VarStore &Store, UINT8 *Buffer, UINT32 *Attributes) {
  ZeroBytes(Buffer, Store.Size);
  UINTN size = Store.Size;
  UINT32 attributes = 0;
  EFI_STATUS status = gSupportRT->GetVariable(const_cast<CHAR16 *>(Store.Name), const_cast<EFI_GUID *>(&Store.Guid), &attributes, &size, Buffer);
  if (status == EFI_BUFFER_TOO_SMALL) {
    // A variable larger than its varstore: its first Size bytes.
    UINT8 *whole = static_cast<UINT8 *>(AllocZeroPool(size));
    if (whole == nullptr) return EFI_OUT_OF_RESOURCES;
    status = gSupportRT->GetVariable(const_cast<CHAR16 *>(Store.Name), const_cast<EFI_GUID *>(&Store.Guid), &attributes, &size, whole);
    if (!EFI_ERROR(status)) CopyBytes(Buffer, whole, Store.Size);
    FreeAndClear(&whole);
  }
  if (status == EFI_NOT_FOUND) {
    attributes = kNvBsRt;
    status = EFI_SUCCESS;
  }
  *Attributes = attributes;
  return status;
}

VOID AddHeader(Text *Out, const VarStore &Store, const BoardFormDriver *Driver) {
  Out->Add(u"GUID=");
  for (UINTN i = 0; i < sizeof(EFI_GUID); ++i) Out->AddHexDigits(reinterpret_cast<const UINT8 *>(&Store.Guid)[i], 2);
  Out->Add(u"&NAME=");
  for (const CHAR16 *c = Store.Name; *c != 0; ++c) Out->AddHexDigits(*c, 4);
  Out->Add(u"&PATH=");
  for (UINTN i = 0; i < sizeof Driver->Path; ++i) Out->AddHexDigits(reinterpret_cast<const UINT8 *>(&Driver->Path)[i], 2);
}

VOID AddBlock(Text *Out, UINT64 Offset, UINT64 Width, const UINT8 *Bytes) {
  Out->Add(u"&OFFSET=");
  Out->AddNumber(Offset);
  Out->Add(u"&WIDTH=");
  Out->AddNumber(Width);
  Out->Add(u"&VALUE=");
  Out->AddValue(Bytes, static_cast<UINTN>(Width));
}

// "&OFFSET=o&WIDTH=w" at At; false when At holds something else.
bool ParseBlock(const CHAR16 **At, UINT64 *Offset, UINT64 *Width) {
  const CHAR16 *at = *At;
  if (!StartsWith(at, u"&OFFSET=")) return false;
  at += 8;
  if (!HexNumber(at, FieldLength(at), Offset)) return false;
  at += FieldLength(at);
  if (!StartsWith(at, u"&WIDTH=")) return false;
  at += 7;
  if (!HexNumber(at, FieldLength(at), Width)) return false;
  at += FieldLength(at);
  *At = at;
  return true;
}

EFI_STATUS EFIAPI ExtractConfig(const EFI_HII_CONFIG_ACCESS_PROTOCOL *This, const CHAR16 *Request, EFI_STRING *Progress, EFI_STRING *Results) {
  if (This == nullptr || Progress == nullptr || Results == nullptr) return EFI_INVALID_PARAMETER;
  const BoardFormDriver *driver = reinterpret_cast<const BoardFormDriver *>(This);
  *Progress = const_cast<CHAR16 *>(Request);
  *Results = nullptr;
  Text out;
  UINT8 *buffer = nullptr;
  EFI_STATUS status = EFI_SUCCESS;
  if (Request == nullptr) {
    // Every varstore, whole.
    for (UINTN i = 0; i < driver->VarStoreCount && !EFI_ERROR(status); ++i) {
      const VarStore &store = driver->VarStores[i];
      buffer = static_cast<UINT8 *>(AllocZeroPool(store.Size + 1u));
      UINT32 attributes = 0;
      status = buffer == nullptr ? EFI_OUT_OF_RESOURCES : ReadStore(store, buffer, &attributes);
      if (!EFI_ERROR(status)) {
        if (i != 0) out.Add(u'&');
        AddHeader(&out, store, driver);
        AddBlock(&out, 0, store.Size, buffer);
      }
      FreeAndClear(&buffer);
    }
  } else {
    const CHAR16 *at = nullptr;
    const VarStore *store = ParseHeader(driver, Request, &at);
    if (store == nullptr) return EFI_NOT_FOUND;
    buffer = static_cast<UINT8 *>(AllocZeroPool(store->Size + 1u));
    UINT32 attributes = 0;
    status = buffer == nullptr ? EFI_OUT_OF_RESOURCES : ReadStore(*store, buffer, &attributes);
    if (!EFI_ERROR(status)) {
      out.Add(Request, static_cast<UINTN>(at - Request));
      bool any = false;
      UINT64 offset = 0, width = 0;
      while (*at != 0) {
        const CHAR16 *block = at;
        if (!ParseBlock(&at, &offset, &width) || width == 0 || offset > store->Size || width > store->Size - offset) {
          *Progress = const_cast<CHAR16 *>(block);
          status = EFI_INVALID_PARAMETER;
          break;
        }
        AddBlock(&out, offset, width, buffer + offset);
        any = true;
      }
      // A header alone asks for the whole varstore.
      if (!EFI_ERROR(status) && !any) AddBlock(&out, 0, store->Size, buffer);
      if (!EFI_ERROR(status)) *Progress = const_cast<CHAR16 *>(at);
    }
    FreeAndClear(&buffer);
  }
  if (EFI_ERROR(status)) return status;
  *Results = out.Take();
  return *Results == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

EFI_STATUS EFIAPI RouteConfig(const EFI_HII_CONFIG_ACCESS_PROTOCOL *This, const CHAR16 *Configuration, EFI_STRING *Progress) {
  if (This == nullptr || Configuration == nullptr || Progress == nullptr) return EFI_INVALID_PARAMETER;
  const BoardFormDriver *driver = reinterpret_cast<const BoardFormDriver *>(This);
  *Progress = const_cast<CHAR16 *>(Configuration);
  const CHAR16 *at = nullptr;
  const VarStore *store = ParseHeader(driver, Configuration, &at);
  if (store == nullptr) return EFI_NOT_FOUND;
  UINT8 *buffer = static_cast<UINT8 *>(AllocZeroPool(store->Size + 1u));
  if (buffer == nullptr) return EFI_OUT_OF_RESOURCES;
  UINT32 attributes = 0;
  EFI_STATUS status = ReadStore(*store, buffer, &attributes);
  UINT64 offset = 0, width = 0;
  while (!EFI_ERROR(status) && *at != 0) {
    const CHAR16 *block = at;
    if (!ParseBlock(&at, &offset, &width) || width == 0 || offset > store->Size || width > store->Size - offset ||
        !StartsWith(at, u"&VALUE=")) {
      *Progress = const_cast<CHAR16 *>(block);
      status = EFI_INVALID_PARAMETER;
      break;
    }
    at += 7;
    const UINTN digits = FieldLength(at);
    if (digits == 0 || digits > 2 * width) {
      *Progress = const_cast<CHAR16 *>(block);
      status = EFI_INVALID_PARAMETER;
      break;
    }
    // The last two digits are the block's first byte; missing high digits are zeros.
    UINT8 *bytes = buffer + offset;
    ZeroBytes(bytes, static_cast<UINTN>(width));
    for (UINTN i = 0; i < digits; ++i) {
      const INT32 d = HexDigit(at[digits - 1 - i]);
      if (d < 0) {
        status = EFI_INVALID_PARAMETER;
        break;
      }
      bytes[i / 2] = static_cast<UINT8>(bytes[i / 2] | d << (4 * (i % 2)));
    }
    if (EFI_ERROR(status)) {
      *Progress = const_cast<CHAR16 *>(block);
      break;
    }
    at += digits;
  }
  if (!EFI_ERROR(status))
    status = gSupportRT->SetVariable(const_cast<CHAR16 *>(store->Name), const_cast<EFI_GUID *>(&store->Guid), attributes, store->Size, buffer);
  if (!EFI_ERROR(status)) *Progress = const_cast<CHAR16 *>(at);
  FreeAndClear(&buffer);
  return status;
}

EFI_STATUS EFIAPI Callback(const EFI_HII_CONFIG_ACCESS_PROTOCOL *This, EFI_BROWSER_ACTION Action, EFI_QUESTION_ID QuestionId, UINT8 Type,
                           EFI_IFR_TYPE_VALUE *Value, EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
  // The board's questions take no callbacks.
  return EFI_UNSUPPORTED;
}

// The buffer varstores of a form package's IFR.
VOID ReadVarStores(BoardFormDriver *Driver, const UINT8 *Package, UINTN Size) {
  UINTN at = sizeof(EFI_HII_PACKAGE_HEADER);
  while (at + sizeof(EFI_IFR_OP_HEADER) <= Size) {
    const UINT8 length = Package[at + 1] & 0x7F;
    if (length < sizeof(EFI_IFR_OP_HEADER) || length > Size - at) return;
    if (Package[at] == EFI_IFR_VARSTORE_OP && length > offsetof(EFI_IFR_VARSTORE, Name) && Driver->VarStoreCount < kMaxVarStores) {
      VarStore &v = Driver->VarStores[Driver->VarStoreCount];
      CopyBytes(&v.Guid, Package + at + offsetof(EFI_IFR_VARSTORE, Guid), sizeof(EFI_GUID));
      v.Size = ReadU16(Package + at + offsetof(EFI_IFR_VARSTORE, Size));
      UINTN n = 0;
      for (UINTN i = offsetof(EFI_IFR_VARSTORE, Name); i < length && Package[at + i] != 0 && n + 1 < kMaxName; ++i) v.Name[n++] = Package[at + i];
      v.Name[n] = 0;
      if (n != 0 && v.Size != 0) ++Driver->VarStoreCount;
    }
    at += length;
  }
}

// The form package of a package list, or null.
const UINT8 *FormPackage(const EFI_HII_PACKAGE_LIST_HEADER *List, UINTN *Size) {
  const UINT8 *bytes = reinterpret_cast<const UINT8 *>(List);
  UINTN at = sizeof(EFI_HII_PACKAGE_LIST_HEADER);
  while (at + sizeof(EFI_HII_PACKAGE_HEADER) <= List->PackageLength) {
    const UINT32 length = ReadU32(bytes + at) & 0x00FFFFFF;
    const UINT8 type = bytes[at + 3];
    if (length < sizeof(EFI_HII_PACKAGE_HEADER) || length > List->PackageLength - at || type == EFI_HII_PACKAGE_END) return nullptr;
    if (type == EFI_HII_PACKAGE_FORMS) {
      *Size = length;
      return bytes + at;
    }
    at += length;
  }
  return nullptr;
}

BoardFormDriver *NewDriver(const UINT8 *Package, UINTN Size, UINT32 Number) {
  BoardFormDriver *driver = static_cast<BoardFormDriver *>(AllocZeroPool(sizeof(BoardFormDriver)));
  if (driver == nullptr) return nullptr;
  driver->Access = {ExtractConfig, RouteConfig, Callback};
  driver->Path.Vendor.Header = {HARDWARE_DEVICE_PATH, HW_VENDOR_DP, {sizeof(VENDOR_DEVICE_PATH) + sizeof(UINT32), 0}};
  driver->Path.Vendor.Guid = kBoardFormsVendor;
  driver->Path.Number = Number;
  driver->Path.End = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {sizeof(EFI_DEVICE_PATH_PROTOCOL), 0}};
  ReadVarStores(driver, Package, Size);
  return driver;
}

}  // namespace

EFI_HII_CONFIG_ACCESS_PROTOCOL *NewBoardConfigAccess(const VOID *FormPackage, UINTN PackageSize, UINT32 Number) {
  BoardFormDriver *driver = NewDriver(static_cast<const UINT8 *>(FormPackage), PackageSize, Number);
  return driver == nullptr ? nullptr : &driver->Access;
}

EFI_STATUS InstallBoardForms(VOID *Lists, UINTN Size, UINTN *Count) {
  *Count = 0;
  EFI_HII_DATABASE_PROTOCOL *database = nullptr;
  EFI_STATUS status = gSupportBS->LocateProtocol(&EFI_HII_DATABASE_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&database));
  if (EFI_ERROR(status)) return status;
  const UINT8 *bytes = static_cast<const UINT8 *>(Lists);
  UINTN at = 0;
  while (at < Size) {
    if (Size - at < sizeof(EFI_HII_PACKAGE_LIST_HEADER)) return EFI_VOLUME_CORRUPTED;
    const EFI_HII_PACKAGE_LIST_HEADER *list = reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(bytes + at);
    if (list->PackageLength < sizeof(EFI_HII_PACKAGE_LIST_HEADER) || list->PackageLength > Size - at) return EFI_VOLUME_CORRUPTED;
    UINTN packageSize = 0;
    const UINT8 *package = FormPackage(list, &packageSize);
    if (package == nullptr) return EFI_VOLUME_CORRUPTED;
    BoardFormDriver *driver = NewDriver(package, packageSize, static_cast<UINT32>(*Count));
    if (driver == nullptr) return EFI_OUT_OF_RESOURCES;
    EFI_HANDLE handle = nullptr;
    status = gSupportBS->InstallMultipleProtocolInterfaces(&handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, &driver->Path,
                                                           &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, &driver->Access, nullptr);
    EFI_HII_HANDLE hii = nullptr;
    if (!EFI_ERROR(status)) status = database->NewPackageList(database, list, handle, &hii);
    if (EFI_ERROR(status)) return status;
    ++*Count;
    at += list->PackageLength;
  }
  return EFI_SUCCESS;
}

EFI_STATUS WriteBoardDefaults(const VOID *Records, UINTN Size, UINTN *Written) {
  *Written = 0;
  const UINT8 *bytes = static_cast<const UINT8 *>(Records);
  constexpr UINTN kFixed = sizeof(EFI_GUID) + 3 * sizeof(UINT32);
  UINTN at = 0;
  while (at < Size) {
    if (Size - at < kFixed) return EFI_VOLUME_CORRUPTED;
    EFI_GUID guid;
    CopyBytes(&guid, bytes + at, sizeof guid);
    const UINT32 attributes = ReadU32(bytes + at + 16);
    const UINT32 nameSize = ReadU32(bytes + at + 20);
    const UINT32 dataSize = ReadU32(bytes + at + 24);
    at += kFixed;
    if (nameSize < 2 * sizeof(CHAR16) || nameSize % sizeof(CHAR16) != 0 || nameSize > Size - at || dataSize > Size - at - nameSize)
      return EFI_VOLUME_CORRUPTED;
    CHAR16 *name = static_cast<CHAR16 *>(AllocZeroPool(nameSize));
    if (name == nullptr) return EFI_OUT_OF_RESOURCES;
    CopyBytes(name, bytes + at, nameSize);
    EFI_STATUS status = name[nameSize / sizeof(CHAR16) - 1] == 0 ? EFI_SUCCESS : EFI_VOLUME_CORRUPTED;
    UINT8 probe = 0;
    UINTN probeSize = sizeof probe;
    const EFI_STATUS found = EFI_ERROR(status) ? status : gSupportRT->GetVariable(name, &guid, nullptr, &probeSize, &probe);
    if (found == EFI_NOT_FOUND) {
      status = gSupportRT->SetVariable(name, &guid, attributes, dataSize, const_cast<UINT8 *>(bytes + at + nameSize));
      if (!EFI_ERROR(status)) ++*Written;
    }
    FreeAndClear(&name);
    if (EFI_ERROR(status)) return status;
    at += nameSize + dataSize;
  }
  return EFI_SUCCESS;
}
