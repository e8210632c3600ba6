// TPL rules, notification order, event groups and timers on virtual time.
#include <string>
#include <vector>

#include "fixture.h"

namespace host_test {
namespace {

// Checks the order in which event notifications run as tests raise and restore the TPL, signal
// events and let virtual time pass. The notifications append to the shared g_order, so a test that
// compares it clears it first. Each notification gets its state through the event's context
// pointer, mostly a Probe on the test's stack, which must outlive any signal still waiting. Timer
// periods are in 100 ns units, Stall takes microseconds and the clock counts nanoseconds.
std::vector<std::string> g_order;

// Context for Record: the name it logs and the TPL it found itself running at.
struct Probe {
  std::string name;
  EFI_TPL seen_tpl = 0;
};

// Uses its context unchecked, so an event created with a null context must not be dispatched to
// it.
VOID EFIAPI Record(EFI_EVENT, VOID *context) {
  auto *p = static_cast<Probe *>(context);
  p->seen_tpl = host::Platform::Current().events().Current();
  g_order.push_back(p->name);
}

// Context for WaitNotify; a test flips signal between two checks to play the key's arrival.
struct WaitCtx {
  int calls = 0;
  bool signal = false;
};

// A wait notification that signals its event when told to (a key arrived).
VOID EFIAPI WaitNotify(EFI_EVENT ev, VOID *c) {
  auto *x = static_cast<WaitCtx *>(c);
  ++x->calls;
  if (x->signal) host::Platform::Current().BootServices()->SignalEvent(ev);
}

using TplTest = BootTest;

TEST_F(TplTest, NotificationsRunOnRestoreHighestTplFirstFifoWithin) {
  struct Case {
    const char *what;
    EFI_TPL raise_to;
    EFI_TPL restore_to_first;  // 0: straight back to TPL_APPLICATION
    // In the order they are signalled, each with its event's notify TPL.
    std::vector<std::pair<const char *, EFI_TPL>> signals;
    // Compared only when restore_to_first is set.
    std::vector<std::string> after_first;
    std::vector<std::string> after_all;
  } cases[] = {
      {"mixed levels at HIGH", TPL_HIGH_LEVEL, 0,
       {{"c1", TPL_CALLBACK}, {"n1", TPL_NOTIFY}, {"c2", TPL_CALLBACK}, {"n2", TPL_NOTIFY}},
       {},
       {"n1", "n2", "c1", "c2"}},
      {"restore in two steps", TPL_HIGH_LEVEL, TPL_CALLBACK,
       {{"c1", TPL_CALLBACK}, {"n1", TPL_NOTIFY}},
       {"n1"},
       {"n1", "c1"}},
      {"raised to CALLBACK: NOTIFY runs at once", TPL_CALLBACK, 0,
       {{"c1", TPL_CALLBACK}, {"n1", TPL_NOTIFY}},
       {},
       {"n1", "c1"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    g_order.clear();
    // Sized up front because the events keep pointers to the elements, which a growing vector
    // would move.
    std::vector<Probe> probes(c.signals.size());
    std::vector<EFI_EVENT> events;
    for (size_t i = 0; i < c.signals.size(); ++i) {
      probes[i].name = c.signals[i].first;
      events.push_back(Event(EVT_NOTIFY_SIGNAL, c.signals[i].second, Record, &probes[i]));
    }
    EFI_TPL old = bs->RaiseTPL(c.raise_to);
    EXPECT_EQ(old, TPL_APPLICATION);
    // With the TPL at CALLBACK (third case), n1 is above the current level and runs inside this
    // call, while c1 has to wait for the restore.
    for (EFI_EVENT e : events) EXPECT_EQ(bs->SignalEvent(e), EFI_SUCCESS);
    if (c.restore_to_first) {
      // Only notifications above the new level run. In the second case, restoring to CALLBACK
      // releases n1 at NOTIFY, but c1 at CALLBACK stays queued until the level drops to
      // APPLICATION.
      bs->RestoreTPL(c.restore_to_first);
      EXPECT_EQ(g_order, c.after_first);
    }
    bs->RestoreTPL(old);
    EXPECT_EQ(g_order, c.after_all);
    // A notification runs at its own event's TPL, whatever level it was signalled at or released
    // by.
    for (size_t i = 0; i < probes.size(); ++i) EXPECT_EQ(probes[i].seen_tpl, c.signals[i].second) << probes[i].name;
    for (EFI_EVENT e : events) bs->CloseEvent(e);
  }
  EXPECT_TRUE(platform.faults().Empty()) << platform.faults().Text();
}

TEST_F(TplTest, SignalAtApplicationRunsAtOnceAndSignalledTwiceRunsOnce) {
  Probe p{"a"};
  EFI_EVENT e = Event(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Record, &p);
  g_order.clear();
  EFI_TPL old = bs->RaiseTPL(TPL_NOTIFY);
  bs->SignalEvent(e);
  // The notification is still pending from the first signal, so this one adds no second run.
  bs->SignalEvent(e);
  EXPECT_TRUE(g_order.empty());
  bs->RestoreTPL(old);
  EXPECT_EQ(g_order, (std::vector<std::string>{"a"}));
  // Once it has run, the event can be signalled again; at APPLICATION it runs within the call,
  // making two entries.
  bs->SignalEvent(e);
  EXPECT_EQ(g_order.size(), 2u);
}

TEST_F(TplTest, BrokenTplRulesAreReportedNotObeyed) {
  // The faults that follow are deliberate; with the echo off they are still counted.
  platform.faults().SetEcho(false);
  EFI_TPL old = bs->RaiseTPL(TPL_NOTIFY);
  // The refused raise returns the current level and leaves it in place.
  EXPECT_EQ(bs->RaiseTPL(TPL_CALLBACK), TPL_NOTIFY);  // below the current one
  EXPECT_EQ(platform.events().Current(), TPL_NOTIFY);
  bs->RestoreTPL(TPL_HIGH_LEVEL);  // above the current one
  EXPECT_EQ(platform.events().Current(), TPL_NOTIFY);
  EXPECT_EQ(platform.faults().Count(host::FaultKind::Tpl), 2u);
  // Has to come before the restore, since the raised TPL is what makes the run unclean.
  EXPECT_FALSE(platform.EndRun().Clean());  // TPL left raised
  bs->RestoreTPL(old);
  UINTN index;
  EFI_EVENT e = Event(0);
  bs->RaiseTPL(TPL_CALLBACK);
  // Waiting is allowed at TPL_APPLICATION only, so the call is refused whatever the event's state.
  EXPECT_EQ(bs->WaitForEvent(1, &e, &index), EFI_UNSUPPORTED);
  bs->RestoreTPL(TPL_APPLICATION);
}

TEST_F(TplTest, ClosedEventNeverFiresAndCloseFailureCanBeInjected) {
  Probe p{"closed"};
  g_order.clear();
  EFI_EVENT e = Event(EVT_NOTIFY_SIGNAL | EVT_TIMER, TPL_CALLBACK, Record, &p);
  EFI_TPL old = bs->RaiseTPL(TPL_NOTIFY);
  bs->SignalEvent(e);
  // The injected status is used up by one CloseEvent: the first call fails and leaves the event
  // open, the second closes it.
  platform.events().InjectCloseFailure(EFI_DEVICE_ERROR);
  EXPECT_EQ(bs->CloseEvent(e), EFI_DEVICE_ERROR);
  EXPECT_TRUE(platform.events().IsOpen(e));
  EXPECT_EQ(bs->CloseEvent(e), EFI_SUCCESS);
  // The signal was queued before the close, and closing withdrew it, so lowering the TPL runs
  // nothing.
  bs->RestoreTPL(old);
  EXPECT_TRUE(g_order.empty());
  platform.faults().SetEcho(false);
  EXPECT_EQ(bs->SignalEvent(e), EFI_INVALID_PARAMETER);
  EXPECT_EQ(bs->SetTimer(e, TimerRelative, 10), EFI_INVALID_PARAMETER);
}

TEST_F(TplTest, CheckEventRunsTheWaitNotificationAndSignallingAGroupSignalsAll) {
  WaitCtx ctx;
  EFI_EVENT w = Event(EVT_NOTIFY_WAIT, TPL_NOTIFY, WaitNotify, &ctx);
  // Checking an unsignalled wait event runs its notification and then looks at the event again;
  // here it counted the call but did not signal.
  EXPECT_EQ(bs->CheckEvent(w), EFI_NOT_READY);
  EXPECT_EQ(ctx.calls, 1);
  ctx.signal = true;
  EXPECT_EQ(bs->CheckEvent(w), EFI_SUCCESS);
  // An EVT_NOTIFY_SIGNAL event cannot be polled, so Record is not reached with its null context.
  EXPECT_EQ(bs->CheckEvent(Event(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Record, nullptr)), EFI_INVALID_PARAMETER);

  // ReadyToBoot: two members, one signalled, both run.
  Probe a{"a"}, b{"b"};
  g_order.clear();
  EFI_EVENT ea, eb;
  ASSERT_EQ(bs->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Record, &a, &EFI_EVENT_GROUP_READY_TO_BOOT, &ea),
            EFI_SUCCESS);
  ASSERT_EQ(bs->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Record, &b, &EFI_EVENT_GROUP_READY_TO_BOOT, &eb),
            EFI_SUCCESS);
  // Signals b, yet a runs first: the members run in the order they were created, not starting from
  // the one signalled.
  bs->SignalEvent(eb);
  EXPECT_EQ(g_order, (std::vector<std::string>{"a", "b"}));
  // An exit-boot-services event joins its group through its type alone.
  Probe x{"x"};
  EFI_EVENT ex = Event(EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_NOTIFY, Record, &x);
  (void)ex;
  platform.SignalEventGroup(EFI_EVENT_GROUP_EXIT_BOOT_SERVICES);
  EXPECT_EQ(g_order.back(), "x");
}

TEST_F(TplTest, TimersFireOnVirtualTimeInDueOrder) {
  Probe rel{"rel"}, per{"per"}, cancelled{"cancelled"};
  g_order.clear();
  EFI_EVENT er = Event(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Record, &rel);
  EFI_EVENT ep = Event(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_NOTIFY, Record, &per);
  EFI_EVENT ec = Event(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Record, &cancelled);
  ASSERT_EQ(bs->SetTimer(er, TimerRelative, 25'000), EFI_SUCCESS);   // 2.5 ms
  ASSERT_EQ(bs->SetTimer(ep, TimerPeriodic, 10'000), EFI_SUCCESS);   // every 1 ms
  ASSERT_EQ(bs->SetTimer(ec, TimerRelative, 5'000), EFI_SUCCESS);
  // Cancelled before its due time of 0.5 ms, so it must leave no entry in g_order.
  ASSERT_EQ(bs->SetTimer(ec, TimerCancel, 0), EFI_SUCCESS);
  // Up to 3.5 ms: the periodic timer fires at 1, 2 and 3 ms and the one-shot at 2.5 ms, between
  // the last two.
  platform.clock().Advance(3'500'000);
  EXPECT_EQ(g_order, (std::vector<std::string>{"per", "per", "rel", "per"}));
  // Stall moves the same clock.
  g_order.clear();
  // 1000 us takes the clock from 3.5 to 4.5 ms, past the tick at 4 ms.
  bs->Stall(1000);
  EXPECT_EQ(g_order, (std::vector<std::string>{"per"}));
  EXPECT_EQ(platform.clock().Now(), 4'500'000u);
  // At a raised TPL the timers fire but their notifications wait.
  g_order.clear();
  EFI_TPL old = bs->RaiseTPL(TPL_HIGH_LEVEL);
  // From 4.5 to 6.5 ms the ticks at 5 and 6 ms both signal, but the pending notification is queued
  // once.
  bs->Stall(2000);
  EXPECT_TRUE(g_order.empty());
  bs->RestoreTPL(old);
  EXPECT_EQ(g_order, (std::vector<std::string>{"per"}));  // signalled twice, run once
}

TEST_F(TplTest, WaitForEventAdvancesToTheTimerAndReportsAWaitThatCannotEnd) {
  EFI_EVENT t = Event(EVT_TIMER);
  bs->SetTimer(t, TimerRelative, 5'000'000);  // 500 ms
  EFI_EVENT never = Event(0);
  EFI_EVENT list[] = {never, t};
  UINTN index = 99;
  // No key or signal is coming, so the wait jumps the clock straight to the timer's due time and
  // reports the timer's place in the list.
  EXPECT_EQ(bs->WaitForEvent(2, list, &index), EFI_SUCCESS);
  EXPECT_EQ(index, 1u);
  EXPECT_EQ(platform.clock().Now(), 500'000'000u);
  platform.faults().SetEcho(false);
  // With no timer pending, nothing could ever end this wait, so it throws instead of looping and
  // records one fault.
  EXPECT_THROW(bs->WaitForEvent(1, &never, &index), host::RunStuck);
  EXPECT_EQ(platform.faults().Count(host::FaultKind::Wait), 1u);
}


// A timer notification that stalls: time moves on from inside it, the other
// timer due meanwhile fires (at the higher TPL, nested), and the clock never
// goes back when the outer advance resumes.
std::vector<uint64_t> g_times;
VOID EFIAPI StallingNotify(EFI_EVENT, VOID *) {
  g_order.push_back("stall");
  // Entered at 1 ms, so 5000 us end at 6 ms.
  host::Platform::Current().BootServices()->Stall(5000);
  g_times.push_back(host::Platform::Current().clock().Now());
}

TEST_F(TplTest, ATimerNotificationMayStallWhileOthersFire) {
  Probe inner{"inner"};
  g_order.clear();
  g_times.clear();
  EFI_EVENT outer = Event(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, StallingNotify);
  EFI_EVENT nested = Event(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_NOTIFY, Record, &inner);
  bs->SetTimer(outer, TimerRelative, 10'000);   // 1 ms
  bs->SetTimer(nested, TimerRelative, 30'000);  // 3 ms: during the stall
  // Aims at 2 ms, but the notification at 1 ms stalls until 6 ms. The nested timer falls due at 3
  // ms and may interrupt, as NOTIFY is above CALLBACK. The clock then stays at 6 ms, already past
  // the target.
  platform.clock().Advance(2'000'000);
  EXPECT_EQ(g_order, (std::vector<std::string>{"stall", "inner"}));
  ASSERT_EQ(g_times.size(), 1u);
  EXPECT_EQ(g_times[0], 6'000'000u);
  EXPECT_EQ(platform.clock().Now(), 6'000'000u);
  EXPECT_TRUE(platform.faults().Empty());
}

}  // namespace
}  // namespace host_test
