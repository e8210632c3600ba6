#include "gui/framework/controls/option_list.h"

#include "gui/framework/controls/option_markup.h"
#include "gui/framework/input_manager.h"
#include "gui/framework/property_ids.h"
#include "support/base_lib.h"

UINT8 DialogModal = 0;
UINT16 OptionPopupChoice = 0;
UINT8 OptionPopupChosen = 0;

namespace {

// The four lit states of a row and where their colours come from.
struct ROW_STATE_COLOURS {
  UINT32 State;
  UINT32 TextOverride;
  UINT32 BackgroundOverride;
};

constexpr ROW_STATE_COLOURS kRowStates[] = {
    {STATE_NORMAL, ROW_TEXT_NORMAL, ROW_BACKGROUND_NORMAL},
    {STATE_FOCUSED, ROW_TEXT_FOCUSED, ROW_BACKGROUND_FOCUSED},
    {STATE_HOVER, ROW_TEXT_HOVER, ROW_BACKGROUND_HOVER},
    {STATE_HOVER_FOCUSED, ROW_TEXT_HOVER_FOCUSED, ROW_BACKGROUND_HOVER_FOCUSED},
};

VOID Light(COptionRow *Row) {
  if (Row != nullptr) Row->OnFocusGained();
}

VOID Unlight(COptionRow *Row) {
  if (Row != nullptr) Row->OnFocusLost();
}

// A row's listener of the list: a click on the row chooses its index.
VOID ReportRowChosen(CControl *List, UINT32 Index) { ReportOptionChosen(static_cast<COptionListControl *>(List), (INT32)Index); }

// The listener reports to nobody any more and the list's reference goes.
VOID DropListener(RowClickListener *Listener) {
  if (Listener == nullptr) return;
  Listener->Disarm();
  Listener->Release();
}

}  // namespace

COptionListControl::COptionListControl(CWidget *ParentWidget) : CControl(ParentWidget) {
  if (Widget == nullptr) return;
  Widget->SetFill(1);
  Widget->SetFrame(1);
  Widget->SetShadow(1);
  FrameColour = OPTION_LIST_FRAME_COLOUR;
  FillColour = OPTION_LIST_FILL_COLOUR;
  if (Content == nullptr) return;
  ScrollBar = new CScrollBar(Content, SCROLL_VERTICAL);
  if (ScrollBar == nullptr) return;
  ScrollBar->Release();  // the widget tree keeps it
  if (ScrollBar->GetWidget() == nullptr) {
    ScrollBar = nullptr;
    return;
  }
  Column = new CWidget(ScrollBar->GetWidget());
  if (Column == nullptr) return;
  Column->SetFitToChildren(1);
  Column->SetFitHeight(1);
  Layout = new CListLayout();
  if (Layout != nullptr) {
    Layout->SetParameter5(1);
    Layout->SetParameter6(0);
    Layout->SetParameter7(0);
    Column->SetLayout(Layout);
    Layout->Release();  // the column keeps it
  }
  ScrollBar->SetScrollContent(Column);
}

COptionListControl::~COptionListControl() {
  // The rows went with the column; one that is still held somewhere must
  // not report to a list that is gone.
  for (INT32 i = 0; Listeners != nullptr && i < RowCount; ++i) DropListener(Listeners[i]);
  HeapFree(Listeners);
  Listeners = nullptr;
  HeapFree(Rows);
  Rows = nullptr;
  RowCount = 0;
}

COptionRow *COptionListControl::RowAt(INT32 Index) const {
  if (Rows == nullptr || Index < 0 || Index >= RowCount) return nullptr;
  return Rows[Index];
}

BOOLEAN COptionListControl::HidesOption() const {
  return SubStyle == BOUND_DATA_OPTIONS && HidesThirdOption(static_cast<const BOUND_OPTIONS *>(BoundValue));
}

VOID COptionListControl::OnClickElsewhere(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (CancelOnClickElsewhere && Callback_ != nullptr && Widget != nullptr && Widget->IsInteractive())
    (VOID)CallItem(OPTION_EVENT_CANCELLED, nullptr);  // the callback is set
}

VOID COptionListControl::MoveHighlight(INT32 Index, INT32 Mode) {
  Unlight(RowAt(HighlightedIndex));
  HighlightedIndex = (INT16)Index;
  COptionRow *row = RowAt(Index);
  Light(row);
  if (row == nullptr || Mode == 0 || Column == nullptr || Content == nullptr) return;
  CWidget *w = row->GetWidget();
  if (w == nullptr) return;
  INT32 top = w->GetScreenY();
  INT32 viewTop = Content->GetScreenY();
  if (Mode == 1 && top >= viewTop) return;
  if (Mode == 2 && top + w->GetHeight() <= viewTop + Content->GetHeight()) return;
  ScrollToChildAnimated(Column, w, Content, (INT32)(Margin * ScreenScaleFactors[1]), 0, Mode);
}

BOOLEAN COptionListControl::OnKey(UINT32 Action) {
  // A row's activation and the cancel report reach the item callback, which
  // may take the list (or the combo box around it) out of the tree.
  CWidgetHold hold(Widget);
  INT32 h = HighlightedIndex;
  INT32 last = LastRow();
  switch (Action) {
    case KEY_ACTION_UP:
      MoveHighlight(h > 0 ? h - 1 : h, 1);
      return TRUE;
    case KEY_ACTION_DOWN:
      if (RowCount == 0 || h >= RowCount) return TRUE;
      MoveHighlight(h < last ? h + 1 : h, 2);
      return TRUE;
    case KEY_ACTION_PAGE_UP: {
      if (HidesOption() || h <= 0 || Content == nullptr) return TRUE;
      INT32 viewTop = Content->GetScreenY();
      for (INT32 i = h; i >= 0; --i) {
        COptionRow *row = RowAt(i);
        if (row == nullptr || row->GetWidget() == nullptr || row->GetWidget()->GetScreenY() >= viewTop) continue;
        INT32 target = i - ShownRowLimit + 1;
        MoveHighlight(target < 0 ? 0 : target, 1);
        break;
      }
      return TRUE;
    }
    case KEY_ACTION_PAGE_DOWN: {
      if (HidesOption() || RowCount == 0 || Content == nullptr) return TRUE;
      INT32 viewBottom = Content->GetScreenY() + Content->GetHeight();
      for (INT32 i = h < 0 ? 0 : h; i <= last; ++i) {
        CWidget *w = RowAt(i) != nullptr ? RowAt(i)->GetWidget() : nullptr;
        if (w == nullptr || w->GetScreenY() + w->GetHeight() <= viewBottom) continue;
        INT32 target = i + ShownRowLimit - 1;
        MoveHighlight(target > last ? last : target, 2);
        break;
      }
      return TRUE;
    }
    case KEY_ACTION_TAB:
      return MapNavigationKey(Action);
    case KEY_ACTION_ENTER:
      if (RowAt(h) != nullptr) RowAt(h)->Activate();
      return TRUE;
    case KEY_ACTION_PLUS:
    case KEY_ACTION_MINUS: {
      if (RowCount == 0) return TRUE;
      if (Action == KEY_ACTION_PLUS)
        h = (h < 0 || h >= last) ? 0 : h + 1;
      else
        h = (h <= 0 || h > last) ? last : h - 1;
      HighlightedIndex = (INT16)h;
      ChosenIndex = (INT16)h;
      // The report is made even by a list that takes no input (a closed
      // drop-down); the list's own interactive state is kept.
      UINT8 interactive = Widget != nullptr ? Widget->IsInteractive() : 0;
      if (Widget != nullptr) Widget->SetInteractive(1);
      if (RowAt(h) != nullptr) RowAt(h)->Activate();
      if (Widget != nullptr) Widget->SetInteractive(interactive);
      return TRUE;
    }
    case KEY_ACTION_ESCAPE:
      if (Callback_ != nullptr && Widget != nullptr && Widget->IsInteractive()) (VOID)CallItem(OPTION_EVENT_CANCELLED, nullptr);  // the callback is set
      if (RowCount != 0) MoveHighlight(ChosenIndex, 0);
      return TRUE;
    case KEY_ACTION_HOME:
      if (RowCount != 0) MoveHighlight(0, 1);
      return TRUE;
    case KEY_ACTION_END:
      if (RowCount != 0) MoveHighlight(last, 2);
      return TRUE;
    default:
      return FALSE;
  }
}

VOID COptionListControl::OnFocusGained() {
  OnFocusGainedControl();
  Light(RowAt(HighlightedIndex));
}

VOID COptionListControl::OnFocusLost() {
  OnFocusLostControl();
  Unlight(RowAt(HighlightedIndex));
}

VOID COptionListControl::OnXChanged() {
  if (Content == nullptr) return;
  INT32 x = Content->GetX() + 1;
  if (ScrollBar != nullptr && ScrollBar->GetWidget() != nullptr) ScrollBar->GetWidget()->SetX(x);
  if (Column != nullptr) Column->SetX(x);
}

VOID COptionListControl::OnYChanged() {
  if (Content == nullptr) return;
  if (Column != nullptr) Column->SetY(Content->GetY());
  if (ScrollBar != nullptr && ScrollBar->GetWidget() != nullptr) ScrollBar->GetWidget()->SetY(Content->GetY() + Margin);
}

VOID COptionListControl::OnWidthChanged() {
  CView::OnWidthChanged();  // the content widget
  if (Widget == nullptr || Content == nullptr) return;
  INT32 inner = Content->GetWidth() - 4;
  if (Column != nullptr && !Column->GetFitWidth()) Column->SetWidth(inner);
  if (ScrollBar != nullptr && ScrollBar->GetWidget() != nullptr) ScrollBar->GetWidget()->SetWidth(inner);
}

VOID COptionListControl::OnHeightChanged() {
  CView::OnHeightChanged();
  if (Widget == nullptr || Content == nullptr) return;
  if (Column != nullptr && !Column->GetFitHeight()) Column->SetHeight(Content->GetHeight());
  if (ScrollBar != nullptr && ScrollBar->GetWidget() != nullptr)
    ScrollBar->GetWidget()->SetHeight(Content->GetHeight() - 2 * Margin);
}

VOID COptionListControl::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  for (LayoutPropertyNode *node = List; node != nullptr; node = node->Next) {
    UINT32 value = PropertyNumber(node);
    switch (node->Id) {
      case PROP_COLUMN_FIT:
        if (Column != nullptr) {
          Column->SetFitHeight(value != 0);
          Column->SetFitToChildren(value != 0);
        }
        break;
      case PROP_CANCEL_ON_OUTSIDE_CLICK: CancelOnClickElsewhere = value != 0; break;
      default: (VOID)SetListColour(node->Id, value); break;  // other ids are the base's
    }
  }
}

BOOLEAN COptionListControl::SetListColour(UINT32 Id, UINT32 Value) {
  switch (Id) {
    case PROP_LIST_TEXT_COLOR: TextColours[STATE_NORMAL] = Value; return TRUE;
    case PROP_LIST_BACKGROUND_COLOR: BackgroundColours[STATE_NORMAL] = Value; return TRUE;
    case PROP_LIST_FOCUSED_TEXT_COLOR: TextColours[STATE_FOCUSED] = Value; return TRUE;
    case PROP_LIST_FOCUSED_BACKGROUND_COLOR: BackgroundColours[STATE_FOCUSED] = Value; return TRUE;
    case PROP_LIST_HOVER_TEXT_COLOR: TextColours[STATE_HOVER] = Value; return TRUE;
    case PROP_LIST_HOVER_BACKGROUND_COLOR: BackgroundColours[STATE_HOVER] = Value; return TRUE;
    case PROP_ROW_TEXT_COLOR: RowColours[ROW_TEXT_NORMAL] = Value; return TRUE;
    case PROP_ROW_BACKGROUND_COLOR: RowColours[ROW_BACKGROUND_NORMAL] = Value; return TRUE;
    case PROP_ROW_FOCUSED_TEXT_COLOR: RowColours[ROW_TEXT_FOCUSED] = Value; return TRUE;
    case PROP_ROW_FOCUSED_BACKGROUND_COLOR: RowColours[ROW_BACKGROUND_FOCUSED] = Value; return TRUE;
    case PROP_ROW_HOVER_TEXT_COLOR: RowColours[ROW_TEXT_HOVER] = Value; return TRUE;
    case PROP_ROW_HOVER_BACKGROUND_COLOR: RowColours[ROW_BACKGROUND_HOVER] = Value; return TRUE;
    case PROP_ROW_HOVER_FOCUSED_TEXT_COLOR: RowColours[ROW_TEXT_HOVER_FOCUSED] = Value; return TRUE;
    case PROP_ROW_HOVER_FOCUSED_BACKGROUND_COLOR: RowColours[ROW_BACKGROUND_HOVER_FOCUSED] = Value; return TRUE;
    default: return FALSE;
  }
}

VOID COptionListControl::SetBoundData(VOID *Data, UINT32 Length) {
  CControl::SetBoundData(Data, Length);
  if (Data == nullptr || ValueStyle != BOUND_OPTION_TEXT) return;
  INT32 index = (INT16)ReadU16(Data);
  // An index that names no row (another driver's value) chooses nothing.
  if (index < 0 || index >= RowCount) return;
  ChosenIndex = (INT16)index;
  if (index >= ShownRowLimit) return;
  if (HighlightedIndex < ShownRowLimit) Unlight(RowAt(HighlightedIndex));
  HighlightedIndex = (INT16)index;
}

VOID COptionListControl::DressRow(COptionRow *Row, INT32 Index) {
  for (const ROW_STATE_COLOURS &s : kRowStates) {
    UINT32 text = RowColours[s.TextOverride] != 0 ? RowColours[s.TextOverride] : TextColours[s.State];
    UINT32 background = RowColours[s.BackgroundOverride] != 0 ? RowColours[s.BackgroundOverride] : BackgroundColours[s.State];
    if (text != 0) Row->TextColours[s.State] = text;
    if (background != 0) Row->BackgroundColours[s.State] = background;
  }
  if (TextColours[STATE_DISABLED] != 0) Row->TextColours[STATE_DISABLED] = TextColours[STATE_DISABLED];
  if (FontSize != 0) {
    Row->FontSize = FontSize;
    if (Row->Label != nullptr) {
      Row->Label->FontSize = FontSize;
      if (Row->LabelWidget() != nullptr) Row->LabelWidget()->MarkForRender();
    }
  }
  if (Font != nullptr) {
    // The row's own copy: the list's goes with its next properties.
    Row->SetFontProperty(CONTROL_GUID_SIZE, Font);
    if (Row->Label != nullptr) Row->Label->FontKey = reinterpret_cast<const EFI_GUID *>(Row->Font);
  }
  Row->RowIndex = Index;
}

VOID COptionListControl::ShowOption(COptionRow *Row, const BOUND_OPTION *Option) {
  Row->SetValueStyle((INT32)Option->ValueStyle);
  CWidget *label = Row->LabelWidget();
  if (label != nullptr && Widget != nullptr) {
    label->SetFitHeight(1);
    label->SetWidth(Widget->GetWidth() - OPTION_LIST_LABEL_X);
  }
  const CHAR16 *text = Option->Text;
  UINTN length = StrLength(text);
  OPTION_MARKUP markup;
  BOOLEAN coloured = ParseColourMarkup(text, &markup);
  if (coloured) {
    text = markup.Text;
    length = markup.Length;
  }
  if (text == nullptr || length == 0) {
    // No text to show: a row used before shows none either.
    if (Row->Label != nullptr) Row->Label->SetLabelText(u"");
    return;
  }
  // The row owns its value data: a copy, never the vector's text.
  CHAR16 *copy = CopyMarkupText(text, length);
  if (copy == nullptr) return;
  Row->SetBoundData(copy, (UINT32)length);
  if (!coloured) return;
  Row->TextColours[STATE_NORMAL] = markup.TextColour;
  Row->BackgroundColours[STATE_NORMAL] = markup.BackgroundColour;
  Row->OnFocusGained();
  Row->OnFocusLost();
}

VOID COptionListControl::SetBoundValue(VOID *Buffer) {
  CControl::SetBoundValue(Buffer);
  const BOUND_OPTIONS *vector = static_cast<const BOUND_OPTIONS *>(BoundValue);
  if (vector == nullptr || SubStyle != BOUND_DATA_OPTIONS || vector->Count == 0 || vector->Options == nullptr ||
      Column == nullptr || Widget == nullptr)
    return;
  INT32 count = HidesThirdOption(vector) ? 2 : vector->Count;
  COptionRow **rows = static_cast<COptionRow **>(HeapAllocArray((UINTN)count, sizeof(COptionRow *)));
  RowClickListener **listeners = static_cast<RowClickListener **>(HeapAllocArray((UINTN)count, sizeof(RowClickListener *)));
  if (rows == nullptr || listeners == nullptr) {
    // Out of memory: the rows stay as they are.
    HeapFree(rows);
    HeapFree(listeners);
    return;
  }
  ShownRowLimit = (INT16)(count < OPTION_LIST_SHOWN_ROWS ? count : OPTION_LIST_SHOWN_ROWS);
  INT32 built = 0;
  INT32 total = 0;
  for (INT32 i = 0; i < count; ++i) {
    COptionRow *row = RowAt(i);
    RowClickListener *listener = row != nullptr ? Listeners[i] : nullptr;
    if (row == nullptr) {
      row = new COptionRow(Column, Column->GetWidth());
      if (row == nullptr || row->GetWidget() == nullptr) break;
      row->Release();  // the column keeps it
      listener = new RowClickListener(this, ReportRowChosen);
      if (listener != nullptr) row->SetRowListener(listener, i);  // the list keeps the creator's reference
    }
    DressRow(row, i);
    rows[i] = row;
    listeners[i] = listener;
    built = i + 1;
    ShowOption(row, &vector->Options[i]);
    CWidget *label = row->LabelWidget();
    if (label == nullptr) continue;
    if (i < ShownRowLimit) total += label->GetHeight();
    label->SetX(OPTION_LIST_LABEL_X);
  }
  // Rows of an earlier, longer vector leave the column: they would show and
  // report options that are not there.
  for (INT32 i = built; i < RowCount; ++i) {
    DropListener(Listeners[i]);
    if (Rows[i] != nullptr && Rows[i]->GetWidget() != nullptr) Column->RemoveChild(Rows[i]->GetWidget());
  }
  HeapFree(Rows);
  HeapFree(Listeners);
  Rows = rows;
  Listeners = listeners;
  RowCount = built;
  if (ShownRowLimit > RowCount) ShownRowLimit = (INT16)RowCount;
  if (ChosenIndex < 0 || ChosenIndex >= RowCount) ChosenIndex = 0;
  if (HighlightedIndex < 0 || HighlightedIndex >= RowCount) HighlightedIndex = 0;
  if (Column->GetFitHeight()) {
    if (total > 0) Widget->SetHeight(total + OPTION_LIST_EXTRA_HEIGHT);
  } else if (Content != nullptr) {
    Widget->SetHeight(Content->GetHeight() + OPTION_LIST_EXTRA_HEIGHT);
  }
}

VOID ReportOptionChosen(COptionListControl *List, INT32 Index) {
  if (List == nullptr || List->GetItemCallback() == nullptr) return;
  CWidget *w = List->GetWidget();
  if (w == nullptr || !w->IsInteractive()) return;
  if (Index < 0 || Index >= List->RowCount) return;
  OptionPopupChoice = (UINT16)Index;
  if (DialogModal == 1) {
    OptionPopupChosen = 1;
    GetInputManager()->QuitModalLoop = 1;
    return;
  }
  UINT32 index = (UINT32)Index;
  (VOID)List->CallItem(OPTION_EVENT_CHOSEN, &index);  // the callback is set
}
