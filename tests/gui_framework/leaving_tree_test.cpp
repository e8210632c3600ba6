// Widgets that leave the tree leave nothing pointing at them: their focus
// entries go (a widget that is gone is never told of a focus change later),
// and every ancestor's focus child and highlight that led into the removed
// subtree is cleared, however deep the widget sat. A widget that only moves
// to another parent keeps its entry.
#include "input_fixture.h"

namespace fwtest {
namespace {

class LeavingTreeTest : public InputTest {
 protected:
  void SetUp() override {
    AttachKeyboard(true);
    desktop_ = BuildScene();
    other_ = Probe(desktop_, "other", 600, 600, 20, 20, TRUE);
    input()->AddFocusableToLists(other_, TRUE);
  }
  static CInputManager *input() { return GetInputManager(); }
  static CFocusList *focus() { return GetPointerDispatcher()->Focus; }
  bool Logged(const std::string &entry) {
    for (const std::string &e : log_)
      if (e == entry) return true;
    return false;
  }
  // The widgets of the focus list, oldest first.
  std::vector<CWidget *> Listed() {
    std::vector<CWidget *> listed;
    for (FOCUS_ENTRY *e = focus()->Oldest; e != nullptr; e = e->Newer) listed.push_back(e->Widget);
    return listed;
  }

  CWidget *desktop_ = nullptr;
  CWidget *other_ = nullptr;
};

TEST_F(LeavingTreeTest, AWidgetThatLeavesTheTreeLeavesTheFocusLists) {
  struct Case {
    const char *name;
    bool focused;  // the leaving widget has the focus
    int depth;     // levels between the desktop and the leaving widget
  };
  const Case cases[] = {
      {"a focused child of the desktop", true, 0},
      {"a listed child of the desktop", false, 0},
      {"a focused row two levels down", true, 2},
      {"a listed row two levels down", false, 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    log_.clear();
    CWidget *top = desktop_;
    CWidget *removed = nullptr;
    for (int i = 0; i < c.depth; ++i) {
      top = Probe(top, i == 0 ? "frame" : "list", 0, 0, 500, 500);
      if (removed == nullptr) removed = top;
    }
    CWidget *row = Probe(top, "row", 10, 10, 100, 20, TRUE);
    if (removed == nullptr) removed = row;
    input()->AddFocusableToLists(row, TRUE);
    input()->SetFocusInLists(c.focused ? row : other_);
    log_.clear();
    // The outermost new widget goes, and with it the row.
    removed->GetParent()->RemoveChild(removed);
    EXPECT_EQ(Listed(), std::vector<CWidget *>{other_});
    EXPECT_EQ(focus()->GetFocused(), other_);
    CWidget *newest = nullptr;
    focus()->Navigate(FOCUS_NAV_NEWEST, &newest);
    EXPECT_EQ(newest, other_);
    // Focus changes and keys from now on never reach the row.
    input()->SetFocusInLists(other_);
    keyboard_.PushKey(0, u'a');
    input()->PollKeyboard();
    EXPECT_FALSE(Logged("lost row"));
    EXPECT_FALSE(Logged("key row " + std::to_string(ActionOf(0, u'a'))));
  }
}

TEST_F(LeavingTreeTest, AncestorsForgetTheFocusChildAndHighlightAtEveryDepth) {
  // page > frame > list > row: the page tracks the highlight down its chain
  // of focus children.
  CWidget *page = Probe(desktop_, "page", 0, 0, 800, 600);
  CWidget *frame = Probe(page, "frame", 0, 0, 800, 600);
  CWidget *list = Probe(frame, "list", 0, 0, 800, 600);
  CWidget *row = Probe(list, "row", 0, 0, 100, 20);
  page->SetHighlightTracking(1);
  page->SetFocusChild(frame);
  frame->SetFocusChild(list);
  list->SetFocusChild(row);
  page->UpdateFocusHighlight();
  ASSERT_EQ(page->GetHighlightWidget(), row);
  ASSERT_TRUE(row->IsHighlighted());
  // A focus child that points past a level, as a row does for its tab.
  desktop_->SetFocusChild(row);

  frame->RemoveChild(list);  // the row goes with its list
  EXPECT_EQ(page->GetHighlightWidget(), nullptr);
  EXPECT_EQ(frame->GetFocusChild(), nullptr);
  EXPECT_EQ(desktop_->GetFocusChild(), nullptr);
  EXPECT_EQ(page->GetFocusChild(), frame);  // still under the page
  // The next update writes through nothing that is gone.
  page->UpdateFocusHighlight();
  EXPECT_EQ(page->GetHighlightWidget(), frame);
  EXPECT_TRUE(frame->IsHighlighted());
}

TEST_F(LeavingTreeTest, AWidgetThatMovesToAnotherParentKeepsItsEntry) {
  CWidget *left = Probe(desktop_, "left", 0, 0, 300, 300);
  CWidget *right = Probe(desktop_, "right", 300, 0, 300, 300);
  CWidget *row = Probe(left, "row", 0, 0, 100, 20, TRUE);
  left->SetFocusChild(row);
  input()->AddFocusableToLists(row, TRUE);
  input()->SetFocusInLists(row);
  right->AddChild(row);
  EXPECT_EQ(left->GetFocusChild(), nullptr);
  EXPECT_EQ(Listed(), (std::vector<CWidget *>{other_, row}));
  EXPECT_EQ(focus()->GetFocused(), row);
}

}  // namespace
}  // namespace fwtest
