// Small services over the page model: how a variable is stored, which
// variable a control's leading condition tests, the special kind the setup
// data gives a control through that condition, the width of a control's
// value, a private copy of a control's opcodes, and two calls into a form
// set's driver.
#pragma once

#include "uefi/hii.h"

struct CONTROL_RECORD;
struct VARIABLE_RECORD;

constexpr UINT16 NO_SPECIAL_KIND = 0xFFFE;
// Room that CloneControlOpcodes leaves per dynamic ONE_OF_OPTION.
constexpr UINTN CLONED_OPTION_SIZE = 28;

// TRUE for a plain NVRAM variable; the others are varstores reached through
// HII configuration routing.
BOOLEAN IsEfiVariable(UINT32 Index, const VARIABLE_RECORD *Record);

UINT32 GetConditionVariableIndex(const CONTROL_RECORD *Control);
// The EQ_ID opcode of the first condition of the control's nest that tests a
// variable of the special-control table; *Entry (when given) receives that
// table's record.
const UINT8 *FindSpecialCondition(const CONTROL_RECORD *Control, UINT32 *VariableIndex, const VARIABLE_RECORD **Entry);
UINT16 GetSpecialControlKind(const CONTROL_RECORD *Control, const VARIABLE_RECORD **Entry);
UINT16 GetControlDataWidth(const CONTROL_RECORD *Control);

// Copies the control's conditions and opcode into a new pool block with room
// for OptionCount dynamic options and their END, and points the control at
// the copy. The block is an IFR region until ReleaseClonedOpcodes.
UINT8 *CloneControlOpcodes(UINTN OptionCount, CONTROL_RECORD *Control);
// Releases a block from CloneControlOpcodes.
VOID ReleaseClonedOpcodes(UINT8 **Block);

EFI_STATUS RouteActionConfig(const CONTROL_RECORD *Control);
EFI_STATUS SendQuestionCallback(EFI_HII_HANDLE HiiHandle, UINT16 QuestionId, UINT64 Value);
