// What the variable cache needs from the rest of the engine and from the post
// manager: the store classification, the HII varstore access, the boot and
// driver option lists with their Disabled markers, the order edits, the
// language list, the text browser's redraw flag and the engine phase.
#pragma once

#include "uefi/base.h"

struct VARIABLE_RECORD;

// TRUE for a plain NVRAM variable; the others are varstores reached through
// HII configuration routing.
BOOLEAN IsEfiVariable(UINT32 Index, const VARIABLE_RECORD *Record);

// ReadHiiVarStore and WriteHiiVarStore: a driver's varstore through HII
// configuration routing.
#include "engine/config_strings.h"

// Boot (Boot####) and driver (Driver####) options with their Disabled markers,
// from the post manager.
#include "engine/upcalls.h"

// The order edits of the order controls come from the post manager through
// UpcallEditOrder (engine/upcalls.h, above).

// The engine's language list (LanguageList, LanguageCount).
#include "engine/hii_strings.h"

// Sets the text browser application's page-changed flag when the
// application exists.
VOID MarkBrowserPageChanged();

// The engine phase (PostStatus).
#include "engine/post_state.h"
