/*
 * Lets the user view and edit a date or time held in a bound EFI_TIME buffer. SetBoundData turns
 * the buffer into the closed line of text; OpenPicker loads its fields into ColumnValues, and
 * StepColumn changes just that working copy. ConfirmPicker writes the columns back, while
 * CancelPicker and ClosePicker leave the buffer alone. The button callbacks and OnKey end in the
 * same step and close methods. Open is the state they share: it decides what keys, outside clicks,
 * colour updates and height changes do, so OpenPicker sets it before it works out the height.
 */
#include "gui/framework/controls/date_time_picker.h"

#include "gfx/port/heap.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/containers/vertical_list.h"
#include "gui/framework/controls/control_look.h"
#include "gui/framework/input_manager.h"
#include "gui/framework/property_ids.h"
#include "support/base_lib.h"
#include "support/format.h"

// EFI_TIME: Year (16-bit) at byte 0, Month 2, Day 3, Hour 4, Minute 5,
// Second 6.
const PICKER_KIND DatePickerKind = {
    BOUND_DATE,
    0xFFFFFFFF,
    {{3, 1, 1, 31, TRUE, FALSE, u" %02d "}, {2, 1, 1, 12, FALSE, FALSE, u" %02d "}, {0, 2, 1990, 2100, FALSE, TRUE, u"%04d"}},
};
// A row reads offset, size, first value, last value, month-days flag, keep flag and format. {5, 1,
// 0, 59, ...} is the single byte at offset 5, running from 0 to 59 and then back to 0.
const PICKER_KIND TimePickerKind = {
    BOUND_TIME,
    0xFF404040,
    {{4, 1, 0, 23, FALSE, FALSE, u" %02d "}, {5, 1, 0, 59, FALSE, FALSE, u" %02d "}, {6, 1, 0, 59, FALSE, FALSE, u"%02d"}},
};

namespace {

// Room for kValueTextRoom characters and the terminator: (5 + 1) * 2 = 12 bytes. Five characters
// are enough for the largest 16-bit year, 65535. Change both constants together.
constexpr UINTN kValueTextBytes = 12;
constexpr UINTN kValueTextRoom = 5;  // characters, the terminator apart
constexpr UINT32 kValueTextColour = 0xFF404040;
constexpr INT32 kDisplayWidth = 300;
constexpr INT32 kSetLabelX = 30;
constexpr INT32 kCancelLabelX = 15;
constexpr UINT32 kFocusedQuery = 7;  // the focus lists report the focused widget
// These numbers are the row indexes of kImageProperties, ImageGuids and ImageIds. The two arrow
// groups must stay first, as SetGroupImage takes a group up to kDownGroup for one with a button
// per column.
constexpr UINT32 kUpGroup = 0, kDownGroup = 1, kSetGroup = 2, kCancelGroup = 3;
constexpr UINT32 kNormal = 0, kHover = 1, kFocused = 2;

// The name, GUID and id property of each image group and state.
struct IMAGE_PROPERTY_IDS {
  UINT32 Name, Guid, Id;
};
// Rows are groups and columns are states, in the order of the constants above. The ids have no
// even spacing, so ApplyProperties searches the table instead of computing an index. Id 573, for
// example, is found at [1][2]: the GUID of the down arrows' focused image.
constexpr IMAGE_PROPERTY_IDS kImageProperties[PICKER_IMAGE_GROUPS][PICKER_IMAGE_STATES] = {
    {{519, 565, 582}, {521, 567, 584}, {522, 568, 585}},
    {{523, 569, 586}, {525, 571, 588}, {526, 573, 589}},
    {{529, 574, 590}, {531, 576, 592}, {532, 577, 593}},
    {{533, 578, 594}, {535, 580, 596}, {536, 581, 597}},
};

// The cookie is the picker's own address, which the constructor hands to its buttons as a number.
CDateTimePickerControl *PickerOf(UINT64 Cookie) { return reinterpret_cast<CDateTimePickerControl *>((UINTN)Cookie); }

BOOLEAN Inactive(INT32 State) { return State == CONTROL_DISABLED || State == CONTROL_HIDDEN; }

// The cookie already carries the picker, so the column and the direction are built into the
// function itself. OnPickerArrow<2, FALSE> steps the third column down.
template <UINT32 Column, BOOLEAN Up>
VOID OnPickerArrow(UINT64 Cookie, UINT32 *Event, VOID *Argument) {
  if (Event != nullptr && *Event == PICKER_EVENT_VALUE && PickerOf(Cookie) != nullptr) PickerOf(Cookie)->StepColumn(Column, Up);
}

VOID OnPickerSet(UINT64 Cookie, UINT32 *Event, VOID *Argument) {
  if (Event != nullptr && PickerOf(Cookie) != nullptr) PickerOf(Cookie)->ConfirmPicker(*Event);
}

VOID OnPickerCancel(UINT64 Cookie, UINT32 *Event, VOID *Argument) {
  if (Event != nullptr && PickerOf(Cookie) != nullptr) PickerOf(Cookie)->CancelPicker(*Event);
}

// Indexed by column, so that the constructor can pick the right stepper while it creates the
// arrows in a loop.
const ItemCallback kUpSteppers[PICKER_COLUMNS] = {OnPickerArrow<0, TRUE>, OnPickerArrow<1, TRUE>, OnPickerArrow<2, TRUE>};
const ItemCallback kDownSteppers[PICKER_COLUMNS] = {OnPickerArrow<0, FALSE>, OnPickerArrow<1, FALSE>, OnPickerArrow<2, FALSE>};

// Returns a heap copy that the caller must free, or null when memory runs out. The added 1 is the
// terminator: "Set" takes (3 + 1) * 2 = 8 bytes.
CHAR16 *CopyOf(const CHAR16 *Text) {
  const UINTN bytes = (StrLength(Text) + 1) * sizeof(CHAR16);
  CHAR16 *copy = static_cast<CHAR16 *>(HeapAllocZero(bytes));
  if (copy != nullptr) CopyBytes(copy, Text, bytes);
  return copy;
}

// Clears the caller's pointer as well, because later code takes a null pointer to mean that there
// is no text.
VOID FreeText(CHAR16 **Text) {
  HeapFree(*Text);
  *Text = nullptr;
}

// A label of the picker: font size 20 at the vertical scale, centred
// vertically, on one line.
CLabel *NewPickerLabel(CWidget *Parent, UINT32 Colour) {
  CLabel *label = NewTitleLabel(Parent);
  if (label == nullptr) return nullptr;
  label->VerticalAlign = LABEL_ALIGN_CENTRE;
  label->MultiLine = 0;
  label->WordWrap = 0;
  label->GetWidget()->SetForegroundColor(Colour);
  return label;
}

// Gives back null unless the button has a widget, which is why callers use GetWidget() on a
// non-null result without testing it. The button starts hidden; OpenPickerPopup shows it.
CButtonControl *NewPickerButton(CWidget *Parent, UINT64 Cookie, ItemCallback Callback) {
  CButtonControl *button = new CButtonControl(Parent);
  if (button == nullptr) return nullptr;
  button->Release();  // the widget tree keeps it
  if (button->GetWidget() == nullptr) return nullptr;
  button->SetActionCookie(Cookie);
  button->SetItemCallback(Callback);
  button->SetControlState(CONTROL_HIDDEN);
  return button;
}

// A command button shows its text with its label at X, centred vertically
// and fitting its children.
VOID ShowCommandText(CButtonControl *Button, const CHAR16 *Text, INT32 X) {
  if (Button == nullptr) return;
  Button->SetButtonText(Text);
  if (CWidget *label = Button->LabelWidget()) {
    label->SetX(X);
    label->SetAlignmentY(1);
    label->SetFitToChildren(1);
  }
}

// Calls the picker's height handler from the main loop after its popup was
// arranged.
class CPickerHeightCall final : public CDeferredCall {
 public:
  explicit CPickerHeightCall(CDateTimePickerControl *Picker) : Target(Picker) {}
  VOID Invoke() override { Target->OnHeightChanged(); }
  CDateTimePickerControl *Target;
};

// The label shows the normal colour at once. For the other slots the colour is just stored in the
// button.
VOID SetButtonTextColour(CButtonControl *Button, UINT32 Slot, UINT32 Colour) {
  Button->TextColours[Slot] = Colour;
  if (Slot == STATE_NORMAL) ApplyForeground(Button->LabelWidget(), Colour);
}

}  // namespace

CDateTimePickerControl::CDateTimePickerControl(CWidget *ParentWidget, const PICKER_KIND &PickerKind)
    : CControl(ParentWidget), Kind(PickerKind) {
  // Each image slot starts with its own copy of the front-end package GUID, so a layout that gives
  // just an image id already has a package to take it from. The destructor frees these copies.
  for (auto &group : ImageGuids)
    for (UINT8 *&guid : group) guid = CopyGuidBytes(&FRONT_END_IMAGE_PACKAGE, CONTROL_GUID_SIZE);
  SetText = CopyOf(u"Set");
  CancelText = CopyOf(u"Cancel");
  // From here on a failed allocation leaves null members behind. The other methods therefore test
  // their widgets, labels and buttons before use, and new code has to do the same.
  if (Widget == nullptr || Content == nullptr) return;
  Display = NewPickerLabel(Content, Kind.DisplayColour);
  if (CWidget *d = DisplayWidget()) {
    d->SetFitHeight(1);
    d->SetWidth(kDisplayWidth);
    d->SetVisible(1);
  }
  Popup = new CWidget(Content);
  if (Popup == nullptr) return;
  Flow = new CFlowLayout();
  if (Flow != nullptr) {
    Flow->Mode = FLOW_MODE_FLOWING;
    Popup->SetLayout(Flow);
    Flow->Release();  // the popup widget holds it
  }
  // Their order is their place in the flow: arrows, values, arrows, commands.
  const UINT64 cookie = (UINT64)(UINTN)this;
  for (UINT32 c = 0; c < PICKER_COLUMNS; ++c) UpButtons[c] = NewPickerButton(Popup, cookie, kUpSteppers[c]);
  for (UINT32 c = 0; c < PICKER_COLUMNS; ++c) {
    Values[c] = NewPickerLabel(Popup, kValueTextColour);
    // Keeps the value widgets in column order for InsertFocusRun and RemoveFocusRun. An entry is
    // null when its label could not be made.
    FocusRun[c] = ValueWidget(c);
    if (CWidget *v = ValueWidget(c)) {
      // The value labels have no size until the layout's value width and height properties are
      // applied.
      v->SetWidth(0);
      v->SetHeight(0);
      v->SetVisible(0);
    }
  }
  for (UINT32 c = 0; c < PICKER_COLUMNS; ++c) DownButtons[c] = NewPickerButton(Popup, cookie, kDownSteppers[c]);
  SetButton = NewPickerButton(Popup, cookie, OnPickerSet);
  CancelButton = NewPickerButton(Popup, cookie, OnPickerCancel);
  if (SetButton != nullptr) SetButton->GetWidget()->SetAcceptsPointer(1);
  if (CancelButton != nullptr) CancelButton->GetWidget()->SetAcceptsPointer(1);
  Popup->SetVisible(0);
}

CDateTimePickerControl::~CDateTimePickerControl() {
  FreeText(&DisplayText);
  for (CHAR16 *&text : ValueTexts) FreeText(&text);
  FreeText(&SetText);
  FreeText(&CancelText);
  for (auto &group : ImageGuids)
    for (UINT8 *&guid : group) {
      HeapFree(guid);
      guid = nullptr;
    }
  BoundValue = nullptr;  // not the picker's to release
}

// ---- the record -------------------------------------------------------------------

UINT8 *CDateTimePickerControl::Record() {
  // Every field the pickers read or write, and the report, is in the first
  // sizeof (EFI_TIME) bytes: a shorter record is none.
  return ValueData != nullptr && ValueLength >= sizeof(EFI_TIME) ? static_cast<UINT8 *>(ValueData) : nullptr;
}

// The last day depends on the month and year now in ColumnValues, so those two must be loaded
// before the day is checked. Month 2 gives 28 for the year 2023 and 29 for 2024.
INT32 CDateTimePickerControl::ColumnMaximum(UINT32 Column) const {
  const PICKER_COLUMN &c = Kind.Columns[Column];
  if (!c.MonthDays) return c.Maximum;
  // The date's month and year are columns 2 and 3.
  const INT32 month = ColumnValues[1], year = ColumnValues[2];
  // A month outside 1 to 12 is passed as 0. Without this the cast to one byte could turn a wrong
  // month into a real one, as 257 would become 1.
  return MonthLength((UINT16)year, (UINT8)(month < 1 || month > 12 ? 0 : month));
}

VOID CDateTimePickerControl::SetBoundData(VOID *Data, UINT32 Length) {
  CControl::SetBoundData(Data, Length);
  // Record() compares this length with the size of EFI_TIME, so it must describe the current data
  // and is 0 when there is none.
  ValueLength = ValueData != nullptr ? Length : 0;
  if (Record() != nullptr) {
    FreeText(&DisplayText);
    ValueToText(ValueData, &DisplayText, Kind.ValueStyle, DISPLAY_SIGNED);
    if (DisplayText != nullptr && DisplayText[0] != 0 && Display != nullptr) Display->SetLabelText(DisplayText);
  }
  CWidget *d = DisplayWidget();
  if (d == nullptr || Widget == nullptr) return;
  // With no text a fitting picker shrinks to nothing. Otherwise the insets are added on both
  // sides: a label 30 high with an InsetY of 4 makes the widget 38 high.
  const BOOLEAN empty = DisplayText == nullptr || DisplayText[0] == 0;
  if (d->GetFitHeight()) Widget->SetHeight(empty ? 0 : d->GetHeight() + 2 * InsetY);
  if (d->GetFitWidth()) Widget->SetWidth(empty ? 0 : d->GetWidth() + 2 * InsetX);
}

// ---- properties -------------------------------------------------------------------

VOID CDateTimePickerControl::ForEachCommandButton(VOID (*Apply)(CButtonControl *, UINT32), UINT32 Value) {
  // Apply is a plain function pointer, so the lambdas passed in cannot capture anything; what they
  // need has to come through Value.
  CButtonControl *commands[2] = {SetButton, CancelButton};
  for (CButtonControl *b : commands)
    if (b != nullptr) Apply(b, Value);
}

VOID CDateTimePickerControl::SetGroupImage(UINT32 Group, UINT32 StateIndex, UINT16 Length, const VOID *Data, UINT16 Id) {
  // Gives the command groups the same array form as the arrow groups, so that one loop serves one
  // button or three. For arrow groups this array is not used.
  CButtonControl *single[1] = {Group == kSetGroup ? SetButton : CancelButton};
  CButtonControl **buttons = Group == kUpGroup ? UpButtons : Group == kDownGroup ? DownButtons : single;
  const UINT32 count = Group <= kDownGroup ? PICKER_COLUMNS : 1;
  for (UINT32 i = 0; i < count; ++i) {
    CButtonControl *b = buttons[i];
    if (b == nullptr) continue;
    if (StateIndex == kNormal)
      b->SetNormalImage(Length, Data, Id);
    else if (StateIndex == kHover)
      b->SetButtonHoverImage(Length, Data, Id);
    else
      b->SetButtonFocusedImage(Length, Data, Id);
  }
}

// An id of 0 means not set yet. The GUID and id properties may come in either order: with the GUID
// first, the image is set when the id arrives; with the id first, it is set with the GUID already
// stored and set again when the new GUID arrives.
VOID CDateTimePickerControl::ShowGroupImage(UINT32 Group, UINT32 StateIndex) {
  if (ImageGuids[Group][StateIndex] != nullptr && ImageIds[Group][StateIndex] != 0)
    SetGroupImage(Group, StateIndex, CONTROL_GUID_SIZE, ImageGuids[Group][StateIndex], ImageIds[Group][StateIndex]);
}

// The base class reads the list first. The loop then passes on what concerns the buttons, labels
// and images, and the part after it applies the inherited font, colour and size fields to the
// display label and the popup.
VOID CDateTimePickerControl::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  CWidget *display = DisplayWidget();
  CButtonControl *commands[2] = {SetButton, CancelButton};
  for (LayoutPropertyNode *node = List; node != nullptr; node = node->Next) {
    const UINT32 id = node->Id;
    const UINT32 value = PropertyNumber(node);
    BOOLEAN image = FALSE;
    // A match ends both loops and skips the switch below. Id 580 stops at g = 3, s = 1, where it
    // replaces the GUID of the "Cancel" button's hover image.
    for (UINT32 g = 0; g < PICKER_IMAGE_GROUPS && !image; ++g) {
      for (UINT32 s = 0; s < PICKER_IMAGE_STATES && !image; ++s) {
        const IMAGE_PROPERTY_IDS &ids = kImageProperties[g][s];
        if (id == ids.Name) {
          SetGroupImage(g, s, node->Length, node->Value, 0);
        } else if (id == ids.Guid) {
          OverwriteGuidBytes(ImageGuids[g][s], node->Value, node->Length);
          ShowGroupImage(g, s);
        } else if (id == ids.Id) {
          ImageIds[g][s] = (UINT16)value;
          ShowGroupImage(g, s);
        } else {
          continue;
        }
        image = TRUE;
      }
    }
    if (image) continue;
    switch (id) {
      case PROP_FOREGROUND_COLOR:
        ForEachCommandButton([](CButtonControl *b, UINT32 v) { SetButtonTextColour(b, STATE_NORMAL, v); }, value);
        break;
      case PROP_BACKGROUND_COLOR:
        ForEachCommandButton([](CButtonControl *b, UINT32 v) { b->BackgroundColours[STATE_NORMAL] = v; }, value);
        break;
      case PROP_FONT:
        for (CButtonControl *b : commands) {
          if (b == nullptr) continue;
          // The button takes the font first, because the label is then pointed at the button's
          // Font and not at the property's data.
          b->SetFontProperty(node->Length, node->Value);
          if (b->Label != nullptr) b->Label->FontKey = reinterpret_cast<const EFI_GUID *>(b->Font);
        }
        break;
      case PROP_FONT_SIZE:
        ForEachCommandButton(
            [](CButtonControl *b, UINT32 v) {
              b->FontSize = (INT32)v;
              // A size of 0 is stored in the button but not passed to its label, which keeps the
              // size it has.
              if (v != 0 && b->Label != nullptr) b->Label->FontSize = (INT32)v;
            },
            value);
        break;
      case PROP_TEXT_ALIGN:
        if (Display != nullptr) Display->VerticalAlign = (INT32)(value & 0xFF);
        break;
      case PROP_FOCUSED_TEXT_COLOR:
        ForEachCommandButton([](CButtonControl *b, UINT32 v) { SetButtonTextColour(b, STATE_FOCUSED, v); }, value);
        break;
      case PROP_DISABLED_TEXT_COLOR:
        ForEachCommandButton([](CButtonControl *b, UINT32 v) { SetButtonTextColour(b, STATE_DISABLED, v); }, value);
        break;
      case PROP_HOVER_TEXT_COLOR:
        ForEachCommandButton([](CButtonControl *b, UINT32 v) { SetButtonTextColour(b, STATE_HOVER, v); }, value);
        break;
      case PROP_LABEL_X:
        if (display != nullptr) display->SetX((INT32)value);
        break;
      case PROP_LABEL_RIGHT_INSET:
        if (Display != nullptr) Display->RightInset = (INT32)value;
        break;
      case PROP_VALUE_LABEL_WIDTH:
      case PROP_VALUE_LABEL_HEIGHT:
        // One width and one height serve all three value labels, so columns cannot be sized
        // separately.
        for (UINT32 c = 0; c < PICKER_COLUMNS; ++c) {
          CWidget *v = ValueWidget(c);
          if (v == nullptr) continue;
          if (id == PROP_VALUE_LABEL_WIDTH)
            v->SetWidth((INT32)value);
          else
            v->SetHeight((INT32)value);
        }
        break;
      default: break;
    }
  }
  if (Widget == nullptr || Content == nullptr) return;
  if (Display != nullptr && display != nullptr) {
    if (Font != nullptr) Display->FontKey = reinterpret_cast<const EFI_GUID *>(Font);
    if (FontSize != 0) Display->FontSize = FontSize;
    display->MarkForRender();
    // A colour of 0 counts as not set and leaves the backgrounds as they are.
    if (BackgroundColours[STATE_NORMAL] != 0) {
      display->SetBackgroundColor(BackgroundColours[STATE_NORMAL]);
      for (UINT32 c = 0; c < PICKER_COLUMNS; ++c)
        if (CWidget *v = ValueWidget(c)) v->SetBackgroundColor(BackgroundColours[STATE_NORMAL]);
    }
    display->SetWidth(Widget->GetWidth());
  }
  if (Popup == nullptr) return;
  if (Flow != nullptr) {
    Flow->SetParameter1(ScaleDesign(LayoutParameters[2], 0));
    Flow->SetParameter2(ScaleDesign(LayoutParameters[3], 1));
    Flow->SetParameter3(ScaleDesign(LayoutParameters[4], 0));
    Flow->SetParameter4(ScaleDesign(LayoutParameters[5], 1));
    // Arranging comes after the four parameters are set and before the height is handled below,
    // since OnHeightChanged reads the flow's ContentHeight.
    Flow->Arrange(Popup);
  }
  // A fitting picker takes its open height from the popup's content, so it has to hear of each
  // popup layout. With a fixed height the popup and the content simply follow the widget.
  if (Widget->GetFitHeight()) {
    Popup->SetFitHeight(1);
    // One observer for the picker's life, however often its properties are
    // applied.
    if (!HeightObserved) {
      CPickerHeightCall *call = new CPickerHeightCall(this);
      if (call != nullptr) {
        Popup->AddObserver(call, WIDGET_EVENT_LAYOUT);
        call->Release();  // the popup widget holds it
        // Set just after the observer has been added. If the allocation fails, the flag stays 0
        // and the next ApplyProperties tries again.
        HeightObserved = 1;
      }
    }
    OnHeightChanged();
  } else {
    Content->SetHeight(Widget->GetHeight());
    Popup->SetHeight(Widget->GetHeight());
  }
}

// ---- geometry and state --------------------------------------------------------

VOID CDateTimePickerControl::OnWidthChanged() {
  if (Widget == nullptr || Content == nullptr) return;
  // InsetX applies on both sides: a widget 300 wide with an inset of 10 leaves 280 for the content
  // and the popup.
  Content->SetWidth(Widget->GetWidth() - 2 * InsetX);
  CWidget *d = DisplayWidget();
  if (d != nullptr && !d->GetFitWidth()) d->SetWidth(Content->GetWidth());
  if (Popup != nullptr) Popup->SetWidth(Content->GetWidth());
}

// Works in two directions. While a fitting popup is open, its flow's content height sets the
// content and popup heights. Otherwise the widget's height, less both insets, is passed down to
// the children.
VOID CDateTimePickerControl::OnHeightChanged() {
  if (Widget == nullptr || Content == nullptr) return;
  CWidget *d = DisplayWidget();
  if (Open && Popup != nullptr && Popup->GetFitHeight()) {
    const INT32 content = Flow != nullptr ? Flow->ContentHeight : -1;
    // Skips a height already applied. A layout event caused by the two SetHeight calls below then
    // ends here instead of setting the heights again and again.
    if (content != LastPopupHeight) {
      LastPopupHeight = content;
      // A content height of -1, also used when there is no flow, counts as 0.
      const INT32 h = content == -1 ? 0 : content;
      Content->SetHeight(h);
      Popup->SetHeight(h);
    }
    return;
  }
  Content->SetHeight(Widget->GetHeight() - 2 * InsetY);
  if (Open) {
    if (d != nullptr) d->SetHeight(Content->GetHeight());
    if (Popup != nullptr) Popup->SetHeight(Content->GetHeight());
  } else if (d != nullptr && !d->GetFitHeight()) {
    d->SetHeight(Content->GetHeight());
  }
}

VOID CDateTimePickerControl::SetControlState(INT32 NewState) {
  CControl::SetControlState(NewState);
  if (Widget == nullptr) return;
  Widget->SetVisible(NewState != CONTROL_HIDDEN);
  // A hidden picker keeps its old colours; they are chosen anew when it enters a state that shows
  // it.
  if (NewState != CONTROL_HIDDEN) UpdateStateColours();
}

// Disabled goes before hover, hover before focus, and normal comes last. A state whose colour is 0
// is passed over: a disabled picker without a disabled colour gets the hover colour while Hover is
// 1.
VOID CDateTimePickerControl::UpdateStateColours() {
  // While the picker is open, MarkColumn decides the value labels' colours, and a state change
  // must not paint over the marked column.
  if (Open) return;
  UINT32 colour;
  if (State == CONTROL_DISABLED && TextColours[STATE_DISABLED] != 0)
    colour = TextColours[STATE_DISABLED];
  else if (Hover == 1 && TextColours[STATE_HOVER] != 0)
    colour = TextColours[STATE_HOVER];
  else if (Focused && TextColours[STATE_FOCUSED] != 0)
    colour = TextColours[STATE_FOCUSED];
  else
    colour = TextColours[STATE_NORMAL];
  ApplyForeground(DisplayWidget(), colour);
  // With no colour at all the value labels keep the one they have.
  if (colour == 0) return;
  for (UINT32 c = 0; c < PICKER_COLUMNS; ++c) ApplyForeground(ValueWidget(c), colour);
}

// The base step runs first because the choice of colour reads Focused.
VOID CDateTimePickerControl::OnFocusGained() {
  OnFocusGainedControl();
  UpdateStateColours();
}

VOID CDateTimePickerControl::OnFocusLost() {
  OnFocusLostControl();
  UpdateStateColours();
}

// ---- opening and closing --------------------------------------------------------

VOID CDateTimePickerControl::OpenPicker() {
  // Must run before Open is set, as UpdateStateColours does nothing on an open picker.
  UpdateStateColours();
  // Set before OnHeightChanged, which needs it to size the content from the popup. The callback
  // below is also told before the popup is shown.
  Open = 1;
  UINT32 opened = PICKER_OPENED;
  (VOID)CallItem(PICKER_EVENT_EDITING, &opened);  // FALSE: no callback, nobody to tell
  if (CWidget *d = DisplayWidget()) d->SetVisible(0);
  OnHeightChanged();
  if (Widget != nullptr && Popup != nullptr) Widget->SetHeight(Popup->GetHeight());
  OpenPickerPopup();
}

VOID CDateTimePickerControl::ShowColumnValue(UINT32 Column) {
  // Formats into a new buffer and frees the old text after that. With " %02d " the value 7 becomes
  // " 07 ", four characters and the terminator.
  CHAR16 *text = static_cast<CHAR16 *>(HeapAllocZero(kValueTextBytes));
  if (text == nullptr) return;  // out of memory: the old text stays
  (VOID)FormatText(text, kValueTextRoom + 1, Kind.Columns[Column].Format, ColumnValues[Column]);  // cut to the room
  FreeText(&ValueTexts[Column]);
  ValueTexts[Column] = text;
  if (Values[Column] != nullptr) Values[Column]->SetLabelText(text);
}

VOID CDateTimePickerControl::OpenPickerPopup() {
  for (UINT32 c = 0; c < PICKER_COLUMNS; ++c) {
    if (UpButtons[c] != nullptr) UpButtons[c]->SetControlState(CONTROL_NORMAL);
    if (DownButtons[c] != nullptr) DownButtons[c]->SetControlState(CONTROL_NORMAL);
  }
  if (SetButton != nullptr) SetButton->SetControlState(CONTROL_NORMAL);
  if (CancelButton != nullptr) CancelButton->SetControlState(CONTROL_NORMAL);
  for (UINT32 c = 0; c < PICKER_COLUMNS; ++c)
    if (CWidget *v = ValueWidget(c)) v->SetVisible(1);
  if (Popup != nullptr) Popup->SetVisible(1);
  // The record's fields, each brought into its column's range (the day last,
  // as its range follows the month and the year); no record: the first
  // value of each column.
  const UINT8 *record = Record();
  // The first pass loads the columns with a fixed range and the second the day. A record of 31 in
  // month 2 of 2023 thus finds month and year in place, gets 28 as its last day and is shown as
  // 28.
  for (UINT32 pass = 0; pass < 2; ++pass) {
    for (UINT32 c = 0; c < PICKER_COLUMNS; ++c) {
      const PICKER_COLUMN &column = Kind.Columns[c];
      if ((pass == 0) == (column.MonthDays != FALSE)) continue;
      INT32 v = column.Minimum;
      if (record != nullptr) v = column.Size == 2 ? (INT32)ReadU16(record + column.Offset) : (INT32)record[column.Offset];
      const INT32 last = ColumnMaximum(c);
      // A month of 0 becomes 1 and one of 13 becomes 12. The year column is exempt, so a record
      // from 1980 still shows 1980 although its range starts at 1990.
      if (!column.KeepsOutOfRange) v = v < column.Minimum ? column.Minimum : v > last ? last : v;
      ColumnValues[c] = v;
    }
  }
  for (UINT32 c = 0; c < PICKER_COLUMNS; ++c) ShowColumnValue(c);
  ShowCommandText(SetButton, SetText, kSetLabelX);
  ShowCommandText(CancelButton, CancelText, kCancelLabelX);
  // The value widgets have to join the focus lists before MarkColumn(0) below gives the first of
  // them the focus.
  InsertFocusRun(Widget, FocusRun, PICKER_COLUMNS);
  // Clears marks left from the last time the picker was open. Column 0 is left out because
  // MarkColumn sets it right after.
  for (UINT32 c = 1; c < PICKER_COLUMNS; ++c) {
    if (CWidget *v = ValueWidget(c)) {
      v->SetShadow(0);
      ApplyForeground(v, TextColours[STATE_NORMAL]);
    }
  }
  MarkColumn(0);
}

VOID CDateTimePickerControl::ClosePickerPopup() {
  for (UINT32 c = 0; c < PICKER_COLUMNS; ++c) {
    if (UpButtons[c] != nullptr) UpButtons[c]->SetControlState(CONTROL_HIDDEN);
    if (DownButtons[c] != nullptr) DownButtons[c]->SetControlState(CONTROL_HIDDEN);
  }
  if (SetButton != nullptr) SetButton->SetControlState(CONTROL_HIDDEN);
  if (CancelButton != nullptr) CancelButton->SetControlState(CONTROL_HIDDEN);
  for (UINT32 c = 0; c < PICKER_COLUMNS; ++c)
    if (CWidget *v = ValueWidget(c)) v->SetVisible(0);
  if (Popup != nullptr) Popup->SetVisible(0);
  // The focus goes back to the picker before the value widgets leave the lists, so that it does
  // not rest on a widget being removed.
  if (Widget != nullptr) GetInputManager()->SetFocusInLists(Widget);
  RemoveFocusRun(Widget, FocusRun, PICKER_COLUMNS);
}

// The closing event is sent last, when the popup is hidden, Open is 0 and the display line is
// back, so the callback meets a picker that is fully closed.
VOID CDateTimePickerControl::ClosePicker() {
  ClosePickerPopup();
  Open = 0;
  if (CWidget *d = DisplayWidget()) d->SetVisible(1);
  UINT32 closed = PICKER_CLOSED;
  (VOID)CallItem(PICKER_EVENT_EDITING, &closed);  // FALSE: no callback, nobody to tell
}

// On a value event the order is fixed: the fields are written, the value is reported, then the
// picker closes. The callback thus sees the new record first and the closing event after it.
VOID CDateTimePickerControl::ConfirmPicker(UINT32 Event) {
  CWidgetHold hold(Widget);  // the value's report may take the picker out of the tree
  if (Event == PICKER_EVENT_CLOSE) {
    ClosePicker();
    return;
  }
  if (Event != PICKER_EVENT_VALUE) return;
  // Null when the bound data is too short. Nothing is written then, and the callback gets the same
  // null value as from CancelPicker.
  UINT8 *record = Record();
  if (record != nullptr) {
    for (UINT32 c = 0; c < PICKER_COLUMNS; ++c) {
      const PICKER_COLUMN &column = Kind.Columns[c];
      if (column.Size == 2)
        WriteU16(record + column.Offset, (UINT16)ColumnValues[c]);
      else
        record[column.Offset] = (UINT8)ColumnValues[c];
    }
  }
  // Without a whole record there is no value to report.
  (VOID)CallItem(PICKER_EVENT_VALUE, record);  // FALSE: no callback, nobody to tell
  ClosePicker();
}

VOID CDateTimePickerControl::CancelPicker(UINT32 Event) {
  CWidgetHold hold(Widget);  // as in ConfirmPicker
  if (Event == PICKER_EVENT_VALUE) (VOID)CallItem(PICKER_EVENT_VALUE, nullptr);  // FALSE: no callback, nobody to tell
  if (Event == PICKER_EVENT_VALUE || Event == PICKER_EVENT_CLOSE) ClosePicker();
}

// A click outside the open picker closes it without a value event. An inactive or closed picker,
// or a click that hit no widget, changes nothing.
VOID CDateTimePickerControl::OnClickElsewhere(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Inactive(State) || Hit == nullptr || !Open || IsPickerWidget(Hit)) return;
  ClosePicker();
}

// Compares with the picker's own widgets one by one and does not look at parents. A widget added
// to the popup has to be listed here, or a click on it will count as outside.
BOOLEAN CDateTimePickerControl::IsPickerWidget(CWidget *Hit) {
  if (Hit == Widget || Hit == Popup) return TRUE;
  for (UINT32 c = 0; c < PICKER_COLUMNS; ++c) {
    if (Hit == ValueWidget(c)) return TRUE;
    if (UpButtons[c] != nullptr && Hit == UpButtons[c]->GetWidget()) return TRUE;
    if (DownButtons[c] != nullptr && Hit == DownButtons[c]->GetWidget()) return TRUE;
  }
  return (SetButton != nullptr && Hit == SetButton->GetWidget()) || (CancelButton != nullptr && Hit == CancelButton->GetWidget());
}

// ---- columns and keys ---------------------------------------------------------

VOID CDateTimePickerControl::StepColumn(UINT32 Column, BOOLEAN Up) {
  if (Column >= PICKER_COLUMNS) return;
  const PICKER_COLUMN &column = Kind.Columns[Column];
  const INT32 first = column.Minimum, last = ColumnMaximum(Column);
  // The largest number the record field can hold. It stops a kept year from growing past what
  // ConfirmPicker can write back in 16 bits.
  const INT32 fieldMaximum = column.Size == 2 ? 0xFFFF : 0xFF;
  INT32 &v = ColumnValues[Column];
  // In range, both ends wrap: month 12 goes up to 1, and year 2100 up to 1990. A kept year of 1980
  // goes to 1981 and so on until it enters the range.
  if (Up) {
    // A day past the month's end starts again at 1.
    if (v == last || (column.MonthDays && v > last)) v = first;
    else if (v < fieldMaximum) ++v;  // a kept value outside the range steps on, within its field
  } else {
    // Month 1 goes down to 12. A day of 31 in a month of 30 goes down to 30, and a kept year stops
    // at 0 instead of turning negative.
    if (v == first) v = last;
    else if (v > 0) --v;
  }
  ShowColumnValue(Column);
}

INT32 CDateTimePickerControl::FocusedColumn(CWidget *Focused) {
  // The null test matters: a label that could not be made has a null widget, which would otherwise
  // match a null focus.
  for (UINT32 c = 0; c < PICKER_COLUMNS; ++c)
    if (Focused != nullptr && Focused == ValueWidget(c)) return (INT32)c;
  return -1;
}

// The shadow doubles as the mark, so the labels that carry one are the ones restored to the normal
// colour. The new column then gets the shadow, the focused colour and the keyboard focus together.
VOID CDateTimePickerControl::MarkColumn(UINT32 Column) {
  for (UINT32 c = 0; c < PICKER_COLUMNS; ++c) {
    CWidget *v = ValueWidget(c);
    if (v == nullptr || c == Column) continue;
    if (v->GetShadow()) {
      v->SetShadow(0);
      ApplyForeground(v, TextColours[STATE_NORMAL]);
    }
  }
  CWidget *v = ValueWidget(Column);
  if (v == nullptr) return;
  v->SetShadow(1);
  ApplyForeground(v, TextColours[STATE_FOCUSED]);
  GetInputManager()->SetFocusInLists(v);
}

BOOLEAN CDateTimePickerControl::OnKey(UINT32 Action) {
  // A closed picker opens on Enter unless it is disabled or hidden. It reports Escape as not
  // handled and leaves other keys to the navigation mapping.
  if (!Open) {
    if (Action == KEY_ACTION_ENTER) {
      if (Inactive(State)) return FALSE;
      OpenPicker();
      return TRUE;
    }
    if (Action == KEY_ACTION_ESCAPE) return FALSE;
    return MapNavigationKey(Action);
  }
  switch (Action) {
    case KEY_ACTION_LEFT:
    case KEY_ACTION_RIGHT:
    case KEY_ACTION_UP:
    case KEY_ACTION_DOWN: {
      CWidget *focused = nullptr;
      NavigateFocusLists(kFocusedQuery, &focused);
      if (focused == nullptr) return FALSE;
      CWidget *set = SetButton != nullptr ? SetButton->GetWidget() : nullptr;
      CWidget *cancel = CancelButton != nullptr ? CancelButton->GetWidget() : nullptr;
      // Between the two command buttons any arrow key moves to the other one. If the other is
      // missing, the key is still taken and the focus stays.
      if (focused == set || focused == cancel) {
        CWidget *other = focused == set ? cancel : set;
        if (other != nullptr) GetInputManager()->SetFocusInLists(other);
        return TRUE;
      }
      const INT32 column = FocusedColumn(focused);
      // The focus is on something that is neither a command nor a value: the key is used up
      // without effect.
      if (column < 0) return TRUE;
      if (Action == KEY_ACTION_UP || Action == KEY_ACTION_DOWN) {
        StepColumn((UINT32)column, Action == KEY_ACTION_UP);
        return TRUE;
      }
      // Left adds 2 instead of subtracting 1, which keeps the unsigned sum from going below zero.
      // From column 0, Left gives (0 + 2) % 3 = 2; from column 2, Right gives (2 + 1) % 3 = 0.
      const UINT32 step = Action == KEY_ACTION_RIGHT ? 1 : PICKER_COLUMNS - 1;
      MarkColumn(((UINT32)column + step) % PICKER_COLUMNS);
      return TRUE;
    }
    case KEY_ACTION_ENTER: ConfirmPicker(PICKER_EVENT_VALUE); return TRUE;
    // Escape sends just the closing event, whereas the "Cancel" button first reports a value event
    // with null.
    case KEY_ACTION_ESCAPE: ClosePicker(); return TRUE;
    default: return FALSE;
  }
}
