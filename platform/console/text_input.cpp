#include "platform/console/text_input.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

using In = BoundProtocol<EFI_SIMPLE_TEXT_INPUT_PROTOCOL, TextInput>;
using InEx = BoundProtocol<EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL, TextInput>;

EFI_STATUS EFIAPI ResetFn(EFI_SIMPLE_TEXT_INPUT_PROTOCOL *This, BOOLEAN ext) { return In::From(This).Reset(false, ext); }
EFI_STATUS EFIAPI ReadKeyStrokeFn(EFI_SIMPLE_TEXT_INPUT_PROTOCOL *This, EFI_INPUT_KEY *key) {
  return In::From(This).ReadKeyStroke(key);
}
EFI_STATUS EFIAPI ResetExFn(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *This, BOOLEAN ext) {
  return InEx::From(This).Reset(true, ext);
}
EFI_STATUS EFIAPI ReadKeyStrokeExFn(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *This, EFI_KEY_DATA *key) {
  return InEx::From(This).ReadKeyStrokeEx(key);
}
EFI_STATUS EFIAPI SetStateFn(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *This, EFI_KEY_TOGGLE_STATE *state) {
  return InEx::From(This).SetState(state);
}
EFI_STATUS EFIAPI RegisterKeyNotifyFn(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *This, EFI_KEY_DATA *key,
                                      EFI_KEY_NOTIFY_FUNCTION fn, VOID **handle) {
  return InEx::From(This).RegisterKeyNotify(key, fn, handle);
}
EFI_STATUS EFIAPI UnregisterKeyNotifyFn(EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *This, VOID *handle) {
  return InEx::From(This).UnregisterKeyNotify(handle);
}

// The wait events carry the keyboard's liveness cell as their context.
VOID EFIAPI WaitNotifyFn(EFI_EVENT event, VOID *context) {
  TextInput *self = *static_cast<TextInput **>(context);
  if (self != nullptr) self->CheckWait(event);
}

// A registered key matches on scan code and character; a zero shift or toggle
// state in the registration matches any state.
bool Matches(const EFI_KEY_DATA &registered, const EFI_KEY_DATA &key) {
  if (registered.Key.ScanCode != key.Key.ScanCode || registered.Key.UnicodeChar != key.Key.UnicodeChar) return false;
  if (registered.KeyState.KeyShiftState != 0 && registered.KeyState.KeyShiftState != key.KeyState.KeyShiftState)
    return false;
  if (registered.KeyState.KeyToggleState != 0 && registered.KeyState.KeyToggleState != key.KeyState.KeyToggleState)
    return false;
  return true;
}

bool SameKeyData(const EFI_KEY_DATA &a, const EFI_KEY_DATA &b) {
  return a.Key.ScanCode == b.Key.ScanCode && a.Key.UnicodeChar == b.Key.UnicodeChar &&
         a.KeyState.KeyShiftState == b.KeyState.KeyShiftState && a.KeyState.KeyToggleState == b.KeyState.KeyToggleState;
}

}  // namespace

TextInput::TextInput(VirtualClock &clock) : clock_(clock), alive_(std::make_shared<TextInput *>(this)) {
  in_.owner = this;
  in_.proto = {ResetFn, ReadKeyStrokeFn, nullptr};
  in_ex_.owner = this;
  in_ex_.proto = {ResetExFn, ReadKeyStrokeExFn, nullptr, SetStateFn, RegisterKeyNotifyFn, UnregisterKeyNotifyFn};
  std::shared_ptr<TextInput *> cell = alive_;
  clock_.AddListener([cell](uint64_t) {
    if (*cell != nullptr) (*cell)->Arrive();
  });
  clock_.AddDueSource([cell]() -> uint64_t { return *cell != nullptr ? (*cell)->NextArrival() : UINT64_MAX; });
}

TextInput::~TextInput() { *alive_ = nullptr; }

EFI_STATUS TextInput::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  if (bs == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  if (install_.Installed()) return EFI_ALREADY_STARTED;
  EFI_EVENT wait = nullptr, wait_ex = nullptr;
  EFI_STATUS s = bs->CreateEvent(EVT_NOTIFY_WAIT, TPL_NOTIFY, WaitNotifyFn, alive_.get(), &wait);
  if (EFI_ERROR(s)) return s;
  s = bs->CreateEvent(EVT_NOTIFY_WAIT, TPL_NOTIFY, WaitNotifyFn, alive_.get(), &wait_ex);
  if (EFI_ERROR(s)) {
    bs->CloseEvent(wait);
    return s;
  }
  in_.proto.WaitForKey = wait;
  in_ex_.proto.WaitForKeyEx = wait_ex;
  s = install_.Install(bs, handle,
                       {{&EFI_SIMPLE_TEXT_INPUT_PROTOCOL_GUID, Protocol()},
                        {&EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL_GUID, ProtocolEx()}});
  if (EFI_ERROR(s)) {
    bs->CloseEvent(wait);
    bs->CloseEvent(wait_ex);
    in_.proto.WaitForKey = nullptr;
    in_ex_.proto.WaitForKeyEx = nullptr;
    return s;
  }
  bs_ = bs;
  return s;
}

EFI_STATUS TextInput::Uninstall() {
  EFI_STATUS s = install_.Uninstall();
  if (EFI_ERROR(s)) return s;
  bs_->CloseEvent(in_.proto.WaitForKey);
  bs_->CloseEvent(in_ex_.proto.WaitForKeyEx);
  in_.proto.WaitForKey = nullptr;
  in_ex_.proto.WaitForKeyEx = nullptr;
  bs_ = nullptr;
  return s;
}

void TextInput::PushKey(const EFI_KEY_DATA &key, uint64_t at_ns) {
  // Keys of the same time keep the order they were pushed in.
  auto pos = std::upper_bound(script_.begin(), script_.end(), at_ns,
                              [](uint64_t t, const Scripted &s) { return t < s.at_ns; });
  script_.insert(pos, {key, at_ns});
  Arrive();
}

void TextInput::PushKey(UINT16 scan_code, CHAR16 unicode_char, uint64_t at_ns, UINT32 shift_state,
                        UINT8 toggle_state) {
  EFI_KEY_DATA key{};
  key.Key = {scan_code, unicode_char};
  key.KeyState = {shift_state, toggle_state};
  PushKey(key, at_ns);
}

void TextInput::PushText(std::u16string_view text, uint64_t at_ns) {
  for (char16_t c : text) PushKey(SCAN_NULL, c, at_ns);
}

size_t TextInput::Buffered() {
  Arrive();
  return buffer_.size();
}

uint64_t TextInput::NextArrival() const { return script_.empty() ? UINT64_MAX : script_.front().at_ns; }

bool TextInput::AdvanceToNextKey(uint64_t not_after) {
  Arrive();
  if (!buffer_.empty() || script_.empty()) return false;
  uint64_t due = script_.front().at_ns;
  if (due > not_after) return false;
  clock_.Advance(due - clock_.Now());
  return true;
}

void TextInput::Arrive() {
  while (!script_.empty() && script_.front().at_ns <= clock_.Now()) {
    EFI_KEY_DATA key = script_.front().key;
    script_.pop_front();
    buffer_.push_back(key);
    // A notify function may register or unregister others: call each one that
    // matched and is still registered when its turn comes.
    std::vector<const Notify *> matched;
    for (const auto &n : notifies_)
      if (Matches(n.key, key)) matched.push_back(&n);
    for (const Notify *m : matched) {
      bool still = std::any_of(notifies_.begin(), notifies_.end(), [m](const Notify &n) { return &n == m; });
      if (!still) continue;
      EFI_KEY_DATA copy = key;
      m->fn(&copy);
    }
  }
}

void TextInput::CheckWait(EFI_EVENT event) {
  Arrive();
  if (!buffer_.empty() && bs_ != nullptr) bs_->SignalEvent(event);
}

EFI_STATUS TextInput::Reset(bool ex, BOOLEAN extended_verification) {
  Arrive();
  resets_.push_back({ex, extended_verification != FALSE});
  buffer_.clear();
  return EFI_SUCCESS;
}

EFI_STATUS TextInput::NothingToRead() {
  if (empty_read_cost_ns_ != 0) clock_.Advance(empty_read_cost_ns_);
  return EFI_NOT_READY;
}

EFI_STATUS TextInput::ReadKeyStroke(EFI_INPUT_KEY *key) {
  if (key == nullptr) return EFI_INVALID_PARAMETER;
  Arrive();
  // Shift- or toggle-only key strokes exist only for Input Ex.
  while (!buffer_.empty() && buffer_.front().Key.ScanCode == SCAN_NULL && buffer_.front().Key.UnicodeChar == 0)
    buffer_.pop_front();
  if (buffer_.empty()) return NothingToRead();
  // EFI_KEY_DATA is packed: copy its leading EFI_INPUT_KEY as bytes.
  std::memcpy(key, &buffer_.front(), sizeof *key);
  buffer_.pop_front();
  return EFI_SUCCESS;
}

EFI_STATUS TextInput::ReadKeyStrokeEx(EFI_KEY_DATA *key) {
  if (key == nullptr) return EFI_INVALID_PARAMETER;
  Arrive();
  if (buffer_.empty()) return NothingToRead();
  *key = buffer_.front();
  buffer_.pop_front();
  return EFI_SUCCESS;
}

EFI_STATUS TextInput::SetState(EFI_KEY_TOGGLE_STATE *state) {
  if (state == nullptr) return EFI_INVALID_PARAMETER;
  set_state_calls_.push_back(*state);
  if ((*state & EFI_TOGGLE_STATE_VALID) == 0) return EFI_UNSUPPORTED;
  toggle_state_ = *state;
  return EFI_SUCCESS;
}

EFI_STATUS TextInput::RegisterKeyNotify(EFI_KEY_DATA *key, EFI_KEY_NOTIFY_FUNCTION fn, VOID **handle) {
  if (key == nullptr || fn == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  for (auto &n : notifies_) {
    if (n.fn == fn && SameKeyData(n.key, *key)) {
      *handle = &n;
      return EFI_SUCCESS;
    }
  }
  notifies_.push_back({*key, fn});
  *handle = &notifies_.back();
  return EFI_SUCCESS;
}

EFI_STATUS TextInput::UnregisterKeyNotify(VOID *handle) {
  for (auto it = notifies_.begin(); it != notifies_.end(); ++it) {
    if (&*it == handle) {
      notifies_.erase(it);
      return EFI_SUCCESS;
    }
  }
  return EFI_INVALID_PARAMETER;
}

}  // namespace host
