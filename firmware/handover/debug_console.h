// Shows the driver's debug trace on the console. The firmware routes status
// codes to no console of its own, so the hand-over registers a status-code
// handler that writes each ASCII debug string as a line starting with
// "TRACE: ".
#pragma once

#include "uefi/base.h"

struct EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL;

// The console the hand-over reports on: the serial port's terminal, which
// the test harness reads, when the firmware has one (so that no report draws
// over the screen of a setup that owns it), else the firmware's console.
EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *ReportConsole();

// Registers the handler with the firmware's status-code router; the status
// of the registration (EFI_NOT_FOUND without a router).
EFI_STATUS ShowDebugTraceOnConsole();
