// The composition layer's table of the engine's upward calls
// (engine/upcalls.h), each member its owner's routine in the post manager or
// the front end.
#pragma once

#include "engine/upcalls.h"

extern const ENGINE_UPCALLS DriverUpcalls;

// Registers DriverUpcalls with the engine. The image entry does it first;
// host programs that call driver routines without the image entry do it
// themselves.
VOID RegisterDriverUpcalls();
