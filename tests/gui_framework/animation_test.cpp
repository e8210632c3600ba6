// The time base, the timer banks, animations and deferred calls on the
// virtual clock.
#include <vector>

#include "framework_fixture.h"

namespace {

using fwtest::FrameworkTest;

TEST(TimeBase, TscToMilliseconds) {
  struct Case {
    UINT64 value, frequency, ms;
  } cases[] = {
      {2500000000ULL, 1000000000ULL, 2500},
      {0, 1000000000ULL, 0},
      {2999999999ULL, 3000000000ULL, 999},
      {~0ULL, 3000000000ULL, 6148914691236ULL},  // the remainder shift keeps r x 1000 in 64 bits
      {12345, 0, 0},                             // unknown frequency
  };
  for (const Case &c : cases) EXPECT_EQ(TscToMillisecondsAt(c.value, c.frequency), c.ms) << c.value;
}

struct Ticker : CTimerObject {
  VOID OnTimerTick() override { ++ticks; }
  int ticks = 0;
};

TEST_F(FrameworkTest, TimerBanksCountDownOnTheClock) {
  CTimerManager *timers = GetTimerManager();
  ASSERT_GE(timers->InputTimerPosition, 0);
  Ticker every, second;
  UINT32 h1 = timers->AddTimer(&every, 1);
  UINT32 h10 = timers->AddTimer(&second, 10);
  EXPECT_EQ(h1, 0x80000000u);
  EXPECT_EQ(h10, 0x80000001u);
  CWidget *w = new CWidget(nullptr);
  UINT32 wt = timers->AddWidgetTimer(w, 10, 0);
  EXPECT_EQ(wt, 0u);
  // 2.5 s in one late iteration: the ticks catch up.
  AdvanceMs(2550);
  GetInputManager()->RunTimers();
  EXPECT_EQ(every.ticks, 25);
  EXPECT_EQ(second.ticks, 2);
  // Releasing bank-2 entry 0 leaves bank-1 entry 0 running, and the reverse.
  timers->ReleaseTimer(h1);
  EXPECT_TRUE(timers->Bank1[0].Active);
  timers->ReleaseTimer(wt);
  EXPECT_TRUE(timers->Bank2[1].Active);
  timers->ReleaseTimer(TIMER_NONE);  // names no entry: ignored
  EXPECT_TRUE(timers->Bank2[1].Active);
  // Taken again: the new reload counts.
  EXPECT_EQ(timers->AddTimer(&every, 3), 0x80000000u);
  AdvanceMs(300);
  GetInputManager()->RunTimers();
  EXPECT_EQ(every.ticks, 26);
  // All 64 taken: -1.
  for (int i = 2; i < 64; ++i) EXPECT_NE(timers->AddTimer(&every, 100), TIMER_NONE);
  EXPECT_EQ(timers->AddTimer(&every, 1), TIMER_NONE);
  w->Release();
}

TEST(Easing, CurvesAtFixedProgress) {
  struct Case {
    EASING_FUNCTION f;
    double p, value;
  } cases[] = {
      {EaseLinear, 0.0, 0.0},  {EaseLinear, 0.3, 0.3},   {EaseLinear, 1.0, 1.0},
      {EaseOutQuad, 0.0, 0.0}, {EaseOutQuad, 0.5, 0.75}, {EaseOutQuad, 0.25, 0.4375}, {EaseOutQuad, 1.0, 1.0},
      {EaseInCubic, 0.0, 0.0}, {EaseInCubic, 0.5, 0.125}, {EaseInCubic, 0.2, 0.008},  {EaseInCubic, 1.0, 1.0},
  };
  for (const Case &c : cases) EXPECT_NEAR(c.f(c.p), c.value, 1e-12) << c.p;
}

struct Recorder : CAnimationListener {
  VOID OnAnimationStarted(UINT32 Argument) override { events.push_back(-1); }
  VOID OnAnimationFinished(UINT32 Argument) override { events.push_back(-2); }
  VOID OnAnimationStep(UINT32 Argument, double Progress) override {
    steps.push_back(Progress);
    argument = Argument;
  }
  std::vector<int> events;
  std::vector<double> steps;
  UINT32 argument = 0;
};

struct CountingAnimation : CAnimation {
  using CAnimation::CAnimation;
  VOID Reversed() override { ++turns; }
  int turns = 0;
};

class AnimationTest : public FrameworkTest {
 protected:
  // One animation tick after Ms milliseconds; the last progress seen.
  double TickAfter(uint64_t Ms) {
    AdvanceMs(Ms);
    RunFrame();
    return rec.steps.empty() ? -1 : rec.steps.back();
  }
  Recorder rec;
};

TEST_F(AnimationTest, ProgressFinishAndReverse) {
  CAnimation *a = new CAnimation(400, EaseLinear, &rec, 7);
  StartAnimation(a);
  EXPECT_EQ(a->Slot, 0);
  EXPECT_EQ(rec.events, std::vector<int>{-1});
  EXPECT_EQ(GetInputManager()->AnimateRequest, 1);
  EXPECT_DOUBLE_EQ(TickAfter(100), 0.25);
  EXPECT_EQ(rec.argument, 7u);
  EXPECT_DOUBLE_EQ(TickAfter(350), 1.0);
  EXPECT_EQ(rec.events, (std::vector<int>{-1, -2}));
  EXPECT_FALSE(a->Timing.Running);
  EXPECT_EQ(GetInputManager()->AnimateRequest, 0);  // idle: no more ticks
  EXPECT_EQ(GetAnimationManager()->TickRequested, 0);

  a->Timing.Reversed = 1;
  StartAnimation(a);
  EXPECT_EQ(a->Slot, 0);  // the same slot again
  EXPECT_DOUBLE_EQ(TickAfter(100), 0.75);
  EXPECT_DOUBLE_EQ(TickAfter(400), 0.0);
  delete a;
  EXPECT_EQ(GetAnimationManager()->Running[0], nullptr);  // the slot goes with it
}

TEST_F(AnimationTest, PingPongAndRepeat) {
  CountingAnimation *pp = new CountingAnimation(100, EaseLinear, &rec, 0);
  pp->Timing.BackAndForth = 1;
  StartAnimation(pp);
  EXPECT_DOUBLE_EQ(TickAfter(50), 0.5);
  EXPECT_DOUBLE_EQ(TickAfter(60), 1.0);  // the end: restarts reversed from now
  EXPECT_EQ(pp->turns, 1);
  EXPECT_DOUBLE_EQ(TickAfter(25), 0.75);
  EXPECT_DOUBLE_EQ(TickAfter(80), 0.0);
  EXPECT_EQ(pp->turns, 2);
  EXPECT_TRUE(pp->Timing.Running);  // never stops by itself
  delete pp;

  rec.steps.clear();
  CAnimation *loop = new CAnimation(200, EaseLinear, &rec, 0);
  loop->Timing.Loop = 1;
  StartAnimation(loop);
  EXPECT_DOUBLE_EQ(TickAfter(250), 1.0);  // the overshoot is not carried over
  EXPECT_DOUBLE_EQ(TickAfter(50), 0.25);
  EXPECT_TRUE(loop->Timing.Running);
  delete loop;
}

TEST_F(AnimationTest, AStoppedSpanShiftsTheStart) {
  CAnimation *a = new CAnimation(400, EaseLinear, &rec, 0);
  CAnimation *keep = new CAnimation(10000, EaseLinear, nullptr, 0);  // keeps the ticks coming
  StartAnimation(keep);
  StartAnimation(a);
  EXPECT_DOUBLE_EQ(TickAfter(100), 0.25);
  a->Stop();
  size_t seen = rec.steps.size();
  TickAfter(50);    // first seen stopped here
  TickAfter(1000);  // still stopped
  EXPECT_EQ(rec.steps.size(), seen);
  a->Timing.Running = 1;  // resumed without a new start
  EXPECT_DOUBLE_EQ(TickAfter(0), 150.0 / 400);  // the span since it was first seen stopped is skipped
  delete a;
  delete keep;
}

TEST_F(AnimationTest, ADelayHoldsTheStartValue) {
  CAnimation *a = new CAnimation(100, EaseLinear, &rec, 0);
  a->Timing.Delay = 200;
  StartAnimation(a);
  EXPECT_DOUBLE_EQ(TickAfter(50), 0.0);
  EXPECT_DOUBLE_EQ(TickAfter(200), 0.5);
  a->Timing.Reversed = 1;
  StartAnimation(a);
  EXPECT_DOUBLE_EQ(TickAfter(10), 1.0);
  delete a;
}

TEST_F(AnimationTest, SlotsAreReusedAndBounded) {
  std::vector<CAnimation *> all;
  for (int i = 0; i < ANIMATION_SLOTS; ++i) {
    all.push_back(new CAnimation(100, EaseLinear, nullptr, 0));
    StartAnimation(all.back());
  }
  CAnimation *extra = new CAnimation(100, EaseLinear, &rec, 0);
  StartAnimation(extra);
  EXPECT_EQ(extra->Slot, -1);
  TickAfter(200);
  EXPECT_TRUE(rec.steps.empty());  // never ticked
  // A finished animation restarted keeps its slot even when a lower one is free.
  delete all[3];
  all[3] = nullptr;
  StartAnimation(all[10]);
  EXPECT_EQ(all[10]->Slot, 10);
  StartAnimation(extra);
  EXPECT_EQ(extra->Slot, 3);
  for (CAnimation *a : all) delete a;
  delete extra;
}

struct Call : CDeferredCall {
  VOID Invoke() override {
    ++runs;
    if (repost > 0) {
      --repost;
      PostDeferredCall();
    }
    if (other != nullptr) other->PostDeferredCall();
  }
  int runs = 0;
  int repost = 0;
  Call *other = nullptr;
};

TEST_F(FrameworkTest, DeferredCallsCoalesceAndRepost) {
  Call *a = new Call();
  Call *b = new Call();  // newer: at the head
  a->PostDeferredCall();
  a->PostDeferredCall();
  RunDeferredCalls(GetDeferredCallList());
  EXPECT_EQ(a->runs, 1);
  EXPECT_EQ(b->runs, 0);

  a->repost = 1;  // posts itself again while running
  b->other = a;   // b runs first and posts a
  b->PostDeferredCall();
  RunDeferredCalls(GetDeferredCallList());
  EXPECT_EQ(b->runs, 1);
  EXPECT_EQ(a->runs, 3);
  EXPECT_EQ(GetDeferredCallList()->Pending, 0);

  // As a widget observer: a content change posts it.
  CWidget *w = new CWidget(nullptr);
  b->other = nullptr;
  w->AddObserver(b, WIDGET_EVENT_CONTENT);
  w->MarkDirty();
  RunDeferredCalls(GetDeferredCallList());
  EXPECT_EQ(b->runs, 2);
  w->Release();
  b->Release();
  EXPECT_EQ(GetDeferredCallList()->Head, a);
  a->Release();
  EXPECT_EQ(GetDeferredCallList()->Head, nullptr);
}

}  // namespace
