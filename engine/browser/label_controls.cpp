#include "engine/browser/label_controls.h"

#include "engine/forms/callbacks.h"
#include "engine/forms/conditions.h"
#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/page_model.h"
#include "engine/forms/page_tables.h"
#include "engine/forms/save_changes.h"
#include "engine/screen.h"
#include "engine/browser/value_controls.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "uefi/ifr.h"

namespace {

const UINT8 *OpcodeOf(const BROWSER_CONTROL &c) { return reinterpret_cast<const UINT8 *>(static_cast<UINTN>(c.Control.Opcode)); }
EFI_HII_HANDLE HandleOf(const BROWSER_CONTROL &c) { return reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(c.Control.HiiHandle)); }
UINT8 RefreshByte(const BROWSER_CONTROL &c) { return static_cast<UINT8>((c.Control.Flags & CONTROL_FLAG_REFRESH_MASK) >> 8); }

// The text of a token of the control's form set; null for 0xFFFF and 0.
CHAR16 *TokenText(const BROWSER_CONTROL &c, UINT16 Token) {
  if (Token == 0 || Token == 0xFFFF) return nullptr;
  return GetHiiString(HandleOf(c), Token, nullptr);
}

UINTN LineCount(const CHAR16 *Text, UINTN Width) {
  if (Text == nullptr || Text[0] == 0 || Width == 0) return 1;
  UINTN count = 0;
  CHAR16 *wrapped = WrapText(Text, Width, &count);
  FreeAndClear(&wrapped);
  return count == 0 ? 1 : count;
}


VOID TakeColours(LABEL_CONTROL *l) {
  l->Base.Foreground = ColorSchemeEntry(8);
  l->Base.Background = ColorSchemeEntry(7);
  l->FocusedForeground = ColorSchemeEntry(6);
  l->FocusedBackground = ColorSchemeEntry(5);
}

// Enter, as a key or as a pointer event that maps to it.
BOOLEAN IsEnter(const INPUT_ACTION *Action) {
  return Action != nullptr && (Action->Kind == INPUT_ACTION_KEY || Action->Kind == INPUT_ACTION_POINTER) && MapAction(Action) == ACTION_ENTER;
}

// --- LABEL_CONTROL -------------------------------------------------------------

EFI_STATUS LabelCreate(VOID **Object) { return CreateDerived(Object, sizeof(LABEL_CONTROL), &BrowserControlMethods, &LabelControlMethods); }

EFI_STATUS LabelInitialize(VOID *Object, VOID *Data) {
  EFI_STATUS status = BrowserControlMethods.Initialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  auto *l = static_cast<LABEL_CONTROL *>(Object);
  l->Base.Control.HelpToken = IfrU16(OpcodeOf(l->Base), 4);
  TakeColours(l);
  return EFI_SUCCESS;
}

EFI_STATUS LabelDraw(VOID *Object) {
  auto *l = static_cast<LABEL_CONTROL *>(Object);
  return DrawPromptControl(l->Base, l->FocusedForeground, l->FocusedBackground, TokenText(l->Base, IfrU16(OpcodeOf(l->Base), 2)));
}

EFI_STATUS LabelHandleAction(VOID *Object, INPUT_ACTION *Action) {
  auto *l = static_cast<LABEL_CONTROL *>(Object);
  if (Action == nullptr || Action->Kind != INPUT_ACTION_KEY || MapAction(Action) != ACTION_ENTER) return EFI_UNSUPPORTED;
  BROWSER_OBJECT &o = l->Base.Object;
  if (o.Callback != nullptr) o.Callback(o.Owner, l, o.CallbackData);
  return EFI_SUCCESS;
}

// --- RESET_BUTTON_CONTROL --------------------------------------------------------

EFI_STATUS ResetCreate(VOID **Object) {
  return CreateDerived(Object, sizeof(LABEL_CONTROL), &BrowserControlMethods, &ResetButtonControlMethods);
}

EFI_STATUS ResetInitialize(VOID *Object, VOID *Data) {
  EFI_STATUS status = BrowserControlMethods.Initialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  auto *l = static_cast<LABEL_CONTROL *>(Object);
  if (l->Base.Control.HelpToken == 0) l->Base.Control.HelpToken = GetIfrHelp(OpcodeOf(l->Base));
  TakeColours(l);
  return EFI_SUCCESS;
}

EFI_STATUS ResetDraw(VOID *Object) {
  auto *l = static_cast<LABEL_CONTROL *>(Object);
  return DrawPromptControl(l->Base, l->FocusedForeground, l->FocusedBackground, TokenText(l->Base, GetIfrPrompt(OpcodeOf(l->Base))));
}

EFI_STATUS ResetHandleAction(VOID *Object, INPUT_ACTION *Action) {
  auto *l = static_cast<LABEL_CONTROL *>(Object);
  if (!IsEnter(Action)) return EFI_UNSUPPORTED;
  const UINT8 *op = OpcodeOf(l->Base);
  if (op == nullptr || op[0] != EFI_IFR_RESET_BUTTON_OP) return EFI_UNSUPPORTED;
  CONTROL_RECORD copy = l->Base.Control;
  return ApplyDefaultStoreToPage(&copy, IfrU16(op, 6));
}

// --- ACTION_CONTROL ----------------------------------------------------------------

EFI_STATUS ActionCreate(VOID **Object) {
  return CreateDerived(Object, sizeof(ACTION_CONTROL), &BrowserControlMethods, &ActionControlMethods);
}

EFI_STATUS ActionInitialize(VOID *Object, VOID *Data) {
  EFI_STATUS status = BrowserControlMethods.Initialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  auto *a = static_cast<ACTION_CONTROL *>(Object);
  if (a->Base.Control.HelpToken == 0) a->Base.Control.HelpToken = GetIfrHelp(OpcodeOf(a->Base));
  a->RefreshCountdown = RefreshByte(a->Base);
  a->Base.Foreground = ColorSchemeEntry(8);
  a->Base.Background = ColorSchemeEntry(7);
  a->FocusedForeground = ColorSchemeEntry(6);
  a->FocusedBackground = ColorSchemeEntry(5);
  return EFI_SUCCESS;
}

EFI_STATUS ActionDraw(VOID *Object) {
  auto *a = static_cast<ACTION_CONTROL *>(Object);
  return DrawPromptControl(a->Base, a->FocusedForeground, a->FocusedBackground, TokenText(a->Base, GetIfrPrompt(OpcodeOf(a->Base))));
}

VOID ActivateAction(ACTION_CONTROL *a) {
  BROWSER_CONTROL &c = a->Base;
  if ((c.Control.Flags & CONTROL_FLAG_RESET_REQUIRED) != 0) ChangesPending = 1;
  EFI_STATUS status = RouteActionConfig(&c.Control);
  if (EFI_ERROR(status) && status != EFI_NOT_FOUND) TraceFailure("An action's configuration string", status);
  if ((c.Control.Flags & CONTROL_FLAG_CALLBACK) != 0) {
    SaveControlOldValue(nullptr);
    status = InvokeControlCallback(&c.Control, c.Control.QuestionId, 0, ENGINE_ACTION_CHANGING);
    if (EFI_ERROR(status)) TraceFailure("An action's driver callback", status);
  }
}

EFI_STATUS ActionHandleAction(VOID *Object, INPUT_ACTION *Action) {
  auto *a = static_cast<ACTION_CONTROL *>(Object);
  if (Action == nullptr) return EFI_UNSUPPORTED;
  if (Action->Kind == INPUT_ACTION_TICKS) {
    --a->RefreshCountdown;  // 8-bit: 0 wraps to 255
    if (a->RefreshCountdown != 0) return EFI_UNSUPPORTED;
    a->RefreshCountdown = RefreshByte(a->Base);
    const auto *condition = reinterpret_cast<const UINT8 *>(static_cast<UINTN>(a->Base.Control.Condition));
    if (condition != nullptr && GetSuppressIfValue(condition, OpcodeOf(a->Base)) == 11 &&
        (a->Base.Control.Flags & CONTROL_FLAG_CALLBACK) != 0)
      return InvokeActionCallback(&a->Base.Control, a->Base.Control.QuestionId);
    return EFI_SUCCESS;
  }
  if (!IsEnter(Action) || !ActionInsideControl(&a->Base, Action)) return EFI_UNSUPPORTED;
  ActivateAction(a);
  return EFI_SUCCESS;
}

// --- TEXT_CONTROL ------------------------------------------------------------------

TEXT_CONTROL *Text(VOID *Object) { return static_cast<TEXT_CONTROL *>(Object); }

EFI_STATUS TextCreate(VOID **Object) { return CreateDerived(Object, sizeof(TEXT_CONTROL), &BrowserControlMethods, &TextControlMethods); }

EFI_STATUS TextDestroy(VOID *Object, BOOLEAN Free) {
  if (Object == nullptr) return EFI_SUCCESS;
  FreeAndClear(&Text(Object)->Prompt);
  FreeAndClear(&Text(Object)->TextTwo);
  return BrowserControlMethods.Destroy(Object, Free);
}

// Fetches both texts of the TEXT opcode again.
VOID FetchTexts(TEXT_CONTROL *t) {
  const UINT8 *op = OpcodeOf(t->Base);
  if (op == nullptr || op[0] != EFI_IFR_TEXT_OP) return;
  CHAR16 *prompt = TokenText(t->Base, IfrU16(op, 2));
  CHAR16 *two = TokenText(t->Base, IfrU16(op, 6));
  if (prompt != nullptr) {
    FreeAndClear(&t->Prompt);
    t->Prompt = prompt;
  }
  if (two != nullptr) {
    FreeAndClear(&t->TextTwo);
    t->TextTwo = two;
  }
}

EFI_STATUS TextInitialize(VOID *Object, VOID *Data) {
  EFI_STATUS status = BrowserControlMethods.Initialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  TEXT_CONTROL *t = Text(Object);
  t->Base.Control.HelpToken = GetIfrHelp(OpcodeOf(t->Base));
  t->Base.Foreground = 0x08;
  t->Base.Background = ColorSchemeEntry(1);
  t->ValueColumn = TextValueColumn();
  t->RefreshCountdown = RefreshByte(t->Base);
  FetchTexts(t);
  return EFI_SUCCESS;
}

EFI_STATUS TextDraw(VOID *Object) {
  TEXT_CONTROL *t = Text(Object);
  BROWSER_CONTROL &c = t->Base;
  const UINT8 state = ControlConditionState(&c);
  if (state != COND_NONE && state != COND_GRAYOUT) return EFI_UNSUPPORTED;
  FetchTexts(t);
  if (t->Prompt == nullptr) return EFI_UNSUPPORTED;
  const UINT8 attribute = static_cast<UINT8>(0x08 | c.Background);
  const UINTN promptCells = t->ValueColumn;
  DrawControlPrompt(c.Column, c.Row, promptCells, c.Height, t->Prompt, attribute);
  const UINTN valueCells = UINTN(c.Width) > UINTN(t->ValueColumn) + 2 ? c.Width - t->ValueColumn - 2u : 0;
  if (t->TextTwo != nullptr && valueCells > 0) DrawControlPrompt(c.Column + t->ValueColumn, c.Row, valueCells, c.Height, t->TextTwo, attribute);
  MarkScreenRowsDirty(c.Row, c.Row + (c.Height < 2 ? 0 : c.Height - 1u));
  return state == COND_GRAYOUT ? EFI_STATUS(3) : EFI_SUCCESS;
}

EFI_STATUS TextHandleAction(VOID *Object, INPUT_ACTION *Action) {
  TEXT_CONTROL *t = Text(Object);
  if (Action == nullptr || Action->Kind != INPUT_ACTION_TICKS) return EFI_UNSUPPORTED;
  const UINT8 refresh = RefreshByte(t->Base);
  if (refresh == 0 || t->RefreshCountdown == 0) return EFI_UNSUPPORTED;
  if (--t->RefreshCountdown != 0) return EFI_UNSUPPORTED;
  t->RefreshCountdown = refresh;
  return EFI_SUCCESS;
}

EFI_STATUS TextGetHeight(VOID *Object, VOID *Frame, UINT16 *Height) {
  if (Height == nullptr) return EFI_INVALID_PARAMETER;
  TEXT_CONTROL *t = Text(Object);
  FetchTexts(t);
  const UINTN frameWidth = FrameWidthCells(Frame, t->Base.Width);
  const UINTN frameLeft = FrameLeftColumn(Frame, 0);
  const UINTN twoWidth = frameWidth > UINTN(t->ValueColumn) + 2 ? frameWidth - t->ValueColumn - 2 : 1;
  const UINTN promptWidth = t->ValueColumn > frameLeft + TEXT_CONTROL_INDENT ? t->ValueColumn - frameLeft - TEXT_CONTROL_INDENT : 1;
  UINTN a = t->TextTwo != nullptr ? LineCount(t->TextTwo, twoWidth) : 1;
  UINTN b = LineCount(t->Prompt, promptWidth);
  *Height = static_cast<UINT16>(a > b ? a : b);
  return EFI_SUCCESS;
}

EFI_STATUS TextSetTexts(VOID *Object, UINTN, VOID *Data) {
  TEXT_CONTROL *t = Text(Object);
  auto *texts = static_cast<const TEXT_CONTROL_TEXTS *>(Data);
  if (texts == nullptr) return EFI_INVALID_PARAMETER;
  if (texts->Prompt != nullptr) {
    CHAR16 *copy = StrDuplicate(texts->Prompt);
    if (copy == nullptr) return EFI_OUT_OF_RESOURCES;
    FreeAndClear(&t->Prompt);
    t->Prompt = copy;
  }
  if (texts->TextTwo != nullptr) {
    CHAR16 *copy = StrDuplicate(texts->TextTwo);
    if (copy == nullptr) return EFI_OUT_OF_RESOURCES;
    FreeAndClear(&t->TextTwo);
    t->TextTwo = copy;
  }
  return EFI_SUCCESS;
}

EFI_STATUS Unsupported2(VOID *, VOID *) { return EFI_UNSUPPORTED; }
EFI_STATUS NoSpecial(VOID *, UINTN, VOID *) { return EFI_UNSUPPORTED; }

}  // namespace

EFI_STATUS DrawPromptControl(BROWSER_CONTROL &c, UINT8 FocusedForeground, UINT8 FocusedBackground, CHAR16 *Prompt) {
  const UINT8 state = ControlConditionState(&c);
  if (state != COND_NONE && state != COND_GRAYOUT) {
    FreeAndClear(&Prompt);
    return EFI_UNSUPPORTED;
  }
  if (Prompt == nullptr) {
    Prompt = StrDuplicate(u" ");
    if (Prompt == nullptr) return EFI_NOT_FOUND;
  }
  const BOOLEAN grey = state == COND_GRAYOUT;
  const UINT8 attribute = c.Focused ? static_cast<UINT8>(FocusedForeground | FocusedBackground)
                                    : static_cast<UINT8>((grey ? 0x08 : c.Foreground) | c.Background);
  DrawControlPrompt(c.Column, c.Row, c.Width, c.Height, Prompt, attribute);
  FreeAndClear(&Prompt);
  MarkScreenRowsDirty(c.Row, c.Row + (c.Height < 2 ? 0 : c.Height - 1u));
  return grey ? EFI_STATUS(3) : EFI_SUCCESS;
}

EFI_STATUS DestroyControlTexts(VOID *Object, BOOLEAN Free) {
  // The prompt controls of this family own no text buffer of their own.
  return BrowserControlMethods.Destroy(Object, Free);
}

EFI_STATUS GetPromptHeight(VOID *Object, VOID *Frame, UINT16 *Height) {
  if (Height == nullptr) return EFI_INVALID_PARAMETER;
  auto *c = static_cast<BROWSER_CONTROL *>(Object);
  const UINT8 *op = OpcodeOf(*c);
  // The prompt: the 16-bit string id behind the opcode header.
  CHAR16 *prompt = op != nullptr ? TokenText(*c, IfrU16(op, 2)) : nullptr;
  const UINTN width = FrameWidthCells(Frame, c->Width);
  *Height = static_cast<UINT16>(LineCount(prompt, width > 2 ? width - 2 : 1));
  FreeAndClear(&prompt);
  return EFI_SUCCESS;
}

const BROWSER_METHODS LabelControlMethods = {
    LabelCreate,          DestroyControlTexts,    LabelInitialize,        LabelDraw,       LabelHandleAction, SetCallbackInherited, SetFocusChecked,
    SetPositionInherited, SetDimensionsInherited, SetAttributesInherited, GetPromptHeight, NoSpecial,         NoSpecial,
};

const BROWSER_METHODS TextControlMethods = {
    TextCreate,           TextDestroy,            TextInitialize,         TextDraw,      TextHandleAction, SetCallbackInherited, Unsupported2,
    SetPositionInherited, SetDimensionsInherited, SetAttributesInherited, TextGetHeight, TextSetTexts,     NoSpecial,
};

const BROWSER_METHODS ActionControlMethods = {
    ActionCreate,         DestroyControlTexts,    ActionInitialize,       ActionDraw,      ActionHandleAction, SetCallbackInherited, SetFocusChecked,
    SetPositionInherited, SetDimensionsInherited, SetAttributesInherited, GetPromptHeight, NoSpecial,          NoSpecial,
};

const BROWSER_METHODS ResetButtonControlMethods = {
    ResetCreate,          DestroyControlTexts,    ResetInitialize,        ResetDraw,       ResetHandleAction, SetCallbackInherited, SetFocusChecked,
    SetPositionInherited, SetDimensionsInherited, SetAttributesInherited, GetPromptHeight, NoSpecial,         NoSpecial,
};
