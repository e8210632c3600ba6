// The engine's upward calls (engine/upcalls.h), each passed on to its owner.
#include "engine/upcalls.h"

#include "post/boot_logo.h"
#include "post/boot_options.h"
#include "post/hdd_security.h"
#include "post/option_order_save.h"
#include "post/post_manager.h"
#include "post/post_screen.h"

VOID UpcallInitPostScreen() { InitPostScreen(); }
VOID UpcallPreparePostInput() { PreparePostInput(); }
EFI_EVENT_NOTIFY UpcallGopWatchNotify() { return OnGopInstalled; }
VOID UpcallPatchVersionString() { PatchVersionString(); }
VOID UpcallUndoEngineEntryHook() { UninstallPostKeyServices(); }

VOID *UpcallPostManagerInterface() { return &PostManagerProtocol; }
VOID *UpcallBootLogoInterface() { return &BootLogoProtocol; }

BOOLEAN UpcallLoadOptionsListed(BOOLEAN Driver) { return (Driver ? DriverOptionList : BootOptionList) != nullptr; }
UINTN UpcallLoadOptionCount(BOOLEAN Driver) { return Driver ? DriverOptionCount : BootOptionCount; }
UINT16 UpcallLoadOptionDisabledMarker(BOOLEAN Driver) { return Driver ? DriverDisabledMarker : BootDisabledMarker; }

BOOLEAN UpcallLoadOptionAttributes(BOOLEAN Driver, UINTN Number, UINT32 *Attributes) {
  BOOT_OPTION *option = Driver ? FindDriverOption(Number) : FindBootOption(Number);
  if (option == nullptr) return FALSE;
  *Attributes = option->Attributes;
  return TRUE;
}

EFI_STATUS UpcallSaveLoadOptionOrder(BOOLEAN Driver, const UINT8 *Order, UINTN Size, UINTN *Written) {
  return SaveLoadOptionOrder(Driver, Order, Size, Written);
}
