#include "gui/framework/timer.h"

#include "gui/framework/widget.h"

namespace {
CTimerManager *gTimerManager = nullptr;
}  // namespace

CTimerManager::CTimerManager() {
  for (WIDGET_TIMER &t : Bank1) t = {0, nullptr, 0, 0, 0};
  for (OBJECT_TIMER &t : Bank2) t = {0, nullptr, 0, 0};
  CInputManager *input = GetInputManager();
  // Without a free interval timer the manager never ticks.
  InputTimerPosition = input != nullptr ? input->AddIntervalTimer(this, 100) : -1;
}

VOID CTimerManager::OnTimerTick() {
  for (WIDGET_TIMER &t : Bank1) {
    if (!t.Active) continue;
    if (t.Counter > 0) --t.Counter;
    if (t.Counter == 0) {
      t.Counter = t.Reload;
      if (t.Widget != nullptr) t.Widget->OnTimer(t.Argument);
    }
  }
  for (OBJECT_TIMER &t : Bank2) {
    if (!t.Active) continue;
    if (t.Counter > 0) --t.Counter;
    if (t.Counter == 0) {
      t.Counter = t.Reload;
      if (t.Object != nullptr) t.Object->OnTimerTick();
    }
  }
}

UINT32 CTimerManager::AddTimer(CTimerObject *Object, UINT32 Reload) {
  if (Reload == 0) Reload = 1;
  for (UINT32 i = 0; i < TIMER_BANK_SIZE; ++i) {
    if (!Bank2[i].Active) {
      Bank2[i] = {1, Object, Reload, Reload};
      return i + TIMER_BANK2_FLAG;
    }
  }
  return TIMER_NONE;
}

UINT32 CTimerManager::AddWidgetTimer(CWidget *Widget, UINT32 Reload, UINT32 Argument) {
  if (Reload == 0) Reload = 1;
  for (UINT32 i = 0; i < TIMER_BANK_SIZE; ++i) {
    if (!Bank1[i].Active) {
      Bank1[i] = {1, Widget, Reload, Reload, Argument};
      return i;
    }
  }
  return TIMER_NONE;
}

VOID CTimerManager::ReleaseTimer(UINT32 Handle) {
  UINT32 index = Handle & ~TIMER_BANK2_FLAG;
  if (index >= TIMER_BANK_SIZE) return;
  if ((Handle & TIMER_BANK2_FLAG) != 0)
    Bank2[index].Active = 0;
  else
    Bank1[index].Active = 0;
}

CTimerManager *GetTimerManager() {
  if (gTimerManager == nullptr) gTimerManager = new CTimerManager();
  return gTimerManager;
}

VOID FreeTimerManager() {
  if (gTimerManager == nullptr) return;
  CInputManager *input = GetInputManager();
  if (input != nullptr) input->RemoveIntervalTimer(gTimerManager->InputTimerPosition);
  delete gTimerManager;
  gTimerManager = nullptr;
}
