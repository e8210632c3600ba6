// Handlers and default routines that the hook table lists, from the post
// manager, passwords, the logo, the boot menu and the platform code.
#pragma once

#include "engine/hooks.h"
#include "engine/browser/value_controls.h"
#include "post/screen/boot_graphics.h"
#include "post/boot/boot_flow_table.h"
#include "post/services/hdd_security.h"
#include "post/services/passwords.h"
#include "post/boot/platform_hooks.h"
#include "post/services/post_keys.h"
#include "post/secure_boot.h"
#include "post/setup_services.h"

// Post keys and the key-action map (the rest in post/services/post_keys.h).
VOID InstallPostKeyServices();
VOID LoadDefaultsHook(VOID *Defaults, VOID *Prompt);

// Boot options and the boot menu: DecorateBootOptionNames, RetryLegacyBootGroup,
// ShowTextBootMenu, BootSelectedMenuItem and OpenBootPopup.
#include "post/boot/boot_menu.h"
#include "post/boot/drive_names.h"
#include "post/boot/legacy_boot.h"


// The spare hooks' routine.
UINTN ReturnZero(VOID *A);
