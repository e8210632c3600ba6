#include "post/services/alternate_ui.h"

#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/post_state.h"
#include "post/screen/boot_graphics.h"
#include "post/option_markers.h"
#include "post/services/engine_flags.h"
#include "post/screen/post_screen.h"
#include "support/debug_trace.h"

ALTERNATE_UI_PROTOCOL *AlternateUi = nullptr;

EFI_STATUS ShareEngineDataWithAltUi() {
  if (AlternateUi == nullptr) {
    VOID *found = nullptr;
    EFI_GUID guid = ALTERNATE_UI_PROTOCOL_GUID;
    EFI_STATUS status = gEngineBS->LocateProtocol(&guid, nullptr, &found);
    if (EFI_ERROR(status)) return status;
    if (found == nullptr) return EFI_NOT_FOUND;
    AlternateUi = static_cast<ALTERNATE_UI_PROTOCOL *>(found);
  }
  ALTERNATE_UI_PROTOCOL *ui = AlternateUi;
  // A UI takes the items it needs: only the last item's status says whether
  // it takes part, so the others are not examined.
  (VOID)ui->AltShareEngineData(ALT_UI_DATA_HII_HANDLE, 1, &EngineHiiHandle, nullptr);
  (VOID)ui->AltShareEngineData(ALT_UI_DATA_LANGUAGES, 1, &LanguageList, &LanguageCount);
  (VOID)ui->AltShareEngineData(ALT_UI_DATA_GRAPHICS_OUTPUT, 1, &GraphicsOutput, nullptr);
  if (EngineFlags.AltUiOwnsPostStatus == 0) (VOID)ui->AltShareEngineData(ALT_UI_DATA_POST_STATUS, 1, nullptr, &PostStatus);
  (VOID)ui->AltShareEngineData(ALT_UI_DATA_QUIET_BOOT, 1, nullptr, &QuietBootActive);
  (VOID)ui->AltShareEngineData(ALT_UI_DATA_ENGINE_FLAGS, 1, nullptr, &EngineFlags);
  (VOID)ui->AltShareEngineData(ALT_UI_DATA_BOOT_DISABLED_MARKER, 1, nullptr, &BootDisabledMarker);
  (VOID)ui->AltShareEngineData(ALT_UI_DATA_DRIVER_DISABLED_MARKER, 1, nullptr, &DriverDisabledMarker);
  (VOID)ui->AltShareEngineData(ALT_UI_DATA_BGRT_TABLE, 1, nullptr, &BgrtTable);
  EFI_STATUS status = ui->AltShareEngineData(ALT_UI_DATA_BGRT_TABLE_KEY, 1, nullptr, &BgrtTableKey);
  TraceFailure("initialising the alternate UI", ui->AltInitialize(gEngineImageHandle, gEngineST));
  return status;
}

BOOLEAN AltUiCheckPassword(UINT8 PromptType, UINT32 *Attempts, UINT32 *Level) {
  if (EFI_ERROR(ShareEngineDataWithAltUi()) || AlternateUi->AltCheckPassword == nullptr) return FALSE;
  UINT32 level = AlternateUi->AltCheckPassword(PromptType, Attempts, 0);
  // A level the engine does not know must not sign anybody in.
  *Level = level <= 2 ? level : 0;
  return TRUE;
}
