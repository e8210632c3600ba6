#include "gui/pages/front_end_main.h"

#include "engine/engine_globals.h"
#include "engine/enter_setup.h"
#include "engine/post_state.h"
#include "support/debug_trace.h"
#include "uefi/protocols/graphics_output.h"

EFI_STATUS FrontEndMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  (VOID)ImageHandle;   // the engine's copies; the pages reach the firmware through them later
  (VOID)SystemTable;
  return RunSetupSessionStandIn();
}

VOID FrontEndAction(FRONT_END_ACTION Action) { (VOID)Action; }

VOID SelectGopMode1024() {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = GraphicsOutput;
  if (gop == nullptr && EFI_ERROR(gEngineBS->LocateProtocol(&EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&gop))))
    return;
  for (UINT32 mode = 0;; ++mode) {
    UINTN size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info = nullptr;
    if (EFI_ERROR(gop->QueryMode(gop, mode, &size, &info)) || info == nullptr) return;
    const BOOLEAN wide = info->HorizontalResolution == 1024;
    TraceFailure("FreePool", gEngineBS->FreePool(info));
    if (wide) {
      TraceFailure("SetMode", gop->SetMode(gop, mode));
      return;
    }
  }
}
