// Hard-disk security before a boot.
#pragma once

#include "uefi/base.h"

// Decides whether the hard-disk password prompts are skipped for this boot.
VOID CheckHddSecuritySkip();
