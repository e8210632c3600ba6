// The firmware images' own runtime: global constructors and the stop for
// faults that have no way back.
#pragma once

#include "uefi/system_table.h"

// Runs the constructors of the image's global objects, in link order. An
// image entry calls it once, before anything else uses a global object.
void RunGlobalConstructors();

// Writes "FATAL: " and Message to the console, then halts the processor for
// good. For broken invariants only (a pure virtual call, an allocation that
// may not fail), never for an error a caller could handle.
[[noreturn]] void FirmwareFatal(const CHAR16 *Message);
