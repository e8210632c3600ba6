#include "firmware/handover/board_pointer.h"

#include "interfaces/board/board_pointer.h"
#include "support/tables.h"
#include "uefi/protocols/simple_pointer.h"

namespace {

BOARD_POINTER_REPORT Report = nullptr;
BOARD_POINTER_END End = nullptr;

// How long the setup runs before the machine powers off (100 ns units).
constexpr UINT64 kSetupShownFor = 5 * 10'000'000ull;

BOARD_POINTER_PROTOCOL Pointer = {};
EFI_SIMPLE_POINTER_PROTOCOL *Mouse = nullptr;
INT32 X = 0, Y = 0;
INT32 Left = 0, Top = 0, Right = 1023, Bottom = 767;
INT32 Buttons = 0;
BOOLEAN Ticked = FALSE;

EFI_STATUS EFIAPI Nothing(BOARD_POINTER_PROTOCOL *) { return EFI_SUCCESS; }
EFI_STATUS EFIAPI SetMode(BOARD_POINTER_PROTOCOL *, UINT32) { return EFI_SUCCESS; }
BOOLEAN EFIAPI NotBusy(BOARD_POINTER_PROTOCOL *) { return FALSE; }

EFI_STATUS EFIAPI SetRange(BOARD_POINTER_PROTOCOL *, INT32 L, INT32 T, UINT32 Width, UINT32 Height) {
  Left = L;
  Top = T;
  Right = L + static_cast<INT32>(Width) - 1;
  Bottom = T + static_cast<INT32>(Height) - 1;
  X = L + static_cast<INT32>(Width / 2);
  Y = T + static_cast<INT32>(Height / 2);
  return EFI_SUCCESS;
}

INT32 Clamp(INT32 V, INT32 Low, INT32 High) { return V < Low ? Low : V > High ? High : V; }

// The mouse's movement since the last read, in whole pixels of its
// resolution.
VOID ReadMouse() {
  if (Mouse == nullptr) return;
  EFI_SIMPLE_POINTER_STATE state = {};
  if (EFI_ERROR(Mouse->GetState(Mouse, &state))) return;
  const INT64 rx = Mouse->Mode != nullptr && Mouse->Mode->ResolutionX != 0 ? static_cast<INT64>(Mouse->Mode->ResolutionX) : 1;
  const INT64 ry = Mouse->Mode != nullptr && Mouse->Mode->ResolutionY != 0 ? static_cast<INT64>(Mouse->Mode->ResolutionY) : 1;
  X = Clamp(X + static_cast<INT32>(state.RelativeMovementX / rx), Left, Right);
  Y = Clamp(Y + static_cast<INT32>(state.RelativeMovementY / ry), Top, Bottom);
  Buttons = state.LeftButton ? BOARD_POINTER_BUTTON_LEFT : state.RightButton ? BOARD_POINTER_BUTTON_RIGHT : 0;
}

EFI_STATUS EFIAPI GetPosition(BOARD_POINTER_PROTOCOL *, INT32 *OutX, INT32 *OutY, INT32 *OutZ) {
  if (OutX == nullptr || OutY == nullptr) return EFI_INVALID_PARAMETER;
  ReadMouse();
  *OutX = X;
  *OutY = Y;
  if (OutZ != nullptr) *OutZ = 0;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetButtons(BOARD_POINTER_PROTOCOL *, INT32 *Code) {
  if (Code == nullptr) return EFI_INVALID_PARAMETER;
  *Code = Buttons;
  return EFI_SUCCESS;
}

VOID EFIAPI ShownLongEnough(EFI_EVENT, VOID *) { End(); }

EFI_STATUS EFIAPI LoopTick(VOID *) {
  if (Ticked) return EFI_SUCCESS;
  Ticked = TRUE;
  Report(u"board pointer: the setup's main loop runs");
  if (End == nullptr) return EFI_SUCCESS;
  EFI_EVENT timer = nullptr;
  if (EFI_ERROR(gSupportBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, ShownLongEnough, nullptr, &timer)) ||
      EFI_ERROR(gSupportBS->SetTimer(timer, TimerRelative, kSetupShownFor)))
    Report(u"board pointer: no timer to end the run");
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS InstallBoardPointer(BOARD_POINTER_REPORT ReportLine, BOARD_POINTER_END EndRun) {
  Report = ReportLine;
  End = EndRun;
  VOID *mouse = nullptr;
  if (!EFI_ERROR(gSupportBS->LocateProtocol(&EFI_SIMPLE_POINTER_PROTOCOL_GUID, nullptr, &mouse))) Mouse = static_cast<EFI_SIMPLE_POINTER_PROTOCOL *>(mouse);
  Pointer.Release = Nothing;
  Pointer.Refresh = Nothing;
  Pointer.SetRange = SetRange;
  Pointer.Resume = Nothing;
  Pointer.Suspend = Nothing;
  Pointer.GetPosition = GetPosition;
  Pointer.SetPointerMode = SetMode;
  Pointer.GetButtons = GetButtons;
  Pointer.Hide = Nothing;
  Pointer.SetInputMode = SetMode;
  Pointer.IsBusy = NotBusy;
  Pointer.LoopTick = LoopTick;
  EFI_HANDLE handle = nullptr;
  EFI_GUID guid = BOARD_POINTER_PROTOCOL_GUID;
  return gSupportBS->InstallProtocolInterface(&handle, &guid, EFI_NATIVE_INTERFACE, &Pointer);
}
