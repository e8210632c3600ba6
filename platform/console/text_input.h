// host::TextInput: one keyboard offering Simple Text Input and Simple Text
// Input Ex, fed from a script of keys. A scripted key arrives when the virtual
// clock reaches its time; from then on it waits in the keyboard's buffer, the
// wait events (WaitForKey, WaitForKeyEx) are signalled when checked, and the
// key-notify functions registered for it have been called.
#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/console/protocol_binding.h"
#include "uefi/protocols/simple_text_in.h"

namespace host {

struct TextInputReset {
  bool ex;  // through Input Ex
  bool extended_verification;
};

class TextInput : public InstallableObject {
 public:
  explicit TextInput(VirtualClock &clock);
  ~TextInput() override;
  TextInput(const TextInput &) = delete;
  TextInput &operator=(const TextInput &) = delete;

  EFI_SIMPLE_TEXT_INPUT_PROTOCOL *Protocol() { return &in_.proto; }
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *ProtocolEx() { return &in_ex_.proto; }
  // Creates the two wait events through `bs` and installs both protocols
  // (and the device path) on *handle.
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);
  // Uninstalls them and closes the events.
  EFI_STATUS Uninstall() override;

  // The script. A key whose time is not later than the clock's arrives at once.
  void PushKey(const EFI_KEY_DATA &key, uint64_t at_ns = 0);
  void PushKey(UINT16 scan_code, CHAR16 unicode_char, uint64_t at_ns = 0, UINT32 shift_state = 0,
               UINT8 toggle_state = 0);
  // One key per character, all at the same time.
  void PushText(std::u16string_view text, uint64_t at_ns = 0);
  size_t Buffered();                           // arrived and not read
  size_t Scheduled() const { return script_.size(); }  // not arrived yet
  // The virtual time of the next scripted key (UINT64_MAX when none).
  uint64_t NextArrival() const;
  // For a WaitForEvent with nothing signalled (the boot services' idle
  // handler): when no key waits and the next scripted key is due no later
  // than `not_after` (the next timer's due time), moves the clock to it and
  // returns true; otherwise changes nothing and returns false.
  //   platform.events().AddIdleHandler(
  //       [&] { return keyboard.AdvanceToNextKey(platform.events().NextTimerDue()); });
  bool AdvanceToNextKey(uint64_t not_after = UINT64_MAX);
  // Virtual time a read that finds no key takes (0 by default). Firmware that
  // polls the keyboard in a loop sees time pass as it would on hardware; with
  // 0 such a loop would never reach its time-out on the host.
  void SetEmptyReadCost(uint64_t ns) { empty_read_cost_ns_ = ns; }

  const std::vector<TextInputReset> &Resets() const { return resets_; }
  const std::vector<EFI_KEY_TOGGLE_STATE> &SetStateCalls() const { return set_state_calls_; }
  EFI_KEY_TOGGLE_STATE ToggleState() const { return toggle_state_; }
  size_t NotifyCount() const { return notifies_.size(); }

  // The services.
  EFI_STATUS Reset(bool ex, BOOLEAN extended_verification);
  EFI_STATUS ReadKeyStroke(EFI_INPUT_KEY *key);
  EFI_STATUS ReadKeyStrokeEx(EFI_KEY_DATA *key);
  EFI_STATUS SetState(EFI_KEY_TOGGLE_STATE *state);
  EFI_STATUS RegisterKeyNotify(EFI_KEY_DATA *key, EFI_KEY_NOTIFY_FUNCTION fn, VOID **handle);
  EFI_STATUS UnregisterKeyNotify(VOID *handle);
  // The wait events' notify function: signals `event` while a key waits.
  void CheckWait(EFI_EVENT event);

 private:
  struct Scripted {
    EFI_KEY_DATA key;
    uint64_t at_ns;
  };
  struct Notify {
    EFI_KEY_DATA key;
    EFI_KEY_NOTIFY_FUNCTION fn;
  };

  // Moves every key that is due into the buffer, calling key notifications.
  void Arrive();
  // EFI_NOT_READY, after the time an empty read takes.
  EFI_STATUS NothingToRead();

  VirtualClock &clock_;
  std::shared_ptr<TextInput *> alive_;  // the clock's listener holds a copy; null once destroyed
  BoundProtocol<EFI_SIMPLE_TEXT_INPUT_PROTOCOL, TextInput> in_;
  BoundProtocol<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL, TextInput> in_ex_;
  EFI_BOOT_SERVICES *bs_ = nullptr;
  std::deque<Scripted> script_;  // ordered by time
  std::deque<EFI_KEY_DATA> buffer_;
  std::list<Notify> notifies_;
  std::vector<TextInputReset> resets_;
  uint64_t empty_read_cost_ns_ = 0;
  std::vector<EFI_KEY_TOGGLE_STATE> set_state_calls_;
  EFI_KEY_TOGGLE_STATE toggle_state_ = EFI_TOGGLE_STATE_VALID;
};

}  // namespace host
