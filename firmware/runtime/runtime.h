// The firmware images' own runtime: the stop for faults that have no way back.
#pragma once

#include "uefi/system_table.h"

// Writes "FATAL: " and Message to the console, then halts the processor for
// good. For broken invariants only (a pure virtual call, an allocation that
// may not fail), never for an error a caller could handle.
[[noreturn]] void FirmwareFatal(const CHAR16 *Message);
