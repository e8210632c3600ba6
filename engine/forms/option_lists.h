// The option list of a question: its shown options (those under no
// suppressing SUPPRESS_IF), their tokens and values.
#pragma once

#include "uefi/hii.h"
#include "uefi/ifr.h"

struct CONTROL_RECORD;

constexpr UINT16 OPTION_LIST_FIRST_CAPACITY = 10;
constexpr UINT16 OPTION_LIST_GROWTH = 10;

// The shown options of a question: new pool arrays of tokens and (when
// Values is given) values, with their count.
EFI_STATUS GetOptionList(CONTROL_RECORD *Control, EFI_HII_HANDLE *HiiHandle, UINT16 **Tokens, UINT64 **Values, UINT16 *Count,
                         UINT8 *Callback, UINT16 *QuestionId);
// The EFI_IFR_TYPE code and byte width of the first shown option.
VOID GetOptionValueType(CONTROL_RECORD *Control, UINT8 *ValueType, UINT8 *ValueWidth);
