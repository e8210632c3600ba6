// EDIT_BOX_CONTROL and NUMERIC_CONTROL.
#include "engine/forms/callbacks.h"
#include "engine/forms/conditions.h"
#include "engine/forms/control_values.h"
#include "engine/forms/ifr_access.h"
#include "engine/message_text.h"
#include "engine/browser/browser_app.h"
#include "engine/browser/popup_window.h"
#include "engine/screen.h"
#include "engine/browser/value_controls.h"
#include "engine/store/variable_cache.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/format.h"
#include "support/pool.h"
#include "uefi/ifr.h"

namespace {

constexpr UINT16 STR_ERROR_TITLE = 71;
constexpr UINT16 STR_INVALID_INPUT_RANGE = 74;

EDIT_BOX_CONTROL *Edit(VOID *Object) { return static_cast<EDIT_BOX_CONTROL *>(Object); }
NUMERIC_CONTROL *Numeric(VOID *Object) { return static_cast<NUMERIC_CONTROL *>(Object); }
const UINT8 *OpOf(const BROWSER_CONTROL &c) { return reinterpret_cast<const UINT8 *>(static_cast<UINTN>(c.Control.Opcode)); }
UINT8 RefreshByte(const BROWSER_CONTROL &c) { return static_cast<UINT8>((c.Control.Flags & CONTROL_FLAG_REFRESH_MASK) >> 8); }
BOOLEAN IsNumeric(const BROWSER_CONTROL &c) { return c.Control.Type == CONTROL_TYPE_NUMERIC; }

UINTN FieldCells(const EDIT_BOX_CONTROL *e) {
  const UINTN room = e->Base.Width > e->ValueColumn + 2u ? e->Base.Width - e->ValueColumn - 2u : 0;
  return e->MaxLength < room ? e->MaxLength : room;
}

EFI_STATUS EditCreate(VOID **Object) {
  return CreateDerived(Object, sizeof(EDIT_BOX_CONTROL), &BrowserControlMethods, &EditBoxControlMethods);
}

EFI_STATUS EditDestroy(VOID *Object, BOOLEAN Free) {
  if (Object == nullptr) return EFI_SUCCESS;
  FreeAndClear(&Edit(Object)->Text);
  FreeAndClear(&Edit(Object)->Undo);
  return BrowserControlMethods.Destroy(Object, Free);
}

EFI_STATUS EditInitialize(VOID *Object, VOID *Data) {
  EFI_STATUS status = BrowserControlMethods.Initialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  EDIT_BOX_CONTROL *e = Edit(Object);
  e->PromptFocused = ColorSchemeEntry(10);
  e->PromptNormal = ColorSchemeEntry(11);
  e->Base.Background = ColorSchemeEntry(7);
  e->FieldNormalForeground = ColorSchemeEntry(8);
  e->FieldFocusedBackground = ColorSchemeEntry(12);
  e->FieldForeground = ColorSchemeEntry(6);
  e->FieldTypingForeground = ColorSchemeEntry(13);
  e->ValueColumn = TextValueColumn();
  const UINT8 *op = OpOf(e->Base);
  const UINTN storage = GetIfrStorageWidth(op);
  if (e->MaxLength == 0) e->MaxLength = static_cast<UINT16>(storage < 2 ? 4 : (3 * storage > 0xFFFF ? 0xFFFF : 3 * storage));
  e->FieldWidth = static_cast<UINT16>(FieldCells(e));
  FreeAndClear(&e->Text);
  FreeAndClear(&e->Undo);
  const UINTN bytes = (UINTN(e->MaxLength) + 1) * sizeof(CHAR16);
  e->Text = static_cast<CHAR16 *>(AllocZeroPool(bytes));
  e->Undo = static_cast<CHAR16 *>(AllocZeroPool(bytes));
  if (e->Text == nullptr || e->Undo == nullptr) return EFI_OUT_OF_RESOURCES;
  if (op != nullptr && op[0] == EFI_IFR_PASSWORD_OP) e->Mask = u'*';
  // The cached text, within the buffer (the last character stays the end).
  const UINTN take = storage < bytes - sizeof(CHAR16) ? storage : bytes - sizeof(CHAR16);
  if (take != 0 && !IsNumeric(e->Base)) (VOID)ReadCachedValue(e->Base.Control.VariableIndex, GetIfrVarOffset(op), take, e->Text, 0);  // no value: empty text
  return EFI_SUCCESS;
}

EFI_STATUS EditSetFocus(VOID *Object, VOID *Argument) {
  EDIT_BOX_CONTROL *e = Edit(Object);
  if (Argument != nullptr && ControlConditionState(&e->Base) != COND_NONE) return EFI_UNSUPPORTED;
  e->Base.Focused = Argument != nullptr ? 1 : 0;
  if (!e->Base.Focused) e->Base.Editing = 0;
  return EFI_SUCCESS;
}

EFI_STATUS EditDraw(VOID *Object) {
  EDIT_BOX_CONTROL *e = Edit(Object);
  BROWSER_CONTROL &c = e->Base;
  const UINT8 state = ControlConditionState(&c);
  if (state != COND_NONE && state != COND_GRAYOUT) return EFI_UNSUPPORTED;
  const BOOLEAN grey = state == COND_GRAYOUT;
  const UINT8 bg = c.Background;
  const UINT8 prompt = static_cast<UINT8>((grey ? 0x08 : (c.Focused ? e->PromptFocused : e->PromptNormal)) | bg);
  UINT8 field = static_cast<UINT8>(e->FieldNormalForeground | bg);
  if (c.Focused) field = static_cast<UINT8>((c.Editing ? e->FieldTypingForeground : e->FieldForeground) | e->FieldFocusedBackground);
  if (grey) field = static_cast<UINT8>(0x08 | (field & 0xF0));
  CHAR16 *text = ControlPromptText(&c);
  DrawControlPrompt(c.Column, c.Row, e->ValueColumn, c.Height, text != nullptr ? text : u" ", prompt);
  FreeAndClear(&text);
  e->FieldWidth = static_cast<UINT16>(FieldCells(e));
  const UINTN cells = e->FieldWidth;
  CHAR16 *line = static_cast<CHAR16 *>(AllocPool((cells + 1) * sizeof(CHAR16)));
  if (line != nullptr) {
    UINTN k = 0;
    for (; k < cells && e->Text != nullptr && e->Text[k] != 0; ++k) line[k] = e->Mask != 0 ? e->Mask : e->Text[k];
    for (; k < cells; ++k) line[k] = u' ';
    line[cells] = 0;
    if (cells != 0) DrawString(c.Column + e->ValueColumn, c.Row, line, field);
    FreeAndClear(&line);
  }
  MarkScreenRowsDirty(c.Row, c.Row + (c.Height < 2 ? 0 : c.Height - 1u));
  FlushScreenBuffer();
  return grey ? EFI_STATUS(3) : EFI_SUCCESS;
}

VOID RestoreUndo(EDIT_BOX_CONTROL *e) {
  for (UINTN i = 0; i <= e->MaxLength; ++i) e->Text[i] = e->Undo[i];
  e->Base.Editing = 0;
}

VOID BeginTyping(EDIT_BOX_CONTROL *e, BOOLEAN Clear) {
  if (e->Base.Editing) return;
  for (UINTN i = 0; i <= e->MaxLength; ++i) e->Undo[i] = e->Text[i];
  if (Clear) ZeroBytes(e->Text, (UINTN(e->MaxLength) + 1) * sizeof(CHAR16));
  e->Base.Editing = 1;
}

EFI_STATUS EditHandleAction(VOID *Object, INPUT_ACTION *Action) {
  EDIT_BOX_CONTROL *e = Edit(Object);
  if (Action == nullptr || Action->Kind != INPUT_ACTION_KEY || e->Text == nullptr || e->Undo == nullptr) return EFI_UNSUPPORTED;
  BROWSER_CONTROL &c = e->Base;
  switch (MapAction(Action)) {
    case ACTION_LEFT:
    case ACTION_RIGHT:
      return c.Editing ? EFI_SUCCESS : EFI_UNSUPPORTED;
    case ACTION_UP:
    case ACTION_DOWN:
    case ACTION_ESC:
      if (!c.Editing) return EFI_UNSUPPORTED;
      RestoreUndo(e);
      (VOID)EditDraw(Object);  // a hidden field draws nothing, a grey one says so
      return EFI_SUCCESS;
    case ACTION_ENTER: {
      const UINT8 *op = OpOf(c);
      CALLBACK_RECORD record = ValueRecord(&c, GetIfrStorageWidth(op), e->Text);
      ReportToOwner(&c, &record);
      c.Editing = 0;
      (VOID)EditDraw(Object);  // a hidden field draws nothing, a grey one says so
      return EFI_SUCCESS;
    }
    case ACTION_BACKSPACE: {
      const UINTN length = StrLength(e->Text);
      if (length == 0) return EFI_UNSUPPORTED;
      BeginTyping(e, FALSE);
      e->Text[length - 1] = 0;
      (VOID)EditDraw(Object);  // a hidden field draws nothing, a grey one says so
      return EFI_SUCCESS;
    }
    default: {
      const UINTN length = StrLength(e->Text);
      const CHAR16 ch = ActionChar(Action);
      if (ActionScanCode(Action) != 0 || ch == 0 || (c.Editing && length >= e->MaxLength) || !IsNumeric(c)) return EFI_UNSUPPORTED;
      BeginTyping(e, TRUE);
      const UINTN at = StrLength(e->Text);
      e->Text[at] = ch;
      e->Text[at + 1] = 0;
      (VOID)EditDraw(Object);  // a hidden field draws nothing, a grey one says so
      return EFI_SUCCESS;
    }
  }
}

// --- Numeric ---------------------------------------------------------------

INT64 SignExtend(UINT64 Value, UINTN Width) {
  switch (Width) {
    case 1: return static_cast<INT8>(Value);
    case 2: return static_cast<INT16>(Value);
    case 4: return static_cast<INT32>(Value);
    default: return static_cast<INT64>(Value);
  }
}

UINT64 ClampNumeric(const NUMERIC_CONTROL *n, UINT64 Value) {
  if (n->Base == NUMERIC_BASE_SIGNED && (n->ValueWidth == 1 || n->ValueWidth == 2 || n->ValueWidth == 4 || n->ValueWidth == 8)) {
    const INT64 v = SignExtend(Value, n->ValueWidth);
    if (v < SignExtend(n->Minimum, n->ValueWidth)) return n->Minimum;
    if (v > SignExtend(n->Maximum, n->ValueWidth)) return n->Maximum;
    return Value;
  }
  if (Value < n->Minimum) return n->Minimum;
  if (Value > n->Maximum) return n->Maximum;
  return Value;
}

VOID LoadNumericValue(NUMERIC_CONTROL *n) {
  const BROWSER_CONTROL &c = n->Edit.Base;
  const UINTN width = n->ValueWidth > 8 ? 8 : n->ValueWidth;
  const UINTN offset = GetIfrVarOffset(OpOf(c));
  UINT64 value = 0;
  // An unreadable value counts as 0 and is brought into range below.
  (VOID)ReadCachedValue(c.Control.VariableIndex, offset, width, &value, 0);
  if (!NumericInRange(n, value) && width != 0) {
    UINT64 fallback = 0;
    if (!EFI_ERROR(ReadCachedValue(c.Control.VariableIndex, offset, width, &fallback, 1))) value = fallback;
  }
  n->Value = ClampNumeric(n, value);
}

EFI_STATUS NumericCreate(VOID **Object) {
  return CreateDerived(Object, sizeof(NUMERIC_CONTROL), &EditBoxControlMethods, &NumericControlMethods);
}

EFI_STATUS NumericDestroy(VOID *Object, BOOLEAN Free) { return EditBoxControlMethods.Destroy(Object, Free); }

EFI_STATUS NumericInitialize(VOID *Object, VOID *Data) {
  NUMERIC_CONTROL *n = Numeric(Object);
  auto *record = static_cast<const CONTROL_RECORD *>(Data);
  if (record == nullptr) return EFI_INVALID_PARAMETER;
  const UINT8 *op = reinterpret_cast<const UINT8 *>(static_cast<UINTN>(record->Opcode));
  const UINTN width = GetIfrStorageWidth(op);
  n->Edit.MaxLength = static_cast<UINT16>(width == 1 ? 4 : 3 * (width > 8 ? 8 : width));
  EFI_STATUS status = EditBoxControlMethods.Initialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  n->Edit.Mask = 0;
  n->Minimum = GetIfrMinimum(op);
  n->Maximum = GetIfrMaximum(op);
  n->Step = GetIfrStep(op);
  n->ValueWidth = static_cast<UINT8>(width > 8 ? 8 : width);
  if (op == nullptr || op[0] != EFI_IFR_NUMERIC_OP) {
    n->Base = NUMERIC_BASE_HEX;
  } else {
    switch (IfrU8(op, 13) & 0x30) {
      case 0x20: n->Base = NUMERIC_BASE_HEX; break;
      case 0x00: n->Base = NUMERIC_BASE_SIGNED; break;
      default: n->Base = NUMERIC_BASE_UNSIGNED; break;
    }
  }
  n->RefreshCountdown = RefreshByte(n->Edit.Base);
  LoadNumericValue(n);
  FormatNumericValue(n, n->Value);
  return EFI_SUCCESS;
}

EFI_STATUS NumericDraw(VOID *Object) {
  NUMERIC_CONTROL *n = Numeric(Object);
  if (!n->Edit.Base.Editing) {
    const UINT8 state = ControlConditionState(&n->Edit.Base);
    if (state != COND_NONE && state != COND_GRAYOUT) return EFI_UNSUPPORTED;
    LoadNumericValue(n);
    FormatNumericValue(n, n->Value);
  }
  return EditBoxControlMethods.Draw(Object);
}

// Hands a key to the edit box as typed.
EFI_STATUS ToEditBox(VOID *Object, INPUT_ACTION *Action) { return EditBoxControlMethods.HandleAction(Object, Action); }

VOID ShowRangeError() {
  MESSAGE_TEXT text = {};
  text.TitleToken = STR_ERROR_TITLE;
  text.TextToken = STR_INVALID_INPUT_RANGE;
  text.HiiHandle = reinterpret_cast<EFI_HII_HANDLE>(~UINTN(0));
  (VOID)ShowMessageBoxModal(&text, 1);  // a single "Ok": the answer says nothing
}

// Reports Value as the numeric's new value; the control afterwards, found
// again on the page after a driver callback (null: the driver's rebuild of
// the page took it away).
NUMERIC_CONTROL *ReportNumeric(NUMERIC_CONTROL *n, UINT64 Value) {
  BROWSER_CONTROL &c = n->Edit.Base;
  n->Value = Value;
  UINT64 copy = Value;
  CALLBACK_RECORD record = ValueRecord(&c, n->ValueWidth, &copy);
  SaveControlOldValue(&c.Control);
  ReportToOwner(&c, &record);
  if ((c.Control.Flags & CONTROL_FLAG_CALLBACK) == 0) return n;
  const UINT16 type = c.Control.Type;
  const UINT64 handle = c.Control.HiiHandle;
  const UINT16 question = c.Control.QuestionId;
  EFI_STATUS status = InvokeControlCallback(&c.Control, c.Control.QuestionId, 0, ENGINE_ACTION_CHANGING);
  if (status != EFI_UNSUPPORTED) TraceFailure("A numeric's driver callback", status);
  return reinterpret_cast<NUMERIC_CONTROL *>(RefindControlAfterCallback(&c, type, handle, question));
}

// Enter: the typed text becomes the value when it is in range.
VOID CommitNumeric(NUMERIC_CONTROL *n) {
  EDIT_BOX_CONTROL &e = n->Edit;
  BOOLEAN minimum = e.Text[0] == 0;
  if (n->Base == NUMERIC_BASE_SIGNED && e.Text[0] == u'-') {
    for (UINTN i = 1; e.Text[i] != 0; ++i) minimum = minimum || e.Text[i] == u'-';
  }
  if (minimum) FormatNumericValue(n, n->Minimum);
  const UINT64 value = StrToNumber(e.Text, n->Base);
  if (!NumericInRange(n, value)) {
    ShowRangeError();
    RestoreUndo(&e);
    (VOID)EditBoxControlMethods.Draw(n);  // a hidden field draws nothing, a grey one says so
    return;
  }
  // The driver's callback may rebuild the page: the control found again.
  NUMERIC_CONTROL *after = ReportNumeric(n, value);
  if (after != nullptr) after->Edit.Base.Editing = 0;
}

EFI_STATUS NumericRefresh(NUMERIC_CONTROL *n) {
  const UINT8 interval = RefreshByte(n->Edit.Base);
  if (n->Edit.Base.Editing || interval == 0 || CurrentPageControlOwnsInput()) return EFI_UNSUPPORTED;
  if (n->RefreshCountdown > 0) --n->RefreshCountdown;
  if (n->RefreshCountdown != 0) return EFI_UNSUPPORTED;
  n->RefreshCountdown = interval;
  return ReloadControlFromStore(&n->Edit.Base.Control);
}

BOOLEAN IsDigitOfBase(CHAR16 Ch, UINT8 Base) {
  if (Ch >= u'0' && Ch <= u'9') return TRUE;
  return Base == NUMERIC_BASE_HEX && ((Ch >= u'a' && Ch <= u'f') || (Ch >= u'A' && Ch <= u'F'));
}

EFI_STATUS NumericOwnHandleAction(VOID *Object, INPUT_ACTION *Action) {
  NUMERIC_CONTROL *n = Numeric(Object);
  BROWSER_CONTROL &c = n->Edit.Base;
  if (Action == nullptr) return EFI_INVALID_PARAMETER;
  if (Action->Kind == INPUT_ACTION_TICKS) return NumericRefresh(n);
  if ((c.Control.Flags & CONTROL_FLAG_READ_ONLY) != 0 || n->Edit.Text == nullptr) return EFI_UNSUPPORTED;
  (VOID)ControlConditionState(&c);  // evaluated for its reads; the frame decides what is shown
  const UINT32 code = MapAction(Action);
  if (Action->Kind == INPUT_ACTION_POINTER) {
    if (code != ACTION_ENTER) return EFI_UNSUPPORTED;
    CommitNumeric(n);
    return EFI_SUCCESS;
  }
  if (Action->Kind != INPUT_ACTION_KEY) return EFI_UNSUPPORTED;
  switch (code) {
    case ACTION_LEFT:
    case ACTION_RIGHT:
    case ACTION_UP:
    case ACTION_DOWN:
      if (c.Editing) CommitNumeric(n);
      return EFI_UNSUPPORTED;
    case ACTION_ENTER:
      CommitNumeric(n);
      return EFI_SUCCESS;
    case ACTION_PLUS:
    case ACTION_MINUS: {
      if (c.Editing) return n->Base == NUMERIC_BASE_SIGNED ? ToEditBox(Object, Action) : EFI_UNSUPPORTED;
      if (n->Step == 0) return EFI_UNSUPPORTED;
      const UINT64 value = StrToNumber(n->Edit.Text, n->Base);
      UINT64 next = value;
      const BOOLEAN up = code == ACTION_PLUS;
      if (value != (up ? n->Maximum : n->Minimum)) {
        const UINT64 stepped = up ? value + n->Step : value - n->Step;
        // A step past either end (or round the 64-bit range) leaves the value.
        const BOOLEAN wrapped = n->Base != NUMERIC_BASE_SIGNED && (up ? stepped < value : stepped > value);
        if (!wrapped && NumericInRange(n, stepped)) next = stepped;
      }
      FormatNumericValue(n, next);
      NUMERIC_CONTROL *after = next != value && NumericInRange(n, next) ? ReportNumeric(n, next) : n;
      if (after != nullptr) (VOID)NumericDraw(after);  // a hidden field draws nothing, a grey one says so
      return EFI_SUCCESS;
    }
    case ACTION_BACKSPACE:
      return ToEditBox(Object, Action);
    case ACTION_LETTER:
    case ACTION_DIGIT:
      if (!IsDigitOfBase(ActionChar(Action), n->Base)) return EFI_UNSUPPORTED;
      return ToEditBox(Object, Action);
    case ACTION_ESC:
      return ToEditBox(Object, Action);
    default:
      if (c.Editing) CommitNumeric(n);
      return ActionScanCode(Action) != 0 ? ToEditBox(Object, Action) : EFI_UNSUPPORTED;
  }
}

EFI_STATUS NumericGetHeight(VOID *Object, VOID *Frame, UINT16 *Height) {
  if (Height == nullptr) return EFI_INVALID_PARAMETER;
  NUMERIC_CONTROL *n = Numeric(Object);
  CHAR16 *prompt = ControlPromptText(&n->Edit.Base);
  const UINTN left = FrameLeftColumn(Frame, 0) + TEXT_VALUE_INDENT;
  const UINTN width = n->Edit.ValueColumn > left ? n->Edit.ValueColumn - left : n->Edit.ValueColumn;
  UINTN lines = 0;
  CHAR16 *wrapped = prompt != nullptr && width != 0 ? WrapText(prompt, width, &lines) : nullptr;
  FreeAndClear(&wrapped);
  FreeAndClear(&prompt);
  *Height = static_cast<UINT16>(lines == 0 ? 1 : lines);
  return EFI_SUCCESS;
}

EFI_STATUS EditCallback(VOID *Object, VOID *Owner, BROWSER_CALLBACK Callback, VOID *Data) {
  return EditBoxControlMethods.SetCallback(Object, Owner, Callback, Data);
}
EFI_STATUS EditPosition(VOID *Object, UINT16 Column, UINT16 Row) { return EditBoxControlMethods.SetPosition(Object, Column, Row); }
EFI_STATUS EditDimensions(VOID *Object, UINT16 Width, UINT16 Height) { return EditBoxControlMethods.SetDimensions(Object, Width, Height); }
EFI_STATUS EditAttributes(VOID *Object, UINT8 Foreground, UINT8 Background) {
  return EditBoxControlMethods.SetAttributes(Object, Foreground, Background);
}
EFI_STATUS NoHeight(VOID *, VOID *, UINT16 *) { return EFI_UNSUPPORTED; }
EFI_STATUS NoSpecial(VOID *, UINTN, VOID *) { return EFI_UNSUPPORTED; }

}  // namespace

const BROWSER_METHODS EditBoxControlMethods = {
    EditCreate,           EditDestroy,            EditInitialize,         EditDraw, EditHandleAction, SetCallbackInherited, EditSetFocus,
    SetPositionInherited, SetDimensionsInherited, SetAttributesInherited, NoHeight, NoSpecial,        NoSpecial,
};

const BROWSER_METHODS NumericControlOwnMethods = {
    NumericCreate, NumericDestroy, NumericInitialize, NumericDraw,      NumericOwnHandleAction, EditCallback, SetFocusChecked,
    EditPosition,  EditDimensions, EditAttributes,    NumericGetHeight, NoSpecial,              NoSpecial,
};

BROWSER_METHODS NumericControlMethods = NumericControlOwnMethods;

BOOLEAN NumericInRange(const NUMERIC_CONTROL *Numeric, UINT64 Value) {
  const NUMERIC_CONTROL *n = Numeric;
  if (n->Base == NUMERIC_BASE_SIGNED) {
    const UINTN w = n->ValueWidth;
    if (w != 1 && w != 2 && w != 4 && w != 8) return TRUE;
    const INT64 v = SignExtend(Value, w);
    return v >= SignExtend(n->Minimum, w) && v <= SignExtend(n->Maximum, w);
  }
  return Value >= n->Minimum && Value <= n->Maximum;
}

VOID FormatNumericValue(NUMERIC_CONTROL *Numeric, UINT64 Value) {
  NUMERIC_CONTROL *n = Numeric;
  EDIT_BOX_CONTROL &e = n->Edit;
  if (e.Text == nullptr) return;
  // Formatted as wide as the value is: no value of any width is cut to 32
  // bits, and an unsigned one never shows a sign.
  CHAR16 digits[24] = {};
  if (n->Base == NUMERIC_BASE_HEX) {
    FormatText(digits, 24, u"%lx", Value);
  } else if (n->Base == NUMERIC_BASE_SIGNED) {
    FormatText(digits, 24, u"%ld", SignExtend(Value, n->ValueWidth));
  } else {
    CHAR16 reversed[24];
    UINTN k = 0;
    UINT64 v = Value;
    do {
      reversed[k++] = static_cast<CHAR16>(u'0' + v % 10);
      v /= 10;
    } while (v != 0 && k < 23);
    for (UINTN i = 0; i < k; ++i) digits[i] = reversed[k - 1 - i];
    digits[k] = 0;
  }
  UINTN i = 0;
  for (; i < e.MaxLength && digits[i] != 0; ++i) e.Text[i] = digits[i];
  e.Text[i] = 0;
}
