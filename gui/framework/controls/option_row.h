// Option rows: one row of an option list, a text control whose label does
// not wrap at words and which tells a row listener its index when it is
// clicked or activated; and the same row on its own as a page control,
// whose activation reaches its item callback as event 9.
#pragma once

#include "gui/framework/controls/control_notifier.h"
#include "gui/framework/controls/text_control.h"

#define OPTION_EVENT_CHOSEN 9
#define OPTION_ROW_LABEL_INSET 10
#define OPTION_ROW_LABEL_COLOUR 0xFFFFFFFFu

// The row listener is the controls' notifier: a click on the row notifies
// it with the row index.
using RowClickListener = CControlNotifier;

class COptionRow : public CTextControl {
 public:
  // The view widget at (0, 0), Width wide and 0 high, in ParentWidget.
  COptionRow(CWidget *ParentWidget, INT32 Width);
  // Releases the row listener.
  ~COptionRow() override;

  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override { Activate(); }
  // Lit, not focused: the row neither takes the keyboard focus nor tells
  // its parent.
  VOID OnFocusGained() override;
  VOID OnFocusLost() override;
  // The row listener is told the row index.
  VOID Activate() override;
  // The text control's, then the label fits its height to the text and is
  // as wide as the row's parent.
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  CWidget *GetInnerWidget() override { return nullptr; }
  // Keeps the listener (with a reference of its own) and the index;
  // returns the listener.
  virtual RowClickListener *SetRowListener(RowClickListener *Listener, INT32 Index);

  RowClickListener *Listener = nullptr;
  INT32 RowIndex = 0;
};

// The option row as a page control: Enter or a click reports event 9.
class COptionRowControl : public COptionRow {
 public:
  COptionRowControl(CWidget *ParentWidget, INT32 Width) : COptionRow(ParentWidget, Width) {}

  // Enter activates; Tab is left to others; the rest moves the focus.
  BOOLEAN OnKey(UINT32 Action) override;
  // Focused for real: the row takes part in the focus path.
  VOID OnFocusGained() override;
};

// Event 9 without an argument to the control's item callback, when it has
// one, an action cookie and an interactive widget.
VOID ReportActivation(CControl *Control);

// The page control of an option row (layout type 1013): a row as wide as
// ParentWidget, row index 0, reporting its activation through a listener of
// its own. Returned with the creator's reference, like a constructor's; null
// when out of memory.
COptionRowControl *CreateOptionRowControl(CWidget *ParentWidget);
