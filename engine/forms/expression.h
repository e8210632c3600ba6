// The IFR expression evaluator: conditions, default values and the READ and
// WRITE expressions of form-map questions, evaluated against the working
// variable cache, and the question-value access they share.
//
// Every walk is bounded by the end of the form package that holds the
// opcodes: the page model registers each package copy it keeps
// (RegisterIfrPackage) and removes it before releasing the copy. Opcodes
// outside every registered package are not read.
#pragma once

#include "engine/forms/ifr_access.h"

#include "engine/forms/expr_value.h"
#include "uefi/base.h"
#include "uefi/hii.h"

struct CONTROL_RECORD;

// ---- IFR reading ----
// The length of an opcode (low 7 bits of its second byte) and its scope bit.
inline UINTN IfrLength(const UINT8 *Opcode) { return Opcode[1] & 0x7Fu; }
inline BOOLEAN IfrOpensScope(const UINT8 *Opcode) { return (Opcode[1] & 0x80u) != 0 ? TRUE : FALSE; }

// Makes the package (an EFI_HII_PACKAGE_HEADER with its length) known to the
// walkers; its end is read from the header. EFI_OUT_OF_RESOURCES when the
// list cannot grow.
EFI_STATUS RegisterIfrPackage(const VOID *FormPackage);
VOID UnregisterIfrPackage(const VOID *FormPackage);
// Forgets every registered package and releases the list.
VOID ClearIfrPackages();
// The end of the registered package that holds Opcode; null when none does.
const UINT8 *FindIfrLimit(const UINT8 *Opcode);
// Bytes from Opcode to the END that closes its scope (that END not counted;
// IncludeEnd counts it); the opcode's own length when it opens no scope.
// 0 when the walk leaves the package or meets a malformed opcode first.
UINTN IfrScopeLength(const UINT8 *Opcode, const UINT8 *Limit, BOOLEAN IncludeEnd);

// ---- Evaluation ----
// Evaluates the expression of the control's condition field, which must be
// a SUPPRESS_IF, NO_SUBMIT_IF, INCONSISTENT_IF, GRAY_OUT_IF, DISABLE_IF or
// VALUE; any other start gives a result of type EXPR_TYPE_NONE, length 0 and
// EFI_SUCCESS. Consumed is counted from the start opcode and includes the
// END that ends the expression. A failed step, two values left, a malformed
// opcode or a walk past the package end give an error status.
EFI_STATUS EvaluateExpression(CONTROL_RECORD *Control, EXPRESSION_VALUE *Result, UINTN *Consumed);
// Forgets the scratch strings evaluations made (their tokens stay in their
// packages) and the question index of the last page searched; run when the
// page model goes.
VOID ReleaseEvaluationCaches();

// Evaluates a READ or WRITE opcode's expression (FirstOpcode is the READ or
// WRITE itself). The result has type EXPR_TYPE_UNDEFINED when nothing is
// left or the expression yields UNDEFINED.
EFI_STATUS EvaluateFormMapExpression(const UINT8 *FirstOpcode, CONTROL_RECORD *Control, EXPRESSION_VALUE *Result);

// Reads a question's value from the working cache into the value bytes (the
// type is left alone, except that a string question asked through a check's
// THIS gives a STRING). The question is looked up on the page and then on
// every page of the same form set. EFI_NOT_FOUND when the page has no HII
// handle; EFI_SUCCESS with the value unchanged when no control has the id.
EFI_STATUS GetQuestionValue(UINT16 QuestionId, UINT16 PageIndex, EXPRESSION_VALUE *Value);
// Writes the value bytes into the question's storage (WriteCachedValue).
EFI_STATUS SetQuestionValue(UINT16 QuestionId, UINT16 PageIndex, const EXPRESSION_VALUE *Value);

// Compares two values: Result -1, 0 or 1. Numbers (types up to DATE) compare
// as unsigned 64-bit values; two strings by their texts in Handle's package.
// EFI_INVALID_PARAMETER for a type without a value, a string against a
// number, a zero token, or a string that cannot be fetched; Result is then 0.
EFI_STATUS CompareValues(const EXPRESSION_VALUE *A, const EXPRESSION_VALUE *B, EFI_HII_HANDLE Handle, INTN *Result);

// The first page whose form-set record has the GUID; EFI_INVALID_PARAMETER
// when none.
EFI_STATUS FindFirstPageOfFormSet(const EFI_GUID *Guid, UINT16 *PageIndex);

// For a condition opcode: its length plus the opcodes that follow up to and
// including the first at which the scope depth is back to 0 (normally the
// first expression opcode); 0 for any other opcode or a malformed walk.
UINTN GetConditionHeaderLength(const UINT8 *Opcode, const UINT8 *End = nullptr);

// The Unicode Collation protocol the string opcodes use (located once).
struct EFI_UNICODE_COLLATION_PROTOCOL;
extern EFI_UNICODE_COLLATION_PROTOCOL *gExpressionCollation;

// Nested evaluations (rules calling rules) deeper than this fail.
constexpr UINTN EXPRESSION_MAX_NESTING = 8;
