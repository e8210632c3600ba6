// Page containers: each navigation mode over a column of rows, the slide
// and the fade at fixed times, the refresh timer and its handle, keys the
// page does not use, and the setup page's tab bar and focused item.
#include <vector>

#include "gui/framework/containers/page_container.h"
#include "input_fixture.h"

using fwtest::InputTest;

namespace {

class CommandLog : public CElement {
 public:
  VOID OnCommand(UINT32 Code) override {
    if (Code != EVT_CHILD_FOCUSED) codes.push_back(Code);
  }
  std::vector<UINT32> codes;
};

struct ItemCall {
  UINT64 cookie;
  UINT32 event;
  UINT64 argument;
};
std::vector<ItemCall> gCalls;
UINT8 gSetHandled = 0;

VOID EFIAPI_Record(UINT64 Cookie, UINT32 *Event, VOID *Argument) {
  UINT64 value = 0;
  // The focused item is the argument itself (the item a page keeps to
  // return to), not a pointer to it.
  if (*Event == PAGE_EVENT_FOCUSED_ITEM) value = (UINT64)(UINTN)Argument;
  if (Argument != nullptr && *Event == KEY_ACTION_ESCAPE) {
    value = *static_cast<UINT8 *>(Argument);
    *static_cast<UINT8 *>(Argument) = gSetHandled;
  }
  gCalls.push_back({Cookie, *Event, value});
}

class PageTest : public InputTest {
 protected:
  void SetUp() override {
    gCalls.clear();
    gSetHandled = 0;
  }
  void TearDown() override {
    LastFocusedWidget = nullptr;
    RefreshEnabled = TRUE;
    InputTest::TearDown();
  }
  // A holder logging commands, a page on it and Rows focusable rows.
  CPageContainer *BuildPage(UINT32 rows, BOOLEAN setup = FALSE) {
    CWidget *desktop = BuildScene();
    holder_ = new CWidget(desktop);
    log_ = new CommandLog();
    holder_->SetOwner(log_);
    log_->Release();
    CPageContainer *page = setup ? new CZorvSetupPageContainer(holder_) : new CPageContainer(holder_);
    page->Release();
    page->GetWidget()->SetX(50);
    page->GetWidget()->SetWidth(300);
    page->GetWidget()->SetHeight(200);
    for (UINT32 i = 0; i < rows; ++i) rows_.push_back(Row(page->GetInnerWidget(), i));
    return page;
  }
  CControl *Row(CWidget *parent, UINT32 i) {
    CControl *row = new CControl(parent);
    row->Release();
    row->GetWidget()->SetY((INT32)i * 20);
    row->GetWidget()->SetHeight(20);
    row->SetControlInteractive(TRUE);
    row->SetControlState(CONTROL_NORMAL);
    row->RegisterFocusable();
    return row;
  }
  INT32 FocusedRow() {
    CWidget *f = GetPointerDispatcher()->Focus->GetFocused();
    for (size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i]->GetWidget() == f) return (INT32)i;
    return -1;
  }
  void Tick(uint64_t ms) {
    AdvanceMs(ms);
    GetAnimationManager()->AnimationTick();
  }
  CWidget *holder_ = nullptr;
  CommandLog *log_ = nullptr;
  std::vector<CControl *> rows_;
};

}  // namespace

TEST_F(PageTest, EachNavigationModeMovesFocusOrPassesOn) {
  struct Case {
    UINT32 mode;
    INT32 from;
    UINT32 command;
    INT32 to;         // focused row after
    UINT32 passed;    // command the parent control saw, 0 = none
  };
  const Case cases[] = {
      {1, 2, CMD_DOWN, 2, CMD_DOWN},  {0, 2, CMD_DOWN, 0, 0},        {0, 0, CMD_UP, 2, 0},
      {1, 0, CMD_RIGHT, 1, 0},        {1, 1, CMD_TAB, 1, CMD_TAB},   {2, 0, CMD_UP, 0, 0},
      {2, 2, CMD_RIGHT, 2, CMD_RIGHT}, {2, 2, CMD_TAB, 0, 0},        {2, 1, CMD_LEFT, 0, 0},
      {3, 1, CMD_UP, 1, 0},           {3, 1, CMD_DOWN, 1, CMD_DOWN}, {3, 2, CMD_RIGHT, 0, 0},
      {4, 1, CMD_UP, 1, CMD_UP},      {4, 1, CMD_DOWN, 1, 0},        {5, 1, CMD_DOWN, 1, CMD_DOWN},
      {6, 2, CMD_RIGHT, 2, 0},        {6, 1, CMD_UP, 1, 0},          {6, 1, CMD_LEFT, 0, 0},
      {7, 1, CMD_DOWN, 1, CMD_DOWN},  {7, 1, CMD_LEFT, 1, CMD_LEFT},
  };
  CPageContainer *page = BuildPage(3);
  for (const Case &c : cases) {
    // Mode 7 passes the focus event on too: the focus child is set in mode 1.
    page->NavigationMode = PAGE_NAV_PASS_AT_ENDS;
    GetInputManager()->SetFocusInLists(rows_[c.from]->GetWidget());
    page->NavigationMode = c.mode;
    ASSERT_EQ(page->GetWidget()->GetFocusChild(), rows_[c.from]->GetWidget()) << c.mode << " " << c.from << " " << c.command;
    log_->codes.clear();
    page->OnCommand(c.command);
    EXPECT_EQ(FocusedRow(), c.to) << "mode " << c.mode << " from " << c.from << " command " << c.command;
    EXPECT_EQ(log_->codes, c.passed ? std::vector<UINT32>{c.passed} : std::vector<UINT32>{})
        << "mode " << c.mode << " from " << c.from << " command " << c.command;
  }
}

TEST_F(PageTest, AWrappingSearchWithNothingFocusableEnds) {
  CPageContainer *page = BuildPage(3);
  GetInputManager()->SetFocusInLists(rows_[1]->GetWidget());
  for (CControl *row : rows_) row->SetControlState(CONTROL_HIDDEN);
  page->NavigationMode = PAGE_NAV_WRAP;
  log_->codes.clear();
  page->OnCommand(CMD_DOWN);
  EXPECT_EQ(log_->codes, std::vector<UINT32>{CMD_DOWN});
  // Mode 1 with every row hidden passes Left on at once.
  page->NavigationMode = PAGE_NAV_PASS_AT_ENDS;
  log_->codes.clear();
  page->OnCommand(CMD_LEFT);
  EXPECT_EQ(log_->codes, std::vector<UINT32>{CMD_LEFT});
}

TEST_F(PageTest, SlideAndFadeAtFixedTimes) {
  CPageContainer *page = BuildPage(1);
  CWidget *w = page->GetWidget();
  page->StartPageSlide();
  EXPECT_FALSE(RefreshEnabled);
  Tick(200);  // progress 0.5, eased 0.125
  EXPECT_EQ(w->GetX(), (INT32)((50 - 350) * 0.125 + 350));
  Tick(300);
  EXPECT_EQ(w->GetX(), 50);
  EXPECT_TRUE(RefreshEnabled);
  // The second slide starts from the stored home, not from where the widget is.
  w->SetX(80);
  page->StartPageSlide();
  EXPECT_EQ(page->SlideStartX, 350);
  EXPECT_EQ(page->SlideEndX, 50);
  Tick(500);
  EXPECT_EQ(w->GetX(), 50);
  // The fade ends hidden at full alpha.
  page->FadeOut = 1;
  page->StartPageSlide();
  Tick(200);
  EXPECT_EQ(w->GetAlpha(), (UINT8)((1 - 0.125) * 255));
  EXPECT_EQ(w->IsVisible(), 1);
  Tick(300);
  EXPECT_EQ(w->GetAlpha(), 255);
  EXPECT_EQ(w->IsVisible(), 0);
  EXPECT_EQ(page->FadeOut, 0);
}

TEST_F(PageTest, RefreshTimerCallsTheItemAndAFullBankLeavesNoHandle) {
  CPageContainer *page = BuildPage(1);
  page->SetActionCookie(0x1234);
  page->SetItemCallback(EFIAPI_Record);
  UINT8 period = 2;
  LayoutPropertyNode timer = {354, PROPERTY_TYPE_BYTE, 1, &period, nullptr};
  page->ApplyProperties(&timer);
  EXPECT_NE(page->RefreshTimer & TIMER_BANK2_FLAG, 0u);
  GetTimerManager()->OnTimerTick();
  GetTimerManager()->OnTimerTick();
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].cookie, 0x1234u);
  EXPECT_EQ(gCalls[0].event, (UINT32)PAGE_EVENT_REFRESH);

  // With bank 2 full there is no handle, and the page's end stops nobody
  // else's timer (bank 1 entry 0 stays).
  CTimerManager *timers = GetTimerManager();
  UINT32 widget_timer = timers->AddWidgetTimer(holder_, 5, 0);
  ASSERT_EQ(widget_timer, 0u);
  while (timers->AddTimer(page, 100) != TIMER_NONE) {
  }
  CPageContainer *second = new CPageContainer(holder_);
  second->Release();
  second->ApplyProperties(&timer);
  EXPECT_EQ(second->RefreshTimer, 0u);
  holder_->RemoveChild(second->GetWidget());
  EXPECT_EQ(timers->Bank1[0].Active, 1);
  timers->ReleaseTimer(widget_timer);
  for (UINT32 i = 0; i < TIMER_BANK_SIZE; ++i) timers->Bank2[i].Active = 0;
}

TEST_F(PageTest, KeysMoveThroughTheFocusListsOrReachTheItem) {
  CPageContainer *page = BuildPage(3);
  GetInputManager()->SetFocusInLists(rows_[2]->GetWidget());
  EXPECT_TRUE(page->OnKey(KEY_ACTION_DOWN));
  EXPECT_EQ(FocusedRow(), 0);  // the oldest entry when there is no newer one
  EXPECT_TRUE(page->OnKey(KEY_ACTION_UP));
  EXPECT_EQ(FocusedRow(), 2);
  EXPECT_TRUE(page->OnKey(KEY_ACTION_HOME));
  EXPECT_EQ(FocusedRow(), 0);
  // Esc: no callback, not handled; with one, the callback's flag decides.
  EXPECT_FALSE(page->OnKey(KEY_ACTION_ESCAPE));
  page->SetActionCookie(7);
  page->SetItemCallback(EFIAPI_Record);
  EXPECT_FALSE(page->OnKey(KEY_ACTION_ESCAPE));
  ASSERT_EQ(gCalls.size(), 1u);
  EXPECT_EQ(gCalls[0].event, (UINT32)KEY_ACTION_ESCAPE);
  EXPECT_EQ(gCalls[0].argument, 0u);  // false at the call
  gSetHandled = 1;
  EXPECT_TRUE(page->OnKey(KEY_ACTION_ESCAPE));
}

TEST_F(PageTest, SetupPageReportsTheFocusedItemOfItsPages) {
  CPageContainer *setup = BuildPage(0, TRUE);
  setup->SetActionCookie(1);
  setup->SetItemCallback(EFIAPI_Record);
  CPageContainer *inner = new CPageContainer(setup->GetInnerWidget());
  inner->Release();
  CControl *row = Row(inner->GetInnerWidget(), 0);
  row->SetActionCookie(0xABCDEF0012345678ull);
  GetInputManager()->SetFocusInLists(row->GetWidget());
  ASSERT_FALSE(gCalls.empty());
  EXPECT_EQ(gCalls.back().event, (UINT32)PAGE_EVENT_FOCUSED_ITEM);
  EXPECT_EQ(gCalls.back().argument, 0xABCDEF0012345678ull);
  // Not a key handler of its own.
  EXPECT_FALSE(setup->OnKey(KEY_ACTION_ESCAPE));
}
