#include "post/boot_graphics_table.h"

UINT64 LogoScreenWidth = 0;
UINT64 LogoScreenHeight = 0;

// No logo publishes a table yet: there is nothing to clear or remove.
VOID ClearBgrtDisplayed() {}
VOID RemoveBgrt() {}
