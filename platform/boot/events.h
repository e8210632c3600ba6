// Task priority levels, events, event groups and timers of the host boot
// services, on the virtual clock.
//
// Notification functions of signalled events wait in one FIFO queue per TPL
// and run as soon as the current TPL is below their notify TPL, the highest
// TPL first, each at its own TPL. Timers fire when the virtual clock passes
// their due time, in order of due time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/boot/faults.h"
#include "platform/clock.h"
#include "uefi/boot_services.h"

namespace host {

class Events {
 public:
  // The period a periodic timer with a trigger time of 0 uses: one tick of
  // the platform timer.
  static constexpr uint64_t kTimerTickNs = 10'000'000;

  Events(VirtualClock &clock, Faults &faults);
  Events(const Events &) = delete;
  Events &operator=(const Events &) = delete;

  // The boot services.
  EFI_TPL Raise(EFI_TPL new_tpl);
  void Restore(EFI_TPL old_tpl);
  EFI_STATUS Create(UINT32 type, EFI_TPL notify_tpl, EFI_EVENT_NOTIFY notify, const VOID *context,
                    const EFI_GUID *group, EFI_EVENT *event);
  EFI_STATUS SetTimer(EFI_EVENT event, EFI_TIMER_DELAY type, UINT64 trigger_time);
  EFI_STATUS Wait(UINTN count, EFI_EVENT *events, UINTN *index);
  EFI_STATUS Signal(EFI_EVENT event);
  EFI_STATUS Close(EFI_EVENT event);
  EFI_STATUS Check(EFI_EVENT event);

  // Signals every open event of a group (what SignalEvent of one member does).
  void SignalGroup(const EFI_GUID &group);

  // State for tests.
  EFI_TPL Current() const { return tpl_; }
  bool IsOpen(EFI_EVENT event) const;      // created and not closed
  bool IsSignaled(EFI_EVENT event) const;  // signal state of an open event
  bool IsTimerArmed(EFI_EVENT event) const;
  size_t OpenCount() const;
  size_t PendingNotifications() const;     // queued, not yet run
  uint64_t NextTimerDue() const;           // UINT64_MAX when no timer is armed
  uint64_t NotificationsRun() const { return notifications_run_; }

  // Fault hooks and wait control.
  // The next `count` CloseEvent calls return `status` and leave the event open.
  void InjectCloseFailure(EFI_STATUS status, unsigned count = 1);
  // Called by WaitForEvent when none of its events is signalled, before it
  // moves the clock to the next timer: a script or simulated device may
  // produce input here. Returns true when it did something that may have
  // signalled an event.
  void AddIdleHandler(std::function<bool()> handler) { idle_.push_back(std::move(handler)); }
  // The most virtual time one WaitForEvent may spend before the run is
  // declared stuck (a periodic timer that never signals what is waited for).
  void SetWaitLimit(uint64_t ns) { wait_limit_ns_ = ns; }

  // Fires every timer that is due at the current time.
  void FireDueTimers();

  // Internal use by the handle database (protocol notifications).
  struct Event;
  Event *Find(EFI_EVENT event) const;
  void SignalInternal(Event *e);

 private:
  void Queue(Event *e);
  void Dispatch();
  EFI_TPL HighestPending() const;
  void Unqueue(Event *e);
  void Disarm(Event *e);

  VirtualClock &clock_;
  Faults &faults_;
  EFI_TPL tpl_ = TPL_APPLICATION;
  std::vector<std::unique_ptr<Event>> events_;  // every event ever created; closed ones stay as tombstones
  std::unordered_map<const void *, Event *> by_handle_;
  std::vector<Event *> armed_;    // open timers that are set
  std::vector<Event *> grouped_;  // open members of event groups, in creation order
  std::deque<Event *> queue_[TPL_HIGH_LEVEL + 1];
  uint64_t serial_ = 0;
  uint64_t arm_serial_ = 0;
  uint64_t notifications_run_ = 0;
  EFI_STATUS close_failure_ = EFI_SUCCESS;
  unsigned close_failures_left_ = 0;
  std::vector<std::function<bool()>> idle_;
  uint64_t wait_limit_ns_ = 3600ull * 1'000'000'000ull;
};

struct Events::Event {
  uint64_t serial;
  UINT32 type;
  EFI_TPL notify_tpl;
  EFI_EVENT_NOTIFY notify;
  VOID *context;
  bool has_group = false;
  EFI_GUID group{};
  bool closed = false;
  bool signaled = false;
  bool queued = false;
  // Timer state.
  bool armed = false;
  uint64_t due_ns = 0;
  uint64_t period_ns = 0;  // 0 for a relative timer
  uint64_t arm_serial = 0;
};

}  // namespace host
