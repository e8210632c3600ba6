// The logo handlers of the post-logo hook and the choice of the monitor's
// preferred screen mode.
#include "engine/engine_globals.h"
#include "post/screen/boot_graphics.h"
#include "post/services/post_manager.h"
#include "post/screen/post_screen.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "support/variable.h"
#include "uefi/device_path.h"
#include "uefi/protocols/edid.h"
#include "interfaces/board/oem_badging.h"

namespace {

constexpr UINT32 PROMPT_FOREGROUND = 0x989898;
constexpr UINTN EDID_BLOCK_SIZE = 128;
constexpr UINTN LARGE_LOGO_PIXEL_OFFSET = 54;
CHAR16 SetupPrompt[] = u"Please press DEL or F2 to enter UEFI BIOS setting";

BOOLEAN IsLargeScreen() {
  UINT64 width = 0, height = 0;
  GetScreenResolution(&width, &height);
  return width >= LARGE_SCREEN_WIDTH || height >= LARGE_SCREEN_HEIGHT;
}

// Draws the large-screen logo file at the bottom centre; with Blank its
// pixels are cleared first, so that its area turns black.
VOID DrawLargeLogoFile(BOOLEAN Blank) {
  LocateGraphicsOutput();
  if (GraphicsOutput == nullptr || !IsLargeScreen()) return;
  VOID *file = nullptr;
  UINTN size = 0, count = 0;
  EFI_HANDLE *handles = nullptr;
  if (EFI_ERROR(ReadFvRawSection(&LARGE_SCREEN_LOGO_FILE_GUID, &file, &size, &count, &handles)) || file == nullptr) return;
  // The pixels start at byte 54: a shorter file is no logo.
  if (size >= LARGE_LOGO_PIXEL_OFFSET) {
    if (Blank)
      for (UINTN i = LARGE_LOGO_PIXEL_OFFSET; i < size; ++i) static_cast<UINT8 *>(file)[i] = 0;
    EdidLogoMode = 0;
    LogoBoundsCount = 1;
    UINTN width = 0, height = 0;
    (VOID)DrawLogo(file, size, 5, 0, 0, 1, &width, &height);  // a logo that cannot be drawn is skipped
    LogoBoundsCount = 0;
  }
  FreeAndClear(&file);
}

}  // namespace

VOID SelectEdidScreenMode() {
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  if (EFI_ERROR(gEngineBS->LocateHandleBuffer(ByProtocol, &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, nullptr, &count, &handles))) return;
  EFI_HANDLE handle = nullptr;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = nullptr;
  for (UINTN i = 0; i < count && handle == nullptr; ++i) {
    VOID *path = nullptr, *found = nullptr;
    if (EFI_ERROR(gEngineBS->HandleProtocol(handles[i], &EFI_DEVICE_PATH_PROTOCOL_GUID, &path))) continue;
    if (EFI_ERROR(gEngineBS->HandleProtocol(handles[i], &EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, &found)) || found == nullptr) continue;
    handle = handles[i];
    gop = static_cast<EFI_GRAPHICS_OUTPUT_PROTOCOL *>(found);
  }
  FreeAndClear(&handles);
  if (gop == nullptr || gop->Mode == nullptr) return;

  UINT64 preferredWidth = 0, preferredHeight = 0;
  VOID *found = nullptr;
  if (!EFI_ERROR(gEngineBS->HandleProtocol(handle, &EFI_EDID_ACTIVE_PROTOCOL_GUID, &found)) && found != nullptr) {
    if (QuietBootSetting() != 2) {
      ClearGopScreen();
      return;
    }
    auto *edid = static_cast<EFI_EDID_ACTIVE_PROTOCOL *>(found);
    // A block shorter than the base EDID block gives no preferred timing.
    if (edid->Edid != nullptr && edid->SizeOfEdid >= EDID_BLOCK_SIZE) {
      UINT8 block[EDID_BLOCK_SIZE];
      for (UINTN i = 0; i < EDID_BLOCK_SIZE; ++i) block[i] = edid->Edid[i];
      if ((block[24] & 0x02) != 0) {
        preferredWidth = block[56] + (UINT64(block[58] >> 4) << 8);
        preferredHeight = block[59] + (UINT64(block[61] >> 4) << 8);
      }
    }
  }

  BOOLEAN haveEqual = FALSE, haveAspect = FALSE, haveXga = FALSE;
  UINT32 equal = 0, aspect = 0, xga = 0;
  for (UINT32 mode = 0; mode < gop->Mode->MaxMode; ++mode) {
    UINTN size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info = nullptr;
    if (EFI_ERROR(gop->QueryMode(gop, mode, &size, &info)) || info == nullptr) {
      FreeAndClear(&info);
      continue;
    }
    const UINT64 w = info->HorizontalResolution, h = info->VerticalResolution;
    FreeAndClear(&info);
    if (preferredWidth != 0 && w == preferredWidth && h == preferredHeight) haveEqual = TRUE, equal = mode;
    if (preferredWidth != 0 && preferredWidth * h == preferredHeight * w) haveAspect = TRUE, aspect = mode;
    if (w == 1024 && h == 768) haveXga = TRUE, xga = mode;
  }
  BOOLEAN chosen = FALSE;
  UINT32 mode = 0;
  if (preferredWidth != 0 && preferredHeight != 0 && haveEqual) chosen = TRUE, mode = equal;
  else if (preferredWidth != 0 && preferredHeight != 0 && haveAspect) chosen = TRUE, mode = aspect;
  else if (haveXga) chosen = TRUE, mode = xga;
  if (!chosen) return;
  // Setting a mode clears the screen; the mode already set is only cleared.
  if (mode != gop->Mode->Mode) {
    TraceFailure("setting the screen mode", gop->SetMode(gop, mode));
    return;
  }
  ClearGopScreen();
}

VOID DrawPostLogo() {
  UINT8 failed = 0;
  BOOLEAN haveLogo = FALSE;
  VOID *file = nullptr;
  UINTN size = 0, count = 0;
  EFI_HANDLE *handles = nullptr;
  if (!EFI_ERROR(ReadFvRawSection(&QUIET_BOOT_LOGO_FILE_GUID, &file, &size, &count, &handles)) && file != nullptr) {
    haveLogo = TRUE;
    EdidLogoMode = QuietBootSetting() == 2 ? 1 : 0;
    UINT32 type = 8;
    if (EdidLogoMode != 0) {
      SelectEdidScreenMode();
      type = 1;
    }
    LogoBoundsCount = 1;
    UINTN width = 0, height = 0;
    EFI_STATUS status = DrawLogo(file, size, type, 0, 0, 1, &width, &height);
    if (EFI_ERROR(status)) failed = 1;
    DebugPrint(0, "quiet-boot logo: %r, %d x %d\n", status, static_cast<UINT32>(width), static_cast<UINT32>(height));
    FreeAndClear(&file);
  }

  BOOLEAN first = TRUE;
  if (!EFI_ERROR(gEngineBS->LocateHandleBuffer(ByProtocol, &EFI_OEM_BADGING_PROTOCOL_GUID, nullptr, &count, &handles))) {
    for (UINTN i = 0; i < count; ++i) {
      VOID *found = nullptr;
      if (EFI_ERROR(gEngineBS->HandleProtocol(handles[i], &EFI_OEM_BADGING_PROTOCOL_GUID, &found)) || found == nullptr) continue;
      auto *badging = static_cast<EFI_OEM_BADGING_PROTOCOL *>(found);
      if (LogoBoundsCount == 0) LogoBoundsCount = 1;
      // The platform advances the instance; a bounded count keeps one that
      // does not from looping for ever.
      UINT32 instance = 0;
      for (UINTN n = 0; n < 256; ++n) {
        EFI_BADGING_FORMAT format = EfiBadgingFormatUnknown;
        EFI_BADGING_DISPLAY_ATTRIBUTE attribute = EfiBadgingDisplayAttributeCenter;
        UINT8 *image = nullptr;
        UINTN imageSize = 0, x = 0, y = 0;
        if (EFI_ERROR(badging->GetImage(badging, &instance, &format, &image, &imageSize, &attribute, &x, &y))) {
          FreeAndClear(&image);
          break;
        }
        UINTN width = 0, height = 0;
        if (EFI_ERROR(DrawLogo(image, imageSize, attribute, x, y, (first && !haveLogo) ? 1 : 0, &width, &height))) failed = 1;
        first = FALSE;
        FreeAndClear(&image);
      }
    }
    FreeAndClear(&handles);
  }
  LogoBoundsCount = 0;

  const UINT32 foreground = failed == 0 ? PROMPT_FOREGROUND : 0, background = 0;
  if (EdidLogoMode != 0) {
    UINT64 x = 0, y = 0, width = 0, height = 0;
    LogoBounds(&x, &y, &width, &height, FALSE);
    VOID *bitmap = CaptureLogoBmp();
    if (bitmap != nullptr && EFI_ERROR(InstallBgrtTable(bitmap, x, y))) FreeAndClear(&bitmap);
  }
  if (GraphicsOutput != nullptr && !IsLargeScreen()) (VOID)DrawPostText(SetupPrompt, 0, 60, 5, foreground, background);  // drawn when it can be
  GetScreenResolution(&LogoScreenWidth, &LogoScreenHeight);
}

VOID DrawLargeScreenLogo() { DrawLargeLogoFile(FALSE); }

VOID DrawLargeScreenLogoIfAllowed() {
  VOID *control = nullptr;
  UINTN size = 0;
  EFI_STATUS status = ReadVariableGrow(u"SIBoardItemControl", &BOARD_ITEM_CONTROL_GUID, nullptr, &size, &control);
  const BOOLEAN allowed = !EFI_ERROR(status) && control != nullptr && size > 7 && static_cast<const UINT8 *>(control)[7] == 0;
  FreeAndClear(&control);
  if (allowed) DrawLargeLogoFile(TRUE);
}
