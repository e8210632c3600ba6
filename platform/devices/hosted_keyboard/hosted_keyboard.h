// host::HostedKeyboard: a hosted display client of the board, an on-screen
// keyboard behind HOSTED_DISPLAY_PROTOCOL. It draws a grid of keys through
// the graphics output the front end hands it, polls the pointer copy it is
// given on a timer while it is active, and types the key under a left click
// into the board's keyboard (the focused control reads it as typed).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "interfaces/board/hosted_display.h"
#include "platform/console/protocol_binding.h"
#include "platform/console/text_input.h"
#include "platform/hii/console_font.h"

namespace host {

class HostedKeyboard : public InstallableObject {
 public:
  static constexpr UINT32 kColumns = 10, kRows = 4, kKey = 40;
  static constexpr UINT32 kWidth = kColumns * kKey, kHeight = kRows * kKey;
  // The keys row by row; '\b' is Backspace, '\r' Enter.
  static constexpr const char16_t *kKeys = u"1234567890qwertyuiopasdfghjkl-zxcvbnm \b\r";

  // Types into Keyboard; the picture starts at (Left, Top) on the screen.
  HostedKeyboard(TextInput &keyboard, UINT32 left, UINT32 top);
  ~HostedKeyboard() override;
  HostedKeyboard(const HostedKeyboard &) = delete;
  HostedKeyboard &operator=(const HostedKeyboard &) = delete;

  HOSTED_DISPLAY_PROTOCOL *Protocol() { return &bound_.proto; }
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);

  // The key at (X, Y) in screen pixels, or 0 outside the picture.
  char16_t KeyAt(INT32 x, INT32 y) const;
  // The picture as drawn (kWidth x kHeight, rows top to bottom).
  const std::vector<uint32_t> &Picture() const { return picture_; }
  UINT32 Left() const { return left_; }
  UINT32 Top() const { return top_; }
  bool Active() const { return bound_.proto.Active != 0; }
  // What the front end called, in order ("start", "activate", "deactivate",
  // "mode N", "position T L", "pointer"/"no pointer", "graphics"/"no
  // graphics", "unregister"), and what was typed.
  const std::vector<std::string> &Calls() const { return calls_; }
  const std::u16string &Typed() const { return typed_; }
  // One poll of the pointer (what the timer does).
  void Poll();

  // The services.
  EFI_STATUS Start();
  EFI_STATUS Activate();
  EFI_STATUS Deactivate();
  EFI_STATUS SetMode(UINT32 mode);
  EFI_STATUS GetSize(UINT32 *width, UINT32 *height);
  EFI_STATUS SetPosition(UINT32 top, UINT32 left);
  EFI_STATUS GetPosition(UINT32 *top, UINT32 *left);
  EFI_STATUS SetPointer(BOARD_POINTER_PROTOCOL *pointer);
  EFI_STATUS Unregister();
  EFI_STATUS SetGraphics(EFI_GRAPHICS_OUTPUT_PROTOCOL *gop, UINT8 enable);
  EFI_STATUS CopyFrame(UINT32 **buffer);

 private:
  void Draw();
  void ArmTimer(bool on);

  BoundProtocol<HOSTED_DISPLAY_PROTOCOL, HostedKeyboard> bound_;
  TextInput &keyboard_;
  UINT32 left_, top_;
  std::optional<ConsoleFont> font_;
  std::vector<uint32_t> picture_;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop_ = nullptr;
  BOARD_POINTER_PROTOCOL *pointer_ = nullptr;
  EFI_BOOT_SERVICES *bs_ = nullptr;
  EFI_EVENT timer_ = nullptr;
  INT32 last_code_ = 0;
  std::vector<std::string> calls_;
  std::u16string typed_;
};

}  // namespace host
