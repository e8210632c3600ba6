#include "platform/boot/events.h"

#include <algorithm>
#include <cstdio>

#include "platform/run_end.h"

namespace host {
namespace {

constexpr UINT32 kKnownTypes = EVT_TIMER | EVT_RUNTIME | EVT_NOTIFY_WAIT | EVT_NOTIFY_SIGNAL |
                               EVT_SIGNAL_EXIT_BOOT_SERVICES | EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE;

std::string Ptr(const void *p) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", p);
  return buf;
}

bool ValidNotifyTpl(EFI_TPL tpl) {
  return tpl == TPL_APPLICATION || tpl == TPL_CALLBACK || tpl == TPL_NOTIFY || tpl == TPL_HIGH_LEVEL;
}

}  // namespace

Events::Events(VirtualClock &clock, Faults &faults) : clock_(clock), faults_(faults) {
  clock_.AddDueSource([this] { return NextTimerDue(); });
  clock_.AddListener([this](uint64_t) { FireDueTimers(); });
}

Events::Event *Events::Find(EFI_EVENT event) const {
  auto it = by_handle_.find(event);
  if (it == by_handle_.end() || it->second->closed) return nullptr;
  return it->second;
}

bool Events::IsOpen(EFI_EVENT event) const { return Find(event) != nullptr; }

bool Events::IsSignaled(EFI_EVENT event) const {
  Event *e = Find(event);
  return e != nullptr && e->signaled;
}

bool Events::IsTimerArmed(EFI_EVENT event) const {
  Event *e = Find(event);
  return e != nullptr && e->armed;
}

size_t Events::OpenCount() const {
  size_t n = 0;
  for (const auto &e : events_) n += !e->closed;
  return n;
}

size_t Events::PendingNotifications() const {
  size_t n = 0;
  for (const auto &q : queue_) n += q.size();
  return n;
}

// ---- TPL ------------------------------------------------------------------

EFI_TPL Events::Raise(EFI_TPL new_tpl) {
  EFI_TPL old = tpl_;
  if (new_tpl > TPL_HIGH_LEVEL) {
    faults_.Report(FaultKind::Tpl, "RaiseTPL(" + std::to_string(new_tpl) + ") is above TPL_HIGH_LEVEL");
    return old;
  }
  if (new_tpl < old) {
    faults_.Report(FaultKind::Tpl, "RaiseTPL(" + std::to_string(new_tpl) + ") is below the current TPL " +
                                       std::to_string(old));
    return old;
  }
  tpl_ = new_tpl;
  return old;
}

void Events::Restore(EFI_TPL old_tpl) {
  if (old_tpl > tpl_) {
    faults_.Report(FaultKind::Tpl, "RestoreTPL(" + std::to_string(old_tpl) + ") is above the current TPL " +
                                       std::to_string(tpl_));
    return;
  }
  if (old_tpl < TPL_APPLICATION) {
    faults_.Report(FaultKind::Tpl, "RestoreTPL(" + std::to_string(old_tpl) + ") is below TPL_APPLICATION");
    return;
  }
  tpl_ = old_tpl;
  Dispatch();
}

EFI_TPL Events::HighestPending() const {
  for (EFI_TPL t = TPL_HIGH_LEVEL; t > 0; --t)
    if (!queue_[t].empty()) return t;
  return 0;
}

// Runs queued notifications whose TPL is above the current one, highest first,
// FIFO within a TPL. A notification that signals an event of a higher TPL
// sees that one run at once (nested); lower ones wait for this loop.
void Events::Dispatch() {
  while (true) {
    EFI_TPL level = HighestPending();
    if (level <= tpl_) return;
    Event *e = queue_[level].front();
    queue_[level].pop_front();
    e->queued = false;
    if (e->closed) continue;
    if (e->type & EVT_NOTIFY_SIGNAL) e->signaled = false;
    // The TPL goes back down even when the run ends inside the notification
    // (a reset, an image's Exit), so the end-of-run check sees the caller's.
    struct Restore {
      EFI_TPL &tpl;
      EFI_TPL saved;
      ~Restore() { tpl = saved; }
    } restore{tpl_, tpl_};
    tpl_ = level;
    ++notifications_run_;
    e->notify(e, e->context);
    if (tpl_ != level)
      faults_.Report(FaultKind::Tpl, "notification function of event " + Ptr(e) + " returned at TPL " +
                                         std::to_string(tpl_) + " instead of its own TPL " + std::to_string(level));
  }
}

void Events::Queue(Event *e) {
  if (e->queued || e->closed) return;
  e->queued = true;
  queue_[e->notify_tpl].push_back(e);
}

void Events::Unqueue(Event *e) {
  if (!e->queued) return;
  auto &q = queue_[e->notify_tpl];
  q.erase(std::remove(q.begin(), q.end(), e), q.end());
  e->queued = false;
}

// ---- Events ---------------------------------------------------------------

EFI_STATUS Events::Create(UINT32 type, EFI_TPL notify_tpl, EFI_EVENT_NOTIFY notify, const VOID *context,
                          const EFI_GUID *group, EFI_EVENT *event) {
  if (event == nullptr) return EFI_INVALID_PARAMETER;
  if ((type & ~kKnownTypes) != 0) return EFI_INVALID_PARAMETER;
  // The two special signal types carry their group in the type; they may not
  // name one as well.
  bool exit_bs = type == EVT_SIGNAL_EXIT_BOOT_SERVICES;
  bool va_change = type == EVT_SIGNAL_VIRTUAL_ADDRESS_CHANGE;
  if ((exit_bs || va_change) && group != nullptr) return EFI_INVALID_PARAMETER;
  bool signal = (type & EVT_NOTIFY_SIGNAL) != 0, wait = (type & EVT_NOTIFY_WAIT) != 0;
  if (signal && wait) return EFI_INVALID_PARAMETER;
  if (signal || wait) {
    if (notify == nullptr || !ValidNotifyTpl(notify_tpl) || notify_tpl == TPL_APPLICATION) return EFI_INVALID_PARAMETER;
  }
  auto e = std::make_unique<Event>();
  e->serial = ++serial_;
  e->type = type;
  e->notify_tpl = (signal || wait) ? notify_tpl : TPL_APPLICATION;
  e->notify = (signal || wait) ? notify : nullptr;
  e->context = const_cast<VOID *>(context);
  if (group != nullptr) {
    e->has_group = true;
    e->group = *group;
  } else if (exit_bs) {
    e->has_group = true;
    e->group = EFI_EVENT_GROUP_EXIT_BOOT_SERVICES;
  } else if (va_change) {
    e->has_group = true;
    e->group = EFI_EVENT_GROUP_VIRTUAL_ADDRESS_CHANGE;
  }
  Event *raw = e.get();
  events_.push_back(std::move(e));
  by_handle_[raw] = raw;
  if (raw->has_group) grouped_.push_back(raw);
  *event = raw;
  return EFI_SUCCESS;
}

void Events::SignalInternal(Event *e) {
  if (e->closed || e->signaled) return;
  e->signaled = true;
  if (e->type & EVT_NOTIFY_SIGNAL) Queue(e);
}

EFI_STATUS Events::Signal(EFI_EVENT event) {
  Event *e = Find(event);
  if (e == nullptr) {
    faults_.Report(FaultKind::Event, "SignalEvent of " + Ptr(event) + ", which is not an open event");
    return EFI_INVALID_PARAMETER;
  }
  if (e->has_group) {
    SignalGroup(e->group);
    return EFI_SUCCESS;
  }
  SignalInternal(e);
  Dispatch();
  return EFI_SUCCESS;
}

void Events::SignalGroup(const EFI_GUID &group) {
  // Members created while the group is being signalled are not signalled.
  size_t n = grouped_.size();
  for (size_t i = 0; i < n; ++i) {
    Event *e = grouped_[i];
    if (!e->closed && GuidEquals(e->group, group)) SignalInternal(e);
  }
  Dispatch();
}

EFI_STATUS Events::Close(EFI_EVENT event) {
  Event *e = Find(event);
  if (e == nullptr) {
    faults_.Report(FaultKind::Event, "CloseEvent of " + Ptr(event) + ", which is not an open event");
    return EFI_INVALID_PARAMETER;
  }
  if (close_failures_left_ > 0) {
    --close_failures_left_;
    return close_failure_;
  }
  Unqueue(e);
  Disarm(e);
  e->closed = true;
  e->signaled = false;
  if (e->has_group) grouped_.erase(std::find(grouped_.begin(), grouped_.end(), e));
  return EFI_SUCCESS;
}

void Events::InjectCloseFailure(EFI_STATUS status, unsigned count) {
  close_failure_ = status;
  close_failures_left_ = count;
}

EFI_STATUS Events::Check(EFI_EVENT event) {
  Event *e = Find(event);
  if (e == nullptr) {
    faults_.Report(FaultKind::Event, "CheckEvent of " + Ptr(event) + ", which is not an open event");
    return EFI_INVALID_PARAMETER;
  }
  if (e->type & EVT_NOTIFY_SIGNAL) return EFI_INVALID_PARAMETER;
  FireDueTimers();
  if (!e->signaled && (e->type & EVT_NOTIFY_WAIT)) {
    Queue(e);
    Dispatch();
  }
  if (e->signaled) {
    e->signaled = false;
    return EFI_SUCCESS;
  }
  return EFI_NOT_READY;
}

EFI_STATUS Events::Wait(UINTN count, EFI_EVENT *events, UINTN *index) {
  if (tpl_ != TPL_APPLICATION) {
    faults_.Report(FaultKind::Tpl, "WaitForEvent at TPL " + std::to_string(tpl_) + " (only TPL_APPLICATION may wait)");
    return EFI_UNSUPPORTED;
  }
  if (count == 0 || events == nullptr || index == nullptr) return EFI_INVALID_PARAMETER;
  for (UINTN i = 0; i < count; ++i) {
    Event *e = Find(events[i]);
    if (e == nullptr || (e->type & EVT_NOTIFY_SIGNAL)) {
      if (e == nullptr) faults_.Report(FaultKind::Event, "WaitForEvent on " + Ptr(events[i]) + ", which is not an open event");
      *index = i;
      return EFI_INVALID_PARAMETER;
    }
  }
  uint64_t start = clock_.Now();
  while (true) {
    for (UINTN i = 0; i < count; ++i) {
      EFI_STATUS s = Check(events[i]);
      if (s == EFI_SUCCESS || s == EFI_INVALID_PARAMETER) {  // invalid: closed by a notification meanwhile
        *index = i;
        return s;
      }
    }
    bool progressed = false;
    for (size_t i = 0; i < idle_.size(); ++i) progressed |= idle_[i]();
    if (progressed) continue;
    uint64_t due = NextTimerDue();
    std::string reason;
    if (due == UINT64_MAX)
      reason = "WaitForEvent on " + std::to_string(count) +
               " event(s) can never return: none is signalled, no timer is armed and nothing else can signal";
    else if (due - start > wait_limit_ns_)
      reason = "WaitForEvent on " + std::to_string(count) + " event(s) waited " +
               std::to_string((due - start) / 1'000'000) + " ms of virtual time without any being signalled";
    if (!reason.empty()) {
      faults_.Report(FaultKind::Wait, reason);
      throw RunStuck{reason};
    }
    clock_.Advance(due > clock_.Now() ? due - clock_.Now() : 0);
  }
}

// ---- Timers ---------------------------------------------------------------

EFI_STATUS Events::SetTimer(EFI_EVENT event, EFI_TIMER_DELAY type, UINT64 trigger_time) {
  Event *e = Find(event);
  if (e == nullptr) {
    faults_.Report(FaultKind::Event, "SetTimer on " + Ptr(event) + ", which is not an open event");
    return EFI_INVALID_PARAMETER;
  }
  if (!(e->type & EVT_TIMER) || type > TimerRelative) return EFI_INVALID_PARAMETER;
  Disarm(e);
  if (type == TimerCancel) return EFI_SUCCESS;
  uint64_t ns = trigger_time > UINT64_MAX / 200 ? UINT64_MAX / 2 : trigger_time * 100;
  e->armed = true;
  armed_.push_back(e);
  e->arm_serial = ++arm_serial_;
  if (type == TimerPeriodic) {
    e->period_ns = ns == 0 ? kTimerTickNs : ns;
    e->due_ns = clock_.Now() + e->period_ns;
  } else {
    e->period_ns = 0;
    e->due_ns = clock_.Now() + ns;
  }
  return EFI_SUCCESS;
}

void Events::Disarm(Event *e) {
  if (!e->armed) return;
  e->armed = false;
  armed_.erase(std::find(armed_.begin(), armed_.end(), e));
}

uint64_t Events::NextTimerDue() const {
  uint64_t best = UINT64_MAX;
  for (const Event *e : armed_) best = std::min(best, e->due_ns);
  return best;
}

void Events::FireDueTimers() {
  while (true) {
    Event *next = nullptr;
    for (Event *e : armed_) {
      if (e->due_ns > clock_.Now()) continue;
      if (next == nullptr || e->due_ns < next->due_ns ||
          (e->due_ns == next->due_ns && e->arm_serial < next->arm_serial))
        next = e;
    }
    if (next == nullptr) return;
    // Re-arm (or disarm) before signalling: the notification may stall, which
    // fires timers again from inside this loop.
    if (next->period_ns != 0) {
      next->due_ns += next->period_ns;
      if (next->due_ns <= clock_.Now()) next->due_ns = clock_.Now() + next->period_ns;
    } else {
      Disarm(next);
    }
    SignalInternal(next);
    if (next->has_group) SignalGroup(next->group);
    Dispatch();
  }
}

}  // namespace host
