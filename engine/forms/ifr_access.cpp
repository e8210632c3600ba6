#include "engine/forms/ifr_access.h"

#include "engine/engine_globals.h"
#include "engine/store/setup_data.h"
#include "support/pool.h"

namespace {

struct IFR_REGION {
  const UINT8 *Start;
  UINTN Size;
  EFI_HII_HANDLE HiiHandle;
};

IFR_REGION *Regions = nullptr;
UINTN RegionCount = 0;
UINTN RegionCapacity = 0;
constexpr UINTN REGION_GROWTH = 16;

const IFR_REGION *FindRegion(const VOID *opcode) {
  const UINT8 *p = static_cast<const UINT8 *>(opcode);
  for (UINTN i = 0; i < RegionCount; ++i)
    if (p >= Regions[i].Start && p < Regions[i].Start + Regions[i].Size) return &Regions[i];
  return nullptr;
}

UINT64 ReadLittle(const UINT8 *op, UINTN at, UINTN width) {
  if (op == nullptr || at + width > IfrReadableLength(op)) return 0;
  UINT64 v = 0;
  for (UINTN i = 0; i < width; ++i) v |= static_cast<UINT64>(op[at + i]) << (8 * i);
  return v;
}

}  // namespace

EFI_STATUS RegisterIfrRegion(const VOID *Start, UINTN Size, EFI_HII_HANDLE HiiHandle) {
  if (Start == nullptr || Size == 0) return EFI_INVALID_PARAMETER;
  if (RegionCount == RegionCapacity) {
    IFR_REGION *grown = static_cast<IFR_REGION *>(AllocZeroPool((RegionCapacity + REGION_GROWTH) * sizeof(IFR_REGION)));
    if (grown == nullptr) return EFI_OUT_OF_RESOURCES;
    for (UINTN i = 0; i < RegionCount; ++i) grown[i] = Regions[i];
    FreeAndClear(&Regions);
    Regions = grown;
    RegionCapacity += REGION_GROWTH;
  }
  Regions[RegionCount++] = {static_cast<const UINT8 *>(Start), Size, HiiHandle};
  return EFI_SUCCESS;
}

VOID UnregisterIfrRegion(const VOID *Start) {
  for (UINTN i = 0; i < RegionCount; ++i) {
    if (Regions[i].Start != Start) continue;
    for (UINTN j = i + 1; j < RegionCount; ++j) Regions[j - 1] = Regions[j];
    --RegionCount;
    if (RegionCount == 0) ClearIfrRegions();  // the empty list goes too
    return;
  }
}

VOID ClearIfrRegions() {
  FreeAndClear(&Regions);
  RegionCount = 0;
  RegionCapacity = 0;
}

const UINT8 *IfrRegionEnd(const VOID *Opcode) {
  const IFR_REGION *region = FindRegion(Opcode);
  return region == nullptr ? nullptr : region->Start + region->Size;
}

EFI_HII_HANDLE IfrRegionHandle(const VOID *Opcode) {
  const IFR_REGION *region = FindRegion(Opcode);
  return region == nullptr ? nullptr : region->HiiHandle;
}

BOOLEAN IfrOpcodeFits(const UINT8 *Op, const UINT8 *End) {
  if (Op == nullptr || End == nullptr || Op >= End || End - Op < 2) return FALSE;
  const UINTN length = IfrOpLength(Op);
  return length >= 2 && length <= static_cast<UINTN>(End - Op) ? TRUE : FALSE;
}

const UINT8 *IfrNextOpcode(const UINT8 *Op, const UINT8 *End) {
  if (!IfrOpcodeFits(Op, End)) return nullptr;
  const UINT8 *next = Op + IfrOpLength(Op);
  return next < End ? next : nullptr;
}

const UINT8 *IfrWalkEnd(const UINT8 *Op) {
  if (Op == nullptr) return nullptr;
  const UINT8 *end = IfrRegionEnd(Op);
  return end != nullptr ? end : Op + IfrOpLength(Op);
}

UINTN IfrReadableLength(const UINT8 *Op) {
  if (Op == nullptr) return 0;
  UINTN length = IfrOpLength(Op);
  const UINT8 *end = IfrRegionEnd(Op);
  if (end != nullptr && length > static_cast<UINTN>(end - Op)) length = static_cast<UINTN>(end - Op);
  return length < 2 ? 0 : length;
}

UINT8 IfrU8(const UINT8 *Op, UINTN At) { return static_cast<UINT8>(ReadLittle(Op, At, 1)); }
UINT16 IfrU16(const UINT8 *Op, UINTN At) { return static_cast<UINT16>(ReadLittle(Op, At, 2)); }
UINT32 IfrU32(const UINT8 *Op, UINTN At) { return static_cast<UINT32>(ReadLittle(Op, At, 4)); }
UINT64 IfrU64(const UINT8 *Op, UINTN At) { return ReadLittle(Op, At, 8); }
UINT64 IfrUnsigned(const UINT8 *Op, UINTN At, UINTN Width) { return ReadLittle(Op, At, Width); }

BOOLEAN IfrGuid(const UINT8 *Op, UINTN At, EFI_GUID *Guid) {
  *Guid = EFI_GUID{};
  if (Op == nullptr || At + sizeof(EFI_GUID) > IfrReadableLength(Op)) return FALSE;
  __builtin_memcpy(Guid, Op + At, sizeof(EFI_GUID));
  return TRUE;
}

BOOLEAN IsIfrQuestionOpcode(UINT8 OpCode) {
  switch (OpCode) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_CHECKBOX_OP:
    case EFI_IFR_NUMERIC_OP:
    case EFI_IFR_PASSWORD_OP:
    case EFI_IFR_ACTION_OP:
    case EFI_IFR_RESET_BUTTON_OP:
    case EFI_IFR_REF_OP:
    case EFI_IFR_DATE_OP:
    case EFI_IFR_TIME_OP:
    case EFI_IFR_STRING_OP:
    case EFI_IFR_ORDERED_LIST_OP:
      return TRUE;
    default:
      return FALSE;
  }
}

UINT16 GetIfrHelp(const UINT8 *Opcode) {
  if (Opcode == nullptr) return 0;
  if (Opcode[0] != EFI_IFR_TEXT_OP && !IsIfrQuestionOpcode(Opcode[0])) return 0;
  return IfrU16(Opcode, offsetof(IFR_STATEMENT_OPCODE, Statement.Help));
}

UINT16 GetIfrPrompt(const UINT8 *Opcode) {
  if (Opcode == nullptr || !IsIfrQuestionOpcode(Opcode[0])) return 0;
  return IfrU16(Opcode, offsetof(IFR_QUESTION_OPCODE, Question.Header.Prompt));
}

UINT16 GetIfrTitle(const UINT8 *Opcode) {
  if (Opcode == nullptr) return 0;
  switch (Opcode[0]) {
    case EFI_IFR_FORM_OP: return IfrU16(Opcode, offsetof(EFI_IFR_FORM, FormTitle));
    case EFI_IFR_SUBTITLE_OP: return IfrU16(Opcode, offsetof(EFI_IFR_SUBTITLE, Statement.Prompt));
    case EFI_IFR_FORM_SET_OP: return IfrU16(Opcode, offsetof(EFI_IFR_FORM_SET, FormSetTitle));
    default: return 0;
  }
}

namespace {

// Minimum (0), maximum (1) or step (2) of a NUMERIC in its size code's width.
UINT64 NumericBound(const UINT8 *op, UINTN which) {
  const UINTN width = static_cast<UINTN>(1) << (IfrU8(op, offsetof(EFI_IFR_NUMERIC, Flags)) & EFI_IFR_NUMERIC_SIZE);
  return ReadLittle(op, offsetof(EFI_IFR_NUMERIC, data) + which * width, width);
}

}  // namespace

UINT64 GetIfrMinimum(const UINT8 *Opcode) {
  if (Opcode == nullptr) return 0;
  switch (Opcode[0]) {
    case EFI_IFR_NUMERIC_OP: return NumericBound(Opcode, 0);
    case EFI_IFR_PASSWORD_OP: return IfrU16(Opcode, offsetof(EFI_IFR_PASSWORD, MinSize));
    case EFI_IFR_STRING_OP: return IfrU8(Opcode, offsetof(EFI_IFR_STRING, MinSize));
    default: return 0;
  }
}

UINT64 GetIfrMaximum(const UINT8 *Opcode) {
  if (Opcode == nullptr) return 0;
  switch (Opcode[0]) {
    case EFI_IFR_NUMERIC_OP: return NumericBound(Opcode, 1);
    case EFI_IFR_PASSWORD_OP: return IfrU16(Opcode, offsetof(EFI_IFR_PASSWORD, MaxSize));
    case EFI_IFR_STRING_OP: return IfrU8(Opcode, offsetof(EFI_IFR_STRING, MaxSize));
    default: return 0;
  }
}

UINT64 GetIfrStep(const UINT8 *Opcode) {
  if (Opcode == nullptr || Opcode[0] != EFI_IFR_NUMERIC_OP) return 0;
  return NumericBound(Opcode, 2);
}

UINT16 GetIfrStorageWidth(const UINT8 *Opcode) {
  if (Opcode == nullptr) return 0;
  UINT32 width = 0;
  switch (Opcode[0]) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_NUMERIC_OP: width = 1u << (IfrU8(Opcode, offsetof(EFI_IFR_NUMERIC, Flags)) & EFI_IFR_NUMERIC_SIZE); break;
    case EFI_IFR_CHECKBOX_OP: width = 1; break;
    case EFI_IFR_PASSWORD_OP: width = 2u * IfrU16(Opcode, offsetof(EFI_IFR_PASSWORD, MaxSize)); break;
    case EFI_IFR_DATE_OP: width = 4; break;
    case EFI_IFR_TIME_OP: width = 3; break;
    case EFI_IFR_STRING_OP: width = 2u * IfrU8(Opcode, offsetof(EFI_IFR_STRING, MaxSize)); break;
    default: width = 0; break;
  }
  return width > 0xFFFF ? 0xFFFF : static_cast<UINT16>(width);
}

UINT16 GetIfrVarOffset(const UINT8 *Opcode) {
  if (Opcode == nullptr || !IsIfrQuestionOpcode(Opcode[0])) return 0;
  // A question of a name/value varstore of its own form set has a variable
  // of its own; its value starts at offset 0 there.
  const EFI_HII_HANDLE handle = IfrRegionHandle(Opcode);
  const UINT16 varStoreId = IfrU16(Opcode, offsetof(IFR_QUESTION_OPCODE, Question.VarStoreId));
  if (handle != nullptr) {
    const UINT32 count = GetVariableCount();
    for (UINT32 i = 0; i < count; ++i) {
      const VARIABLE_RECORD *v = GetVariableRecord(i);
      if ((v->Flags & VARIABLE_FLAG_NAME_VALUE) == 0) continue;
      if (v->HiiHandle == reinterpret_cast<UINTN>(handle) && v->VarStoreId == varStoreId) return 0;
    }
  }
  return IfrU16(Opcode, offsetof(IFR_QUESTION_OPCODE, Question.VarStoreInfo.VarOffset));
}

UINTN IfrTypedValueWidth(UINT8 Type) {
  switch (Type) {
    case EFI_IFR_TYPE_NUM_SIZE_8:
    case EFI_IFR_TYPE_BOOLEAN: return 1;
    case EFI_IFR_TYPE_NUM_SIZE_16:
    case EFI_IFR_TYPE_STRING: return 2;
    case EFI_IFR_TYPE_NUM_SIZE_32: return 4;
    case EFI_IFR_TYPE_NUM_SIZE_64: return 8;
    case EFI_IFR_TYPE_TIME: return 3;
    case EFI_IFR_TYPE_DATE: return 4;
    default: return 0;
  }
}

UINT16 GetSuppressIfValue(const UINT8 *ConditionStart, const UINT8 *Position) {
  if (ConditionStart == nullptr || Position == nullptr || ConditionStart[0] != EFI_IFR_SUPPRESS_IF_OP) return NO_SUPPRESS_IF_VALUE;
  if (Position <= ConditionStart) return NO_SUPPRESS_IF_VALUE;
  // The conditions lie before the opcode they govern: no walk goes past it.
  const UINT8 *end = Position;
  constexpr UINTN MAX_TRACKED = 32;
  const UINT8 *open[MAX_TRACKED] = {};  // innermost SUPPRESS_IF open at each depth
  UINTN depth = 0;
  for (const UINT8 *p = ConditionStart; p != nullptr && p < end; p = IfrNextOpcode(p, end)) {
    if (!IfrOpcodeFits(p, end)) return NO_SUPPRESS_IF_VALUE;
    if (p[0] == EFI_IFR_END_OP) {
      if (depth == 0) return NO_SUPPRESS_IF_VALUE;
      --depth;
      if (depth < MAX_TRACKED) open[depth] = nullptr;
      if (depth == 0) return NO_SUPPRESS_IF_VALUE;
      continue;
    }
    if (IfrOpHasScope(p)) {
      if (depth < MAX_TRACKED) open[depth] = p[0] == EFI_IFR_SUPPRESS_IF_OP ? p : nullptr;
      ++depth;
    }
  }
  const UINT8 *suppress = nullptr;
  for (UINTN d = depth < MAX_TRACKED ? depth : MAX_TRACKED; d > 0 && suppress == nullptr; --d) suppress = open[d - 1];
  if (suppress == nullptr) return NO_SUPPRESS_IF_VALUE;
  depth = 0;
  for (const UINT8 *p = suppress; p != nullptr && IfrOpcodeFits(p, end); p = IfrNextOpcode(p, end)) {
    if (p[0] == EFI_IFR_EQ_ID_VAL_OP) return IfrU16(p, offsetof(EFI_IFR_EQ_ID_VAL, Value));
    if (p[0] == EFI_IFR_END_OP) {
      if (depth == 0 || --depth == 0) return NO_SUPPRESS_IF_VALUE;
    } else if (IfrOpHasScope(p)) {
      ++depth;
    }
  }
  return NO_SUPPRESS_IF_VALUE;
}

