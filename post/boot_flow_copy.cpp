#include "post/boot_flow_copy.h"

UINT32 BootFlowCopy = 0;
