#include "engine/session/enter_setup.h"

#include "engine/forms/callbacks.h"
#include "engine/forms/config_strings.h"
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/screen.h"
#include "engine/strings/engine_strings.h"
#include "engine/hooks.h"
#include "engine/forms/page_model.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "engine/named_event.h"
#include "engine/post_state.h"
#include "engine/upcalls.h"
#include "support/debug_trace.h"
#include "support/base_lib.h"
#include "support/format.h"
#include "support/hii_lang.h"
#include "support/pool.h"
#include "support/report_status.h"
#include "uefi/protocols/form_browser2.h"

UINT8 SetupActive = 0;
UINT32 SetupEntryPrepared = 0;

namespace {

// Reports how much of the HII database's form sets the built model holds:
// the form sets with pages in it, their pages and their controls, and how
// many package lists carry forms at all.
VOID ReportPageModel() {
  UINT32 formSets = 0;
  UINT32 pages = 0;
  UINT32 controls = 0;
  const UINT32 count = gPageTable != nullptr ? gPageTable->Count : 0;
  for (UINT32 i = 0; i < count; ++i) {
    PAGE_RECORD *page = nullptr;
    if (EFI_ERROR(GetPageRecord(i, &page)) || page->HiiHandle == 0 || page->HiiHandle == PAGE_HANDLE_REMOVED) continue;
    ++pages;
    controls += page->ControlCount;
    BOOLEAN first = TRUE;
    for (UINT32 j = 0; j < i && first; ++j) {
      PAGE_RECORD *earlier = nullptr;
      if (!EFI_ERROR(GetPageRecord(j, &earlier)) && earlier->HiiHandle == page->HiiHandle) first = FALSE;
    }
    if (first) ++formSets;
  }
  // The last entry is the engine's own static form set.
  const UINTN published = FormSetEntryCount > 0 ? FormSetEntryCount - 1 : 0;
  DebugPrint(0, "page model: %d form sets, %d pages, %d controls (%d form packages in the HII database)\n", formSets, pages,
             controls, static_cast<UINT32>(published));
}

}  // namespace

EFI_STATUS RunSetupSessionStandIn() {
  // The boot menu asked for at power-on comes first, as the front end shows it.
  if (PostStatus == POST_STATUS_BOOT_MENU) UpcallRunBootMenuFlow();
  PrepareSetupEntry();
  const BOOLEAN hadCache = gVariableCache != nullptr;
  EFI_STATUS status = BuildPageModel();
  if (!EFI_ERROR(status) && gVariableCache == nullptr) status = BuildVariableCache(&gVariableCache, nullptr);
  if (EFI_ERROR(status))
    DebugPrint(0, "page model: not built (%r)\n", status);
  else
    ReportPageModel();
  // Whatever the build left (a part-built model too) is released; a cache
  // made over the model's variables goes with it.
  ResetPageModel();
  if (!hadCache) FreeVariableCache();
  return status;
}

VOID PrepareSetupEntry() {
  if (SetupEntryPrepared != 0) return;
  TraceFailure("The setup entry event", SignalNamedEvent(&SETUP_ENTRY_EVENT_GUID));
  SetupEntryPrepared = 1;
  RunBeforeSetupHook();
  if (PostStatus == POST_STATUS_SETUP || PostStatus == POST_STATUS_FRONT_END) UpcallSelectGopMode1024();
  TraceFailure("The setup entry event", SignalNamedEvent(&SETUP_ENTRY_EVENT_GUID));
  // A progress code is only a report: where it cannot go, a trace of it
  // could not go either.
  (VOID)ReportStatusCodeSimple(EFI_PROGRESS_CODE, SETUP_ENTRY_PROGRESS_CODE);
}

EFI_STATUS EnterSetup() {
  if (PostTimeoutEvent != nullptr) {
    TraceFailure("SetTimer", gEngineBS->SetTimer(PostTimeoutEvent, TimerCancel, 0));
    TraceFailure("CloseEvent", gEngineBS->CloseEvent(PostTimeoutEvent));
    PostTimeoutEvent = nullptr;
  }
  SetupActive = 1;
  UpcallPatchVersionString();
  EFI_STATUS status = UpcallFrontEndMain(gEngineImageHandle, gEngineST);
  // No graphics output or no pointer device: the engine goes on without the
  // front end, with its own side of a session. No form was shown, so the
  // caller gets the front end's EFI_NOT_FOUND.
  if (status == EFI_NOT_FOUND) TraceFailure("setup session without the front end", RunSetupSessionStandIn());
  SetupActive = 0;
  return status;
}

namespace {

// The engine's version (2.17.1246) and build year, as "%x" prints them.
constexpr UINT32 kVersionMajor = 2;
constexpr UINT32 kVersionMinor = 0x17;
constexpr UINT32 kVersionBuild = 0x1246;
constexpr CHAR8 kBuildYear[4] = {'2', '0', '1', '8'};

UINT32 BuildYearValue() {
  UINT32 value = 0;
  for (CHAR8 digit : kBuildYear) value = (value << 4) | static_cast<UINT32>(digit - '0');
  return value;
}

// Formats string Token of the engine's package in Language with the given
// arguments and writes it back. FALSE when the string is missing.
template <typename... ARGS>
BOOLEAN FormatEngineString(UINT16 Token, const CHAR16 *Language, ARGS... Arguments) {
  CHAR16 *text = GetHiiString(EngineHiiHandle, Token, Language);
  if (text == nullptr || text[0] == 0) {
    FreeAndClear(&text);
    return FALSE;
  }
  const UINTN bytes = 2 * StrLength(text) + 20;
  CHAR16 *formatted = static_cast<CHAR16 *>(AllocZeroPool(bytes));
  if (formatted != nullptr) {
    FormatText(formatted, bytes / sizeof(CHAR16), text, Arguments...);
    if (SetHiiString(EngineHiiHandle, Token, Language, formatted) == INVALID_STRING_TOKEN)
      DebugPrint(0, "version string %d not written\n", static_cast<UINT32>(Token));
    FreeAndClear(&formatted);
  }
  FreeAndClear(&text);
  return TRUE;
}

}  // namespace

namespace {

// Both lines in one language; FALSE when either is missing.
BOOLEAN FormatVersionLines(const CHAR16 *Language) {
  const UINT32 year = BuildYearValue();
  return FormatEngineString(STR_VERSION_LINE, Language, kVersionMajor, kVersionMinor, kVersionBuild, year) &&
         FormatEngineString(STR_TITLE_LINE, Language, year);
}

}  // namespace

VOID UpdateVersionStrings() {
  if (LanguageList != nullptr && LanguageCount != 0) {
    for (UINTN i = 0; i < LanguageCount; ++i)
      if (!FormatVersionLines(LanguageList[i].UnicodeCode)) return;
    return;
  }
  // Before the language list is read: the languages of the engine's package.
  CHAR8 *languages = GetPackageLanguages(EngineHiiHandle);
  CHAR16 code[16];
  for (const CHAR8 *p = languages; p != nullptr && *p != 0;) {
    UINTN n = 0;
    while (p[n] != 0 && p[n] != ';') ++n;
    if (n > 0 && n < sizeof(code) / sizeof(code[0])) {
      for (UINTN i = 0; i < n; ++i) code[i] = static_cast<CHAR16>(p[i]);
      code[n] = 0;
      if (!FormatVersionLines(code)) break;
    }
    p += n;
    if (*p == ';') ++p;
  }
  FreeAndClear(&languages);
}
