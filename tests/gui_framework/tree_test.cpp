// Tree nodes in a vertical list: expanding and collapsing with the focus
// kept in sight, Up and Down in display order, rows pruned with their
// widgets, the child area's layout and extent, and the title-row click.
#include <utility>

#include "gui/framework/containers/tree_node.h"
#include "input_fixture.h"

using fwtest::InputTest;

namespace {

class TreeTest : public InputTest {
 protected:
  void SetUp() override {
    CWidget *desktop = BuildScene();
    list_ = new CVerticalListContainer(desktop);
    list_->Release();
    list_->GetWidget()->SetWidth(400);
    list_->GetWidget()->SetHeight(300);
  }
  void TearDown() override {
    LastFocusedWidget = nullptr;
    InputTest::TearDown();
  }
  // A node of the title row's height; auto-height when expandable.
  CTreeNodeContainer *Node(CWidget *parent, BOOLEAN expandable) {
    CTreeNodeContainer *node = new CTreeNodeContainer(parent);
    node->Release();
    node->GetWidget()->SetHeight(TREE_TITLE_HEIGHT);
    node->Title->GetWidget()->SetHeight(TREE_TITLE_HEIGHT);
    UINT8 yes = 1;
    LayoutPropertyNode fit = {330, PROPERTY_TYPE_BYTE, 1, &yes, nullptr};
    LayoutPropertyNode expand = {348, PROPERTY_TYPE_BYTE, 1, &yes, &fit};
    node->ApplyProperties(expandable ? &expand : nullptr);
    node->SetControlInteractive(TRUE);
    node->SetControlState(CONTROL_NORMAL);
    node->RegisterFocusable();
    return node;
  }
  void Settle() { RunDeferredCalls(GetDeferredCallList()); }
  CWidget *Focused() { return GetPointerDispatcher()->Focus->GetFocused(); }
  void Press(CTreeNodeContainer *node, UINT32 action) {
    EXPECT_TRUE(node->OnKey(action));
    Settle();
  }
  CTreeNodeContainer *FocusedNode() { return TreeNodeOf(Focused()); }
  CVerticalListContainer *list_ = nullptr;
};

}  // namespace

TEST_F(TreeTest, ExpandCollapseAndWalkInDisplayOrderWithTheFocusKept) {
  CTreeNodeContainer *n1 = Node(list_->GetInnerWidget(), TRUE);
  CTreeNodeContainer *c1 = Node(n1->GetInnerWidget(), FALSE);
  CTreeNodeContainer *c2 = Node(n1->GetInnerWidget(), FALSE);
  CTreeNodeContainer *n2 = Node(list_->GetInnerWidget(), FALSE);
  Settle();
  // Nested nodes start hidden; the parent is one title row high.
  EXPECT_EQ(c1->GetWidget()->IsVisible(), 0);
  EXPECT_EQ(n1->GetWidget()->GetHeight(), TREE_TITLE_HEIGHT);
  EXPECT_EQ(n2->GetWidget()->GetY(), TREE_TITLE_HEIGHT);

  GetInputManager()->SetFocusInLists(n1->GetWidget());
  Press(n1, KEY_ACTION_DOWN);
  EXPECT_EQ(FocusedNode(), n2) << "collapsed children are skipped";
  Press(n2, KEY_ACTION_UP);
  EXPECT_EQ(FocusedNode(), n1);

  Press(n1, KEY_ACTION_RIGHT);
  EXPECT_EQ(n1->Expanded, 1);
  EXPECT_EQ(c1->GetWidget()->IsVisible(), 1);
  EXPECT_EQ(n1->GetWidget()->GetHeight(), 3 * TREE_TITLE_HEIGHT);
  EXPECT_EQ(n2->GetWidget()->GetY(), 3 * TREE_TITLE_HEIGHT);
  EXPECT_EQ(c1->GetWidget()->GetX(), TREE_CHILD_INDENT);
  EXPECT_EQ(FocusedNode(), n1);

  struct Step {
    CTreeNodeContainer *from;
    UINT32 action;
    CTreeNodeContainer *to;
  };
  const Step steps[] = {
      {n1, KEY_ACTION_DOWN, c1}, {c1, KEY_ACTION_DOWN, c2}, {c2, KEY_ACTION_DOWN, n2},
      {n2, KEY_ACTION_UP, c2},   // the expanded node's last usable descendant
      {c2, KEY_ACTION_UP, c1},   {c1, KEY_ACTION_UP, n1},   // the first child climbs to its node
      {n1, KEY_ACTION_UP, n1},   // the start of the tree: nothing, still handled
  };
  for (const Step &s : steps) {
    GetInputManager()->SetFocusInLists(s.from->GetWidget());
    Press(s.from, s.action);
    EXPECT_EQ(FocusedNode(), s.to);
  }

  // Collapsing with the focus inside brings the focus to the node.
  GetInputManager()->SetFocusInLists(c2->GetWidget());
  Press(n1, KEY_ACTION_LEFT);
  EXPECT_EQ(n1->Expanded, 0);
  EXPECT_EQ(c2->GetWidget()->IsVisible(), 0);
  EXPECT_EQ(FocusedNode(), n1);
  EXPECT_EQ(n1->GetWidget()->GetHeight(), TREE_TITLE_HEIGHT);
  EXPECT_EQ(n2->GetWidget()->GetY(), TREE_TITLE_HEIGHT);

  // A disabled child stays hidden when the node expands and is stepped over.
  c1->SetControlState(CONTROL_DISABLED);
  Press(n1, KEY_ACTION_RIGHT);
  EXPECT_EQ(c1->GetWidget()->IsVisible(), 0);
  Press(n1, KEY_ACTION_DOWN);
  EXPECT_EQ(FocusedNode(), c2);
  // Home and End are the list's.
  EXPECT_FALSE(c2->OnKey(KEY_ACTION_HOME));
}

// A node's relayout puts its parent's children back in the layout's item
// order (rows reordered in the items move in the chain), then arranges them.
TEST_F(TreeTest, ARelayoutRelinksTheParentsChildrenInItemOrder) {
  CWidget *content = list_->GetInnerWidget();
  CTreeNodeContainer *a = Node(content, FALSE);
  CTreeNodeContainer *b = Node(content, FALSE);
  CTreeNodeContainer *c = Node(content, FALSE);
  Settle();
  CListLayout *layout = list_->Layout;
  ASSERT_EQ(layout->ItemCount, 3);
  std::swap(layout->Items[0], layout->Items[2]);
  b->OnCommand(CMD_RELAYOUT);
  EXPECT_EQ(content->GetFirstChild(), c->GetWidget());
  EXPECT_EQ(c->GetWidget()->GetNextSibling(), b->GetWidget());
  EXPECT_EQ(b->GetWidget()->GetNextSibling(), a->GetWidget());
  EXPECT_EQ(content->GetLastChild(), a->GetWidget());
  EXPECT_EQ(a->GetWidget()->GetPrevSibling(), b->GetWidget());
  EXPECT_LT(c->GetWidget()->GetY(), b->GetWidget()->GetY());
  EXPECT_LT(b->GetWidget()->GetY(), a->GetWidget()->GetY());
}

TEST_F(TreeTest, RemovedRowsLeaveTheItemsAndTraversalsCheckTags) {
  CTreeNodeContainer *n1 = Node(list_->GetInnerWidget(), TRUE);
  CTreeNodeContainer *c1 = Node(n1->GetInnerWidget(), FALSE);
  CTreeNodeContainer *c2 = Node(n1->GetInnerWidget(), FALSE);
  CTreeNodeContainer *empty = Node(list_->GetInnerWidget(), TRUE);
  CTreeNodeContainer *n3 = Node(list_->GetInnerWidget(), FALSE);
  Settle();
  EXPECT_EQ(n1->Layout->ChildCount, 3);  // the title label and two children
  GetInputManager()->ClearFocusLists();
  n1->GetInnerWidget()->RemoveChild(c2->GetWidget());
  ASSERT_EQ(n1->Layout->ChildCount, 2);
  EXPECT_EQ(n1->Layout->Item(1), c1->GetWidget());
  EXPECT_EQ(n1->Layout->Item(2), nullptr);
  n1->ExpandTreeNode();
  Settle();
  EXPECT_EQ(empty->PrevTreeNode(0), c1->GetWidget());
  // An expanded node whose last item is its title label: Up from below
  // lands on the node (the label's owner is no node).
  empty->ExpandTreeNode();
  EXPECT_EQ(n3->PrevTreeNode(0), empty->GetWidget());
  EXPECT_EQ(empty->NextTreeNode(0), n3->GetWidget());
  EXPECT_EQ(n3->NextTreeNode(0), nullptr);
}

TEST_F(TreeTest, ChildAreaLayoutAndExtent) {
  CWidget *area = new CWidget(nullptr);
  CTreeNodeLayout *layout = new CTreeNodeLayout();
  layout->TopOffset = 2;
  area->SetLayout(layout);
  layout->Release();
  const INT32 heights[] = {30, 23, 23};
  CWidget *rows[3];
  for (int i = 0; i < 3; ++i) {
    rows[i] = new CWidget(area);
    rows[i]->SetHeight(heights[i]);
    area->NotifyChildAdded(rows[i]);
  }
  layout->Arrange(area);
  EXPECT_EQ(rows[0]->GetY(), 2);
  EXPECT_EQ(rows[1]->GetY(), 32);
  EXPECT_EQ(rows[2]->GetY(), 55);
  EXPECT_EQ(layout->Extent, 80);
  rows[1]->SetVisible(0);
  rows[2]->SetVisible(0);
  layout->Arrange(area);
  EXPECT_EQ(layout->Extent, 34);
  area->Release();
}

TEST_F(TreeTest, TitleRowClicks) {
  CTreeNodeContainer *n1 = Node(list_->GetInnerWidget(), TRUE);
  Node(n1->GetInnerWidget(), FALSE);
  n1->GetWidget()->SetWidth(400);
  struct Case {
    INT32 x;
    UINT8 expanded_after;
  };
  for (const Case &c : {Case{20, 1}, Case{21, 1}, Case{5, 0}, Case{21, 0}}) {
    n1->OnClick(c.x, 5, 0, nullptr);
    EXPECT_EQ(n1->Expanded, c.expanded_after) << c.x;
  }
}
