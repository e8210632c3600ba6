#include "engine/browser/password_control.h"

#include "engine/forms/callbacks.h"
#include "engine/forms/conditions.h"
#include "engine/forms/control_values.h"
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/browser/label_controls.h"
#include "engine/store/password_store.h"
#include "engine/browser/popup_window.h"
#include "engine/store/setup_data.h"
#include "engine/browser/string_control.h"
#include "engine/strings/engine_strings.h"
#include "engine/upcalls.h"
#include "engine/browser/value_controls.h"
#include "engine/store/variable_cache.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/password_hash.h"
#include "support/pool.h"

namespace {

PASSWORD_CONTROL *Self(VOID *Object) { return static_cast<PASSWORD_CONTROL *>(Object); }
const UINT8 *OpcodeOf(const BROWSER_CONTROL &c) { return reinterpret_cast<const UINT8 *>(static_cast<UINTN>(c.Control.Opcode)); }

// The question's value size: its maximum size in characters x 2 bytes.
UINTN ValueBytes(const BROWSER_CONTROL &c) { return UINTN(GetIfrStorageWidth(OpcodeOf(c))); }

// Setup and drive passwords are typed against upper-cased stored ones.
BOOLEAN UpperCased(const BROWSER_CONTROL &c) {
  return c.Control.VariableIndex == VAR_INDEX_ENGINE_SETUP || c.Control.VariableIndex == VAR_INDEX_HDD_SECURITY;
}

// A zero-filled pool copy of Text in a buffer of Bytes bytes plus a
// terminator (at most Bytes / 2 characters of it); null when out of memory.
CHAR16 *PaddedCopy(const CHAR16 *Text, UINTN Bytes) {
  CHAR16 *copy = static_cast<CHAR16 *>(AllocZeroPool(Bytes + sizeof(CHAR16)));
  if (copy == nullptr) return nullptr;
  for (UINTN i = 0; Text != nullptr && i < Bytes / sizeof(CHAR16) && Text[i] != 0; ++i) copy[i] = Text[i];
  return copy;
}

// Zeroes a typed text and frees it.
VOID ZeroFreeString(CHAR16 **Text) {
  if (*Text == nullptr) return;
  SecureZero(*Text, StrLength(*Text) * sizeof(CHAR16));
  FreeAndClear(Text);
}

UINT8 ShowBox(UINT16 Title, UINT16 Token, UINT8 Buttons) {
  MESSAGE_TEXT text = {0, Title, 0xFFFFFFFF, EngineHiiHandle, Token, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
  return ShowMessageBoxModal(&text, Buttons);
}
VOID ShowError(UINT16 Token) {
  (VOID)ShowBox(STR_ERROR, Token, MESSAGE_BOX_OK);  // the only answer is OK
}

EFI_STATUS PasswordCreate(VOID **Object) {
  return CreateDerived(Object, sizeof(PASSWORD_CONTROL), &BrowserControlMethods, &PasswordControlMethods);
}

VOID DropAccepted(PASSWORD_CONTROL *p) {
  if (p->Accepted != nullptr) SecureFreePool(reinterpret_cast<VOID **>(&p->Accepted), p->AcceptedSize + sizeof(CHAR16));
  p->Accepted = nullptr;
  p->AcceptedSize = 0;
}

EFI_STATUS PasswordDestroy(VOID *Object, BOOLEAN Free) {
  if (Object == nullptr) return EFI_SUCCESS;
  DropAccepted(Self(Object));
  return DestroyControlTexts(Object, Free);
}

EFI_STATUS PasswordInitialize(VOID *Object, VOID *Data) {
  EFI_STATUS status = BrowserControlMethods.Initialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  PASSWORD_CONTROL *p = Self(Object);
  p->FocusedBackground = ColorSchemeEntry(5);
  p->FocusedForeground = ColorSchemeEntry(6);
  p->NormalBackground = ColorSchemeEntry(7);
  p->NormalForeground = ColorSchemeEntry(8);
  p->Base.Foreground = p->NormalForeground;
  p->Base.Background = p->NormalBackground;
  p->Base.Control.HelpToken = GetIfrHelp(OpcodeOf(p->Base));
  return EFI_SUCCESS;
}

EFI_STATUS PasswordDraw(VOID *Object) {
  PASSWORD_CONTROL *p = Self(Object);
  const UINT8 state = ControlConditionState(&p->Base);
  if (state != COND_NONE && state != COND_GRAYOUT) return EFI_UNSUPPORTED;
  CHAR16 *prompt = ControlPromptText(&p->Base);
  if (prompt == nullptr) return EFI_OUT_OF_RESOURCES;
  // Only the prompt: a password's value is never shown.
  return DrawPromptControl(p->Base, p->FocusedForeground, p->FocusedBackground, prompt);
}

EFI_STATUS PasswordHandleAction(VOID *Object, INPUT_ACTION *Action) {
  PASSWORD_CONTROL *p = Self(Object);
  if (Action == nullptr || Action->Kind == INPUT_ACTION_TICKS) return EFI_UNSUPPORTED;
  // A control that became grey or hidden since it took the focus is not
  // edited.
  if (ControlConditionState(&p->Base) != COND_NONE) return EFI_UNSUPPORTED;
  if ((Action->Kind != INPUT_ACTION_KEY && Action->Kind != INPUT_ACTION_POINTER) || MapAction(Action) != ACTION_ENTER ||
      !ActionInsideControl(&p->Base, Action))
    return EFI_UNSUPPORTED;
  return EditPassword(p);
}

EFI_STATUS NoSpecial(VOID *, UINTN, VOID *) { return EFI_UNSUPPORTED; }

}  // namespace

const BROWSER_METHODS PasswordControlMethods = {
    PasswordCreate,       PasswordDestroy,        PasswordInitialize,     PasswordDraw,    PasswordHandleAction, SetCallbackInherited, SetFocusChecked,
    SetPositionInherited, SetDimensionsInherited, SetAttributesInherited, GetPromptHeight, NoSpecial,            NoSpecial,
};

BOOLEAN HasPasswordValue(BROWSER_CONTROL *Control) {
  if (Control == nullptr) return FALSE;
  const UINTN bytes = ValueBytes(*Control);
  if (bytes < sizeof(CHAR16)) return FALSE;
  UINT8 *value = static_cast<UINT8 *>(AllocZeroPool(bytes));
  if (value == nullptr) return FALSE;
  EFI_STATUS status = ReadCachedValue(Control->Control.VariableIndex, GetIfrVarOffset(OpcodeOf(*Control)), bytes, value, 0);
  const BOOLEAN set = !EFI_ERROR(status) && (value[0] != 0 || value[1] != 0);
  SecureFreePool(reinterpret_cast<VOID **>(&value), bytes);
  return set;
}

BOOLEAN CheckCurrentPassword(BROWSER_CONTROL *Control, const CHAR16 *Typed) {
  if (Control == nullptr || Typed == nullptr) return FALSE;
  const UINTN bytes = ValueBytes(*Control);
  if (bytes < sizeof(CHAR16)) return FALSE;
  UINT8 *stored = static_cast<UINT8 *>(AllocZeroPool(bytes));
  CHAR16 *typed = PaddedCopy(Typed, bytes);
  BOOLEAN same = FALSE;
  if (stored != nullptr && typed != nullptr &&
      !EFI_ERROR(ReadCachedValue(Control->Control.VariableIndex, GetIfrVarOffset(OpcodeOf(*Control)), bytes, stored, 0))) {
    if (UpperCased(*Control)) UpperCaseLetters(typed, bytes / sizeof(CHAR16));
    if (IsEncodedPassword(&Control->Control)) {
      // The engine's one check of a stored password: with the field's salt.
      same = VerifyPassword(stored, bytes, typed, bytes / sizeof(CHAR16));
    } else {
      same = ConstantTimeEqual(stored, typed, bytes);
    }
  }
  if (stored != nullptr) SecureFreePool(reinterpret_cast<VOID **>(&stored), bytes);
  if (typed != nullptr) SecureFreePool(reinterpret_cast<VOID **>(&typed), bytes + sizeof(CHAR16));
  return same;
}

EFI_STATUS PromptPasswordText(BROWSER_CONTROL *Control, UINT16 TitleToken, CHAR16 **Text) {
  if (Control == nullptr || Text == nullptr) return EFI_INVALID_PARAMETER;
  // The titles are the engine's own texts; the box edits the control's
  // question.
  BROWSER_CONTROL titled = *Control;
  titled.Control.HiiHandle = static_cast<UINT64>(reinterpret_cast<UINTN>(EngineHiiHandle));
  BOOLEAN confirmed = FALSE;
  EFI_STATUS status = EditTextPopup(&titled, TitleToken, Text, POPUP_EDIT_MASKED, &confirmed);
  if (EFI_ERROR(status)) {
    TraceFailure("A password prompt", status);
    return EFI_UNSUPPORTED;
  }
  return confirmed ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

EFI_STATUS EditPassword(PASSWORD_CONTROL *Control) {
  if (Control == nullptr) return EFI_SUCCESS;
  BROWSER_CONTROL &c = Control->Base;
  const UINT8 *op = OpcodeOf(c);
  const UINT32 variable = c.Control.VariableIndex;
  const BOOLEAN drive = variable == VAR_INDEX_HDD_SECURITY;
  const UINTN bytes = ValueBytes(c);
  const UINT64 minimum = GetIfrMinimum(op), maximum = GetIfrMaximum(op);
  const BOOLEAN stored = HasPasswordValue(&c);
  CHAR16 *current = nullptr, *fresh = nullptr, *confirmation = nullptr;

  // 1. The current password: a drive checks its own, so its question asks
  //    none.
  if (stored && !(drive && !EFI_ERROR(UpcallVerifyHddPassword(op, nullptr, FALSE)))) {
    current = StrDuplicate(u"");
    if (current == nullptr || EFI_ERROR(PromptPasswordText(&c, STR_ENTER_CURRENT_PASSWORD, &current))) {
      ZeroFreeString(&current);
      return EFI_SUCCESS;
    }
    const BOOLEAN right = CheckCurrentPassword(&c, current);
    ZeroFreeString(&current);
    if (!right) {
      ShowError(STR_INVALID_PASSWORD);
      return EFI_SUCCESS;
    }
  }

  // 2. The new password; an empty one clears a stored password after the
  //    question.
  BOOLEAN ask = TRUE;
  for (;;) {
    ZeroFreeString(&fresh);
    fresh = StrDuplicate(u"");
    if (fresh == nullptr || EFI_ERROR(PromptPasswordText(&c, STR_CREATE_NEW_PASSWORD, &fresh))) {
      ZeroFreeString(&fresh);
      return EFI_SUCCESS;
    }
    const UINTN length = StrLength(fresh);
    if (UpperCased(c)) UpperCaseLetters(fresh, length);
    if (length == 0) {
      if (drive) break;
      if (!stored) {
        ask = FALSE;  // nothing to clear: no confirmation, the empty text fails
        break;
      }
      if (ShowBox(STR_WARNING, STR_CLEAR_OLD_PASSWORD, MESSAGE_BOX_YES_NO) != 0) continue;  // no (or Esc): ask again
      confirmation = StrDuplicate(u"");
      ask = FALSE;
      break;
    }
    if (length < minimum || length > maximum) {
      ZeroFreeString(&fresh);
      ShowError(STR_INVALID_INPUT_RANGE);
      return EFI_SUCCESS;
    }
    break;
  }

  // 3. The confirmation.
  if (ask) {
    confirmation = StrDuplicate(u"");
    if (confirmation == nullptr || EFI_ERROR(PromptPasswordText(&c, STR_CONFIRM_NEW_PASSWORD, &confirmation))) {
      ZeroFreeString(&fresh);
      ZeroFreeString(&confirmation);
      return EFI_SUCCESS;
    }
    if (UpperCased(c)) UpperCaseLetters(confirmation, StrLength(confirmation));
  }

  // 4. The same text twice: the change.
  const UINTN length = StrLength(fresh);
  const BOOLEAN same = confirmation != nullptr && StrLength(confirmation) == length &&
                       ConstantTimeEqual(fresh, confirmation, length * sizeof(CHAR16));
  ZeroFreeString(&confirmation);
  if (!same) {
    ZeroFreeString(&fresh);
    ShowError(STR_INVALID_PASSWORD);
    return EFI_SUCCESS;
  }
  CHAR16 *accepted = PaddedCopy(fresh, bytes);
  ZeroFreeString(&fresh);
  if (accepted == nullptr) {
    TraceFailure("Keeping a new password", EFI_OUT_OF_RESOURCES);
    return EFI_SUCCESS;
  }
  DropAccepted(Control);
  Control->Accepted = accepted;
  Control->AcceptedSize = bytes;
  if (c.Object.Callback != nullptr) {
    CALLBACK_RECORD record = ValueRecord(&c, static_cast<UINT32>(bytes), accepted);
    record.Kind = CALLBACK_PASSWORD;
    SetControlOldValue(&c.Control, accepted);
    SaveControlOldValue(&c.Control);
    ReportToOwner(&c, &record);
    if (record.Value.Value == nullptr) {
      // The owner could not store it: the change is refused.
      SetControlOldValue(nullptr, nullptr);
      DropAccepted(Control);
      ShowError(STR_INVALID_PASSWORD);
      return EFI_SUCCESS;
    }
    UpcallRefreshHddSecurityPage();
  }
  if ((c.Control.Flags & CONTROL_FLAG_CALLBACK) != 0) {
    // The driver may rebuild the page: nothing of this control is touched
    // after the call.
    EFI_STATUS status = InvokeControlCallback(&c.Control, c.Control.QuestionId, 0, ENGINE_ACTION_CHANGING);
    if (EFI_ERROR(status)) TraceFailure("A password question's driver callback", status);
  }
  return EFI_SUCCESS;
}
