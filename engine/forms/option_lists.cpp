#include "engine/forms/option_lists.h"

#include "engine/forms/conditions.h"
#include "engine/engine_globals.h"
#include "engine/forms/ifr_access.h"
#include "engine/store/setup_data.h"
#include "support/pool.h"

namespace {

const UINT8 *OpcodeOf(const CONTROL_RECORD *control) {
  return control == nullptr ? nullptr : reinterpret_cast<const UINT8 *>(static_cast<UINTN>(control->Opcode));
}

BOOLEAN GrowOptionArrays(UINT16 **tokens, UINT64 **values, UINT16 count, UINT16 capacity) {
  const UINTN newCapacity = static_cast<UINTN>(capacity) + OPTION_LIST_GROWTH;
  UINT16 *newTokens = static_cast<UINT16 *>(AllocZeroPool(newCapacity * sizeof(UINT16)));
  UINT64 *newValues = nullptr;
  if (values != nullptr) newValues = static_cast<UINT64 *>(AllocZeroPool(newCapacity * sizeof(UINT64)));
  if (newTokens == nullptr || (values != nullptr && newValues == nullptr)) {
    FreeAndClear(&newTokens);
    FreeAndClear(&newValues);
    return FALSE;
  }
  for (UINT16 i = 0; i < count; ++i) newTokens[i] = (*tokens)[i];
  FreeAndClear(tokens);
  *tokens = newTokens;
  if (values != nullptr) {
    for (UINT16 i = 0; i < count; ++i) newValues[i] = (*values)[i];
    FreeAndClear(values);
    *values = newValues;
  }
  return TRUE;
}

// Value width of a ONE_OF_OPTION by its type code.
UINT8 OptionValueWidth(UINT8 type) {
  switch (type) {
    case EFI_IFR_TYPE_NUM_SIZE_16: return 2;
    case EFI_IFR_TYPE_NUM_SIZE_32: return 4;
    case EFI_IFR_TYPE_NUM_SIZE_64: return 8;
    default: return 1;
  }
}

// Walks the options of a question's scope; Visit(option) returns FALSE to stop.
// Options under a SUPPRESS_IF whose state is suppressed are not visited.
template <typename Visit>
VOID WalkShownOptions(CONTROL_RECORD *control, Visit visit) {
  const UINT8 *op = OpcodeOf(control);
  if (op == nullptr || !IfrOpHasScope(op)) return;
  const UINT8 *end = IfrWalkEnd(op);
  if (!IfrOpcodeFits(op, end)) return;
  UINTN depth = 0;
  const UINT8 *condition = nullptr;
  UINTN conditionDepth = 0;
  for (const UINT8 *p = op; p != nullptr && IfrOpcodeFits(p, end); p = IfrNextOpcode(p, end)) {
    if (p[0] == EFI_IFR_END_OP) {
      if (depth == 0) return;
      --depth;
      if (condition != nullptr && --conditionDepth == 0) condition = nullptr;
      if (depth == 0) return;
      continue;
    }
    if (p[0] == EFI_IFR_SUPPRESS_IF_OP && condition == nullptr && IfrOpHasScope(p)) {
      condition = p;
      conditionDepth = 0;
    }
    if (p[0] == EFI_IFR_ONE_OF_OPTION_OP && p != op) {
      const BOOLEAN suppressed = condition != nullptr && GetOpcodeConditionState(control, condition, p) == COND_SUPPRESS;
      if (!suppressed && !visit(p)) return;
    }
    if (IfrOpHasScope(p)) {
      ++depth;
      if (condition != nullptr) ++conditionDepth;
    }
  }
}

}  // namespace

EFI_STATUS GetOptionList(CONTROL_RECORD *Control, EFI_HII_HANDLE *HiiHandle, UINT16 **Tokens, UINT64 **Values, UINT16 *Count,
                         UINT8 *Callback, UINT16 *QuestionId) {
  const UINT8 *op = OpcodeOf(Control);
  if (op == nullptr || Count == nullptr) return EFI_INVALID_PARAMETER;
  const BOOLEAN checkbox = op[0] == EFI_IFR_CHECKBOX_OP;
  UINT16 capacity = OPTION_LIST_FIRST_CAPACITY;
  if (checkbox) {
    if (HiiHandle != nullptr) *HiiHandle = EngineHiiHandle;
    capacity = 2;
  }
  if ((IfrU8(op, offsetof(IFR_QUESTION_OPCODE, Question.Flags)) & EFI_IFR_FLAG_CALLBACK) != 0) {
    if (Callback != nullptr) *Callback = 1;
    if (QuestionId != nullptr) *QuestionId = IfrU16(op, offsetof(IFR_QUESTION_OPCODE, Question.QuestionId));
  }
  *Count = 0;
  if (Tokens == nullptr) return EFI_OUT_OF_RESOURCES;
  FreeAndClear(Tokens);
  if (Values != nullptr) FreeAndClear(Values);
  *Tokens = static_cast<UINT16 *>(AllocZeroPool(capacity * sizeof(UINT16)));
  if (Values != nullptr) *Values = static_cast<UINT64 *>(AllocZeroPool(capacity * sizeof(UINT64)));
  if (*Tokens == nullptr || (Values != nullptr && *Values == nullptr)) {
    FreeAndClear(Tokens);
    if (Values != nullptr) FreeAndClear(Values);
    return EFI_OUT_OF_RESOURCES;
  }
  if (checkbox) {
    (*Tokens)[0] = STR_ENGINE_DISABLED;
    (*Tokens)[1] = STR_ENGINE_ENABLED;
    if (Values != nullptr) {
      (*Values)[0] = 0;
      (*Values)[1] = 1;
    }
    *Count = 2;
    return EFI_SUCCESS;
  }
  EFI_STATUS status = EFI_SUCCESS;
  WalkShownOptions(Control, [&](const UINT8 *option) {
    const UINT8 type = IfrU8(option, offsetof(EFI_IFR_ONE_OF_OPTION, Type));
    const UINT8 width = OptionValueWidth(type);
    // An option whose length does not hold its value is not listed.
    if (offsetof(EFI_IFR_ONE_OF_OPTION, Value) + width > IfrReadableLength(option)) return TRUE;
    if (*Count == 0xFFFF) return FALSE;
    if (*Count == capacity) {
      if (capacity > 0xFFFF - OPTION_LIST_GROWTH || !GrowOptionArrays(Tokens, Values, *Count, capacity)) {
        status = EFI_OUT_OF_RESOURCES;
        return FALSE;
      }
      capacity = static_cast<UINT16>(capacity + OPTION_LIST_GROWTH);
    }
    (*Tokens)[*Count] = IfrU16(option, offsetof(EFI_IFR_ONE_OF_OPTION, Option));
    if (Values != nullptr) (*Values)[*Count] = IfrUnsigned(option, offsetof(EFI_IFR_ONE_OF_OPTION, Value), width);
    ++*Count;
    return TRUE;
  });
  return status;
}

VOID GetOptionValueType(CONTROL_RECORD *Control, UINT8 *ValueType, UINT8 *ValueWidth) {
  WalkShownOptions(Control, [&](const UINT8 *option) {
    const UINT8 type = IfrU8(option, offsetof(EFI_IFR_ONE_OF_OPTION, Type));
    const BOOLEAN sized = type == EFI_IFR_TYPE_NUM_SIZE_16 || type == EFI_IFR_TYPE_NUM_SIZE_32 || type == EFI_IFR_TYPE_NUM_SIZE_64;
    if (ValueType != nullptr) *ValueType = sized ? type : EFI_IFR_TYPE_NUM_SIZE_8;
    if (ValueWidth != nullptr) *ValueWidth = OptionValueWidth(type);
    return FALSE;
  });
}
