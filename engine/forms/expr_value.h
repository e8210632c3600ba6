// Expression values and the two stacks of the IFR walkers: the scope stack,
// which tracks open IFR scopes by their opcode byte, and the value stack on
// which expressions are computed in postfix order.
#pragma once

#include "uefi/base.h"
#include "uefi/ifr.h"

// The type codes of EFI_IFR_TYPE_VALUE, and two of the evaluator's own.
constexpr UINT8 EXPR_TYPE_NONE = EFI_IFR_TYPE_OTHER;           // no value (main evaluator)
constexpr UINT8 EXPR_TYPE_UNDEFINED = EFI_IFR_TYPE_UNDEFINED;  // no value (form-map evaluator)

// One type byte followed by the 22 value bytes of EFI_IFR_TYPE_VALUE, packed.
// Numbers sit little-endian in the leading bytes, a boolean in the first byte,
// a string token in the first two.
struct EXPRESSION_VALUE {
  UINT8 Type;
  UINT8 Value[22];
};
static_assert(sizeof(EXPRESSION_VALUE) == 23);
static_assert(alignof(EXPRESSION_VALUE) == 1);

// Value accessors (the value bytes have no alignment).
UINT64 ExprU64(const EXPRESSION_VALUE *Value);
UINT16 ExprU16(const EXPRESSION_VALUE *Value);
VOID ExprSetU64(EXPRESSION_VALUE *Value, UINT8 Type, UINT64 Number);
VOID ExprSetBool(EXPRESSION_VALUE *Value, BOOLEAN Flag);
VOID ExprSetNone(EXPRESSION_VALUE *Value, UINT8 Type);

// A stack of contiguous records: base, end of the allocated space, and top
// (the next free entry). Never used: all three null.
struct EXPRESSION_STACK {
  EXPRESSION_VALUE *Base;
  EXPRESSION_VALUE *End;
  EXPRESSION_VALUE *Top;
};

// The two stacks; they live for the life of the driver and only grow.
extern EXPRESSION_STACK gScopeStack;
extern EXPRESSION_STACK gValueStack;

// Entries a stack grows by (and starts with).
constexpr UINTN EXPRESSION_STACK_STEP = 100;

// Moves the stack to a block with room for its capacity plus 100 entries,
// keeping every entry and the top's index. EFI_OUT_OF_RESOURCES keeps the
// old stack.
EFI_STATUS GrowValueStack(EXPRESSION_VALUE **Base, EXPRESSION_VALUE **Top, EXPRESSION_VALUE **End);

EFI_STATUS PushScope(UINT8 Opcode);
// EFI_ACCESS_DENIED (and opcode 0) on an empty stack.
EFI_STATUS PopScope(UINT8 *Opcode);
EFI_STATUS PushExpressionValue(const EXPRESSION_VALUE *Value);
// EFI_ACCESS_DENIED on an empty stack; the output is then not written.
EFI_STATUS PopExpressionValue(EXPRESSION_VALUE *Value);

// Entries on a stack.
UINTN ExpressionStackDepth(const EXPRESSION_STACK *Stack);

