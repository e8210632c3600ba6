#include "engine/save_changes.h"

#include "engine/callbacks.h"
#include "engine/conditions.h"
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/hooks.h"
#include "engine/ifr_access.h"
#include "engine/page_model.h"
#include "engine/defaults.h"
#include "engine/setup_data.h"
#include "engine/setup_data_support.h"
#include "engine/strings/engine_strings.h"
#include "engine/variable_cache.h"
#include "engine/variable_cache_links.h"
#include "post/boot_options.h"
#include "post/named_event.h"
#include "post/post_manager.h"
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
constexpr UINT32 ORDER_ATTRIBUTES = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
// A load option's fixed header: attributes and the file-path list length.
constexpr UINTN LOAD_OPTION_HEADER_SIZE = 6;

// What a save did: the first failure and how many writes succeeded.
struct SaveTally {
  EFI_STATUS First = EFI_SUCCESS;
  UINTN Written = 0;
  VOID Note(EFI_STATUS status, const CHAR16 *what) {
    if (!EFI_ERROR(status)) {
      ++Written;
      return;
    }
    DebugPrint(0, "Save: writing %s: %r\n", what, status);
    if (!EFI_ERROR(First)) First = status;
  }
};

UINT16 ReadU16(const UINT8 *p) { return static_cast<UINT16>(p[0] | (p[1] << 8)); }
VOID WriteU16(UINT8 *p, UINT16 v) {
  p[0] = static_cast<UINT8>(v);
  p[1] = static_cast<UINT8>(v >> 8);
}

// "Boot" or "Driver" with the option number's four upper-case hex digits.
VOID OptionVariableName(const CHAR16 *prefix, UINT16 number, CHAR16 *out) {
  UINTN n = 0;
  while (prefix[n] != 0) {
    out[n] = prefix[n];
    ++n;
  }
  for (int shift = 12; shift >= 0; shift -= 4) {
    const UINT16 digit = (number >> shift) & 0xF;
    out[n++] = static_cast<CHAR16>(digit < 10 ? u'0' + digit : u'A' + digit - 10);
  }
  out[n] = 0;
}

struct OPTION_ORDER {
  BOOT_OPTION *List;
  UINTN Count;
  BOOT_OPTION *(*Find)(UINTN);
  const CHAR16 *Prefix;
  const CHAR16 *OrderName;
  UINT16 Marker;
  bool SignalChange;
};

bool Hidden(const BOOT_OPTION *option) { return (option->Attributes & LOAD_OPTION_HIDDEN) != 0; }

// The boot or driver options take their active bits from the cached order,
// each Boot#### or Driver#### is written with its attributes, the Disabled
// markers become the inactive options' numbers and the order is written.
// Only the entries the cached order holds are read.
VOID SaveOptionOrder(const VARIABLE_CACHE_ENTRY &entry, const OPTION_ORDER &o, SaveTally &tally) {
  if (entry.Buffer == nullptr || entry.Size < 2 || o.Count == 0) return;  // nothing cached: the stored order stays
  const UINTN entries = entry.Size / 2 < o.Count ? static_cast<UINTN>(entry.Size / 2) : o.Count;
  UINT8 *copy = static_cast<UINT8 *>(AllocPool(2 * entries));
  if (copy == nullptr) {
    tally.Note(EFI_OUT_OF_RESOURCES, o.OrderName);
    return;
  }
  CopyBytes(copy, entry.Buffer, 2 * entries);

  for (UINTN i = 0; i < o.Count; ++i)
    if (!Hidden(&o.List[i])) o.List[i].Attributes &= ~LOAD_OPTION_ACTIVE;
  for (UINTN j = 0; j < entries; ++j) {
    BOOT_OPTION *option = o.Find(ReadU16(copy + 2 * j));
    if (option != nullptr && !Hidden(option)) option->Attributes |= LOAD_OPTION_ACTIVE;
  }
  for (UINTN i = 0; i < o.Count; ++i) {
    CHAR16 name[16];
    OptionVariableName(o.Prefix, o.List[i].OptionNumber, name);
    EFI_GUID global = EFI_GLOBAL_VARIABLE;
    UINTN size = 0;
    VOID *data = nullptr;
    if (EFI_ERROR(ReadVariableGrow(name, &global, nullptr, &size, &data)) || data == nullptr || size < LOAD_OPTION_HEADER_SIZE) {
      FreeAndClear(&data);
      continue;
    }
    CopyBytes(data, &o.List[i].Attributes, sizeof(UINT32));
    tally.Note(gEngineRT->SetVariable(name, &global, ORDER_ATTRIBUTES, size, data), name);
    FreeAndClear(&data);
  }
  UINTN next = 0;
  for (UINTN j = 0; j < entries; ++j) {
    if (ReadU16(copy + 2 * j) != o.Marker) continue;
    while (next < o.Count && (o.List[next].Attributes & (LOAD_OPTION_ACTIVE | LOAD_OPTION_HIDDEN)) != 0) ++next;
    if (next == o.Count) break;
    WriteU16(copy + 2 * j, o.List[next++].OptionNumber);
  }

  EFI_GUID global = EFI_GLOBAL_VARIABLE;
  if (o.SignalChange) {
    UINTN size = 0;
    VOID *stored = nullptr;
    ReadVariableGrow(o.OrderName, &global, nullptr, &size, &stored);  // a missing order differs by its size
    if (stored == nullptr || size != 2 * entries || MemCompare(stored, copy, size) != 0) SignalNamedEvent(&BOOT_ORDER_CHANGED_EVENT_GUID);
    FreeAndClear(&stored);
  }
  tally.Note(gEngineRT->SetVariable(o.OrderName, &global, ORDER_ATTRIBUTES, 2 * entries, copy), o.OrderName);
  FreeAndClear(&copy);
}

// Steps of a save after its checks: every engine variable of the working
// cache to its store; a failing write does not stop the others.
EFI_STATUS WriteWorkingCache() {
  if (gVariableCache == nullptr || gEngineRT == nullptr) return EFI_NOT_READY;
  SignalNamedEvent(&BEFORE_SAVE_EVENT_GUID);
  UINT32 marker = 0;
  if (ChangesPending != 0 && FindVariableByVarStoreId(0, &marker) != nullptr) {
    const UINT16 one = 1;
    WriteCachedValue(marker, 0, sizeof(one), &one);
  }
  SaveTally tally;
  const UINT32 count = GetVariableCount() < gVariableCacheCount ? GetVariableCount() : gVariableCacheCount;
  for (UINT32 i = 0; i < count; ++i) {
    const VARIABLE_CACHE_ENTRY entry = gVariableCache[i];
    switch (i) {
      case VAR_INDEX_BOOT_ORDER:
        SaveOptionOrder(entry, {BootOptionList, BootOptionCount, FindBootOption, u"Boot", u"BootOrder", BootDisabledMarker, true}, tally);
        break;
      case VAR_INDEX_DRIVER_ORDER:
        SaveOptionOrder(entry, {DriverOptionList, DriverOptionCount, FindDriverOption, u"Driver", u"DriverOrder", DriverDisabledMarker, false},
                        tally);
        break;
      case VAR_INDEX_LEGACY_DEV_ORDER:
        // Legacy groups are saved with the legacy order controls; the cached
        // order holds Disabled markers that must not reach the store as they are.
        break;
      default:
        if (entry.Buffer == nullptr || entry.Size == 0) break;  // nothing cached: the store keeps what it has
        tally.Note(SetVariableByIndex(i, entry.Buffer, static_cast<UINTN>(entry.Size)), GetVariableRecord(i)->Name);
        break;
    }
  }
  RunHook(HOOK_AFTER_SAVE, nullptr);
  SignalNamedEvent(&AFTER_SAVE_EVENT_GUID);
  if (EFI_ERROR(tally.First)) return tally.First;
  return tally.Written == 0 ? EFI_NOT_READY : EFI_SUCCESS;
}

// The checks need the controls' conditions, which only a built page model
// has located.
bool NoSubmitCheckFails() { return PageModelExists() && CheckNoSubmitConditions(); }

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
  // The text browser's page check has no page to look at: its application
  // is never made on this system.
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

EFI_STATUS DiscardChanges(UINT8 Prompt) {
  if (Prompt != 0 && !ConfirmPrompt(&LoadPreviousValuesPrompt)) return EFI_SUCCESS;
  FreeNvramCopy();
  EFI_STATUS status = BuildVariableCache(&gVariableCache, nullptr);
  if (EFI_ERROR(status)) DebugPrint(0, "Discard: reading the variables again: %r\n", status);
  if (LanguageAtEntry != nullptr && LanguageAtEntrySize != 0) {
    status = SetVariableByIndex(VAR_INDEX_LANGUAGE, LanguageAtEntry, LanguageAtEntrySize);
    if (EFI_ERROR(status)) DebugPrint(0, "Discard: writing the language back: %r\n", status);
  }
  RunHook(HOOK_AFTER_DISCARD, nullptr);
  if (ChangesSaved == 0) ChangesPending = 0;
  BroadcastCallbackAction(ENGINE_ACTION_RETRIEVE);
  MarkBrowserPageChanged();
  SignalNamedEvent(&AFTER_DISCARD_EVENT_GUID);
  return EFI_SUCCESS;
}

BOOLEAN ConfirmDiscardChanges() {
  if (!ConfirmPrompt(&ExitWithoutSavingPrompt)) return FALSE;
  if (ChangesSaved == 0) ChangesPending = 0;
  DiscardChanges(0);
  ChangesSaved = 0;
  return TRUE;
}

namespace {

bool NeverLoaded(UINT32 index) {
  switch (index) {
    case 1: case 3: case 6: case 9: case 10: case 13: case 15: case 24: case 25: return true;
    default: return false;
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
  // LegacyDevOrder follows the boot order's legacy groups, which the legacy
  // order controls rebuild; its cached order stays as it is here.
  if (index == VAR_INDEX_LEGACY_DEV_ORDER) return;
  AccessCacheSlot(CACHE_SLOT_WRITE, gVariableCache, index, offset, width, static_cast<UINT8 *>(from.Buffer) + offset);
}

}  // namespace

VOID LoadDefaults(VARIABLE_CACHE_ENTRY *Defaults, const MESSAGE_TEXT *Prompt) {
  if (Defaults == nullptr || gVariableCache == nullptr) return;
  if (Prompt != nullptr && !ConfirmPrompt(Prompt)) return;
  const BOOLEAN wasRunning = CallbackRunning;
  CallbackRunning = TRUE;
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
  SignalNamedEvent(&DEFAULTS_LOADED_EVENT_GUID);
  CallbackRunning = wasRunning;
  ChangesPending = 1;
  RunHook(HOOK_AFTER_LOAD_DEFAULTS, nullptr);
  MarkBrowserPageChanged();
}
