#include "engine/driver_health.h"

// No driver-health driver is consulted yet: nothing is repaired.
EFI_STATUS RepairBootDevice(EFI_DEVICE_PATH_PROTOCOL *DevicePath) { return EFI_UNSUPPORTED; }
