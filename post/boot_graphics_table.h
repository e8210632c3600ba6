// The boot graphics resource table's state as the boot launch needs it: the
// resolution the logo was drawn in, the displayed bit and the table itself.
#pragma once

#include "uefi/base.h"

// The resolution in which the logo was drawn (0 while none was).
extern UINT64 LogoScreenWidth;
extern UINT64 LogoScreenHeight;

// The table no longer claims that the logo is on the screen.
VOID ClearBgrtDisplayed();
// Uninstalls and frees the table and its image.
VOID RemoveBgrt();
