// Animations and deferred calls: the animation object with its timing record
// and easing, the manager that ticks every running animation once per loop
// iteration, and the list of calls posted now and run at the end of the
// iteration.
#pragma once

#include "gui/framework/input_manager.h"
#include "gui/framework/observer.h"

class CAnimation;

// Receives an animation's start, end and eased progress; the argument tells
// several animations of one listener apart.
class CAnimationListener {
 public:
  virtual VOID OnAnimationStarted(UINT32 Argument) = 0;
  virtual VOID OnAnimationFinished(UINT32 Argument) = 0;
  virtual VOID OnAnimationStep(UINT32 Argument, double Progress) = 0;

 protected:
  ~CAnimationListener() = default;
};

typedef double (*EASING_FUNCTION)(double Progress);
double EaseLinear(double P);
double EaseOutQuad(double P);
double EaseInCubic(double P);

#define ANIMATION_MARKERS 5
#define ANIMATION_NO_MARKER (-1)

// The part of an animation that the manager reads and writes.
struct ANIMATION_TIMING {
  UINT64 StartTime;    // ms of the current run's start
  UINT64 LastTick;     // ms of the last tick that saw the record
  UINT64 PausedSince;  // ms at which it was seen stopped; 0 = not paused
  UINT32 Duration;     // ms
  UINT8 Loop;
  UINT32 Delay;  // ms before the progress starts
  UINT32 Reversed;
  UINT8 BackAndForth;
  UINT8 Running;
  double Progress;       // raw progress of the last tick
  CAnimation *Animation;  // the delegate told about steps and ends
  INT32 Markers[ANIMATION_MARKERS];
};

// A time line of Duration ms whose eased progress goes to a listener. Not
// reference-counted: its owner allocates and deletes it; deleting it gives up
// its manager slot first.
class CAnimation : public HeapObject {
 public:
  CAnimation();
  CAnimation(UINT32 DurationMs, EASING_FUNCTION Ease, CAnimationListener *Listen, UINT32 Argument);
  CAnimation(const CAnimation &) = delete;
  CAnimation &operator=(const CAnimation &) = delete;

  virtual VOID Started();
  virtual VOID Reserved1() {}
  virtual VOID Reserved2() {}
  virtual VOID Reserved3() {}
  virtual VOID Stopped() {}
  virtual VOID Finished();
  virtual VOID Reversed() {}
  virtual VOID Step();
  virtual VOID CueReached(UINT32 Index) {}
  virtual ~CAnimation();

  // Stops the run (the slot stays taken until the animation is deleted).
  VOID Stop() {
    Timing.Running = 0;
    Stopped();
  }

  ANIMATION_TIMING Timing;
  INT32 Slot = -1;
  EASING_FUNCTION Easing = EaseLinear;
  CAnimationListener *Listener = nullptr;
  UINT32 ListenerArgument = 0;
};

// Starts or restarts an animation from now (nothing is told about a run it
// interrupts).
VOID StartAnimation(CAnimation *Animation);

#define ANIMATION_SLOTS 400

class CAnimationManager final : public HeapObject, public CPeriodicObject {
 public:
  CAnimationManager();
  VOID OnPeriodic(UINT32 Kind, UINT32 Argument) override;
  VOID AnimationTick();

  UINT8 TickRequested = 0;
  INT32 PeriodicPosition = -1;
  ANIMATION_TIMING *Running[ANIMATION_SLOTS];
};

CAnimationManager *GetAnimationManager();
VOID FreeAnimationManager();

// A node of the deferred-call list: posted any number of times, invoked once
// at the next RunDeferredCalls. Usable as a widget observer (notify posts).
// A new node holds one reference and is linked at the head of the list; it
// leaves the list when it is destroyed.
class CDeferredCall : public HeapObject, public CWidgetObserver {
 public:
  CDeferredCall();
  CDeferredCall(const CDeferredCall &) = delete;
  CDeferredCall &operator=(const CDeferredCall &) = delete;

  VOID AddRef() override { ++RefCount; }
  VOID Release() override;
  VOID Notify() override { PostDeferredCall(); }
  VOID PostDeferredCall();
  virtual ~CDeferredCall();
  virtual VOID Invoke() {}

  UINT64 Reserved = 0;
  UINT8 Pending = 0;
  CDeferredCall *Newer = nullptr;
  CDeferredCall *Older = nullptr;
  INT32 RefCount = 1;
};

class CDeferredCallList : public HeapObject {
 public:
  UINT8 Pending = 0;
  CDeferredCall *Head = nullptr;
};

CDeferredCallList *GetDeferredCallList();
VOID UnlinkDeferredCall(CDeferredCall *Call);
// Runs pending calls, newest first, until none is pending (a call posted while
// the list runs is run in a further pass).
VOID RunDeferredCalls(CDeferredCallList *List);
VOID FreeDeferredCallList();
