// Page display: the widget factory by layout type id, creating and binding a
// tree's widgets, the update levels, showing pages (ids, timer, focus) and
// the enabled state of items.
#include <vector>

#include "engine/store/setup_data.h"
#include "gui/framework/containers/page_container.h"
#include "gui/framework/controls/control_types.h"
#include "gui/framework/controls/fan_curve_chart.h"
#include "gui/framework/pointer_dispatcher.h"
#include "gui/pages/front_end_main.h"
#include "gui/pages/engine/item_events.h"
#include "gui/pages/page_display.h"
#include "tests/gui_framework/framework_fixture.h"

namespace {

class PageDisplayTest : public fwtest::FrameworkTest {
 protected:
  void SetUp() override {
    ScreenWidth = gop_.Width();
    ScreenHeight = gop_.Height();
    desktop_ = BuildScreen();
  }
  void TearDown() override {
    for (WidgetNode *tree : trees_) FreePageTree(tree);
    for (WidgetNode *nodes : arrays_) HeapFree(nodes);
    for (CWidget *w : plain_) w->Release();
    ResetPageDisplay();
    ScreenWidth = ScreenHeight = 0;
    LastFocusedWidget = nullptr;
    FrameworkTest::TearDown();
  }
  // A page built from its tables, freed by the fixture.
  WidgetNode *Build(const PageLayoutRecord *records, UINT32 count, const LayoutPropertyRecord *properties) {
    WidgetNode *nodes = nullptr;
    EXPECT_EQ(BuildPageFromTables(records, count, properties, nullptr, &nodes), EFI_SUCCESS);
    trees_.push_back(&nodes[0]);
    arrays_.push_back(nodes);
    return nodes;
  }
  static CWidget *W(WidgetNode *n) { return n->Widget != nullptr ? n->Widget->GetWidget() : nullptr; }
  static size_t DesktopChildren(CWidget *desktop) {
    size_t n = 0;
    for (CWidget *c = desktop->GetFirstChild(); c != nullptr; c = c->GetNextSibling()) ++n;
    return n;
  }

  CWidget *desktop_ = nullptr;
  std::vector<WidgetNode *> trees_;
  std::vector<WidgetNode *> arrays_;
  std::vector<CWidget *> plain_;
};

VOID Clicked(NodeItem *) {}

const LayoutPropertyRecord kNoProperties[] = {END_TABLE()};

// What each layout type id becomes: the classes of the factory itself, a
// class of the framework's table, and ids nothing has.
TEST_F(PageDisplayTest, TheFactoryCreatesTheClassOfEachLayoutTypeId) {
  struct Case {
    UINT32 type;
    bool made;
  };
  const Case cases[] = {{0, false}, {999, false}, {LAYOUT_PAGE_CONTAINER, true}, {LAYOUT_SETUP_PAGE_CONTAINER, true},
                        {LAYOUT_VERTICAL_LIST, true}, {LAYOUT_FAN_CURVE_PREVIEW, true}, {LAYOUT_LABELLED_IMAGE, true},
                        {LAYOUT_OPTION_ROW, true}, {3000, false}};
  for (const Case &c : cases) {
    WidgetNode node = {};
    node.LayoutTypeId = c.type;
    CElement *made = CreateNodeWidget(&node, desktop_);
    EXPECT_EQ(made != nullptr, c.made) << c.type;
    if (made == nullptr) continue;
    EXPECT_EQ(made->GetWidget()->GetParent(), desktop_) << c.type;
    EXPECT_EQ(made->RefCount, 1) << "the widget tree holds the only reference of " << c.type;
    if (c.type == LAYOUT_FAN_CURVE_PREVIEW) {
      EXPECT_EQ(static_cast<CFanCurvePreview *>(made)->CurveColour, 0xFF1CECFEu);
    }
    if (c.type == LAYOUT_LABELLED_IMAGE) {
      auto *image = static_cast<CLabelledImageControl *>(made);
      EXPECT_EQ(image->TitleX, -1);
      EXPECT_EQ(image->TitleY, -1);
      ASSERT_NE(image->Title, nullptr);
      EXPECT_EQ(image->Title->GetWidget()->GetParent(), image->GetInnerWidget());
    }
    if (c.type == LAYOUT_OPTION_ROW) {
      EXPECT_EQ(made->GetWidget()->GetWidth(), desktop_->GetWidth());
      EXPECT_EQ(static_cast<COptionRowControl *>(made)->RowIndex, 0);
    }
  }
  // 1007: a plain widget of screen size with no parent.
  WidgetNode plain = {};
  plain.LayoutTypeId = LAYOUT_PLAIN_WIDGET;
  CElement *made = CreateNodeWidget(&plain, desktop_);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->AsControl(), nullptr);
  EXPECT_EQ(made->GetWidget()->GetParent(), nullptr);
  EXPECT_EQ(made->GetWidget()->GetWidth(), (INT32)gop_.Width());
  EXPECT_EQ(made->GetWidget()->GetHeight(), (INT32)gop_.Height());
  plain_.push_back(made->GetWidget());
}

// Every layout type id of the factory: a control exactly where the class
// table has a row or the factory builds the class itself, under the parent
// given.
TEST_F(PageDisplayTest, EveryLayoutTypeOfTheFactoryMakesItsClassOnceItExists) {
  for (UINT32 type = 1000; type <= 2012; ++type) {
    if (type == 1023) type = 2000;
    WidgetNode node = {};
    node.LayoutTypeId = type;
    const bool own = type == LAYOUT_PLAIN_WIDGET || type == LAYOUT_OPTION_ROW || type == LAYOUT_FAN_CURVE_PREVIEW ||
                     type == LAYOUT_LABELLED_IMAGE;
    const bool expected = own || FindControlType(type) != nullptr;
    EXPECT_EQ(IsFactoryLayoutType(type), type != 1000 && type != 2000 && type != 2012) << type;
    CElement *made = CreateNodeWidget(&node, desktop_);
    EXPECT_EQ(made != nullptr, expected) << type;
    if (made == nullptr) continue;
    if (type == LAYOUT_PLAIN_WIDGET) {
      plain_.push_back(made->GetWidget());
      continue;
    }
    ASSERT_NE(made->AsControl(), nullptr) << type;
    EXPECT_EQ(made->GetWidget()->GetParent(), desktop_) << type;
  }
}

// Children go into the parent control's inner widget, or into a plain
// widget itself; the plain node is never bound, a clickable node gets the
// item callback and every control its item's address as cookie.
TEST_F(PageDisplayTest, WidgetsAreCreatedUnderTheirParentsAndBound) {
  const PageLayoutRecord records[] = {
      {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, 0, 1, 1},
      {Clicked, 0, 0, LAYOUT_PAGE_CONTAINER, 1, 2, 2},
      {nullptr, 0, 0, LAYOUT_PLAIN_WIDGET, 1, 3, 3},
      {nullptr, 0, 0, LAYOUT_VERTICAL_LIST, 3, 4, 4},
      {nullptr, 0, 0, 999, 1, 5, 5},
      {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, 5, 6, 6},
  };
  const LayoutPropertyRecord properties[] = {PROPERTY(2, 301, 17), END_BLOCK(2), END_TABLE()};
  WidgetNode *n = Build(records, 6, properties);
  CreatePageWidgets(&n[0]);
  AttachPageWidgets(&n[0], 1);
  auto *root = n[0].Widget->AsControl();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(W(&n[0])->GetParent(), desktop_);
  EXPECT_EQ(W(&n[1])->GetParent(), root->GetInnerWidget());
  ASSERT_NE(n[2].Widget, nullptr);
  EXPECT_EQ(W(&n[2])->GetParent(), nullptr);
  plain_.push_back(W(&n[2]));
  EXPECT_EQ(W(&n[3])->GetParent(), W(&n[2])) << "a plain widget takes its children itself";
  EXPECT_EQ(n[4].Widget, nullptr) << "an unknown type makes nothing";
  EXPECT_EQ(n[5].Widget, nullptr) << "nor its children";
  CControl *clicked = n[1].Widget->AsControl();
  EXPECT_EQ(clicked->GetActionCookie(), (UINT64)(UINTN)n[1].Item);
  EXPECT_EQ(clicked->GetItemCallback(), OnItemEvent);
  EXPECT_EQ(W(&n[1])->GetX(), 17) << "its properties";
  EXPECT_EQ(root->GetItemCallback(), nullptr) << "not clickable";
  EXPECT_EQ(W(&n[2])->GetOwner()->AsControl(), nullptr);
}

// Page widget ids come from a counter: every page item its own id, whatever
// its address; a desktop widget that carries an item's low address bits is
// not taken for that page.
TEST_F(PageDisplayTest, PageIdsComeFromACounterNotFromAddresses) {
  const PageLayoutRecord page[] = {{nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, 0, 1, 1}};
  WidgetNode *a = Build(page, 1, kNoProperties);
  WidgetNode *b = Build(page, 1, kNoProperties);
  // A stranger on the desktop with the id the low 32 bits of a's item give.
  CWidget *stranger = new CWidget(desktop_);
  stranger->SetId((UINT32)(UINTN)a->Item);
  ShowPage(a, nullptr);
  EXPECT_NE(a->Widget, nullptr) << "built, not mistaken for the stranger";
  ShowPage(b, nullptr);
  EXPECT_EQ(W(a)->GetId(), PAGE_WIDGET_ID_FIRST);
  EXPECT_EQ(W(b)->GetId(), PAGE_WIDGET_ID_FIRST + 1);
  EXPECT_EQ(PageWidgetId(a->Item, FALSE), PAGE_WIDGET_ID_FIRST);
  EXPECT_EQ(PageWidgetId(nullptr, TRUE), 0u);
  const size_t children = DesktopChildren(desktop_);
  ShowPage(a, nullptr);
  EXPECT_EQ(DesktopChildren(desktop_), children) << "a page on the desktop is found again, not built twice";
  EXPECT_EQ(desktop_->GetLastChild(), W(a)) << "and brought to the front";
  // A freed page gives its id up.
  NodeItem *item = b->Item;
  DetachPageWidgets(b);
  FreePageTree(b);
  EXPECT_EQ(PageWidgetId(item, FALSE), 0u);
  EXPECT_EQ(PageWidgetId(a->Item, FALSE), PAGE_WIDGET_ID_FIRST);
}

// Showing the page shown last again applies only the pending levels and
// re-registers nothing; another page retargets the one page timer.
TEST_F(PageDisplayTest, ShowingAPageAgainKeepsItsRegistrationsAndTheTimerFollowsThePage) {
  const PageLayoutRecord page[] = {{nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, 0, 1, 1}, {Clicked, 0, 0, LAYOUT_TREE_NODE, 1, 2, 2}};
  const LayoutPropertyRecord props[] = {PROPERTY(2, 303, 50), PROPERTY(2, 304, 20), PROPERTY(2, 335, 1), END_BLOCK(2), END_TABLE()};
  WidgetNode *a = Build(page, 2, props);
  WidgetNode *b = Build(page, 2, props);
  GetPointerDispatcher();  // the focus list
  ShowPage(a, a[1].Item);
  EXPECT_EQ(ShownPageNode, a);
  EXPECT_EQ(GetScreen()->KeyFallback, W(a));
  ASSERT_GE(PageTimerSlot, 0);
  WIDGET_TIMER &timer = GetTimerManager()->Bank1[PageTimerSlot];
  EXPECT_EQ(timer.Widget, W(a));
  EXPECT_EQ(timer.Reload, 10u);
  CFocusList *focus = GetPointerDispatcher()->Focus;
  ASSERT_NE(focus->GetFocused(), nullptr);
  EXPECT_EQ(focus->GetFocused(), W(&a[1]));
  const UINT32 registered = focus->Count;
  a[1].UpdateLevel = 3;  // set directly: only cleared
  ShowPage(a, nullptr);
  EXPECT_EQ(a[1].UpdateLevel, 0);
  EXPECT_EQ(focus->Count, registered) << "the focus lists were not cleared";
  EXPECT_EQ(focus->GetFocused(), W(&a[1]));
  ShowPage(b, nullptr);
  EXPECT_EQ(timer.Widget, W(b)) << "one timer, on the page shown last";
  const INT32 slot = PageTimerSlot;
  ShowPage(a, nullptr);
  EXPECT_EQ(PageTimerSlot, slot);
  EXPECT_EQ(timer.Widget, W(a));
}

// A level-8 node is rebuilt once: new widgets, bound again, its children not
// visited a second time in the same pass; a value style of 0 reads nothing.
TEST_F(PageDisplayTest, ARebuildReplacesTheWidgetsOfItsSubtreeOnce) {
  const PageLayoutRecord page[] = {{nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, 0, 1, 1},
                                   {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, 1, 2, 2},
                                   {nullptr, 0, 107, LAYOUT_PAGE_CONTAINER, 2, 3, 3}};
  WidgetNode *n = Build(page, 3, kNoProperties);
  ShowPage(n, nullptr);
  CElement *before = n[1].Widget;
  CElement *child = n[2].Widget;
  ASSERT_NE(before, nullptr);
  n[1].UpdateLevel = NODE_UPDATE_REBUILD;
  n[2].UpdateLevel = 3;
  ApplyNodeUpdates(n);
  EXPECT_NE(n[1].Widget, before);
  EXPECT_NE(n[2].Widget, child);
  EXPECT_EQ(n[1].UpdateLevel, 0);
  EXPECT_EQ(n[2].UpdateLevel, 3) << "the rebuild covered the child: its level was not visited";
  EXPECT_EQ(n[1].Widget->AsControl()->GetActionCookie(), (UINT64)(UINTN)n[1].Item);
  EXPECT_EQ(n[1].Widget->AsControl()->ValueStyle, 0) << "value style 0: nothing read";
  EXPECT_EQ(n[2].Widget->AsControl()->ValueStyle, 107);
  EXPECT_EQ(W(&n[1])->GetParent(), n[0].Widget->AsControl()->GetInnerWidget());
}

// Which items take input: engine items by kind, type and lock, board items
// by their control.
TEST_F(PageDisplayTest, TheEnabledStateFollowsTheItem) {
  struct Case {
    UINT32 cls, kind;
    UINT16 type;
    UINT32 flags;
    UINT32 layout;
    bool interactive;
  };
  const Case cases[] = {
      {ITEM_CLASS_ENGINE, ITEM_KIND_PROMPT, CONTROL_TYPE_REF, 0, LAYOUT_TEXT, true},
      {ITEM_CLASS_ENGINE, ITEM_KIND_PROMPT, CONTROL_TYPE_REF, CONTROL_FLAG_READ_ONLY, LAYOUT_TEXT, false},
      {ITEM_CLASS_ENGINE, ITEM_KIND_PROMPT, CONTROL_TYPE_PASSWORD, 0, LAYOUT_TEXT, true},
      {ITEM_CLASS_ENGINE, ITEM_KIND_PROMPT, CONTROL_TYPE_ACTION, 0, LAYOUT_TEXT, true},
      {ITEM_CLASS_ENGINE, ITEM_KIND_PROMPT, CONTROL_TYPE_ONE_OF, 0, LAYOUT_TEXT, false},
      {ITEM_CLASS_ENGINE, ITEM_KIND_HELP, CONTROL_TYPE_REF, 0, LAYOUT_TEXT, false},
      {ITEM_CLASS_ENGINE, ITEM_KIND_VALUE, CONTROL_TYPE_ONE_OF, 0, LAYOUT_OPTION_LIST, true},
      {ITEM_CLASS_ENGINE, ITEM_KIND_VALUE, CONTROL_TYPE_NUMERIC, 0, LAYOUT_INPUT_BOX, true},
      {ITEM_CLASS_ENGINE, ITEM_KIND_VALUE, CONTROL_TYPE_NUMERIC, CONTROL_FLAG_READ_ONLY, LAYOUT_INPUT_BOX, false},
      {ITEM_CLASS_ENGINE, ITEM_KIND_VALUE, CONTROL_TYPE_TEXT, 0, LAYOUT_TEXT, false},
      {ITEM_CLASS_ENGINE, ITEM_KIND_VALUE, CONTROL_TYPE_DATE, 0, LAYOUT_DATE_PICKER, true},
      {ITEM_CLASS_ENGINE, ITEM_KIND_VALUE, CONTROL_TYPE_TIME, 0, LAYOUT_TIME_PICKER, true},
      {ITEM_CLASS_ENGINE, ITEM_KIND_VALUE, CONTROL_TYPE_DATE, CONTROL_FLAG_READ_ONLY, LAYOUT_DATE_PICKER, false},
      {ITEM_CLASS_ENGINE, ITEM_KIND_VALUE, CONTROL_TYPE_SUBTITLE, 0, LAYOUT_TEXT, false},
      {ITEM_CLASS_ENGINE, ITEM_KIND_VALUE, CONTROL_TYPE_ACTION, 0, LAYOUT_TEXT, false},
      {ITEM_CLASS_ENGINE, ITEM_KIND_LINK_PROMPT, CONTROL_TYPE_TEXT, CONTROL_FLAG_READ_ONLY, LAYOUT_TEXT, true},
      {ITEM_CLASS_BOARD, 65555, 0, 0, LAYOUT_BUTTON, true},
      {ITEM_CLASS_BOARD, 65555, 0, 0, LAYOUT_TREE_NODE, true},
      {ITEM_CLASS_BOARD, 65555, 0, 0, LAYOUT_TEXT, false},
      {ITEM_CLASS_BOARD, ITEM_KIND_NO_TEXT, 0, 0, LAYOUT_BUTTON, false},
      {ITEM_CLASS_BOARD, ITEM_KIND_PLAIN_LABEL, 0, 0, LAYOUT_SWITCH, false},
      {ITEM_CLASS_TEXT_PAIR, 0, 0, 0, LAYOUT_BUTTON, false},
  };
  for (const Case &c : cases) {
    CONTROL_RECORD control = {};
    control.Type = c.type;
    control.Flags = c.flags;
    NodeItem item = {};
    item.Class = c.cls;
    item.Kind = c.kind;
    item.Payload = &control;
    WidgetNode node = {};
    node.Item = &item;
    node.LayoutTypeId = c.layout;
    EXPECT_EQ(NodeIsInteractive(&node), c.interactive) << c.cls << " " << c.kind << " type " << c.type << " on " << c.layout;
  }
  WidgetNode none = {};
  none.Item = NO_NODE_ITEM;
  none.LayoutTypeId = LAYOUT_BUTTON;
  EXPECT_FALSE(NodeIsInteractive(&none));
}

// The refresh countdown: a due node reloads its countdown and is read
// again; a one-of with an interval of its own waits while refreshes are
// off; a board item shows its value again.
TEST_F(PageDisplayTest, DueNodesAreReadAgainWhenTheirCountdownRunsOut) {
  CONTROL_RECORD oneOf = {};
  oneOf.Type = CONTROL_TYPE_ONE_OF;
  oneOf.Flags = 50u << 8;  // refresh value 50
  NodeItem engine = {};
  engine.Class = ITEM_CLASS_ENGINE;
  engine.Kind = ITEM_KIND_VALUE;
  engine.Payload = &oneOf;
  engine.RefreshCountdown = 2;
  engine.RefreshInterval = 3;
  NodeItem board = {};
  board.Class = ITEM_CLASS_BOARD;
  board.RefreshCountdown = 1;
  board.RefreshInterval = 4;
  WidgetNode row = {}, value = {}, label = {};
  row.Item = NO_NODE_ITEM;
  value.Item = &engine;
  label.Item = &board;
  AppendChildNode(&row, &value);
  AppendChildNode(&row, &label);

  BOOLEAN changed = FALSE;
  CountDownNodeRefresh(&row, &changed);
  EXPECT_TRUE(changed) << "the board item was due";
  EXPECT_EQ(board.RefreshCountdown, 4);
  EXPECT_EQ(label.UpdateLevel, NODE_UPDATE_VALUE);
  EXPECT_EQ(engine.RefreshCountdown, 1);
  EXPECT_EQ(value.UpdateLevel, NODE_UPDATE_NONE) << "the one-of is not due yet, and a row without an engine item has no states";

  value.UpdateLevel = label.UpdateLevel = 0;
  changed = FALSE;
  RefreshEnabled = FALSE;
  CountDownNodeRefresh(&value, &changed);
  EXPECT_FALSE(changed) << "refreshes are off: the one-of waits";
  EXPECT_EQ(engine.RefreshCountdown, 3) << "but its countdown starts again";
  EXPECT_EQ(value.UpdateLevel, 0);
  RefreshEnabled = TRUE;
  engine.RefreshCountdown = 1;
  CountDownNodeRefresh(&value, &changed);
  EXPECT_TRUE(changed);
  EXPECT_EQ(value.UpdateLevel, NODE_UPDATE_VALUE);
  engine.RefreshInterval = 0;
  engine.RefreshCountdown = 0;
  value.UpdateLevel = 0;
  CountDownNodeRefresh(&value, &changed);
  EXPECT_EQ(value.UpdateLevel, 0) << "a countdown of 0 is not refreshed";
}

// Detaching takes the page off the desktop and forgets every widget of it.
TEST_F(PageDisplayTest, DetachingForgetsTheWidgets) {
  const PageLayoutRecord page[] = {{nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, 0, 1, 1}, {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, 1, 2, 2}};
  WidgetNode *n = Build(page, 2, kNoProperties);
  ShowPage(n, nullptr);
  const size_t children = DesktopChildren(desktop_);
  DetachPageWidgets(n);
  EXPECT_EQ(DesktopChildren(desktop_), children - 1);
  EXPECT_EQ(n[0].Widget, nullptr);
  EXPECT_EQ(n[1].Widget, nullptr);
}

}  // namespace
