#include "gui/framework/controls/option_row.h"

namespace {

// A row control's own listener: its activation goes to its item callback.
VOID ReportRowActivation(CControl *Control, UINT32 Index) { ReportActivation(Control); }

}  // namespace

COptionRow::COptionRow(CWidget *ParentWidget, INT32 Width) : CTextControl(ParentWidget) {
  if (Widget == nullptr) return;
  Widget->SetX(0);
  Widget->SetY(0);
  Widget->SetWidth(Width);
  Widget->SetHeight(0);
  if (Content != nullptr) {
    Content->SetMarginX(0);
    Content->SetMarginY(0);
  }
  if (Label != nullptr) {
    Label->WordWrap = 0;
    Label->RightInset = OPTION_ROW_LABEL_INSET;
    if (Label->GetWidget() != nullptr) Label->GetWidget()->SetForegroundColor(OPTION_ROW_LABEL_COLOUR);
  }
  Widget->SetPaintsContent(0);
  Widget->SetAcceptsPointer(1);
  Widget->SetInteractive(1);
}

COptionRow::~COptionRow() {
  if (Listener != nullptr) Listener->Release();
  Listener = nullptr;
}

VOID COptionRow::OnFocusGained() {
  Focused = 1;
  UpdateStateColours();
}

VOID COptionRow::OnFocusLost() {
  OnFocusLostControl();
  UpdateStateColours();
}

VOID COptionRow::Activate() {
  if (Listener != nullptr) Listener->Notify((UINT32)RowIndex);
}

VOID COptionRow::ApplyProperties(LayoutPropertyNode *List) {
  CTextControl::ApplyProperties(List);
  CWidget *label = LabelWidget();
  if (label == nullptr || Widget == nullptr) return;
  label->SetFitHeight(1);
  if (Widget->GetParent() != nullptr) label->SetWidth(Widget->GetParent()->GetWidth());
}

RowClickListener *COptionRow::SetRowListener(RowClickListener *NewListener, INT32 Index) {
  if (NewListener != nullptr) NewListener->AddRef();
  if (Listener != nullptr) Listener->Release();
  Listener = NewListener;
  RowIndex = Index;
  return NewListener;
}

BOOLEAN COptionRowControl::OnKey(UINT32 Action) {
  if (Action == KEY_ACTION_ENTER) {
    Activate();
    return TRUE;
  }
  if (Action == KEY_ACTION_TAB) return FALSE;
  return MapNavigationKey(Action);
}

VOID COptionRowControl::OnFocusGained() {
  Focused = 1;
  OnFocusGainedControl();
  UpdateStateColours();
}

VOID ReportActivation(CControl *Control) {
  if (Control == nullptr || !Control->HasItem()) return;
  CWidget *w = Control->GetWidget();
  if (w == nullptr || !w->IsInteractive()) return;
  (VOID)Control->CallItem(OPTION_EVENT_CHOSEN, nullptr);  // HasItem said the callback is set
}

COptionRowControl *CreateOptionRowControl(CWidget *ParentWidget) {
  INT32 width = ParentWidget != nullptr ? ParentWidget->GetWidth() : 0;
  COptionRowControl *row = new COptionRowControl(ParentWidget, width);
  if (row == nullptr) return nullptr;
  RowClickListener *listener = new RowClickListener(row, ReportRowActivation);
  if (listener != nullptr) {
    row->SetRowListener(listener, 0);
    listener->Release();  // the row keeps its own reference
  }
  return row;
}
