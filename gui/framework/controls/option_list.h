// The option list: the options of a bound option vector as a scrollable
// column of option rows, at most 10 in view. One row is highlighted; the
// arrows, PageUp, PageDown, Home and End move the highlight, Enter or a click
// chooses (event 9 with the index), '+' and '-' step the chosen option round
// the list, Esc cancels (event 13). While a modal dialog runs, a choice ends
// its modal loop instead. It is the combo box's drop-down, a list control of
// the pages and the popup option list's list.
#pragma once

#include "gui/framework/bound_value.h"
#include "gui/framework/containers/scroll_bar.h"
#include "gui/framework/controls/option_row.h"
#include "gui/framework/layout.h"

#define OPTION_EVENT_CANCELLED 13
#define OPTION_LIST_SHOWN_ROWS 10
#define OPTION_LIST_LABEL_X 10
#define OPTION_LIST_EXTRA_HEIGHT 8
#define OPTION_LIST_FRAME_COLOUR 0xFFFFFFFFu
#define OPTION_LIST_FILL_COLOUR 0xFF000000u

// The rows' own colours by state (properties 1016-1023), 0 meaning none.
enum : UINT32 {
  ROW_TEXT_NORMAL = 0,
  ROW_TEXT_FOCUSED = 1,
  ROW_TEXT_HOVER = 2,
  ROW_TEXT_HOVER_FOCUSED = 3,
  ROW_BACKGROUND_NORMAL = 4,
  ROW_BACKGROUND_FOCUSED = 5,
  ROW_BACKGROUND_HOVER = 6,
  ROW_BACKGROUND_HOVER_FOCUSED = 7,
  ROW_COLOUR_COUNT = 8,
};

// 1 while a modal dialog runs its modal loop.
extern UINT8 DialogModal;
// The row chosen last (its low 16 bits), and 1 once a row was chosen while
// a modal dialog ran.
extern UINT16 OptionPopupChoice;
extern UINT8 OptionPopupChosen;

class COptionListControl : public CControl {
 public:
  explicit COptionListControl(CWidget *ParentWidget);
  // Frees the rows array; rows that outlive the list report to nobody.
  ~COptionListControl() override;

  VOID OnClickElsewhere(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  BOOLEAN OnKey(UINT32 Action) override;
  VOID OnFocusGained() override;
  VOID OnFocusLost() override;
  VOID OnXChanged() override;
  VOID OnYChanged() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  // A one-of index (value style 106) within the rows becomes the chosen
  // index; inside the shown rows it is highlighted too.
  VOID SetBoundData(VOID *Data, UINT32 Length) override;
  // Builds the rows of an option vector.
  VOID SetBoundValue(VOID *Buffer) override;
  CWidget *GetInnerWidget() override { return Column; }

  // The colour properties 1010-1023 (the combo box passes them on);
  // FALSE for any other id.
  BOOLEAN SetListColour(UINT32 Id, UINT32 Value);
  // The row of an index, or null outside the rows.
  COptionRow *RowAt(INT32 Index) const;
  // The last row's index (-1 without rows).
  INT32 LastRow() const { return RowCount - 1; }
  // TRUE when the bound vector hides its third option.
  BOOLEAN HidesOption() const;
  // The highlight moves from its row to Index (lit), which scrolls into view
  // at the top (Mode 1) or the bottom (Mode 2); Mode 0 does not scroll.
  VOID MoveHighlight(INT32 Index, INT32 Mode);
  // The rows' colours, font and listener from the list's properties.
  VOID DressRow(COptionRow *Row, INT32 Index);
  // The row shows the option's text, with the colours of its markup.
  VOID ShowOption(COptionRow *Row, const BOUND_OPTION *Option);

  INT16 ChosenIndex = 0;
  INT16 HighlightedIndex = 0;
  INT16 ShownRowLimit = OPTION_LIST_SHOWN_ROWS;
  INT32 RowCount = 0;
  CWidget *Column = nullptr;
  CScrollBar *ScrollBar = nullptr;
  CListLayout *Layout = nullptr;
  COptionRow **Rows = nullptr;
  // One listener per row, aimed at the list, each with a reference of the
  // list's own: the list disarms them when it goes.
  RowClickListener **Listeners = nullptr;
  UINT32 RowColours[ROW_COLOUR_COUNT] = {};
  UINT8 CancelOnClickElsewhere = 0;
};

// A choice of a row: stored in OptionPopupChoice; in a modal dialog it ends
// the modal loop, otherwise event 9 with the index goes to the list's item
// callback. Nothing without an item callback or an interactive list.
VOID ReportOptionChosen(COptionListControl *List, INT32 Index);
