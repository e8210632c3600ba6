// The name of a controller (or of its child) as the driver managing it gives it.
#pragma once

#include "uefi/base.h"

// Asks the drivers that have a protocol of Controller open for the controller's
// name: by driver when Child is null, else as the parent of Child (and then only
// drivers whose open names Child). Component Name 2 is asked in "en-US", then
// "en"; Component Name in "eng" when Component Name 2 is missing or gave none.
// TRUE when a driver returned a name; *Name then points at the driver's own
// text (not to be freed). *ChildMatched (may be null) tells whether an open by
// Child was seen.
BOOLEAN GetControllerNameByDriver(EFI_HANDLE Controller, EFI_HANDLE Child, CHAR16 **Name, BOOLEAN *ChildMatched);
