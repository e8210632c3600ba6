// Image entry points built like driver code (see driver_frames.cpp).
#pragma once

#include "uefi/system_table.h"

namespace driver_frames {

// Calls Exit(ImageHandle, EFI_ABORTED) three frames deep, with exit data
// allocated from pool ("bye"); returns EFI_SUCCESS if Exit ever returns.
EFI_STATUS EFIAPI ExitDeep(EFI_HANDLE image, EFI_SYSTEM_TABLE *st);
// Returns 0x1234 as its status after recording its image handle.
EFI_STATUS EFIAPI ReturnCode(EFI_HANDLE image, EFI_SYSTEM_TABLE *st);
// Loads and starts the image registered under the device path in
// gChildPath, then returns the child's status plus 1 (so the parent is seen
// to go on after the child's Exit).
EFI_STATUS EFIAPI StartChild(EFI_HANDLE image, EFI_SYSTEM_TABLE *st);

extern EFI_DEVICE_PATH_PROTOCOL *gChildPath;
extern EFI_HANDLE gLastImage;
extern int gFramesLeft;  // frames of ExitDeep that came back (must stay 0)

}  // namespace driver_frames
