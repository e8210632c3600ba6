#include "post/boot/special_controls.h"

#include "engine/browser/browser_app.h"
#include "engine/browser/driver_health.h"
#include "engine/engine_globals.h"
#include "engine/session/enter_setup.h"
#include "engine/message_text.h"
#include "engine/forms/page_tables.h"
#include "engine/browser/popup_window.h"
#include "engine/forms/save_changes.h"
#include "engine/screen.h"
#include "engine/store/setup_data.h"
#include "engine/strings/engine_strings.h"
#include "engine/upcalls.h"
#include "engine/store/variable_cache.h"
#include "post/boot/boot_launch.h"
#include "post/boot/boot_options.h"
#include "post/services/hdd_security.h"
#include "post/boot/legacy_boot.h"
#include "post/services/post_manager.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "engine/hii_strings.h"

const SPECIAL_ACTION_ROW SpecialActionTable[] = {
    {0x27, FRONT_END_OPEN_FLASH_TOOL},
    {1, FRONT_END_CONFIRM_SAVE_AND_EXIT},
    {2, FRONT_END_CONFIRM_EXIT_WITHOUT_SAVING},
    {9, FRONT_END_OPEN_EXIT_PAGE},
    {10, FRONT_END_CONFIRM_RESET_WITHOUT_SAVING},
    {3, FRONT_END_CONFIRM_SAVE_SETUP_VALUES},
    {4, FRONT_END_CONFIRM_LOAD_PREVIOUS_VALUES},
    {5, FRONT_END_CONFIRM_LOAD_OPTIMIZED_DEFAULTS},
    {6, FRONT_END_CONFIRM_SAVE_USER_DEFAULTS},
    {7, FRONT_END_CONFIRM_RESTORE_USER_DEFAULTS},
    {SPECIAL_ACTION_END, FRONT_END_ACTION(0)},
};

namespace {

// The longest path of a file-path record, in characters.
constexpr UINTN MAX_SPECIAL_PATH_CHARS = 39;
constexpr UINT8 BOOT_SCREEN_ATTRIBUTE = 0x0F;

// The console as a started image expects it: no cursor, white on black,
// cleared.
VOID PrepareScreenForBoot() {
  if (gEngineST == nullptr || gEngineST->ConOut == nullptr) return;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = gEngineST->ConOut;
  (VOID)out->EnableCursor(out, FALSE);  // cosmetic: a console without a cursor refuses
  (VOID)out->SetAttribute(out, BOOT_SCREEN_ATTRIBUTE);
  (VOID)out->ClearScreen(out);
}

// With changes pending, a boot from setup first asks to save them (and then
// ends setup through the save's reset) instead of booting.
VOID SavePendingChanges() {
  // A running text browser takes the answer as its exit request.
  const BOOLEAN saved = SaveChangesAndFlag();
  if (BrowserApplication != nullptr) BrowserApplication->ExitRequest = saved ? 1 : 0;
}

// Kind 1: boot the boot menu item Index now.
VOID BootNow(UINT16 Index) {
  if (ChangesPending != 0) {
    SavePendingChanges();
    return;
  }
  if (EngineFlags.BootFlowForcesSetup != 0) return;
  PrepareScreenForBoot();
  TraceFailure("Booting a setup item", BootByMenuIndex(Index, 0));
  (VOID)SetTextLayoutMetrics();  // the active frame table is not needed here
}

// Kind 7: the group shown becomes the Index-th legacy group; its device
// count goes to engine variable 15.
VOID ChooseLegacyGroup(UINT16 Index) {
  SelectLegacyGroup(Index);
  const UINT16 count = CurrentLegacyGroup != nullptr ? CurrentLegacyGroup->LegacyDeviceCount : 0;
  TraceFailure("Writing the legacy group's device count", WriteCachedValue(VAR_INDEX_LEGACY_GROUP_COUNT, 0, sizeof(count), &count));
}

// Kind 8: the cached hard-disk security record describes drive Index.
VOID FillHddSecurityCache(UINT16 Index) {
  if (gVariableCache == nullptr || gVariableCacheCount <= VAR_INDEX_HDD_SECURITY) return;
  const UINTN size = static_cast<UINTN>(gVariableCache[VAR_INDEX_HDD_SECURITY].Size);
  UINT8 record[IDE_SECURITY_CONFIG_SIZE] = {};
  // The record is filled up to offset 17; a shorter cache entry has no room.
  const UINTN kept = size < sizeof(record) ? size : sizeof(record);
  if (kept < IDE_SECURITY_USER_PASSWORD_OFFSET) {
    DebugPrint(0, "Hard-disk security: the cached record has %d bytes\n", static_cast<UINT32>(size));
    return;
  }
  EFI_STATUS status = ReadCachedValue(VAR_INDEX_HDD_SECURITY, 0, kept, record, 0);
  if (EFI_ERROR(status)) {
    TraceFailure("Reading the hard-disk security record", status);
    return;
  }
  FillHddSecurityRecord(record, Index);
  TraceFailure("Writing the hard-disk security record", WriteCachedValue(VAR_INDEX_HDD_SECURITY, 0, kept, record));
}

// Runs the kind of a record with flag bit 0; the result byte.
UINT8 RunSpecialKind(CONTROL_RECORD *Control, UINT32 Kind, UINT16 Value, const VARIABLE_RECORD *Record) {
  switch (Kind) {
    case SPECIAL_KIND_BOOT_NOW:
      BootNow(Value);
      return 1;
    case SPECIAL_KIND_SETUP_ACTION:
      if (!RunSpecialAction(static_cast<UINT8>(Value))) DebugPrint(0, "Special control: no setup action %d\n", Value);
      return 1;
    case SPECIAL_KIND_DRIVER_CALLBACK:
      TraceFailure("A special control's driver call",
                   SendQuestionCallback(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(Control->HiiHandle)), Value,
                                        static_cast<UINT64>(reinterpret_cast<UINTN>(Record))));
      return 0;
    case SPECIAL_KIND_LEGACY_GROUP:
      ChooseLegacyGroup(Value);
      return 0;
    case SPECIAL_KIND_HDD_SECURITY:
      FillHddSecurityCache(Value);
      return 0;
    case SPECIAL_KIND_HEALTH_DRIVER:
      (VOID)BuildDriverHealthList(Value);  // a failed write of the count is traced where it fails
      return 0;
    case SPECIAL_KIND_HEALTH_CONTROLLER:
      ProcessDriverHealthEntry(Control, Value);
      return 0;
    default:
      return 0;
  }
}

// The paths of a file-path record: its name field split at '|', each path
// at most 39 characters. Calls Try for each until it succeeds.
template <typename F>
BOOLEAN ForEachSpecialPath(const VARIABLE_RECORD *Record, F &&Try) {
  const CHAR16 *text = Record->Name;
  UINTN at = 0;
  while (at < VARIABLE_NAME_CHARS && text[at] != 0) {
    CHAR16 path[MAX_SPECIAL_PATH_CHARS + 1];
    UINTN length = 0;
    while (at < VARIABLE_NAME_CHARS && text[at] != 0 && text[at] != u'|') {
      if (length < MAX_SPECIAL_PATH_CHARS) path[length++] = text[at];
      ++at;
    }
    if (at < VARIABLE_NAME_CHARS && text[at] == u'|') ++at;
    path[length] = 0;
    if (length != 0 && Try(path)) return TRUE;
  }
  return FALSE;
}

}  // namespace

BOOLEAN RunSpecialAction(UINT8 Code) {
  for (const SPECIAL_ACTION_ROW *row = SpecialActionTable; row->Code != SPECIAL_ACTION_END; ++row) {
    if (row->Code != Code) continue;
    UpcallFrontEndAction(row->Action);
    return TRUE;
  }
  return FALSE;
}

UINT8 HandleSpecialControl(CONTROL_RECORD *Control) {
  if (Control == nullptr) return 0;
  SCREEN_BUFFER *saved = SaveScreen();
  const VARIABLE_RECORD *record = nullptr;
  const UINT16 value = GetSpecialControlKind(Control, &record);
  if (value == NO_SPECIAL_KIND || record == nullptr) {
    FreeAndClear(&saved);
    return 0;
  }
  const UINT32 flags = record->Attributes;
  UINT8 result = 0;
  BOOLEAN prepared = FALSE;
  BOOLEAN attempted = FALSE;
  BOOLEAN succeeded = FALSE;

  if ((flags & SPECIAL_FLAG_KIND) != 0) result = RunSpecialKind(Control, record->VarStoreId, value, record);

  if ((flags & SPECIAL_FLAG_FV_FILE) != 0) {
    if (ChangesPending != 0) {
      SavePendingChanges();
      result = 1;
      succeeded = TRUE;
    } else if (EngineFlags.BootFlowForcesSetup == 0) {
      PrepareScreenForBoot();
      prepared = TRUE;
      attempted = TRUE;
      EFI_GUID file;
      CopyBytes(&file, &record->VendorGuid, sizeof(file));
      const EFI_STATUS status = BootFvFile(&file);
      if (!EFI_ERROR(status)) {
        result = 1;
        succeeded = TRUE;
      } else {
        TraceFailure("Booting a special control's firmware file", status);
      }
    }
  }

  if ((flags & SPECIAL_FLAG_FILE_PATHS) != 0 && !succeeded) {
    if (ChangesPending != 0) {
      SavePendingChanges();
      result = 1;
      succeeded = TRUE;
    } else if (EngineFlags.BootFlowForcesSetup == 0) {
      succeeded = ForEachSpecialPath(record, [&](const CHAR16 *path) {
        if (!prepared) PrepareScreenForBoot();
        prepared = TRUE;
        attempted = TRUE;
        const EFI_STATUS status = BootFilePath(path);
        if (EFI_ERROR(status)) TraceFailure("Booting a special control's file", status);
        return !EFI_ERROR(status);
      });
      if (succeeded) result = 1;
    }
  }

  if (prepared) (VOID)SetTextLayoutMetrics();  // the active frame table is not needed here
  if (attempted && !succeeded) {
    RestoreScreen(saved);
    saved = nullptr;
    MESSAGE_TEXT warning = {};
    warning.TitleToken = STR_WARNING;
    warning.TextToken = STR_SHELL_REFUSED;
    warning.HiiHandle = ENGINE_STRING_HANDLE;
    (VOID)ShowMessageBoxModal(&warning, MESSAGE_BOX_OK);  // one Ok button: nothing to answer
  }
  FreeAndClear(&saved);
  return result;
}
