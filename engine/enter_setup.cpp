#include "engine/enter_setup.h"

#include "engine/engine_globals.h"
#include "engine/hooks.h"
#include "engine/page_model.h"
#include "engine/setup_data.h"
#include "engine/variable_cache.h"
#include "engine/named_event.h"
#include "engine/post_state.h"
#include "engine/upcalls.h"
#include "support/debug_trace.h"
#include "support/report_status.h"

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

// The stay in setup while the driver has no graphical front end: setup is
// prepared as the front end prepares it, and the stay ends at once.
EFI_STATUS RunSetupStay() {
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

}  // namespace

VOID PrepareSetupEntry() {
  if (SetupEntryPrepared != 0) return;
  SignalNamedEvent(&SETUP_ENTRY_EVENT_GUID);
  SetupEntryPrepared = 1;
  RunBeforeSetupHook();
  // The front end's 1024-pixel graphics mode belongs to the front end: the
  // mode stays as it is while there is none.
  SignalNamedEvent(&SETUP_ENTRY_EVENT_GUID);
  ReportStatusCodeSimple(EFI_PROGRESS_CODE, SETUP_ENTRY_PROGRESS_CODE);
}

EFI_STATUS EnterSetup() {
  if (PostTimeoutEvent != nullptr) {
    TraceFailure("SetTimer", gEngineBS->SetTimer(PostTimeoutEvent, TimerCancel, 0));
    TraceFailure("CloseEvent", gEngineBS->CloseEvent(PostTimeoutEvent));
    PostTimeoutEvent = nullptr;
  }
  SetupActive = 1;
  UpcallPatchVersionString();
  EFI_STATUS status = RunSetupStay();
  SetupActive = 0;
  return status;
}

// The version line keeps the text of the package until the version record
// is read.
VOID UpdateVersionStrings() {}
