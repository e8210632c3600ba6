#include "engine/forms/expression.h"

#include "engine/forms/ifr_access.h"

#include "engine/engine_globals.h"
#include "engine/forms/form_set_lookups.h"
#include "engine/hii_strings.h"
#include "engine/screen.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "support/base_lib.h"
#include "support/pool.h"
#include "uefi/device_path.h"
#include "uefi/ifr.h"
#include "uefi/protocols/device_path_to_text.h"
#include "uefi/protocols/hii_database.h"
#include "uefi/protocols/unicode_collation.h"

EFI_UNICODE_COLLATION_PROTOCOL *gExpressionCollation = nullptr;

// ---------------------------------------------------------------------------
// Registered form packages
// ---------------------------------------------------------------------------

// Form packages are registered as IFR regions of the page model's table, so
// the evaluator and the parser agree on where every buffer ends.
EFI_STATUS RegisterIfrPackage(const VOID *FormPackage) {
  if (FormPackage == nullptr) return EFI_INVALID_PARAMETER;
  const UINT8 *start = static_cast<const UINT8 *>(FormPackage);
  const UINT32 length = ReadU24(start);
  if (length < 4) return EFI_INVALID_PARAMETER;
  UnregisterIfrRegion(FormPackage);
  return RegisterIfrRegion(FormPackage, length, nullptr);
}

VOID UnregisterIfrPackage(const VOID *FormPackage) { UnregisterIfrRegion(FormPackage); }

VOID ClearIfrPackages() { ClearIfrRegions(); }

const UINT8 *FindIfrLimit(const UINT8 *Opcode) { return Opcode == nullptr ? nullptr : IfrRegionEnd(Opcode); }

UINTN IfrScopeLength(const UINT8 *Opcode, const UINT8 *Limit, BOOLEAN IncludeEnd) {
  if (!IfrOpcodeFits(Opcode, Limit)) return 0;
  if (!IfrOpensScope(Opcode)) return IfrLength(Opcode);
  const UINT8 *p = Opcode;
  UINTN depth = 0;
  while (IfrOpcodeFits(p, Limit)) {
    if (p != Opcode && p[0] == EFI_IFR_END_OP) {
      if (--depth == 0) return static_cast<UINTN>(p - Opcode) + (IncludeEnd ? IfrLength(p) : 0);
    } else if (IfrOpensScope(p)) {
      ++depth;
    }
    p += IfrLength(p);
  }
  return 0;
}

UINTN GetConditionHeaderLength(const UINT8 *Opcode, const UINT8 *End) {
  if (Opcode == nullptr) return 0;
  switch (Opcode[0]) {
    case EFI_IFR_SUPPRESS_IF_OP:
    case EFI_IFR_NO_SUBMIT_IF_OP:
    case EFI_IFR_INCONSISTENT_IF_OP:
    case EFI_IFR_GRAY_OUT_IF_OP:
    case EFI_IFR_DISABLE_IF_OP:
      break;
    default:
      return 0;
  }
  const UINT8 *limit = End != nullptr ? End : FindIfrLimit(Opcode);
  if (!IfrOpcodeFits(Opcode, limit)) return 0;
  const UINT8 *p = Opcode + IfrLength(Opcode);
  UINTN depth = 0;
  while (IfrOpcodeFits(p, limit)) {
    if (p[0] == EFI_IFR_END_OP) {
      if (depth > 0) --depth;
    } else if (IfrOpensScope(p)) {
      ++depth;
    }
    p += IfrLength(p);
    if (depth == 0) return static_cast<UINTN>(p - Opcode);
  }
  return 0;
}

// ---------------------------------------------------------------------------
// Small helpers
// ---------------------------------------------------------------------------

namespace {

// The INCONSISTENT_IF or NO_SUBMIT_IF whose expression is being evaluated.
const UINT8 *gCheckOpcode = nullptr;
// Evaluations running inside each other (rules, checks).
UINTN gNesting = 0;

UINT64 U64At(const UINT8 *p, UINTN width) {
  UINT64 n = 0;
  for (UINTN i = 0; i < width; ++i) n |= static_cast<UINT64>(p[i]) << (8 * i);
  return n;
}

EFI_HII_HANDLE HandleOf(const CONTROL_RECORD *control) { return reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(control->HiiHandle)); }
const UINT8 *OpcodeOf(const CONTROL_RECORD *control) { return reinterpret_cast<const UINT8 *>(static_cast<UINTN>(control->Opcode)); }
const UINT8 *ConditionOf(const CONTROL_RECORD *control) { return reinterpret_cast<const UINT8 *>(static_cast<UINTN>(control->Condition)); }

BOOLEAN IsCheckRecord(const CONTROL_RECORD *control) {
  return control->Type == CONTROL_TYPE_INCONSISTENT_IF || control->Type == CONTROL_TYPE_NO_SUBMIT_IF ? TRUE : FALSE;
}

CHAR16 AsciiUpper(CHAR16 c) { return c >= u'a' && c <= u'z' ? static_cast<CHAR16>(c - 32) : c; }

BOOLEAN IsNumberType(UINT8 type) { return type <= EFI_IFR_TYPE_NUM_SIZE_64 ? TRUE : FALSE; }
BOOLEAN IsArithmeticType(UINT8 type) { return type <= EFI_IFR_TYPE_DATE ? TRUE : FALSE; }

EFI_STATUS LocateCollation() {
  if (gExpressionCollation != nullptr) return EFI_SUCCESS;
  return LocateUnicodeCollation(&gExpressionCollation);
}

// A pool copy of a string of the handle's package; EFI_NOT_FOUND when it
// cannot be fetched.
EFI_STATUS FetchString(EFI_HII_HANDLE handle, UINT16 token, CHAR16 **text) {
  *text = nullptr;
  if (token == 0 || token == INVALID_STRING_TOKEN) return EFI_NOT_FOUND;
  *text = GetHiiString(handle, token, nullptr);
  return *text == nullptr ? EFI_NOT_FOUND : EFI_SUCCESS;
}

// The text as a new string of the package in every language.
// Strings made by evaluations live in scratch tokens of the package they are
// made in. Each top-level evaluation starts with every scratch token free and
// takes them again in turn, so repeated evaluations reuse the same strings
// instead of adding new ones to the package. A string that is the result of a
// top-level evaluation leaves the set: its caller keeps it.
struct SCRATCH_STRING {
  EFI_HII_HANDLE Handle;
  UINT16 Token;
  BOOLEAN InUse;
};
SCRATCH_STRING *gScratchStrings = nullptr;
UINTN gScratchCount = 0;
UINTN gScratchCapacity = 0;

VOID FreeScratchStrings() {
  for (UINTN i = 0; i < gScratchCount; ++i) gScratchStrings[i].InUse = FALSE;
}

VOID RememberScratchString(EFI_HII_HANDLE handle, UINT16 token) {
  if (gScratchCount == gScratchCapacity) {
    const UINTN capacity = gScratchCapacity == 0 ? 8 : 2 * gScratchCapacity;
    auto *grown = static_cast<SCRATCH_STRING *>(AllocZeroPool(capacity * sizeof(SCRATCH_STRING)));
    // Without room the string is simply not reused.
    if (grown == nullptr) return;
    for (UINTN i = 0; i < gScratchCount; ++i) grown[i] = gScratchStrings[i];
    FreeAndClear(&gScratchStrings);
    gScratchStrings = grown;
    gScratchCapacity = capacity;
  }
  gScratchStrings[gScratchCount++] = {handle, token, TRUE};
}

// The result of a top-level evaluation is no longer scratch.
VOID KeepScratchResult(const EXPRESSION_VALUE *result) {
  if (result->Type != EFI_IFR_TYPE_STRING) return;
  const UINT16 token = ExprU16(result);
  for (UINTN i = 0; i < gScratchCount; ++i) {
    if (!gScratchStrings[i].InUse || gScratchStrings[i].Token != token) continue;
    gScratchStrings[i] = gScratchStrings[--gScratchCount];
    return;
  }
}

EFI_STATUS MakeString(EFI_HII_HANDLE handle, const CHAR16 *text, EXPRESSION_VALUE *value) {
  // Outside an evaluation the string is the caller's to keep.
  const BOOLEAN scratchable = gNesting > 0 ? TRUE : FALSE;
  for (UINTN i = 0; scratchable && i < gScratchCount; ++i) {
    SCRATCH_STRING &scratch = gScratchStrings[i];
    if (scratch.InUse || scratch.Handle != handle) continue;
    UINT16 token = scratch.Token;
    BOOLEAN set = FALSE;
    for (UINTN k = 0; LanguageList != nullptr && k < LanguageCount; ++k) {
      const UINT16 result = SetHiiString(handle, token, LanguageList[k].UnicodeCode, text);
      if (result == INVALID_STRING_TOKEN || result == 0) continue;
      token = result;
      set = TRUE;
    }
    if (!set) {
      // The package no longer takes it: forget the token.
      scratch = gScratchStrings[--gScratchCount];
      --i;
      continue;
    }
    scratch.Token = token;
    scratch.InUse = TRUE;
    ExprSetU64(value, EFI_IFR_TYPE_STRING, token);
    return EFI_SUCCESS;
  }
  const UINT16 token = NewStringAllLanguages(handle, text);
  if (token == INVALID_STRING_TOKEN || token == 0) return EFI_OUT_OF_RESOURCES;
  if (scratchable) RememberScratchString(handle, token);
  ExprSetU64(value, EFI_IFR_TYPE_STRING, token);
  return EFI_SUCCESS;
}

PAGE_RECORD *Page(UINTN index) {
  PAGE_RECORD *page = nullptr;
  return EFI_ERROR(GetPageRecord(index, &page)) ? nullptr : page;
}

UINTN PageCount() { return gPageTable == nullptr ? 0 : gPageTable->Count; }

CONTROL_RECORD *PageControl(PAGE_RECORD *page, UINTN i) {
  if (gControlArea == nullptr || i >= page->ControlCount) return nullptr;
  return reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(page)[i]);
}

// ---------------------------------------------------------------------------
// Question lookup
// ---------------------------------------------------------------------------

// A check record of the question id: the one whose condition is the check
// being evaluated, else the first one.
CONTROL_RECORD *FindCheckRecord(PAGE_RECORD *page, UINT16 id, UINTN *position) {
  CONTROL_RECORD *first = nullptr;
  for (UINTN i = 0; i < page->ControlCount; ++i) {
    CONTROL_RECORD *c = PageControl(page, i);
    if (c == nullptr || !IsCheckRecord(c) || c->QuestionId != id) continue;
    if (ConditionOf(c) == gCheckOpcode) {
      *position = i;
      return c;
    }
    if (first == nullptr) {
      first = c;
      *position = i;
    }
  }
  return first;
}

// The questions of the page last searched, by question id: many controls of
// one page refer to its questions, and each evaluation finds them without a
// scan of the page. Positions are sorted by question id, and by position
// among equal ids (the first control of an id is the one taken).
struct QUESTION_INDEX {
  const PAGE_RECORD *Page;
  const UINT8 *Area;
  const UINT32 *Offsets;
  UINT32 Count;
  UINT32 *Positions;
  UINT32 Size;
};
QUESTION_INDEX gQuestionIndex = {};

VOID FreeQuestionIndex() {
  FreeAndClear(&gQuestionIndex.Positions);
  gQuestionIndex = {};
}

UINT16 QuestionIdAt(PAGE_RECORD *page, UINT32 position) { return PageControl(page, position)->QuestionId; }

BOOLEAN BuildQuestionIndex(PAGE_RECORD *page) {
  FreeQuestionIndex();
  const UINT32 count = page->ControlCount;
  UINT32 *positions = static_cast<UINT32 *>(AllocPool((count == 0 ? 1 : count) * sizeof(UINT32)));
  UINT32 *merged = static_cast<UINT32 *>(AllocPool((count == 0 ? 1 : count) * sizeof(UINT32)));
  if (positions == nullptr || merged == nullptr) {
    FreeAndClear(&positions);
    FreeAndClear(&merged);
    return FALSE;
  }
  UINT32 size = 0;
  for (UINT32 i = 0; i < count; ++i) {
    CONTROL_RECORD *c = PageControl(page, i);
    if (c != nullptr && !IsCheckRecord(c)) positions[size++] = i;
  }
  // A bottom-up merge sort keeps equal ids in position order.
  for (UINT32 width = 1; width < size; width *= 2) {
    for (UINT32 left = 0; left < size; left += 2 * width) {
      const UINT32 mid = left + width < size ? left + width : size;
      const UINT32 right = left + 2 * width < size ? left + 2 * width : size;
      UINT32 a = left, b = mid, o = left;
      while (a < mid && b < right) merged[o++] = QuestionIdAt(page, positions[b]) < QuestionIdAt(page, positions[a]) ? positions[b++] : positions[a++];
      while (a < mid) merged[o++] = positions[a++];
      while (b < right) merged[o++] = positions[b++];
    }
    UINT32 *t = positions;
    positions = merged;
    merged = t;
  }
  FreeAndClear(&merged);
  gQuestionIndex = {page, gControlArea, PageControlOffsets(page), count, positions, size};
  return TRUE;
}

CONTROL_RECORD *FindQuestionOnPage(PAGE_RECORD *page, UINT16 id) {
  const BOOLEAN current = gQuestionIndex.Page == page && gQuestionIndex.Area == gControlArea &&
                          gQuestionIndex.Offsets == PageControlOffsets(page) && gQuestionIndex.Count == page->ControlCount;
  if (gControlArea != nullptr && (current || BuildQuestionIndex(page))) {
    UINT32 low = 0, high = gQuestionIndex.Size;
    while (low < high) {
      const UINT32 mid = low + (high - low) / 2;
      if (QuestionIdAt(page, gQuestionIndex.Positions[mid]) < id) low = mid + 1;
      else high = mid;
    }
    if (low < gQuestionIndex.Size && QuestionIdAt(page, gQuestionIndex.Positions[low]) == id) return PageControl(page, gQuestionIndex.Positions[low]);
    return nullptr;
  }
  for (UINTN i = 0; i < page->ControlCount; ++i) {
    CONTROL_RECORD *c = PageControl(page, i);
    if (c != nullptr && !IsCheckRecord(c) && c->QuestionId == id) return c;
  }
  return nullptr;
}

// Own page first, then every page of the same HII handle in page order.
CONTROL_RECORD *FindQuestion(PAGE_RECORD *own, UINT16 id) {
  CONTROL_RECORD *c = FindQuestionOnPage(own, id);
  for (UINTN k = 0; c == nullptr && k < PageCount(); ++k) {
    PAGE_RECORD *page = Page(k);
    if (page != nullptr && page->HiiHandle == own->HiiHandle) c = FindQuestionOnPage(page, id);
  }
  return c;
}

// Whether the check's expression (its scope) holds THIS.
BOOLEAN CheckUsesThis(const UINT8 *check) {
  const UINT8 *limit = FindIfrLimit(check);
  const UINTN length = IfrScopeLength(check, limit, FALSE);
  for (const UINT8 *p = check + (length != 0 ? IfrLength(check) : length); p < check + length; p += IfrLength(p))
    if (p[0] == EFI_IFR_THIS_OP) return TRUE;
  return FALSE;
}

EFI_STATUS ReadQuestion(const CONTROL_RECORD *c, EXPRESSION_VALUE *value) {
  const UINT8 *op = OpcodeOf(c);
  if (op == nullptr || IfrLength(op) < 12) return EFI_SUCCESS;
  UINTN width = GetIfrStorageWidth(op);
  if (width > 8) width = 8;
  __builtin_memset(value->Value, 0, sizeof(value->Value));
  if (width == 0) return EFI_SUCCESS;
  return ReadCachedValue(c->VariableIndex, GetIfrVarOffset(op), width, value->Value, 0);
}

EFI_STATUS ReadCheckOwner(PAGE_RECORD *page, UINT16 pageIndex, UINTN position, EXPRESSION_VALUE *value) {
  if (gCheckOpcode == nullptr || !CheckUsesThis(gCheckOpcode)) return EFI_UNSUPPORTED;
  CONTROL_RECORD *owner = nullptr;
  for (UINTN i = position; i-- > 0;) {
    CONTROL_RECORD *c = PageControl(page, i);
    if (c != nullptr && !IsCheckRecord(c)) {
      owner = c;
      break;
    }
  }
  if (owner == nullptr) return EFI_NOT_FOUND;
  const UINT8 *op = OpcodeOf(owner);
  if (op == nullptr || op[0] != EFI_IFR_STRING_OP) {
    // The owner is read as a plain question: the check no longer selects
    // check records, so the lookup cannot come back to this check.
    const UINT8 *check = gCheckOpcode;
    gCheckOpcode = nullptr;
    EFI_STATUS status = GetQuestionValue(owner->QuestionId, pageIndex, value);
    gCheckOpcode = check;
    return status;
  }
  if (IfrLength(op) < 12) return EFI_NOT_FOUND;
  const UINTN width = GetIfrStorageWidth(op);
  CHAR16 *text = static_cast<CHAR16 *>(AllocZeroPool(width + 2 * sizeof(CHAR16)));
  if (text == nullptr) return EFI_OUT_OF_RESOURCES;
  EFI_STATUS status = width == 0 ? EFI_SUCCESS : ReadCachedValue(owner->VariableIndex, GetIfrVarOffset(op), width, text, 0);
  if (!EFI_ERROR(status)) status = text[0] == 0 ? EFI_NOT_STARTED : MakeString(HandleOf(owner), text, value);
  FreeAndClear(&text);
  return status;
}

}  // namespace

EFI_STATUS GetQuestionValue(UINT16 QuestionId, UINT16 PageIndex, EXPRESSION_VALUE *Value) {
  PAGE_RECORD *page = Page(PageIndex);
  if (page == nullptr || page->HiiHandle == 0) return EFI_NOT_FOUND;
  if (gCheckOpcode != nullptr) {
    UINTN position = 0;
    if (FindCheckRecord(page, QuestionId, &position) != nullptr) return ReadCheckOwner(page, PageIndex, position, Value);
  }
  CONTROL_RECORD *c = FindQuestion(page, QuestionId);
  return c == nullptr ? EFI_SUCCESS : ReadQuestion(c, Value);
}

EFI_STATUS SetQuestionValue(UINT16 QuestionId, UINT16 PageIndex, const EXPRESSION_VALUE *Value) {
  PAGE_RECORD *page = Page(PageIndex);
  if (page == nullptr || page->HiiHandle == 0) return EFI_NOT_FOUND;
  CONTROL_RECORD *c = FindQuestion(page, QuestionId);
  if (c == nullptr) return EFI_SUCCESS;
  const UINT8 *op = OpcodeOf(c);
  if (op == nullptr || IfrLength(op) < 12) return EFI_SUCCESS;
  UINTN width = GetIfrStorageWidth(op);
  if (width > 8) width = 8;
  if (width == 0) return EFI_SUCCESS;
  return WriteCachedValue(c->VariableIndex, GetIfrVarOffset(op), width, Value->Value);
}

EFI_STATUS FindFirstPageOfFormSet(const EFI_GUID *Guid, UINT16 *PageIndex) {
  if (Guid == nullptr || gFormSetHandleRecords == nullptr || gFormSetHandleTable == nullptr) return EFI_INVALID_PARAMETER;
  for (UINTN k = 0; k < PageCount() && k <= 0xFFFF; ++k) {
    PAGE_RECORD *page = Page(k);
    if (page == nullptr || page->FormSetIndex >= gFormSetHandleTable->Count) continue;
    if (SameGuid(&gFormSetHandleRecords[page->FormSetIndex].FormSetGuid, Guid)) {
      *PageIndex = static_cast<UINT16>(k);
      return EFI_SUCCESS;
    }
  }
  return EFI_INVALID_PARAMETER;
}

EFI_STATUS CompareValues(const EXPRESSION_VALUE *A, const EXPRESSION_VALUE *B, EFI_HII_HANDLE Handle, INTN *Result) {
  *Result = 0;
  if (A->Type >= EXPR_TYPE_NONE || B->Type >= EXPR_TYPE_NONE) return EFI_INVALID_PARAMETER;
  const BOOLEAN aString = A->Type == EFI_IFR_TYPE_STRING;
  const BOOLEAN bString = B->Type == EFI_IFR_TYPE_STRING;
  if (!aString && !bString) {
    const UINT64 a = ExprU64(A);
    const UINT64 b = ExprU64(B);
    *Result = a < b ? -1 : (a > b ? 1 : 0);
    return EFI_SUCCESS;
  }
  if (aString != bString) return EFI_INVALID_PARAMETER;
  const UINT16 ta = ExprU16(A);
  const UINT16 tb = ExprU16(B);
  if (ta == 0 || tb == 0) return EFI_INVALID_PARAMETER;
  if (ta == tb) return EFI_SUCCESS;
  CHAR16 *sa = nullptr;
  CHAR16 *sb = nullptr;
  EFI_STATUS status = FetchString(Handle, ta, &sa);
  if (!EFI_ERROR(status)) status = FetchString(Handle, tb, &sb);
  if (!EFI_ERROR(status)) {
    UINTN i = 0;
    while (sa[i] != 0 && sa[i] == sb[i]) ++i;
    *Result = sa[i] < sb[i] ? -1 : (sa[i] > sb[i] ? 1 : 0);
  } else {
    status = EFI_INVALID_PARAMETER;
  }
  FreeAndClear(&sa);
  FreeAndClear(&sb);
  return status;
}

// ---------------------------------------------------------------------------
// The main evaluator
// ---------------------------------------------------------------------------

namespace {

EFI_STATUS EvaluateIn(CONTROL_RECORD *control, const UINT8 *start, EXPRESSION_VALUE *result, UINTN *consumed);

// One evaluation: its control and the part of the value stack it owns.
struct Frame {
  CONTROL_RECORD *control;
  UINTN base;
};

EFI_STATUS Pop(const Frame &f, EXPRESSION_VALUE *v) {
  if (ExpressionStackDepth(&gValueStack) <= f.base) return EFI_ACCESS_DENIED;
  return PopExpressionValue(v);
}

EFI_STATUS PopTyped(const Frame &f, EXPRESSION_VALUE *v, BOOLEAN (*accept)(UINT8), EFI_STATUS wrong) {
  EFI_STATUS status = Pop(f, v);
  if (EFI_ERROR(status)) return status;
  return accept(v->Type) ? EFI_SUCCESS : wrong;
}

BOOLEAN IsString(UINT8 type) { return type == EFI_IFR_TYPE_STRING ? TRUE : FALSE; }
BOOLEAN IsBoolean(UINT8 type) { return type == EFI_IFR_TYPE_BOOLEAN ? TRUE : FALSE; }

// Pops a STRING and fetches its text.
EFI_STATUS PopString(const Frame &f, CHAR16 **text, EFI_STATUS wrongType, EFI_STATUS missing) {
  *text = nullptr;
  EXPRESSION_VALUE v;
  EFI_STATUS status = PopTyped(f, &v, IsString, wrongType);
  if (EFI_ERROR(status)) return status;
  return EFI_ERROR(FetchString(HandleOf(f.control), ExprU16(&v), text)) ? missing : EFI_SUCCESS;
}

// A question id popped from the stack (a number not above 0xFFFF).
EFI_STATUS PopQuestionId(const Frame &f, UINT16 *id) {
  EXPRESSION_VALUE v;
  EFI_STATUS status = Pop(f, &v);
  if (EFI_ERROR(status)) return status;
  if (!IsNumberType(v.Type) || ExprU64(&v) > 0xFFFF) return EFI_NOT_FOUND;
  *id = static_cast<UINT16>(ExprU64(&v));
  return EFI_SUCCESS;
}

EFI_STATUS QuestionAsU64(UINT16 id, UINT16 pageIndex, EXPRESSION_VALUE *out) {
  ExprSetU64(out, EFI_IFR_TYPE_NUM_SIZE_64, 0);
  return GetQuestionValue(id, pageIndex, out);
}

// Unsigned decimal, signed decimal, lower-case or upper-case hexadecimal.
VOID FormatNumber(UINT64 n, UINT8 format, CHAR16 *out) {
  CHAR16 digits[24];
  UINTN count = 0;
  BOOLEAN negative = FALSE;
  const UINT64 base = format >= 2 ? 16 : 10;
  // Both decimal formats print the value signed.
  if (format <= 1 && static_cast<INT64>(n) < 0) {
    negative = TRUE;
    n = ~n + 1;
  }
  const char16_t *set = format == 3 ? u"0123456789ABCDEF" : u"0123456789abcdef";
  do {
    digits[count++] = set[n % base];
    n /= base;
  } while (n != 0);
  UINTN o = 0;
  if (negative) out[o++] = u'-';
  while (count > 0) out[o++] = digits[--count];
  out[o] = 0;
}

// QUESTION_REF3: the page the question is read on.
EFI_STATUS QuestionRef3Page(const Frame &f, const UINT8 *op, UINT16 *pageIndex) {
  *pageIndex = f.control->PageIndex;
  const UINTN length = IfrLength(op);
  static const UINT8 kZero[16] = {};
  constexpr UINTN GUID_AT = offsetof(EFI_IFR_QUESTION_REF3_3, Guid);
  if (length >= sizeof(EFI_IFR_QUESTION_REF3_3) && MemCompare(op + GUID_AT, kZero, 16) != 0 &&
      !EFI_ERROR(FindFirstPageOfFormSet(reinterpret_cast<const EFI_GUID *>(op + GUID_AT), pageIndex)))
    return EFI_SUCCESS;
  const UINT16 devicePath = IfrU16(op, offsetof(EFI_IFR_QUESTION_REF3_2, DevicePath));
  if (length < sizeof(EFI_IFR_QUESTION_REF3_2) || devicePath == 0) return EFI_SUCCESS;
  CHAR16 *wanted = nullptr;
  if (EFI_ERROR(FetchString(HandleOf(f.control), devicePath, &wanted))) return EFI_NOT_FOUND;
  UINTN matches = 0;
  for (UINTN k = 0; k < PageCount() && k <= 0xFFFF; ++k) {
    PAGE_RECORD *page = Page(k);
    if (page == nullptr || page->ParentPageIndex != 0 || page->HiiHandle == 0) continue;
    CHAR16 *text = GetHiiHandleDevicePathText(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(page->HiiHandle)));
    if (text != nullptr && SameText(text, wanted)) {
      if (matches++ == 0) *pageIndex = static_cast<UINT16>(k);
    }
    FreeAndClear(&text);
  }
  FreeAndClear(&wanted);
  return matches == 1 ? EFI_SUCCESS : EFI_NOT_FOUND;
}

// The RULE record of the control's page for a rule id.
CONTROL_RECORD *FindRule(const CONTROL_RECORD *control, UINT8 id) {
  PAGE_RECORD *page = Page(control->PageIndex);
  if (page == nullptr) return nullptr;
  for (UINTN i = 0; i < page->ControlCount; ++i) {
    CONTROL_RECORD *c = PageControl(page, i);
    if (c != nullptr && c->Type == CONTROL_TYPE_RULE && c->QuestionId == id) return c;
  }
  return nullptr;
}

// A rule's expression runs from its condition field (the first expression
// opcode, or the RULE opcode itself) to the END of the RULE.
EFI_STATUS EvaluateRule(const Frame &f, UINT8 id, EXPRESSION_VALUE *out) {
  CONTROL_RECORD *rule = FindRule(f.control, id);
  if (rule == nullptr || ConditionOf(rule) == nullptr) return EFI_NOT_FOUND;
  const UINT8 *start = ConditionOf(rule);
  UINTN consumed = 0;
  if (start[0] == EFI_IFR_RULE_OP) return EvaluateIn(rule, start, out, &consumed);
  // The RULE opcode (3 bytes) precedes its expression.
  const UINT8 *opcode = start - 3;
  if (FindIfrLimit(opcode) == nullptr || opcode[0] != EFI_IFR_RULE_OP || IfrLength(opcode) != 3) return EFI_NOT_FOUND;
  return EvaluateIn(rule, opcode, out, &consumed);
}

// The operands of MID, FIND, TOKEN and SPAN, popped in their order: the
// number on top; then for MID the position and the string, for the others a
// second string (the string to find, the delimiters, the ranges) and the
// string. The strings are pool copies (WithStringOperands releases them).
struct STRING_OPERANDS {
  UINT64 Number = 0;
  UINT64 Position = 0;
  CHAR16 *Second = nullptr;
  CHAR16 *Text = nullptr;
  UINTN Length = 0;  // of Text
};

EFI_STATUS PopStringOperands(const Frame &f, UINT8 opcode, STRING_OPERANDS *o) {
  EXPRESSION_VALUE number;
  EFI_STATUS status = PopTyped(f, &number, IsNumberType, EFI_INVALID_PARAMETER);
  if (EFI_ERROR(status)) return status;
  o->Number = ExprU64(&number);
  if (opcode == EFI_IFR_MID_OP) {
    status = PopTyped(f, &number, IsNumberType, EFI_INVALID_PARAMETER);
    o->Position = ExprU64(&number);
    if (!EFI_ERROR(status)) status = PopString(f, &o->Text, EFI_INVALID_PARAMETER, EFI_NOT_FOUND);
  } else {
    const EFI_STATUS missing = opcode == EFI_IFR_SPAN_OP ? EFI_UNSUPPORTED : EFI_NOT_FOUND;
    status = PopString(f, &o->Second, EFI_INVALID_PARAMETER, missing);
    if (!EFI_ERROR(status)) status = PopString(f, &o->Text, EFI_INVALID_PARAMETER, missing);
  }
  o->Length = StrLength(o->Text);
  return status;
}

// Pops the operands of Opcode, runs Body on them when they are all there,
// and releases them again.
template <typename Body>
EFI_STATUS WithStringOperands(const Frame &f, UINT8 opcode, Body body) {
  STRING_OPERANDS o;
  EFI_STATUS status = PopStringOperands(f, opcode, &o);
  if (!EFI_ERROR(status)) status = body(o);
  FreeAndClear(&o.Second);
  FreeAndClear(&o.Text);
  return status;
}

// MID: Number characters of the string from Position, bounded by the string.
EFI_STATUS EvaluateMid(const Frame &f, const UINT8 *op, EXPRESSION_VALUE *out) {
  return WithStringOperands(f, op[0], [&](STRING_OPERANDS &o) -> EFI_STATUS {
    EFI_STATUS status = EFI_SUCCESS;
    CHAR16 *text = o.Text;
    if (o.Position >= o.Length || o.Number == 0) {
      text[0] = 0;
    } else {
      const UINTN take = o.Number < o.Length - o.Position ? static_cast<UINTN>(o.Number) : o.Length - static_cast<UINTN>(o.Position);
      __builtin_memmove(text, text + o.Position, take * sizeof(CHAR16));
      text[take] = 0;
    }
    status = MakeString(HandleOf(f.control), text, out);
    return status;
  });
}

// FIND: the first position at or after Number where the second string
// starts, all ones when there is none; format 1 compares without case.
EFI_STATUS EvaluateFind(const Frame &f, const UINT8 *op, EXPRESSION_VALUE *out) {
  return WithStringOperands(f, op[0], [&](STRING_OPERANDS &o) -> EFI_STATUS {
    EFI_STATUS status = EFI_SUCCESS;
    const UINT8 format = IfrU8(op, offsetof(EFI_IFR_FIND, Format));
    if (format > 1) {
      status = EFI_UNSUPPORTED;
    } else {
      CHAR16 *text = o.Text;
      CHAR16 *second = o.Second;
      if (format == 1) {
        for (UINTN i = 0; text[i] != 0; ++i) text[i] = AsciiUpper(text[i]);
        for (UINTN i = 0; second[i] != 0; ++i) second[i] = AsciiUpper(second[i]);
      }
      UINT64 found = ~UINT64(0);
      const UINTN needle = StrLength(second);
      for (UINT64 i = o.Number; i < o.Length && needle <= o.Length - i; ++i) {
        if (MemCompare(text + i, second, needle * sizeof(CHAR16)) == 0) {
          found = i;
          break;
        }
      }
      ExprSetU64(out, EFI_IFR_TYPE_NUM_SIZE_64, found);
    }
    return status;
  });
}

// TOKEN: piece Number of the string, every character of the delimiter
// string ending a piece; empty when there are fewer pieces.
EFI_STATUS EvaluateToken(const Frame &f, const UINT8 *op, EXPRESSION_VALUE *out) {
  return WithStringOperands(f, op[0], [&](STRING_OPERANDS &o) -> EFI_STATUS {
    EFI_STATUS status = EFI_SUCCESS;
    CHAR16 *text = o.Text;
    const CHAR16 *second = o.Second;
    UINTN piece = 0;
    UINTN from = 0;
    UINTN i = 0;
    BOOLEAN found = FALSE;
    for (;; ++i) {
      BOOLEAN delimiter = FALSE;
      for (UINTN d = 0; text[i] != 0 && second[d] != 0; ++d) delimiter |= text[i] == second[d];
      if (text[i] != 0 && !delimiter) continue;
      if (piece == o.Number) {
        found = TRUE;
        break;
      }
      if (text[i] == 0) break;
      ++piece;
      from = i + 1;
    }
    if (found) {
      __builtin_memmove(text, text + from, (i - from) * sizeof(CHAR16));
      text[i - from] = 0;
    } else {
      text[0] = 0;
    }
    status = MakeString(HandleOf(f.control), text, out);
    return status;
  });
}

// SPAN: the first position at or after Number whose character is outside
// (flag bit 0 clear) or inside (set) the ranges of the second string.
EFI_STATUS EvaluateSpan(const Frame &f, const UINT8 *op, EXPRESSION_VALUE *out) {
  return WithStringOperands(f, op[0], [&](STRING_OPERANDS &o) -> EFI_STATUS {
    EFI_STATUS status = EFI_SUCCESS;
    if (o.Length == 0 || o.Number >= o.Length) {
      status = EFI_UNSUPPORTED;
    } else {
      const CHAR16 *text = o.Text;
      const CHAR16 *second = o.Second;
      const UINTN pairs = StrLength(second) / 2;  // an odd last character is no pair
      const BOOLEAN matching = (IfrU8(op, offsetof(EFI_IFR_SPAN, Flags)) & 1) == 0;
      UINT64 i = o.Number;
      for (; i < o.Length; ++i) {
        BOOLEAN inside = FALSE;
        for (UINTN p = 0; p < pairs && !inside; ++p) inside = text[i] >= second[2 * p] && text[i] <= second[2 * p + 1];
        if (inside == matching) break;
      }
      ExprSetU64(out, EFI_IFR_TYPE_NUM_SIZE_64, i);
    }
    return status;
  });
}

// Pops right, then left, and compares them.
EFI_STATUS PopAndCompare(const Frame &f, INTN *r) {
  EXPRESSION_VALUE left;
  EXPRESSION_VALUE right;
  *r = 0;
  EFI_STATUS status = Pop(f, &right);
  if (!EFI_ERROR(status)) status = Pop(f, &left);
  if (!EFI_ERROR(status)) status = CompareValues(&left, &right, HandleOf(f.control), r);
  return status;
}

// EQUAL to LESS_EQUAL over a comparison result.
BOOLEAN ComparisonHolds(UINT8 opcode, INTN r) {
  const BOOLEAN results[] = {r == 0, r != 0, r > 0, r >= 0, r < 0, r <= 0};
  return results[opcode - EFI_IFR_EQUAL_OP];
}

// The arithmetic and bit opcodes on two 64-bit operands; multiplication,
// division and modulo use the low 32 bits of the right one. A zero divisor
// gives EFI_INVALID_PARAMETER.
EFI_STATUS Arithmetic(UINT8 opcode, UINT64 l, UINT64 r, UINT64 *v) {
  const UINT64 r32 = r & 0xFFFFFFFFu;
  switch (opcode) {
    case EFI_IFR_BITWISE_AND_OP: *v = l & r; break;
    case EFI_IFR_BITWISE_OR_OP: *v = l | r; break;
    case EFI_IFR_SHIFT_LEFT_OP: *v = l << (r & 63); break;
    case EFI_IFR_SHIFT_RIGHT_OP: *v = l >> (r & 63); break;
    case EFI_IFR_ADD_OP: *v = l + r; break;
    case EFI_IFR_SUBTRACT_OP: *v = l - r; break;
    case EFI_IFR_MULTIPLY_OP: *v = l * r32; break;
    default:
      if (r32 == 0) return EFI_INVALID_PARAMETER;
      *v = opcode == EFI_IFR_DIVIDE_OP ? l / r32 : l % r32;
      break;
  }
  return EFI_SUCCESS;
}

// The comparison opcodes (EQUAL to LESS_EQUAL): pops right, then left, and
// tells whether the comparison holds.
EFI_STATUS EvaluateComparison(const Frame &f, UINT8 opcode, BOOLEAN *holds) {
  INTN r = 0;
  EFI_STATUS status = PopAndCompare(f, &r);
  *holds = ComparisonHolds(opcode, r);
  return status;
}

// The arithmetic and bit opcodes over the two operands on the stack (right
// on top): EFI_INVALID_PARAMETER for a missing or non-numeric operand and
// for a zero divisor.
EFI_STATUS EvaluateArithmetic(const Frame &f, UINT8 opcode, UINT64 *v) {
  EXPRESSION_VALUE a;
  EXPRESSION_VALUE b;
  EFI_STATUS status = PopTyped(f, &b, IsArithmeticType, EFI_INVALID_PARAMETER);
  if (!EFI_ERROR(status)) status = PopTyped(f, &a, IsArithmeticType, EFI_INVALID_PARAMETER);
  if (EFI_ERROR(status)) return status;
  return Arithmetic(opcode, ExprU64(&a), ExprU64(&b), v);
}

// UINT8 to UINT64: the constant in its type; nothing when the opcode's
// length does not hold it.
VOID EvaluateConstant(const UINT8 *op, EXPRESSION_VALUE *out) {
  const UINT8 type = static_cast<UINT8>(op[0] - EFI_IFR_UINT8_OP);
  constexpr UINTN VALUE = offsetof(EFI_IFR_UINT64, Value);
  if (IfrLength(op) >= VALUE + IfrTypedValueWidth(type)) ExprSetU64(out, type, U64At(op + VALUE, IfrTypedValueWidth(type)));
}

// Operands an opcode needs beyond its header.
UINTN MinimumLength(UINT8 opcode) {
  switch (opcode) {
    case EFI_IFR_EQ_ID_VAL_OP:
    case EFI_IFR_EQ_ID_ID_OP:
    case EFI_IFR_EQ_ID_VAL_LIST_OP:
    case EFI_IFR_UINT32_OP:
      return 6;
    case EFI_IFR_RULE_REF_OP:
    case EFI_IFR_UINT8_OP:
    case EFI_IFR_TO_STRING_OP:
    case EFI_IFR_FIND_OP:
    case EFI_IFR_SPAN_OP:
      return 3;
    case EFI_IFR_QUESTION_REF1_OP:
    case EFI_IFR_UINT16_OP:
    case EFI_IFR_STRING_REF1_OP:
      return 4;
    case EFI_IFR_UINT64_OP:
      return 10;
    default:
      return 2;
  }
}

// Computes one opcode's value and pushes it. *Listed is FALSE for an opcode
// that ends the expression.
EFI_STATUS Step(const Frame &f, const UINT8 *op, BOOLEAN *listed) {
  *listed = TRUE;
  const UINTN length = IfrLength(op);
  const UINT16 pageIndex = f.control->PageIndex;
  const EFI_HII_HANDLE handle = HandleOf(f.control);
  EXPRESSION_VALUE out;
  ExprSetNone(&out, EXPR_TYPE_NONE);
  EXPRESSION_VALUE a;
  EXPRESSION_VALUE b;
  EXPRESSION_VALUE c;
  EFI_STATUS status = EFI_SUCCESS;
  if (length < MinimumLength(op[0])) return EFI_INVALID_PARAMETER;

  switch (op[0]) {
    case EFI_IFR_EQ_ID_VAL_OP: {
      status = QuestionAsU64(IfrU16(op, offsetof(EFI_IFR_EQ_ID_VAL, QuestionId)), pageIndex, &a);
      ExprSetU64(&b, EFI_IFR_TYPE_NUM_SIZE_16, IfrU16(op, offsetof(EFI_IFR_EQ_ID_VAL, Value)));
      INTN r = 0;
      if (!EFI_ERROR(status)) status = CompareValues(&a, &b, handle, &r);
      ExprSetBool(&out, r == 0);
      break;
    }
    case EFI_IFR_EQ_ID_ID_OP: {
      status = QuestionAsU64(IfrU16(op, offsetof(EFI_IFR_EQ_ID_ID, QuestionId1)), pageIndex, &a);
      if (!EFI_ERROR(status)) status = QuestionAsU64(IfrU16(op, offsetof(EFI_IFR_EQ_ID_ID, QuestionId2)), pageIndex, &b);
      INTN r = 0;
      if (!EFI_ERROR(status)) status = CompareValues(&a, &b, handle, &r);
      ExprSetBool(&out, r == 0);
      break;
    }
    case EFI_IFR_EQ_ID_VAL_LIST_OP: {
      constexpr UINTN LIST_AT = offsetof(EFI_IFR_EQ_ID_VAL_LIST, ValueList);
      status = QuestionAsU64(IfrU16(op, offsetof(EFI_IFR_EQ_ID_VAL_LIST, QuestionId)), pageIndex, &a);
      const UINTN count = IfrU16(op, offsetof(EFI_IFR_EQ_ID_VAL_LIST, ListLength));
      const UINTN fits = (length - LIST_AT) / sizeof(UINT16);
      BOOLEAN equal = FALSE;
      for (UINTN i = 0; i < count && i < fits && !equal; ++i)
        equal = static_cast<UINT16>(ExprU64(&a)) == IfrU16(op, LIST_AT + sizeof(UINT16) * i);
      ExprSetBool(&out, equal);
      break;
    }
    case EFI_IFR_AND_OP:
    case EFI_IFR_OR_OP:
      status = PopTyped(f, &b, IsBoolean, EFI_INVALID_PARAMETER);
      if (!EFI_ERROR(status)) status = PopTyped(f, &a, IsBoolean, EFI_INVALID_PARAMETER);
      if (op[0] == EFI_IFR_AND_OP)
        ExprSetBool(&out, a.Value[0] != 0 && b.Value[0] != 0);
      else
        ExprSetBool(&out, a.Value[0] != 0 || b.Value[0] != 0);
      break;
    case EFI_IFR_NOT_OP:
      status = PopTyped(f, &a, IsBoolean, EFI_INVALID_PARAMETER);
      ExprSetBool(&out, a.Value[0] == 0);
      break;
    case EFI_IFR_TO_LOWER_OP:
    case EFI_IFR_TO_UPPER_OP: {
      CHAR16 *text = nullptr;
      status = PopString(f, &text, EFI_UNSUPPORTED, EFI_NOT_FOUND);
      if (!EFI_ERROR(status)) status = LocateCollation();
      if (!EFI_ERROR(status)) {
        if (op[0] == EFI_IFR_TO_LOWER_OP)
          gExpressionCollation->StrLwr(gExpressionCollation, text);
        else
          gExpressionCollation->StrUpr(gExpressionCollation, text);
        status = MakeString(handle, text, &out);
      }
      FreeAndClear(&text);
      break;
    }
    case EFI_IFR_VERSION_OP:
      ExprSetU64(&out, EFI_IFR_TYPE_NUM_SIZE_16, 0x0231);
      break;
    case EFI_IFR_MATCH_OP: {
      CHAR16 *text = nullptr;
      CHAR16 *pattern = nullptr;
      status = PopString(f, &text, EFI_UNSUPPORTED, EFI_NOT_FOUND);
      if (!EFI_ERROR(status)) status = PopString(f, &pattern, EFI_UNSUPPORTED, EFI_NOT_FOUND);
      if (!EFI_ERROR(status)) status = LocateCollation();
      if (!EFI_ERROR(status)) ExprSetBool(&out, gExpressionCollation->MetaiMatch(gExpressionCollation, text, pattern));
      FreeAndClear(&text);
      FreeAndClear(&pattern);
      break;
    }
    case EFI_IFR_EQUAL_OP:
    case EFI_IFR_NOT_EQUAL_OP:
    case EFI_IFR_GREATER_THAN_OP:
    case EFI_IFR_GREATER_EQUAL_OP:
    case EFI_IFR_LESS_THAN_OP:
    case EFI_IFR_LESS_EQUAL_OP: {
      BOOLEAN holds = FALSE;
      status = EvaluateComparison(f, op[0], &holds);
      ExprSetBool(&out, holds);
      break;
    }
    case EFI_IFR_BITWISE_AND_OP:
    case EFI_IFR_BITWISE_OR_OP:
    case EFI_IFR_SHIFT_LEFT_OP:
    case EFI_IFR_SHIFT_RIGHT_OP:
    case EFI_IFR_ADD_OP:
    case EFI_IFR_SUBTRACT_OP:
    case EFI_IFR_MULTIPLY_OP:
    case EFI_IFR_DIVIDE_OP:
    case EFI_IFR_MODULO_OP: {
      // A zero divisor fails the evaluation.
      UINT64 v = 0;
      status = EvaluateArithmetic(f, op[0], &v);
      ExprSetU64(&out, EFI_IFR_TYPE_NUM_SIZE_64, v);
      break;
    }
    case EFI_IFR_BITWISE_NOT_OP:
      status = PopTyped(f, &a, IsArithmeticType, EFI_INVALID_PARAMETER);
      ExprSetU64(&out, EFI_IFR_TYPE_NUM_SIZE_64, ~ExprU64(&a));
      break;
    case EFI_IFR_RULE_REF_OP:
      if (gNesting >= EXPRESSION_MAX_NESTING) return EFI_ABORTED;
      status = EvaluateRule(f, IfrU8(op, offsetof(EFI_IFR_RULE_REF, RuleId)), &out);
      break;
    case EFI_IFR_QUESTION_REF1_OP:
      status = QuestionAsU64(IfrU16(op, offsetof(EFI_IFR_QUESTION_REF1, QuestionId)), pageIndex, &out);
      break;
    case EFI_IFR_QUESTION_REF2_OP: {
      UINT16 id = 0;
      status = PopQuestionId(f, &id);
      if (!EFI_ERROR(status)) status = QuestionAsU64(id, pageIndex, &out);
      break;
    }
    case EFI_IFR_QUESTION_REF3_OP: {
      UINT16 id = 0;
      UINT16 page = pageIndex;
      status = PopQuestionId(f, &id);
      if (!EFI_ERROR(status)) status = QuestionRef3Page(f, op, &page);
      if (!EFI_ERROR(status)) status = QuestionAsU64(id, page, &out);
      break;
    }
    case EFI_IFR_UINT8_OP:
    case EFI_IFR_UINT16_OP:
    case EFI_IFR_UINT32_OP:
    case EFI_IFR_UINT64_OP:
      // Its length was checked above (MinimumLength).
      EvaluateConstant(op, &out);
      break;
    case EFI_IFR_TRUE_OP:
    case EFI_IFR_FALSE_OP:
      ExprSetBool(&out, op[0] == EFI_IFR_TRUE_OP);
      break;
    case EFI_IFR_TO_UINT_OP:
      status = Pop(f, &a);
      if (EFI_ERROR(status)) break;
      if (IsArithmeticType(a.Type)) {
        ExprSetU64(&out, EFI_IFR_TYPE_NUM_SIZE_64, ExprU64(&a));
      } else if (a.Type == EFI_IFR_TYPE_STRING) {
        CHAR16 *text = nullptr;
        if (EFI_ERROR(FetchString(handle, ExprU16(&a), &text))) {
          status = EFI_NOT_FOUND;
          break;
        }
        UINT64 v = 0;
        for (UINTN i = 0; text[i] != 0; ++i) text[i] = AsciiUpper(text[i]);
        for (UINTN i = 0; text[i] != 0; ++i) {
          if (text[i] != u'0' || text[i + 1] != u'X') continue;
          for (UINTN j = i + 2;; ++j) {
            const CHAR16 ch = text[j];
            const UINT64 digit = ch >= u'0' && ch <= u'9' ? ch - u'0' : (ch >= u'A' && ch <= u'F' ? ch - u'A' + 10 : 16);
            if (digit == 16) break;
            v = (v << 4) | digit;
          }
          break;
        }
        FreeAndClear(&text);
        ExprSetU64(&out, EFI_IFR_TYPE_NUM_SIZE_64, v);
      } else {
        status = EFI_UNSUPPORTED;
      }
      break;
    case EFI_IFR_TO_STRING_OP: {
      status = Pop(f, &a);
      if (EFI_ERROR(status)) break;
      CHAR16 text[64];
      if (IsNumberType(a.Type)) {
        const UINT8 format = IfrU8(op, offsetof(EFI_IFR_TO_STRING, Format));
        if (format > 3) {
          status = EFI_UNSUPPORTED;
          break;
        }
        FormatNumber(ExprU64(&a), format, text);
        status = MakeString(handle, text, &out);
      } else if (a.Type == EFI_IFR_TYPE_BOOLEAN) {
        status = MakeString(handle, a.Value[0] != 0 ? u"True" : u"False", &out);
      } else if (a.Type == EFI_IFR_TYPE_STRING) {
        out = a;
      } else {
        status = EFI_UNSUPPORTED;
      }
      break;
    }
    case EFI_IFR_TO_BOOLEAN_OP:
      status = Pop(f, &a);
      if (EFI_ERROR(status)) break;
      if (IsArithmeticType(a.Type)) {
        ExprSetBool(&out, ExprU64(&a) != 0);
      } else if (a.Type == EFI_IFR_TYPE_STRING) {
        CHAR16 *text = nullptr;
        if (EFI_ERROR(FetchString(handle, ExprU16(&a), &text))) {
          status = EFI_INVALID_PARAMETER;
          break;
        }
        if (SameText(text, u"true"))
          ExprSetBool(&out, TRUE);
        else if (SameText(text, u"false"))
          ExprSetBool(&out, FALSE);
        FreeAndClear(&text);
      } else {
        out = a;
      }
      break;
    case EFI_IFR_MID_OP:
      status = EvaluateMid(f, op, &out);
      break;
    case EFI_IFR_FIND_OP:
      status = EvaluateFind(f, op, &out);
      break;
    case EFI_IFR_TOKEN_OP:
      status = EvaluateToken(f, op, &out);
      break;
    case EFI_IFR_SPAN_OP:
      status = EvaluateSpan(f, op, &out);
      break;
    case EFI_IFR_STRING_REF1_OP:
      ExprSetU64(&out, EFI_IFR_TYPE_STRING, IfrU16(op, offsetof(EFI_IFR_STRING_REF1, StringId)));
      break;
    case EFI_IFR_STRING_REF2_OP: {
      status = Pop(f, &a);
      if (EFI_ERROR(status)) break;
      if (!IsNumberType(a.Type) || ExprU64(&a) > 0xFFFF) {
        status = EFI_NOT_FOUND;
        break;
      }
      CHAR16 *text = nullptr;
      if (!EFI_ERROR(FetchString(handle, static_cast<UINT16>(ExprU64(&a)), &text)))
        ExprSetU64(&out, EFI_IFR_TYPE_STRING, ExprU64(&a));
      else
        status = MakeString(handle, u"", &out);
      FreeAndClear(&text);
      break;
    }
    case EFI_IFR_CONDITIONAL_OP:
      status = Pop(f, &a);  // value when false
      if (!EFI_ERROR(status)) status = Pop(f, &b);  // value when true
      if (!EFI_ERROR(status)) status = PopTyped(f, &c, IsBoolean, EFI_INVALID_PARAMETER);
      out = c.Value[0] != 0 ? b : a;
      break;
    case EFI_IFR_ZERO_OP:
    case EFI_IFR_ONE_OP:
      ExprSetU64(&out, EFI_IFR_TYPE_NUM_SIZE_8, op[0] == EFI_IFR_ONE_OP ? 1 : 0);
      break;
    case EFI_IFR_ONES_OP:
      ExprSetU64(&out, EFI_IFR_TYPE_NUM_SIZE_64, ~UINT64(0));
      break;
    case EFI_IFR_UNDEFINED_OP:
      break;
    case EFI_IFR_LENGTH_OP: {
      CHAR16 *text = nullptr;
      status = PopString(f, &text, EFI_INVALID_PARAMETER, EFI_INVALID_PARAMETER);
      if (!EFI_ERROR(status)) ExprSetU64(&out, EFI_IFR_TYPE_NUM_SIZE_64, StrLength(text));
      FreeAndClear(&text);
      break;
    }
    case EFI_IFR_DUP_OP:
      status = Pop(f, &out);
      if (!EFI_ERROR(status)) status = PushExpressionValue(&out);
      break;
    case EFI_IFR_THIS_OP:
      status = QuestionAsU64(f.control->QuestionId, pageIndex, &out);
      break;
    case EFI_IFR_CATENATE_OP: {
      CHAR16 *last = nullptr;
      CHAR16 *first = nullptr;
      status = PopString(f, &last, EFI_UNSUPPORTED, EFI_NOT_FOUND);
      if (!EFI_ERROR(status)) status = PopString(f, &first, EFI_UNSUPPORTED, EFI_NOT_FOUND);
      if (!EFI_ERROR(status)) {
        const UINTN lf = StrLength(first);
        const UINTN ll = StrLength(last);
        CHAR16 *joined = static_cast<CHAR16 *>(AllocZeroPool((lf + ll + 1) * sizeof(CHAR16)));
        if (joined == nullptr) {
          status = EFI_OUT_OF_RESOURCES;
        } else {
          __builtin_memcpy(joined, first, lf * sizeof(CHAR16));
          __builtin_memcpy(joined + lf, last, ll * sizeof(CHAR16));
          status = MakeString(handle, joined, &out);
          FreeAndClear(&joined);
        }
      }
      FreeAndClear(&first);
      FreeAndClear(&last);
      break;
    }
    default:
      *listed = FALSE;
      return EFI_SUCCESS;
  }
  if (EFI_ERROR(status)) return status;
  return PushExpressionValue(&out);
}

BOOLEAN IsStartOpcode(UINT8 opcode) {
  switch (opcode) {
    case EFI_IFR_SUPPRESS_IF_OP:
    case EFI_IFR_NO_SUBMIT_IF_OP:
    case EFI_IFR_INCONSISTENT_IF_OP:
    case EFI_IFR_GRAY_OUT_IF_OP:
    case EFI_IFR_DISABLE_IF_OP:
    case EFI_IFR_VALUE_OP:
    case EFI_IFR_RULE_OP:
      return TRUE;
    default:
      return FALSE;
  }
}

// Evaluates the expression after `start` in a frame of its own: the
// outermost evaluation empties the value stack, a nested one (a rule) works
// above its caller's values and leaves them as they were.
EFI_STATUS EvaluateIn(CONTROL_RECORD *control, const UINT8 *start, EXPRESSION_VALUE *result, UINTN *consumed) {
  ExprSetNone(result, EXPR_TYPE_NONE);
  *consumed = 0;
  if (start == nullptr || !IsStartOpcode(start[0])) return EFI_SUCCESS;
  const UINT8 *limit = FindIfrLimit(start);
  if (!IfrOpcodeFits(start, limit)) return EFI_INVALID_PARAMETER;
  if (gNesting == 0) {
    gValueStack.Top = gValueStack.Base;
    FreeScratchStrings();
  }
  const Frame f = {control, ExpressionStackDepth(&gValueStack)};
  const UINTN scopeBase = ExpressionStackDepth(&gScopeStack);
  const UINT8 *savedCheck = gCheckOpcode;
  if (start[0] == EFI_IFR_INCONSISTENT_IF_OP || start[0] == EFI_IFR_NO_SUBMIT_IF_OP) gCheckOpcode = start;
  ++gNesting;

  EFI_STATUS status = PushScope(start[0]);
  const UINT8 *p = start + IfrLength(start);
  BOOLEAN endedByEnd = FALSE;
  while (!EFI_ERROR(status) && ExpressionStackDepth(&gScopeStack) > scopeBase) {
    if (!IfrOpcodeFits(p, limit)) {
      status = EFI_INVALID_PARAMETER;
      break;
    }
    BOOLEAN listed = FALSE;
    status = Step(f, p, &listed);
    if (EFI_ERROR(status)) break;
    if (listed) {
      p += IfrLength(p);
      continue;
    }
    UINT8 popped = 0;
    (VOID)PopScope(&popped);  // the loop holds only while the stack is above its base
    endedByEnd = p[0] == EFI_IFR_END_OP;
  }
  // Leave the scope stack as it was found, whatever ended the walk.
  while (ExpressionStackDepth(&gScopeStack) > scopeBase) {
    UINT8 popped = 0;
    (VOID)PopScope(&popped);  // above the base: there is a scope to pop
  }
  *consumed = static_cast<UINTN>(p - start) + (endedByEnd && !EFI_ERROR(status) ? IfrLength(p) : 0);
  if (!EFI_ERROR(status)) {
    const UINTN left = ExpressionStackDepth(&gValueStack) - f.base;
    if (left == 0) {
      status = EFI_ACCESS_DENIED;
    } else if (left > 1) {
      status = EFI_INVALID_PARAMETER;
    } else {
      status = PopExpressionValue(result);
    }
  }
  if (EFI_ERROR(status)) ExprSetNone(result, EXPR_TYPE_NONE);
  gValueStack.Top = gValueStack.Base == nullptr ? nullptr : gValueStack.Base + f.base;
  --gNesting;
  if (gNesting == 0) KeepScratchResult(result);
  gCheckOpcode = savedCheck;
  return status;
}

}  // namespace

VOID ReleaseEvaluationCaches() {
  FreeQuestionIndex();
  FreeAndClear(&gScratchStrings);
  gScratchCount = gScratchCapacity = 0;
}

EFI_STATUS EvaluateExpression(CONTROL_RECORD *Control, EXPRESSION_VALUE *Result, UINTN *Consumed) {
  const UINT8 *start = ConditionOf(Control);
  if (start != nullptr && start[0] == EFI_IFR_RULE_OP) {
    // Only RULE_REF evaluates a rule.
    ExprSetNone(Result, EXPR_TYPE_NONE);
    *Consumed = 0;
    return EFI_SUCCESS;
  }
  return EvaluateIn(Control, start, Result, Consumed);
}

// ---------------------------------------------------------------------------
// The form-map evaluator
// ---------------------------------------------------------------------------

namespace {

BOOLEAN SimpleArithmetic(UINT8 opcode) {
  return opcode == EFI_IFR_BITWISE_AND_OP || opcode == EFI_IFR_BITWISE_OR_OP ||
                 (opcode >= EFI_IFR_SHIFT_LEFT_OP && opcode <= EFI_IFR_MODULO_OP)
             ? TRUE
             : FALSE;
}

// One opcode of a form-map expression: the output starts zeroed; a missing
// or wrongly typed operand leaves it so; an opcode it does not know gives
// UNDEFINED.
VOID EvaluateSimpleOpcode(const Frame &f, const UINT8 *op, EXPRESSION_VALUE *out, INTN comparison) {
  ExprSetNone(out, 0);
  EXPRESSION_VALUE a;
  EXPRESSION_VALUE b;
  switch (op[0]) {
    case EFI_IFR_AND_OP:
    case EFI_IFR_OR_OP:
      if (EFI_ERROR(PopTyped(f, &b, IsBoolean, EFI_INVALID_PARAMETER)) || EFI_ERROR(PopTyped(f, &a, IsBoolean, EFI_INVALID_PARAMETER))) return;
      out->Value[0] = op[0] == EFI_IFR_AND_OP ? (a.Value[0] && b.Value[0]) : (a.Value[0] || b.Value[0]);
      return;
    case EFI_IFR_NOT_OP:
      if (EFI_ERROR(Pop(f, &a))) return;
      *out = a;
      if (a.Type == EFI_IFR_TYPE_BOOLEAN) out->Value[0] = a.Value[0] == 0;
      return;
    case EFI_IFR_EQUAL_OP:
    case EFI_IFR_NOT_EQUAL_OP:
    case EFI_IFR_GREATER_THAN_OP:
    case EFI_IFR_GREATER_EQUAL_OP:
    case EFI_IFR_LESS_THAN_OP:
    case EFI_IFR_LESS_EQUAL_OP: {
      out->Value[0] = ComparisonHolds(op[0], comparison);
      return;
    }
    case EFI_IFR_UINT8_OP:
    case EFI_IFR_UINT16_OP:
    case EFI_IFR_UINT32_OP:
    case EFI_IFR_UINT64_OP:
      EvaluateConstant(op, out);
      return;
    default:
      break;
  }
  if (!SimpleArithmetic(op[0])) {
    ExprSetNone(out, EXPR_TYPE_UNDEFINED);
    return;
  }
  UINT64 v = 0;
  if (EFI_ERROR(EvaluateArithmetic(f, op[0], &v))) return;  // no value for a missing operand or a zero divisor
  ExprSetU64(out, EFI_IFR_TYPE_NUM_SIZE_64, v);
}

// MAP: pairs of (match value, result) single opcodes up to the MAP's END.
EFI_STATUS EvaluateMap(const Frame &f, const UINT8 *map, const UINT8 *limit, EXPRESSION_VALUE *out) {
  EXPRESSION_VALUE key;
  EFI_STATUS status = Pop(f, &key);
  if (EFI_ERROR(status)) return status;
  const UINTN length = IfrScopeLength(map, limit, FALSE);
  if (length == 0) return EFI_INVALID_PARAMETER;
  const UINT8 *end = map + length;
  ExprSetNone(out, EXPR_TYPE_UNDEFINED);
  for (const UINT8 *p = map + IfrLength(map); p < end;) {
    EXPRESSION_VALUE match;
    EvaluateSimpleOpcode(f, p, &match, 0);
    p += IfrLength(p);
    if (p >= end) break;
    INTN r = 1;
    const BOOLEAN equal = !EFI_ERROR(CompareValues(&key, &match, HandleOf(f.control), &r)) && r == 0;
    if (equal) {
      EvaluateSimpleOpcode(f, p, out, 0);
      break;
    }
    p += IfrLength(p);
  }
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS EvaluateFormMapExpression(const UINT8 *FirstOpcode, CONTROL_RECORD *Control, EXPRESSION_VALUE *Result) {
  ExprSetNone(Result, EXPR_TYPE_UNDEFINED);
  const UINT8 *limit = FindIfrLimit(FirstOpcode);
  if (!IfrOpcodeFits(FirstOpcode, limit)) return EFI_INVALID_PARAMETER;
  if (gNesting == 0) {
    gValueStack.Top = gValueStack.Base;
    FreeScratchStrings();
  }
  const Frame f = {Control, ExpressionStackDepth(&gValueStack)};
  ++gNesting;
  // GET does not type its value; the working value starts as a BOOLEAN.
  EXPRESSION_VALUE work;
  ExprSetBool(&work, FALSE);
  EFI_STATUS status = EFI_SUCCESS;
  BOOLEAN undefined = FALSE;
  UINTN depth = 0;
  for (const UINT8 *p = FirstOpcode; !EFI_ERROR(status) && !undefined;) {
    if (!IfrOpcodeFits(p, limit)) {
      status = EFI_INVALID_PARAMETER;
      break;
    }
    const UINTN length = IfrLength(p);
    const UINT8 *next = p + length;
    EXPRESSION_VALUE v;
    BOOLEAN push = TRUE;
    switch (p[0]) {
      case EFI_IFR_MAP_OP: {
        status = EvaluateMap(f, p, limit, &v);
        // The MAP's scope is done here, its END included.
        next = p + IfrScopeLength(p, limit, TRUE);
        break;
      }
      case EFI_IFR_GET_OP:
      case EFI_IFR_SET_OP: {
        UINT32 index = 0;
        if (length < sizeof(EFI_IFR_GET)) {
          status = EFI_INVALID_PARAMETER;
          break;
        }
        if (p[0] == EFI_IFR_SET_OP) status = Pop(f, &v);
        if (!EFI_ERROR(status)) status = FindVarStoreInFormSet(IfrU16(p, offsetof(EFI_IFR_GET, VarStoreId)), Control, &index);
        if (EFI_ERROR(status)) break;
        const UINTN width = IfrTypedValueWidth(IfrU8(p, offsetof(EFI_IFR_GET, VarStoreType)));
        if (p[0] == EFI_IFR_GET_OP) {
          __builtin_memset(work.Value, 0, sizeof(work.Value));
          if (width != 0) status = ReadCachedValue(index, IfrU16(p, offsetof(EFI_IFR_GET, VarStoreInfo.VarOffset)), width, work.Value, 0);
          v = work;
        } else if (v.Type != EXPR_TYPE_UNDEFINED && width != 0) {
          status = WriteCachedValue(index, IfrU16(p, offsetof(EFI_IFR_SET, VarStoreInfo.VarOffset)), width, v.Value);
        }
        break;
      }
      case EFI_IFR_EQUAL_OP:
      case EFI_IFR_NOT_EQUAL_OP:
      case EFI_IFR_GREATER_THAN_OP:
      case EFI_IFR_GREATER_EQUAL_OP:
      case EFI_IFR_LESS_THAN_OP:
      case EFI_IFR_LESS_EQUAL_OP: {
        BOOLEAN holds = FALSE;
        status = EvaluateComparison(f, p[0], &holds);
        ExprSetNone(&v, 0);
        v.Value[0] = holds;
        break;
      }
      case EFI_IFR_CONDITIONAL_OP: {
        EXPRESSION_VALUE a;
        EXPRESSION_VALUE b;
        EXPRESSION_VALUE c;
        status = Pop(f, &a);
        if (!EFI_ERROR(status)) status = Pop(f, &b);
        if (!EFI_ERROR(status)) status = Pop(f, &c);
        v = c.Value[0] != 0 ? b : a;
        break;
      }
      case EFI_IFR_UNDEFINED_OP:
        undefined = TRUE;
        push = FALSE;
        break;
      case EFI_IFR_THIS_OP:
        ExprSetNone(&v, 0);
        status = GetQuestionValue(Control->QuestionId, Control->PageIndex, &v);
        v.Type = 0;
        break;
      default:
        if (SimpleArithmetic(p[0]) || (p[0] >= EFI_IFR_UINT8_OP && p[0] <= EFI_IFR_UINT64_OP))
          EvaluateSimpleOpcode(f, p, &v, 0);
        else
          push = FALSE;
        break;
    }
    if (EFI_ERROR(status)) break;
    if (push) status = PushExpressionValue(&v);
    if (p[0] == EFI_IFR_END_OP) {
      if (depth > 0) --depth;
    } else if (IfrOpensScope(p) && p[0] != EFI_IFR_MAP_OP) {
      ++depth;
    }
    if (next == p) {
      status = EFI_INVALID_PARAMETER;
      break;
    }
    p = next;
    if (depth == 0) break;
  }
  if (!EFI_ERROR(status) && !undefined && ExpressionStackDepth(&gValueStack) > f.base)
    (VOID)PopExpressionValue(Result);  // above the frame's base: there is a value to pop
  gValueStack.Top = gValueStack.Base == nullptr ? nullptr : gValueStack.Base + f.base;
  --gNesting;
  if (gNesting == 0) KeepScratchResult(Result);
  return status;
}
