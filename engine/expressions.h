// IFR expressions: the parts of the expression walker that the page model needs.
#pragma once

#include "uefi/base.h"

// For SUPPRESS_IF, NO_SUBMIT_IF, INCONSISTENT_IF, GRAY_OUT_IF and DISABLE_IF:
// the opcode's length plus the lengths of the opcodes after it up to and
// including the first at which the scope depth is back to 0 (normally the
// first expression opcode); 0 for other opcodes and when the walk leaves End
// (null: the opcode's IFR region).
UINTN GetConditionHeaderLength(const UINT8 *Opcode, const UINT8 *End = nullptr);
