// The text browser's value controls: one-of (ONE_OF, CHECKBOX and the setup
// data's pop-up lists) and ordered list, edit box and numeric, date and time.
// Each draws its prompt and value into the screen buffer and handles its
// actions; a committed value goes to the owner as a CALLBACK_VALUE record and,
// for a question with a driver callback, to the driver.
#pragma once

#include "engine/browser/browser_object.h"
#include "engine/browser/popup_list.h"

// The text layout's columns: a control's prompt column (its value column
// starts behind it), the indent of controls in their frame and the cells kept
// free in front of a value when a height is computed.
constexpr UINT8 TEXT_CONTROL_INDENT = 2;
constexpr UINT8 TEXT_VALUE_INDENT = 2;
UINT8 TextValueColumn();

// Draws a control's prompt into Cells cells at (Column, Row): cut to one line
// when Height is below 2, else word-wrapped over Height lines. A null prompt
// draws a blank.
VOID DrawControlPrompt(UINTN Column, UINTN Row, UINTN Cells, UINTN Height, const CHAR16 *Prompt, UINT8 Attribute);
// The prompt text of a control's opcode (a new pool string or null).
CHAR16 *ControlPromptText(const BROWSER_CONTROL *Control);
// Hands Record to the control's owner (when a callback is set).
VOID ReportToOwner(BROWSER_CONTROL *Control, CALLBACK_RECORD *Record);
// A CALLBACK_VALUE record of the control's question.
CALLBACK_RECORD ValueRecord(const BROWSER_CONTROL *Control, UINT32 Size, VOID *Value);

// --- One-of and ordered list -----------------------------------------------

struct ONE_OF_ITEM {
  UINT16 Token;
  UINT64 Value;
};

struct ONE_OF_CONTROL {
  BROWSER_CONTROL Base;
  UINT16 PromptToken;
  UINT8 PromptFocused;
  UINT8 PromptNormal;
  UINT8 ValueColumn;
  UINT8 HighlightForeground;
  UINT8 HighlightBackground;
  UINT8 ValueForeground;
  POPUP_LIST *Popup;
  UINT8 PopupClosed;
  EFI_HII_HANDLE OptionHandle;
  UINT16 Selected;
  UINT16 Count;
  UINT8 DriverCallback;
  UINT16 QuestionId;
  ONE_OF_ITEM *Items;
  UINT8 RefreshCountdown;
};

extern const BROWSER_METHODS OneOfControlMethods;
extern const BROWSER_METHODS OrderedListControlMethods;

// Set by a one-of's pop-up when it closed with a choice.
extern UINT8 OneOfChoiceMade;
// Set while an ordered-list entry is being dragged.
extern UINT8 OrderedListDragging;

// Selects the option that the cached value names (see the one-of's Draw):
// the standard default when the value is no option, else the option with the
// smallest value; the chosen fallback is written to the cache.
VOID SelectCurrentOption(ONE_OF_CONTROL *OneOf);
// Reports the selected option (and calls the driver for a callback question).
// The control afterwards: found again on the page after a driver callback
// (null when the driver's rebuild of the page took it away).
ONE_OF_CONTROL *ReportOneOf(ONE_OF_CONTROL *OneOf);
// Reports the ordered list's entries in their order.
VOID ReportOrderedList(ONE_OF_CONTROL *List);
// Swaps the selected entry with its neighbour above (Up) or below;
// EFI_NOT_FOUND at the end of the list.
EFI_STATUS MoveOrderedItem(ONE_OF_CONTROL *List, BOOLEAN Up);

// --- Edit box and numeric --------------------------------------------------

struct EDIT_BOX_CONTROL {
  BROWSER_CONTROL Base;
  CHAR16 *Text;
  CHAR16 *Undo;
  UINT16 ValueColumn;
  UINT16 MaxLength;
  UINT16 FieldWidth;
  UINT8 PromptFocused;
  UINT8 PromptNormal;
  UINT8 FieldForeground;
  UINT8 FieldFocusedBackground;
  UINT8 FieldTypingForeground;
  UINT8 FieldNormalForeground;
  CHAR16 Mask;
};

enum NUMERIC_BASE : UINT8 {
  NUMERIC_BASE_UNSIGNED = 10,
  NUMERIC_BASE_HEX = 16,
  NUMERIC_BASE_SIGNED = 32,
};

struct NUMERIC_CONTROL {
  EDIT_BOX_CONTROL Edit;
  UINT8 Base;
  UINT64 Minimum;
  UINT64 Maximum;
  UINT64 Value;
  UINT64 Step;
  UINT8 RefreshCountdown;
  UINT8 ValueWidth;
};

extern const BROWSER_METHODS EditBoxControlMethods;
// Not const: the start of a stay in setup replaces its Draw and HandleAction.
extern BROWSER_METHODS NumericControlMethods;
extern const BROWSER_METHODS NumericControlOwnMethods;

// TRUE when Value lies within [Minimum, Maximum] of the numeric, compared as
// signed numbers of its width for the signed base, else as unsigned 64-bit.
BOOLEAN NumericInRange(const NUMERIC_CONTROL *Numeric, UINT64 Value);
// Formats Value in the numeric's base into its text.
VOID FormatNumericValue(NUMERIC_CONTROL *Numeric, UINT64 Value);

// --- Date and time ---------------------------------------------------------

enum DATE_TIME_FIELD : UINT8 {
  DATE_FIELD_MONTH = 0,
  DATE_FIELD_DAY = 1,
  DATE_FIELD_YEAR = 2,
  TIME_FIELD_HOUR = 0,
  TIME_FIELD_MINUTE = 1,
  TIME_FIELD_SECOND = 2,
};

struct DATE_TIME_CONTROL {
  BROWSER_CONTROL Base;
  UINT8 PromptFocused;
  UINT8 PromptNormal;
  UINT8 FieldForeground;
  UINT8 FieldBackground;
  UINT8 ValueForeground;
  UINT8 Background;
  UINT8 ValueColumn;
  UINT8 Field;
  UINT16 EntryLow;
  UINT16 EntryHigh;
  UINT8 RefreshCountdown;
  EFI_TIME Value;  // the date's working value; the time's, while it is read
};

// Digits typed so far: the date's up to four and the time's up to two, each
// with its terminator.
constexpr UINTN DATE_DIGIT_CHARS = 5;
constexpr UINTN TIME_DIGIT_CHARS = 3;
extern CHAR16 DateDigits[DATE_DIGIT_CHARS];
extern CHAR16 TimeDigits[TIME_DIGIT_CHARS];

// Not const: the start of a stay in setup replaces some of their slots.
extern BROWSER_METHODS DateControlMethods;
extern BROWSER_METHODS TimeControlMethods;

VOID StepDateUp(DATE_TIME_CONTROL *Date);
VOID StepDateDown(DATE_TIME_CONTROL *Date);
VOID StepTimeUp(DATE_TIME_CONTROL *Time);
VOID StepTimeDown(DATE_TIME_CONTROL *Time);
VOID CommitDateEdit(DATE_TIME_CONTROL *Date);
VOID CommitTimeEdit(DATE_TIME_CONTROL *Time);
EFI_STATUS EditDateField(DATE_TIME_CONTROL *Date, INPUT_ACTION *Action);
EFI_STATUS EditTimeField(DATE_TIME_CONTROL *Time, INPUT_ACTION *Action);

// The replacement slots, and the start-of-setup handler that installs them:
// the date and the numeric draw nothing of their own after it (the front end
// draws them), the numeric only refreshes, the date and time edit by digits.
EFI_STATUS DateHandleAction(VOID *Object, INPUT_ACTION *Action);
EFI_STATUS TimeHandleAction(VOID *Object, INPUT_ACTION *Action);
EFI_STATUS NumericHandleAction(VOID *Object, INPUT_ACTION *Action);
VOID PatchDateTimeNumericClasses();
