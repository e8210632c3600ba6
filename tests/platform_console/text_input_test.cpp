// The scripted keyboard: timed keys, the wait events, Reset, key notifications
// and the Input Ex extras. EFI_KEY_DATA is packed, so its fields are read as
// values (unary +), never bound to references.
#include <gtest/gtest.h>

#include <vector>

#include "platform/console/text_input.h"
#include "platform/platform.h"

namespace {

// Scripts key presses on a virtual clock and reads them through both text input protocols, which
// share one queue of keys. A pushed key is scheduled until its time in nanoseconds, then buffered
// until it is read or reset away. Key notifications run OnKey, which appends to the shared
// g_notified, so SetUp empties that before each test. TearDown requires the keyboard to uninstall
// without error.
std::vector<EFI_KEY_DATA> g_notified;
EFI_STATUS EFIAPI OnKey(EFI_KEY_DATA *key) {
  // Stores a copy, so the checks do not depend on the pointer after the call.
  g_notified.push_back(*key);
  return EFI_SUCCESS;
}

class Keyboard : public ::testing::Test {
 protected:
  void SetUp() override {
    g_notified.clear();
    EFI_HANDLE h = nullptr;
    ASSERT_EQ(kb_.Install(bs_, &h), EFI_SUCCESS);
    in_ = kb_.Protocol();
    ex_ = kb_.ProtocolEx();
  }
  void TearDown() override { EXPECT_EQ(kb_.Uninstall(), EFI_SUCCESS); }

  // The order of these members matters: bs_ and clock_ are taken from platform_, and kb_ is built
  // on clock_.
  host::Platform platform_;
  EFI_BOOT_SERVICES *bs_ = platform_.BootServices();
  host::VirtualClock &clock_ = platform_.clock();
  host::TextInput kb_{clock_};
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL *in_ = nullptr;
  EFI_SIMPLE_TEXT_INPUT_EX_PROTOCOL *ex_ = nullptr;
};

TEST_F(Keyboard, KeysArriveAtTheirTimeAndSignalTheWaitEvents) {
  EFI_INPUT_KEY key{};
  EXPECT_EQ(in_->ReadKeyStroke(in_, &key), EFI_NOT_READY);
  EXPECT_EQ(bs_->CheckEvent(in_->WaitForKey), EFI_NOT_READY);

  kb_.PushKey(SCAN_F2, 0, 1'000'000);
  kb_.PushKey(SCAN_NULL, u'y', 500'000);  // an earlier key comes first
  EXPECT_EQ(kb_.NextArrival(), 500'000u);
  // A scheduled key does not count as available until its time has come.
  EXPECT_EQ(bs_->CheckEvent(ex_->WaitForKeyEx), EFI_NOT_READY);
  clock_.Advance(500'000);
  EXPECT_EQ(bs_->CheckEvent(in_->WaitForKey), EFI_SUCCESS);
  // One key makes both events ready; the successful check of the first does not use up the second.
  EXPECT_EQ(bs_->CheckEvent(ex_->WaitForKeyEx), EFI_SUCCESS);
  ASSERT_EQ(in_->ReadKeyStroke(in_, &key), EFI_SUCCESS);
  EXPECT_EQ(key.UnicodeChar, u'y');
  // The first read took the y out, and F2 is due at 1'000'000 with the clock at 500'000.
  EXPECT_EQ(in_->ReadKeyStroke(in_, &key), EFI_NOT_READY) << "F2 is not due yet";
  EXPECT_EQ(bs_->CheckEvent(in_->WaitForKey), EFI_NOT_READY);
  clock_.Advance(500'000);
  ASSERT_EQ(in_->ReadKeyStroke(in_, &key), EFI_SUCCESS);
  EXPECT_EQ(key.ScanCode, SCAN_F2);
  EXPECT_EQ(kb_.Scheduled(), 0u);
}

TEST_F(Keyboard, WaitForEventWakesForAScriptedKeyOrAnEarlierTimer) {
  // Lets WaitForEvent move time on to the next scripted key. The next timer's due time is passed
  // as the limit, so the jump does not skip a timer that comes first.
  platform_.events().AddIdleHandler([this] { return kb_.AdvanceToNextKey(platform_.events().NextTimerDue()); });
  kb_.PushKey(SCAN_NULL, u'\r', 3'000'000'000ULL);
  EFI_EVENT timer = nullptr;
  ASSERT_EQ(bs_->CreateEvent(EVT_TIMER, 0, nullptr, nullptr, &timer), EFI_SUCCESS);
  ASSERT_EQ(bs_->SetTimer(timer, TimerRelative, 10'000'000), EFI_SUCCESS);  // 1 s
  EFI_EVENT both[] = {in_->WaitForKey, timer};
  UINTN index = 9;
  ASSERT_EQ(bs_->WaitForEvent(2, both, &index), EFI_SUCCESS);
  EXPECT_EQ(index, 1u);
  // The timer at 1 s ends the wait, although the key is listed first, because the key is not due
  // until 3 s.
  EXPECT_EQ(clock_.Now(), 1'000'000'000u);
  // A count of 1 takes just the key event from the list, so the wait now runs on to 3 s.
  ASSERT_EQ(bs_->WaitForEvent(1, both, &index), EFI_SUCCESS);
  EXPECT_EQ(index, 0u);
  EXPECT_EQ(clock_.Now(), 3'000'000'000u);
  EFI_INPUT_KEY key{};
  ASSERT_EQ(in_->ReadKeyStroke(in_, &key), EFI_SUCCESS);
  EXPECT_EQ(key.UnicodeChar, u'\r');
  EXPECT_EQ(bs_->CloseEvent(timer), EFI_SUCCESS);
}

TEST_F(Keyboard, ResetDropsWaitingKeysButNotLaterOnes) {
  // Both letters are due at once and so already buffered, while ESC is still scheduled; that is
  // the difference Reset goes by.
  kb_.PushText(u"ab");
  kb_.PushKey(SCAN_ESC, 0, 2'000);
  EXPECT_EQ(kb_.Buffered(), 2u);
  ASSERT_EQ(in_->Reset(in_, TRUE), EFI_SUCCESS);
  EXPECT_EQ(kb_.Buffered(), 0u);
  clock_.Advance(2'000);
  EFI_KEY_DATA key{};
  // The first key read is ESC, so a and b are really gone.
  ASSERT_EQ(ex_->ReadKeyStrokeEx(ex_, &key), EFI_SUCCESS);
  EXPECT_EQ(+key.Key.ScanCode, SCAN_ESC);
  ASSERT_EQ(kb_.Resets().size(), 1u);
  // The log tells which protocol was used and passes on the TRUE given to Reset.
  EXPECT_FALSE(kb_.Resets()[0].ex);
  EXPECT_TRUE(kb_.Resets()[0].extended_verification);
}

TEST_F(Keyboard, InputExCarriesShiftStateAndSeesShiftOnlyStrokes) {
  // A stroke with neither scan code nor character; the Ex protocol delivers it as a key of its
  // own.
  kb_.PushKey(SCAN_NULL, 0, 0, EFI_SHIFT_STATE_VALID | EFI_LEFT_SHIFT_PRESSED);  // shift alone
  kb_.PushKey(SCAN_NULL, u'A', 0, EFI_SHIFT_STATE_VALID | EFI_LEFT_SHIFT_PRESSED, EFI_TOGGLE_STATE_VALID);
  EFI_KEY_DATA key{};
  ASSERT_EQ(ex_->ReadKeyStrokeEx(ex_, &key), EFI_SUCCESS);
  EXPECT_EQ(+key.Key.UnicodeChar, 0);
  ASSERT_EQ(ex_->ReadKeyStrokeEx(ex_, &key), EFI_SUCCESS);
  EXPECT_EQ(+key.KeyState.KeyShiftState, EFI_SHIFT_STATE_VALID | EFI_LEFT_SHIFT_PRESSED);

  kb_.PushKey(SCAN_NULL, 0, 0, EFI_SHIFT_STATE_VALID | EFI_LEFT_SHIFT_PRESSED);
  kb_.PushKey(SCAN_NULL, u'B');
  EFI_INPUT_KEY plain{};
  // Passes over the shift-only stroke in front and returns B from the same call.
  ASSERT_EQ(in_->ReadKeyStroke(in_, &plain), EFI_SUCCESS);
  EXPECT_EQ(plain.UnicodeChar, u'B') << "Simple Text Input skips a shift-only stroke";

  EFI_KEY_TOGGLE_STATE state = EFI_TOGGLE_STATE_VALID | EFI_NUM_LOCK_ACTIVE;
  EXPECT_EQ(ex_->SetState(ex_, &state), EFI_SUCCESS);
  // Lacks EFI_TOGGLE_STATE_VALID, so it is refused and the earlier state stays, though both calls
  // are recorded.
  state = EFI_CAPS_LOCK_ACTIVE;
  EXPECT_EQ(ex_->SetState(ex_, &state), EFI_UNSUPPORTED);
  EXPECT_EQ(kb_.SetStateCalls().size(), 2u);
  EXPECT_EQ(kb_.ToggleState(), EFI_TOGGLE_STATE_VALID | EFI_NUM_LOCK_ACTIVE);
}

TEST_F(Keyboard, KeyNotifyRunsForMatchingKeysWhenTheyArrive) {
  EFI_KEY_DATA f8{{SCAN_F8, 0}, {0, 0}};
  // Names a shift state, so unlike f8 it matches only when left control is reported with the key.
  EFI_KEY_DATA ctrl_s{{SCAN_NULL, u's'}, {EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED, 0}};
  VOID *h1 = nullptr, *h2 = nullptr, *again = nullptr;
  ASSERT_EQ(ex_->RegisterKeyNotify(ex_, &f8, OnKey, &h1), EFI_SUCCESS);
  ASSERT_EQ(ex_->RegisterKeyNotify(ex_, &ctrl_s, OnKey, &h2), EFI_SUCCESS);
  ASSERT_EQ(ex_->RegisterKeyNotify(ex_, &f8, OnKey, &again), EFI_SUCCESS);
  EXPECT_EQ(again, h1) << "the same registration twice is one";

  kb_.PushKey(SCAN_F8, 0, 100, EFI_SHIFT_STATE_VALID);  // zero state registered: any state matches
  kb_.PushKey(SCAN_NULL, u's');                         // no control: no match
  // Due at once, so OnKey runs before PushKey returns, ahead of the F8 that was pushed first.
  kb_.PushKey(SCAN_NULL, u's', 0, EFI_SHIFT_STATE_VALID | EFI_LEFT_CONTROL_PRESSED);
  ASSERT_EQ(g_notified.size(), 1u) << "F8 has not arrived yet";
  EXPECT_EQ(+g_notified[0].Key.UnicodeChar, u's');
  // Reaching F8's time is enough to run its notification; nobody has to read the key.
  clock_.Advance(100);
  ASSERT_EQ(g_notified.size(), 2u);
  EXPECT_EQ(+g_notified[1].Key.ScanCode, SCAN_F8);
  // F8, the plain s and the one with control.
  EXPECT_EQ(kb_.Buffered(), 3u) << "notified keys still reach ReadKeyStroke";

  ASSERT_EQ(ex_->UnregisterKeyNotify(ex_, h1), EFI_SUCCESS);
  // The first call used up the handle, so it no longer names a registration.
  EXPECT_EQ(ex_->UnregisterKeyNotify(ex_, h1), EFI_INVALID_PARAMETER);
  kb_.PushKey(SCAN_F8, 0);
  // F8 arrived at once but its registration is gone, so the count stays at 2.
  EXPECT_EQ(g_notified.size(), 2u);
  EXPECT_EQ(ex_->RegisterKeyNotify(ex_, nullptr, OnKey, &h1), EFI_INVALID_PARAMETER);
}

}  // namespace
