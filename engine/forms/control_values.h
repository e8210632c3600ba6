// Control values where they really live (variable cache, NVRAM or HII
// varstore, real-time clock, wake-up timer).
#pragma once

#include "uefi/base.h"

struct CONTROL_RECORD;

// Re-reads the control's value from its store into the working cache;
// EFI_UNSUPPORTED for control types without a stored value.
EFI_STATUS ReloadControlFromStore(CONTROL_RECORD *Control);

// TRUE when a password question keeps its text encoded.
BOOLEAN IsEncodedPassword(CONTROL_RECORD *Control);

// Where a DATE or TIME control keeps its value (bits 0x30 of its flags:
// 0x00 the varstore, 0x10 the clock, 0x20 the wake-up timer, 0x30 nothing).
UINT8 DateTimeStorageKind(const CONTROL_RECORD *Control);

// The value of a DATE or TIME control from its store, as an EFI_TIME. For the
// varstore only the date or the time fields are set; the others keep what
// the caller put there.
EFI_STATUS ReadDateTimeValue(CONTROL_RECORD *Control, EFI_TIME *Time);
// Writes a DATE or TIME control's value to its store. A varstore date or
// time is first brought into range, field by field (the stored value, then
// the first month or day, or 0, take the place of a field out of range).
EFI_STATUS WriteDateTimeValue(CONTROL_RECORD *Control, const EFI_TIME *Time);

// The position of the question QuestionId in the page's control list.
EFI_STATUS FindQuestionOnPage(UINT16 PageIndex, UINT16 QuestionId, UINT16 *ControlIndex);

// Day of the week of Time's year, month and day: 0 Sunday to 6 Saturday.
UINTN DayOfWeek(const EFI_TIME *Time);
