// The markers of disabled boot and driver options, which the alternate UI
// shares too.
#pragma once

#include "uefi/base.h"

// Numbers that no option of the list uses; they stand for "disabled" in the
// cached BootOrder (and LegacyDevOrder) and DriverOrder.
extern UINT16 BootDisabledMarker;
extern UINT16 DriverDisabledMarker;
