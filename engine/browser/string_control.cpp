#include "engine/browser/string_control.h"

#include "engine/browser/browser_app.h"
#include "engine/browser/shared_input.h"
#include "engine/forms/callbacks.h"
#include "engine/forms/conditions.h"
#include "engine/forms/control_values.h"
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/browser/page_history.h"
#include "engine/screen.h"
#include "engine/browser/value_controls.h"
#include "engine/store/variable_cache.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "uefi/ifr.h"

namespace {

constexpr UINT16 STR_ERROR_TITLE = 71;
constexpr UINT16 STR_INVALID_INPUT_RANGE = 74;

STRING_CONTROL *Self(VOID *Object) { return static_cast<STRING_CONTROL *>(Object); }
const UINT8 *OpcodeOf(const BROWSER_CONTROL &c) { return reinterpret_cast<const UINT8 *>(static_cast<UINTN>(c.Control.Opcode)); }
UINT8 RefreshByte(const BROWSER_CONTROL &c) { return static_cast<UINT8>((c.Control.Flags & CONTROL_FLAG_REFRESH_MASK) >> 8); }

// The question's storage size in bytes.
UINT16 StorageSize(const STRING_CONTROL *s) { return GetIfrStorageWidth(OpcodeOf(s->Base)); }

VOID ClearChars(CHAR16 *Text, UINTN Chars) {
  if (Text == nullptr) return;
  volatile CHAR16 *p = Text;
  for (UINTN i = 0; i < Chars; ++i) p[i] = 0;
}

// Reads the cached text into the text buffer: at most the buffer's
// characters, always terminated.
VOID LoadText(STRING_CONTROL *s) {
  if (s->Text == nullptr) return;
  ClearChars(s->Text, UINTN(s->MaxLength) + 1);
  UINTN bytes = StorageSize(s);
  if (bytes > UINTN(s->MaxLength) * sizeof(CHAR16)) bytes = UINTN(s->MaxLength) * sizeof(CHAR16);
  if (bytes == 0) return;
  EFI_STATUS status = ReadCachedValue(s->Base.Control.VariableIndex, GetIfrVarOffset(OpcodeOf(s->Base)), bytes, s->Text, 0);
  if (EFI_ERROR(status)) ClearChars(s->Text, UINTN(s->MaxLength) + 1);
  s->Text[s->MaxLength] = 0;
}

EFI_STATUS StringCreate(VOID **Object) { return CreateDerived(Object, sizeof(STRING_CONTROL), &BrowserControlMethods, &StringControlMethods); }

EFI_STATUS StringDestroy(VOID *Object, BOOLEAN Free) {
  if (Object == nullptr) return EFI_SUCCESS;
  STRING_CONTROL *s = Self(Object);
  FreeAndClear(&s->Text);
  FreeAndClear(&s->Scratch);
  return BrowserControlMethods.Destroy(Object, Free);
}

EFI_STATUS StringInitialize(VOID *Object, VOID *Data) {
  EFI_STATUS status = BrowserControlMethods.Initialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  STRING_CONTROL *s = Self(Object);
  const UINT8 *op = OpcodeOf(s->Base);
  s->PromptFocused = ColorSchemeEntry(6);
  s->PromptNormal = ColorSchemeEntry(8);
  s->ValueForeground = ColorSchemeEntry(8);
  s->EmptyFocused = ColorSchemeEntry(10);
  s->Base.Background = ColorSchemeEntry(7);
  s->PromptToken = GetIfrPrompt(op);
  s->Base.Control.HelpToken = GetIfrHelp(op);
  s->PromptColumn = TextValueColumn();
  s->RefreshCountdown = RefreshByte(s->Base);
  if (s->MaxLength == 0) s->MaxLength = static_cast<UINT16>(StorageSize(s) / 2);
  FreeAndClear(&s->Text);
  FreeAndClear(&s->Scratch);
  s->Text = static_cast<CHAR16 *>(AllocZeroPool((UINTN(s->MaxLength) + 1) * sizeof(CHAR16)));
  s->Scratch = static_cast<CHAR16 *>(AllocZeroPool((UINTN(s->MaxLength) + 1) * sizeof(CHAR16)));
  if (s->Text == nullptr || s->Scratch == nullptr) return EFI_OUT_OF_RESOURCES;
  return EFI_SUCCESS;
}

EFI_STATUS StringSetDimensions(VOID *Object, UINT16 Width, UINT16 Height) {
  STRING_CONTROL *s = Self(Object);
  const UINTN room = Width > UINTN(s->PromptColumn) + 2 ? Width - s->PromptColumn - 2u : 0;
  s->VisibleLength = static_cast<UINT16>(room < s->MaxLength ? room : s->MaxLength);
  return BrowserControlMethods.SetDimensions(Object, Width, Height);
}

EFI_STATUS StringDraw(VOID *Object) {
  STRING_CONTROL *s = Self(Object);
  BROWSER_CONTROL &c = s->Base;
  const UINT8 state = ControlConditionState(&c);
  if (state != COND_NONE && state != COND_GRAYOUT) return EFI_UNSUPPORTED;
  LoadText(s);
  const BOOLEAN empty = s->Text == nullptr || s->Text[0] == 0;
  UINT8 prompt = c.Focused ? (empty ? s->EmptyFocused : s->PromptFocused) : s->PromptNormal;
  if (state == COND_GRAYOUT) prompt = 0x08;
  CHAR16 *text = GetHiiString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(c.Control.HiiHandle)), s->PromptToken, nullptr);
  DrawControlPrompt(c.Column, c.Row, s->PromptColumn, c.Height, text, static_cast<UINT8>(prompt | c.Background));
  FreeAndClear(&text);
  const UINTN cells = c.Width > s->PromptColumn ? c.Width - s->PromptColumn : 0;
  if (cells > 0 && s->Text != nullptr) {
    const UINT8 value = static_cast<UINT8>((state == COND_GRAYOUT ? 0x08 : s->ValueForeground) | c.Background);
    if (c.Height < 2 && TextCells(s->Text) > cells) {
      CHAR16 *cut = StrDuplicate(s->Text);
      if (cut != nullptr) {
        UINTN n = cells > 3 ? CharsInWidth(cut, cells - 3) : 0;
        cut[n] = 0;
        DrawControlPrompt(c.Column + s->PromptColumn, c.Row, cells, 1, cut, value);
        DrawString(c.Column + s->PromptColumn + TextCells(cut), c.Row, u"...", value);
        FreeAndClear(&cut);
      }
    } else {
      DrawControlPrompt(c.Column + s->PromptColumn, c.Row, cells, c.Height, s->Text, value);
    }
  }
  MarkScreenRowsDirty(c.Row, c.Row + (c.Height < 2 ? 0 : c.Height - 1u));
  return state == COND_GRAYOUT ? EFI_STATUS(3) : EFI_SUCCESS;
}

// Puts Text back as the control's cached value.
EFI_STATUS WriteText(STRING_CONTROL *s, const CHAR16 *Text) {
  CALLBACK_RECORD record = ValueRecord(&s->Base, StorageSize(s), const_cast<CHAR16 *>(Text));
  return WriteCachedValue(record.Value.VariableIndex, record.Value.Offset, record.Value.Size, Text);
}

EFI_STATUS Edit(STRING_CONTROL *s) {
  BROWSER_CONTROL &c = s->Base;
  LoadText(s);
  const UINTN chars = UINTN(s->MaxLength) + 1;
  // The old text, and the edited one in a buffer of the question's storage.
  for (UINTN i = 0; i < chars; ++i) s->Scratch[i] = s->Text[i];
  CHAR16 *edited = StrDuplicate(s->Text);
  if (edited == nullptr) return EFI_SUCCESS;
  EFI_STATUS status = EditStringPopup(&c, s->PromptToken, &edited);
  if (EFI_ERROR(status) || SameText(edited, s->Text)) {
    ClearChars(edited, StrLength(edited));
    FreeAndClear(&edited);
    return EFI_SUCCESS;
  }
  const UINTN length = StrLength(edited);
  const UINT8 *op = OpcodeOf(c);
  const UINT64 minimum = GetIfrMinimum(op), maximum = GetIfrMaximum(op);
  if (length != 0 && (length < minimum || length > maximum)) {
    ClearChars(edited, length);
    FreeAndClear(&edited);
    MESSAGE_TEXT text = {0, STR_ERROR_TITLE, 0xFFFFFFFF, EngineHiiHandle, STR_INVALID_INPUT_RANGE, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
    (VOID)ShowMessageBoxModal(&text, MESSAGE_BOX_OK);  // the only answer is OK
    return EFI_ABORTED;
  }
  // The value: the text zero-filled to the question's storage.
  const UINTN bytes = StorageSize(s);
  CHAR16 *value = static_cast<CHAR16 *>(AllocZeroPool(bytes + sizeof(CHAR16)));
  if (value == nullptr) {
    FreeAndClear(&edited);
    return EFI_OUT_OF_RESOURCES;
  }
  CopyBytes(value, edited, length * sizeof(CHAR16) < bytes ? length * sizeof(CHAR16) : bytes);
  ClearChars(edited, length);
  FreeAndClear(&edited);
  if (c.Object.Callback != nullptr) {
    CALLBACK_RECORD record = ValueRecord(&c, static_cast<UINT32>(bytes), value);
    SaveControlOldValue(&c.Control);
    ReportToOwner(&c, &record);
  }
  EFI_STATUS result = EFI_SUCCESS;
  if ((c.Control.Flags & CONTROL_FLAG_CALLBACK) != 0) {
    const UINT64 handle = c.Control.HiiHandle;
    const UINT16 question = c.Control.QuestionId;
    status = InvokeControlCallback(&c.Control, question, 0, ENGINE_ACTION_CHANGING);
    if (EFI_ERROR(status)) {
      // The driver refused (it may have rebuilt the page): the old text.
      BROWSER_CONTROL *again = FindControlOnPage(CONTROL_TYPE_STRING, handle, question);
      STRING_CONTROL *target = again != nullptr ? reinterpret_cast<STRING_CONTROL *>(again) : s;
      if (EFI_ERROR(WriteText(target, s->Scratch))) TraceFailure("A string's old text", status);
      result = EFI_ABORTED;
    }
  }
  ClearChars(value, bytes / sizeof(CHAR16));
  FreeAndClear(&value);
  return result;
}

EFI_STATUS StringHandleAction(VOID *Object, INPUT_ACTION *Action) {
  STRING_CONTROL *s = Self(Object);
  if (Action == nullptr) return EFI_UNSUPPORTED;
  if (Action->Kind == INPUT_ACTION_TICKS) {
    const UINT8 refresh = RefreshByte(s->Base);
    if (refresh == 0 || (BrowserApplication != nullptr && PageControlOwnsInput(BrowserPageAt(BrowserApplication->CurrentPage))))
      return EFI_UNSUPPORTED;
    if (s->RefreshCountdown > 0 && --s->RefreshCountdown != 0) return EFI_UNSUPPORTED;
    s->RefreshCountdown = refresh;
    return ReloadControlFromStore(&s->Base.Control);
  }
  if ((s->Base.Control.Flags & CONTROL_FLAG_READ_ONLY) != 0) return EFI_UNSUPPORTED;
  if ((Action->Kind != INPUT_ACTION_KEY && Action->Kind != INPUT_ACTION_POINTER) || MapAction(Action) != ACTION_ENTER ||
      !ActionInsideControl(&s->Base, Action))
    return EFI_UNSUPPORTED;
  return Edit(s);
}

EFI_STATUS StringGetHeight(VOID *Object, VOID *Frame, UINT16 *Height) {
  if (Height == nullptr) return EFI_INVALID_PARAMETER;
  STRING_CONTROL *s = Self(Object);
  LoadText(s);
  const UINTN frameWidth = FrameWidthCells(Frame, s->Base.Width), frameLeft = FrameLeftColumn(Frame, 0);
  const UINTN valueWidth = frameWidth > UINTN(s->PromptColumn) + TEXT_VALUE_INDENT + 2 ? frameWidth - s->PromptColumn - TEXT_VALUE_INDENT - 2 : 1;
  const UINTN promptWidth = s->PromptColumn > frameLeft + TEXT_VALUE_INDENT ? s->PromptColumn - frameLeft - TEXT_VALUE_INDENT : 1;
  UINTN a = 0, b = 0;
  CHAR16 *wrapped = s->Text != nullptr && s->Text[0] != 0 ? WrapText(s->Text, valueWidth, &a) : nullptr;
  FreeAndClear(&wrapped);
  CHAR16 *prompt = GetHiiString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(s->Base.Control.HiiHandle)), s->PromptToken, nullptr);
  wrapped = prompt != nullptr && prompt[0] != 0 ? WrapText(prompt, promptWidth, &b) : nullptr;
  FreeAndClear(&wrapped);
  FreeAndClear(&prompt);
  UINTN h = a > b ? a : b;
  *Height = static_cast<UINT16>(h == 0 ? 1 : h);
  return EFI_SUCCESS;
}

EFI_STATUS NoSpecial(VOID *, UINTN, VOID *) { return EFI_UNSUPPORTED; }

// The edit box's callback: the result byte (0 confirmed, 1 cancelled).
VOID OnEditClosed(VOID *Owner, VOID *, VOID *Record) { *static_cast<UINT8 *>(Owner) = Record != nullptr ? 0 : 1; }

}  // namespace

const BROWSER_METHODS StringControlMethods = {
    StringCreate,         StringDestroy,       StringInitialize,       StringDraw,      StringHandleAction, SetCallbackInherited, SetFocusChecked,
    SetPositionInherited, StringSetDimensions, SetAttributesInherited, StringGetHeight, NoSpecial,          NoSpecial,
};

UINT8 RunPopupEditLoop(POPUP_EDIT *Box) {
  UINT8 result = 255;
  CALLBACK_RECORD record = {};
  record.Kind = CALLBACK_VALUE;
  record.Size = sizeof(record);
  (VOID)PopupEditMethods.SetCallback(Box, &result, OnEditClosed, &record);  // only stored
  (VOID)PopupEditMethods.SetDimensions(Box, Box->Window.Base.Width, Box->Window.Base.Height);  // keeps the old blank line when short of memory
  BOOLEAN created = FALSE;
  if (EFI_ERROR(ProvideSharedInputAction(&created))) return 1;
  INPUT_ACTION *input = SharedInputAction;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = gEngineST != nullptr ? gEngineST->ConOut : nullptr;
  while (result == 255) {
    (VOID)InputActionMethods.ClearAction(input);  // marks the last action used
    (VOID)PopupEditMethods.Draw(Box);              // a box that cannot draw still takes keys
    FlushScreenBuffer();
    // The typing cursor only shows where the text goes: a console that
    // cannot place or show it still takes the keys.
    if (out != nullptr) {
      (VOID)out->SetAttribute(out, static_cast<UINTN>(Box->Window.Base.Foreground | Box->Window.Base.Background));
      (VOID)out->SetCursorPosition(out, static_cast<UINTN>(EditCursorColumn), static_cast<UINTN>(EditCursorRow));
      (VOID)out->EnableCursor(out, TRUE);
    }
    if (EFI_ERROR(InputActionMethods.GetAction(input))) continue;
    (VOID)PopupEditMethods.HandleAction(Box, input);  // the callback ends the loop
  }
  DropSharedInputAction(created);
  return result;
}

EFI_STATUS EditStringPopup(BROWSER_CONTROL *Control, UINT16 PromptToken, CHAR16 **Text) {
  BOOLEAN confirmed = FALSE;
  return EditTextPopup(Control, PromptToken, Text, POPUP_EDIT_PLAIN, &confirmed);
}

EFI_STATUS EditTextPopup(BROWSER_CONTROL *Control, UINT16 PromptToken, CHAR16 **Text, UINT8 EditType, BOOLEAN *Confirmed) {
  if (Control == nullptr || Text == nullptr || Confirmed == nullptr) return EFI_INVALID_PARAMETER;
  *Confirmed = FALSE;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = gEngineST != nullptr ? gEngineST->ConOut : nullptr;
  const BOOLEAN cursorWas = out != nullptr && out->Mode != nullptr && out->Mode->CursorVisible;
  VOID *object = nullptr;
  EFI_STATUS status = PopupEditMethods.Create(&object);
  if (EFI_ERROR(status)) return status;
  auto *box = static_cast<POPUP_EDIT *>(object);
  // A copy of the control's opcode whose prompt is the given token.
  const UINT8 *op = OpcodeOf(*Control);
  const UINTN length = op != nullptr ? IfrReadableLength(op) : 0;
  UINT8 *copy = length != 0 ? static_cast<UINT8 *>(AllocPool(length)) : nullptr;
  if (copy == nullptr) {
    (VOID)PopupEditMethods.Destroy(object, TRUE);  // releasing cannot fail
    return EFI_OUT_OF_RESOURCES;
  }
  CopyBytes(copy, op, length);
  if (IsIfrQuestionOpcode(copy[0]) && copy[0] != EFI_IFR_ACTION_OP && length >= 4) {
    copy[2] = static_cast<UINT8>(PromptToken);
    copy[3] = static_cast<UINT8>(PromptToken >> 8);
  }
  CONTROL_RECORD record = PopupRecord(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(Control->Control.HiiHandle)), copy, CONTROL_TYPE_STRING);
  record.VariableIndex = Control->Control.VariableIndex;
  (VOID)PopupEditMethods.Special11(object, EditType, nullptr);
  (VOID)PopupEditMethods.Special12(object, 0, *Text);  // EditInitialize copies the text again
  status = PopupEditMethods.Initialize(object, &record);
  if (!EFI_ERROR(status)) {
    UINT8 result = RunPopupEditLoop(box);
    if (out != nullptr) (VOID)out->EnableCursor(out, cursorWas);  // a console without a cursor has none to restore
    if (result == 0) {
      CHAR16 *confirmed = StrDuplicate(box->Text);
      if (confirmed == nullptr) {
        status = EFI_OUT_OF_RESOURCES;
      } else {
        ClearChars(*Text, StrLength(*Text));
        FreeAndClear(Text);
        *Text = confirmed;
        *Confirmed = TRUE;
      }
    }
  }
  (VOID)PopupEditMethods.Destroy(object, TRUE);  // releasing cannot fail
  FreeAndClear(&copy);
  return status;
}
