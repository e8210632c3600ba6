#include "engine/browser/input_action.h"

#include "engine/engine_globals.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "interfaces/board/key_code.h"
#include "uefi/system_table.h"

INPUT_ACTION *SharedInputAction = nullptr;

namespace {

constexpr UINT64 TICK_PERIOD = 1000000;   // 0.1 s
constexpr UINT64 KEY_WAIT = 500000;       // 0.05 s
constexpr UINT32 SHIFT_STATE_VALID = 0x80000000;

VOID EFIAPI OnTick(EFI_EVENT Event, VOID *Context) {
  auto *action = static_cast<INPUT_ACTION *>(Context);
  action->TickCounter = action->TickCounter + 1;
}

BOOLEAN IsPartialKey(const KEY_CODE_RECORD &r) { return (r.ToggleState & KEY_CODE_PARTIAL_KEY) != 0 && r.ScanCode == 0 && r.UnicodeChar == 0; }

EFI_STATUS CreateInputAction(INPUT_ACTION **Object) {
  if (Object == nullptr) return EFI_INVALID_PARAMETER;
  if (*Object == nullptr) {
    *Object = static_cast<INPUT_ACTION *>(AllocZeroPool(sizeof(INPUT_ACTION)));
    if (*Object == nullptr) return EFI_OUT_OF_RESOURCES;
  }
  INPUT_ACTION *action = *Object;
  action->Methods = &InputActionMethods;
  EFI_STATUS status = gEngineBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnTick, action, &action->Timer);
  if (!EFI_ERROR(status)) status = gEngineBS->SetTimer(action->Timer, TimerPeriodic, TICK_PERIOD);
  // The reader works without ticks: a missing timer only stops the countdowns.
  if (EFI_ERROR(status)) DebugPrint(0, "input reader: no tick timer: %r\n", status);
  return EFI_SUCCESS;
}

EFI_STATUS DestroyInputAction(INPUT_ACTION *Object, BOOLEAN Free) {
  if (Object == nullptr) return EFI_SUCCESS;
  if (Object->Timer != nullptr) {
    (VOID) gEngineBS->CloseEvent(Object->Timer);  // nothing else to do when it fails
    Object->Timer = nullptr;
  }
  if (Free) FreeAndClear(&Object);
  return EFI_SUCCESS;
}

EFI_STATUS GetInputAction(INPUT_ACTION *Object) {
  if (Object->Kind != INPUT_ACTION_NONE) return EFI_SUCCESS;
  UINT32 ticks = Object->TickCounter;
  if (ticks > 0) {
    Object->TickCounter = 0;
    WriteU32(Object->Data, ticks);
    Object->Kind = INPUT_ACTION_TICKS;
    return EFI_SUCCESS;
  }
  HOOK_KEY_RECORD key{};
  EFI_STATUS status = ReadKeyTimed(&key);
  if (EFI_ERROR(status)) return EFI_UNSUPPORTED;
  CopyBytes(Object->Data, key.Bytes, sizeof key.Bytes);
  Object->Kind = INPUT_ACTION_KEY;
  return status;
}

EFI_STATUS ClearInputAction(INPUT_ACTION *Object) {
  Object->Kind = INPUT_ACTION_NONE;
  ZeroBytes(Object->Reserved, sizeof Object->Reserved);
  ZeroBytes(Object->Data, sizeof Object->Data);
  return EFI_SUCCESS;
}

}  // namespace

const INPUT_ACTION_METHODS InputActionMethods = {CreateInputAction, DestroyInputAction, GetInputAction, ClearInputAction};

EFI_STATUS ReadKeyTimed(HOOK_KEY_RECORD *Key) {
  if (gEngineST == nullptr || gEngineBS == nullptr) return EFI_NOT_READY;
  KEY_CODE_PROTOCOL *keys = nullptr;
  EFI_STATUS status = gEngineBS->HandleProtocol(gEngineST->ConsoleInHandle, &KEY_CODE_PROTOCOL_GUID, reinterpret_cast<VOID **>(&keys));
  if (EFI_ERROR(status)) return status;
  if (keys == nullptr) return EFI_NOT_FOUND;
  EFI_EVENT timer = nullptr;
  status = gEngineBS->CreateEvent(EVT_TIMER, TPL_CALLBACK, nullptr, nullptr, &timer);
  if (EFI_ERROR(status)) return status;
  status = gEngineBS->SetTimer(timer, TimerRelative, KEY_WAIT);
  UINTN index = 1;
  if (!EFI_ERROR(status)) {
    // The key-code protocol reads the console keyboard's buffer: its key
    // event is the console input's.
    EFI_EVENT events[2] = {gEngineST->ConIn != nullptr ? gEngineST->ConIn->WaitForKey : nullptr, timer};
    if (events[0] == nullptr)
      status = gEngineBS->WaitForEvent(1, &events[1], &index), index = 1;
    else
      status = gEngineBS->WaitForEvent(2, events, &index);
  }
  (VOID) gEngineBS->CloseEvent(timer);  // a timer that will not close is harmless here
  if (EFI_ERROR(status)) return status;
  if (index != 0) return EFI_NOT_READY;
  KEY_CODE_RECORD record{};
  status = keys->ReadKeyCode(keys, &record);
  if (EFI_ERROR(status)) return status;
  if (IsPartialKey(record)) return EFI_NOT_READY;
  CopyBytes(Key->Bytes, &record, sizeof Key->Bytes);
  for (;;) {
    KEY_CODE_RECORD rest{};
    if (EFI_ERROR(keys->ReadKeyCode(keys, &rest)) || IsPartialKey(rest)) break;
  }
  return status;
}

UINT16 ActionScanCode(const INPUT_ACTION *Action) {
  return Action->Kind == INPUT_ACTION_KEY ? ReadU16(Action->Data) : 0;
}
CHAR16 ActionChar(const INPUT_ACTION *Action) {
  return Action->Kind == INPUT_ACTION_KEY ? static_cast<CHAR16>(ReadU16(Action->Data + 2)) : 0;
}
UINT32 ActionShiftState(const INPUT_ACTION *Action) { return Action->Kind == INPUT_ACTION_KEY ? ReadU32(Action->Data + 4) : 0; }
UINT32 ActionKeyCode(const INPUT_ACTION *Action) { return Action->Kind == INPUT_ACTION_KEY ? ReadU32(Action->Data + 12) : 0; }

UINT32 MapAction(const INPUT_ACTION *Action) {
  if (Action->Kind == INPUT_ACTION_KEY) {
    HOOK_KEY_RECORD key{};
    CopyBytes(key.Bytes, Action->Data, sizeof key.Bytes);
    return RunMapKeyHook(&key);
  }
  if (Action->Kind == INPUT_ACTION_POINTER) {
    UINT8 record[12];
    CopyBytes(record, Action->Data, sizeof record);
    return RunMapMouseHook(record);
  }
  return ACTION_NONE;
}

BOOLEAN MatchShiftState(UINT32 Actual, UINT32 Wanted) {
  Actual &= ~SHIFT_STATE_VALID;
  Wanted &= ~SHIFT_STATE_VALID;
  if (Actual == Wanted) return TRUE;
  static const UINT32 kPairs[] = {0x03, 0x0C, 0x30, 0xC0};
  for (UINT32 pair : kPairs) {
    if ((Wanted & pair) != pair) continue;
    if ((Actual & pair) == 0) return FALSE;
    Actual &= ~pair;
    Wanted &= ~pair;
  }
  return Actual == Wanted;
}
