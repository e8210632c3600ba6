// The driver started with a keyboard, and every text screen the console
// showed while the driver waited for keys: a box is modal, so what it drew is
// read from these pictures afterwards.
#pragma once

#include <string>
#include <vector>

#include "engine/browser/input_action.h"
#include "engine/screen.h"
#include "platform/console/text_output.h"
#include "post/services/post_boxes.h"
#include "post/services/post_manager.h"
#include "tests/post_keys/post_fixture.h"

namespace box_test {

constexpr uint64_t kMs = 1'000'000;

class BoxTest : public post_test::PostTest {
 protected:
  void SetUp() override {
    post_test::PostTest::SetUp();
    if (HasFatalFailure()) return;
    // The text screen of setup and the boxes: the console's 100 x 31 mode.
    ScreenRows = 31;
    ScreenColumns = 100;
    ASSERT_EQ(SelectTextMode(), EFI_SUCCESS);
    ClearScreen();
    FlushScreenBuffer();
    ASSERT_EQ(ScreenRows, 31);
    ASSERT_EQ(ScreenColumns, 100);
    machine->platform().events().AddIdleHandler([this] {
      std::string now = machine->text_output()->ScreenText();
      if (screens.empty() || screens.back() != now) screens.push_back(now);
      // A box that never ends would wait for ever: past the deadline every
      // idle round gets an Esc, which ends every box, and the test fails.
      if (machine->platform().clock().Now() > deadline && keyboard->Buffered() + keyboard->Scheduled() == 0) {
        if (!timed_out) ADD_FAILURE() << "a box was still waiting for keys after its script:\n" << now;
        timed_out = true;
        keyboard->PushKey(SCAN_ESC, 0);
        return true;
      }
      return false;
    });
    PostStatus = POST_STATUS_RUNNING;
    // The post hotkey poll would read the boxes' keys as hotkeys.
    StopPostKeyTimer();
  }

  // Keys 100 ms apart, after the keys scripted before (the box shows before
  // the first arrives).
  void Keys(std::initializer_list<std::pair<UINT16, CHAR16>> keys) {
    for (auto [scan, ch] : keys) keyboard->PushKey(scan, ch, NextKeyTime());
  }
  void Text(const char16_t *text) {
    for (const char16_t *p = text; *p != 0; ++p) keyboard->PushKey(0, *p, NextKeyTime());
  }
  uint64_t NextKeyTime() {
    uint64_t now = machine->platform().clock().Now();
    next_key = (next_key > now ? next_key : now) + 100 * kMs;
    deadline = next_key + 30'000 * kMs;
    return next_key;
  }

  // TRUE when some picture held every one of the texts.
  bool Shown(std::initializer_list<std::string> texts) const {
    for (const std::string &s : screens) {
      bool all = true;
      for (const std::string &t : texts) all = all && s.find(t) != std::string::npos;
      if (all) return true;
    }
    return false;
  }
  std::string Now() const { return machine->text_output()->ScreenText(); }
  std::string AllScreens() const {
    std::string out;
    for (const std::string &s : screens) out += s + "----\n";
    return out;
  }

  std::vector<std::string> screens;
  uint64_t next_key = 0;
  uint64_t deadline = 60'000 * kMs;
  bool timed_out = false;
};

constexpr std::pair<UINT16, CHAR16> kEnter = {0, u'\r'};
constexpr std::pair<UINT16, CHAR16> kEsc = {SCAN_ESC, 0};
constexpr std::pair<UINT16, CHAR16> kLeft = {SCAN_LEFT, 0};
constexpr std::pair<UINT16, CHAR16> kRight = {SCAN_RIGHT, 0};
constexpr std::pair<UINT16, CHAR16> kUp = {SCAN_UP, 0};
constexpr std::pair<UINT16, CHAR16> kDown = {SCAN_DOWN, 0};
constexpr std::pair<UINT16, CHAR16> kF5 = {SCAN_F5, 0};

}  // namespace box_test
