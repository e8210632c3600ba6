// The engine flags that the boot flow sets and the alternate UI shares.
#pragma once

#include "uefi/base.h"

// Four bytes whose address the alternate UI receives.
struct ENGINE_FLAGS {
  UINT8 Reserved[2];
  // The boot-flow entry forced setup.
  UINT8 BootFlowForcesSetup;
  // Set only by the alternate UI: it keeps the post status itself.
  UINT8 AltUiOwnsPostStatus;
};
static_assert(sizeof(ENGINE_FLAGS) == 4);
extern ENGINE_FLAGS EngineFlags;
