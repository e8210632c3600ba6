// The commands that end or reset the editing of the working cache: save
// (every engine variable to its store, with the boot and driver options and
// their orders), discard (read the cache again from the stores) and load
// defaults (the controls' values from a defaults cache).
#pragma once

#include "engine/forms/changes_pending.h"
#include "engine/message_text.h"
#include "uefi/base.h"

struct VARIABLE_CACHE_ENTRY;

// Announced by installing an interface under the GUID (named events).
constexpr EFI_GUID BEFORE_SAVE_EVENT_GUID = {0xF7AE935C, 0xE0CF, 0x42C6, {0xA6, 0x34, 0xE9, 0x2D, 0x73, 0xAE, 0xB1, 0x07}};
constexpr EFI_GUID AFTER_SAVE_EVENT_GUID = {0xD84BEFF0, 0x159A, 0x4B60, {0x9A, 0xB9, 0xAC, 0x5C, 0x47, 0x4B, 0xD3, 0xB1}};
constexpr EFI_GUID BOOT_ORDER_CHANGED_EVENT_GUID = {0x1B6BC809, 0xC986, 0x4937, {0x93, 0x4F, 0x1E, 0xA5, 0x86, 0x22, 0xFE, 0x50}};
constexpr EFI_GUID AFTER_DISCARD_EVENT_GUID = {0xAD138458, 0xC1BF, 0x4D2A, {0xA8, 0x06, 0x6D, 0xFD, 0xA0, 0x04, 0x02, 0x4F}};
constexpr EFI_GUID DEFAULTS_LOADED_EVENT_GUID = {0x855FBEB3, 0x0535, 0x4A69, {0x9B, 0x6C, 0x2A, 0x90, 0xE5, 0x73, 0x97, 0x07}};

// ChangesPending.
// Set by SaveChangesAndFlag, cleared by ConfirmDiscardChanges.
extern UINT8 ChangesSaved;

// The yes/no prompts (the first button confirms).
extern const MESSAGE_TEXT LoadPreviousValuesPrompt;
extern const MESSAGE_TEXT ExitWithoutSavingPrompt;
extern const MESSAGE_TEXT SaveAndResetPrompt;
extern const MESSAGE_TEXT LoadOptimizedDefaultsPrompt;

// TRUE when the user confirmed the prompt through the post manager's
// message box; FALSE when refused or when no box could be shown.
BOOLEAN ConfirmPrompt(const MESSAGE_TEXT *Prompt);

// TRUE when saved: confirmed (when a prompt is given), no no-submit or page
// check failed, and every write succeeded.
BOOLEAN SaveChanges(const MESSAGE_TEXT *Prompt);
// Saves without prompt and page check. Every variable is written even when
// one write fails; the result is the first failure, EFI_ABORTED when a
// no-submit check stopped the save, or EFI_NOT_READY when nothing was written.
EFI_STATUS SaveChangesQuiet();
BOOLEAN SaveChangesAndFlag();
VOID DiscardChanges(UINT8 Prompt);
BOOLEAN ConfirmDiscardChanges();
VOID LoadDefaults(VARIABLE_CACHE_ENTRY *Defaults, const MESSAGE_TEXT *Prompt);
