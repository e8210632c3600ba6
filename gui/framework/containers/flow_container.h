// The flow layout places a widget's children one after another without
// overlap: left to right from an origin, each child pushed past whatever is
// in the way and onto a new row below it at the right edge; or, in its
// right-to-left mode, from the bottom-right corner leftwards. Children out of
// layout keep their place and are obstacles.
//
// The flow container is the control that owns such a layout: every row of a
// setup page (prompt, value, help) and the bottom bars. It moves the focus
// among its children (Left, Right, Tab in its navigating modes), shows a
// highlight bar or a focused image while a child has the focus or the
// pointer, and grows to its flowed content when its view fits its height.
#pragma once

#include "gui/framework/controls/control.h"
#include "gui/framework/layout.h"

enum : UINT32 {
  FLOW_MODE_FLOWING = 0,
  FLOW_MODE_NAVIGATING = 1,
  FLOW_MODE_RIGHT_TO_LEFT = 3,
};

#define FLOW_RIGHT_MARGIN 10
#define FLOW_RIGHT_TO_LEFT_GAP 15
#define FLOW_BAR_INSET 3
#define FLOW_EVENT_FOCUS 3
#define FLOW_UNFOCUSED_ARGUMENT 3
#define CMD_FLOW_CONSUMED 36865

class CFlowLayout final : public CListLayout {
 public:
  VOID Arrange(CWidget *Widget) override;
  // Origin x and y, horizontal and vertical gap; a negative gap counts as 0
  // (a gap that moves a child back onto what it met would never settle).
  VOID SetParameter1(INT32 Value) override { OriginX = Value; }
  VOID SetParameter2(INT32 Value) override { OriginY = Value; }
  VOID SetParameter3(INT32 Value) override { GapX = Value < 0 ? 0 : Value; }
  VOID SetParameter4(INT32 Value) override { GapY = Value < 0 ? 0 : Value; }
  VOID SetParameter5(INT32 Value) override {}
  VOID SetParameter6(INT32 Value) override {}
  VOID SetParameter7(INT32 Value) override {}

  INT32 OriginX = 0;
  INT32 OriginY = 0;
  INT32 GapX = 0;
  INT32 GapY = 0;
  INT32 ContentHeight = -1;
  UINT32 Mode = FLOW_MODE_FLOWING;

 private:
  VOID Flow(CWidget *Widget, CWidget **Placed);
  VOID FlowRightToLeft(CWidget *Widget, CWidget **Placed);
  VOID MeasureContent(CWidget *Widget);
  UINT8 Arranging = 0;
  UINT8 ArrangeAgain = 0;
};

class CFlowContainer : public CControl {
 public:
  explicit CFlowContainer(CWidget *ParentWidget);
  ~CFlowContainer() override = default;

  // Keys reach the container only as commands from its children.
  BOOLEAN OnKey(UINT32 Action) override { return FALSE; }
  VOID OnYChanged() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID OnCommand(UINT32 Code) override;
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  CWidget *GetInnerWidget() override { return FlowWidget; }

  CWidget *FlowWidget = nullptr;
  CWidget *HighlightBar = nullptr;
  CFlowLayout *Layout = nullptr;
  INT32 LastContentHeight = -1;
  INT32 Mode = FLOW_MODE_FLOWING;  // property 407
  UINT8 ChildHovered = 0;
  UINT8 ChildFocused = 0;

 private:
  VOID MoveFocus(BOOLEAN Backwards);
  VOID OnChildFocused();
  VOID OnChildUnfocused();
  VOID OnChildPointerEnter();
  VOID OnChildPointerLeave();
  BOOLEAN HasFocusedImage();
  VOID ShowFocusedImage(BOOLEAN Show);
  VOID SetBarColour(UINT32 Colour);
  UINT8 HeightObserved = 0;
};
