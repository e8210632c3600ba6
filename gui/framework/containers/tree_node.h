// The tree node: one row of an expandable tree inside a vertical list. Its
// title row (expander image, title label, action image) is the top 23
// pixels; the child area below holds the node's children (further nodes and
// other controls), shown when the node is expanded. Up and Down walk the
// visible nodes of the whole tree in display order, the page keys walk them
// until the enclosing list has moved by a page, Enter or the action button
// reports an activation to the item callback.
#pragma once

#include "gui/framework/containers/class_tags.h"
#include "gui/framework/containers/vertical_list.h"
#include "gui/framework/controls/control.h"
#include "gui/framework/label.h"
#include "gui/framework/layout.h"

#define TREE_TITLE_HEIGHT 23
#define TREE_CHILD_INDENT 20
#define TREE_START_SELF 0xFFFF
#define TREE_EVENT_ACTIVATE 9
#define TREE_FOCUS_FILL 0x55FFFFFFu
#define TREE_HOVER_FILL 0x33FFFFFFu

// The child area's layout: visible children from the top offset, a gap
// apart, at the indent; the extent is the height they need.
class CTreeNodeLayout final : public CListLayout {
 public:
  CTreeNodeLayout() { Orientation = 1; }
  VOID Arrange(CWidget *Widget) override;
  VOID OnChildAdded(CWidget *Widget, CWidget *Child) override;
  VOID OnChildRemoved(CWidget *Widget, CWidget *Child) override;
  VOID SetParameter1(INT32 Value) override { Indent = Value; }
  VOID SetParameter2(INT32 Value) override { TopOffset = Value; }
  VOID SetParameter3(INT32 Value) override { Spare = Value; }
  VOID SetParameter4(INT32 Value) override { Spacing = Value; }
  // The item at Index, null past the count.
  CWidget *Item(INT32 Index) const {
    return Index >= 0 && Index < ItemCount ? static_cast<CWidget *>(Items[Index]) : nullptr;
  }

  INT32 Indent = 0;
  INT32 TopOffset = 0;
  INT32 Spare = 0;
  INT32 Spacing = 0;
  INT32 Extent = -1;
  INT32 ChildCount = 0;
  INT32 FocusedIndex = 0;
};

class CTreeNodeContainer : public CControl {
 public:
  explicit CTreeNodeContainer(CWidget *ParentWidget);
  ~CTreeNodeContainer() override;

  VOID OnPaint(GfxCanvas *Canvas) override;
  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnThirdButton(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override {}
  VOID OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  BOOLEAN OnKey(UINT32 Action) override;
  VOID OnFocusGained() override;
  VOID OnFocusLost() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID OnCommand(UINT32 Code) override;
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  VOID SetBoundData(VOID *Data, UINT32 Length) override;
  VOID SetControlState(INT32 NewState) override;
  CWidget *GetInnerWidget() override { return ChildArea; }

  VOID ExpandTreeNode();
  VOID CollapseTreeNode();
  CWidget *PrevTreeNode(UINT32 Start);
  CWidget *NextTreeNode(UINT32 Start);
  CVerticalListContainer *FindEnclosingList();
  CTreeNodeContainer *FindParentTreeNode();
  VOID ScrollListToNode(CWidget *ListContent, CWidget *Viewport, INT32 Direction);
  VOID ActivateTreeNode();

  CWidget *ChildArea = nullptr;
  CTreeNodeLayout *Layout = nullptr;
  INT32 LastExtent = -1;
  CHAR16 *ValueText = nullptr;
  CLabel *Title = nullptr;
  UINT8 Expandable = 0;
  UINT8 Expanded = 0;
  GfxBitmap *LastImage = nullptr;
  UINT16 CollapsedImageId = 0, ExpandedImageId = 0, SpareImageId = 0, ActionImageId = 0, ActionHoverImageId = 0;
  UINT8 Suppressed = 0;
  UINT8 OverAction = 0;

 private:
  VOID ShowChildren(BOOLEAN Show);
  VOID PageWalk(BOOLEAN Down);
};

// The tree node that owns W, after a check of the owner's class tag; null
// for anything else.
CTreeNodeContainer *TreeNodeOf(CWidget *W);
