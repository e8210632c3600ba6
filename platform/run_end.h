// How a run of the driver ends on the host. ResetSystem never returns to the
// driver: the platform throws RunEnded, which unwinds through the driver's
// frames (compiled without exceptions, but with unwind tables) to the harness
// that started the run. The driver itself never throws or catches.
#pragma once

#include <cstdint>

#include "uefi/base.h"
#include "uefi/runtime_services.h"

namespace host {

struct RunEnded {
  EFI_RESET_TYPE type;
  EFI_STATUS status;
};

}  // namespace host
