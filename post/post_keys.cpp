#include "post/post_keys.h"

#include "engine/engine_globals.h"
#include "engine/hooks.h"

EFI_EVENT PostKeyTimerEvent = nullptr;

namespace {

constexpr UINT64 POST_KEY_PERIOD = 5000000;  // 0.5 s in 100 ns units

VOID EFIAPI OnPostKeyTimer(EFI_EVENT Event, VOID *Context) { RunPollPostKeysHook(Event, Context); }

}  // namespace

EFI_STATUS StartPostKeyTimer() {
  if (PostKeyTimerEvent != nullptr) return EFI_SUCCESS;
  EFI_EVENT event = nullptr;
  EFI_STATUS status = gEngineBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnPostKeyTimer, nullptr, &event);
  if (EFI_ERROR(status)) return status;
  status = gEngineBS->SetTimer(event, TimerPeriodic, POST_KEY_PERIOD);
  if (EFI_ERROR(status)) {
    gEngineBS->CloseEvent(event);
    return status;
  }
  PostKeyTimerEvent = event;
  return EFI_SUCCESS;
}

VOID StopPostKeyTimer() {
  if (PostKeyTimerEvent == nullptr) return;
  gEngineBS->CloseEvent(PostKeyTimerEvent);
  PostKeyTimerEvent = nullptr;
}
