// The setup data's initialisation at start-up: the page model, the defaults
// and the variable cache built over the stored tables.
#pragma once

#include "uefi/base.h"

// First-boot initialisation of the engine's own record (variable 5).
EFI_STATUS InitializeSetupData();
