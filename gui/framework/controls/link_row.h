// The link row: a clickable row with a title, an optional icon left or
// right of it and a small indicator at the right end shown while the pointer
// is over the row. It reports activations to its item callback with event 9
// and the gesture: 0 for a click in the right-hand strip or Delete, 3 for
// the third button elsewhere, F4 or Activate.
#pragma once

#include "gui/framework/controls/control_notifier.h"
#include "gui/framework/controls/control.h"
#include "gui/framework/label.h"

#define LINK_EVENT_ACTIVATE 9
#define LINK_ACTIVATION_STRIP 0u
#define LINK_ACTIVATION_ROW 3u
// The right-hand strip that a click activates, in pixels.
#define LINK_STRIP_WIDTH 23
#define LINK_INDICATOR_SIZE 10
#define LINK_HIGHLIGHT_ALPHA 100
// Scan codes the row acts on.
#define LINK_SCAN_F4 0x0E
#define LINK_SCAN_DELETE 0x08

enum : UINT32 { LINK_MODE_TEXT = 0, LINK_MODE_ICON_LEFT = 1, LINK_MODE_ICON_RIGHT = 2 };

class CLinkRowControl : public CControl {
 public:
  explicit CLinkRowControl(CWidget *ParentWidget);
  ~CLinkRowControl() override;

  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnThirdButton(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  BOOLEAN OnKey(UINT32 Action) override;
  VOID OnFocusGained() override;
  VOID OnFocusLost() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID OnHighlightChanged() override;
  VOID Activate() override;
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  VOID SetBoundData(VOID *Data, UINT32 Length) override;
  VOID SetControlState(INT32 NewState) override;
  CWidget *GetInnerWidget() override { return RowArea; }
  VOID UpdateStateColours() override;

  // Event 9 with the value when the item callback and the cookie are set
  // and the row is interactive.
  VOID ReportLinkActivation(UINT32 Value);

  CWidget *TitleWidget() { return Title != nullptr ? Title->GetWidget() : nullptr; }

  CHAR16 *ValueText = nullptr;
  CLabel *Title = nullptr;  // its widget holds it
  CWidget *RowArea = nullptr;
  CWidget *Icon = nullptr;
  CWidget *Indicator = nullptr;
  UINT32 LayoutMode = LINK_MODE_TEXT;
  UINT32 RowWidth = 200;
  UINT8 Spare = 0;
  UINT32 FocusedTitleBackground = 0;
  UINT32 NormalTitleBackground = 0;
  UINT16 RowAlpha = 255;
  UINT16 IndicatorImageId = 0;
  UINT16 IndicatorHoverImageId = 0;
  UINT8 IndicatorOn = 0;
  UINT8 OverIndicator = 0;
  CControlNotifier *Action = nullptr;

 private:
  BOOLEAN Inactive() const { return State == CONTROL_DISABLED || State == CONTROL_HIDDEN; }
  BOOLEAN InStrip(INT32 X, INT32 Y);
  // The row area shows the slot's image, else W takes the background.
  VOID ShowRowLook(UINT32 Slot, UINT32 Background);
  VOID ShowIcon(UINT32 Slot);
  VOID ShowIndicator(BOOLEAN Shown);
};
