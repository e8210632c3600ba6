// The front end's single source of input and its scheduler: the request
// flags that the screen and the animations raise, the periodic callbacks that
// answer them, the interval timers on the time-stamp clock, and the event
// loops. Each iteration reads at most one key (through the key-code protocol,
// else Simple Text Input Ex), maps it to an action code through the engine's
// key hook and hands it to the keyboard-side listeners (positions 0-4: the
// focus list), and reads one pointer state from the pointer device, turning
// it into press, release, move and wheel events for the pointer-side
// listeners (positions 5-9: the pointer dispatcher, then drag trackers).
//
// Interfaces for the views and controls built on this:
// - CKeyListener / CPointerListener: what a listener implements; register
//   with AddKeyListener / AddPointerListener (the first free position) and
//   give the position back with RemoveListener.
// - AddFocusableToLists, FocusFirstInLists, ClearFocusLists,
//   SetFocusInLists: broadcasts to every keyboard-side listener;
//   ForgetPointerHover and CancelPointerTracking to the pointer side.
// - RunMainLoop / RunModalLoop, ended by QuitMainLoop / QuitModalLoop (or
//   ModalSinglePass for one pass of the modal loop).
#pragma once

#include "gfx/port/heap.h"
#include "interfaces/board/board_pointer.h"
#include "interfaces/board/key_code.h"
#include "uefi/protocols/simple_text_in.h"

class CWidget;

enum : UINT32 {
  PERIODIC_RENDER = 1,
  PERIODIC_FLUSH = 2,
  PERIODIC_ANIMATE = 3,
};

// A periodic callback object: operation 0 takes (kind, argument).
class CPeriodicObject {
 public:
  virtual VOID OnPeriodic(UINT32 Kind, UINT32 Argument) = 0;

 protected:
  ~CPeriodicObject() = default;
};

// An interval timer's object: operation 0 takes no argument.
class CIntervalObject {
 public:
  virtual VOID OnInterval() = 0;

 protected:
  ~CIntervalObject() = default;
};

#define INPUT_TIMER_COUNT 20
#define PERIODIC_CALLBACK_COUNT 10

struct INPUT_TIMER {
  CIntervalObject *Object;
  UINT32 Interval;  // ms
  UINT64 LastRun;   // ms
};

struct PERIODIC_CALLBACK {
  CPeriodicObject *Object;
  UINT32 Kind;
  UINT32 Argument;
};

// A keyboard-side listener: the operations of the focus list.
class CKeyListener {
 public:
  virtual VOID OnKeyAction(UINT32 Action) = 0;
  virtual VOID OnPageShown() {}
  virtual VOID AddFocusable(CWidget *Widget, BOOLEAN Enabled) {}
  virtual VOID FocusFirst() {}
  virtual VOID ReorderEntries(CWidget **Widgets, UINT32 Count) {}
  virtual VOID InsertEntries(CWidget *After, CWidget **Widgets, UINT32 Count) {}
  virtual VOID RemoveEntries(CWidget *After, CWidget **Widgets, UINT32 Count) {}
  virtual VOID ClearEntries() {}
  virtual CWidget *GetFocused() { return nullptr; }
  virtual VOID SetFocus(CWidget *Widget) {}
  virtual VOID DropFocus(CWidget *Widget) {}
  virtual VOID Navigate(UINT32 Code, CWidget **Out) {}

 protected:
  ~CKeyListener() = default;
};

// A pointer-side listener: every event takes screen x, y and a button word
// that is always 0.
class CPointerListener {
 public:
  virtual VOID OnPointerMove(INT32 X, INT32 Y, UINT32 Buttons) {}
  virtual VOID OnLeftPress(INT32 X, INT32 Y, UINT32 Buttons) {}
  virtual VOID OnLeftRelease(INT32 X, INT32 Y, UINT32 Buttons) {}
  virtual VOID OnRightPress(INT32 X, INT32 Y, UINT32 Buttons) {}
  virtual VOID OnRightRelease(INT32 X, INT32 Y, UINT32 Buttons) {}
  virtual VOID OnThirdButton(INT32 X, INT32 Y, UINT32 Buttons) {}
  virtual VOID OnExtraButton1(INT32 X, INT32 Y, UINT32 Buttons) {}
  virtual VOID OnExtraButton2(INT32 X, INT32 Y, UINT32 Buttons) {}
  virtual VOID OnExtraButton3(INT32 X, INT32 Y, UINT32 Buttons) {}
  virtual VOID ForgetHover() {}

 protected:
  ~CPointerListener() = default;
};

// What the pointer device reports: absolute screen position, the buttons
// held and a wheel notch.
struct POINTER_STATE {
  INT32 X;
  INT32 Y;
  UINT8 Left;
  UINT8 Right;
  UINT8 Third;
  UINT8 WheelUp;
  UINT8 WheelDown;
};

// The pointer device the front end's start installs: ReadState gives a new
// state (any error: nothing new); Protocol is the board's pointer.
class CPointerDevice {
 public:
  virtual EFI_STATUS ReadState(POINTER_STATE *State) = 0;
  BOARD_POINTER_PROTOCOL *Protocol = nullptr;

 protected:
  ~CPointerDevice() = default;
};

// A pointer device over BOARD_POINTER_PROTOCOL: the position member and one
// button code per read (left, right, third held; a wheel notch). Nothing new
// (EFI_NOT_READY) when neither changed since the last read.
class CBoardPointerDevice final : public HeapObject, public CPointerDevice {
 public:
  explicit CBoardPointerDevice(BOARD_POINTER_PROTOCOL *Pointer) { Protocol = Pointer; }
  ~CBoardPointerDevice() = default;
  EFI_STATUS ReadState(POINTER_STATE *State) override;

 private:
  POINTER_STATE Last = {};
  BOOLEAN Read = FALSE;
};

#define KEY_LISTENER_FIRST 0
#define POINTER_LISTENER_FIRST 5
#define INPUT_LISTENER_COUNT 10

// Steps of the main loop that belong to the pages (the page re-show) and to
// the engine (its queued package changes); null until their owners set them.
typedef VOID (*MAIN_LOOP_STEP)();

class CInputManager : public HeapObject {
 public:
  CInputManager();

  // The first free of the 10 positions, or -1 when all are taken.
  INT32 AddPeriodicCallback(CPeriodicObject *Object, UINT32 Kind, UINT32 Argument);
  // Operation 0 (kind, argument) of every registered object of Kind, in
  // position order.
  VOID RunPeriodicCallbacks(UINT32 Kind);
  // The request part of one loop iteration: render, flush, then animate, each
  // when its request is raised (the request is lowered first).
  VOID RunRequestedCallbacks();

  // The first free of the 20 interval timers (last run = now), or -1.
  INT32 AddIntervalTimer(CIntervalObject *Object, UINT32 IntervalMs);
  VOID RemoveIntervalTimer(INT32 Position);
  // Calls every due timer as often as its intervals have passed and moves its
  // last run time on by that many intervals, so a late iteration catches up
  // without drifting.
  VOID RunTimers();

  // Listener positions: the first free one of the side, or -1.
  INT32 AddKeyListener(CKeyListener *Listener);
  INT32 AddPointerListener(CPointerListener *Listener);
  VOID RemoveListener(INT32 Position);

  // Broadcasts to every keyboard-side listener in position order.
  VOID AddFocusableToLists(CWidget *Widget, BOOLEAN Enabled);
  VOID FocusFirstInLists();
  VOID ClearFocusLists();
  VOID SetFocusInLists(CWidget *Widget);
  // Every pointer-side listener forgets its hover widget.
  VOID ForgetPointerHover();
  // Ends every pointer run: a left release far from any press to the
  // dispatcher (position 5) and to each drag tracker, whose positions are
  // given back.
  VOID CancelPointerTracking();

  // One key per iteration (later pending keys are dropped), then DispatchKey.
  VOID PollKeyboard();
  // The key data through the key hook; the action goes to the keyboard side.
  VOID DispatchKey();
  // One pointer state: a wheel notch becomes an Up or Down key, otherwise
  // presses, releases and moves go to the pointer side; the cursor follows.
  VOID PollPointer();

  VOID RunMainLoop();
  VOID RunModalLoop();
  // One iteration of the main loop (the loop repeats it until quit).
  VOID MainLoopIteration();
  VOID ModalLoopIteration();

  UINT8 QuitMainLoop = 0;
  UINT8 QuitModalLoop = 0;
  UINT8 RenderRequest = 0;
  UINT8 FlushRequest = 0;
  UINT8 AnimateRequest = 0;
  INPUT_TIMER Timers[INPUT_TIMER_COUNT];
  PERIODIC_CALLBACK Periodic[PERIODIC_CALLBACK_COUNT];
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *TextInputEx = nullptr;
  KEY_CODE_PROTOCOL *KeyCode = nullptr;
  KEY_CODE_RECORD KeyData = {};
  INT32 PointerX = 0, PointerY = 0;
  UINT8 LeftHeld = 0, ThirdHeld = 0, RightHeld = 0;
  CKeyListener *KeyListeners[POINTER_LISTENER_FIRST] = {};
  CPointerListener *PointerListeners[INPUT_LISTENER_COUNT - POINTER_LISTENER_FIRST] = {};
  POINTER_STATE PointerState = {};
  CPointerDevice *PointerDevice = nullptr;
  MAIN_LOOP_STEP PageReshowStep = nullptr;
  MAIN_LOOP_STEP PackageChangeStep = nullptr;

 private:
  VOID SendPointer(VOID (CPointerListener::*Event)(INT32, INT32, UINT32));
};

// While 1, RunModalLoop ends after its first iteration (a dialog shown for a
// post-manager call only draws itself).
extern UINT8 ModalSinglePass;
// Raised by the item events when the current page must be shown again; the
// main loop then runs its page re-show step and lowers it.
extern UINT8 PageReshowRequest;

// The singleton, created on first use.
CInputManager *GetInputManager();
// Frees the singleton (the end of a stay; tests).
VOID FreeInputManager();
