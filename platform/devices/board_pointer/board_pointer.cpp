/*
 * Acts as a pointer device for code that polls it through a table of C function pointers. The
 * constructor fills that table, and its functions find their object through the owner stored with
 * it. Script calls change the position at once, but turn button and wheel input into a queue of
 * codes that GetButtons hands out one per call. Install also makes the object the receiver of loop
 * ticks, which arrive without a usable reference to it.
 */
#include "platform/devices/board_pointer/board_pointer.h"

#include <string>

namespace host {

namespace {

using Self = BoundProtocol<BOARD_POINTER_PROTOCOL, BoardPointer>;

EFI_STATUS EFIAPI GetPositionFn(BOARD_POINTER_PROTOCOL *This, INT32 *x, INT32 *y, INT32 *z) { return Self::From(This).GetPosition(x, y, z); }
EFI_STATUS EFIAPI GetButtonsFn(BOARD_POINTER_PROTOCOL *This, INT32 *code) { return Self::From(This).GetButtons(code); }
// The pointer device object that the front end passes holds no way back to
// this object, so the calls are counted through the one installed pointer.
BoardPointer *g_ticked = nullptr;
// Ticks that come before an Install, or after the receiving object is gone, are accepted and
// dropped.
EFI_STATUS EFIAPI LoopTickFn(VOID *) {
  if (g_ticked != nullptr) g_ticked->LoopTick();
  return EFI_SUCCESS;
}
// Every reserved slot: the callee ignores whatever arguments it is given.
EFI_STATUS EFIAPI ReservedFn() { return EFI_UNSUPPORTED; }
// The named calls without results of their own are recorded.
EFI_STATUS EFIAPI ReleaseFn(BOARD_POINTER_PROTOCOL *This) { return Self::From(This).Record("release"); }
EFI_STATUS EFIAPI RefreshFn(BOARD_POINTER_PROTOCOL *This) { return Self::From(This).Record("refresh"); }
EFI_STATUS EFIAPI ResumeFn(BOARD_POINTER_PROTOCOL *This) { return Self::From(This).Record("resume"); }
EFI_STATUS EFIAPI SuspendFn(BOARD_POINTER_PROTOCOL *This) { return Self::From(This).Record("suspend"); }
EFI_STATUS EFIAPI HideFn(BOARD_POINTER_PROTOCOL *This) { return Self::From(This).Record("hide"); }
EFI_STATUS EFIAPI SetRangeFn(BOARD_POINTER_PROTOCOL *This, INT32 Left, INT32 Top, UINT32 Width, UINT32 Height) {
  return Self::From(This).Record("range " + std::to_string(Left) + " " + std::to_string(Top) + " " + std::to_string(Width) + " " +
                                 std::to_string(Height));
}
EFI_STATUS EFIAPI SetPointerModeFn(BOARD_POINTER_PROTOCOL *This, UINT32 Mode) {
  return Self::From(This).Record("pointer-mode " + std::to_string(Mode));
}
EFI_STATUS EFIAPI SetInputModeFn(BOARD_POINTER_PROTOCOL *This, UINT32 Mode) {
  return Self::From(This).Record("input-mode " + std::to_string(Mode));
}
BOOLEAN EFIAPI IsBusyFn(BOARD_POINTER_PROTOCOL *) { return FALSE; }

}  // namespace

BoardPointer::BoardPointer() {
  bound_.owner = this;
  VOID *reserved = reinterpret_cast<VOID *>(&ReservedFn);
  bound_.proto.Reserved5 = reserved;
  bound_.proto.Reserved7 = reserved;
  for (VOID *&slot : bound_.proto.Reserved10) slot = reserved;
  for (VOID *&slot : bound_.proto.Reserved13) slot = reserved;
  for (VOID *&slot : bound_.proto.Reserved17) slot = reserved;
  bound_.proto.Release = ReleaseFn;
  bound_.proto.Refresh = RefreshFn;
  bound_.proto.SetRange = SetRangeFn;
  bound_.proto.Resume = ResumeFn;
  bound_.proto.Suspend = SuspendFn;
  bound_.proto.SetPointerMode = SetPointerModeFn;
  bound_.proto.Hide = HideFn;
  bound_.proto.SetInputMode = SetInputModeFn;
  bound_.proto.IsBusy = IsBusyFn;
  bound_.proto.GetPosition = GetPositionFn;
  bound_.proto.GetButtons = GetButtonsFn;
  bound_.proto.LoopTick = LoopTickFn;
}

BoardPointer::~BoardPointer() {
  // Another object's later Install may have taken over the ticks, so the pointer is cleared just
  // when it still names this one.
  if (g_ticked == this) g_ticked = nullptr;
}

EFI_STATUS BoardPointer::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  // With several objects, the one whose Install ran last counts the ticks.
  g_ticked = this;
  return install_.Install(bs, handle, {{&BOARD_POINTER_PROTOCOL_GUID, Protocol()}});
}

void BoardPointer::MoveTo(INT32 x, INT32 y) {
  x_ = x;
  y_ = y;
}

// One code stands for all held buttons, so a press can be hidden: with left held, pressing right
// still gives the left code, and the right code appears when left is released.
INT32 BoardPointer::HeldCode() const {
  if (held_[kLeft]) return BOARD_POINTER_BUTTON_LEFT;
  if (held_[kRight]) return BOARD_POINTER_BUTTON_RIGHT;
  if (held_[kThird]) return BOARD_POINTER_BUTTON_THIRD;
  return 0;
}

void BoardPointer::Queue(INT32 code) {
  // Compares with the code the reader will have seen last by then: the newest pending one, or
  // code_ when nothing is pending. Pressing a button that is already down therefore adds nothing.
  INT32 last = pending_.empty() ? code_ : pending_.back();
  if (code != last) pending_.push_back(code);
}

void BoardPointer::SetButton(Button button, bool down) {
  held_[button] = down;
  Queue(HeldCode());
}

void BoardPointer::Click(Button button) {
  SetButton(button, true);
  SetButton(button, false);
}

void BoardPointer::Wheel(INT32 notches) {
  INT32 code = notches > 0 ? BOARD_POINTER_WHEEL_UP : BOARD_POINTER_WHEEL_DOWN;
  // Each notch is followed by the held code so that notches in a row read as separate events:
  // Wheel(2) with nothing held queues up, 0, up, 0. The counter steps towards notches from 0 in
  // either direction, so Wheel(-1) queues down, 0 and Wheel(0) queues nothing.
  for (INT32 i = 0; i != notches; i += notches > 0 ? 1 : -1) {
    pending_.push_back(code);
    pending_.push_back(HeldCode());
  }
}

EFI_STATUS BoardPointer::GetPosition(INT32 *x, INT32 *y, INT32 *z) {
  if (x == nullptr || y == nullptr) return EFI_INVALID_PARAMETER;
  *x = x_;
  *y = y_;
  // z is optional and reads as 0; wheel movement arrives through the button codes instead.
  if (z != nullptr) *z = 0;
  return EFI_SUCCESS;
}

EFI_STATUS BoardPointer::GetButtons(INT32 *code) {
  if (code == nullptr) return EFI_INVALID_PARAMETER;
  // Once the queue is empty the last code is reported again, so a held button stays held for the
  // reader. After Click(kLeft) on an idle device the reads give left, 0, 0.
  if (!pending_.empty()) {
    code_ = pending_.front();
    pending_.pop_front();
  }
  *code = code_;
  return EFI_SUCCESS;
}

}  // namespace host
