// The graphics output that the post screen, the boot logo and the front end
// draw on: finding it, its resolution and its modes.
#pragma once

#include "uefi/base.h"

// Sets GraphicsOutput to the graphics output of the first handle that also
// carries a device path (null when there is none).
VOID LocateGraphicsOutput();
// The current mode's resolution (0 x 0 without a graphics output).
VOID GetScreenResolution(UINT64 *Width, UINT64 *Height);
// Sets the mode nearest to Width x Height (a later mode wins a tie); the
// wanted values are not changed. The status of setting that mode (success
// when no mode could be queried or there is no graphics output).
EFI_STATUS SetClosestGopMode(UINT64 *Width, UINT64 *Height);
