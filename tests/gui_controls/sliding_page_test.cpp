// The sliding page container: the focus goes round the ring of pages,
// passing over pages without a focusable control; the child focus event is
// recorded and passed on, every other command stops here; the page tick; and
// the container stays where its page put it while no page change moves it.
#include <vector>

#include "gui/framework/containers/sliding_page.h"
#include "tests/gui_framework/input_fixture.h"

using fwtest::InputTest;

namespace {

struct ItemCall {
  UINT64 cookie;
  UINT32 event;
};
std::vector<ItemCall> gCalls;

VOID RecordItem(UINT64 Cookie, UINT32 *Event, VOID *Argument) { gCalls.push_back({Cookie, *Event}); }

class CommandLog : public CElement {
 public:
  VOID OnCommand(UINT32 Code) override { codes.push_back(Code); }
  std::vector<UINT32> codes;
};

class SlidingPageTest : public InputTest {
 protected:
  void SetUp() override {
    gCalls.clear();
    CWidget *desktop = BuildScene();
    holder_ = new CWidget(desktop);
    log_ = new CommandLog();
    holder_->SetOwner(log_);
    log_->Release();
    slider_ = new CSlidingPageContainer(holder_);
    slider_->Release();
    slider_->GetWidget()->SetX(40);
    slider_->GetWidget()->SetY(30);
    slider_->GetWidget()->SetWidth(300);
    slider_->GetWidget()->SetHeight(100);
  }
  void TearDown() override {
    LastFocusedWidget = nullptr;
    RefreshEnabled = TRUE;
    InputTest::TearDown();
  }
  // A page (a page container) with one focusable control, or none.
  CControl *Page(BOOLEAN focusable) {
    CPageContainer *page = new CPageContainer(slider_->GetInnerWidget());
    page->Release();
    page->GetWidget()->SetWidth(300);
    page->GetWidget()->SetHeight(100);
    CControl *row = new CControl(page->GetInnerWidget());
    row->Release();
    row->GetWidget()->SetHeight(20);
    row->SetControlInteractive(focusable);
    row->SetControlState(CONTROL_NORMAL);
    row->RegisterFocusable();
    rows_.push_back(row);
    return page;
  }
  INT32 FocusedPage() {
    CWidget *f = GetPointerDispatcher()->Focus->GetFocused();
    for (size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i]->GetWidget() == f) return (INT32)i;
    return -1;
  }
  CWidget *holder_ = nullptr;
  CommandLog *log_ = nullptr;
  CSlidingPageContainer *slider_ = nullptr;
  std::vector<CControl *> rows_;
};

}  // namespace

TEST_F(SlidingPageTest, ArrowsAndTabGoRoundTheRingOfPages) {
  struct Case {
    INT32 from;
    UINT32 command;
    INT32 to;
  };
  // Pages 0, 1 and 3 hold a focusable control; page 2 holds none.
  const Case cases[] = {
      {0, CMD_LEFT, 3}, {3, CMD_RIGHT, 0}, {0, CMD_UP, 3},   {3, CMD_DOWN, 0},
      {1, CMD_RIGHT, 3}, {3, CMD_LEFT, 1}, {1, CMD_TAB, 3},  {3, CMD_TAB, 0},
  };
  Page(TRUE);
  Page(TRUE);
  Page(FALSE);
  Page(TRUE);
  for (const Case &c : cases) {
    GetInputManager()->SetFocusInLists(rows_[c.from]->GetWidget());
    ASSERT_EQ(FocusedPage(), c.from);
    log_->codes.clear();
    slider_->OnCommand(c.command);
    EXPECT_EQ(FocusedPage(), c.to) << "from " << c.from << " command " << c.command;
    // The moves themselves pass nothing on but the focus events.
    for (UINT32 code : log_->codes) EXPECT_TRUE(code == EVT_CHILD_FOCUSED || code == EVT_CHILD_UNFOCUSED) << code;
  }
}

TEST_F(SlidingPageTest, TheFocusStaysWhenNoOtherPageTakesIt) {
  Page(TRUE);
  Page(FALSE);
  Page(FALSE);
  Page(TRUE);
  // Without a focus child nothing moves.
  GetInputManager()->SetFocusInLists(rows_[3]->GetWidget());
  slider_->GetWidget()->SetFocusChild(nullptr);
  slider_->OnCommand(CMD_RIGHT);
  EXPECT_EQ(FocusedPage(), 3);
  rows_[3]->SetControlState(CONTROL_HIDDEN);
  GetInputManager()->SetFocusInLists(rows_[0]->GetWidget());
  for (UINT32 command : {CMD_LEFT, CMD_RIGHT, CMD_TAB}) {
    slider_->OnCommand(command);
    EXPECT_EQ(FocusedPage(), 0) << command;
  }
}

TEST_F(SlidingPageTest, TheChildFocusEventIsRecordedAndOtherCommandsStop) {
  CControl *page = Page(TRUE);
  slider_->GetWidget()->SetHighlightTracking(1);
  GetInputManager()->SetFocusInLists(rows_[0]->GetWidget());
  EXPECT_EQ(slider_->GetWidget()->GetFocusChild(), page->GetWidget());
  EXPECT_EQ(LastFocusedWidget, slider_->GetWidget());
  EXPECT_EQ(slider_->GetWidget()->GetHighlightWidget(), rows_[0]->GetWidget());
  EXPECT_EQ(log_->codes, std::vector<UINT32>{EVT_CHILD_FOCUSED});
  log_->codes.clear();
  for (UINT32 code : {CMD_ENSURE_VISIBLE, CMD_HOME, CMD_PAGE_DOWN, EVT_CHILD_UNFOCUSED, EVT_CHILD_REPAINT, CMD_RELAYOUT})
    slider_->OnCommand(code);
  EXPECT_TRUE(log_->codes.empty());
}

TEST_F(SlidingPageTest, ThePageTickReportsEvent23EveryPeriod) {
  slider_->SetActionCookie(0xAB);
  slider_->SetItemCallback(RecordItem);
  UINT8 period = 50;  // 5 seconds of 100 ms ticks
  LayoutPropertyNode tick = {354, PROPERTY_TYPE_BYTE, 1, &period, nullptr};
  slider_->ApplyProperties(&tick);
  for (int i = 0; i < 49; ++i) GetTimerManager()->OnTimerTick();
  EXPECT_TRUE(gCalls.empty());
  GetTimerManager()->OnTimerTick();
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].cookie, 0xABu);
  EXPECT_EQ(gCalls[0].event, (UINT32)PAGE_EVENT_REFRESH);
  for (int i = 0; i < 50; ++i) GetTimerManager()->OnTimerTick();
  EXPECT_EQ(gCalls.size(), 2u);
}

TEST_F(SlidingPageTest, APageChangeMovesTheContainerOnlyWhenItWasSetUp) {
  CWidget *w = slider_->GetWidget();
  // A page slide started on it leaves it in place and the refresh on.
  slider_->StartPageSlide();
  EXPECT_FALSE(RefreshEnabled);
  AdvanceMs(200);
  GetAnimationManager()->AnimationTick();
  EXPECT_EQ(w->GetX(), 40);
  AdvanceMs(300);
  GetAnimationManager()->AnimationTick();
  EXPECT_EQ(w->GetX(), 40);
  EXPECT_EQ(w->GetY(), 30);
  EXPECT_TRUE(RefreshEnabled);
  // A change with its positions set moves it between them and ends at the
  // final one.
  slider_->PageStartX = 100;
  slider_->PageEndX = 0;
  slider_->PageStartY = 10;
  slider_->PageEndY = 10;
  slider_->PageFinalX = 5;
  slider_->PageFinalY = 6;
  slider_->Moving = 1;
  slider_->OnAnimationStep(PAGE_SLIDE_ARGUMENT, 0.25);
  EXPECT_EQ(w->GetX(), 75);
  EXPECT_EQ(w->GetY(), 10);
  slider_->OnAnimationFinished(PAGE_SLIDE_ARGUMENT);
  EXPECT_EQ(w->GetX(), 5);
  EXPECT_EQ(w->GetY(), 6);
  EXPECT_EQ(slider_->Moving, 0);
}
