// How a run of the driver ends on the host. ResetSystem never returns to the
// driver: the platform throws RunEnded, which unwinds through the driver's
// frames (compiled without exceptions, but with unwind tables) to the harness
// that started the run. The driver itself never throws or catches.
#pragma once

#include <cstdint>
#include <string>

#include "uefi/base.h"
#include "uefi/runtime_services.h"

namespace host {

struct RunEnded {
  EFI_RESET_TYPE type;
  EFI_STATUS status;
};

// Thrown when the driver waits for something that can never happen (a
// WaitForEvent with no timer armed and nothing else able to signal), so that a
// test fails with the reason instead of hanging.
struct RunStuck {
  std::string reason;
};

}  // namespace host
