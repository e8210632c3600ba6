// The input manager's pointer side and its event loops: each pointer state
// handed to the pointer-side listeners (the screen's cursor follows it), the
// end of every pointer run, and the loop iterations, which run the deferred
// calls last.
#include "gui/framework/input_manager.h"

#include "gui/framework/animation.h"
#include "gui/framework/pointer_dispatcher.h"
#include "gui/framework/screen.h"
#include "gui/framework/widget.h"

VOID CInputManager::CancelPointerTracking() {
  CPointerDispatcher *dispatcher = FindPointerDispatcher();
  INT32 savedX = 0, savedY = 0;
  if (dispatcher != nullptr) {
    savedX = dispatcher->PressX;
    savedY = dispatcher->PressY;
    dispatcher->PressX = dispatcher->PressY = 100;
  }
  if (PointerListeners[0] != nullptr) PointerListeners[0]->OnLeftRelease(0, 0, 0);
  for (INT32 i = 1; i < INPUT_LISTENER_COUNT - POINTER_LISTENER_FIRST; ++i) {
    CPointerListener *l = PointerListeners[i];
    if (l == nullptr) continue;
    if (dispatcher != nullptr) dispatcher->PressX = dispatcher->PressY = 100;
    PointerListeners[i] = nullptr;
    l->OnLeftRelease(0, 0, 0);
  }
  if (dispatcher != nullptr) {
    dispatcher->PressX = savedX;
    dispatcher->PressY = savedY;
  }
}

// ---- pointer -------------------------------------------------------------------------

VOID CInputManager::SendPointer(VOID (CPointerListener::*Event)(INT32, INT32, UINT32)) {
  for (CPointerListener *l : PointerListeners)
    if (l != nullptr) (l->*Event)(PointerX, PointerY, 0);
}

VOID CInputManager::PollPointer() {
  if (PointerDevice == nullptr || EFI_ERROR(PointerDevice->ReadState(&PointerState))) return;
  if (PointerState.WheelUp || PointerState.WheelDown) {
    KeyData.ScanCode = PointerState.WheelUp ? SCAN_UP : SCAN_DOWN;
    KeyData.UnicodeChar = 0;
    DispatchKey();
    return;
  }
  PointerX = PointerState.X;
  PointerY = PointerState.Y;
  if (PointerState.Left) {
    SendPointer(LeftHeld ? &CPointerListener::OnPointerMove : &CPointerListener::OnLeftPress);
    if (RightHeld) SendPointer(&CPointerListener::OnRightRelease);
    LeftHeld = 1;
    RightHeld = ThirdHeld = 0;
  } else if (PointerState.Right) {
    SendPointer(RightHeld ? &CPointerListener::OnPointerMove : &CPointerListener::OnRightPress);
    if (LeftHeld) SendPointer(&CPointerListener::OnLeftRelease);
    RightHeld = 1;
    LeftHeld = ThirdHeld = 0;
  } else if (PointerState.Third) {
    SendPointer(&CPointerListener::OnThirdButton);
    if (RightHeld) SendPointer(&CPointerListener::OnRightRelease);
    ThirdHeld = 1;
    LeftHeld = RightHeld = 0;
  } else {
    if (LeftHeld) SendPointer(&CPointerListener::OnLeftRelease);
    if (RightHeld) SendPointer(&CPointerListener::OnRightRelease);
    LeftHeld = RightHeld = ThirdHeld = 0;
    SendPointer(&CPointerListener::OnPointerMove);
  }
  CScreen *screen = FindScreen();
  if (screen != nullptr && screen->Cursor != nullptr) {
    screen->Cursor->SetX(PointerX);
    screen->Cursor->SetY(PointerY);
  }
}

// ---- loops ---------------------------------------------------------------------------

VOID CInputManager::ModalLoopIteration() {
  RunRequestedCallbacks();
  PollKeyboard();
  PollPointer();
  RunTimers();
  RunDeferredCalls(GetDeferredCallList());
}

VOID CInputManager::MainLoopIteration() {
  RunRequestedCallbacks();
  PollKeyboard();
  PollPointer();
  RunTimers();
  if (PageReshowRequest) {
    if (PageReshowStep != nullptr) PageReshowStep();
    PageReshowRequest = 0;
  }
  if (PackageChangeStep != nullptr) PackageChangeStep();
  RunDeferredCalls(GetDeferredCallList());
  if (PointerDevice != nullptr && PointerDevice->Protocol != nullptr && PointerDevice->Protocol->LoopTick != nullptr)
    (VOID)PointerDevice->Protocol->LoopTick(PointerDevice);  // the provider's; its result means nothing here
}

VOID CInputManager::RunMainLoop() {
  QuitMainLoop = 0;
  do {
    MainLoopIteration();
  } while (!QuitMainLoop);
}

VOID CInputManager::RunModalLoop() {
  QuitModalLoop = 0;
  do {
    ModalLoopIteration();
    if (ModalSinglePass == 1) QuitModalLoop = 1;
  } while (!QuitModalLoop);
}
