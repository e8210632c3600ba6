// Keys and the pointer through the host consoles and board pointer: the
// loops, key dispatch to the focused widget and its ancestors, the focus
// list's navigation, clicks, drags, the wheel, and widgets that leave the
// tree while the pointer holds them.
#include "input_fixture.h"

namespace {

using fwtest::EventLog;
using fwtest::InputTest;
using fwtest::EventProbe;
using fwtest::RightProbeWidget;

TEST_F(InputTest, OneKeyPerIterationAndLaterPendingKeysAreDropped) {
  AttachKeyboard(/*with_key_code=*/true);
  CWidget *desktop = BuildScene();
  CWidget *a = Probe(desktop, "a", 0, 0, 10, 10, TRUE);
  CFocusList *focus = GetPointerDispatcher()->Focus;
  focus->AddFocusEntry(a, TRUE);
  focus->FocusFirstEntry();
  log_.clear();
  keyboard_.PushKey(SCAN_UP, 0);
  keyboard_.PushKey(SCAN_DOWN, 0);
  GetInputManager()->PollKeyboard();
  GetInputManager()->PollKeyboard();
  EXPECT_EQ(log_, (EventLog{"key a " + std::to_string(ActionOf(SCAN_UP, 0))}));
  EXPECT_EQ(keyboard_.Buffered(), 0u);

  // A bare state change of the key-code protocol is no key.
  log_.clear();
  keyboard_.PushKey(0, 0, 0, EFI_SHIFT_STATE_VALID | EFI_LEFT_SHIFT_PRESSED);
  GetInputManager()->PollKeyboard();
  EXPECT_TRUE(log_.empty());
}

TEST_F(InputTest, WithoutTheKeyCodeProtocolKeysComeThroughInputEx) {
  AttachKeyboard(/*with_key_code=*/false);
  CWidget *desktop = BuildScene();
  CWidget *a = Probe(desktop, "a", 0, 0, 10, 10, TRUE);
  GetInputManager()->AddFocusableToLists(a, TRUE);
  GetInputManager()->FocusFirstInLists();
  log_.clear();
  keyboard_.PushKey(0, u'x');
  GetInputManager()->PollKeyboard();
  EXPECT_EQ(log_, (EventLog{"key a " + std::to_string(ActionOf(0, u'x'))}));
}

TEST_F(InputTest, KeysGoToTheFocusedWidgetThenItsAncestorsElseTheFallback) {
  AttachKeyboard(true);
  CWidget *desktop = BuildScene();
  CWidget *outer = Probe(desktop, "outer", 0, 0, 100, 100, TRUE);
  CWidget *inner = Probe(outer, "inner", 0, 0, 50, 50, FALSE);
  CWidget *next = Probe(desktop, "next", 200, 0, 10, 10, TRUE);
  CWidget *fallback = Probe(desktop, "fallback", 300, 0, 10, 10, TRUE);
  CFocusList *focus = GetPointerDispatcher()->Focus;
  const UINT32 up = ActionOf(SCAN_UP, 0);

  // No focus: the screen's fallback widget.
  GetScreen()->KeyFallback = fallback;
  keyboard_.PushKey(SCAN_UP, 0);
  GetInputManager()->PollKeyboard();
  EXPECT_EQ(log_, (EventLog{"key fallback " + std::to_string(up)}));

  focus->AddFocusEntry(inner, TRUE);
  focus->AddFocusEntry(next, TRUE);
  focus->SetFocus(inner);
  log_.clear();
  keyboard_.PushKey(SCAN_UP, 0);
  GetInputManager()->PollKeyboard();
  EXPECT_EQ(log_, (EventLog{"key inner " + std::to_string(up), "key outer " + std::to_string(up)}));

  // With the redirect flag the next newer entry's widget is asked first.
  inner->SetKeyRedirect(1);
  log_.clear();
  keyboard_.PushKey(SCAN_UP, 0);
  GetInputManager()->PollKeyboard();
  EXPECT_EQ(log_, (EventLog{"key next " + std::to_string(up)}));
}

TEST_F(InputTest, NavigationCodes) {
  BuildScene();
  CWidget *desktop = GetDesktop()->GetWidget();
  // Oldest to newest: a (disabled), b, c (focused), d, e (disabled).
  CWidget *a = Probe(desktop, "a", 0, 0, 1, 1), *b = Probe(desktop, "b", 0, 0, 1, 1), *c = Probe(desktop, "c", 0, 0, 1, 1);
  CWidget *d = Probe(desktop, "d", 0, 0, 1, 1), *e = Probe(desktop, "e", 0, 0, 1, 1);
  CFocusList *focus = GetPointerDispatcher()->Focus;
  CWidget *none = reinterpret_cast<CWidget *>(0x1);
  struct Case {
    UINT32 code;
    CWidget *want;
  };
  // An empty list leaves the out value alone for every code.
  for (UINT32 code = 0; code <= 8; ++code) {
    CWidget *out = none;
    focus->Navigate(code, &out);
    EXPECT_EQ(out, none) << code;
  }
  focus->AddFocusEntry(a, FALSE);
  focus->AddFocusEntry(b, TRUE);
  focus->AddFocusEntry(c, TRUE);
  focus->AddFocusEntry(d, TRUE);
  focus->AddFocusEntry(e, FALSE);
  focus->SetFocus(c);
  const Case cases[] = {{1, b}, {2, d}, {3, a}, {4, e}, {5, d}, {6, b}, {7, c}, {8, none}, {0, none}};
  for (const Case &k : cases) {
    CWidget *out = none;
    focus->Navigate(k.code, &out);
    EXPECT_EQ(out, k.want) << k.code;
  }
  // Code 1 from b: every older entry is disabled.
  focus->SetFocus(b);
  CWidget *out = none;
  focus->Navigate(1, &out);
  EXPECT_EQ(out, none);
}

TEST_F(InputTest, FocusListEditsKeepTheChainConsistent) {
  BuildScene();
  CWidget *desktop = GetDesktop()->GetWidget();
  CWidget *w[6];
  const char *names[6] = {"a", "b", "c", "d", "e", "f"};
  for (int i = 0; i < 6; ++i) w[i] = Probe(desktop, names[i], 0, 0, 1, 1);
  CFocusList *focus = GetPointerDispatcher()->Focus;
  auto order = [&] {
    std::string s, back;
    for (FOCUS_ENTRY *e = focus->Oldest; e != nullptr; e = e->Newer)
      for (int i = 0; i < 6; ++i)
        if (e->Widget == w[i]) s += names[i];
    for (FOCUS_ENTRY *e = focus->Newest; e != nullptr; e = e->Older)
      for (int i = 0; i < 6; ++i)
        if (e->Widget == w[i]) back.insert(0, names[i]);
    EXPECT_EQ(s, back) << "the two directions disagree";
    return s;
  };
  focus->AddFocusEntry(w[0], TRUE);
  focus->AddFocusEntry(w[1], TRUE);
  focus->AddFocusEntry(w[0], FALSE);  // only the flag changes
  EXPECT_EQ(order(), "ab");
  CWidget *run[] = {w[2], w[3]};
  focus->InsertEntries(w[0], run, 2);
  EXPECT_EQ(order(), "acdb");
  CWidget *tail[] = {w[4]};
  focus->InsertEntries(w[1], tail, 1);
  EXPECT_EQ(order(), "acdbe");
  EXPECT_EQ(focus->Newest->Widget, w[4]);
  CWidget *swap[] = {w[3], w[2]};
  focus->ReorderEntries(swap, 2);
  EXPECT_EQ(order(), "adcbe");
  CWidget *whole[] = {w[4], w[1], w[2], w[3], w[0]};
  focus->ReorderEntries(whole, 5);
  EXPECT_EQ(order(), "ebcda");
  focus->SetFocus(w[2]);
  CWidget *gone[] = {w[2], w[3]};
  focus->RemoveEntries(w[1], gone, 2);  // the focused entry is among them
  EXPECT_EQ(order(), "eba");
  EXPECT_EQ(focus->Focused, nullptr);
  EXPECT_EQ(focus->Count, 3u);
}

TEST_F(InputTest, ClearingTheListWhileTheMainLoopQuitsSendsNoFocusLost) {
  BuildScene();
  CWidget *a = Probe(GetDesktop()->GetWidget(), "a", 0, 0, 1, 1);
  CInputManager *im = GetInputManager();
  for (UINT8 quitting : {0, 1}) {
    im->AddFocusableToLists(a, TRUE);
    im->SetFocusInLists(a);
    log_.clear();
    im->QuitMainLoop = quitting;
    im->ClearFocusLists();
    EXPECT_EQ(log_, quitting ? EventLog{} : EventLog{"lost a"});
    EXPECT_EQ(GetPointerDispatcher()->Focus->Count, 0u);
  }
}

// Press at (100, 100), release where the table says: a click only within 20
// pixels both ways and with no move reported in between.
TEST_F(InputTest, ClickDistances) {
  struct Case {
    INT32 x, y;
    bool move_first;
    bool click;
  } cases[] = {{118, 81, false, true}, {121, 100, false, false}, {100, 79, false, false}, {100, 100, true, false}};
  CWidget *desktop = BuildScene();
  Probe(desktop, "w", 50, 50, 200, 200);
  for (const Case &k : cases) {
    pointer_.MoveTo(100, 100);
    pointer_.SetButton(host::BoardPointer::kLeft, true);
    PollPointerUntilIdle();
    if (k.move_first) {
      pointer_.MoveTo(101, 100);
      PollPointerUntilIdle();
    }
    log_.clear();
    // The release is reported at its place, with no move before it.
    pointer_.MoveTo(k.x, k.y);
    pointer_.SetButton(host::BoardPointer::kLeft, false);
    PollPointerUntilIdle();
    bool clicked = false;
    for (const std::string &s : log_) clicked |= s.rfind("click", 0) == 0;
    EXPECT_EQ(clicked, k.click) << k.x << "," << k.y;
  }
}

TEST_F(InputTest, ClickingAnotherWidgetMovesTheFocusAfterClickElsewhere) {
  CWidget *desktop = BuildScene();
  CWidget *a = Probe(desktop, "a", 0, 0, 50, 50);
  CWidget *b = Probe(desktop, "b", 100, 100, 50, 50);
  CFocusList *focus = GetPointerDispatcher()->Focus;
  focus->AddFocusEntry(a, TRUE);
  focus->AddFocusEntry(b, TRUE);
  focus->SetFocus(a);
  log_.clear();
  pointer_.MoveTo(110, 120);
  pointer_.Click(host::BoardPointer::kLeft);
  PollPointerUntilIdle();
  EXPECT_EQ(log_, (EventLog{"press b 10,20", "elsewhere a 10,20", "release b 10,20", "lost a", "gained b",
                            "click b 10,20", "enter b 10,20"}));

  // With nothing focused a click does not focus.
  focus->DropFocus(b);
  log_.clear();
  pointer_.MoveTo(10, 10);
  pointer_.Click(host::BoardPointer::kLeft);
  PollPointerUntilIdle();
  EXPECT_EQ(focus->Focused, nullptr);
}

// A release over no widget while another one has the focus: the focused
// widget is told with screen coordinates and no hit widget.
TEST_F(InputTest, ReleaseOverNothingTellsTheFocusedWidgetWithoutAHit) {
  CWidget *desktop = BuildScene();
  // The desktop covers the screen: hit tests under a smaller root miss.
  CWidget *small = new CWidget(desktop);
  small->SetWidth(300);
  small->SetHeight(300);
  GetPointerDispatcher()->SetRoot(small);
  CWidget *a = Probe(small, "a", 0, 0, 50, 50);
  Probe(small, "b", 100, 100, 50, 50);
  GetPointerDispatcher()->Focus->AddFocusEntry(a, TRUE);
  GetPointerDispatcher()->Focus->SetFocus(a);
  pointer_.MoveTo(110, 110);
  pointer_.SetButton(host::BoardPointer::kLeft, true);
  PollPointerUntilIdle();
  log_.clear();
  pointer_.MoveTo(500, 500);
  pointer_.SetButton(host::BoardPointer::kLeft, false);
  PollPointerUntilIdle();
  EXPECT_EQ(log_, (EventLog{"elsewhere a 500,500", "release b 400,400"}));
}

TEST_F(InputTest, DragsAreMovesWithTheButtonHeld) {
  CWidget *desktop = BuildScene();
  Probe(desktop, "w", 0, 0, 100, 100);
  pointer_.MoveTo(10, 10);
  pointer_.SetButton(host::BoardPointer::kLeft, true);
  PollPointerUntilIdle();
  pointer_.MoveTo(30, 40);
  PollPointerUntilIdle();
  pointer_.MoveTo(60, 80);
  PollPointerUntilIdle();
  pointer_.SetButton(host::BoardPointer::kLeft, false);
  PollPointerUntilIdle();
  EXPECT_EQ(log_, (EventLog{"press w 10,10", "drag w 30,40", "drag w 60,80", "release w 60,80", "enter w 60,80"}));
}

TEST_F(InputTest, RightPressWhileLeftHeldIsARightPressThenALeftRelease) {
  CWidget *desktop = BuildScene();
  RightProbeWidget *r = new RightProbeWidget(desktop, &log_);
  r->SetWidth(100);
  r->SetHeight(100);
  r->SetAcceptsPointer(1);
  EventProbe *probe = new EventProbe(&log_, "r");
  r->SetOwner(probe);
  probe->Release();
  pointer_.MoveTo(5, 6);
  pointer_.SetButton(host::BoardPointer::kLeft, true);
  PollPointerUntilIdle();
  log_.clear();
  // The right button goes down, then the left comes up: the device reports
  // the right button alone next.
  pointer_.SetButton(host::BoardPointer::kRight, true);
  pointer_.SetButton(host::BoardPointer::kLeft, false);
  GetInputManager()->PollPointer();
  // The right press took the pressed widget; the left release still ends
  // its press as a click.
  EXPECT_EQ(log_, (EventLog{"rpress 5,6", "release r 5,6", "click r 5,6"}));
}

TEST_F(InputTest, AWheelNotchIsAnUpOrDownKeyAndNoMove) {
  AttachKeyboard(true);
  CWidget *desktop = BuildScene();
  CWidget *a = Probe(desktop, "a", 0, 0, 100, 100, TRUE);
  GetInputManager()->AddFocusableToLists(a, TRUE);
  GetInputManager()->FocusFirstInLists();
  pointer_.MoveTo(10, 10);
  PollPointerUntilIdle();
  log_.clear();
  pointer_.MoveTo(20, 20);
  pointer_.Wheel(1);
  GetInputManager()->PollPointer();
  EXPECT_EQ(log_, (EventLog{"key a " + std::to_string(ActionOf(SCAN_UP, 0))}));
  EXPECT_EQ(GetInputManager()->PointerX, 10);  // no move in the wheel's iteration
  PollPointerUntilIdle();
  log_.clear();
  pointer_.Wheel(-1);
  GetInputManager()->PollPointer();
  EXPECT_EQ(log_, (EventLog{"key a " + std::to_string(ActionOf(SCAN_DOWN, 0))}));
}

TEST_F(InputTest, TheCursorFollowsThePointer) {
  CWidget *desktop = BuildScene();
  CWidget *cursor = new CWidget(desktop);
  GetScreen()->Cursor = cursor;
  pointer_.MoveTo(300, 200);
  PollPointerUntilIdle();
  EXPECT_EQ(cursor->GetX(), 300);
  EXPECT_EQ(cursor->GetY(), 200);
}

// Removing the pressed widget mid-press: it hears nothing more, and nothing
// refers to freed memory (the sanitizer build checks the latter).
TEST_F(InputTest, AWidgetRemovedDuringAPressGetsNoMoreEvents) {
  CWidget *desktop = BuildScene();
  CWidget *w = Probe(desktop, "w", 0, 0, 100, 100);
  pointer_.MoveTo(10, 10);
  pointer_.SetButton(host::BoardPointer::kLeft, true);
  PollPointerUntilIdle();
  desktop->RemoveChild(w);
  log_.clear();
  pointer_.MoveTo(20, 20);
  PollPointerUntilIdle();
  pointer_.SetButton(host::BoardPointer::kLeft, false);
  PollPointerUntilIdle();
  EXPECT_EQ(log_, EventLog{});
  EXPECT_EQ(GetPointerDispatcher()->Pressed, nullptr);
  EXPECT_NE(GetPointerDispatcher()->Hover, w);
}

class QuitOnKey : public CKeyListener {
 public:
  QuitOnKey(UINT8 *Flag) : flag_(Flag) {}
  VOID OnKeyAction(UINT32) override {
    ++keys;
    *flag_ = 1;
  }
  UINT8 *flag_;
  int keys = 0;
};

TEST_F(InputTest, TheModalLoopEndsByItsFlagOrAfterOnePass) {
  AttachKeyboard(true);
  BuildScene();
  CInputManager *im = GetInputManager();
  QuitOnKey quit(&im->QuitModalLoop);
  INT32 position = im->AddKeyListener(&quit);
  ASSERT_GE(position, 0);
  // Ended by its flag: the key comes half a second in; the loop spins until then.
  keyboard_.SetEmptyReadCost(1000000);
  keyboard_.PushKey(0, u'q', platform_.clock().Now() + 500000000ULL);
  im->RunModalLoop();
  EXPECT_EQ(quit.keys, 1);
  EXPECT_EQ(pointer_.LoopTicks(), 0u);  // the modal loop never calls the main loop's member

  // One pass: no key is needed.
  ModalSinglePass = 1;
  im->RunModalLoop();
  ModalSinglePass = 0;
  EXPECT_EQ(quit.keys, 1);
  // The main loop is not ended by the modal loop's flag.
  QuitOnKey quitMain(&im->QuitMainLoop);
  im->RemoveListener(position);
  im->AddKeyListener(&quitMain);
  keyboard_.PushKey(0, u'q', platform_.clock().Now() + 100000000ULL);
  im->RunMainLoop();
  EXPECT_EQ(quitMain.keys, 1);
  EXPECT_GT(pointer_.LoopTicks(), 0u);
  im->RemoveListener(0);
}

class Tracker : public CPointerListener {
 public:
  VOID OnLeftRelease(INT32 X, INT32 Y, UINT32) override { ++releases; }
  int releases = 0;
};

TEST_F(InputTest, CancellingPointerTrackingReleasesEveryListenerWithoutAClick) {
  CWidget *desktop = BuildScene();
  Probe(desktop, "w", 0, 0, 200, 200);
  Tracker tracker;
  CInputManager *im = GetInputManager();
  INT32 position = im->AddPointerListener(&tracker);
  ASSERT_EQ(position, 6);
  pointer_.MoveTo(0, 0);
  pointer_.SetButton(host::BoardPointer::kLeft, true);
  PollPointerUntilIdle();
  log_.clear();
  im->CancelPointerTracking();
  EXPECT_EQ(log_, (EventLog{"release w 0,0"}));
  EXPECT_EQ(tracker.releases, 1);
  EXPECT_EQ(im->PointerListeners[1], nullptr);
  EXPECT_EQ(GetPointerDispatcher()->Pressed, nullptr);
}

}  // namespace
