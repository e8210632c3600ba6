#include "post/passwords.h"


// The password store is not read yet: no password is installed.
UINT32 GetInstalledPasswords() { return 0; }
