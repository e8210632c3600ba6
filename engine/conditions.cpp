#include "engine/conditions.h"

#include "engine/ifr_access.h"

namespace {

bool IsIfrExpressionOpcode(UINT8 op) {
  return (op >= EFI_IFR_EQ_ID_VAL_OP && op <= EFI_IFR_NOT_OP) || (op >= EFI_IFR_TO_LOWER_OP && op <= EFI_IFR_MAP_OP) ||
         (op >= EFI_IFR_MATCH_OP && op <= EFI_IFR_SPAN_OP) || op == EFI_IFR_CATENATE_OP || op == EFI_IFR_SECURITY_OP || op == EFI_IFR_MATCH2_OP;
}

}  // namespace

COND_STATE GetOpcodeConditionState(CONTROL_RECORD *Control, const UINT8 *Condition, const UINT8 *Opcode) {
  (void)Control;
  if (Condition == nullptr || Opcode == nullptr || Opcode <= Condition) return COND_NONE;
  const UINT8 *expression = IfrNextOpcode(Condition, Opcode);
  if (expression == nullptr || !IfrOpcodeFits(expression, Opcode)) return COND_NONE;
  bool value = false;
  switch (expression[0]) {
    case EFI_IFR_TRUE_OP:
    case EFI_IFR_ONE_OP: value = true; break;
    case EFI_IFR_FALSE_OP:
    case EFI_IFR_ZERO_OP: value = false; break;
    default: return COND_NONE;
  }
  // The constant must be the whole expression: no further expression opcode
  // follows it.
  const UINT8 *after = IfrNextOpcode(expression, Opcode);
  if (after != nullptr && IsIfrExpressionOpcode(after[0])) return COND_NONE;
  if (!value) return COND_NONE;
  switch (Condition[0]) {
    case EFI_IFR_SUPPRESS_IF_OP:
    case EFI_IFR_DISABLE_IF_OP: return COND_SUPPRESS;
    case EFI_IFR_GRAY_OUT_IF_OP: return COND_GRAYOUT;
    default: return COND_NONE;
  }
}

UINTN EvaluateDefaultValue(CONTROL_RECORD *Control, VOID *Buffer) {
  (void)Control;
  (void)Buffer;
  return 0;
}
