#include "gui/framework/input_manager.h"

#include "engine/hooks.h"
#include "gui/framework/front_end_clock.h"
#include "support/hardware.h"
#include "support/tables.h"

UINT8 ModalSinglePass = 0;
UINT8 PageReshowRequest = 0;

namespace {
CInputManager *gInputManager = nullptr;
}

CInputManager::CInputManager() {
  for (INPUT_TIMER &t : Timers) t = {nullptr, 0, 0};
  for (PERIODIC_CALLBACK &p : Periodic) p = {nullptr, 0, 0};
  // The key-code protocol when the console driver offers it, else Simple
  // Text Input Ex; without either no key is ever read.
  if (gSupportST != nullptr && gSupportBS != nullptr && gSupportST->ConsoleInHandle != nullptr) {
    EFI_GUID keyCode = KEY_CODE_PROTOCOL_GUID;
    EFI_GUID inputEx = EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL_GUID;
    VOID *found = nullptr;
    if (gSupportBS->HandleProtocol(gSupportST->ConsoleInHandle, &keyCode, &found) == EFI_SUCCESS && found != nullptr) {
      KeyCode = static_cast<KEY_CODE_PROTOCOL *>(found);
    } else if (gSupportBS->HandleProtocol(gSupportST->ConsoleInHandle, &inputEx, &found) == EFI_SUCCESS) {
      TextInputEx = static_cast<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *>(found);
    }
  }
}

// ---- pointer device ------------------------------------------------------------

EFI_STATUS CBoardPointerDevice::ReadState(POINTER_STATE *State) {
  if (Protocol == nullptr || Protocol->GetPosition == nullptr || Protocol->GetButtons == nullptr) return EFI_NOT_READY;
  INT32 x = 0, y = 0, z = 0, code = 0;
  EFI_STATUS status = Protocol->GetPosition(Protocol, &x, &y, &z);
  if (EFI_ERROR(status)) return status;
  status = Protocol->GetButtons(Protocol, &code);
  if (EFI_ERROR(status)) return status;
  POINTER_STATE now = {x, y, 0, 0, 0, 0, 0};
  now.Left = code == BOARD_POINTER_BUTTON_LEFT;
  now.Right = code == BOARD_POINTER_BUTTON_RIGHT;
  now.Third = code == BOARD_POINTER_BUTTON_THIRD;
  now.WheelUp = code == BOARD_POINTER_WHEEL_UP;
  now.WheelDown = code == BOARD_POINTER_WHEEL_DOWN;
  const BOOLEAN same = Read && now.X == Last.X && now.Y == Last.Y && now.Left == Last.Left && now.Right == Last.Right &&
                       now.Third == Last.Third && !now.WheelUp && !now.WheelDown;
  Last = now;
  Read = TRUE;
  if (same) return EFI_NOT_READY;
  *State = now;
  return EFI_SUCCESS;
}

// ---- listeners -------------------------------------------------------------------

INT32 CInputManager::AddKeyListener(CKeyListener *Listener) {
  for (INT32 i = 0; i < POINTER_LISTENER_FIRST; ++i)
    if (KeyListeners[i] == nullptr) {
      KeyListeners[i] = Listener;
      return i;
    }
  return -1;
}

INT32 CInputManager::AddPointerListener(CPointerListener *Listener) {
  for (INT32 i = 0; i < INPUT_LISTENER_COUNT - POINTER_LISTENER_FIRST; ++i)
    if (PointerListeners[i] == nullptr) {
      PointerListeners[i] = Listener;
      return POINTER_LISTENER_FIRST + i;
    }
  return -1;
}

VOID CInputManager::RemoveListener(INT32 Position) {
  if (Position >= 0 && Position < POINTER_LISTENER_FIRST)
    KeyListeners[Position] = nullptr;
  else if (Position >= POINTER_LISTENER_FIRST && Position < INPUT_LISTENER_COUNT)
    PointerListeners[Position - POINTER_LISTENER_FIRST] = nullptr;
}

VOID CInputManager::AddFocusableToLists(CWidget *Widget, BOOLEAN Enabled) {
  for (CKeyListener *l : KeyListeners)
    if (l != nullptr) l->AddFocusable(Widget, Enabled);
}

VOID CInputManager::FocusFirstInLists() {
  for (CKeyListener *l : KeyListeners)
    if (l != nullptr) l->FocusFirst();
}

VOID CInputManager::ClearFocusLists() {
  for (CKeyListener *l : KeyListeners)
    if (l != nullptr) l->ClearEntries();
}

VOID CInputManager::SetFocusInLists(CWidget *Widget) {
  for (CKeyListener *l : KeyListeners)
    if (l != nullptr) l->SetFocus(Widget);
}

VOID CInputManager::ForgetPointerHover() {
  for (CPointerListener *l : PointerListeners)
    if (l != nullptr) l->ForgetHover();
}

// ---- keys --------------------------------------------------------------------------

namespace {
// A key-code read that the driver exposes as a bare state change is no key.
BOOLEAN ReadKeyCode(KEY_CODE_PROTOCOL *Protocol, KEY_CODE_RECORD *Key) {
  if (Protocol->ReadKeyCode(Protocol, Key) != EFI_SUCCESS) return FALSE;
  return !((Key->ToggleState & KEY_CODE_PARTIAL_KEY) != 0 && Key->ScanCode == 0 && Key->UnicodeChar == 0);
}
}  // namespace

VOID CInputManager::PollKeyboard() {
  if (KeyCode != nullptr) {
    if (!ReadKeyCode(KeyCode, &KeyData)) return;
    // Keys that piled up behind it are dropped: a held key queues no work.
    KEY_CODE_RECORD extra;
    while (ReadKeyCode(KeyCode, &extra)) {
    }
  } else if (TextInputEx != nullptr) {
    EFI_KEY_DATA key = {};
    if (TextInputEx->ReadKeyStrokeEx(TextInputEx, &key) != EFI_SUCCESS) return;
    KeyData.ScanCode = key.Key.ScanCode;
    KeyData.UnicodeChar = key.Key.UnicodeChar;
    KeyData.ShiftState = key.KeyState.KeyShiftState;
    KeyData.ToggleState = key.KeyState.KeyToggleState;
  } else {
    return;
  }
  DispatchKey();
}

VOID CInputManager::DispatchKey() {
  HOOK_KEY_RECORD record;
  static_assert(sizeof(record.Bytes) == sizeof(KeyData));
  __builtin_memcpy(record.Bytes, &KeyData, sizeof(KeyData));
  const UINT32 action = RunMapKeyHook(&record);
  for (CKeyListener *l : KeyListeners)
    if (l != nullptr) l->OnKeyAction(action);
}

INT32 CInputManager::AddPeriodicCallback(CPeriodicObject *Object, UINT32 Kind, UINT32 Argument) {
  for (INT32 i = 0; i < PERIODIC_CALLBACK_COUNT; ++i) {
    if (Periodic[i].Object == nullptr) {
      Periodic[i] = {Object, Kind, Argument};
      return i;
    }
  }
  return -1;
}

VOID CInputManager::RunPeriodicCallbacks(UINT32 Kind) {
  for (PERIODIC_CALLBACK &p : Periodic)
    if (p.Object != nullptr && p.Kind == Kind) p.Object->OnPeriodic(Kind, p.Argument);
}

VOID CInputManager::RunRequestedCallbacks() {
  if (RenderRequest) {
    RenderRequest = 0;
    RunPeriodicCallbacks(PERIODIC_RENDER);
  }
  if (FlushRequest) {
    FlushRequest = 0;
    RunPeriodicCallbacks(PERIODIC_FLUSH);
  }
  if (AnimateRequest) {
    AnimateRequest = 0;
    RunPeriodicCallbacks(PERIODIC_ANIMATE);
  }
}

INT32 CInputManager::AddIntervalTimer(CIntervalObject *Object, UINT32 IntervalMs) {
  if (Object == nullptr || IntervalMs == 0) return -1;
  for (INT32 i = 0; i < INPUT_TIMER_COUNT; ++i) {
    if (Timers[i].Object == nullptr) {
      Timers[i] = {Object, IntervalMs, TscToMilliseconds(ReadTimeStampCounter())};
      return i;
    }
  }
  return -1;
}

VOID CInputManager::RemoveIntervalTimer(INT32 Position) {
  if (Position >= 0 && Position < INPUT_TIMER_COUNT) Timers[Position] = {nullptr, 0, 0};
}

VOID CInputManager::RunTimers() {
  UINT64 now = TscToMilliseconds(ReadTimeStampCounter());
  for (INPUT_TIMER &t : Timers) {
    if (t.Object == nullptr || t.Interval == 0) continue;
    UINT32 elapsed = (UINT32)(now - t.LastRun);
    if (elapsed < t.Interval) continue;
    UINT32 n = elapsed / t.Interval;
    UINT32 interval = t.Interval;
    t.LastRun += (UINT64)n * interval;
    // A call may remove the timer: the object is read again before each one.
    for (UINT32 i = 0; i < n && t.Object != nullptr; ++i) t.Object->OnInterval();
  }
}

CInputManager *GetInputManager() {
  if (gInputManager == nullptr) gInputManager = new CInputManager();
  return gInputManager;
}

VOID FreeInputManager() {
  delete gInputManager;
  gInputManager = nullptr;
}
