#include "engine/forms/expr_value.h"


#include "support/pool.h"

EXPRESSION_STACK gScopeStack = {nullptr, nullptr, nullptr};
EXPRESSION_STACK gValueStack = {nullptr, nullptr, nullptr};

UINT64 ExprU64(const EXPRESSION_VALUE *Value) {
  UINT64 n = 0;
  for (UINTN i = 0; i < 8; ++i) n |= static_cast<UINT64>(Value->Value[i]) << (8 * i);
  return n;
}

UINT16 ExprU16(const EXPRESSION_VALUE *Value) { return static_cast<UINT16>(Value->Value[0] | (Value->Value[1] << 8)); }

VOID ExprSetU64(EXPRESSION_VALUE *Value, UINT8 Type, UINT64 Number) {
  Value->Type = Type;
  for (UINTN i = 0; i < sizeof(Value->Value); ++i) Value->Value[i] = i < 8 ? static_cast<UINT8>(Number >> (8 * i)) : 0;
}

VOID ExprSetBool(EXPRESSION_VALUE *Value, BOOLEAN Flag) { ExprSetU64(Value, EFI_IFR_TYPE_BOOLEAN, Flag ? 1 : 0); }

VOID ExprSetNone(EXPRESSION_VALUE *Value, UINT8 Type) { ExprSetU64(Value, Type, 0); }

UINTN ExpressionStackDepth(const EXPRESSION_STACK *Stack) {
  return Stack->Base == nullptr ? 0 : static_cast<UINTN>(Stack->Top - Stack->Base);
}

EFI_STATUS GrowValueStack(EXPRESSION_VALUE **Base, EXPRESSION_VALUE **Top, EXPRESSION_VALUE **End) {
  const UINTN capacity = *Base == nullptr ? 0 : static_cast<UINTN>(*End - *Base);
  const UINTN used = *Base == nullptr ? 0 : static_cast<UINTN>(*Top - *Base);
  EXPRESSION_VALUE *grown = static_cast<EXPRESSION_VALUE *>(AllocZeroPool((capacity + EXPRESSION_STACK_STEP) * sizeof(EXPRESSION_VALUE)));
  if (grown == nullptr) return EFI_OUT_OF_RESOURCES;
  if (capacity != 0) __builtin_memcpy(grown, *Base, capacity * sizeof(EXPRESSION_VALUE));
  FreeAndClear(Base);
  *Base = grown;
  *Top = grown + used;
  *End = grown + capacity + EXPRESSION_STACK_STEP;
  return EFI_SUCCESS;
}

namespace {

EFI_STATUS Push(EXPRESSION_STACK *stack, const EXPRESSION_VALUE *value) {
  if (stack->Top == stack->End) {
    EFI_STATUS status = GrowValueStack(&stack->Base, &stack->Top, &stack->End);
    if (EFI_ERROR(status)) return status;
  }
  *stack->Top = *value;
  ++stack->Top;
  return EFI_SUCCESS;
}

EFI_STATUS Pop(EXPRESSION_STACK *stack, EXPRESSION_VALUE *value) {
  if (stack->Top == stack->Base) return EFI_ACCESS_DENIED;
  --stack->Top;
  *value = *stack->Top;
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS PushScope(UINT8 Opcode) {
  EXPRESSION_VALUE entry;
  ExprSetU64(&entry, EFI_IFR_TYPE_NUM_SIZE_8, Opcode);
  return Push(&gScopeStack, &entry);
}

EFI_STATUS PopScope(UINT8 *Opcode) {
  EXPRESSION_VALUE entry;
  EFI_STATUS status = Pop(&gScopeStack, &entry);
  *Opcode = EFI_ERROR(status) ? 0 : entry.Value[0];
  return status;
}

EFI_STATUS PushExpressionValue(const EXPRESSION_VALUE *Value) { return Push(&gValueStack, Value); }

EFI_STATUS PopExpressionValue(EXPRESSION_VALUE *Value) { return Pop(&gValueStack, Value); }
