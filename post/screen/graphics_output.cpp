#include "post/screen/graphics_output.h"

#include "engine/engine_globals.h"
#include "engine/post_state.h"
#include "support/pool.h"
#include "uefi/device_path.h"
#include "uefi/protocols/graphics_output.h"

VOID LocateGraphicsOutput() {
  GraphicsOutput = nullptr;
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  if (EFI_ERROR(gEngineBS->LocateHandleBuffer(ByProtocol, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, nullptr, &count, &handles))) return;
  // The interface of a handle with a device path: a virtual output without
  // one (which the first located interface may be) is never drawn on.
  for (UINTN i = 0; i < count; ++i) {
    VOID *path = nullptr;
    if (EFI_ERROR(gEngineBS->HandleProtocol(handles[i], &EFI_DEVICE_PATH_PROTOCOL_GUID, &path))) continue;
    VOID *gop = nullptr;
    if (!EFI_ERROR(gEngineBS->HandleProtocol(handles[i], &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, &gop))) {
      GraphicsOutput = static_cast<EFI_GRAPHICS_OUTPUT_PROTOCOL *>(gop);
      break;
    }
  }
  FreeAndClear(&handles);
}

VOID GetScreenResolution(UINT64 *Width, UINT64 *Height) {
  UINT64 w = 0, h = 0;
  if (GraphicsOutput != nullptr && GraphicsOutput->Mode != nullptr && GraphicsOutput->Mode->Info != nullptr) {
    w = GraphicsOutput->Mode->Info->HorizontalResolution;
    h = GraphicsOutput->Mode->Info->VerticalResolution;
  }
  if (Width != nullptr) *Width = w;
  if (Height != nullptr) *Height = h;
}

EFI_STATUS SetClosestGopMode(UINT64 *Width, UINT64 *Height) {
  if (GraphicsOutput == nullptr || GraphicsOutput->Mode == nullptr || Width == nullptr || Height == nullptr) return EFI_SUCCESS;
  BOOLEAN found = FALSE;
  UINT32 best = 0;
  UINT64 bestDistance = 0;
  for (UINT32 mode = 0; mode < GraphicsOutput->Mode->MaxMode; ++mode) {
    UINTN size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info = nullptr;
    EFI_STATUS status = GraphicsOutput->QueryMode(GraphicsOutput, mode, &size, &info);
    if (!EFI_ERROR(status) && size != 0 && info != nullptr) {
      INT64 dx = static_cast<INT64>(*Width) - info->HorizontalResolution;
      INT64 dy = static_cast<INT64>(*Height) - info->VerticalResolution;
      UINT64 distance = static_cast<UINT64>(dx < 0 ? -dx : dx) + static_cast<UINT64>(dy < 0 ? -dy : dy);
      if (!found || distance <= bestDistance) {
        found = TRUE;
        best = mode;
        bestDistance = distance;
      }
    }
    FreeAndClear(&info);
  }
  return found ? GraphicsOutput->SetMode(GraphicsOutput, best) : EFI_SUCCESS;
}
