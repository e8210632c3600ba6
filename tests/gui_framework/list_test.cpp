// The vertical list with its scroll bar: rows stacked by the list layout,
// scrolled by keys, the wheel and a thumb drag, with the thumb checked
// against the viewport after each; the list layout's item array.
#include <utility>

#include "gui/framework/containers/vertical_list.h"
#include "gfx/gfx_record.h"
#include "input_fixture.h"

using fwtest::InputTest;

namespace {

class ListTest : public InputTest {
 protected:
  // A list at (0, 0), 400 x 300, with Rows focusable rows 20 high.
  CVerticalListContainer *BuildList(UINT32 rows) {
    CWidget *desktop = BuildScene();
    CVerticalListContainer *list = new CVerticalListContainer(desktop);
    list->Release();
    list->GetWidget()->SetWidth(400);
    list->GetWidget()->SetHeight(300);
    for (UINT32 i = 0; i < rows; ++i) {
      CControl *row = new CControl(list->GetInnerWidget());
      row->Release();
      row->GetWidget()->SetWidth(400);
      row->GetWidget()->SetHeight(20);
      row->SetControlInteractive(TRUE);
      row->SetControlState(CONTROL_NORMAL);
      row->RegisterFocusable();
    }
    RunDeferredCalls(GetDeferredCallList());
    GetInputManager()->FocusFirstInLists();
    return list;
  }
  // The thumb matches the viewport: its top is the content hidden above
  // scaled to the bar, its length the visible part (to a pixel).
  void ExpectThumbFollows(CVerticalListContainer *list) {
    INT32 top = 0, length = 0;
    ASSERT_TRUE(list->ScrollBar->GetThumb(&top, &length));
    INT64 v = 300, h = list->ListContent->GetHeight(), y = list->ListContent->GetY();
    EXPECT_EQ(top, (INT32)(-y * v / h));
    EXPECT_EQ(length, (INT32)(v - (h - v) * v / h));
    // The bar is repainted with the thumb there.
    RunDeferredCalls(GetDeferredCallList());
    EXPECT_TRUE(list->ScrollBar->GetWidget()->IsDirty());
    GfxRecordingCanvas canvas;
    list->ScrollBar->OnPaint(&canvas);
    ASSERT_EQ(canvas.Count(), 1u);
    EXPECT_EQ(canvas.At(0).Rect.Top, (float)top);
    EXPECT_EQ(canvas.At(0).Rect.Left, 390.0f);
    RunFrame();
  }
  void Key(UINT16 scan) {
    keyboard_.PushKey(scan, 0);
    GetInputManager()->PollKeyboard();
    AdvanceMs(150);
    GetAnimationManager()->AnimationTick();
  }
  CWidget *Focused() { return GetPointerDispatcher()->Focus->GetFocused(); }
};

}  // namespace

TEST_F(ListTest, FiveHundredRowsScrollByKeysWheelAndThumb) {
  AttachKeyboard(/*with_key_code=*/true);
  CVerticalListContainer *list = BuildList(500);
  CWidget *k = list->ListContent;
  ASSERT_EQ(k->GetHeight(), 500 * 20);
  EXPECT_EQ(list->ScrollBar->Scroller.MinY, 300 - 10000);
  EXPECT_EQ(list->ScrollBar->Scroller.MaxY, 0);
  CWidget *first = k->GetFirstChild();
  EXPECT_EQ(Focused(), first);

  // Down through the first page: no scroll until the 16th row.
  for (int i = 0; i < 14; ++i) Key(SCAN_DOWN);
  EXPECT_EQ(k->GetY(), 0);
  Key(SCAN_DOWN);
  EXPECT_EQ(Focused()->GetScreenY() + 20, 300);  // the row's bottom at the list's bottom
  ExpectThumbFollows(list);

  // End, then Home.
  Key(SCAN_END);
  EXPECT_EQ(k->GetY(), 300 - 10000);
  EXPECT_EQ(Focused(), k->GetLastChild());
  ExpectThumbFollows(list);
  Key(SCAN_HOME);
  EXPECT_EQ(k->GetY(), 0);
  EXPECT_EQ(Focused(), first);

  // Page Down moves by the page; the focus goes to a row inside it.
  Key(SCAN_PAGE_DOWN);
  EXPECT_EQ(k->GetY(), -300);
  ExpectThumbFollows(list);
  Key(SCAN_PAGE_UP);
  EXPECT_EQ(k->GetY(), 0);
  Key(SCAN_PAGE_UP);  // at the top: nothing
  EXPECT_EQ(k->GetY(), 0);

  // The wheel: a notch is a Down key.
  GetInputManager()->SetFocusInLists(k->GetFirstChild());
  for (int i = 0; i < 20; ++i) {
    pointer_.Wheel(-1);
    PollPointerUntilIdle();
    AdvanceMs(150);
    GetAnimationManager()->AnimationTick();
  }
  EXPECT_LT(k->GetY(), 0);
  EXPECT_EQ(Focused()->GetScreenY() + 20, 300);
  ExpectThumbFollows(list);

  // The thumb dragged down by 100 px: the content moves 100 x 10000 / 300
  // the other way and the thumb stays under the pointer.
  INT32 top = 0, length = 0;
  ASSERT_TRUE(list->ScrollBar->GetThumb(&top, &length));
  INT32 y0 = k->GetY();
  pointer_.MoveTo(392, top + 5);
  PollPointerUntilIdle();
  pointer_.SetButton(host::BoardPointer::Button::kLeft, true);
  PollPointerUntilIdle();
  EXPECT_EQ(list->ScrollBar->Scroller.Tracker.InverseVertical, 1);
  for (int i = 1; i <= 10; ++i) {
    AdvanceMs(10);
    pointer_.MoveTo(392, top + 5 + 10 * i);
    PollPointerUntilIdle();
  }
  pointer_.SetButton(host::BoardPointer::Button::kLeft, false);
  PollPointerUntilIdle();
  EXPECT_EQ(k->GetY(), y0 - 100 * 10000 / 300);
  INT32 moved_top = 0;
  ASSERT_TRUE(list->ScrollBar->GetThumb(&moved_top, &length));
  EXPECT_NEAR(moved_top, top + 100, 1);
  EXPECT_EQ(list->ScrollBar->Scroller.Fling.Timing.Running, 0) << "a thumb drag does not fling";
  ExpectThumbFollows(list);
}

TEST_F(ListTest, ThumbGeometryAtTheEdges) {
  struct Case {
    INT32 viewport, content, y;
    BOOLEAN shown;
    INT32 top, length;
  };
  const Case cases[] = {
      {100, 100, 0, FALSE, 0, 0},  // no taller content: no thumb
      {100, 20000, 0, TRUE, 0, 1},  // one pixel, not the fallback of 10
      {100, 300, -200, TRUE, 66, 34},
  };
  CWidget *root = new CWidget(nullptr);
  for (const Case &c : cases) {
    CScrollBar *bar = new CScrollBar(root, SCROLL_VERTICAL);
    bar->Release();
    bar->GetWidget()->SetWidth(50);
    bar->GetWidget()->SetHeight(c.viewport);
    CWidget *content = new CWidget(bar->GetWidget());
    content->SetWidth(50);
    content->SetHeight(c.content);
    bar->SetScrollContent(content);
    content->SetY(c.y);
    INT32 top = -1, length = -1;
    ASSERT_EQ(bar->GetThumb(&top, &length), c.shown) << c.content;
    if (c.shown) {
      EXPECT_EQ(top, c.top);
      EXPECT_EQ(length, c.length);
    }
    EXPECT_EQ(bar->Scroller.MinY, c.viewport - c.content);
    EXPECT_EQ(bar->Scroller.MaxY, 0);
  }
  root->Release();
}

// A content held elsewhere outlives its bar: its later changes still post
// the bar's calls, which must do nothing once the bar is gone; a bar given
// a new content no longer follows the old one.
TEST_F(ListTest, ContentThatOutlivesItsBarCallsNothingOfIt) {
  CWidget *root = new CWidget(nullptr);
  CScrollBar *bar = new CScrollBar(root, SCROLL_VERTICAL);
  bar->Release();
  bar->GetWidget()->SetWidth(50);
  bar->GetWidget()->SetHeight(100);
  CWidget *content = new CWidget(bar->GetWidget());
  content->AddRef();  // kept by someone else too
  content->SetWidth(50);
  content->SetHeight(300);
  bar->SetScrollContent(content);
  // Taking another content: the old one's changes leave the limits alone.
  CWidget *next = new CWidget(bar->GetWidget());
  next->SetWidth(50);
  next->SetHeight(200);
  bar->SetScrollContent(next);
  content->SetHeight(1000);
  RunDeferredCalls(GetDeferredCallList());
  EXPECT_EQ(bar->Scroller.MinY, 100 - 200);
  next->SetHeight(400);
  RunDeferredCalls(GetDeferredCallList());
  EXPECT_EQ(bar->Scroller.MinY, 100 - 400);
  // The bar goes; the first content lives on and changes.
  bar->SetScrollContent(content);
  root->RemoveChild(bar->GetWidget());
  content->SetHeight(500);
  content->SetY(-40);
  RunDeferredCalls(GetDeferredCallList());
  EXPECT_EQ(content->GetParent(), nullptr);
  content->Release();
  root->Release();
}

// A list's relayout puts its parent's children back in the parent layout's
// item order, then arranges them.
TEST_F(ListTest, ARelayoutRelinksTheParentsChildrenInItemOrder) {
  CWidget *desktop = BuildScene();
  CWidget *column = new CWidget(desktop);
  column->SetWidth(400);
  column->SetHeight(600);
  CListLayout *layout = new CListLayout();
  layout->SetParameter5(1);  // vertical
  column->SetLayout(layout);
  layout->Release();
  CVerticalListContainer *lists[2];
  for (CVerticalListContainer *&l : lists) {
    l = new CVerticalListContainer(column);
    l->Release();
    l->GetWidget()->SetWidth(400);
    l->GetWidget()->SetHeight(100);
  }
  ASSERT_EQ(layout->ItemCount, 2);
  std::swap(layout->Items[0], layout->Items[1]);
  lists[0]->GetWidget()->SendCommand(CMD_RELAYOUT);
  EXPECT_EQ(column->GetFirstChild(), lists[1]->GetWidget());
  EXPECT_EQ(column->GetLastChild(), lists[0]->GetWidget());
  EXPECT_EQ(lists[1]->GetWidget()->GetNextSibling(), lists[0]->GetWidget());
  EXPECT_LT(lists[1]->GetWidget()->GetY(), lists[0]->GetWidget()->GetY());
}

TEST_F(ListTest, RowsLeaveTheLayoutWithTheirWidgetsAndNullItemsAreRefused) {
  CVerticalListContainer *list = BuildList(3);
  CListLayout *layout = list->Layout;
  EXPECT_EQ(layout->ItemCount, 3);
  EXPECT_FALSE(layout->AppendItem(nullptr));
  CWidget *k = list->ListContent;
  CWidget *middle = k->GetFirstChild()->GetNextSibling();
  GetInputManager()->ClearFocusLists();
  k->RemoveChild(middle);
  ASSERT_EQ(layout->ItemCount, 2);
  EXPECT_EQ(layout->Items[0], k->GetFirstChild());
  EXPECT_EQ(layout->Items[1], k->GetLastChild());
  EXPECT_EQ(k->GetLastChild()->GetY(), 20);  // arranged again
  // Reordered items relink the chain.
  VOID *swap = layout->Items[0];
  layout->Items[0] = layout->Items[1];
  layout->Items[1] = swap;
  layout->RelinkChildren(k);
  EXPECT_EQ(k->GetFirstChild(), layout->Items[0]);
  EXPECT_EQ(k->GetFirstChild()->GetY(), 0);
  // Past 200 rows the array grows and keeps the order.
  for (int i = 0; i < 210; ++i) {
    CControl *row = new CControl(k);
    row->Release();
  }
  EXPECT_EQ(layout->ItemCount, 212);
  EXPECT_EQ(layout->ItemCapacity, 400u);
}
