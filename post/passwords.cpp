#include "post/passwords.h"

UINT32 AccessLevel = ACCESS_LEVEL_NONE;

// The password store is not read yet: no password is installed.
UINT32 GetInstalledPasswords() { return 0; }
