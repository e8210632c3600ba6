// The engine's upward calls (engine/upcalls.h): the post manager's table and
// the front end's, each filled with its owner's routines and registered at the
// image entry.
#include "driver/upcalls.h"

#include "engine/store/setup_data.h"
#include "post/boot/boot_flow.h"
#include "post/screen/boot_logo.h"
#include "post/boot/boot_menu.h"
#include "post/boot/drive_names.h"
#include "post/boot/legacy_boot.h"
#include "post/boot/order_controls.h"
#include "post/boot/boot_options.h"
#include "post/services/hdd_security.h"
#include "post/boot/option_order_save.h"
#include "post/services/post_manager.h"
#include "post/services/post_keys.h"
#include "post/screen/post_screen.h"
#include "post/boot/special_controls.h"
#include "gui/pages/modes/advanced_mode.h"
#include "gui/pages/engine/engine_rows.h"
#include "gui/pages/front_end_main.h"
#include "gui/pages/features/hotkeys.h"

namespace {

// The calls whose owner has no routine of the same form.
EFI_EVENT_NOTIFY GopWatchNotify() { return OnGopInstalled; }
UINT64 BootFlowNestingNow() { return BootFlowNesting; }

VOID *PostManagerInterface() { return &PostManagerProtocol; }
VOID *BootLogoInterface() { return &BootLogoProtocol; }

BOOLEAN LoadOptionsListed(BOOLEAN Driver) { return (Driver ? DriverOptionList : BootOptionList) != nullptr; }
UINTN LoadOptionCount(BOOLEAN Driver) { return Driver ? DriverOptionCount : BootOptionCount; }
UINT16 LoadOptionDisabledMarker(BOOLEAN Driver) { return Driver ? DriverDisabledMarker : BootDisabledMarker; }

BOOLEAN LoadOptionAttributes(BOOLEAN Driver, UINTN Number, UINT32 *Attributes) {
  BOOT_OPTION *option = Driver ? FindDriverOption(Number) : FindBootOption(Number);
  if (option == nullptr) return FALSE;
  *Attributes = option->Attributes;
  return TRUE;
}

EFI_STATUS EditOrder(UINT32 Index, const UINT16 *Value, UINT32 *Offset, UINTN *Size, VOID **NewBuffer) {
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

UINT8 SuspendPostKeys() {
  const UINT8 request = EnterSetupRequest;
  StopPostKeyTimer();
  return request;
}
VOID ResumePostKeys(UINT8 Request) { EnterSetupRequest = Request; }

// No setup page shows a legacy device group yet: no group is shown.
BOOLEAN RefindShownLegacyGroup() { return FALSE; }

const FRONT_END_HOTKEY_ROW *FrontEndHotkeys() { return FrontEndHotkey; }

}  // namespace

constinit const ENGINE_POST_UPCALLS DriverPostUpcalls = {
    .InitPostScreen = InitPostScreen,
    .PreparePostInput = PreparePostInput,
    .GopWatchNotify = GopWatchNotify,
    .UndoEngineEntryHook = UninstallPostKeyServices,
    .PatchVersionString = PatchVersionString,
    .BootFlowNesting = BootFlowNestingNow,
    .PostManagerInterface = PostManagerInterface,
    .BootLogoInterface = BootLogoInterface,
    .LoadOptionsListed = LoadOptionsListed,
    .LoadOptionCount = LoadOptionCount,
    .LoadOptionDisabledMarker = LoadOptionDisabledMarker,
    .LoadOptionAttributes = LoadOptionAttributes,
    .RunBootMenuFlow = RunTextBootMenuFlow,
    .EditOrder = EditOrder,
    .SaveLoadOptionOrder = SaveLoadOptionOrder,
    .SaveLegacyDevOrder = SaveLegacyDevOrder,
    .ArrangeDefaultLegacyDevOrder = ArrangeDefaultLegacyDevOrder,
    .OrderLegacyGroupsByBootOrder = OrderLegacyGroupsByBootOrder,
    .ShownLegacyGroupNumber = ShownLegacyGroupNumber,
    .ReselectLegacyGroup = ReselectLegacyGroup,
    .AdjacentLegacyDevice = GetAdjacentLegacyDevice,
    .SuspendPostKeys = SuspendPostKeys,
    .ResumePostKeys = ResumePostKeys,
    .RefindShownLegacyGroup = RefindShownLegacyGroup,
    .HandleSpecialControl = HandleSpecialControl,
    .VerifyHddPassword = VerifyHddPassword,
    .SetHddPassword = SetHddPassword,
    .RefreshHddSecurityPage = RefreshHddSecurityPage,
    .DevicePathToStr = DevicePathToStr,
};

constinit const ENGINE_FRONT_END_UPCALLS DriverFrontEndUpcalls = {
    .FrontEndMain = FrontEndMain,
    .FrontEndAction = FrontEndAction,
    .FrontEndHotkeys = FrontEndHotkeys,
    .SelectGopMode1024 = SelectGopMode1024,
    .RebuildDynamicRows = RebuildDynamicRows,
    .BuildAdvancedPage = BuildAdvancedPage,
    .OpenAdvancedPage = OpenAdvancedPage,
    .ForgetRemovedAdvancedPage = ForgetRemovedAdvancedPage,
};

VOID RegisterDriverUpcalls() {
  RegisterEnginePostUpcalls(&DriverPostUpcalls);
  RegisterEngineFrontEndUpcalls(&DriverFrontEndUpcalls);
}
