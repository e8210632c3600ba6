// Entry points of the page model, the driver callbacks and the defaults that
// the setup-data initialisation runs. Their full behaviour lives with the page
// model, the callback dispatcher and the defaults builder.
#pragma once

#include "uefi/base.h"

// Engine browser actions.
constexpr UINTN ENGINE_ACTION_CHANGING = 1;
constexpr UINTN ENGINE_ACTION_RETRIEVE = 2;
constexpr UINTN ENGINE_ACTION_FORM_OPEN = 3;
constexpr UINTN ENGINE_ACTION_FORM_CLOSE = 4;
constexpr UINTN ENGINE_ACTION_STANDARD_DEFAULTS = 0x1000;
constexpr UINTN ENGINE_ACTION_MANUFACTURING_DEFAULTS = 0x1001;

// Builds the page model over the stored tables.
EFI_STATUS BuildPageModel();
// Sends one engine action to every control with a driver callback.
VOID BroadcastCallbackAction(UINTN Action);
// Builds the standard and manufacturing defaults caches.
EFI_STATUS PrepareDefaults();
