// The handlers of the hook table that belong to the post manager and the
// platform code, each doing only what dispatch needs until its feature runs.
#include "driver/hook_handlers.h"

#include "engine/forms/save_changes.h"

// The post key services; a missing boot-password policy is no failure here:
// the boot password check then runs (fail closed).
VOID InstallPostKeyServices() { (VOID)InstallPostKeyServicesStatus(); }

// Loads the given defaults cache, asking first when a prompt record is given.
VOID LoadDefaultsHook(VOID *Defaults, VOID *Prompt) {
  LoadDefaults(static_cast<VARIABLE_CACHE_ENTRY *>(Defaults), static_cast<const MESSAGE_TEXT *>(Prompt));
}



UINTN ReturnZero(VOID *A) { return 0; }
