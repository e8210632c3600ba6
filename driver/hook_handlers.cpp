// The handlers of the hook table that belong to the post manager and the
// platform code, each doing only what dispatch needs until its feature runs.
#include "driver/hook_handlers.h"

#include "engine/save_changes.h"

// No password is set: nothing was drawn on the screen.
BOOLEAN CheckBootPassword() { return FALSE; }
BOOLEAN CheckUserPasswordPolicy() { return FALSE; }
BOOLEAN WatchHddSecurity() { return FALSE; }
VOID CheckSetupPassword() {}
VOID EncodePassword(VOID *Password, VOID *Size) {}

VOID InstallPostKeyServices() {}

// Loads the given defaults cache, asking first when a prompt record is given.
VOID LoadDefaultsHook(VOID *Defaults, VOID *Prompt) {
  LoadDefaults(static_cast<VARIABLE_CACHE_ENTRY *>(Defaults), static_cast<const MESSAGE_TEXT *>(Prompt));
}


VOID UpdateSecureVarPresent() {}

UINTN ReturnZero(VOID *A) { return 0; }
