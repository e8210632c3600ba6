// The front end's timer manager: two banks of countdown timers in ticks of
// 100 ms (bank 1 calls a widget's OnTimer, bank 2 an object's first
// operation). The time base is in front_end_clock.h.
#pragma once

#include "gui/framework/front_end_clock.h"
#include "gui/framework/input_manager.h"
#include "support/hardware.h"

class CWidget;

// A bank-2 object: operation 0 takes no argument.
class CTimerObject {
 public:
  virtual VOID OnTimerTick() = 0;

 protected:
  ~CTimerObject() = default;
};

#define TIMER_BANK_SIZE 64
#define TIMER_BANK2_FLAG 0x80000000u
#define TIMER_NONE 0xFFFFFFFFu

struct WIDGET_TIMER {
  UINT8 Active;
  CWidget *Widget;
  UINT32 Reload;   // ticks
  UINT32 Counter;  // ticks
  UINT32 Argument;
};

struct OBJECT_TIMER {
  UINT8 Active;
  CTimerObject *Object;
  UINT32 Reload;
  UINT32 Counter;
};

class CTimerManager final : public HeapObject, public CIntervalObject {
 public:
  CTimerManager();
  // The tick, every 100 ms.
  VOID OnInterval() override { OnTimerTick(); }
  VOID OnTimerTick();

  // The first inactive bank-2 entry; its handle (index + 0x80000000), or -1
  // when all 64 are active. A reload of 0 is taken as 1.
  UINT32 AddTimer(CTimerObject *Object, UINT32 Reload);
  // The first inactive bank-1 entry for Widget; its index, or -1.
  UINT32 AddWidgetTimer(CWidget *Widget, UINT32 Reload, UINT32 Argument);
  // Releases a handle of either bank; handles naming no entry are ignored.
  VOID ReleaseTimer(UINT32 Handle);

  WIDGET_TIMER Bank1[TIMER_BANK_SIZE];
  OBJECT_TIMER Bank2[TIMER_BANK_SIZE];
  INT32 InputTimerPosition = -1;
};

CTimerManager *GetTimerManager();
VOID FreeTimerManager();
