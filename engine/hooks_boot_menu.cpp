// The HOOK_BOOT_MENU handler. Nothing runs that hook on this board; the boot
// menu is shown by the post manager's own boot-menu flow.
#include "engine/hooks.h"

VOID ShowBootMenuPopup() {}
