// The interfaces that widgets, the schedulers and their clients meet through.
#pragma once

#include "gfx/port/heap.h"

// An object told about a widget's changes (the deferred calls are the ones in
// use): take a reference, drop a reference, notify.
class CWidgetObserver {
 public:
  virtual VOID AddRef() = 0;
  virtual VOID Release() = 0;
  virtual VOID Notify() = 0;

 protected:
  ~CWidgetObserver() = default;
};

// Observer events; an observer is told when its mask shares a bit with one.
enum : UINT32 {
  WIDGET_EVENT_X = 1,
  WIDGET_EVENT_Y = 2,
  WIDGET_EVENT_WIDTH = 4,
  WIDGET_EVENT_HEIGHT = 8,
  WIDGET_EVENT_CONTENT = 16,
  WIDGET_EVENT_FRONT = 17,
  WIDGET_EVENT_LAYOUT = 18,
};

// The shared empty operation of the operation tables.
inline VOID EmptyMethod() {}
