// What the engine keeps of the power-on phase that the post manager runs: the
// phase itself, the signed-in user's level, the post time-out timer and the
// consoles the post screen draws on. The engine reads them; the post manager
// sets them (its headers declare them too).
#pragma once

#include "interfaces/driver/post_manager.h"
#include "uefi/base.h"

struct EFI_GRAPHICS_OUTPUT_PROTOCOL;
struct EFI_CONSOLE_CONTROL_PROTOCOL;

// The engine's phase during one power-on (POST_STATUS_*).
extern UINT64 PostStatus;

// Who signed in: nobody, with the user password, or as administrator.
constexpr UINT32 ACCESS_LEVEL_NONE = 0;
constexpr UINT32 ACCESS_LEVEL_USER = 1;
constexpr UINT32 ACCESS_LEVEL_ADMINISTRATOR = 2;
extern UINT32 AccessLevel;

// The boot flow's post time-out timer (null while none runs).
extern EFI_EVENT PostTimeoutEvent;

// The engine's graphics output (null when none) and console control. A
// non-null console control means that the post screen has been started.
extern EFI_GRAPHICS_OUTPUT_PROTOCOL *GraphicsOutput;
extern EFI_CONSOLE_CONTROL_PROTOCOL *ConsoleControl;
