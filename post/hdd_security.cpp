#include "post/hdd_security.h"

// No drive security is watched yet: nothing to skip.
VOID CheckHddSecuritySkip() {}
