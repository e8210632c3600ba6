#include "engine/session/form_browser.h"

#include "engine/browser/browser_app.h"

#include "engine/forms/callbacks.h"
#include "engine/forms/config_strings.h"
#include "engine/engine_globals.h"
#include "engine/session/enter_setup.h"
#include "engine/hii_strings.h"
#include "engine/forms/package_notify.h"
#include "engine/forms/page_model.h"
#include "engine/post_state.h"
#include "engine/store/setup_data.h"
#include "engine/upcalls.h"
#include "engine/store/variable_cache.h"
#include "interfaces/driver/post_manager.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "uefi/protocols/hii_config_routing.h"

EFI_FORM_BROWSER2_PROTOCOL EngineFormBrowser2 = {SendForm, BrowserCallback};

namespace {

EFI_HANDLE RemovedBrowserHandle = nullptr;
EFI_FORM_BROWSER2_PROTOCOL *RemovedBrowser = nullptr;

}  // namespace


namespace {

const CHAR16 kNestedTitle[] = u"SendForm Unsupported";
const CHAR16 kNestedText[] = u"SendForm Not suppored Nestedly or from Valid Setup Context!";

// Tells the caller that setup cannot be entered from where it is, through
// the post manager's message box.
VOID ShowNestingRefusal() {
  POST_MANAGER_PROTOCOL *post = nullptr;
  EFI_STATUS status = gEngineBS->LocateProtocol(&POST_MANAGER_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&post));
  if (EFI_ERROR(status) || post == nullptr || post->ShowPostMessageBox == nullptr) {
    TraceFailure("LocateProtocol(post manager)", EFI_ERROR(status) ? status : EFI_NOT_FOUND);
    return;
  }
  CHAR16 title[sizeof(kNestedTitle) / sizeof(CHAR16)];
  CHAR16 text[sizeof(kNestedText) / sizeof(CHAR16)];
  CopyBytes(title, kNestedTitle, sizeof(title));
  CopyBytes(text, kNestedText, sizeof(text));
  // A post manager without message boxes answers EFI_UNSUPPORTED: the
  // refusal stands all the same.
  TraceFailure("ShowPostMessageBox", post->ShowPostMessageBox(title, text, 1, nullptr));
}

// Drops every queued package change and the pending flag.
VOID DropQueuedPackageChanges() {
  if (!HiiChangesPending) return;
  DropPackageChanges();
  HiiChangesPending = FALSE;
}

// A record's name (at most its field, not necessarily terminated) equals Name.
BOOLEAN SameVariableName(const VARIABLE_RECORD *Record, const CHAR16 *Name) {
  UINTN i = 0;
  for (; i < VARIABLE_NAME_CHARS; ++i) {
    if (Record->Name[i] != Name[i]) return FALSE;
    if (Name[i] == 0) return TRUE;
  }
  return Name[i] == 0;
}

// The variable BrowserCallback works on: by GUID and name, the one of the
// form set of the driver call in progress first, else the last one; without
// a GUID the variable of the driver call in progress.
EFI_STATUS ChooseVariable(const EFI_GUID *Guid, const CHAR16 *Name, UINT32 *Index) {
  const UINT32 count = GetVariableCount();
  if (Guid == nullptr) {
    *Index = CallbackContextValue;
    return CallbackContextValue < count ? EFI_SUCCESS : EFI_ABORTED;
  }
  BOOLEAN found = FALSE;
  for (UINT32 i = 0; i < count; ++i) {
    const VARIABLE_RECORD *record = GetVariableRecord(i);
    if (record == nullptr || (record->Flags & (VARIABLE_FLAG_EFI_VARSTORE | VARIABLE_FLAG_NAME_VALUE)) != 0) continue;
    if (!SameGuid(&record->VendorGuid, Guid)) continue;
    if (Name == nullptr) return EFI_NOT_FOUND;
    if (!SameVariableName(record, Name)) continue;
    *Index = i;
    found = TRUE;
    if (CallbackContextHandle != nullptr && record->HiiHandle == reinterpret_cast<UINTN>(CallbackContextHandle)) break;
  }
  return found ? EFI_SUCCESS : EFI_NOT_FOUND;
}

// The first Key in Text, null when none.
const CHAR16 *FindField(const CHAR16 *Text, const CHAR16 *Key) {
  const UINTN keyLength = StrLength(Key);
  for (const CHAR16 *p = Text; p != nullptr && *p != 0; ++p) {
    UINTN i = 0;
    while (i < keyLength && p[i] == Key[i]) ++i;
    if (i == keyLength) return p;
  }
  return nullptr;
}

INTN HexValue(CHAR16 c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  return -1;
}

// The hex digits at At up to the field's end ('&' or the terminator): FALSE
// when there are none, when another character comes first, or when the run
// is longer than MaxDigits.
BOOLEAN FieldDigits(const CHAR16 *At, UINTN MaxDigits, UINTN *Digits) {
  UINTN n = 0;
  while (HexValue(At[n]) >= 0) {
    if (++n > MaxDigits) return FALSE;
  }
  if (n == 0 || (At[n] != 0 && At[n] != u'&')) return FALSE;
  *Digits = n;
  return TRUE;
}

// A number field (OFFSET or WIDTH): its digits as one hexadecimal number.
BOOLEAN NumberField(const CHAR16 *At, UINTN *Value) {
  UINTN digits = 0;
  // Leading zeros aside, a number wider than UINTN cannot be a position in a
  // variable.
  while (At[0] == u'0' && HexValue(At[1]) >= 0) ++At;
  if (!FieldDigits(At, 2 * sizeof(UINTN), &digits)) return FALSE;
  UINTN value = 0;
  for (UINTN i = 0; i < digits; ++i) value = (value << 4) | static_cast<UINTN>(HexValue(At[i]));
  *Value = value;
  return TRUE;
}

}  // namespace

EFI_STATUS ParseWidthValue(UINT8 **Value, UINTN *Size, const CHAR16 *Config, UINTN *Offset, UINTN *Width) {
  if (Value == nullptr || Size == nullptr || Config == nullptr || Offset == nullptr || Width == nullptr) return EFI_INVALID_PARAMETER;
  const CHAR16 *width = FindField(Config, u"&WIDTH=");
  if (width == nullptr) return EFI_INVALID_PARAMETER;
  const CHAR16 *value = FindField(width + 7, u"&VALUE=");
  if (value == nullptr) return EFI_INVALID_PARAMETER;
  // The OFFSET of the same block, in front of its WIDTH; a block without
  // one starts at 0.
  UINTN offset = 0;
  const CHAR16 *offsetField = FindField(Config, u"&OFFSET=");
  if (offsetField != nullptr && offsetField < width && !NumberField(offsetField + 8, &offset)) return EFI_INVALID_PARAMETER;
  UINTN widthValue = 0;
  if (!NumberField(width + 7, &widthValue) || widthValue == 0) return EFI_INVALID_PARAMETER;
  UINTN digits = 0;
  if (!FieldDigits(value + 7, 2 * widthValue, &digits)) return EFI_INVALID_PARAMETER;
  // Fresh, so that the size is the value's own.
  FreeAndClear(Value);
  *Size = 0;
  EFI_STATUS status = HexToBufferGrow(Value, Size, value + 7);
  if (EFI_ERROR(status)) return status;
  *Offset = offset;
  *Width = widthValue;
  return EFI_SUCCESS;
}

EFI_STATUS ApplyBrowserBlock(UINT8 *Variable, UINTN Size, const CHAR16 *Fields) {
  if (Variable == nullptr || Fields == nullptr) return EFI_INVALID_PARAMETER;
  // The fields as one block behind a separator, as they follow a header.
  const UINTN length = StrLength(Fields);
  CHAR16 *block = static_cast<CHAR16 *>(AllocZeroPool((length + 2) * sizeof(CHAR16)));
  if (block == nullptr) return EFI_OUT_OF_RESOURCES;
  block[0] = u'&';
  CopyBytes(block + 1, Fields, length * sizeof(CHAR16));
  UINT8 *value = nullptr;
  UINTN valueSize = 0, offset = 0, width = 0;
  EFI_STATUS status = ParseWidthValue(&value, &valueSize, block, &offset, &width);
  // The block must lie inside the variable: a driver's string never writes
  // past it.
  if (!EFI_ERROR(status) && (offset > Size || width > Size - offset)) status = EFI_INVALID_PARAMETER;
  if (!EFI_ERROR(status)) {
    ZeroBytes(Variable + offset, width);
    CopyBytes(Variable + offset, value, valueSize < width ? valueSize : width);
  }
  FreeAndClear(&value);
  FreeAndClear(&block);
  return status;
}

EFI_STATUS BuildBrowserResponse(const VARIABLE_RECORD *Record, const UINT8 *Buffer, UINTN BufferSize, const CHAR16 *Header,
                                CHAR16 **Response) {
  if (Record == nullptr || Header == nullptr || Response == nullptr) return EFI_INVALID_PARAMETER;
  *Response = nullptr;
  if ((Record->Flags & VARIABLE_FLAG_NAME_VALUE) != 0) return EFI_UNSUPPORTED;
  const UINTN headerLength = StrLength(Header);
  CHAR16 *request = static_cast<CHAR16 *>(AllocZeroPool((headerLength + 1) * sizeof(CHAR16)));
  if (request == nullptr) return EFI_OUT_OF_RESOURCES;
  CopyBytes(request, Header, headerLength * sizeof(CHAR16));
  EFI_STATUS status = AppendOffsetWidth(&request, nullptr, 0, BufferSize);
  if (!EFI_ERROR(status)) status = LocateHiiProtocols();
  if (!EFI_ERROR(status) && gHiiConfigRouting == nullptr) status = EFI_NOT_FOUND;
  CHAR16 *config = nullptr;
  CHAR16 *progress = nullptr;
  if (!EFI_ERROR(status)) status = gHiiConfigRouting->BlockToConfig(gHiiConfigRouting, request, Buffer, BufferSize, &config, &progress);
  FreeAndClear(&request);
  if (EFI_ERROR(status)) {
    TraceFailure("BlockToConfig", status);
    FreeAndClear(&config);
    return status;
  }
  // The response repeats the request's header; what the caller gets is the
  // part behind it.
  if (config == nullptr || StrLength(config) <= headerLength || config[headerLength] != u'&') {
    FreeAndClear(&config);
    return EFI_DEVICE_ERROR;
  }
  *Response = config;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SendForm(const EFI_FORM_BROWSER2_PROTOCOL *This, EFI_HII_HANDLE *Handles, UINTN HandleCount, EFI_GUID *FormSetGuid,
                           EFI_FORM_ID FormId, const EFI_SCREEN_DESCRIPTOR *ScreenDimensions, EFI_BROWSER_ACTION_REQUEST *ActionRequest) {
  (VOID)This;
  (VOID)FormId;            // setup opens at its own first page
  (VOID)ScreenDimensions;  // and takes the whole screen
  (VOID)ActionRequest;     // never written
  if (SetupActive != 0 || BrowserApplication != nullptr) {
    ShowNestingRefusal();
    return EFI_UNSUPPORTED;
  }
  EFI_STATUS status = EFI_SUCCESS;
  if (Handles == nullptr || HandleCount == 0) {
    status = EFI_INVALID_PARAMETER;
  } else {
    if (ConsoleControl == nullptr) {
      UpcallInitPostScreen();
      UpcallPreparePostInput();
    }
    status = LocateHiiProtocols();
    EFI_HII_HANDLE *list = nullptr;
    UINTN kept = 0;
    if (!EFI_ERROR(status)) {
      list = static_cast<EFI_HII_HANDLE *>(AllocZeroPool(HandleCount * sizeof(EFI_HII_HANDLE)));
      if (list == nullptr) status = EFI_OUT_OF_RESOURCES;
    }
    for (UINTN i = 0; list != nullptr && i < HandleCount; ++i) {
      if (Handles[i] == nullptr) continue;
      UINT8 *package = ExportFormPackage(Handles[i], nullptr, nullptr);
      if (package == nullptr) continue;
      FreeAndClear(&package);
      list[kept++] = Handles[i];
    }
    if (!EFI_ERROR(status) && kept == 0) status = EFI_NOT_FOUND;
    if (!EFI_ERROR(status) && gVariableCache == nullptr) {
      FreeNvramCopy();
      status = BuildVariableCache(&gVariableCache, nullptr);
      TraceFailure("BuildVariableCache", status);
    }
    if (!EFI_ERROR(status)) {
      // Setup runs at application level; the caller gets its own level back.
      const EFI_TPL callerTpl = gEngineBS->RaiseTPL(TPL_HIGH_LEVEL);
      gEngineBS->RestoreTPL(TPL_APPLICATION);
      UpdateVersionStrings();
      if (gEngineST->ConIn != nullptr) TraceFailure("ConIn Reset", gEngineST->ConIn->Reset(gEngineST->ConIn, FALSE));
      const UINT8 setupRequest = UpcallSuspendPostKeys();
      SendFormHandles = list;
      SendFormHandleCount = kept;
      SendFormFormSetGuid = FormSetGuid;
      SendFormActive = TRUE;
      DebugPrint(0, "SendForm: %d of %d handles carry forms\n", static_cast<UINT32>(kept), static_cast<UINT32>(HandleCount));
      status = EnterSetup();
      SendFormActive = FALSE;
      SendFormHandles = nullptr;
      SendFormHandleCount = 0;
      SendFormFormSetGuid = nullptr;
      UpcallResumePostKeys(setupRequest);
      if (callerTpl > TPL_APPLICATION) (VOID)gEngineBS->RaiseTPL(callerTpl);  // the old level (application) means nothing here
    }
    FreeAndClear(&list);
  }
  DropQueuedPackageChanges();
  FreeNvramCopy();
  return status;
}

EFI_STATUS EFIAPI BrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL *This, UINTN *ResultsDataSize, EFI_STRING ResultsData,
                                  BOOLEAN RetrieveData, const EFI_GUID *VariableGuid, const CHAR16 *VariableName) {
  (VOID)This;
  if (!BrowserCallingDriver && !CallbackRunning) return EFI_UNSUPPORTED;
  if (ResultsDataSize == nullptr || (*ResultsDataSize != 0 && ResultsData == nullptr)) return EFI_INVALID_PARAMETER;
  UINT32 index = 0;
  EFI_STATUS status = ChooseVariable(VariableGuid, VariableName, &index);
  if (status == EFI_ABORTED) return EFI_SUCCESS;  // no variable of a driver call: nothing to do
  if (EFI_ERROR(status)) return status;
  const VARIABLE_RECORD *record = GetVariableRecord(index);
  if (record == nullptr) return EFI_NOT_FOUND;
  if ((record->Flags & VARIABLE_FLAG_EFI_VARSTORE) != 0) return EFI_INVALID_PARAMETER;

  UINTN size = 0;
  UINT8 *current = static_cast<UINT8 *>(GetCachedVariable(index, &size));
  if (current == nullptr) return EFI_SUCCESS;  // no working copy: callers rely on a quiet success
  CHAR16 *header = nullptr;
  status = GetConfigHeader(record, &header, nullptr);
  if (!EFI_ERROR(status) && RetrieveData) {
    CHAR16 *response = nullptr;
    status = BuildBrowserResponse(record, current, size, header, &response);
    if (!EFI_ERROR(status)) {
      const CHAR16 *fields = response + StrLength(header) + 1;
      const UINTN needed = (StrLength(fields) + 1) * sizeof(CHAR16);
      if (*ResultsDataSize < needed) {
        status = EFI_BUFFER_TOO_SMALL;
      } else {
        CopyBytes(ResultsData, fields, needed);
      }
      *ResultsDataSize = needed;
    }
    FreeAndClear(&response);
  } else if (!EFI_ERROR(status)) {
    if ((record->Flags & VARIABLE_FLAG_NAME_VALUE) != 0) status = EFI_UNSUPPORTED;
    if (!EFI_ERROR(status) && ResultsData == nullptr) status = EFI_INVALID_PARAMETER;
    if (!EFI_ERROR(status)) status = ApplyBrowserBlock(current, size, ResultsData);
    if (!EFI_ERROR(status) && (index != VAR_INDEX_LEGACY_DEV_ORDER || UpcallRefindShownLegacyGroup()))
      status = WriteCachedValue(index, 0, size, current);
  }
  FreeAndClear(&header);
  FreeAndClear(&current);
  return status;
}

VOID UninstallForeignFormBrowser() {
  UINTN size = 0;
  EFI_HANDLE *handles = nullptr;
  EFI_STATUS status = gEngineBS->LocateHandle(ByProtocol, &EFI_FORM_BROWSER2_PROTOCOL_GUID, nullptr, &size, nullptr);
  if (status != EFI_BUFFER_TOO_SMALL || size < sizeof(EFI_HANDLE)) return;
  if (EFI_ERROR(gEngineBS->AllocatePool(EfiBootServicesData, size, reinterpret_cast<VOID **>(&handles)))) return;
  status = gEngineBS->LocateHandle(ByProtocol, &EFI_FORM_BROWSER2_PROTOCOL_GUID, nullptr, &size, handles);
  if (!EFI_ERROR(status)) {
    // The interface of that same handle: another handle's interface would
    // not come off this one.
    EFI_HANDLE handle = handles[0];
    VOID *browser = nullptr;
    if (!EFI_ERROR(gEngineBS->HandleProtocol(handle, &EFI_FORM_BROWSER2_PROTOCOL_GUID, &browser)) &&
        !EFI_ERROR(gEngineBS->UninstallMultipleProtocolInterfaces(handle, &EFI_FORM_BROWSER2_PROTOCOL_GUID, browser, nullptr)) &&
        browser != &EngineFormBrowser2) {
      RemovedBrowserHandle = handle;
      RemovedBrowser = static_cast<EFI_FORM_BROWSER2_PROTOCOL *>(browser);
    }
  }
  TraceFailure("FreePool", gEngineBS->FreePool(handles));
}

VOID RestoreForeignFormBrowser() {
  if (RemovedBrowser == nullptr) return;
  EFI_HANDLE handle = RemovedBrowserHandle;
  if (EFI_ERROR(gEngineBS->InstallProtocolInterface(&handle, &EFI_FORM_BROWSER2_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, RemovedBrowser))) {
    handle = nullptr;
    TraceFailure("InstallProtocolInterface",
                 gEngineBS->InstallProtocolInterface(&handle, &EFI_FORM_BROWSER2_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, RemovedBrowser));
  }
  RemovedBrowserHandle = nullptr;
  RemovedBrowser = nullptr;
}
