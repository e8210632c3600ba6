#include "gui/framework/animation.h"

#include "gui/framework/front_end_clock.h"

namespace {
CAnimationManager *gAnimationManager = nullptr;
CDeferredCallList *gDeferredCalls = nullptr;

VOID RequestTick(CAnimationManager *Manager) {
  CInputManager *input = GetInputManager();
  if (input != nullptr) input->AnimateRequest = 1;
  Manager->TickRequested = 1;
}
}  // namespace

double EaseLinear(double P) { return P; }
double EaseOutQuad(double P) { return (P - 2) * (P * -1.0); }
double EaseInCubic(double P) { return P * P * P; }

CAnimation::CAnimation() {
  Timing = {};
  Timing.Animation = this;
  for (INT32 &m : Timing.Markers) m = ANIMATION_NO_MARKER;
  Timing.Delay = 0;
}

CAnimation::CAnimation(UINT32 DurationMs, EASING_FUNCTION Ease, CAnimationListener *Listen, UINT32 Argument)
    : CAnimation() {
  Timing.Duration = DurationMs;
  Easing = Ease != nullptr ? Ease : EaseLinear;
  Listener = Listen;
  ListenerArgument = Argument;
}

CAnimation::~CAnimation() {
  // The manager must never tick a freed record.
  if (gAnimationManager != nullptr && Slot >= 0 && Slot < ANIMATION_SLOTS &&
      gAnimationManager->Running[Slot] == &Timing)
    gAnimationManager->Running[Slot] = nullptr;
  Slot = -1;
}

VOID CAnimation::Started() {
  if (Listener != nullptr) Listener->OnAnimationStarted(ListenerArgument);
}

VOID CAnimation::Finished() {
  if (Listener != nullptr) Listener->OnAnimationFinished(ListenerArgument);
}

VOID CAnimation::Step() {
  if (Listener == nullptr) return;
  EASING_FUNCTION ease = Easing != nullptr ? Easing : EaseLinear;
  Listener->OnAnimationStep(ListenerArgument, ease(Timing.Progress));
}

VOID StartAnimation(CAnimation *Animation) {
  if (Animation == nullptr) return;
  CAnimationManager *manager = GetAnimationManager();
  ANIMATION_TIMING *t = &Animation->Timing;
  t->StartTime = FrontEndNow();
  t->PausedSince = 0;
  t->Running = 1;
  if (t->Animation != nullptr) t->Animation->Started();
  if (manager == nullptr) {
    Animation->Slot = -1;
    return;
  }
  INT32 slot = -1;
  for (INT32 i = 0; i < ANIMATION_SLOTS; ++i) {
    if (manager->Running[i] == t) {
      slot = i;
      break;
    }
  }
  for (INT32 i = 0; slot < 0 && i < ANIMATION_SLOTS; ++i) {
    if (manager->Running[i] == nullptr) {
      manager->Running[i] = t;
      slot = i;
    }
  }
  Animation->Slot = slot;
  if (!manager->TickRequested) RequestTick(manager);
}

CAnimationManager::CAnimationManager() {
  for (ANIMATION_TIMING *&r : Running) r = nullptr;
  CInputManager *input = GetInputManager();
  PeriodicPosition = input != nullptr ? input->AddPeriodicCallback(this, PERIODIC_ANIMATE, 0) : -1;
}

VOID CAnimationManager::OnPeriodic(UINT32 Kind, UINT32 Argument) {
  if (Kind == PERIODIC_ANIMATE) AnimationTick();
}

VOID CAnimationManager::AnimationTick() {
  UINT64 now = FrontEndNow();
  BOOLEAN anyRunning = FALSE;
  for (INT32 i = 0; i < ANIMATION_SLOTS; ++i) {
    ANIMATION_TIMING *t = Running[i];
    if (t == nullptr) continue;
    t->LastTick = now;
    if (!t->Running) {
      if (t->PausedSince == 0) t->PausedSince = now;
      continue;
    }
    if (t->PausedSince != 0) {
      // The stopped span does not count.
      t->StartTime += now - t->PausedSince;
      t->PausedSince = 0;
    }
    CAnimation *a = t->Animation;
    UINT32 elapsed = (UINT32)(now - t->StartTime);
    for (UINT32 m = 0; m < ANIMATION_MARKERS; ++m) {
      if (t->Markers[m] != ANIMATION_NO_MARKER && elapsed >= (UINT32)t->Markers[m]) {
        t->Markers[m] = ANIMATION_NO_MARKER;
        if (a != nullptr) a->CueReached(m);
      }
    }
    UINT64 end = (UINT64)t->Delay + t->Duration;
    if (elapsed < end) {
      // Before the delay has passed the progress holds its start value.
      double p = elapsed < t->Delay ? 0.0 : (double)(elapsed - t->Delay) / (double)t->Duration;
      t->Progress = t->Reversed ? 1.0 - p : p;
      if (a != nullptr) a->Step();
      if (Running[i] != t) continue;
    } else {
      t->Progress = t->Reversed ? 0.0 : 1.0;
      if (a != nullptr) {
        a->Step();
        a->Finished();
      }
      // Finished may have deleted the animation (which clears its slot).
      if (Running[i] != t) continue;
      if (t->BackAndForth) {
        t->Reversed = !t->Reversed;
        t->StartTime = FrontEndNow();
        if (a != nullptr) a->Reversed();
      } else if (t->Loop) {
        t->StartTime = FrontEndNow();
      } else {
        t->Running = 0;
      }
    }
    if (t->Running) anyRunning = TRUE;
  }
  if (anyRunning)
    RequestTick(this);
  else
    TickRequested = 0;
}

CAnimationManager *GetAnimationManager() {
  if (gAnimationManager == nullptr) gAnimationManager = new CAnimationManager();
  return gAnimationManager;
}

VOID FreeAnimationManager() {
  delete gAnimationManager;
  gAnimationManager = nullptr;
}

CDeferredCall::CDeferredCall() {
  CDeferredCallList *list = GetDeferredCallList();
  if (list == nullptr) return;
  Older = list->Head;
  if (Older != nullptr) Older->Newer = this;
  list->Head = this;
}

CDeferredCall::~CDeferredCall() { UnlinkDeferredCall(this); }

VOID CDeferredCall::Release() {
  if (--RefCount == 0) delete this;
}

VOID CDeferredCall::PostDeferredCall() {
  Pending = 1;
  CDeferredCallList *list = GetDeferredCallList();
  if (list != nullptr) list->Pending = 1;
}

VOID UnlinkDeferredCall(CDeferredCall *Call) {
  if (Call == nullptr) return;
  if (Call->Newer != nullptr) Call->Newer->Older = Call->Older;
  if (Call->Older != nullptr) Call->Older->Newer = Call->Newer;
  if (gDeferredCalls != nullptr && gDeferredCalls->Head == Call) gDeferredCalls->Head = Call->Older;
  Call->Newer = Call->Older = nullptr;
}

CDeferredCallList *GetDeferredCallList() {
  if (gDeferredCalls == nullptr) gDeferredCalls = new CDeferredCallList();
  return gDeferredCalls;
}

VOID RunDeferredCalls(CDeferredCallList *List) {
  if (List == nullptr) return;
  while (List->Pending) {
    List->Pending = 0;
    for (CDeferredCall *c = List->Head; c != nullptr;) {
      // An invocation may post or destroy nodes; the older link is read first.
      CDeferredCall *older = c->Older;
      if (c->Pending) {
        c->Pending = 0;
        c->AddRef();
        c->Invoke();
        older = c->Older;
        c->Release();
      }
      c = older;
    }
  }
}

VOID FreeDeferredCallList() {
  if (gDeferredCalls == nullptr) return;
  // Nodes still alive belong to their owners; they are only unlinked.
  while (gDeferredCalls->Head != nullptr) UnlinkDeferredCall(gDeferredCalls->Head);
  delete gDeferredCalls;
  gDeferredCalls = nullptr;
}
