#include "gui/pages/front_end_state.h"

#include "post/setup_services.h"

FRONT_END_SESSION Session = {};
ADVANCED_MODE_STATE AdvancedMode = {.AdvancedPageIndex = 0xFFFF};
UINT32 ScreenWidth = 0;
UINT32 ScreenHeight = 0;
EFI_GRAPHICS_OUTPUT_PROTOCOL *FrontEndGop = nullptr;
BOARD_POINTER_PROTOCOL *FrontEndPointer = nullptr;
CHAR16 *SearchQuery = nullptr;

BOOLEAN CachedSetupByte(UINTN Offset, UINT8 *Value) {
  VOID *setup = nullptr;
  UINTN size = 0;
  if (Value == nullptr || EFI_ERROR(FindCachedVariable(u"Setup", &BOARD_SETUP_VARIABLE_GUID, &setup, &size)) || setup == nullptr ||
      size <= Offset)
    return FALSE;
  *Value = static_cast<const UINT8 *>(setup)[Offset];
  return TRUE;
}
