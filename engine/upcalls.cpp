// The engine's upward calls, each passed on to its owner's registered table.
#include "engine/upcalls.h"

#include <type_traits>

namespace {

// The registered table of each owner (ENGINE_POST_UPCALLS,
// ENGINE_FRONT_END_UPCALLS). Set at the image entry; constant-initialised, so
// no constructor runs for them.
template <typename Table>
constinit const Table *Registered = nullptr;

// Rows without a key or handler: no key is a front-end key.
const FRONT_END_HOTKEY_ROW NoHotkeys[FRONT_END_HOTKEY_COUNT] = {};

// The member Which of its table; null when that table is not registered.
template <typename Table, typename F>
F Member(F Table::*Which) {
  const Table *table = Registered<Table>;
  return table != nullptr ? table->*Which : nullptr;
}

// Calls the member Which with Args; Neutral when there is none.
template <typename Table, typename R, typename... P, typename... A>
R Call(R (*Table::*Which)(P...), std::type_identity_t<R> Neutral, A... Args) {
  R (*routine)(P...) = Member(Which);
  return routine != nullptr ? routine(Args...) : Neutral;
}

// Calls the member Which with Args when there is one.
template <typename Table, typename... P, typename... A>
VOID Run(VOID (*Table::*Which)(P...), A... Args) {
  VOID (*routine)(P...) = Member(Which);
  if (routine != nullptr) routine(Args...);
}

}  // namespace

VOID RegisterEnginePostUpcalls(const ENGINE_POST_UPCALLS *Table) { Registered<ENGINE_POST_UPCALLS> = Table; }
VOID RegisterEngineFrontEndUpcalls(const ENGINE_FRONT_END_UPCALLS *Table) { Registered<ENGINE_FRONT_END_UPCALLS> = Table; }

// The post manager's.
VOID UpcallInitPostScreen() { Run(&ENGINE_POST_UPCALLS::InitPostScreen); }
VOID UpcallPreparePostInput() { Run(&ENGINE_POST_UPCALLS::PreparePostInput); }
EFI_EVENT_NOTIFY UpcallGopWatchNotify() { return Call(&ENGINE_POST_UPCALLS::GopWatchNotify, nullptr); }
VOID UpcallUndoEngineEntryHook() { Run(&ENGINE_POST_UPCALLS::UndoEngineEntryHook); }
VOID UpcallPatchVersionString() { Run(&ENGINE_POST_UPCALLS::PatchVersionString); }
UINT64 UpcallBootFlowNesting() { return Call(&ENGINE_POST_UPCALLS::BootFlowNesting, 0); }
VOID *UpcallPostManagerInterface() { return Call(&ENGINE_POST_UPCALLS::PostManagerInterface, nullptr); }
VOID *UpcallBootLogoInterface() { return Call(&ENGINE_POST_UPCALLS::BootLogoInterface, nullptr); }

BOOLEAN UpcallLoadOptionsListed(BOOLEAN Driver) { return Call(&ENGINE_POST_UPCALLS::LoadOptionsListed, FALSE, Driver); }
UINTN UpcallLoadOptionCount(BOOLEAN Driver) { return Call(&ENGINE_POST_UPCALLS::LoadOptionCount, 0, Driver); }
UINT16 UpcallLoadOptionDisabledMarker(BOOLEAN Driver) { return Call(&ENGINE_POST_UPCALLS::LoadOptionDisabledMarker, 0xFFFF, Driver); }
BOOLEAN UpcallLoadOptionAttributes(BOOLEAN Driver, UINTN Number, UINT32 *Attributes) {
  return Call(&ENGINE_POST_UPCALLS::LoadOptionAttributes, FALSE, Driver, Number, Attributes);
}
VOID UpcallRunBootMenuFlow() { Run(&ENGINE_POST_UPCALLS::RunBootMenuFlow); }

EFI_STATUS UpcallEditOrder(UINT32 Index, const UINT16 *Value, UINT32 *Offset, UINTN *Size, VOID **NewBuffer) {
  return Call(&ENGINE_POST_UPCALLS::EditOrder, EFI_UNSUPPORTED, Index, Value, Offset, Size, NewBuffer);
}
EFI_STATUS UpcallSaveLoadOptionOrder(BOOLEAN Driver, const UINT8 *Order, UINTN Size, UINTN *Written) {
  return Call(&ENGINE_POST_UPCALLS::SaveLoadOptionOrder, EFI_UNSUPPORTED, Driver, Order, Size, Written);
}
VOID UpcallSaveLegacyDevOrder(VARIABLE_CACHE_ENTRY *Slot) { Run(&ENGINE_POST_UPCALLS::SaveLegacyDevOrder, Slot); }
VOID *UpcallArrangeDefaultLegacyDevOrder(const VOID *Default, UINTN Size) {
  return Call(&ENGINE_POST_UPCALLS::ArrangeDefaultLegacyDevOrder, nullptr, Default, Size);
}
VOID UpcallOrderLegacyGroupsByBootOrder(VOID **Buffer, UINTN *Size) { Run(&ENGINE_POST_UPCALLS::OrderLegacyGroupsByBootOrder, Buffer, Size); }
BOOLEAN UpcallShownLegacyGroupNumber(UINT16 *Number) { return Call(&ENGINE_POST_UPCALLS::ShownLegacyGroupNumber, FALSE, Number); }
BOOLEAN UpcallReselectLegacyGroup(UINT16 Number, UINT16 *DeviceCount) {
  return Call(&ENGINE_POST_UPCALLS::ReselectLegacyGroup, FALSE, Number, DeviceCount);
}
EFI_STATUS UpcallAdjacentLegacyDevice(const CONTROL_RECORD *Control, UINT8 Previous, UINT16 *Value) {
  return Call(&ENGINE_POST_UPCALLS::AdjacentLegacyDevice, EFI_UNSUPPORTED, Control, Previous, Value);
}

UINT8 UpcallSuspendPostKeys() { return Call(&ENGINE_POST_UPCALLS::SuspendPostKeys, 0); }
VOID UpcallResumePostKeys(UINT8 EnterSetupRequest) { Run(&ENGINE_POST_UPCALLS::ResumePostKeys, EnterSetupRequest); }
BOOLEAN UpcallRefindShownLegacyGroup() { return Call(&ENGINE_POST_UPCALLS::RefindShownLegacyGroup, FALSE); }

UINT8 UpcallHandleSpecialControl(CONTROL_RECORD *Control) { return Call(&ENGINE_POST_UPCALLS::HandleSpecialControl, 0, Control); }
EFI_STATUS UpcallVerifyHddPassword(const UINT8 *Opcode, const CHAR16 *Text, BOOLEAN Verify) {
  return Call(&ENGINE_POST_UPCALLS::VerifyHddPassword, EFI_UNSUPPORTED, Opcode, Text, Verify);
}
EFI_STATUS UpcallSetHddPassword(CONTROL_RECORD *Control, const CHAR16 *Text) {
  return Call(&ENGINE_POST_UPCALLS::SetHddPassword, EFI_UNSUPPORTED, Control, Text);
}
VOID UpcallRefreshHddSecurityPage() { Run(&ENGINE_POST_UPCALLS::RefreshHddSecurityPage); }
CHAR16 *UpcallDevicePathToStr(const EFI_DEVICE_PATH_PROTOCOL *Path) { return Call(&ENGINE_POST_UPCALLS::DevicePathToStr, nullptr, Path); }

// The front end's.
EFI_STATUS UpcallFrontEndMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  return Call(&ENGINE_FRONT_END_UPCALLS::FrontEndMain, EFI_UNSUPPORTED, ImageHandle, SystemTable);
}
VOID UpcallFrontEndAction(FRONT_END_ACTION Action) { Run(&ENGINE_FRONT_END_UPCALLS::FrontEndAction, Action); }
const FRONT_END_HOTKEY_ROW *UpcallFrontEndHotkeys() {
  const FRONT_END_HOTKEY_ROW *rows = Call(&ENGINE_FRONT_END_UPCALLS::FrontEndHotkeys, nullptr);
  return rows != nullptr ? rows : NoHotkeys;
}
VOID UpcallSelectGopMode1024() { Run(&ENGINE_FRONT_END_UPCALLS::SelectGopMode1024); }

VOID UpcallRebuildDynamicRows() { Run(&ENGINE_FRONT_END_UPCALLS::RebuildDynamicRows); }
VOID UpcallBuildAdvancedPage(UINT16 First, UINT16 End) { Run(&ENGINE_FRONT_END_UPCALLS::BuildAdvancedPage, First, End); }
VOID UpcallOpenAdvancedPage(UINT16 PageIndex) { Run(&ENGINE_FRONT_END_UPCALLS::OpenAdvancedPage, PageIndex); }
VOID UpcallForgetRemovedAdvancedPage(UINT16 PageIndex, UINT16 FormId, UINT64 HiiHandle) {
  Run(&ENGINE_FRONT_END_UPCALLS::ForgetRemovedAdvancedPage, PageIndex, FormId, HiiHandle);
}
