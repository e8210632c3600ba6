#include "engine/forms/callbacks.h"

#include "engine/forms/config_strings.h"
#include "engine/forms/control_values.h"
#include "engine/engine_globals.h"
#include "engine/upcalls.h"
#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/option_lists.h"
#include "engine/forms/package_notify.h"
#include "engine/forms/page_model.h"
#include "engine/screen.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "support/base_lib.h"
#include "support/pool.h"
#include "uefi/protocols/hii_config_access.h"

BOOLEAN BrowserCallingDriver = FALSE;
BOOLEAN CallbackRunning = FALSE;
UINT8 *SavedOldValue = nullptr;
UINTN SavedOldValueSize = 0;
UINT8 *PendingPasswordValue = nullptr;
UINTN PendingPasswordValueSize = 0;
BOOLEAN DiscardRequested = FALSE;
UINT16 OrderedListEntryCount = 0;

namespace {

const UINT8 *OpcodeOf(const CONTROL_RECORD *c) { return reinterpret_cast<const UINT8 *>(static_cast<UINTN>(c->Opcode)); }
EFI_HII_HANDLE HandleOf(const CONTROL_RECORD *c) { return reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(c->HiiHandle)); }

// Clears a buffer that may have held a secret, then frees it.
template <typename T>
VOID WipeAndFree(T **buffer, UINTN *size) {
  if (*buffer != nullptr && *size != 0) ZeroBytes(*buffer, *size);
  FreeAndClear(buffer);
  *size = 0;
}

VOID ReleaseOldValues() {
  WipeAndFree(&SavedOldValue, &SavedOldValueSize);
  WipeAndFree(&PendingPasswordValue, &PendingPasswordValueSize);
}

BOOLEAN MapAction(UINTN code, EFI_BROWSER_ACTION *action) {
  switch (code) {
    case ENGINE_ACTION_CHANGING: *action = EFI_BROWSER_ACTION_CHANGING; return TRUE;
    case ENGINE_ACTION_RETRIEVE: *action = EFI_BROWSER_ACTION_RETRIEVE; return TRUE;
    case ENGINE_ACTION_FORM_OPEN: *action = EFI_BROWSER_ACTION_FORM_OPEN; return TRUE;
    case ENGINE_ACTION_FORM_CLOSE: *action = EFI_BROWSER_ACTION_FORM_CLOSE; return TRUE;
    case ENGINE_ACTION_STANDARD_DEFAULTS: *action = EFI_BROWSER_ACTION_DEFAULT_STANDARD; return TRUE;
    case ENGINE_ACTION_MANUFACTURING_DEFAULTS: *action = EFI_BROWSER_ACTION_DEFAULT_MANUFACTURING; return TRUE;
    default: return FALSE;
  }
}

BOOLEAN IsTextQuestion(UINT8 code) { return code == EFI_IFR_PASSWORD_OP || code == EFI_IFR_STRING_OP; }

// Opcodes that get CHANGED after an accepted CHANGING.
BOOLEAN SendsChanged(UINT8 code) {
  switch (code) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_CHECKBOX_OP:
    case EFI_IFR_NUMERIC_OP:
    case EFI_IFR_PASSWORD_OP:
    case EFI_IFR_ACTION_OP:
    case EFI_IFR_DATE_OP:
    case EFI_IFR_TIME_OP:
    case EFI_IFR_STRING_OP:
    case EFI_IFR_ORDERED_LIST_OP: return TRUE;
    default: return FALSE;
  }
}

// The value type sent for an opcode; false for an opcode no callback is
// made for.
BOOLEAN ValueTypeOf(const UINT8 *op, UINT8 *type) {
  switch (op[0]) {
    case EFI_IFR_ONE_OF_OP:
    case EFI_IFR_NUMERIC_OP: *type = static_cast<UINT8>(IfrU8(op, offsetof(EFI_IFR_NUMERIC, Flags)) & EFI_IFR_NUMERIC_SIZE); return TRUE;
    case EFI_IFR_CHECKBOX_OP: *type = EFI_IFR_TYPE_BOOLEAN; return TRUE;
    case EFI_IFR_PASSWORD_OP:
    case EFI_IFR_STRING_OP: *type = EFI_IFR_TYPE_STRING; return TRUE;
    case EFI_IFR_ACTION_OP: *type = CALLBACK_TYPE_ACTION; return TRUE;
    case EFI_IFR_REF_OP: *type = EFI_IFR_TYPE_REF; return TRUE;
    case EFI_IFR_DATE_OP: *type = EFI_IFR_TYPE_DATE; return TRUE;
    case EFI_IFR_TIME_OP: *type = EFI_IFR_TYPE_TIME; return TRUE;
    case EFI_IFR_ORDERED_LIST_OP: *type = EFI_IFR_TYPE_BUFFER; return TRUE;
    default: return FALSE;
  }
}

// The bytes of a question's value: an ordered list its entry width times the
// entries being changed (at most its maximum), any other its storage width.
UINTN QuestionValueSize(CONTROL_RECORD *control, const UINT8 *op) {
  if (op[0] != EFI_IFR_ORDERED_LIST_OP) return GetIfrStorageWidth(op);
  UINT8 type = 0, width = 0;
  GetOptionValueType(control, &type, &width);
  const UINTN maximum = IfrU8(op, offsetof(EFI_IFR_ORDERED_LIST, MaxContainers));
  const UINTN entries = OrderedListEntryCount != 0 && OrderedListEntryCount < maximum ? OrderedListEntryCount : maximum;
  return static_cast<UINTN>(width) * entries;
}

UINTN TextBytes(const CHAR16 *s) { return StrLength(s) * sizeof(CHAR16); }

// A new string token in every language of the form set's package.
UINT16 NewTemporaryString(EFI_HII_HANDLE handle, const CHAR16 *text) {
  UINT16 token = NewStringAllLanguages(handle, text);
  if (token == INVALID_STRING_TOKEN) token = SetHiiString(handle, 0, u"en-US", text);
  return token;
}

// Writes the driver's answer for a STRING or PASSWORD: the text of the token
// the value holds, cut to the question's size.
EFI_STATUS WriteBackText(CONTROL_RECORD *control, EFI_HII_HANDLE handle, UINT16 token, UINTN offset, UINTN size) {
  UINT8 *buffer = static_cast<UINT8 *>(AllocZeroPool(size));
  if (buffer == nullptr) return EFI_OUT_OF_RESOURCES;
  CHAR16 *text = token == INVALID_STRING_TOKEN ? nullptr : GetHiiString(handle, token, nullptr);
  UINTN textBytes = TextBytes(text);
  CopyBytes(buffer, text, textBytes < size ? textBytes : size);
  EFI_STATUS status = WriteCachedValue(control->VariableIndex, offset, size, buffer);
  WipeAndFree(&buffer, &size);
  textBytes += sizeof(CHAR16);
  WipeAndFree(&text, &textBytes);
  return status;
}

}  // namespace

EFI_STATUS CallConfigAccessCallback(EFI_HII_HANDLE HiiHandle, UINT16 QuestionId, UINT8 Type, EFI_IFR_TYPE_VALUE *Value,
                                    EFI_BROWSER_ACTION Action) {
  EFI_HANDLE driver = nullptr;
  EFI_STATUS status = GetHiiDriverHandle(HiiHandle, &driver);
  if (EFI_ERROR(status)) return status;
  EFI_HII_CONFIG_ACCESS_PROTOCOL *access = nullptr;
  status = gEngineBS->HandleProtocol(driver, &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, reinterpret_cast<VOID **>(&access));
  if (EFI_ERROR(status)) return status;
  if (access == nullptr || access->Callback == nullptr) return EFI_UNSUPPORTED;

  EFI_BROWSER_ACTION_REQUEST request = EFI_BROWSER_ACTION_REQUEST_NONE;
  {
    DRIVER_CALL_SCOPE call;
    // Restored rather than cleared, so that a broadcast (or an outer callback)
    // keeps its flag across the calls it makes.
    const BOOLEAN wasRunning = CallbackRunning;
    CallbackRunning = TRUE;
    status = access->Callback(access, Action, QuestionId, Type, Value, &request);
    CallbackRunning = wasRunning;
  }
  if (EFI_ERROR(status)) return status;
  // Without a page model there is nothing to refresh, and the driver's answer
  // stands.
  const EFI_STATUS applied = ApplyHiiChanges();
  if (PageModelExists()) status = applied;
  if (request != EFI_BROWSER_ACTION_REQUEST_NONE) return ProcessActionRequest(request);
  return status;
}

EFI_STATUS InvokeControlCallback(CONTROL_RECORD *Control, UINT16 QuestionId, UINTN Unused, UINTN Action) {
  (VOID)Unused;
  EFI_BROWSER_ACTION mapped = 0;
  if (!MapAction(Action, &mapped)) return EFI_UNSUPPORTED;
  const UINT8 *op = Control == nullptr ? nullptr : OpcodeOf(Control);
  if (op == nullptr || Control->HiiHandle == ENGINE_PAGE_HII_HANDLE) {
    ReleaseOldValues();
    return op == nullptr ? EFI_INVALID_PARAMETER : EFI_SUCCESS;
  }
  const EFI_HII_HANDLE handle = HandleOf(Control);
  const UINT32 index = Control->VariableIndex;
  const UINT8 code = op[0];
  const BOOLEAN text = IsTextQuestion(code);
  const BOOLEAN formOpen = Action == ENGINE_ACTION_FORM_OPEN;
  const BOOLEAN readsValue = !formOpen && code != EFI_IFR_ACTION_OP && code != EFI_IFR_REF_OP;
  // A setup password's field holds the salted hash the browser made of the
  // typed text (or a drive's, nothing at all): the driver is told the text,
  // but neither the old field nor the driver's answered text ever replaces
  // the hash.
  const BOOLEAN keepsField = code == EFI_IFR_PASSWORD_OP && IsEncodedPassword(Control);

  EFI_STATUS status = EFI_SUCCESS;
  UINTN offset = 0;
  UINTN size = 0;
  UINTN areaSize = sizeof(EFI_IFR_TYPE_VALUE);
  UINTN textSize = 0;
  UINT8 *area = nullptr;      // the value the driver sees
  UINT8 *textValue = nullptr;  // a STRING or PASSWORD question's text
  UINT16 token = INVALID_STRING_TOKEN;
  UINT8 type = EFI_IFR_TYPE_UNDEFINED;
  BOOLEAN call = TRUE;

  if (readsValue) {
    offset = GetIfrVarOffset(op);
    size = QuestionValueSize(Control, op);
    // An ordered list can be larger than the value union: the driver gets
    // the whole of it.
    if (!text && size > areaSize) areaSize = size;
  }
  area = static_cast<UINT8 *>(AllocZeroPool(areaSize));
  if (area == nullptr) status = EFI_OUT_OF_RESOURCES;

  if (!EFI_ERROR(status) && readsValue) {
    UINT8 *into = area;
    if (text) {
      textSize = size + sizeof(CHAR16);
      textValue = static_cast<UINT8 *>(AllocZeroPool(textSize));
      if (textValue == nullptr) status = EFI_OUT_OF_RESOURCES;
      into = textValue;
    }
    if (!EFI_ERROR(status)) {
      if (code == EFI_IFR_PASSWORD_OP && PendingPasswordValue != nullptr)
        CopyBytes(into, PendingPasswordValue, PendingPasswordValueSize < size ? PendingPasswordValueSize : size);
      else
        status = ReadCachedValue(index, offset, size, into, 0);
    }
    // The cache holds the old value while the driver decides.
    if (!EFI_ERROR(status) && SavedOldValue != nullptr && !keepsField)
      status = WriteCachedValue(index, offset, SavedOldValueSize < size ? SavedOldValueSize : size, SavedOldValue);
  }

  if (!EFI_ERROR(status) && !formOpen) {
    call = ValueTypeOf(op, &type);
    if (call && code == EFI_IFR_ACTION_OP) {
      // The question-config string of a long ACTION.
      const UINT16 config = IfrReadableLength(op) >= sizeof(EFI_IFR_ACTION) ? IfrU16(op, offsetof(EFI_IFR_ACTION, QuestionConfig)) : 0;
      CopyBytes(area, &config, sizeof(config));
    } else if (call && text) {
      token = NewTemporaryString(handle, reinterpret_cast<const CHAR16 *>(textValue));
      if (token == INVALID_STRING_TOKEN) status = EFI_OUT_OF_RESOURCES;
      else CopyBytes(area, &token, sizeof(token));
    }
  }

  if (!EFI_ERROR(status) && call) {
    {
      CALLBACK_CONTEXT_SCOPE context(handle, index);
      DiscardRequested = FALSE;
      status = EFI_ERROR(context.Status) ? context.Status
                                         : CallConfigAccessCallback(handle, QuestionId, type, reinterpret_cast<EFI_IFR_TYPE_VALUE *>(area), mapped);
    }
    if (code != EFI_IFR_REF_OP) {
      if (readsValue && !keepsField && (status == EFI_SUCCESS || status == EFI_NOT_FOUND) && !DiscardRequested) {
        EFI_STATUS written;
        if (text) {
          UINT16 answered = 0;
          CopyBytes(&answered, area, sizeof(answered));
          written = WriteBackText(Control, handle, answered, offset, size);
        } else {
          written = WriteCachedValue(index, offset, size, area);
        }
        if (EFI_ERROR(written) && status == EFI_SUCCESS) status = written;
      }
      DiscardRequested = FALSE;
      if (mapped == EFI_BROWSER_ACTION_CHANGING && status == EFI_SUCCESS && SendsChanged(code) && Control->HiiHandle != 0) {
        CALLBACK_CONTEXT_SCOPE context(handle, index);
        // The change is made: the driver is told, and whatever it answers
        // (EFI_UNSUPPORTED from a driver that leaves CHANGED alone) it stands.
        if (!EFI_ERROR(context.Status))
          (VOID)CallConfigAccessCallback(handle, QuestionId, type, reinterpret_cast<EFI_IFR_TYPE_VALUE *>(area), EFI_BROWSER_ACTION_CHANGED);
        status = EFI_SUCCESS;
      }
    }
  }

  // The text handed to the driver (a typed password) leaves no copy behind.
  if (token != INVALID_STRING_TOKEN) ResetStringAllLanguages(handle, token);
  ReleaseOldValues();
  WipeAndFree(&area, &areaSize);
  WipeAndFree(&textValue, &textSize);
  return status;
}

EFI_STATUS InvokeActionCallback(CONTROL_RECORD *Control, UINT16 QuestionId) {
  const UINT8 *op = Control == nullptr ? nullptr : OpcodeOf(Control);
  if (op == nullptr) return EFI_INVALID_PARAMETER;
  if (Control->HiiHandle == ENGINE_PAGE_HII_HANDLE) return EFI_SUCCESS;
  EFI_IFR_TYPE_VALUE value = {};
  value.u16 = IfrU16(op, offsetof(IFR_QUESTION_OPCODE, Question.Header.Prompt));
  CALLBACK_CONTEXT_SCOPE context(HandleOf(Control), Control->VariableIndex);
  if (EFI_ERROR(context.Status)) return context.Status;
  return CallConfigAccessCallback(HandleOf(Control), QuestionId, CALLBACK_TYPE_ACTION, &value, EFI_BROWSER_ACTION_CHANGING);
}

VOID SaveControlOldValue(CONTROL_RECORD *Control) {
  WipeAndFree(&SavedOldValue, &SavedOldValueSize);
  const UINT8 *op = Control == nullptr ? nullptr : OpcodeOf(Control);
  if (op == nullptr || (Control->Flags & CONTROL_FLAG_CALLBACK) == 0) return;
  UINTN size = QuestionValueSize(Control, op);
  if (size == 0) return;
  UINT8 *copy = static_cast<UINT8 *>(AllocZeroPool(size));
  if (copy == nullptr) return;
  if (EFI_ERROR(ReadCachedValue(Control->VariableIndex, GetIfrVarOffset(op), size, copy, 0))) {
    WipeAndFree(&copy, &size);
    return;
  }
  SavedOldValue = copy;
  SavedOldValueSize = size;
}

VOID SetControlOldValue(CONTROL_RECORD *Control, const VOID *Data) {
  WipeAndFree(&PendingPasswordValue, &PendingPasswordValueSize);
  const UINT8 *op = Control == nullptr ? nullptr : OpcodeOf(Control);
  if (op == nullptr || Data == nullptr || (Control->Flags & CONTROL_FLAG_CALLBACK) == 0) return;
  const UINTN size = GetIfrStorageWidth(op);
  if (size == 0) return;
  PendingPasswordValue = static_cast<UINT8 *>(AllocZeroPool(size));
  if (PendingPasswordValue == nullptr) return;
  PendingPasswordValueSize = size;
  // The typed text is a string that may be shorter than the storage: copy up
  // to its terminator, not past the caller's buffer.
  if (IsTextQuestion(op[0])) {
    const UINTN bytes = TextBytes(static_cast<const CHAR16 *>(Data));
    CopyBytes(PendingPasswordValue, Data, bytes < size ? bytes : size);
  } else {
    CopyBytes(PendingPasswordValue, Data, size);
  }
}

VOID BroadcastCallbackAction(UINTN Action) {
  const BOOLEAN wasRunning = CallbackRunning;
  CallbackRunning = TRUE;
  // The tables are looked up again for every control: a driver's answer may
  // change the model.
  for (UINT32 page = 0; gPageTable != nullptr && page < gPageTable->Count; ++page) {
    PAGE_RECORD *record = nullptr;
    if (EFI_ERROR(GetPageRecord(page, &record)) || record->HiiHandle == 0) continue;
    for (UINTN i = 0;; ++i) {
      CONTROL_RECORD *control = nullptr;
      if (EFI_ERROR(GetPageControl(page, i, &control))) break;
      if ((control->Flags & CONTROL_FLAG_CALLBACK) == 0) continue;
      SaveControlOldValue(nullptr);
      // Every driver is told; one that leaves the action alone answers
      // EFI_UNSUPPORTED, and no answer stops the others.
      (VOID)InvokeControlCallback(control, control->QuestionId, 0, Action);
    }
  }
  CallbackRunning = wasRunning;
}

// ---- Action requests ----

UINT16 CurrentEnginePage = 0;

EFI_STATUS ProcessActionRequest(UINT64 Request) {
  switch (Request) {
    case EFI_BROWSER_ACTION_REQUEST_RESET: UpcallFrontEndAction(FRONT_END_CONFIRM_RESET_WITHOUT_SAVING); break;
    case EFI_BROWSER_ACTION_REQUEST_SUBMIT: UpcallFrontEndAction(FRONT_END_CONFIRM_SAVE_AND_EXIT); break;
    case EFI_BROWSER_ACTION_REQUEST_EXIT: UpcallFrontEndAction(FRONT_END_CONFIRM_EXIT_WITHOUT_SAVING); break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_SUBMIT_EXIT:
      // The walks report their own failures.
      (VOID)SubmitFormValues(CurrentEnginePage);
      UpcallFrontEndAction(FRONT_END_EXIT_WITHOUT_SAVING);
      break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD_EXIT:
      DiscardRequested = TRUE;
      (VOID)DiscardFormValues(CurrentEnginePage);
      UpcallFrontEndAction(FRONT_END_EXIT_WITHOUT_SAVING);
      break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_APPLY: (VOID)SubmitFormValues(CurrentEnginePage); break;
    case EFI_BROWSER_ACTION_REQUEST_FORM_DISCARD:
      DiscardRequested = TRUE;
      (VOID)DiscardFormValues(CurrentEnginePage);
      break;
    default: break;
  }
  ResetVisitedForms();
  return EFI_SUCCESS;
}
