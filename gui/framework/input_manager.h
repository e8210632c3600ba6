// The front end's scheduler core: the request flags that the screen and the
// animations raise, the periodic callbacks that answer them, and the interval
// timers that run on the time-stamp clock. The loops that read keys and the
// pointer build on this.
#pragma once

#include "gui/framework/heap.h"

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

  UINT8 QuitMainLoop = 0;
  UINT8 QuitModalLoop = 0;
  UINT8 RenderRequest = 0;
  UINT8 FlushRequest = 0;
  UINT8 AnimateRequest = 0;
  INPUT_TIMER Timers[INPUT_TIMER_COUNT];
  PERIODIC_CALLBACK Periodic[PERIODIC_CALLBACK_COUNT];
};

// The singleton, created on first use.
CInputManager *GetInputManager();
// Frees the singleton (the end of a stay; tests).
VOID FreeInputManager();
