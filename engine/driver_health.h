// Driver health: the repair of a boot device before its option is loaded a
// second time.
#pragma once

#include "uefi/device_path.h"

// EFI_SUCCESS when the device's driver reports it healthy after a repair;
// otherwise an error status.
EFI_STATUS RepairBootDevice(EFI_DEVICE_PATH_PROTOCOL *DevicePath);
