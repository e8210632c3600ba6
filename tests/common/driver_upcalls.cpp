// Host programs that call driver routines without running the image entry
// (test programs, benchmarks, fuzz targets) get the driver's upward calls
// registered before main, as SetupDriverEntry registers them first thing.
// Linked whole (fw_driver_host in the top-level CMakeLists.txt): nothing
// refers to this object.
#include "driver/upcalls.h"

namespace {

struct RegisterAtStart {
  RegisterAtStart() { RegisterDriverUpcalls(); }
};
const RegisterAtStart registerAtStart;

}  // namespace
