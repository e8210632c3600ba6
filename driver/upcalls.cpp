// The engine's upward calls (engine/upcalls.h), each passed on to its owner.
#include "engine/upcalls.h"

#include "engine/setup_data.h"
#include "post/boot_flow.h"
#include "post/boot_logo.h"
#include "post/boot_menu.h"
#include "post/drive_names.h"
#include "post/legacy_boot.h"
#include "post/order_controls.h"
#include "post/boot_options.h"
#include "post/hdd_security.h"
#include "post/option_order_save.h"
#include "post/post_manager.h"
#include "post/post_keys.h"
#include "post/post_screen.h"
#include "post/special_controls.h"
#include "gui/pages/front_end_main.h"

VOID UpcallInitPostScreen() { InitPostScreen(); }
VOID UpcallPreparePostInput() { PreparePostInput(); }
EFI_EVENT_NOTIFY UpcallGopWatchNotify() { return OnGopInstalled; }
VOID UpcallPatchVersionString() { PatchVersionString(); }
UINT64 UpcallBootFlowNesting() { return BootFlowNesting; }
VOID UpcallUndoEngineEntryHook() { UninstallPostKeyServices(); }

EFI_STATUS UpcallVerifyHddPassword(const UINT8 *Opcode, const CHAR16 *Text, BOOLEAN Verify) { return VerifyHddPassword(Opcode, Text, Verify); }
EFI_STATUS UpcallSetHddPassword(CONTROL_RECORD *Control, const CHAR16 *Text) { return SetHddPassword(Control, Text); }
VOID UpcallRefreshHddSecurityPage() { RefreshHddSecurityPage(); }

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

VOID UpcallRunBootMenuFlow() { RunTextBootMenuFlow(); }

EFI_STATUS UpcallEditOrder(UINT32 Index, const UINT16 *Value, UINT32 *Offset, UINTN *Size, VOID **NewBuffer) {
  switch (Index) {
    case VAR_INDEX_BOOT_ORDER:
      return EditBootOrder(Value, Offset, *Size, NewBuffer);
    case VAR_INDEX_DRIVER_ORDER:
      return EditDriverOrder(Value, Offset, *Size, NewBuffer);
    case VAR_INDEX_LEGACY_DEV_ORDER:
      return EditLegacyDevOrder(Value, Offset, Size, NewBuffer);
    default:
      return EFI_INVALID_PARAMETER;
  }
}

EFI_STATUS UpcallSaveLoadOptionOrder(BOOLEAN Driver, const UINT8 *Order, UINTN Size, UINTN *Written) {
  return SaveLoadOptionOrder(Driver, Order, Size, Written);
}

VOID UpcallSaveLegacyDevOrder(VARIABLE_CACHE_ENTRY *Slot) { SaveLegacyDevOrder(Slot); }
VOID *UpcallArrangeDefaultLegacyDevOrder(const VOID *Default, UINTN Size) { return ArrangeDefaultLegacyDevOrder(Default, Size); }

UINT8 UpcallSuspendPostKeys() {
  const UINT8 request = EnterSetupRequest;
  StopPostKeyTimer();
  return request;
}
VOID UpcallResumePostKeys(UINT8 Request) { EnterSetupRequest = Request; }

// No setup page shows a legacy device group yet: no group is shown.
BOOLEAN UpcallRefindShownLegacyGroup() { return FALSE; }

EFI_STATUS UpcallFrontEndMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) { return FrontEndMain(ImageHandle, SystemTable); }
VOID UpcallFrontEndAction(FRONT_END_ACTION Action) { FrontEndAction(Action); }
VOID UpcallSelectGopMode1024() { SelectGopMode1024(); }

UINT8 UpcallHandleSpecialControl(CONTROL_RECORD *Control) { return HandleSpecialControl(Control); }
CHAR16 *UpcallDevicePathToStr(const EFI_DEVICE_PATH_PROTOCOL *Path) { return DevicePathToStr(Path); }

// The graphical front end keeps no open pages of the engine's form sets
// yet: nothing to rebuild, reopen or drop.
VOID UpcallRebuildDynamicRows() {}
VOID UpcallBuildAdvancedPage(UINT16 First, UINT16 End) {}
VOID UpcallOpenAdvancedPage(UINT16 PageIndex) {}
VOID UpcallForgetRemovedAdvancedPage(UINT16 PageIndex, UINT16 FormId, UINT64 HiiHandle) {}
