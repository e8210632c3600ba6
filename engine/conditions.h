// Condition states of controls and options: what a SUPPRESS_IF, GRAY_OUT_IF
// or DISABLE_IF around them makes of them, and defaults computed by an
// expression.
#pragma once

#include "uefi/base.h"

struct CONTROL_RECORD;

enum COND_STATE : UINT8 {
  COND_NONE = 0,
  COND_SUPPRESS = 1,
  COND_GRAYOUT = 3,
  COND_INCONSISTENT = 4,
  COND_NO_SUBMIT = 5,
};

// The state of one opcode (an option) under the condition opcode Condition.
// Conditions whose expression is a single constant (TRUE, FALSE, ONE, ZERO)
// are decided; every other condition leaves the opcode shown.
COND_STATE GetOpcodeConditionState(CONTROL_RECORD *Control, const UINT8 *Condition, const UINT8 *Opcode);

// Writes the default that the DEFAULT expression of the control computes into
// Buffer and returns its width; 0 when no value can be computed.
UINTN EvaluateDefaultValue(CONTROL_RECORD *Control, VOID *Buffer);
