#include "engine/post_state.h"

UINT64 PostStatus = POST_STATUS_START;
UINT32 AccessLevel = ACCESS_LEVEL_NONE;
EFI_EVENT PostTimeoutEvent = nullptr;
EFI_GRAPHICS_OUTPUT_PROTOCOL *GraphicsOutput = nullptr;
EFI_CONSOLE_CONTROL_PROTOCOL *ConsoleControl = nullptr;
