#include "engine/forms/save_changes.h"

#include "engine/browser_links.h"
#include "engine/forms/callbacks.h"
#include "engine/forms/conditions.h"
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/hooks.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/page_model.h"
#include "engine/forms/defaults.h"
#include "engine/store/setup_data.h"
#include "support/base_lib.h"
#include "engine/strings/engine_strings.h"
#include "engine/store/variable_cache.h"
#include "engine/store/variable_cache_links.h"
#include "engine/named_event.h"
#include "engine/upcalls.h"
#include "interfaces/driver/post_manager.h"
#include "support/debug_trace.h"
#include "support/variable.h"
#include "uefi/runtime_services.h"

UINT8 ChangesPending = 0;
UINT8 ChangesSaved = 0;

#define ENGINE_PROMPT(title, text) {0, title, 0, ENGINE_STRING_HANDLE, text, {0, 0, 0, 0, 0, 0}}
const MESSAGE_TEXT LoadPreviousValuesPrompt = ENGINE_PROMPT(STR_LOAD_PREVIOUS_VALUES, STR_LOAD_PREVIOUS_VALUES_PROMPT);
const MESSAGE_TEXT ExitWithoutSavingPrompt = ENGINE_PROMPT(STR_EXIT_WITHOUT_SAVING, STR_EXIT_WITHOUT_SAVING_PROMPT);
const MESSAGE_TEXT SaveAndResetPrompt = ENGINE_PROMPT(STR_SAVE_AND_RESET, STR_SAVE_AND_RESET_PROMPT);
const MESSAGE_TEXT LoadOptimizedDefaultsPrompt = ENGINE_PROMPT(STR_LOAD_OPTIMIZED_DEFAULTS, STR_LOAD_OPTIMIZED_DEFAULTS_PROMPT);
#undef ENGINE_PROMPT

namespace {

constexpr UINT8 BOX_YES_NO = 3;

// What a save did: the first failure and how many writes succeeded.
struct SaveTally {
  EFI_STATUS First = EFI_SUCCESS;
  UINTN Written = 0;
  VOID Add(EFI_STATUS first, UINTN written) {
    Written += written;
    if (EFI_ERROR(first) && !EFI_ERROR(First)) First = first;
  }
  VOID Note(EFI_STATUS status, const CHAR16 *what) {
    if (!EFI_ERROR(status)) {
      ++Written;
      return;
    }
    DebugPrint(0, "Save: writing %s: %r\n", what, status);
    if (!EFI_ERROR(First)) First = status;
  }
};


// Steps of a save after its checks: every engine variable of the working
// cache to its store; a failing write does not stop the others.
EFI_STATUS WriteWorkingCache() {
  if (gVariableCache == nullptr || gEngineRT == nullptr) return EFI_NOT_READY;
  TraceFailure("The before-save event", SignalNamedEvent(&BEFORE_SAVE_EVENT_GUID));
  UINT32 marker = 0;
  if (ChangesPending != 0 && FindVariableByVarStoreId(0, &marker) != nullptr) {
    const UINT16 one = 1;
    // Without the marker the save goes on: the values themselves are written.
    TraceFailure("The changes marker", WriteCachedValue(marker, 0, sizeof(one), &one));
  }
  SaveTally tally;
  const UINT32 count = GetVariableCount() < gVariableCacheCount ? GetVariableCount() : gVariableCacheCount;
  for (UINT32 i = 0; i < count; ++i) {
    const VARIABLE_CACHE_ENTRY entry = gVariableCache[i];
    switch (i) {
      case VAR_INDEX_BOOT_ORDER:
      case VAR_INDEX_DRIVER_ORDER: {
        UINTN written = 0;
        const EFI_STATUS first = UpcallSaveLoadOptionOrder(i == VAR_INDEX_DRIVER_ORDER ? TRUE : FALSE, static_cast<const UINT8 *>(entry.Buffer),
                                                           static_cast<UINTN>(entry.Size), &written);
        tally.Add(first, written);
        break;
      }
      case VAR_INDEX_LEGACY_DEV_ORDER:
        // The cached order holds Disabled markers: the post manager writes
        // the groups back with their disabled devices and DisabledDevs.
        if (entry.Buffer != nullptr && entry.Size != 0) UpcallSaveLegacyDevOrder(&gVariableCache[i]);
        break;
      default:
        if (entry.Buffer == nullptr || entry.Size == 0) break;  // nothing cached: the store keeps what it has
        // A varstore of no driver (a form set's own "Setup" record that no
        // package list's driver owns) has nowhere to go: a configuration
        // string needs the driver's path, and routing refuses one without.
        if (!IsEfiVariable(i, GetVariableRecord(i)) && GetVariableRecord(i)->HiiHandle == 0) break;
        tally.Note(SetVariableByIndex(i, entry.Buffer, static_cast<UINTN>(entry.Size)), GetVariableRecord(i)->Name);
        break;
    }
  }
  RunHook(HOOK_AFTER_SAVE, nullptr);
  TraceFailure("The after-save event", SignalNamedEvent(&AFTER_SAVE_EVENT_GUID));
  if (EFI_ERROR(tally.First)) return tally.First;
  return tally.Written == 0 ? EFI_NOT_READY : EFI_SUCCESS;
}

// The checks need the controls' conditions, which only a built page model
// has located.
BOOLEAN NoSubmitCheckFails() { return PageModelExists() && CheckNoSubmitConditions(); }

}  // namespace

BOOLEAN ConfirmPrompt(const MESSAGE_TEXT *Prompt) {
  if (Prompt == nullptr || gEngineBS == nullptr) return FALSE;
  POST_MANAGER_PROTOCOL *post = nullptr;
  EFI_GUID guid = POST_MANAGER_PROTOCOL_GUID;
  if (EFI_ERROR(gEngineBS->LocateProtocol(&guid, nullptr, reinterpret_cast<VOID **>(&post))) || post == nullptr ||
      post->ShowPostMessageBox == nullptr)
    return FALSE;
  CHAR16 *title = GetHiiString(Prompt->HiiHandle, Prompt->TitleToken, nullptr);
  CHAR16 *text = GetHiiString(Prompt->HiiHandle, Prompt->TextToken, nullptr);
  CHAR16 empty[1] = {0};
  UINT8 answer = 1;
  const EFI_STATUS status = post->ShowPostMessageBox(title != nullptr ? title : empty, text != nullptr ? text : empty, BOX_YES_NO, &answer);
  FreeAndClear(&title);
  FreeAndClear(&text);
  if (EFI_ERROR(status)) DebugPrint(0, "Save: prompt %d not shown: %r\n", Prompt->TitleToken, status);
  return !EFI_ERROR(status) && answer == 0 ? TRUE : FALSE;
}

BOOLEAN SaveChanges(const MESSAGE_TEXT *Prompt) {
  if (Prompt != nullptr && !ConfirmPrompt(Prompt)) return FALSE;
  if (NoSubmitCheckFails()) return FALSE;
  // A running text browser's page is checked for inconsistencies (the check
  // shows its message).
  if (BrowserPageInconsistent()) return FALSE;
  return EFI_ERROR(WriteWorkingCache()) ? FALSE : TRUE;
}

EFI_STATUS SaveChangesQuiet() {
  if (NoSubmitCheckFails()) return EFI_ABORTED;
  return WriteWorkingCache();
}

BOOLEAN SaveChangesAndFlag() {
  if (!SaveChanges(&SaveAndResetPrompt)) return FALSE;
  ChangesSaved = 1;
  ChangesPending = 1;
  return TRUE;
}

namespace {

// The legacy group that the legacy order control edits, remembered by its
// option number while the cache is read again or the defaults are loaded.
struct SHOWN_LEGACY_GROUP {
  BOOLEAN Shown;
  UINT16 Number;
};

SHOWN_LEGACY_GROUP RememberLegacyGroup() {
  SHOWN_LEGACY_GROUP group{};
  group.Shown = UpcallShownLegacyGroupNumber(&group.Number);
  return group;
}

// The group found again by number; its device count goes into engine
// variable 15.
VOID ReselectLegacyGroup(const SHOWN_LEGACY_GROUP &Group) {
  UINT16 count = 0;
  if (!Group.Shown || !UpcallReselectLegacyGroup(Group.Number, &count)) return;
  TraceFailure("writing the legacy group's device count", WriteCachedValue(VAR_INDEX_LEGACY_GROUP_COUNT, 0, sizeof(count), &count));
}

}  // namespace

VOID DiscardChanges(UINT8 Prompt) {
  if (Prompt != 0 && !ConfirmPrompt(&LoadPreviousValuesPrompt)) return;
  const SHOWN_LEGACY_GROUP group = RememberLegacyGroup();
  FreeNvramCopy();
  EFI_STATUS status = BuildVariableCache(&gVariableCache, nullptr);
  if (EFI_ERROR(status)) DebugPrint(0, "Discard: reading the variables again: %r\n", status);
  if (LanguageAtEntry != nullptr && LanguageAtEntrySize != 0) {
    status = SetVariableByIndex(VAR_INDEX_LANGUAGE, LanguageAtEntry, LanguageAtEntrySize);
    if (EFI_ERROR(status)) DebugPrint(0, "Discard: writing the language back: %r\n", status);
  }
  RunHook(HOOK_AFTER_DISCARD, nullptr);
  ReselectLegacyGroup(group);
  if (ChangesSaved == 0) ChangesPending = 0;
  BroadcastCallbackAction(ENGINE_ACTION_RETRIEVE);
  MarkBrowserPageReloaded();
  TraceFailure("The after-discard event", SignalNamedEvent(&AFTER_DISCARD_EVENT_GUID));
}

BOOLEAN ConfirmDiscardChanges() {
  if (!ConfirmPrompt(&ExitWithoutSavingPrompt)) return FALSE;
  if (ChangesSaved == 0) ChangesPending = 0;
  DiscardChanges(0);
  ChangesSaved = 0;
  return TRUE;
}

namespace {

BOOLEAN NeverLoaded(UINT32 index) {
  switch (index) {
    case 1: case 3: case 6: case 9: case 10: case 13: case 15: case 24: case 25: return TRUE;
    default: return FALSE;
  }
}

// Copies one control's default from the defaults cache into the working cache.
VOID LoadControlDefault(CONTROL_RECORD *control, VARIABLE_CACHE_ENTRY *defaults, UINT32 count) {
  if ((control->Flags & CONTROL_FLAG_CALLBACK) != 0 &&
      InvokeControlCallback(control, control->QuestionId, 0, ENGINE_ACTION_STANDARD_DEFAULTS) != EFI_UNSUPPORTED)
    return;  // the driver set its own default
  if ((control->Flags & CONTROL_FLAG_DEFAULT_BY_EXPRESSION) != 0) return;
  const UINT32 index = control->VariableIndex;
  if (index >= count || NeverLoaded(index)) return;
  const VARIABLE_CACHE_ENTRY &from = defaults[index];
  if (from.Buffer == nullptr || from.Size == 0) return;
  const UINT8 *op = reinterpret_cast<const UINT8 *>(static_cast<UINTN>(control->Opcode));
  const UINTN width = control->Type == CONTROL_TYPE_ORDERED_LIST ? control->DataSize : GetIfrStorageWidth(op);
  const UINTN offset = GetIfrVarOffset(op);
  if (width == 0 || offset == 0xFFFF || offset + width > from.Size) return;
  VARIABLE_CACHE_ENTRY &to = gVariableCache[index];
  if (index == VAR_INDEX_BOOT_ORDER || index == VAR_INDEX_DRIVER_ORDER) {
    VOID *copy = AllocPool(static_cast<UINTN>(from.Size));
    if (copy == nullptr) return;
    CopyBytes(copy, from.Buffer, static_cast<UINTN>(from.Size));
    FreeAndClear(&to.Buffer);
    to.Buffer = copy;
    to.Size = from.Size;
    return;
  }
  // LegacyDevOrder: the default groups in the order of the stored boot
  // order's legacy groups.
  if (index == VAR_INDEX_LEGACY_DEV_ORDER) {
    VOID *order = AllocPool(static_cast<UINTN>(from.Size));
    if (order == nullptr) return;
    CopyBytes(order, from.Buffer, static_cast<UINTN>(from.Size));
    UINTN size = static_cast<UINTN>(from.Size);
    UpcallOrderLegacyGroupsByBootOrder(&order, &size);
    FreeAndClear(&to.Buffer);
    to.Buffer = order;
    to.Size = size;
    return;
  }
  // A slot that cannot take the default (short of memory) keeps its value.
  TraceFailure("A default", AccessCacheSlot(CACHE_SLOT_WRITE, gVariableCache, index, offset, width, static_cast<UINT8 *>(from.Buffer) + offset));
}

}  // namespace

VOID LoadDefaults(VARIABLE_CACHE_ENTRY *Defaults, const MESSAGE_TEXT *Prompt) {
  if (Defaults == nullptr || gVariableCache == nullptr) return;
  if (Prompt != nullptr && !ConfirmPrompt(Prompt)) return;
  const BOOLEAN wasRunning = CallbackRunning;
  CallbackRunning = TRUE;
  const SHOWN_LEGACY_GROUP group = RememberLegacyGroup();
  UINT32 count = GetVariableCount();
  if (count > gVariableCacheCount) count = gVariableCacheCount;
  if (count > gDefaultsCacheCount) count = gDefaultsCacheCount;
  for (UINT32 p = 0; PageModelExists() && gPageTable != nullptr && gControlArea != nullptr && p < gPageTable->Count; ++p) {
    PAGE_RECORD *page = nullptr;
    if (EFI_ERROR(GetPageRecord(p, &page)) || page->HiiHandle == 0) continue;
    for (UINT32 c = 0; c < page->ControlCount; ++c) {
      CONTROL_RECORD *control = reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(page)[c]);
      if (control->Opcode != 0) LoadControlDefault(control, Defaults, count);
    }
  }
  TraceFailure("The defaults-loaded event", SignalNamedEvent(&DEFAULTS_LOADED_EVENT_GUID));
  CallbackRunning = wasRunning;
  ReselectLegacyGroup(group);
  ChangesPending = 1;
  RunHook(HOOK_AFTER_LOAD_DEFAULTS, nullptr);
  MarkBrowserPageReloaded();
}
