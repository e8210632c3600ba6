// The composition layer's tables of the engine's upward calls
// (engine/upcalls.h): the post manager's and the front end's, each member its
// owner's routine.
#pragma once

#include "engine/upcalls.h"

extern const ENGINE_POST_UPCALLS DriverPostUpcalls;
extern const ENGINE_FRONT_END_UPCALLS DriverFrontEndUpcalls;

// Registers both tables with the engine. The image entry does it first;
// host programs that call driver routines without the image entry do it
// themselves.
VOID RegisterDriverUpcalls();
