// Entry points of the page model, the driver callbacks and the defaults that
// the setup-data initialisation runs. Their full behaviour lives with the page
// model, the callback dispatcher and the defaults builder.
#pragma once

#include "uefi/base.h"

// Builds the page model over the stored tables.
EFI_STATUS BuildPageModel();
// Builds the standard and manufacturing defaults caches.
EFI_STATUS PrepareDefaults();
