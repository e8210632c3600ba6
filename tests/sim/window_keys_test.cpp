// The window's keys take the script's key names, so a key pressed in the
// window reaches the board as the same key a script would press.
#include <gtest/gtest.h>

#include "sim/simulator/script.h"
#include "sim/simulator/window.h"

namespace {

TEST(WindowKeys, KeysAreNamedAsInScripts) {
  struct Case {
    SDL_Keycode key;
    Uint16 mod;
    const char *name;  // "" when the key arrives as text or not at all
  } cases[] = {
      {SDLK_F1, 0, "F1"},
      {SDLK_F12, KMOD_LSHIFT, "Shift+F12"},
      {SDLK_DELETE, KMOD_LCTRL | KMOD_LALT, "Ctrl+Alt+Delete"},
      {SDLK_ESCAPE, 0, "Escape"},
      {SDLK_RETURN, 0, "Enter"},
      {SDLK_KP_ENTER, 0, "Enter"},
      {SDLK_UP, 0, "Up"},
      {SDLK_TAB, KMOD_RSHIFT, "Shift+Tab"},
      {SDLK_PAGEDOWN, 0, "PageDown"},
      {SDLK_a, 0, ""},  // comes as text
      {SDLK_a, KMOD_LSHIFT, ""},
      {SDLK_a, KMOD_LCTRL, "Ctrl+a"},
      {SDLK_x, KMOD_RALT | KMOD_LSHIFT, "Shift+Alt+x"},
      {SDLK_SPACE, KMOD_LCTRL, "Ctrl+Space"},
      {SDLK_LSHIFT, KMOD_LSHIFT, ""},  // a modifier alone
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string name = boardsim::SdlKeyName(c.key, c.mod);
    EXPECT_EQ(name, c.name);
    if (!name.empty()) {
      EXPECT_TRUE(boardsim::ParseKeyName(name).has_value()) << name;
    }
  }
  std::optional<EFI_KEY_DATA> shifted = boardsim::ParseKeyName(boardsim::SdlKeyName(SDLK_F5, KMOD_LSHIFT));
  ASSERT_TRUE(shifted);
  EXPECT_EQ(shifted->Key.ScanCode, SCAN_F5);
  EXPECT_EQ(shifted->KeyState.KeyShiftState, EFI_SHIFT_STATE_VALID | EFI_LEFT_SHIFT_PRESSED);
}

}  // namespace
