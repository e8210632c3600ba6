// Condition states of controls: one state byte per control from the IFR
// conditions that enclose it and from its access class, the checks run
// before a page is left or the settings are saved, and defaults computed by
// an expression.
#pragma once

#include "uefi/base.h"

struct CONTROL_RECORD;

// Callers show COND_NONE and COND_GRAYOUT and hide the rest; only COND_NONE
// allows focus.
enum COND_STATE : UINT8 {
  COND_NONE = 0,
  COND_SUPPRESS = 1,
  COND_GRAYOUT = 3,
  COND_INCONSISTENT = 4,
  COND_NO_SUBMIT = 5,
};

// The signed-in user's level (`AccessLevel`, kept with the passwords): 1 after
// the user password, 2 after the administrator password, 0 before any sign-in.
extern UINT32 AccessLevel;

// Open scopes a condition walk keeps track of.
constexpr UINTN CONDITION_STACK_DEPTH = 50;

// Title tokens of the check boxes in the engine's own package.
constexpr UINT16 STR_INCONSISTENCY_ERROR = 76;
constexpr UINT16 STR_SUBMIT_ERROR = 77;

// The state of a control. A form-map question (flag 0x20000) first runs its
// READ, WRITE and DEFAULT-VALUE expressions, so READ refreshes its value.
UINT8 GetControlConditionState(CONTROL_RECORD *Control);
// Frees the index of condition scopes that GetControlConditionState keeps
// (run when the page model goes).
VOID ReleaseConditionIndex();
// The state of one option opcode under a condition opcode, in the control's
// form set; COND_NONE when no scratch record can be made.
UINT8 GetOpcodeConditionState(CONTROL_RECORD *Control, const UINT8 *ConditionOpcode, const UINT8 *Opcode);

// TRUE (after showing its message) when an inconsistent-if record of the page
// is true; FALSE otherwise.
BOOLEAN CheckPageInconsistency(UINT16 PageIndex);
// TRUE (after showing one message) when a no-submit record of any page is
// true; FALSE otherwise.
BOOLEAN CheckNoSubmitConditions();

// The default of a question whose DEFAULT holds an expression: the value is
// written to Output (room for 22 bytes) and its width returned; 0 when the
// question has no DEFAULT in its scope or the expression fails.
UINT16 EvaluateDefaultValue(CONTROL_RECORD *Control, UINT8 *Output);

// Releases both expression stacks and the evaluation caches and condition index (the end of a stay in setup); they grow again on use.
VOID FreeExpressionStacks();
