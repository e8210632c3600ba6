#include "gui/framework/input_manager.h"

#include "gui/framework/timer.h"

namespace {
CInputManager *gInputManager = nullptr;
}

CInputManager::CInputManager() {
  for (INPUT_TIMER &t : Timers) t = {nullptr, 0, 0};
  for (PERIODIC_CALLBACK &p : Periodic) p = {nullptr, 0, 0};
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
