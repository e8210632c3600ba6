// The firmware images' own runtime: global constructors and the stop for
// faults that have no way back.
#pragma once

#include <stdarg.h>

#include "uefi/system_table.h"

// Runs the constructors of the image's global objects, in link order. An
// image entry calls it once, before anything else uses a global object.
void RunGlobalConstructors();

// Writes one line to the console: Prefix, then Format with Args as the
// support library's formatter expands them (at most 255 characters), then a
// line end. Does nothing without a console.
void WriteConsoleLine(const CHAR16 *Prefix, const CHAR16 *Format, va_list Args);

// Writes "FATAL: " and Message to the console, then halts the processor for
// good. For broken invariants only (a pure virtual call, an allocation that
// may not fail), never for an error a caller could handle.
[[noreturn]] void FirmwareFatal(const CHAR16 *Message);
