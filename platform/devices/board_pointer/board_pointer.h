// host::BoardPointer: the board's pointer device behind BOARD_POINTER_PROTOCOL,
// fed by a script (move, click, wheel) or a window's mouse. The position is
// read as set; button changes queue up so that every press, release and
// wheel notch is seen by one read of the button member, however quickly
// they came. The set-up members are recorded; the reserved slots answer
// EFI_UNSUPPORTED, so a call of one never lands nowhere.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "platform/console/protocol_binding.h"
#include "interfaces/board/board_pointer.h"

namespace host {

class BoardPointer : public InstallableObject {
 public:
  enum Button { kLeft, kRight, kThird };

  BoardPointer();
  ~BoardPointer() override;
  BoardPointer(const BoardPointer &) = delete;
  BoardPointer &operator=(const BoardPointer &) = delete;

  BOARD_POINTER_PROTOCOL *Protocol() { return &bound_.proto; }
  // Installs the protocol on *handle (a new handle when it is null).
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);

  // What the user does.
  void MoveTo(INT32 x, INT32 y);
  void SetButton(Button button, bool down);
  void Click(Button button);  // a press and a release
  void Wheel(INT32 notches);  // positive: away from the user (up)

  INT32 X() const { return x_; }
  INT32 Y() const { return y_; }
  // Button codes not read yet, oldest first.
  const std::deque<INT32> &PendingCodes() const { return pending_; }
  uint64_t LoopTicks() const { return loop_ticks_; }

  // The services.
  EFI_STATUS GetPosition(INT32 *x, INT32 *y, INT32 *z);
  EFI_STATUS GetButtons(INT32 *code);
  void LoopTick() { ++loop_ticks_; }
  // The calls of the members that set the device up or down, in order:
  // "release", "refresh", "range L T W H", "resume", "suspend",
  // "pointer-mode N", "hide", "input-mode N" ("refresh" is not kept, it
  // comes with every read).
  EFI_STATUS Record(const std::string &call) {
    if (call != "refresh") calls_.push_back(call);
    return EFI_SUCCESS;
  }
  const std::vector<std::string> &Calls() const { return calls_; }

 private:
  // The code of what is held now (left before right before the third button).
  INT32 HeldCode() const;
  void Queue(INT32 code);

  BoundProtocol<BOARD_POINTER_PROTOCOL, BoardPointer> bound_;
  INT32 x_ = 0, y_ = 0;
  bool held_[3] = {false, false, false};
  INT32 code_ = 0;             // the code the last read reported
  std::deque<INT32> pending_;  // codes still to report
  uint64_t loop_ticks_ = 0;
  std::vector<std::string> calls_;
};

}  // namespace host
