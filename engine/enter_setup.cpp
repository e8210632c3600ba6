#include "engine/enter_setup.h"

#include "engine/engine_globals.h"
#include "post/post_keys.h"
#include "post/post_screen.h"

UINT8 SetupActive = 0;

namespace {

// The graphical front end is not part of the driver yet: a stay in setup
// shows nothing and returns at once.
EFI_STATUS RunFrontEnd(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) { return EFI_SUCCESS; }

}  // namespace

EFI_STATUS EnterSetup() {
  if (PostTimeoutEvent != nullptr) {
    gEngineBS->SetTimer(PostTimeoutEvent, TimerCancel, 0);
    gEngineBS->CloseEvent(PostTimeoutEvent);
    PostTimeoutEvent = nullptr;
  }
  SetupActive = 1;
  PatchVersionString();
  EFI_STATUS status = RunFrontEnd(gEngineImageHandle, gEngineST);
  SetupActive = 0;
  return status;
}

// The version line keeps the text of the package until the version record
// is read.
VOID UpdateVersionStrings() {}
