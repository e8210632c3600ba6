// The engine's copy of the BootFlow request (0: none; 7: the platform takes
// over the boot).
#pragma once

#include "uefi/base.h"

extern UINT32 BootFlowCopy;
