#include "platform/devices/hosted_keyboard/hosted_keyboard.h"

#include <algorithm>
#include <cstring>

namespace host {

namespace {

using Self = BoundProtocol<HOSTED_DISPLAY_PROTOCOL, HostedKeyboard>;

EFI_STATUS EFIAPI StartFn(HOSTED_DISPLAY_PROTOCOL *This) { return Self::From(This).Start(); }
EFI_STATUS EFIAPI ActivateFn(HOSTED_DISPLAY_PROTOCOL *This) { return Self::From(This).Activate(); }
EFI_STATUS EFIAPI DeactivateFn(HOSTED_DISPLAY_PROTOCOL *This) { return Self::From(This).Deactivate(); }
EFI_STATUS EFIAPI SetModeFn(HOSTED_DISPLAY_PROTOCOL *This, UINT32 Mode) { return Self::From(This).SetMode(Mode); }
EFI_STATUS EFIAPI GetSizeFn(HOSTED_DISPLAY_PROTOCOL *This, UINT32 *W, UINT32 *H) { return Self::From(This).GetSize(W, H); }
EFI_STATUS EFIAPI SetPositionFn(HOSTED_DISPLAY_PROTOCOL *This, UINT32, UINT32 Top, UINT32 Left) { return Self::From(This).SetPosition(Top, Left); }
EFI_STATUS EFIAPI GetPositionFn(HOSTED_DISPLAY_PROTOCOL *This, UINT32, UINT32 *Top, UINT32 *Left) {
  return Self::From(This).GetPosition(Top, Left);
}
EFI_STATUS EFIAPI SetPointerFn(HOSTED_DISPLAY_PROTOCOL *This, BOARD_POINTER_PROTOCOL *P) { return Self::From(This).SetPointer(P); }
EFI_STATUS EFIAPI UnregisterFn(HOSTED_DISPLAY_PROTOCOL *This) { return Self::From(This).Unregister(); }
EFI_STATUS EFIAPI SetGraphicsFn(HOSTED_DISPLAY_PROTOCOL *This, EFI_GRAPHICS_OUTPUT_PROTOCOL *G, UINT8 E) { return Self::From(This).SetGraphics(G, E); }
EFI_STATUS EFIAPI CopyFrameFn(HOSTED_DISPLAY_PROTOCOL *This, UINT32 **B) { return Self::From(This).CopyFrame(B); }
EFI_STATUS EFIAPI ReservedFn() { return EFI_UNSUPPORTED; }
VOID EFIAPI TimerFn(EFI_EVENT, VOID *Context) { static_cast<HostedKeyboard *>(Context)->Poll(); }

constexpr uint32_t kBackground = 0xFF303840, kKeyFace = 0xFFE8E8E8, kLabel = 0xFF202020;
// The poll period of the pointer, in 100 ns units: 20 ms.
constexpr UINT64 kPollPeriod = 200'000;

std::u16string KeyLabel(char16_t key) {
  if (key == u' ') return u"__";
  if (key == u'\b') return u"<-";
  if (key == u'\r') return u"OK";
  return std::u16string(1, key);
}

}  // namespace

HostedKeyboard::HostedKeyboard(TextInput &keyboard, UINT32 left, UINT32 top)
    : keyboard_(keyboard), left_(left), top_(top), font_(ConsoleFont::Load(ConsoleFont::kDefaultPath)), picture_(kWidth * kHeight, kBackground) {
  bound_.owner = this;
  HOSTED_DISPLAY_PROTOCOL &p = bound_.proto;
  VOID *reserved = reinterpret_cast<VOID *>(&ReservedFn);
  for (VOID *&slot : p.Reserved1) slot = reserved;
  for (VOID *&slot : p.Reserved5) slot = reserved;
  p.Reserved15 = reserved;
  p.Start = StartFn;
  p.ActivateClient = ActivateFn;
  p.DeactivateClient = DeactivateFn;
  p.SetDisplayMode = SetModeFn;
  p.GetWindowSize = GetSizeFn;
  p.SetWindowPosition = SetPositionFn;
  p.GetWindowPosition = GetPositionFn;
  p.SetPointerDevice = SetPointerFn;
  p.Unregister = UnregisterFn;
  p.SetGraphicsOutput = SetGraphicsFn;
  p.CopyFrame = CopyFrameFn;
  Draw();
}

HostedKeyboard::~HostedKeyboard() {
  if (timer_ != nullptr && bs_ != nullptr) (void)bs_->CloseEvent(timer_);
}

EFI_STATUS HostedKeyboard::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  bs_ = bs;
  EFI_STATUS status = bs->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, TimerFn, this, &timer_);
  if (EFI_ERROR(status)) return status;
  return install_.Install(bs, handle, {{&HOSTED_DISPLAY_PROTOCOL_GUID, Protocol()}});
}

void HostedKeyboard::Draw() {
  std::fill(picture_.begin(), picture_.end(), kBackground);
  for (UINT32 i = 0; kKeys[i] != 0; ++i) {
    const UINT32 x0 = (i % kColumns) * kKey + 3, y0 = (i / kColumns) * kKey + 3, side = kKey - 6;
    for (UINT32 y = y0; y < y0 + side; ++y)
      for (UINT32 x = x0; x < x0 + side; ++x) picture_[y * kWidth + x] = kKeyFace;
    if (!font_) continue;
    const std::u16string label = KeyLabel(kKeys[i]);
    const UINT32 w = font_->Width(), h = font_->Height();
    UINT32 lx = x0 + (side - w * (UINT32)label.size()) / 2, ly = y0 + (side - h) / 2;
    for (char16_t c : label) {
      const uint8_t *glyph = font_->Glyph(c >= u'a' && c <= u'z' ? (char16_t)(c - u'a' + u'A') : c);
      for (UINT32 gy = 0; glyph != nullptr && gy < h; ++gy)
        for (UINT32 gx = 0; gx < w; ++gx)
          if (glyph[gy * font_->BytesPerRow() + gx / 8] & (0x80 >> (gx % 8))) picture_[(ly + gy) * kWidth + lx + gx] = kLabel;
      lx += w;
    }
  }
}

char16_t HostedKeyboard::KeyAt(INT32 x, INT32 y) const {
  if (x < (INT32)left_ || y < (INT32)top_) return 0;
  const UINT32 cx = (UINT32)(x - (INT32)left_) / kKey, cy = (UINT32)(y - (INT32)top_) / kKey;
  if (cx >= kColumns || cy >= kRows) return 0;
  return kKeys[cy * kColumns + cx];
}

void HostedKeyboard::Poll() {
  if (!Active() || pointer_ == nullptr || pointer_->GetButtons == nullptr || pointer_->GetPosition == nullptr) return;
  INT32 code = 0;
  if (EFI_ERROR(pointer_->GetButtons(pointer_, &code))) return;
  const bool press = code == BOARD_POINTER_BUTTON_LEFT && last_code_ != BOARD_POINTER_BUTTON_LEFT;
  last_code_ = code;
  if (!press) return;
  INT32 x = 0, y = 0, z = 0;
  if (EFI_ERROR(pointer_->GetPosition(pointer_, &x, &y, &z))) return;
  const char16_t key = KeyAt(x, y);
  if (key == 0) return;
  typed_.push_back(key);
  keyboard_.PushKey(0, key);
}

EFI_STATUS HostedKeyboard::Start() {
  calls_.push_back("start");
  return EFI_SUCCESS;
}

void HostedKeyboard::ArmTimer(bool on) {
  if (bs_ != nullptr && timer_ != nullptr) (void)bs_->SetTimer(timer_, on ? TimerPeriodic : TimerCancel, kPollPeriod);
}

EFI_STATUS HostedKeyboard::Activate() {
  calls_.push_back("activate");
  bound_.proto.Active = 1;
  last_code_ = 0;
  ArmTimer(true);
  // The whole picture, once: the window keeps it.
  if (gop_ != nullptr && gop_->Blt != nullptr)
    return gop_->Blt(gop_, reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(picture_.data()), EfiBltBufferToVideo, 0, 0, left_, top_, kWidth,
                     kHeight, 0);
  return EFI_SUCCESS;
}

EFI_STATUS HostedKeyboard::Deactivate() {
  calls_.push_back("deactivate");
  bound_.proto.Active = 0;
  ArmTimer(false);
  return EFI_SUCCESS;
}

EFI_STATUS HostedKeyboard::SetMode(UINT32 mode) {
  calls_.push_back("mode " + std::to_string(mode));
  return EFI_SUCCESS;
}

EFI_STATUS HostedKeyboard::GetSize(UINT32 *width, UINT32 *height) {
  if (width == nullptr || height == nullptr) return EFI_INVALID_PARAMETER;
  *width = kWidth;
  *height = kHeight;
  return EFI_SUCCESS;
}

EFI_STATUS HostedKeyboard::SetPosition(UINT32 top, UINT32 left) {
  calls_.push_back("position " + std::to_string(top) + " " + std::to_string(left));
  top_ = top;
  left_ = left;
  return EFI_SUCCESS;
}

EFI_STATUS HostedKeyboard::GetPosition(UINT32 *top, UINT32 *left) {
  if (top == nullptr || left == nullptr) return EFI_INVALID_PARAMETER;
  *top = top_;
  *left = left_;
  return EFI_SUCCESS;
}

EFI_STATUS HostedKeyboard::SetPointer(BOARD_POINTER_PROTOCOL *pointer) {
  // Only changes are recorded: the front end hands the pointer over at every read.
  if ((pointer != nullptr) != (pointer_ != nullptr)) calls_.push_back(pointer != nullptr ? "pointer" : "no pointer");
  pointer_ = pointer;
  return EFI_SUCCESS;
}

EFI_STATUS HostedKeyboard::Unregister() {
  calls_.push_back("unregister");
  return EFI_SUCCESS;
}

EFI_STATUS HostedKeyboard::SetGraphics(EFI_GRAPHICS_OUTPUT_PROTOCOL *gop, UINT8 enable) {
  calls_.push_back(gop != nullptr && enable ? "graphics" : "no graphics");
  gop_ = enable ? gop : nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS HostedKeyboard::CopyFrame(UINT32 **buffer) {
  if (buffer == nullptr || *buffer == nullptr) return EFI_INVALID_PARAMETER;
  std::memcpy(*buffer, picture_.data(), picture_.size() * sizeof(uint32_t));
  return EFI_SUCCESS;
}

}  // namespace host
