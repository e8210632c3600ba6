#include "engine/session/entry.h"

#include "engine/browser/browser_app.h"

#include "engine/forms/conditions.h"

#include "engine/engine_globals.h"
#include "engine/session/form_browser.h"
#include "engine/hii_strings.h"
#include "engine/hooks.h"
#include "engine/forms/form_parser.h"
#include "engine/forms/page_model.h"
#include "engine/platform_libs.h"
#include "engine/refresh_events.h"
#include "engine/screen.h"
#include "engine/store/setup_data.h"
#include "engine/forms/callbacks.h"
#include "engine/forms/setup_data_model.h"
#include "engine/store/variable_cache.h"
#include "engine/post_state.h"
#include "engine/upcalls.h"
#include "interfaces/driver/boot_logo.h"
#include "interfaces/driver/post_manager.h"
#include "support/debug_trace.h"
#include "support/hardware.h"
#include "support/pool.h"
#include "support/tables.h"
#include "uefi/device_path.h"
#include "interfaces/board/board_pointer.h"
#include "uefi/protocols/console_control.h"
#include "uefi/protocols/graphics_output.h"
#include "uefi/protocols/hii_database.h"
#include "uefi/protocols/loaded_image.h"
#include "uefi/protocols/simple_text_in.h"
#include "uefi/protocols/simple_text_out.h"

CONSOLE_NOTIFY GraphicsOutputNotify = {nullptr, nullptr, CONSOLE_GRAPHICS_OUTPUT, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, TRUE, nullptr,
                                       nullptr, reinterpret_cast<VOID **>(&GraphicsOutput)};
CONSOLE_NOTIFY ConsoleControlNotify = {nullptr, nullptr, CONSOLE_CONTROL, &EFI_CONSOLE_CONTROL_PROTOCOL_GUID, FALSE, nullptr, nullptr, nullptr};
CONSOLE_NOTIFY TextInputNotify = {nullptr, nullptr, CONSOLE_TEXT_INPUT, &EFI_SIMPLE_TEXT_INPUT_PROTOCOL_GUID, FALSE, nullptr, nullptr, nullptr};
CONSOLE_NOTIFY TextOutputNotify = {nullptr, nullptr, CONSOLE_TEXT_OUTPUT, &EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID, FALSE, nullptr, nullptr, nullptr};
CONSOLE_NOTIFY BoardPointerNotify = {nullptr, nullptr, CONSOLE_BOARD_POINTER, &BOARD_POINTER_PROTOCOL_GUID, FALSE, nullptr, nullptr, nullptr};

CONSOLE_NOTIFY *const ConsoleNotifyList[] = {&GraphicsOutputNotify, &ConsoleControlNotify, &TextInputNotify, &TextOutputNotify,
                                             &BoardPointerNotify, nullptr};

UINT32 ConsolesPresent = 0;
UINT8 PostInputPrepared = 0;
EFI_HANDLE PostManagerHandle = nullptr;
EFI_EVENT GopWatchEvent = nullptr;
VOID *GopWatchRegistration = nullptr;

namespace {

// The default title tokens of the text browser.
constexpr UINT16 DEFAULT_TITLE_TOKEN = 3;
constexpr UINT16 DEFAULT_SUBTITLE_TOKEN = 4;
constexpr UINT16 DEFAULT_SPARE_TOKEN = 22;

// What the entry installed beside the post manager, so that a failing entry
// takes exactly that away again.
BOOLEAN EngineFormBrowserInstalled = FALSE;
BOOLEAN BootLogoInstalled = FALSE;

VOID RegisterOwnPackageList(EFI_HANDLE ImageHandle) {
  EFI_HII_PACKAGE_LIST_HEADER *list = nullptr;
  // An image without a package list of its own has nothing to register.
  if (EFI_ERROR(gEngineBS->OpenProtocol(ImageHandle, &EFI_HII_PACKAGE_LIST_PROTOCOL_GUID, reinterpret_cast<VOID **>(&list), ImageHandle,
                                        nullptr, EFI_OPEN_PROTOCOL_GET_PROTOCOL)))
    return;
  EFI_HII_DATABASE_PROTOCOL *database = nullptr;
  if (EFI_ERROR(gEngineBS->LocateProtocol(&EFI_HII_DATABASE_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&database)))) return;
  EFI_HII_HANDLE handle = nullptr;
  if (!EFI_ERROR(database->NewPackageList(database, list, nullptr, &handle))) EngineHiiHandle = handle;
}

VOID RemoveOwnPackageList() {
  if (EngineHiiHandle == nullptr) return;
  EFI_HII_DATABASE_PROTOCOL *database = nullptr;
  if (!EFI_ERROR(gEngineBS->LocateProtocol(&EFI_HII_DATABASE_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&database))))
    TraceFailure("RemovePackageList", database->RemovePackageList(database, EngineHiiHandle));
  EngineHiiHandle = nullptr;
}

VOID FreeScreenBuffers() {
  FreeAndClear(&ActiveScreenBuffer);
  FreeAndClear(&ShadowScreenBuffer);
}

VOID SetDefaultTitleTokens() {
  if (gScreenStrings == nullptr) return;
  if (gScreenStrings->TitleToken != DEFAULT_TITLE_TOKEN) gScreenStrings->TitleToken = DEFAULT_TITLE_TOKEN;
  if (gScreenStrings->SubtitleToken != DEFAULT_SUBTITLE_TOKEN) gScreenStrings->SubtitleToken = DEFAULT_SUBTITLE_TOKEN;
  if (gScreenStrings->SpareToken != DEFAULT_SPARE_TOKEN) gScreenStrings->SpareToken = DEFAULT_SPARE_TOKEN;
}

// The post manager on a new handle; only then the engine's Form Browser 2
// in place of another driver's, and the boot-logo protocol, on that handle.
// The result is the post manager's installation; the entry goes on without
// it, and without the two that depend on it.
EFI_STATUS InstallEngineProtocols() {
  EFI_HANDLE handle = nullptr;
  EFI_STATUS status =
      gEngineBS->InstallMultipleProtocolInterfaces(&handle, &POST_MANAGER_PROTOCOL_GUID, UpcallPostManagerInterface(), nullptr);
  if (EFI_ERROR(status)) return status;
  PostManagerHandle = handle;
  UninstallForeignFormBrowser();
  EngineFormBrowserInstalled = !EFI_ERROR(TracedStatus(
      "installing Form Browser 2", gEngineBS->InstallMultipleProtocolInterfaces(&handle, &EFI_FORM_BROWSER2_PROTOCOL_GUID, &EngineFormBrowser2, nullptr)));
  BootLogoInstalled = !EFI_ERROR(TracedStatus(
      "installing the boot logo", gEngineBS->InstallMultipleProtocolInterfaces(&handle, &BOOT_LOGO_PROTOCOL_GUID, UpcallBootLogoInterface(), nullptr)));
  return EFI_SUCCESS;
}

VOID UninstallEngineProtocols() {
  if (PostManagerHandle == nullptr) return;
  if (BootLogoInstalled)
    TraceFailure("UninstallMultipleProtocolInterfaces",
                 gEngineBS->UninstallMultipleProtocolInterfaces(PostManagerHandle, &BOOT_LOGO_PROTOCOL_GUID, UpcallBootLogoInterface(), nullptr));
  if (EngineFormBrowserInstalled)
    TraceFailure("UninstallMultipleProtocolInterfaces",
                 gEngineBS->UninstallMultipleProtocolInterfaces(PostManagerHandle, &EFI_FORM_BROWSER2_PROTOCOL_GUID, &EngineFormBrowser2, nullptr));
  TraceFailure("UninstallMultipleProtocolInterfaces",
               gEngineBS->UninstallMultipleProtocolInterfaces(PostManagerHandle, &POST_MANAGER_PROTOCOL_GUID, UpcallPostManagerInterface(), nullptr));
  BootLogoInstalled = FALSE;
  EngineFormBrowserInstalled = FALSE;
  PostManagerHandle = nullptr;
  RestoreForeignFormBrowser();
}

// Takes back everything the entry made before it failed: the engine's
// interfaces, the variable cache, the setup data, the screen buffers and the
// package list. The image is unloaded after an error, so nothing may remain
// that points into it.
EFI_STATUS FailEntry(EFI_STATUS Status) {
  UpcallUndoEngineEntryHook();
  UninstallEngineProtocols();
  FreeNvramCopy();
  FreeVariableCache();
  FreeSetupData();
  FreeScreenBuffers();
  RemoveOwnPackageList();
  return Status;
}

VOID CloseConsoleEvent(EFI_EVENT *Event) {
  if (*Event == nullptr) return;
  TraceFailure("CloseEvent", gEngineBS->CloseEvent(*Event));
  *Event = nullptr;
}

}  // namespace

EFI_STATUS SetupEngineEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  if (SystemTable == nullptr || SystemTable->BootServices == nullptr) return EFI_INVALID_PARAMETER;
  gEngineImageHandle = ImageHandle;
  SupportLibraryInit(ImageHandle, SystemTable);
  gEngineST = gSupportST;
  gEngineBS = gSupportBS;
  gEngineRT = gSupportRT;
  gFreeAndClearBS = gEngineBS;

  RegisterOwnPackageList(ImageHandle);

  EFI_STATUS status = LocateHiiProtocols();
  if (EFI_ERROR(status)) return FailEntry(status);

  // Without the screen images the screen is drawn by the plain flush.
  TraceFailure("The screen images", AllocateScreenBuffers());

  status = LoadSetupDataSection(ImageHandle);
  if (EFI_ERROR(status)) return FailEntry(CleanupSetupEngine(status));
  // Tables that do not fit their section are not used.
  status = MapSetupData();
  if (EFI_ERROR(status)) return FailEntry(status);
  SetDefaultTitleTokens();

  VARIABLE_CACHE_ENTRY *cache = nullptr;
  status = BuildVariableCache(&cache, nullptr);
  if (EFI_ERROR(status)) return FailEntry(status);

  RunEngineEntryHook();
  PostStatus = POST_STATUS_START;

  // Without the post manager the driver still runs its notifications.
  TraceFailure("installing the post manager", InstallEngineProtocols());

  status = RegisterConsoleNotifies();
  if (EFI_ERROR(status)) return FailEntry(status);
  return EFI_SUCCESS;
}

EFI_STATUS RegisterConsoleNotifies() {
  for (CONSOLE_NOTIFY *const *entry = ConsoleNotifyList; *entry != nullptr; ++entry) {
    CONSOLE_NOTIFY *record = *entry;
    record->Event = nullptr;
    if (EFI_ERROR(gEngineBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnConsoleProtocol, record, &record->Event))) {
      record->Event = nullptr;
      continue;
    }
    TraceFailure("RegisterProtocolNotify", gEngineBS->RegisterProtocolNotify(record->Protocol, record->Event, &record->Registration));
  }
  EFI_STATUS status = gEngineBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, UpcallGopWatchNotify(), nullptr, &GopWatchEvent);
  if (EFI_ERROR(status)) {
    GopWatchEvent = nullptr;
    UnregisterConsoleNotifies();
    return status;
  }
  status = gEngineBS->RegisterProtocolNotify(&EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, GopWatchEvent, &GopWatchRegistration);
  if (EFI_ERROR(status)) {
    UnregisterConsoleNotifies();
    return status;
  }
  // Signalled only once every watch stands, so that a failed registration
  // leaves no post screen started behind it; the notifications run in the
  // same order as the records.
  for (CONSOLE_NOTIFY *const *entry = ConsoleNotifyList; *entry != nullptr; ++entry)
    if ((*entry)->Event != nullptr) TraceFailure("SignalEvent", gEngineBS->SignalEvent((*entry)->Event));
  TraceFailure("SignalEvent", gEngineBS->SignalEvent(GopWatchEvent));
  return EFI_SUCCESS;
}

VOID UnregisterConsoleNotifies() {
  for (CONSOLE_NOTIFY *const *entry = ConsoleNotifyList; *entry != nullptr; ++entry) {
    CloseConsoleEvent(&(*entry)->Event);
    (*entry)->Registration = nullptr;
  }
  CloseConsoleEvent(&GopWatchEvent);
  GopWatchRegistration = nullptr;
}

VOID EFIAPI OnConsoleProtocol(EFI_EVENT Event, VOID *Context) {
  CONSOLE_NOTIFY *record = static_cast<CONSOLE_NOTIFY *>(Context);
  if (record == nullptr || PostStatus >= POST_STATUS_SETUP) return;

  EFI_HANDLE handle = nullptr;
  for (;;) {
    UINTN count = 0;
    EFI_HANDLE *handles = nullptr;
    if (EFI_ERROR(gEngineBS->LocateHandleBuffer(ByRegisterNotify, nullptr, record->Registration, &count, &handles))) return;
    if (count == 0 || handles == nullptr) {
      if (handles != nullptr) TraceFailure("FreePool", gEngineBS->FreePool(handles));
      return;
    }
    handle = handles[0];
    TraceFailure("FreePool", gEngineBS->FreePool(handles));
    VOID *path = nullptr;
    if (!record->NeedsDevicePath || !EFI_ERROR(gEngineBS->HandleProtocol(handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, &path))) break;
  }

  record->Handle = handle;
  record->Interface = nullptr;
  TraceFailure("HandleProtocol", gEngineBS->HandleProtocol(handle, record->Protocol, &record->Interface));
  if (record->Target != nullptr) *record->Target = record->Interface;

  if ((ConsolesPresent & record->Bit) != 0) return;
  if (record->Bit == CONSOLE_TEXT_INPUT) {
    if (gEngineST->ConIn == nullptr) return;
    ConsolesPresent |= CONSOLE_TEXT_INPUT;
    gEngineST->ConsoleInHandle = gEngineST->ConsoleOutHandle;
  } else {
    ConsolesPresent |= record->Bit;
  }

  if ((ConsolesPresent & CONSOLES_FOR_POST_SCREEN) != CONSOLES_FOR_POST_SCREEN) return;
  if (ConsoleControl == nullptr) UpcallInitPostScreen();
  if ((ConsolesPresent & CONSOLES_FOR_POST_SCREEN) == CONSOLES_FOR_POST_SCREEN && gEngineST->ConIn != nullptr && PostInputPrepared == 0) {
    UpcallPreparePostInput();
    PostInputPrepared = 1;
  }
}

EFI_STATUS CleanupSetupEngine(EFI_STATUS Status) {
  if (BrowserApplication != nullptr) {
    // A text browser that a caller made goes with the stay in setup, unless
    // the boot flow runs nested deeper than twice: then only its exit request
    // is cleared.
    if (UpcallBootFlowNesting() > 2) {
      BrowserApplication->ExitRequest = 0;
    } else {
      (VOID)BrowserApplicationMethods.Destroy(BrowserApplication, TRUE);  // releasing cannot fail
      BrowserApplication = nullptr;
    }
  }
  CloseRefreshEvents();
  BroadcastCallbackAction(ENGINE_ACTION_FORM_CLOSE);
  FreeVariableCache();
  ResetPageModel();
  FreeGlyphWidthCache();
  FreeExpressionStacks();
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = gEngineST != nullptr ? gEngineST->ConOut : nullptr;
  if (out != nullptr) {
    // The screen is only tidied for whoever draws next; a console that
    // refuses leaves its text, which nobody relies on.
    (VOID)out->Reset(out, FALSE);
    (VOID)out->ClearScreen(out);
    (VOID)out->EnableCursor(out, FALSE);
  }
  return Status;
}
