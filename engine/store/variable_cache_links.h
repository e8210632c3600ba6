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

// A driver's varstore through HII configuration routing (with the
// configuration strings).
// Reads Size bytes at Offset of engine variable Index: a name/value varstore
// through its driver's Config Access, any other through HII configuration
// routing. Buffer receives the bytes; an answer shorter than Size leaves the
// rest zero.
EFI_STATUS ReadHiiVarStore(UINT32 Index, UINTN Offset, UINTN Size, VOID *Buffer);
// Writes Size bytes of Buffer at Offset (the variable cache always writes a
// whole varstore from offset 0) through HII configuration routing.
EFI_STATUS WriteHiiVarStore(UINT32 Index, UINTN Offset, UINTN Size, const VOID *Buffer);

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
