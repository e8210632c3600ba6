// The small reference-counted object through which the clickable controls
// report an activation: its notify runs the control's report routine.
#pragma once

#include "gui/framework/observer.h"

class CControl;

typedef VOID (*ACTIVATION_HANDLER)(CControl *Control);

class CActivationNotifier final : public HeapObject, public CWidgetObserver {
 public:
  CActivationNotifier(CControl *Target, ACTIVATION_HANDLER Handler) : Target_(Target), Handler_(Handler) {}
  CActivationNotifier(const CActivationNotifier &) = delete;
  CActivationNotifier &operator=(const CActivationNotifier &) = delete;

  VOID AddRef() override { ++RefCount; }
  // The last reference frees the notifier.
  VOID Release() override {
    if (--RefCount == 0) delete this;
  }
  VOID Notify() override {
    if (Handler_ != nullptr && Target_ != nullptr) Handler_(Target_);
  }

  INT32 RefCount = 1;

 private:
  ~CActivationNotifier() = default;

  CControl *Target_;
  ACTIVATION_HANDLER Handler_;
};
