// Named events: a stage is announced by installing a null interface under the
// event's GUID on a new handle and uninstalling it at once, so that every
// protocol notification registered for that GUID runs.
#pragma once

#include "uefi/base.h"

// The install's status (the uninstall's when the install succeeded).
EFI_STATUS SignalNamedEvent(const EFI_GUID *Guid);
