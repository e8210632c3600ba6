/*
 * Publishes the setup services protocol and answers its calls from the engine's variable cache,
 * the post manager and two front-end routines. InstallSetupServices installs the table once and
 * signals the ready event each time it runs. Variable calls hand out pointers into the engine's
 * own cache, while a message box call reads its strings into pool buffers, shows them through the
 * post manager and frees them.
 */
#include "post/setup_services.h"

#include "engine/engine_globals.h"
#include "engine/named_event.h"
#include "engine/forms/save_changes.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "interfaces/driver/post_manager.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/hii_lang.h"
#include "support/pool.h"

// Until these are filled in, RequestTextInput returns null and LaunchUserProfile returns
// EFI_LOAD_ERROR.
SETUP_FRONT_END_ENTRIES SetupFrontEndEntries = {nullptr, nullptr};
UINT32 SetupInputModeFlags = 0;

namespace {

// Looked up by the first message box and then kept. Calls go through the protocol table, so a
// replaced member takes effect here.
POST_MANAGER_PROTOCOL *ServicesPostManager = nullptr;
BOOLEAN ServicesInstalled = FALSE;

EFI_STATUS EFIAPI ServicesSetVariableByIndex(UINT32 Index, const VOID *Buffer, UINTN Size) { return SetVariableByIndex(Index, Buffer, Size); }
VOID *EFIAPI ServicesGetVariableByIndex(UINT32 Index, UINTN *Size) { return GetVariableByIndex(Index, Size); }
UINT32 EFIAPI GetInputModeFlags() { return SetupInputModeFlags; }
EFI_STATUS EFIAPI ServicesReturnZero(VOID *Unused) { return EFI_SUCCESS; }

VOID *EFIAPI RequestTextInput(VOID *HiiHandle, UINT16 TitleToken, UINT16 PromptToken, CHAR16 *Result, UINTN MaximumLength) {
  if (SetupFrontEndEntries.ShowTextInputDialog == nullptr) return nullptr;
  return SetupFrontEndEntries.ShowTextInputDialog(HiiHandle, TitleToken, PromptToken, Result, MaximumLength);
}

EFI_STATUS EFIAPI LaunchUserProfile(SETUP_PROFILE_SERIALIZER Serializer) {
  if (SetupFrontEndEntries.LaunchUserProfile == nullptr) return EFI_LOAD_ERROR;
  return SetupFrontEndEntries.LaunchUserProfile(Serializer);
}

VOID EFIAPI LoadStandardDefaults() { LoadDefaults(gStdDefaultsCache, nullptr); }

// A string of the handle's package in a new boot-services pool buffer, null
// when it cannot be read.
CHAR16 *ReadServiceString(EFI_HII_HANDLE Handle, UINT16 Token) {
  UINTN size = 0;
  // A call without a buffer asks for the size, so EFI_BUFFER_TOO_SMALL is the expected answer. The
  // size must hold one character, or the terminator's index below would wrap.
  EFI_STATUS status = GetHiiStringFallback(Handle, Token, &size, nullptr);
  if (status != EFI_BUFFER_TOO_SMALL || size < sizeof(CHAR16)) return nullptr;
  CHAR16 *text = static_cast<CHAR16 *>(AllocPool(size));
  if (text == nullptr) return nullptr;
  if (EFI_ERROR(GetHiiStringFallback(Handle, Token, &size, text))) {
    FreeAndClear(&text);
    return nullptr;
  }
  // Forces an end on the text: 12 bytes are 6 characters, so index 5 becomes zero.
  text[size / sizeof(CHAR16) - 1] = 0;
  return text;
}

}  // namespace

// The entries are matched by position, so their order must follow the protocol's member order.
SETUP_SERVICES_PROTOCOL SetupServicesProtocol = {
    GetVariableTables, ServicesSetVariableByIndex, ServicesGetVariableByIndex, ShowServiceMessageBox, FindCachedVariable,
    GetInputModeFlags, ServicesReturnZero,         RequestTextInput,           LaunchUserProfile,     LoadStandardDefaults,
};

EFI_STATUS EFIAPI GetVariableTables(SETUP_VARIABLE_TABLES *Tables) {
  if (Tables == nullptr) return EFI_INVALID_PARAMETER;
  // These are the engine's live arrays and not copies.
  Tables->Cache = gVariableCache;
  Tables->Variables = gVariableTable;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FindCachedVariable(const CHAR16 *Name, const EFI_GUID *Guid, VOID **Buffer, UINTN *Size) {
  if (Name == nullptr || Guid == nullptr) return EFI_NOT_FOUND;
  // The smaller count keeps both the record and the cache index in range: 14 records with 12 cache
  // entries search 12. Without a cache nothing is searched.
  const UINT32 count = gVariableCache == nullptr ? 0 : (GetVariableCount() < gVariableCacheCount ? GetVariableCount() : gVariableCacheCount);
  for (UINT32 i = 0; i < count; ++i) {
    const VARIABLE_RECORD *record = GetVariableRecord(i);
    if (record == nullptr || !SameGuid(record->VendorGuid, *Guid)) continue;
    UINTN length = 0;
    while (length < VARIABLE_NAME_CHARS && record->Name[length] != 0) ++length;
    // A name that fills its whole field without a terminator never matches. Comparing lengths
    // first keeps "Setup" from matching "SetupChanged".
    if (length == VARIABLE_NAME_CHARS || length != StrLength(Name) || MemCompare(record->Name, Name, length * sizeof(CHAR16)) != 0) continue;
    if (Buffer != nullptr) *Buffer = gVariableCache[i].Buffer;
    if (Size != nullptr) *Size = static_cast<UINTN>(gVariableCache[i].Size);
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

UINT8 EFIAPI ShowServiceMessageBox(const SETUP_SERVICES_MESSAGE_REQUEST *Request, UINT8 Type) {
  // The answer for a box that could not be shown, as opposed to a result from the box.
  constexpr UINT8 kFailed = 255;
  if (Request == nullptr) return kFailed;
  if (ServicesPostManager == nullptr) {
    VOID *interface = nullptr;
    if (EFI_ERROR(gEngineBS->LocateProtocol(&POST_MANAGER_PROTOCOL_GUID, nullptr, &interface)) || interface == nullptr) return kFailed;
    ServicesPostManager = static_cast<POST_MANAGER_PROTOCOL *>(interface);
  }
  EFI_HII_HANDLE handle = static_cast<EFI_HII_HANDLE>(Request->HiiHandle);
  CHAR16 *title = ReadServiceString(handle, Request->TitleToken);
  CHAR16 *message = ReadServiceString(handle, Request->MessageToken);
  UINT8 result = kFailed;
  if (title != nullptr && message != nullptr) {
    EFI_STATUS status = ServicesPostManager->ShowPostMessageBox(title, message, Type, &result);
    if (EFI_ERROR(status)) {
      TraceFailure("ShowPostMessageBox", status);
      // The box may have written a result before it failed, so the failure value is set again.
      result = kFailed;
    }
  }
  FreeAndClear(&title);
  FreeAndClear(&message);
  return result;
}

EFI_STATUS InstallSetupServicesStatus() {
  if (!ServicesInstalled) {
    // A local copy, because the install call takes the handle by address.
    EFI_HANDLE handle = gEngineImageHandle;
    EFI_STATUS status = gEngineBS->InstallProtocolInterface(&handle, &SETUP_SERVICES_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &SetupServicesProtocol);
    if (EFI_ERROR(status)) return TracedStatus("InstallProtocolInterface setup services", status);
    // Set only after success, so a failed install is tried again at the next call.
    ServicesInstalled = TRUE;
  }
  // Signalled after the install, so that a listener can already locate the protocol.
  return SignalNamedEvent(&SETUP_SERVICES_READY_EVENT_GUID);
}

VOID InstallSetupServices() { TraceFailure("setup services", InstallSetupServicesStatus()); }
