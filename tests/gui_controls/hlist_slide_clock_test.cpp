// The horizontal list (focus steps, wrap-around or a stop at the ends, the
// scroll of the focused child into view, activation as the focus arrives),
// the slide-out panel (its hot zone, its slide and what closes it) and the
// clock (its texts before and after a tick, its label placement, what
// reports activation, and its timer's end with it).
#include <string>
#include <vector>

#include "gui/framework/containers/horizontal_list.h"
#include "gui/framework/containers/slide_out.h"
#include "gui/framework/controls/button.h"
#include "gui/framework/controls/clock_control.h"
#include "gui/framework/pointer_dispatcher.h"
#include "platform/runtime/runtime_services.h"
#include "support/tables.h"
#include "tests/gui_controls/control_fixture.h"

namespace {

using ctltest::ControlTest;
using ctltest::Events;
using ctltest::ItemLog;
using ctltest::Props;

class CommandLog : public CElement {
 public:
  VOID OnCommand(UINT32 Code) override { codes.push_back(Code); }
  std::vector<UINT32> codes;
};

class ContainerTest : public ControlTest {
 protected:
  void SetUp() override {
    ScreenScaleFactors[0] = ScreenScaleFactors[1] = 1.0f;
    desktop_ = Scene();
    holder_ = new CWidget(desktop_);
    log_ = new CommandLog();
    holder_->SetOwner(log_);
    log_->Release();
    holder_->SetWidth(1024);
    holder_->SetHeight(768);
  }
  void TearDown() override {
    LastFocusedWidget = nullptr;
    ControlTest::TearDown();
  }
  // Animation ticks on the virtual clock, 10 ms at a time.
  void Run(uint64_t ms) {
    for (uint64_t t = 0; t < ms; t += 10) {
      AdvanceMs(10);
      GetAnimationManager()->AnimationTick();
    }
  }
  CWidget *Focused() { return GetPointerDispatcher()->Focus->GetFocused(); }

  CWidget *desktop_ = nullptr;
  CWidget *holder_ = nullptr;
  CommandLog *log_ = nullptr;
};

// A list at (100, 50) whose viewport is Width wide, with Count buttons of 60
// x 20, each in the focus lists.
class HorizontalListTest : public ContainerTest {
 protected:
  CHorizontalListContainer *List(INT32 width, int count, Props props) {
    list_ = new CHorizontalListContainer(holder_);
    list_->Release();
    Place(list_, 100, 50, width, 20);
    for (int i = 0; i < count; ++i) {
      CButtonControl *b = new CButtonControl(list_->GetInnerWidget());
      b->Release();
      b->GetWidget()->SetWidth(60);
      b->GetWidget()->SetHeight(20);
      b->SetActionCookie(0x100 + i);
      b->SetItemCallback(ctltest::RecordItem);
      b->SetControlState(CONTROL_NORMAL);
      GetInputManager()->AddFocusableToLists(b->GetWidget(), TRUE);
      buttons_.push_back(b);
    }
    list_->ApplyProperties(props.Head());
    props_ = std::move(props);
    return list_;
  }
  int FocusedIndex() {
    for (size_t i = 0; i < buttons_.size(); ++i)
      if (buttons_[i]->GetWidget() == Focused()) return (int)i;
    return -1;
  }
  void FocusOn(int i) { GetInputManager()->SetFocusInLists(buttons_[i]->GetWidget()); }
  INT32 ListX() { return list_->GetInnerWidget()->GetX(); }

  CHorizontalListContainer *list_ = nullptr;
  std::vector<CButtonControl *> buttons_;
  Props props_;
};

TEST_F(HorizontalListTest, ArrowsStepAlongTheRowAndWrapUnlessTheRowStopsAtItsEnds) {
  struct Case {
    bool stop;
    int from;
    UINT32 key;
    bool handled;
    int to;
    bool leftPosted;
  } cases[] = {
      {false, 0, KEY_ACTION_RIGHT, true, 1, false}, {false, 2, KEY_ACTION_RIGHT, true, 0, false},
      {false, 0, KEY_ACTION_LEFT, true, 2, false},  {false, 1, KEY_ACTION_UP, true, 0, false},
      {false, 1, KEY_ACTION_DOWN, true, 2, false},  {true, 2, KEY_ACTION_RIGHT, false, 2, false},
      {true, 0, KEY_ACTION_LEFT, false, 0, true},   {true, 1, KEY_ACTION_LEFT, true, 0, false},
  };
  for (const Case &c : cases) {
    Props props;
    if (c.stop) props.Byte(HLIST_STOP_AT_ENDS, 1);
    List(400, 3, std::move(props));
    FocusOn(c.from);
    log_->codes.clear();
    EXPECT_EQ(list_->OnKey(c.key) != 0, c.handled) << c.from << " " << c.key << " stop " << c.stop;
    EXPECT_EQ(FocusedIndex(), c.to) << c.from << " " << c.key << " stop " << c.stop;
    const bool posted = !log_->codes.empty() && log_->codes.back() == CMD_LEFT;
    EXPECT_EQ(posted, c.leftPosted) << c.from << " " << c.key;
    EXPECT_TRUE(ItemLog().empty() || ItemLog().back() != "9") << "no activation without property 388";
    GetInputManager()->ClearFocusLists();
    holder_->RemoveChild(list_->GetWidget());
    buttons_.clear();
    ItemLog().clear();
  }
}

// The commands of the children and of the setup page container step too;
// the child focus event makes the focused child the one the steps start from.
TEST_F(HorizontalListTest, CommandsStepAndTheFocusedChildIsWhereTheNextStepStarts) {
  List(400, 3, Props());
  list_->OnCommand(CMD_RIGHT);  // nothing focused yet: the first child
  EXPECT_EQ(FocusedIndex(), 0);
  list_->OnCommand(CMD_RIGHT);
  EXPECT_EQ(FocusedIndex(), 1);
  EXPECT_EQ(list_->GetWidget()->GetFocusChild(), buttons_[1]->GetWidget());
  log_->codes.clear();
  list_->OnCommand(CMD_DOWN);  // not the list's: passed on
  EXPECT_EQ(log_->codes, std::vector<UINT32>{CMD_DOWN});
  EXPECT_EQ(FocusedIndex(), 1);
}

// Property 388: the child the arrow brings the focus to is sent Enter,
// which a button reports as activation.
TEST_F(HorizontalListTest, ActivateOnFocusSendsEnterToTheNewlyFocusedChild) {
  List(400, 3, std::move(Props().Byte(HLIST_ACTIVATE_ON_FOCUS, 1)));
  FocusOn(0);
  ItemLog().clear();
  EXPECT_TRUE(list_->OnKey(KEY_ACTION_RIGHT));
  EXPECT_EQ(FocusedIndex(), 1);
  EXPECT_EQ(ItemLog(), (Events{"27:0", "26:1", "9"})) << "the first child lost the focus, the second gained it and was activated";
}

// A viewport of 100 pixels over three 60-pixel children with a gap and
// margin of 5: Right to the second child scrolls its end into view, Right
// past the last wraps to the first and scrolls it back to the start edge.
TEST_F(HorizontalListTest, TheFocusedChildIsScrolledIntoViewAndTheWrapScrollsBack) {
  List(100, 3, std::move(Props().Set(347, 5)));
  EXPECT_EQ(buttons_[1]->GetWidget()->GetX(), 65);
  FocusOn(0);
  EXPECT_TRUE(list_->OnKey(KEY_ACTION_RIGHT));
  Run(200);
  EXPECT_EQ(ListX(), -(65 + 60) + 100 - 5) << "the second child ends 5 pixels inside the viewport";
  EXPECT_TRUE(list_->OnKey(KEY_ACTION_RIGHT));
  Run(200);
  EXPECT_EQ(ListX(), -(130 + 60) + 100 - 5);
  EXPECT_TRUE(list_->OnKey(KEY_ACTION_RIGHT));
  Run(200);
  EXPECT_EQ(FocusedIndex(), 0);
  EXPECT_EQ(ListX(), 5) << "the first child 5 pixels inside the start edge";
}

// A panel of 75 x 300 at (500, 50) with one row.
class SlideOutTest : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    panel_ = new CSlideOutContainer(holder_);
    panel_->Release();
    Place(panel_, 500, 50, 75, 300);
    row_ = new CButtonControl(panel_->GetInnerWidget());
    row_->Release();
    row_->GetWidget()->SetHeight(20);
    panel_->ApplyProperties(nullptr);
  }
  void Open() {
    MoveTo(500 + 70, 50 + 5);
    ASSERT_TRUE(panel_->Open);
    Run(800);
  }
  CSlideOutContainer *panel_ = nullptr;
  CButtonControl *row_ = nullptr;
};

TEST_F(SlideOutTest, OnlyTheHotZoneInTheTopRightCornerOpensThePanel) {
  EXPECT_TRUE(panel_->GetWidget()->IsVisible());
  EXPECT_FALSE(panel_->Panel->IsVisible());
  MoveTo(500 + 54, 50 + 5);  // left of the last 20 pixels
  MoveTo(500 + 70, 50 + 21);  // below the top 20
  EXPECT_FALSE(panel_->Open);
  EXPECT_FALSE(panel_->Animating);
  MoveTo(500 + 56, 50 + 20);
  EXPECT_TRUE(panel_->Open);
  EXPECT_TRUE(panel_->Animating);
  EXPECT_EQ(panel_->StartX, 500 + 75) << "one view width right of the home";
  EXPECT_EQ(panel_->EndX, 500);
  EXPECT_EQ(panel_->StartY, 50);
  Run(10);
  EXPECT_GT(panel_->GetWidget()->GetX(), 500);
  EXPECT_TRUE(panel_->Panel->IsVisible());
  Run(800);
  EXPECT_FALSE(panel_->Animating);
  EXPECT_EQ(panel_->GetWidget()->GetX(), 500);
  EXPECT_EQ(panel_->GetWidget()->GetY(), 50);
}

TEST_F(SlideOutTest, OnlyLeavingTowardsTheLeftClosesThePanel) {
  Open();
  struct Exit {
    INT32 x, y;
  } stays[] = {{600, 100}, {540, 20}, {540, 400}};  // right, over the top, below the bottom
  for (const Exit &e : stays) {
    MoveTo(540, 100);
    MoveTo(e.x, e.y);
    EXPECT_TRUE(panel_->Open) << e.x << "," << e.y;
    EXPECT_FALSE(panel_->Animating);
  }
  MoveTo(540, 100);
  MoveTo(400, 100);
  EXPECT_FALSE(panel_->Open);
  EXPECT_EQ(panel_->StartX, 500);
  EXPECT_EQ(panel_->EndX, 575);
  Run(800);
  EXPECT_FALSE(panel_->Panel->IsVisible());
  EXPECT_EQ(panel_->GetWidget()->GetX(), 500) << "back at its home";
  // The strip stays where the hot zone can open it again.
  MoveTo(500 + 70, 50 + 5);
  EXPECT_TRUE(panel_->Open);
}

class ClockTest : public ContainerTest {
 protected:
  void SetUp() override {
    ContainerTest::SetUp();
    gSupportRT = runtime_.Table();
    runtime_.Rtc().Set(EFI_TIME{2024, 3, 7, 9, 5, 30});
  }
  void TearDown() override {
    gSupportRT = nullptr;
    ContainerTest::TearDown();
  }
  CClockControl *Clock(INT32 height) {
    CClockControl *clock = new CClockControl(holder_);
    clock->Release();
    Place(clock, 18, 43, 170, height);
    clock->ApplyProperties(props_.Head());
    return clock;
  }
  static std::u16string Text(CLabel *label) { return label->Text != nullptr ? std::u16string(label->Text) : u""; }

  host::RuntimeServices runtime_{platform_.clock()};
  Props props_;
};

// Right after the properties the date reads the placeholder; the time and
// weekday are read at once; the first tick shows the real date.
TEST_F(ClockTest, ThePlaceholderDateGivesWayToTheClocksDateAtTheFirstTick) {
  CClockControl *clock = Clock(60);
  EXPECT_EQ(Text(clock->DateLabel), u"20130101");
  EXPECT_EQ(Text(clock->TimeLabel), u"09:05");
  EXPECT_EQ(Text(clock->WeekdayLabel), u"Thursday");
  runtime_.Rtc().Set(EFI_TIME{2024, 3, 10, 23, 59, 0});
  GetTimerManager()->OnTimerTick();
  EXPECT_EQ(Text(clock->DateLabel), u"03/10/2024");
  EXPECT_EQ(Text(clock->TimeLabel), u"23:59");
  EXPECT_EQ(Text(clock->WeekdayLabel), u"Sunday");
}

TEST_F(ClockTest, LabelsArePlacedByTheViewsHeight) {
  CClockControl *clock = Clock(60);
  CWidget *date = clock->DateLabel->GetWidget(), *time = clock->TimeLabel->GetWidget(), *day = clock->WeekdayLabel->GetWidget();
  EXPECT_EQ(date->GetY(), 12);
  EXPECT_EQ(day->GetY(), 38);
  EXPECT_EQ(time->GetY(), 30 - 18 - 2);
  EXPECT_EQ(date->GetHeight(), 15);
  EXPECT_EQ(time->GetX(), 70);
  EXPECT_EQ(time->GetWidth(), 82);
  EXPECT_EQ(clock->Button->GetWidget()->GetX(), 152);
  EXPECT_EQ(clock->GetInnerWidget(), date);
}

// A click, Enter and the button each report activation; the button's
// pointer reports do not; a cookie of 0 or all ones, or a clock that does
// not take input, reports nothing.
TEST_F(ClockTest, ClickEnterAndTheButtonReportActivation) {
  CClockControl *clock = Clock(36);
  Bind(clock);
  ClickAt(18 + 30, 43 + 10);
  EXPECT_TRUE(clock->OnKey(KEY_ACTION_ENTER));
  for (UINT32 event : {9u, 28u, 29u}) OnClockButtonEvent(reinterpret_cast<UINTN>(clock), &event, nullptr);
  EXPECT_EQ(ItemLog(), (Events{"9", "9", "9"}));
  EXPECT_FALSE(clock->OnKey(KEY_ACTION_ESCAPE));

  ItemLog().clear();
  for (UINT64 cookie : {0ull, NO_ITEM_COOKIE}) {
    clock->SetActionCookie(cookie);
    EXPECT_TRUE(clock->OnKey(KEY_ACTION_ENTER));
    clock->OnClick(0, 0, 0, nullptr);
  }
  clock->SetActionCookie(0x1234);
  clock->GetWidget()->SetInteractive(0);
  EXPECT_TRUE(clock->OnKey(KEY_ACTION_ENTER));
  EXPECT_TRUE(ItemLog().empty());
}

// The clock's timer slot is switched off with it: later ticks reach nothing
// (the sanitizer build sees any that would).
TEST_F(ClockTest, DestroyingTheClockSwitchesItsTimerOff) {
  CClockControl *clock = Clock(36);
  const UINT32 handle = clock->TimerHandle;
  ASSERT_NE(handle & TIMER_BANK2_FLAG, 0u);
  OBJECT_TIMER &slot = GetTimerManager()->Bank2[handle & ~TIMER_BANK2_FLAG];
  EXPECT_TRUE(slot.Active);
  EXPECT_EQ(slot.Reload, 1u);
  holder_->RemoveChild(clock->GetWidget());
  EXPECT_FALSE(slot.Active);
  for (int i = 0; i < 3; ++i) GetTimerManager()->OnTimerTick();
}

}  // namespace
