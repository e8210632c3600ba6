#include "post/post_screen.h"

#include "engine/engine_globals.h"
#include "engine/entry.h"
#include "engine/screen.h"
#include "post/post_keys.h"
#include "uefi/device_path.h"
#include "uefi/protocols/graphics_output.h"

EFI_GRAPHICS_OUTPUT_PROTOCOL *GraphicsOutput = nullptr;
EFI_CONSOLE_CONTROL_PROTOCOL *ConsoleControl = nullptr;

VOID InitPostScreen() {
  ConsoleControl = static_cast<EFI_CONSOLE_CONTROL_PROTOCOL *>(ConsoleControlNotify.Interface);
  ClearScreen();
}

VOID PreparePostInput() { StartPostKeyTimer(); }

VOID LocateGraphicsOutput() {
  GraphicsOutput = nullptr;
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  if (EFI_ERROR(gEngineBS->LocateHandleBuffer(ByProtocol, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, nullptr, &count, &handles))) return;
  for (UINTN i = 0; i < count; ++i) {
    VOID *path = nullptr;
    if (EFI_ERROR(gEngineBS->HandleProtocol(handles[i], &EFI_DEVICE_PATH_PROTOCOL_GUID, &path))) continue;
    VOID *gop = nullptr;
    if (!EFI_ERROR(gEngineBS->HandleProtocol(handles[i], &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, &gop))) {
      GraphicsOutput = static_cast<EFI_GRAPHICS_OUTPUT_PROTOCOL *>(gop);
      break;
    }
  }
  gEngineBS->FreePool(handles);
}
