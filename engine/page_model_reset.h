// Releasing the page model that a stay in setup built.
#pragma once

#include "uefi/base.h"

// Releases what the last page-model build allocated and points the page,
// variable and form-set handle tables back to the setup data's own tables.
// Nothing is released when no model was built.
VOID ResetPageModel();
