// DATE_CONTROL and TIME_CONTROL, their digit-by-digit editing and the
// start-of-setup patch of the date, time and numeric classes.
#include "engine/forms/callbacks.h"
#include "engine/forms/conditions.h"
#include "engine/forms/control_values.h"
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/browser/browser_app.h"
#include "engine/browser/popup_window.h"
#include "engine/screen.h"
#include "engine/browser/value_controls.h"
#include "support/debug_trace.h"
#include "support/format.h"
#include "support/pool.h"
#include "uefi/ifr.h"

// One buffer serves all date controls and one all time controls, so a buffer's text belongs to the
// control whose Editing flag is set. The draw code reads it for the current field only, and the
// commit code turns it back into a number.
CHAR16 DateDigits[DATE_DIGIT_CHARS] = {};
CHAR16 TimeDigits[TIME_DIGIT_CHARS] = {};

namespace {

// "Sunday" to "Saturday" in the engine's package.
constexpr UINT16 WEEKDAY_TOKENS[] = {60, 61, 62, 63, 64, 65, 66, 0xFFFF};

DATE_TIME_CONTROL *Self(VOID *Object) { return static_cast<DATE_TIME_CONTROL *>(Object); }
// The refresh interval sits in the second byte of Flags, in the units of the tick actions. Zero
// means that the control is not refreshed.
UINT8 RefreshByte(const BROWSER_CONTROL &c) { return static_cast<UINT8>((c.Control.Flags & CONTROL_FLAG_REFRESH_MASK) >> 8); }
BOOLEAN IsDate(const DATE_TIME_CONTROL *d) { return d->Base.Control.Type == CONTROL_TYPE_DATE; }
EFI_HII_HANDLE EnginePackage() { return reinterpret_cast<EFI_HII_HANDLE>(~UINTN(0)); }

// A Field that is neither hour nor minute counts as the second, just as the default cases of the
// step and commit functions treat it.
UINTN TimeFieldValue(const EFI_TIME &t, UINT8 Field) {
  return Field == TIME_FIELD_HOUR ? t.Hour : Field == TIME_FIELD_MINUTE ? t.Minute : t.Second;
}
UINTN DateFieldValue(const EFI_TIME &t, UINT8 Field) {
  return Field == DATE_FIELD_MONTH ? t.Month : Field == DATE_FIELD_DAY ? t.Day : t.Year;
}

// A sub-field's value in its digit buffer: the time's and the date's month
// and day as their last two digits, the year as its last four, so that a
// stored value of any size fits the buffer.
// A step shows the new value in full (two digits, or the year's four).
VOID PutTimeDigits(UINTN Value, BOOLEAN Step) {
  // The remainder keeps the text to two digits, which ShiftIn and the two-cell field rely on: a
  // stored 123 becomes "23". A value of 7 gives "07" after a step and "7" when typing starts.
  FormatText(TimeDigits, TIME_DIGIT_CHARS, Step ? u"%02d" : u"%d", static_cast<INT32>(Value % 100));
}
VOID PutDateDigits(UINT8 Field, UINTN Value, BOOLEAN Step) {
  if (Field == DATE_FIELD_YEAR) FormatText(DateDigits, DATE_DIGIT_CHARS, u"%04d", static_cast<INT32>(Value % 10000));
  else FormatText(DateDigits, DATE_DIGIT_CHARS, Step ? u"%02d" : u"%d", static_cast<INT32>(Value % 100));
}

// Keeps the last Keep characters of Buffer and appends Ch.
VOID ShiftIn(CHAR16 *Buffer, UINTN Keep, CHAR16 Ch) {
  // Makes typed digits push older ones out to the left. With Keep 1, "12" and then '5' gives "25";
  // with Keep 3, "2024" and then '5' gives "0245". The result has at most Keep + 1 characters, so
  // Buffer needs room for Keep + 2 with the terminator.
  UINTN length = 0;
  while (Buffer[length] != 0) ++length;
  const UINTN from = length > Keep ? length - Keep : 0;
  UINTN k = 0;
  // Copying forwards within the same buffer works because the read index is never behind the write
  // index.
  for (UINTN i = from; i < length; ++i) Buffer[k++] = Buffer[i];
  Buffer[k++] = Ch;
  Buffer[k] = 0;
}

// EntryLow is the lower bound that StepTimeDown wraps at; 0 lets a field count all the way down to
// 0.
VOID ResetEntryPositions(DATE_TIME_CONTROL *d) {
  d->EntryLow = 0;
  d->EntryHigh = 0xFFFF;
}

// Counts ticks and reloads the value when the countdown reaches zero. With an interval of 3, the
// first two ticks answer EFI_UNSUPPORTED and the third reloads and starts again at 3.
EFI_STATUS RefreshTick(DATE_TIME_CONTROL *d) {
  const UINT8 interval = RefreshByte(d->Base);
  // An open edit or a page control that owns the input stops the countdown as well as the reload,
  // so counting resumes from where it stood.
  if (d->Base.Editing || interval == 0 || CurrentPageControlOwnsInput()) return EFI_UNSUPPORTED;
  if (d->RefreshCountdown > 0) --d->RefreshCountdown;
  if (d->RefreshCountdown != 0) return EFI_UNSUPPORTED;
  d->RefreshCountdown = interval;
  return ReloadControlFromStore(&d->Base.Control);
}

// The table is stored by pointer, not copied, so a slot changed later by
// PatchDateTimeNumericClasses also takes effect for controls that already exist.
EFI_STATUS DateTimeCreate(VOID **Object, BROWSER_METHODS *Methods) {
  return CreateDerived(Object, sizeof(DATE_TIME_CONTROL), &BrowserControlMethods, Methods);
}
EFI_STATUS DateCreate(VOID **Object) { return DateTimeCreate(Object, &DateControlMethods); }
EFI_STATUS TimeCreate(VOID **Object) { return DateTimeCreate(Object, &TimeControlMethods); }
EFI_STATUS DateTimeDestroy(VOID *Object, BOOLEAN Free) { return BrowserControlMethods.Destroy(Object, Free); }

EFI_STATUS DateTimeInitialize(VOID *Object, VOID *Data) {
  // Must run first: it copies the record into Base.Control, and the help token and refresh
  // interval below are read from that copy.
  EFI_STATUS status = BrowserControlMethods.Initialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  DATE_TIME_CONTROL *d = Self(Object);
  // Opcode holds the address of the question's opcode as an integer. The help token is stored in
  // the control's copy, so the caller's record is not changed.
  d->Base.Control.HelpToken = GetIfrHelp(reinterpret_cast<const UINT8 *>(static_cast<UINTN>(d->Base.Control.Opcode)));
  d->Field = 0;
  d->Base.Focused = 0;
  d->Base.Editing = 0;
  d->RefreshCountdown = RefreshByte(d->Base);
  d->ValueColumn = TextValueColumn();
  // Colours are looked up once and kept, so a ColorSchemeOverride that is set during
  // initialization stays in effect for this control's later draws.
  d->PromptFocused = ColorSchemeEntry(10);
  d->PromptNormal = ColorSchemeEntry(11);
  d->ValueForeground = ColorSchemeEntry(8);
  d->Background = ColorSchemeEntry(7);
  // In a text attribute the high four bits are the background and the low four the foreground.
  // Masking the two entries lets DrawPromptPart join them with a plain OR.
  d->FieldBackground = ColorSchemeEntry(5) & 0xF0;
  d->FieldForeground = ColorSchemeEntry(6) & 0x0F;
  ResetEntryPositions(d);
  return EFI_SUCCESS;
}

EFI_STATUS DateTimeSetFocus(VOID *Object, VOID *Argument) {
  DATE_TIME_CONTROL *d = Self(Object);
  const UINT8 focus = Argument != nullptr ? 1 : 0;
  // Refused before anything is changed, so the control keeps its earlier focus and field. Dropping
  // the focus skips this test and works in any condition state.
  if (focus && ControlConditionState(&d->Base) != COND_NONE) return EFI_UNSUPPORTED;
  // Setting the same focus again keeps the current field; only a real change returns to the first
  // one.
  if (focus != d->Base.Focused) {
    d->Base.Focused = focus;
    d->Field = 0;
    if (!IsDate(d)) ResetEntryPositions(d);
  }
  return EFI_SUCCESS;
}

// Prompt and colours; EFI_UNSUPPORTED when hidden, 3 when greyed.
EFI_STATUS DrawPromptPart(DATE_TIME_CONTROL *d, UINT8 *Value, UINT8 *Highlight) {
  BROWSER_CONTROL &c = d->Base;
  const UINT8 state = ControlConditionState(&c);
  if (state != COND_NONE && state != COND_GRAYOUT) return EFI_UNSUPPORTED;
  const BOOLEAN grey = state == COND_GRAYOUT;
  // Grey replaces the foreground whether or not the control is focused. The highlight then equals
  // the plain value colour, so a greyed control shows no current field.
  const UINT8 prompt = static_cast<UINT8>((grey ? 0x08 : (c.Focused ? d->PromptFocused : d->PromptNormal)) | d->Background);
  *Value = static_cast<UINT8>((grey ? 0x08 : d->ValueForeground) | d->Background);
  *Highlight = grey ? *Value : static_cast<UINT8>(d->FieldForeground | d->FieldBackground);
  CHAR16 *text = ControlPromptText(&c);
  DrawControlPrompt(c.Column, c.Row, d->ValueColumn, c.Height, text != nullptr ? text : u" ", prompt);
  FreeAndClear(&text);
  // The value 3 lacks the high bit that EFI_ERROR tests, so the draw functions go on to draw the
  // value and return 3 to their caller. A hidden control returns a real error and they stop.
  return grey ? EFI_STATUS(3) : EFI_SUCCESS;
}

VOID DrawField(DATE_TIME_CONTROL *d, UINTN Column, UINT8 Field, const CHAR16 *Text, UINT8 Value, UINT8 Highlight) {
  const BOOLEAN current = d->Base.Focused && d->Field == Field;
  DrawString(Column, d->Base.Row, Text, current ? Highlight : Value);
}

EFI_STATUS TimeDraw(VOID *Object) {
  DATE_TIME_CONTROL *d = Self(Object);
  BROWSER_CONTROL &c = d->Base;
  // Skipped during an edit, since a fresh read would overwrite the working value that the edit
  // started from.
  if (!c.Editing) (VOID)ReadDateTimeValue(&c.Control, &d->Value);  // an unreadable clock shows the last value
  UINT8 value = 0, highlight = 0;
  EFI_STATUS status = DrawPromptPart(d, &value, &highlight);
  if (EFI_ERROR(status)) return status;
  const UINTN x = c.Column + d->ValueColumn;
  // The empty frame goes first and the digits are drawn over its blanks. Fields start at offsets
  // 1, 4 and 7, which is 1 + 3 * f.
  DrawString(x, c.Row, u"[  :  :  ]", value);
  for (UINT8 f = 0; f < 3; ++f) {
    CHAR16 digits[3];
    // The field being edited shows the raw typed text, which may be a single digit or out of
    // range; the other two are formatted from Value.
    const CHAR16 *text = c.Editing && d->Field == f ? TimeDigits : FormatTwoDigits(TimeFieldValue(d->Value, f), digits);
    DrawField(d, x + 1 + 3u * f, f, text, value, highlight);
  }
  MarkScreenRowsDirty(c.Row, c.Row);
  return status;
}

EFI_STATUS DateDraw(VOID *Object) {
  DATE_TIME_CONTROL *d = Self(Object);
  BROWSER_CONTROL &c = d->Base;
  if (!c.Editing) (VOID)ReadDateTimeValue(&c.Control, &d->Value);  // an unreadable date shows the last value
  UINT8 value = 0, highlight = 0;
  EFI_STATUS status = DrawPromptPart(d, &value, &highlight);
  if (EFI_ERROR(status)) return status;
  // The name is allocated and shown may point into it, so it is freed only after the last use. The
  // early return above comes before the allocation and has nothing to release.
  CHAR16 *name = GetHiiString(EnginePackage(), WEEKDAY_TOKENS[DayOfWeek(&d->Value)], nullptr);
  const CHAR16 *shown = name != nullptr ? name : u" ";
  // Field positions depend on the width of the weekday name. For a name 6 cells wide, month, day
  // and year start at offsets 8, 11 and 14, in the gaps left by the frame string.
  const UINTN n = TextCells(shown);
  const UINTN x = c.Column + d->ValueColumn;
  CHAR16 frame[48];
  FormatText(frame, 48, u"[%s   /  /    ]", shown);
  DrawString(x, c.Row, frame, value);
  CHAR16 month[3], day[3], year[8];
  FormatTwoDigits(d->Value.Month, month);
  FormatTwoDigits(d->Value.Day, day);
  // Pads short years to fill the four cells of the frame: 5 is shown as "0005".
  FormatText(year, 8, d->Value.Year < 1000 ? u"%04d" : u"%d", static_cast<INT32>(d->Value.Year));
  DrawField(d, x + n + 2, DATE_FIELD_MONTH, c.Editing && d->Field == DATE_FIELD_MONTH ? DateDigits : month, value, highlight);
  DrawField(d, x + n + 5, DATE_FIELD_DAY, c.Editing && d->Field == DATE_FIELD_DAY ? DateDigits : day, value, highlight);
  DrawField(d, x + n + 8, DATE_FIELD_YEAR, c.Editing && d->Field == DATE_FIELD_YEAR ? DateDigits : year, value, highlight);
  FreeAndClear(&name);
  MarkScreenRowsDirty(c.Row, c.Row);
  return status;
}

EFI_STATUS DateTimeGetHeight(VOID *Object, VOID *Frame, UINT16 *Height) {
  if (Height == nullptr) return EFI_INVALID_PARAMETER;
  DATE_TIME_CONTROL *d = Self(Object);
  CHAR16 *prompt = ControlPromptText(&d->Base);
  const UINTN left = FrameLeftColumn(Frame, 0) + TEXT_VALUE_INDENT;
  // The prompt may fill the space between the indented left edge and the value column: value
  // column 30 and left 4 give 26 cells. If the value column is not to the right of left, its own
  // number serves as the width, which avoids an unsigned underflow.
  const UINTN width = d->ValueColumn > left ? d->ValueColumn - left : d->ValueColumn;
  // Stays 0 when there is no prompt or no width to wrap to; the control then still takes one row,
  // because its value needs it.
  UINTN lines = 0;
  CHAR16 *wrapped = prompt != nullptr && width != 0 ? WrapText(prompt, width, &lines) : nullptr;
  FreeAndClear(&wrapped);
  FreeAndClear(&prompt);
  *Height = static_cast<UINT16>(lines == 0 ? 1 : lines);
  return EFI_SUCCESS;
}

// The action code of a key, or of a double click; 0 for other pointer events.
UINT32 EditCode(INPUT_ACTION *Action) {
  const UINT32 code = MapAction(Action);
  // A pointer event counts only when it maps to Enter, which moves to the next field like the key
  // does.
  if (Action->Kind == INPUT_ACTION_POINTER) return code == ACTION_ENTER ? code : ACTION_NONE;
  return code;
}

// Tells the driver about a new value, but only for a question flagged for callbacks whose storage
// kind is QF_TIME_STORAGE_NORMAL. The callback's status goes no further than the trace, so it
// cannot undo the write.
VOID InvokeIfVarstore(DATE_TIME_CONTROL *d) {
  if ((d->Base.Control.Flags & CONTROL_FLAG_CALLBACK) == 0 || DateTimeStorageKind(&d->Base.Control) != QF_TIME_STORAGE_NORMAL) return;
  EFI_STATUS status = InvokeControlCallback(&d->Base.Control, d->Base.Control.QuestionId, 0, ENGINE_ACTION_CHANGING);
  if (status != EFI_UNSUPPORTED) TraceFailure("A date or time's driver callback", status);
}

// Traces a failure and also returns it, because the commit functions run the driver callback only
// after a successful write.
EFI_STATUS WriteValue(DATE_TIME_CONTROL *d) {
  EFI_STATUS status = WriteDateTimeValue(&d->Base.Control, &d->Value);
  if (EFI_ERROR(status)) TraceFailure("Writing a date or time", status);
  return status;
}

// Unlike the inherited version, this stores no owner or callback; date and time changes go
// directly to WriteDateTimeValue.
EFI_STATUS DateTimeNoCallback(VOID *, VOID *, BROWSER_CALLBACK, VOID *) { return EFI_UNSUPPORTED; }
EFI_STATUS Unsupported1(VOID *) { return EFI_UNSUPPORTED; }
EFI_STATUS NoSpecial(VOID *, UINTN, VOID *) { return EFI_UNSUPPORTED; }

}  // namespace

// Starts from the stored value, so digits still in the buffer are ignored unless they were
// committed first. Fields wrap without a carry: minute 59 becomes 0 and the hour stays. An hour
// past 23 also becomes 0.
VOID StepTimeUp(DATE_TIME_CONTROL *Time) {
  EFI_TIME &t = Time->Value;
  (VOID)ReadDateTimeValue(&Time->Base.Control, &t);  // an unreadable value steps the last one
  switch (Time->Field) {
    case TIME_FIELD_HOUR: t.Hour = static_cast<UINT8>(t.Hour < 23 ? t.Hour + 1 : 0); break;
    case TIME_FIELD_MINUTE: t.Minute = static_cast<UINT8>(t.Minute < 59 ? t.Minute + 1 : 0); break;
    default: t.Second = static_cast<UINT8>(t.Second < 59 ? t.Second + 1 : 0); break;
  }
  (VOID)WriteValue(Time);  // traced there
  // The caller turns Editing on after a step, and the draw code then takes this field from the
  // buffer, so the buffer must hold the new value.
  PutTimeDigits(TimeFieldValue(t, Time->Field), TRUE);
}

VOID StepTimeDown(DATE_TIME_CONTROL *Time) {
  EFI_TIME &t = Time->Value;
  (VOID)ReadDateTimeValue(&Time->Base.Control, &t);  // an unreadable value steps the last one
  const UINTN low = Time->EntryLow;
  // With low at 0, 5 becomes 4, 1 becomes 0, and 0 wraps to 23 for hours or 59 for minutes and
  // seconds.
  auto down = [low](UINT8 v, UINT8 wrap) { return static_cast<UINT8>(v > low && v != 0 ? v - 1 : wrap); };
  switch (Time->Field) {
    case TIME_FIELD_HOUR: t.Hour = down(t.Hour, 23); break;
    case TIME_FIELD_MINUTE: t.Minute = down(t.Minute, 59); break;
    default: t.Second = down(t.Second, 59); break;
  }
  (VOID)WriteValue(Time);  // traced there
  PutTimeDigits(TimeFieldValue(t, Time->Field), TRUE);
}

VOID StepDateUp(DATE_TIME_CONTROL *Date) {
  EFI_TIME &t = Date->Value;
  (VOID)ReadDateTimeValue(&Date->Base.Control, &t);  // an unreadable value steps the last one
  switch (Date->Field) {
    case DATE_FIELD_MONTH: t.Month = static_cast<UINT8>(t.Month > 11 ? 1 : t.Month + 1); break;
    // Wraps at 31 whatever the month; a day that the month lacks is left for the write to refuse.
    case DATE_FIELD_DAY: t.Day = static_cast<UINT8>(t.Day > 30 ? 1 : t.Day + 1); break;
    default: t.Year = static_cast<UINT16>(t.Year + 1 > 9999 ? 0 : t.Year + 1); break;
  }
  // A clock that refuses the date gets the first of the month, then the
  // year before.
  if (EFI_ERROR(WriteDateTimeValue(&Date->Base.Control, &t))) {
    // Stepping the month from 31 January gives 31 February; once that is refused, 1 February is
    // tried.
    t.Day = 1;
    if (EFI_ERROR(WriteDateTimeValue(&Date->Base.Control, &t))) {
      t.Year = static_cast<UINT16>(t.Year - 1);
      (VOID)WriteValue(Date);  // traced there
    }
  }
  // Formatted after the fallbacks, so the buffer shows the date last tried and not the first
  // attempt.
  PutDateDigits(Date->Field, DateFieldValue(t, Date->Field), TRUE);
}

VOID StepDateDown(DATE_TIME_CONTROL *Date) {
  EFI_TIME &t = Date->Value;
  (VOID)ReadDateTimeValue(&Date->Base.Control, &t);  // an unreadable value steps the last one
  switch (Date->Field) {
    case DATE_FIELD_MONTH: t.Month = static_cast<UINT8>(t.Month < 2 ? 12 : t.Month - 1); break;
    // Day 1 goes to 31 in every month; in April, a refused 31 is then lowered to 30 by the loop
    // below.
    case DATE_FIELD_DAY: t.Day = static_cast<UINT8>(t.Day < 2 ? 31 : t.Day - 1); break;
    default: t.Year = static_cast<UINT16>(t.Year == 0 ? 9999 : t.Year - 1); break;
  }
  // A clock that refuses the date gets an earlier day of the month, then the
  // year after.
  EFI_STATUS status = WriteDateTimeValue(&Date->Base.Control, &t);
  // Tries at most three earlier days and ends at 28, which every month has. From 31 March, a month
  // down gives 31 February, then 30, 29 and 28 until a write succeeds.
  while (EFI_ERROR(status) && t.Day >= 29) {
    t.Day = static_cast<UINT8>(t.Day - 1);
    status = WriteDateTimeValue(&Date->Base.Control, &t);
  }
  if (EFI_ERROR(status)) {
    // Reached when the day was not the cause of the refusal, so the year is moved back up, for
    // example from a refused 1899 to 1900.
    t.Year = static_cast<UINT16>(t.Year + 1);
    (VOID)WriteValue(Date);  // traced there
  }
  PutDateDigits(Date->Field, DateFieldValue(t, Date->Field), TRUE);
}

VOID CommitDateEdit(DATE_TIME_CONTROL *Date) {
  // Lets the key handlers call this before each field change without testing for an open edit
  // themselves.
  if (!Date->Base.Editing) return;
  const UINT64 number = StrToNumber(DateDigits, 10);
  EFI_TIME &t = Date->Value;
  switch (Date->Field) {
    // The limit keeps the cast from wrapping a large number into a valid one, as 257 would become
    // 1. The range of the month itself is not tested here, so a typed 45 goes to the write as it
    // is.
    case DATE_FIELD_MONTH: t.Month = static_cast<UINT8>(number > 0xFF ? 0xFF : number); break;
    case DATE_FIELD_DAY: t.Day = static_cast<UINT8>(number > 0xFF ? 0xFF : number); break;
    // The year's buffer holds at most four digits, so the number is 9999 or less and fits 16 bits.
    default: t.Year = static_cast<UINT16>(number); break;
  }
  // Comes before the write, while the store still has the value that is about to be replaced.
  SaveControlOldValue(&Date->Base.Control);
  if (!EFI_ERROR(WriteValue(Date))) InvokeIfVarstore(Date);
  // Cleared even when the write fails, so the next draw reads the store again instead of showing
  // the typed digits.
  Date->Base.Editing = 0;
}

// Works like CommitDateEdit, with one limit for all three fields since each is a byte. Time->Field
// must still name the field that was typed into, so callers commit before they move on.
VOID CommitTimeEdit(DATE_TIME_CONTROL *Time) {
  if (!Time->Base.Editing) return;
  const UINT64 number = StrToNumber(TimeDigits, 10);
  const UINT8 value = static_cast<UINT8>(number > 0xFF ? 0xFF : number);
  EFI_TIME &t = Time->Value;
  switch (Time->Field) {
    case TIME_FIELD_HOUR: t.Hour = value; break;
    case TIME_FIELD_MINUTE: t.Minute = value; break;
    default: t.Second = value; break;
  }
  SaveControlOldValue(&Time->Base.Control);
  if (!EFI_ERROR(WriteValue(Time))) InvokeIfVarstore(Time);
  Time->Base.Editing = 0;
}

EFI_STATUS EditTimeField(DATE_TIME_CONTROL *Time, INPUT_ACTION *Action) {
  // Refuses every key, including Tab, so the fields of a read-only time cannot be stepped through.
  if ((Time->Base.Control.Flags & CONTROL_FLAG_READ_ONLY) != 0) return EFI_UNSUPPORTED;
  // The value typed into stays the working one until it is committed.
  if (!Time->Base.Editing) (VOID)ReadDateTimeValue(&Time->Base.Control, &Time->Value);  // unreadable: the last value
  EFI_STATUS status = EFI_SUCCESS;
  switch (EditCode(Action)) {
    case ACTION_ENTER:
    case ACTION_TAB:
      // Commit first: it picks the member to store by Field, and moving on earlier would put the
      // digits into the wrong one.
      CommitTimeEdit(Time);
      Time->Field = static_cast<UINT8>((Time->Field + 1) % 3);
      break;
    case ACTION_SHIFT_TAB:
      CommitTimeEdit(Time);
      // Adding 2 modulo 3 is one step back without going below zero: 0 becomes 2, and 2 becomes 1.
      Time->Field = static_cast<UINT8>((Time->Field + 2) % 3);
      break;
    case ACTION_PLUS:
    case ACTION_MINUS:
      // The step reads the store again, so typed digits must be there first: typing 15 and then
      // plus gives 16.
      CommitTimeEdit(Time);
      if (EditCode(Action) == ACTION_PLUS) StepTimeUp(Time);
      else StepTimeDown(Time);
      // Keeps the edit open with the stepped value in the buffer, so a following digit is appended
      // to it: 16 and then '5' gives "65".
      Time->Base.Editing = 1;
      break;
    case ACTION_ESC:
      if (!Time->Base.Editing) return EFI_UNSUPPORTED;
      // Drops the typed digits without writing them. A plus or minus has already written its
      // value, so this does not take a step back.
      Time->Base.Editing = 0;
      break;
    case ACTION_DIGIT:
      if (!Time->Base.Editing) {
        Time->Base.Editing = 1;
        // The first digit starts from the current value, not from an empty field: with 12 stored,
        // typing '5' shows "25" and then '8' shows "58".
        PutTimeDigits(TimeFieldValue(Time->Value, Time->Field), FALSE);
      }
      ShiftIn(TimeDigits, 1, ActionChar(Action));
      status = MethodsOf(Time)->Draw(Time);
      break;
    default:
      // Any other key ends the edit and stores the digits, yet is still reported as not handled.
      CommitTimeEdit(Time);
      status = EFI_UNSUPPORTED;
      break;
  }
  if (Time->Field <= 2) ResetEntryPositions(Time);
  return status;
}

EFI_STATUS EditDateField(DATE_TIME_CONTROL *Date, INPUT_ACTION *Action) {
  if ((Date->Base.Control.Flags & CONTROL_FLAG_READ_ONLY) != 0) return EFI_UNSUPPORTED;
  if (!Date->Base.Editing) (VOID)ReadDateTimeValue(&Date->Base.Control, &Date->Value);  // unreadable: the last value
  switch (EditCode(Action)) {
    case ACTION_ENTER:
    case ACTION_TAB:
      // As for the time, the commit relies on Field and so comes before the move; leaving the year
      // goes round to the first field.
      CommitDateEdit(Date);
      Date->Field = static_cast<UINT8>((Date->Field + 1) % 3);
      return EFI_SUCCESS;
    case ACTION_SHIFT_TAB:
      CommitDateEdit(Date);
      Date->Field = static_cast<UINT8>((Date->Field + 2) % 3);
      return EFI_SUCCESS;
    case ACTION_PLUS:
    case ACTION_MINUS:
      CommitDateEdit(Date);
      if (EditCode(Action) == ACTION_PLUS) StepDateUp(Date);
      else StepDateDown(Date);
      Date->Base.Editing = 1;
      return EFI_SUCCESS;
    case ACTION_ESC:
      if (!Date->Base.Editing) return EFI_UNSUPPORTED;
      Date->Base.Editing = 0;
      return EFI_SUCCESS;
    case ACTION_DIGIT:
      if (!Date->Base.Editing) {
        DateDigits[0] = 0;
        Date->Base.Editing = 1;
        PutDateDigits(Date->Field, DateFieldValue(Date->Value, Date->Field), FALSE);
      }
      // The year keeps three old digits and the others one, so four typed digits replace a year
      // completely: 2, 0, 3, 1 turn "2024" into "2031".
      ShiftIn(DateDigits, Date->Field == DATE_FIELD_YEAR ? 3 : 1, ActionChar(Action));
      return MethodsOf(Date)->Draw(Date);
    default:
      return EFI_UNSUPPORTED;
  }
}

EFI_STATUS DateHandleAction(VOID *Object, INPUT_ACTION *Action) {
  DATE_TIME_CONTROL *d = Self(Object);
  if (Action == nullptr) return EFI_INVALID_PARAMETER;
  // Ticks are handled with or without focus, so every date on display can refresh; keys and
  // pointer events need the focus.
  if (Action->Kind == INPUT_ACTION_TICKS) return RefreshTick(d);
  if ((Action->Kind == INPUT_ACTION_KEY || Action->Kind == INPUT_ACTION_POINTER) && d->Base.Focused) return EditDateField(d, Action);
  return EFI_UNSUPPORTED;
}

EFI_STATUS TimeHandleAction(VOID *Object, INPUT_ACTION *Action) {
  DATE_TIME_CONTROL *d = Self(Object);
  if (Action == nullptr) return EFI_INVALID_PARAMETER;
  if (Action->Kind == INPUT_ACTION_TICKS) return RefreshTick(d);
  if ((Action->Kind == INPUT_ACTION_KEY || Action->Kind == INPUT_ACTION_POINTER) && d->Base.Focused) return EditTimeField(d, Action);
  return EFI_UNSUPPORTED;
}

// Handles nothing but refresh ticks. The countdown works as in RefreshTick, but uses the numeric
// control's own counter and does not ask whether a page control owns the input.
EFI_STATUS NumericHandleAction(VOID *Object, INPUT_ACTION *Action) {
  auto *n = static_cast<NUMERIC_CONTROL *>(Object);
  const BROWSER_CONTROL &c = n->Edit.Base;
  const UINT8 interval = RefreshByte(c);
  // A null action gives EFI_UNSUPPORTED here, where the date and time handlers give
  // EFI_INVALID_PARAMETER.
  if (Action == nullptr || Action->Kind != INPUT_ACTION_TICKS || c.Editing || interval == 0) return EFI_UNSUPPORTED;
  if (n->RefreshCountdown > 0) --n->RefreshCountdown;
  if (n->RefreshCountdown != 0) return EFI_UNSUPPORTED;
  n->RefreshCountdown = interval;
  return ReloadControlFromStore(&n->Edit.Base.Control);
}

// Not const, unlike the base tables, because PatchDateTimeNumericClasses writes to its slots. The
// entries follow the order of BROWSER_METHODS.
BROWSER_METHODS DateControlMethods = {
    DateCreate,           DateTimeDestroy,        DateTimeInitialize,     DateDraw,          DateHandleAction, DateTimeNoCallback, DateTimeSetFocus,
    SetPositionInherited, SetDimensionsInherited, SetAttributesInherited, DateTimeGetHeight, NoSpecial,        NoSpecial,
};

BROWSER_METHODS TimeControlMethods = {
    TimeCreate,           DateTimeDestroy,        DateTimeInitialize,     TimeDraw,          TimeHandleAction, DateTimeNoCallback, DateTimeSetFocus,
    SetPositionInherited, SetDimensionsInherited, SetAttributesInherited, DateTimeGetHeight, NoSpecial,        NoSpecial,
};

// Changes the shared class tables in place, so it affects existing and later objects alike. A
// class whose Draw slot is replaced here answers EFI_UNSUPPORTED when drawn through its table.
VOID PatchDateTimeNumericClasses() {
  DateControlMethods.Draw = Unsupported1;
  DateControlMethods.HandleAction = DateHandleAction;
  TimeControlMethods.HandleAction = TimeHandleAction;
  NumericControlMethods.Draw = Unsupported1;
  NumericControlMethods.HandleAction = NumericHandleAction;
}
