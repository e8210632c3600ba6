// A small reference-counted notifier that reports to the control that made
// it: the button-like controls keep one for their activation, the switch one
// for a new value. The control makes it with one reference and releases that
// reference in its destructor.
#pragma once

#include "gui/framework/controls/control.h"

class CControlNotifier : public HeapObject {
 public:
  typedef VOID (*REPORT)(CControl *Control, UINT32 Value);

  CControlNotifier(CControl *Owner, REPORT Report) : Owner_(Owner), Report_(Report) {}
  CControlNotifier(const CControlNotifier &) = delete;
  CControlNotifier &operator=(const CControlNotifier &) = delete;

  VOID AddRef() { ++RefCount; }
  VOID Release() {
    if (--RefCount == 0) delete this;
  }
  VOID Notify(UINT32 Value) {
    if (Owner_ != nullptr && Report_ != nullptr) Report_(Owner_, Value);
  }
  // The owner is gone while others still hold the notifier: it reports to
  // nobody from now on.
  VOID Disarm() { Owner_ = nullptr; }

  INT32 RefCount = 1;

 private:
  CControl *Owner_;
  REPORT Report_;
};
