// The language list of setup's language question, built from the languages
// of the engine's string package.
#pragma once

#include "uefi/base.h"

VOID BuildLanguageList();

// Frees the list BuildLanguageList made (a list set by other code is left).
VOID FreeLanguageList();
