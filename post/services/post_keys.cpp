#include "post/services/post_keys.h"

#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/hooks.h"
#include "engine/screen.h"
#include "post/screen/boot_graphics.h"
#include "post/services/post_manager.h"
#include "post/screen/post_screen.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "support/variable.h"
#include "interfaces/board/key_code.h"
#include "uefi/protocols/unicode_collation.h"
#include "uefi/runtime_services.h"

UINT8 EnterSetupRequest = 0;
UINT8 BootMenuMessageShown = 0;
UINT64 HotkeyBootOption = ~UINT64(0);
// The boot flow owns these two; the definitions here are the fallback until
// it is linked in.
EFI_EVENT PostKeyTimerEvent = nullptr;

const PLATFORM_KEY_HANDLER PlatformKeyHandlers[] = {nullptr};
VOID *PlatformKeyFlowCallback = nullptr;

UINT8 ColourScheme[COLOUR_SCHEME_SIZE] = {0x70, 0x08, 0x70, 0x01, 0x70, 0x0F, 0x70, 0x01, 0x70, 0x0F, 0x01, 0x10, 0x0F, 0x0F, 0x10};

BOOT_HOTKEY *BootHotkeyList = nullptr;
UINTN BootHotkeyCount = 0;
UINTN BootHotkeyCapacity = 0;

EFI_STATUS InitPostDefaultsStatus = EFI_SUCCESS;

const KEY_ACTION_ENTRY KeyActionTable[KEY_ACTION_TABLE_SIZE] = {
    {KEY_ACTION_ENTER, 0x0D, 0, 0},
    {KEY_ACTION_TAB, 0x09, 0, 0},
    {KEY_ACTION_SHIFT_TAB, 0x09, 0, 0x80000003},  // either shift key
    {KEY_ACTION_BACKSPACE, 0x08, 0, 0},
    {KEY_ACTION_MINUS, 0x2D, 0, 0},
    {KEY_ACTION_SPACE, 0x20, 0, 0},
    {KEY_ACTION_PLUS, 0x2B, 0, 0},
    {KEY_ACTION_LEFT, 0, 0x04, 0},
    {KEY_ACTION_RIGHT, 0, 0x03, 0},
    {KEY_ACTION_UP, 0, 0x01, 0},
    {KEY_ACTION_DOWN, 0, 0x02, 0},
    {KEY_ACTION_ESCAPE, 0, 0x17, 0},
    {KEY_ACTION_PAGE_UP, 0, 0x09, 0},
    {KEY_ACTION_PAGE_DOWN, 0, 0x0A, 0},
    {KEY_ACTION_HELP_UP, 0x6B, 0, 0},    // 'k'
    {KEY_ACTION_HELP_DOWN, 0x6D, 0, 0},  // 'm'
    {KEY_ACTION_HOME, 0, 0x05, 0},
    {KEY_ACTION_END, 0, 0x06, 0},
};

namespace {

constexpr UINT64 POST_KEY_PERIOD = 5000000;  // 0.5 s in 100 ns units
constexpr UINT16 BOOT_MENU_MESSAGE_TOKEN = 23;
constexpr UINT16 KEY_DELETE = 0x08;
constexpr UINT16 KEY_F2 = 0x0C;
constexpr UINT16 KEY_F8 = 0x12;
constexpr UINT32 SHIFT_VALID = 0x80000000;
constexpr UINT32 VAR_BS_RT = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 VAR_NV_BS_RT = EFI_VARIABLE_NON_VOLATILE | VAR_BS_RT;

constexpr EFI_GUID BOOT_FLOW_VARIABLE_GUID = {0xef152fb4, 0x7b2f, 0x427d, {0xbd, 0xb4, 0x7e, 0x0a, 0x05, 0x82, 0x6e, 0x64}};

// The fixed part of a Key#### option: KeyData, BootOptionCrc, BootOption.
constexpr UINTN KEY_OPTION_HEADER_SIZE = 10;
constexpr UINTN KEY_OPTION_KEY_SIZE = 4;
constexpr UINTN KEY_OPTION_NAME_BUFFER = 80;


VOID EFIAPI OnPostKeyTimer(EFI_EVENT Event, VOID *Context) { RunPollPostKeysHook(Event, Context); }

POST_KEY FromRecord(const KEY_CODE_RECORD &r) { return {r.ScanCode, r.UnicodeChar, r.ShiftState, r.ToggleState}; }

BOOLEAN IsEmptyPartialKey(const KEY_CODE_RECORD &r) {
  return (r.ToggleState & KEY_CODE_PARTIAL_KEY) != 0 && r.ScanCode == 0 && r.UnicodeChar == 0;
}

// The shift state a Key#### KeyData asks for.
UINT32 KeyOptionShiftState(UINT32 KeyData) {
  static const struct {
    UINT32 Bit;
    UINT32 Shift;
  } kMap[] = {{1u << 8, 0x03}, {1u << 9, 0x0C}, {1u << 10, 0x30}, {1u << 11, 0xC0}, {1u << 12, 0x100}, {1u << 13, 0x200}};
  UINT32 shift = SHIFT_VALID;
  for (const auto &m : kMap)
    if ((KeyData & m.Bit) != 0) shift |= m.Shift;
  return shift;
}

// "Boot" followed by four upper-case hex digits of Number.
VOID BootOptionName(UINT16 Number, CHAR16 Name[9]) {
  static const CHAR16 kHex[] = u"0123456789ABCDEF";
  const CHAR16 prefix[] = u"Boot";
  for (UINTN i = 0; i < 4; ++i) Name[i] = prefix[i];
  for (UINTN i = 0; i < 4; ++i) Name[4 + i] = kHex[(Number >> (12 - 4 * i)) & 0xF];
  Name[8] = 0;
}

// CRC-32 of the whole Boot#### data, 0 when the option is missing or empty.
UINT32 BootOptionCrc(UINT16 Number) {
  CHAR16 name[9];
  BootOptionName(Number, name);
  UINTN size = 0;
  VOID *data = nullptr;
  UINT32 crc = 0;
  if (!EFI_ERROR(ReadVariableGrow(name, &EFI_GLOBAL_VARIABLE, nullptr, &size, &data)) && size > 0)
    if (EFI_ERROR(gEngineBS->CalculateCrc32(data, size, &crc))) crc = 0;
  FreeAndClear(&data);
  return crc;
}

BOOLEAN GrowHotkeyList() {
  UINTN capacity = BootHotkeyCapacity + BOOT_HOTKEY_GROWTH;
  BOOT_HOTKEY *list = static_cast<BOOT_HOTKEY *>(AllocZeroPool(capacity * sizeof(BOOT_HOTKEY)));
  if (list == nullptr) return FALSE;
  for (UINTN i = 0; i < BootHotkeyCount; ++i) list[i] = BootHotkeyList[i];
  FreeAndClear(&BootHotkeyList);
  BootHotkeyList = list;
  BootHotkeyCapacity = capacity;
  return TRUE;
}


// BootOptionSupport with the key-option bit set. A value that is not a full
// 32-bit word is not taken over.
VOID SetKeyOptionSupport() {
  UINT32 attributes = 0;
  UINT32 value = 0;
  UINTN size = sizeof value;
  EFI_STATUS status = gEngineRT->GetVariable(u"BootOptionSupport", &EFI_GLOBAL_VARIABLE, &attributes, &size, &value);
  if (status == EFI_NOT_FOUND) {
    attributes = VAR_BS_RT;
    value = 0;
  } else if (EFI_ERROR(status) || size != sizeof value) {
    return;
  }
  // A firmware that publishes the variable already may keep it read-only:
  // it is written only when the bit is missing.
  if ((value & 1) != 0) return;
  value |= 1;
  TraceFailure("SetVariable", gEngineRT->SetVariable(u"BootOptionSupport", &EFI_GLOBAL_VARIABLE, attributes, sizeof value, &value));
}

BOOLEAN IsKeyOptionName(EFI_UNICODE_COLLATION_PROTOCOL *collation, const CHAR16 *Name, UINTN Size) {
  if (collation == nullptr || Size != 8 * sizeof(CHAR16)) return FALSE;
  return collation->MetaiMatch(collation, Name, u"Key[0-9a-f][0-9a-f][0-9a-f][0-9a-f]");
}

VOID ShowBootMenuMessage() {
  if (BootMenuMessageShown) return;
  CHAR16 *text = GetHiiString(ENGINE_STRING_HANDLE, BOOT_MENU_MESSAGE_TOKEN, nullptr);
  // The post manager's own refusals hold (post output off, no console);
  // the message counts as shown either way.
  if (text != nullptr) static_cast<VOID>(ShowPostMessage(text));
  FreeAndClear(&text);
  BootMenuMessageShown = 1;
}

VOID LeaveQuietBoot() {
  QuietBootActive = 0;
  ClearGopScreen();
  ClearBgrtDisplayed();
  RunLeaveQuietBootHook();
  ShowTextPostScreen();
}

// What one key asks for.
VOID DecidePostKey(const POST_KEY &key) {
  BOOLEAN plain = MatchShiftState(key.ShiftState, 0);
  if (plain && ((key.UnicodeChar == 0 && (key.ScanCode == KEY_DELETE || key.ScanCode == KEY_F2)) ||
                (key.UnicodeChar == u'.' && key.ScanCode == 0))) {
    EnterSetupRequest = 1;
    return;
  }
  if (plain && key.UnicodeChar == 0 && key.ScanCode == KEY_F8) {
    ShowBootMenuMessage();
    BootFlowCopy = BOOT_FLOW_BOOT_MENU;
    return;
  }
  for (UINTN i = 0; i < BootHotkeyCount; ++i) {
    const BOOT_HOTKEY &hotkey = BootHotkeyList[i];
    if (hotkey.UnicodeChar == key.UnicodeChar && hotkey.ScanCode == key.ScanCode && MatchShiftState(key.ShiftState, hotkey.ShiftState)) {
      BootFlowCopy = BOOT_FLOW_HOTKEY;
      HotkeyBootOption = hotkey.BootOption;
      return;
    }
  }
  if (RegisterPlatformKeyFlow(key)) {
    BootFlowCopy = BOOT_FLOW_PLATFORM_KEY;
    return;
  }
  if (key.UnicodeChar == CHAR16(0x09) && key.ScanCode == 0 && QuietBootActive) LeaveQuietBoot();
}

}  // namespace

// The list at exactly its count (kept as it is when the copy fails).
VOID ShrinkBootHotkeys() {
  if (BootHotkeyList == nullptr || BootHotkeyCount == BootHotkeyCapacity) return;
  if (BootHotkeyCount == 0) {
    FreeBootHotkeys();
    return;
  }
  BOOT_HOTKEY *list = static_cast<BOOT_HOTKEY *>(AllocPool(BootHotkeyCount * sizeof(BOOT_HOTKEY)));
  if (list == nullptr) return;
  for (UINTN i = 0; i < BootHotkeyCount; ++i) list[i] = BootHotkeyList[i];
  FreeAndClear(&BootHotkeyList);
  BootHotkeyList = list;
  BootHotkeyCapacity = BootHotkeyCount;
}

POST_KEY DecodeKeyRecord(const HOOK_KEY_RECORD *Record) {
  const UINT8 *b = Record->Bytes;
  return {ReadU16(b), static_cast<CHAR16>(ReadU16(b + 2)), ReadU32(b + 4), b[8]};
}

HOOK_KEY_RECORD EncodeKeyRecord(const POST_KEY &Key) {
  HOOK_KEY_RECORD r{};
  r.Bytes[0] = static_cast<UINT8>(Key.ScanCode);
  r.Bytes[1] = static_cast<UINT8>(Key.ScanCode >> 8);
  r.Bytes[2] = static_cast<UINT8>(Key.UnicodeChar);
  r.Bytes[3] = static_cast<UINT8>(Key.UnicodeChar >> 8);
  for (UINTN i = 0; i < 4; ++i) r.Bytes[4 + i] = static_cast<UINT8>(Key.ShiftState >> (8 * i));
  r.Bytes[8] = Key.ToggleState;
  return r;
}

UINT32 MapKeyToAction(HOOK_KEY_RECORD *Key) {
  if (Key == nullptr) return KEY_ACTION_NONE;
  POST_KEY key = DecodeKeyRecord(Key);
  for (const KEY_ACTION_ENTRY &row : KeyActionTable)
    if (MatchShiftState(key.ShiftState, row.ShiftState) && row.UnicodeChar == key.UnicodeChar && row.ScanCode == key.ScanCode) return row.Action;
  CHAR16 c = key.UnicodeChar;
  if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) return KEY_ACTION_LETTER;
  if (c >= u'0' && c <= u'9') return KEY_ACTION_DIGIT;
  return KEY_ACTION_NONE;
}

UINT32 MapMouseToAction(VOID *Record) {
  if (Record == nullptr) return KEY_ACTION_NONE;
  UINT8 bytes[sizeof(MOUSE_RECORD)];
  const UINT8 *from = static_cast<const UINT8 *>(Record);
  for (UINTN i = 0; i < sizeof bytes; ++i) bytes[i] = from[i];
  switch (ReadU32(bytes + offsetof(MOUSE_RECORD, EventKind))) {
    case MOUSE_EVENT_RIGHT_CLICK: return KEY_ACTION_ESCAPE;
    case MOUSE_EVENT_CLICK: return KEY_ACTION_CLICK;
    case MOUSE_EVENT_DOUBLE_CLICK: return KEY_ACTION_ENTER;
    case MOUSE_EVENT_DRAG: return KEY_ACTION_DRAG;
    case MOUSE_EVENT_KIND_9: return KEY_ACTION_POINTER_EVENT_9;
    default: return KEY_ACTION_NONE;
  }
}

EFI_STATUS PollPostKeysStatus() {
  KEY_CODE_PROTOCOL *keys = nullptr;
  EFI_STATUS status = gEngineBS->HandleProtocol(gEngineST->ConsoleInHandle, &KEY_CODE_PROTOCOL_GUID, reinterpret_cast<VOID **>(&keys));
  if (EFI_ERROR(status)) return status;
  if (gEngineST->ConIn == nullptr || keys == nullptr || EnterSetupRequest != 0 || BootFlowCopy != 0) return status;
  for (;;) {
    KEY_CODE_RECORD key{};
    status = keys->ReadKeyCode(keys, &key);
    if (EFI_ERROR(status)) return status;
    if (IsEmptyPartialKey(key)) return EFI_NOT_READY;
    // Whatever else is waiting belongs to the same key press.
    for (;;) {
      KEY_CODE_RECORD rest{};
      if (EFI_ERROR(keys->ReadKeyCode(keys, &rest)) || IsEmptyPartialKey(rest)) break;
    }
    DecidePostKey(FromRecord(key));
  }
}

// The hook has no status: the keys' decisions are recorded, and a poll that
// ran out of keys or found no key-code protocol has nothing more to say.
VOID PollPostKeys(VOID *Event, VOID *Context) { (VOID)PollPostKeysStatus(); }

EFI_STATUS StartPostKeyTimer() {
  if (PostKeyTimerEvent != nullptr) return EFI_SUCCESS;
  EFI_EVENT event = nullptr;
  EFI_STATUS status = gEngineBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnPostKeyTimer, nullptr, &event);
  if (EFI_ERROR(status)) return status;
  status = gEngineBS->SetTimer(event, TimerPeriodic, POST_KEY_PERIOD);
  if (EFI_ERROR(status)) {
    TraceFailure("CloseEvent", gEngineBS->CloseEvent(event));
    return status;
  }
  PostKeyTimerEvent = event;
  TraceFailure("SignalEvent", gEngineBS->SignalEvent(event));
  return EFI_SUCCESS;
}

VOID StopPostKeyTimer() {
  if (PostKeyTimerEvent == nullptr) return;
  TraceFailure("CloseEvent", gEngineBS->CloseEvent(PostKeyTimerEvent));
  PostKeyTimerEvent = nullptr;
}

VOID FreeBootHotkeys() {
  FreeAndClear(&BootHotkeyList);
  BootHotkeyCount = 0;
  BootHotkeyCapacity = 0;
}

VOID AddBootHotkey(const CHAR16 *Name) {
  if (Name == nullptr) return;
  if (BootHotkeyCount >= BootHotkeyCapacity && !GrowHotkeyList()) return;
  UINTN size = 0;
  VOID *data = nullptr;
  EFI_STATUS status = ReadVariableGrow(Name, &EFI_GLOBAL_VARIABLE, nullptr, &size, &data);
  const UINT8 *option = static_cast<const UINT8 *>(data);
  // The option must hold its header and every key that its KeyData counts.
  if (!EFI_ERROR(status) && option != nullptr && size >= KEY_OPTION_HEADER_SIZE) {
    UINT32 keyData = ReadU32(option);
    UINTN keyCount = keyData >> 30;
    UINT32 crc = ReadU32(option + 4);
    UINT16 bootOption = ReadU16(option + 8);
    if (size >= KEY_OPTION_HEADER_SIZE + keyCount * KEY_OPTION_KEY_SIZE) {
      UINT32 actual = BootOptionCrc(bootOption);
      if (actual != 0 && actual == crc) {
        BOOT_HOTKEY &entry = BootHotkeyList[BootHotkeyCount];
        entry = {};
        entry.ShiftState = KeyOptionShiftState(keyData);
        entry.BootOption = bootOption;
        entry.BootOptionCrc = crc;
        for (UINTN i = 0; i < keyCount; ++i) {
          const UINT8 *k = option + KEY_OPTION_HEADER_SIZE + i * KEY_OPTION_KEY_SIZE;
          entry.ScanCode |= ReadU16(k);
          entry.UnicodeChar |= static_cast<CHAR16>(ReadU16(k + 2));
        }
        ++BootHotkeyCount;
      }
    }
  }
  FreeAndClear(&data);
}

VOID PostHotkeysFromKeyOptions() {
  UINTN bufferSize = KEY_OPTION_NAME_BUFFER;
  CHAR16 *name = static_cast<CHAR16 *>(AllocZeroPool(bufferSize));
  if (name == nullptr) return;
  FreeBootHotkeys();
  SetKeyOptionSupport();
  EFI_UNICODE_COLLATION_PROTOCOL *collation = nullptr;
  if (EFI_ERROR(LocateUnicodeCollation(&collation))) collation = nullptr;
  EFI_GUID guid = {};
  for (;;) {
    UINTN size = bufferSize;
    EFI_STATUS status = gEngineRT->GetNextVariableName(&size, name, &guid);
    if (status == EFI_BUFFER_TOO_SMALL) {
      CHAR16 *bigger = static_cast<CHAR16 *>(AllocZeroPool(size));
      if (bigger == nullptr) break;
      for (UINTN i = 0; i < bufferSize / sizeof(CHAR16); ++i) bigger[i] = name[i];
      FreeAndClear(&name);
      name = bigger;
      bufferSize = size;
      continue;
    }
    if (EFI_ERROR(status)) break;
    if (IsKeyOptionName(collation, name, size)) AddBootHotkey(name);
  }
  ShrinkBootHotkeys();
  FreeAndClear(&name);
}

BOOLEAN RegisterPlatformKeyFlow(const POST_KEY &Key) {
  for (const PLATFORM_KEY_HANDLER *handler = PlatformKeyHandlers; *handler != nullptr; ++handler) {
    VOID *callback = (*handler)(Key.ScanCode, Key.UnicodeChar, Key.ShiftState);
    if (callback != nullptr) {
      PlatformKeyFlowCallback = callback;
      return TRUE;
    }
  }
  return FALSE;
}

VOID InitPostDefaults() {
  PostAreaRows = 24;
  PostAreaColumns = 80;
  PostAreaLeft = 0;
  PostAreaTop = 0;
  PostCursorRow = 0;
  PostCursorColumn = 0;
  InitPostDefaultsStatus = SetOsIndicationsSupport();
}

EFI_STATUS SetOsIndicationsSupport() {
  // Boot to the firmware's user interface is supported, besides what the
  // platform already says it supports. A platform that publishes the
  // variable itself may keep it read-only: it is written only when the bit
  // is missing.
  UINT32 attributes = 0;
  UINT64 supported = 0;
  UINTN size = sizeof supported;
  EFI_STATUS status = gEngineRT->GetVariable(u"OsIndicationsSupported", &EFI_GLOBAL_VARIABLE, &attributes, &size, &supported);
  if (EFI_ERROR(status) || size != sizeof supported) supported = 0;
  if ((supported & 1) == 0) {
    supported |= 1;
    status = TracedStatus("SetVariable",
                          gEngineRT->SetVariable(u"OsIndicationsSupported", &EFI_GLOBAL_VARIABLE, VAR_BS_RT, sizeof supported, &supported));
    if (EFI_ERROR(status)) return status;
  }
  attributes = 0;
  UINT64 indications = 0;
  size = sizeof indications;
  status = gEngineRT->GetVariable(u"OsIndications", &EFI_GLOBAL_VARIABLE, &attributes, &size, &indications);
  if (status == EFI_NOT_FOUND) {
    indications = 0;
    return gEngineRT->SetVariable(u"OsIndications", &EFI_GLOBAL_VARIABLE, VAR_NV_BS_RT, sizeof indications, &indications);
  }
  // Only a full 64-bit value is a request.
  if (EFI_ERROR(status) || size != sizeof indications) return EFI_SUCCESS;
  if ((indications & 1) == 0) return EFI_SUCCESS;
  UINT32 flow = BOOT_FLOW_SETUP;
  status = gEngineRT->SetVariable(u"BootFlow", &BOOT_FLOW_VARIABLE_GUID, EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof flow, &flow);
  if (EFI_ERROR(status)) return status;
  indications &= ~UINT64(1);
  return gEngineRT->SetVariable(u"OsIndications", &EFI_GLOBAL_VARIABLE, attributes, size, &indications);
}

VOID CancelPostTimeout() {
  if (PostTimeoutEvent == nullptr) return;
  TraceFailure("SetTimer", gEngineBS->SetTimer(PostTimeoutEvent, TimerCancel, 0));
  CloseTimerEvent(&PostTimeoutEvent);
}

UINTN GetColourScheme(UINT8 *C1, UINT8 *C2, UINT8 *C3, UINT8 *C4, UINT8 *C5, UINT8 *C6, UINT8 *C7, UINT8 *C8, UINT8 *C9,
                      UINT8 *C10, UINT8 *C11, UINT8 *C12, UINT8 *C13, UINT8 *C14, UINT8 *C15) {
  UINT8 *slots[COLOUR_SCHEME_SIZE] = {C1, C2, C3, C4, C5, C6, C7, C8, C9, C10, C11, C12, C13, C14, C15};
  for (UINTN i = 0; i < COLOUR_SCHEME_SIZE; ++i)
    if (slots[i] != nullptr) *slots[i] = ColourScheme[i];
  return 0;
}

VOID PreparePostInput() {
  PostHotkeysFromKeyOptions();
  UINT64 width = 0, height = 0;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *saved = GraphicsPresent() ? SaveGopScreen(&width, &height) : nullptr;
  if (RunBootPasswordHook())
    RestoreGopScreen(saved, width, height);
  else
    FreeAndClear(&saved);
  TraceFailure("the post key timer", StartPostKeyTimer());
}
