/*
 * Draws a one-line field out of a title label and a button, and drops an option list below or
 * above it. Properties, value style, bound vector and value data arrive through the setters, which
 * keep what the field needs and hand the rest to the list. Pointer, key and focus handlers and the
 * two callbacks at the end all funnel into OpenDropDown and CloseDropDown, which keep Open, the
 * list's visibility and RefreshEnabled in step. ApplyProperties has to run before SetBoundData,
 * because the latter restores the text colours that the former saved. The list owns the option
 * vector and value data; the combo box just points at them.
 */
#include "gui/framework/controls/combo_box.h"

#include "gui/framework/containers/page_container.h"
#include "gui/framework/controls/control_look.h"
#include "gui/framework/controls/option_markup.h"
#include "gui/framework/input_manager.h"
#include "gui/framework/property_ids.h"
#include "support/base_lib.h"

namespace {

// Starting at From, the Nth widget (1 the first) that has an owner.
CWidget *OwnedAncestor(CWidget *From, UINT32 Nth) {
  // From itself counts, so callers pass a parent to leave their own widget out. Nth is lowered at
  // owned widgets alone: with Nth 2 the nearest owned widget is passed over and the next one up is
  // returned. A null From, or too few owned widgets, gives nullptr.
  for (CWidget *w = From; w != nullptr; w = w->GetParent()) {
    if (w->GetOwner() != nullptr && --Nth == 0) return w;
  }
  return nullptr;
}

// The cast drops the fraction: at a vertical factor of 1.25, 2 becomes 2 (from 2.5) and 6 becomes
// 7 (from 7.5).
INT32 ScaledY(float Value) { return (INT32)(Value * ScreenScaleFactors[1]); }

// Reverses the cast made in the constructor, so the cookie has to come from a CComboBoxControl
// pointer and not from one to a base class. A cookie of 0 yields nullptr, which both callbacks
// test.
CComboBoxControl *ComboOf(UINT64 Cookie) { return reinterpret_cast<CComboBoxControl *>((UINTN)Cookie); }

BOOLEAN Inactive(INT32 State) { return State == CONTROL_DISABLED || State == CONTROL_HIDDEN; }

}  // namespace

CComboBoxControl::CComboBoxControl(CWidget *ParentWidget) : CControl(ParentWidget) {
  // Leaves Title, ValueButton and List null, which is why the other methods test them or go
  // through the null-checked widget getters.
  if (Widget == nullptr || Content == nullptr) return;
  Content->SetClipChildren(0);
  FrameColour = COMBO_FRAME_COLOUR;
  Widget->SetShadow(1);
  Title = NewTitleLabel(Content);
  if (Title != nullptr) {
    Title->VerticalAlign = LABEL_ALIGN_CENTRE;
    Title->MultiLine = 0;
    Title->WordWrap = 0;
    CWidget *t = Title->GetWidget();
    t->SetFitHeight(1);
    t->SetWidth(COMBO_TITLE_WIDTH);
  }
  UINT64 cookie = (UINT64)(UINTN)this;
  ValueButton = new CButtonControl(Content);
  if (ValueButton != nullptr) {
    ValueButton->Release();  // the widget tree keeps it
    ValueButton->SetActionCookie(cookie);
    ValueButton->SetItemCallback(OnComboButtonEvent);
  }
  // Parented to the view widget and not to Content like the title and the button, so list
  // positions count from the top left of the whole control.
  List = new COptionListControl(Widget);
  if (List != nullptr) {
    List->Release();  // the widget tree keeps it
    List->SetActionCookie(cookie);
    List->SetItemCallback(OnComboListEvent);
    // Starts in the state CloseDropDown leaves behind, with no height until ApplyProperties works
    // one out from the option count.
    if (CWidget *l = ListWidget()) {
      l->SendToBack();
      l->SetVisible(0);
      l->SetInteractive(0);
      l->SetAcceptsPointer(0);
      l->SetHeight(0);
    }
  }
  Widget->SetFill(1);
  Widget->SetFrame(1);
  Widget->SetShadow(1);
}

// The base destructor runs after this body and frees BoundValue and ValueData when they are still
// set. Both are cleared first, because the list holds the same two pointers and they would
// otherwise be freed twice.
CComboBoxControl::~CComboBoxControl() {
  HeapFree(ShownText);
  ShownText = nullptr;
  // The list owns them.
  BoundValue = nullptr;
  ValueData = nullptr;
}

VOID CComboBoxControl::OnClickElsewhere(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Inactive(State) || Hit == nullptr || !Open) return;
  // The button's own event toggles the list through OnComboButtonEvent. If this handler closed it
  // first, that event would find Open at 0 and open it again.
  if (Hit == ButtonWidget()) return;
  // A click on a row is left to the list, whose event reaches OnComboListEvent and closes the
  // drop-down there.
  if (List != nullptr && Hit->GetParent() == List->GetInnerWidget()) return;  // a row
  CloseDropDown();
}

VOID CComboBoxControl::OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Inactive(State)) return;
  UpdateStateColours();
  if (Open)
    CloseDropDown();
  else
    OpenDropDown();
}

// While closed, Enter opens the list, plus and minus go to the list without opening it, and
// navigation keys are posted to the parent control. While open, left and right just close, and the
// rest, up and down included, belongs to the list, so those keys do not move the focus to another
// control. With no list the key counts as handled.
BOOLEAN CComboBoxControl::OnKey(UINT32 Action) {
  if (!Open) {
    if (Action == KEY_ACTION_ENTER) {
      OpenDropDown();
      return TRUE;
    }
    if (Action == KEY_ACTION_PLUS || Action == KEY_ACTION_MINUS) return List != nullptr ? List->OnKey(Action) : TRUE;
    return MapNavigationKey(Action);
  }
  if (Action == KEY_ACTION_LEFT || Action == KEY_ACTION_RIGHT) {
    CloseDropDown();
    return TRUE;
  }
  return List != nullptr ? List->OnKey(Action) : TRUE;
}

VOID CComboBoxControl::OnFocusGained() {
  OnFocusGainedControl();
  UpdateStateColours();
}

VOID CComboBoxControl::OnFocusLost() {
  // Clears Focused before the colours are chosen below; in the other order the field would keep
  // its focused look.
  OnFocusLostControl();
  if (Open) CloseDropDown();
  UpdateStateColours();
}

VOID CComboBoxControl::OnWidthChanged() {
  CView::OnWidthChanged();  // the content widget
  CWidget *t = TitleWidget();
  // A title that fits itself to its text keeps its own size. The constructor turns on fitting for
  // the height, so the matching test in OnHeightChanged skips the title until that is turned off.
  if (t != nullptr && Content != nullptr && !t->GetFitWidth()) t->SetWidth(Content->GetWidth());
}

VOID CComboBoxControl::OnHeightChanged() {
  CView::OnHeightChanged();
  CWidget *t = TitleWidget();
  if (t != nullptr && Content != nullptr && !t->GetFitHeight()) t->SetHeight(Content->GetHeight());
}

VOID CComboBoxControl::ApplyProperties(LayoutPropertyNode *Properties) {
  // Goes first because it sets the widget's size, margins, font and colours, which the code after
  // the loop reads.
  CControl::ApplyProperties(Properties);
  CWidget *title = TitleWidget();
  CWidget *button = ButtonWidget();
  CWidget *list = ListWidget();
  for (LayoutPropertyNode *node = Properties; node != nullptr; node = node->Next) {
    UINT32 value = PropertyNumber(node);
    switch (node->Id) {
      case PROP_FONT:
        if (List != nullptr) List->SetFontProperty(node->Length, node->Value);
        break;
      case PROP_FONT_SIZE:
        if (List != nullptr) List->FontSize = (INT32)value;
        break;
      case PROP_TEXT_ALIGN:
        if (Title != nullptr && title != nullptr) {
          Title->VerticalAlign = (INT32)(value & 0xFF);
          title->MarkForRender();
        }
        break;
      case PROP_NORMAL_IMAGE:
        if (ValueButton != nullptr) ValueButton->SetNormalImage(node->Length, node->Value, 0);
        break;
      case PROP_DISABLED_TEXT_COLOR:
        if (List != nullptr) List->TextColours[STATE_DISABLED] = value;
        break;
      case PROP_FOCUSED_IMAGE:
        if (ValueButton != nullptr) ValueButton->SetButtonFocusedImage(node->Length, node->Value, 0);
        break;
      case PROP_HOVER_IMAGE:
        if (ValueButton != nullptr) ValueButton->SetButtonHoverImage(node->Length, node->Value, 0);
        break;
      case PROP_LABEL_X:
        if (title != nullptr) title->SetX((INT32)value);
        break;
      case PROP_LABEL_RIGHT_INSET:
        if (Title != nullptr) Title->RightInset = (INT32)value;
        break;
      case PROP_INTERACTIVE:
        // Zero leaves the button and the list as they are; the base has already applied the flag
        // to the view widget.
        if (value != 0) {
          if (button != nullptr) button->SetInteractive(1);
          if (list != nullptr) list->SetInteractive(1);
        }
        break;
      case PROP_OPEN_UPWARDS: OpenUpwards = value != 0; break;
      case PROP_VALUE_BUTTON_HEIGHT:
        if (button != nullptr) button->SetHeight((INT32)value);
        break;
      case PROP_VALUE_BUTTON_WIDTH:
        if (button != nullptr) button->SetWidth((INT32)value);
        break;
      default:
        // Whatever has no case above is offered to the list, including ids the base has already
        // applied to this control.
        if (List != nullptr) (VOID)List->SetListColour(node->Id, value);  // FALSE: an id of the base
        break;
    }
  }
  if (Widget == nullptr) return;
  if (Title != nullptr && title != nullptr) {
    // The combo box's own copy, or none: a font of earlier properties is
    // gone with them.
    Title->FontKey = reinterpret_cast<const EFI_GUID *>(Font);
    if (FontSize != 0) {
      Title->FontSize = FontSize;
      title->MarkForRender();
    }
    // A colour of 0 counts as not set, so the title keeps its background.
    if (BackgroundColours[STATE_NORMAL] != 0) title->SetBackgroundColor(BackgroundColours[STATE_NORMAL]);
  }
  INT32 width = Widget->GetWidth();
  INT32 height = Widget->GetHeight();
  INT32 buttonWidth = button != nullptr ? button->GetWidth() : 0;
  // With width 400, margin 5 and a button 20 wide, the title gets 400 - 30 - 20 = 350 and the
  // button starts at 400 - 15 - 20 = 365, counted inside Content.
  if (title != nullptr) title->SetWidth(width - 6 * Widget->GetMarginX() - buttonWidth);
  if (button != nullptr) {
    button->SetX(width - 3 * Widget->GetMarginX() - buttonWidth);
    // The button lies in Content, which the inset property moves down by the same margin, so
    // subtracting it centres the button in the whole control. With height 40, button height 20 and
    // margin 2, y is 10 - 2 = 8.
    button->SetY((height - button->GetHeight()) / 2 - Widget->GetMarginY());
  }
  if (list != nullptr) {
    list->SetX(0);
    list->SetY(height + ScaledY(2));
    list->SetWidth(width);
    // The vector has to be bound before this runs to give the list a height; with none it is 0.
    // Three options under a title 20 high make 60, if the row limit allows three, and rows past
    // the limit add nothing.
    const BOUND_OPTIONS *vector = static_cast<const BOUND_OPTIONS *>(BoundValue);
    INT32 rows = vector != nullptr ? (vector->Count < OPTION_LIST_SHOWN_ROWS ? vector->Count : OPTION_LIST_SHOWN_ROWS) : 0;
    list->SetHeight(rows * (title != nullptr ? title->GetHeight() : 0));
  }
  // SetBoundData overwrites the live text colours with a marker's colour and takes these back once
  // the marker is gone. Until the first call here they are all 0.
  SavedTextColours[SAVED_NORMAL] = TextColours[STATE_NORMAL];
  SavedTextColours[SAVED_FOCUSED] = TextColours[STATE_FOCUSED];
  SavedTextColours[SAVED_DISABLED] = TextColours[STATE_DISABLED];
  SavedTextColours[SAVED_HOVER] = TextColours[STATE_HOVER];
}

VOID CComboBoxControl::SetValueStyle(INT32 Style) {
  CControl::SetValueStyle(Style);
  if (List != nullptr) List->SetValueStyle(Style);
}

VOID CComboBoxControl::SetSubStyle(INT32 Style) {
  CControl::SetSubStyle(Style);
  if (List != nullptr) List->SetSubStyle(Style);
}

VOID CComboBoxControl::SetBoundValue(VOID *Buffer) {
  // With the pointer cleared, the base has nothing to free and just stores the new buffer, so the
  // old vector is not released both here and by the list.
  BoundValue = nullptr;  // the list's: it releases the old one
  CControl::SetBoundValue(Buffer);
  if (List != nullptr) List->SetBoundValue(Buffer);
}

VOID CComboBoxControl::SetOutline(BOOLEAN On) {
  if (Widget == nullptr) return;
  Widget->SetShadow(On ? 1 : 0);
  Widget->SetFrame(On ? 1 : 0);
  Widget->MarkForRender();
}

VOID CComboBoxControl::ShowCopy(const CHAR16 *Text, UINTN Length) {
  // Copying before freeing keeps ShownText non-null when the allocation fails; SetBoundData reads
  // its first character afterwards without another test.
  CHAR16 *copy = CopyMarkupText(Text, Length);
  if (copy == nullptr) return;  // out of memory: the converted text stays
  HeapFree(ShownText);
  ShownText = copy;
}

VOID CComboBoxControl::SetBoundData(VOID *Data, UINT32 Length) {
  ValueData = nullptr;  // the list's: it releases the old one
  CControl::SetBoundData(Data, Length);
  if (List != nullptr) List->SetBoundData(Data, Length);
  // The value is read as a 16-bit option index for BOUND_OPTION_TEXT alone. Other styles, and a
  // null Data, use the first option.
  UINT32 index = (Data != nullptr && ValueStyle == BOUND_OPTION_TEXT) ? ReadU16(Data) : 0;
  const BOUND_OPTIONS *vector = static_cast<const BOUND_OPTIONS *>(BoundValue);
  // An index past the end, such as 3 with three options, leaves the title showing what it showed
  // before.
  if (vector == nullptr || vector->Options == nullptr || index >= vector->Count || vector->Options[index].Text == nullptr)
    return;
  const CHAR16 *chosen = vector->Options[index].Text;
  HeapFree(ShownText);
  ShownText = nullptr;
  // A title in the vector takes precedence over the option's text. ShownText was nulled first, so
  // a conversion that yields nothing is caught by the next test and not mistaken for the old text.
  ValueToText(vector->Title != nullptr ? vector->Title : chosen, &ShownText, (UINT32)ValueStyle, DISPLAY_SIGNED);
  if (ShownText == nullptr) return;
  // The count test also makes reading Options[2] valid. The marker is looked for in the third
  // option whichever one is chosen, so the index does not decide between status display and
  // ordinary field.
  if (ValueStyle == BOUND_OPTION_TEXT && vector->Count == 3) {
    STATUS_MARKER marker;
    if (ParseStatusMarker(vector->Options[2].Text, &marker) == STATUS_MARKER_STATUS) {
      StatusDisplay = 1;
      ShowCopy(marker.Text, marker.Length);
      TextColours[STATE_NORMAL] = marker.Colour;
      TextColours[STATE_FOCUSED] = marker.Colour;
      TextColours[STATE_HOVER] = marker.Colour;
      SetOutline(FALSE);
      if (ButtonWidget() != nullptr) ButtonWidget()->SetVisible(0);
    } else {
      StatusDisplay = 0;
      TextColours[STATE_NORMAL] = SavedTextColours[SAVED_NORMAL];
      TextColours[STATE_FOCUSED] = SavedTextColours[SAVED_FOCUSED];
      TextColours[STATE_DISABLED] = SavedTextColours[SAVED_DISABLED];
      TextColours[STATE_HOVER] = SavedTextColours[SAVED_HOVER];
      SetOutline(TRUE);
      if (ButtonWidget() != nullptr) ButtonWidget()->SetVisible(1);
    }
    UpdateStateColours();
  } else {
    OPTION_MARKUP markup;
    // Parsed from the chosen option even if the vector has a title, so marked-up option text
    // replaces that title. Markup without text after it leaves both the converted text and the
    // colours alone.
    if (ParseColourMarkup(chosen, &markup) && markup.Length != 0) {
      ShowCopy(markup.Text, markup.Length);
      TextColours[STATE_NORMAL] = markup.TextColour;
      TextColours[STATE_FOCUSED] = markup.TextColour;
      TextColours[STATE_HOVER] = markup.TextColour;
      TextColours[STATE_HOVER_FOCUSED] = markup.TextColour;
      FillColours[STATE_NORMAL] = markup.BackgroundColour;
      FillColours[STATE_FOCUSED] = markup.BackgroundColour;
      FillColours[STATE_HOVER_FOCUSED] = markup.BackgroundColour;
    }
  }
  // An empty string does not blank the label; the earlier text stays.
  if (ShownText[0] != 0 && Title != nullptr) Title->SetLabelText(ShownText);
}

VOID CComboBoxControl::SetControlState(INT32 NewState) {
  CControl::SetControlState(NewState);
  if (Widget == nullptr) return;
  CWidget *title = TitleWidget();
  CWidget *button = ButtonWidget();
  CWidget *list = ListWidget();
  if (NewState == CONTROL_HIDDEN) {
    Widget->SetVisible(0);
    if (title != nullptr) title->SetVisible(0);
    if (button != nullptr) button->SetVisible(0);
    if (list != nullptr) {
      list->SetVisible(0);
      list->SendToBack();
      list->SetInteractive(0);
    }
    return;
  }
  Widget->SetVisible(1);
  if (title != nullptr) title->SetVisible(1);
  if (button != nullptr) button->SetVisible(1);
  if (list != nullptr) {
    // Raised but not made visible: showing the list is left to OpenDropDown.
    list->BringToFront();
    list->SetInteractive(1);
  }
  UpdateStateColours();
  // Comes after the button was made visible above, so that a status display ends with its button
  // hidden again and without an outline.
  if (StatusDisplay) {
    SetOutline(FALSE);
    if (ValueButton != nullptr) ValueButton->SetControlState(CONTROL_HIDDEN);
  } else {
    if (ValueButton != nullptr) ValueButton->SetControlState(NewState);
    SetOutline(TRUE);
  }
}

// A state counts only if its text colour is set; otherwise the next one down is tried, so a
// disabled field without a disabled colour may take its hover, focused or normal colours. Hover
// and focus together fall back to the hover text colour, but frame and fill still come from the
// combined slot.
VOID CComboBoxControl::UpdateStateColours() {
  UINT32 text, frame, fill;
  if (State == CONTROL_DISABLED && TextColours[STATE_DISABLED] != 0) {
    text = TextColours[STATE_DISABLED];
    frame = FrameColours[STATE_DISABLED];
    fill = FillColours[STATE_DISABLED];
  } else if (Hover == 1 && TextColours[STATE_HOVER] != 0) {
    text = (Focused && TextColours[STATE_HOVER_FOCUSED] != 0) ? TextColours[STATE_HOVER_FOCUSED] : TextColours[STATE_HOVER];
    frame = Focused ? FrameColours[STATE_HOVER_FOCUSED] : FrameColours[STATE_HOVER];
    fill = Focused ? FillColours[STATE_HOVER_FOCUSED] : FillColours[STATE_HOVER];
  } else if (Focused && TextColours[STATE_FOCUSED] != 0) {
    text = TextColours[STATE_FOCUSED];
    frame = FrameColours[STATE_FOCUSED];
    fill = FillColours[STATE_FOCUSED];
  } else {
    text = TextColours[STATE_NORMAL];
    frame = FrameColours[STATE_NORMAL];
    fill = FillColours[STATE_NORMAL];
  }
  if (CWidget *title = TitleWidget()) ApplyForeground(title, text);
  // A frame or fill of 0 keeps the colour now shown, and an equal one saves a redraw.
  if (frame != 0 && frame != FrameColour) {
    FrameColour = frame;
    if (Widget != nullptr) Widget->MarkForRender();
  }
  if (fill != 0 && fill != FillColour) {
    FillColour = fill;
    if (Widget != nullptr) Widget->MarkForRender();
  }
}

VOID CComboBoxControl::OpenDropDown() {
  CWidget *list = ListWidget();
  if (Widget == nullptr || list == nullptr) return;
  INT32 height = Widget->GetHeight();
  list->SetX(0);
  list->SetY(height + ScaledY(2));
  list->SetVisible(1);
  list->BringToFront();
  // Moves the highlight to the chosen row, provided the list has a focused text colour to show it
  // with.
  if (List->TextColours[STATE_FOCUSED] != 0) List->MoveHighlight(List->ChosenIndex, 0);
  list->SetInteractive(1);
  list->SetAcceptsPointer(1);
  // Raising the list inside its own parent does not lift it over widgets outside that parent, so
  // the owned container around the combo box is raised too, then the owned widget found from the
  // list's parent upwards.
  if (CWidget *owner = OwnedAncestor(Widget->GetParent(), 1)) owner->BringToFront();
  if (CWidget *owner = OwnedAncestor(list->GetParent(), 1)) owner->BringToFront();
  // The bottom of the second owned ancestor is the limit. At factor 1, a field at screen y 500
  // that is 30 high with a list of 100 would end at 632; in a frame ending at 600 the list moves
  // to y -106, leaving a gap of 6 above the field.
  CWidget *frame = OwnedAncestor(Widget->GetParent(), 2);
  // Above the combo box: the list is placed in the combo box's own
  // widget, so its y counts from the combo box's top.
  if (OpenUpwards && frame != nullptr &&
      Widget->GetScreenY() + height + ScaledY(2) + list->GetHeight() > frame->GetScreenY() + frame->GetHeight())
    list->SetY(-list->GetHeight() - ScaledY(6));
  Open = 1;
  // Stays FALSE until CloseDropDown sets it again, so closing must go through that method and not
  // just hide the list.
  RefreshEnabled = FALSE;
}

VOID CComboBoxControl::CloseDropDown() {
  Open = 0;
  if (CWidget *list = ListWidget()) {
    list->SetVisible(0);
    list->SendToBack();
    list->SetInteractive(0);
    list->SetAcceptsPointer(0);
  }
  CWidget *parent = Widget != nullptr ? Widget->GetParent() : nullptr;
  // Opening raised widgets among their siblings; on closing, the parent's layout links its
  // children anew and the nearest owned container is told to lay out and repaint.
  if (parent != nullptr && parent->GetLayout() != nullptr) parent->GetLayout()->RelinkChildren(parent);
  if (CWidget *owner = OwnedAncestor(parent, 1)) {
    owner->SendCommand(CMD_RELAYOUT);
    owner->SendCommand(EVT_CHILD_REPAINT);
  }
  RefreshEnabled = TRUE;
}

VOID OnComboButtonEvent(UINT64 Cookie, UINT32 *Event, VOID *Argument) {
  CComboBoxControl *combo = ComboOf(Cookie);
  if (combo == nullptr || Event == nullptr || *Event != OPTION_EVENT_CHOSEN) return;
  if (combo->Open) {
    combo->CloseDropDown();
    return;
  }
  // The focus moves here before the list opens, so that a later focus change reaches OnFocusLost,
  // which closes it.
  if (combo->GetWidget() != nullptr) GetInputManager()->SetFocusInLists(combo->GetWidget());
  combo->OpenDropDown();
}

VOID OnComboListEvent(UINT64 Cookie, UINT32 *Event, VOID *Argument) {
  CComboBoxControl *combo = ComboOf(Cookie);
  if (combo == nullptr || Event == nullptr) return;
  if (*Event == OPTION_EVENT_CHOSEN) {
    // Closed before the item callback runs, so the callback finds Open at 0 and RefreshEnabled
    // back at TRUE.
    combo->CloseDropDown();
    (VOID)combo->CallItem(OPTION_EVENT_CHOSEN, Argument);  // FALSE: no callback, nothing to tell
    return;
  }
  if (*Event == OPTION_EVENT_CANCELLED && combo->Open) combo->CloseDropDown();
}
