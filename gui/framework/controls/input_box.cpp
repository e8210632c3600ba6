/*
 * Edits a bound number, text or password in a single-line box. SetValueStyle reads the length
 * limits from the bound record and must run before SetBoundData, which uses them to size the
 * buffers and turns the data into text. Keys change EditBuffer and Length, and OnKey then shows
 * the buffer, through MaskBuffer for a password. ValueText holds the last accepted text: failed
 * input is restored from it and number steps start from it. Enter checks the input and reports it
 * to the item callback; focus loss and outside clicks take the same path when ReplaceOnFirstKey is
 * set.
 */
#include "gui/framework/controls/input_box.h"

#include "gui/framework/controls/control_look.h"

#include "gui/framework/bound_value.h"
#include "gui/framework/property_ids.h"
#include "post/setup_services.h"
#include "support/base_lib.h"
#include "support/pool.h"

// The hooks start out null and each use tests its hook first, so the box still edits when none is
// installed.
INPUT_BOX_SERVICES InputBoxServices = {};

namespace {

// The range record of a value style, read as the style's width and
// signedness; the record's own sub-style must be the one of that style.
struct INPUT_RANGE {
  // Tells which half of the record below holds for comparisons; TakeRange fills both halves
  // whatever the style.
  BOOLEAN Signed;
  INT64 SignedMinimum, SignedMaximum, SignedStep;
  UINT64 UnsignedMinimum, UnsignedMaximum, UnsignedStep;
  UINT8 DisplayFlags;
  // These point into the caller's record, so an INPUT_RANGE must not outlive it.
  const VOID *Minimum;  // the record's fields, for their digit counts
  const VOID *Maximum;
};

UINT32 RangeSubStyle(UINT32 Style) {
  switch (Style) {
    case BOUND_UINT8: return BOUND_DATA_UINT8;
    case BOUND_UINT16: return BOUND_DATA_UINT16;
    case BOUND_UINT32: return BOUND_DATA_UINT32;
    case BOUND_UINT64: return BOUND_DATA_UINT64;
    case BOUND_INT8: return BOUND_DATA_INT8;
    case BOUND_INT16: return BOUND_DATA_INT16;
    case BOUND_INT32: return BOUND_DATA_INT32;
    case BOUND_INT64: return BOUND_DATA_INT64;
    case BOUND_TEXT:
    case BOUND_STRING: return BOUND_DATA_TEXT_LIMITS;
    default: return 0;
  }
}

// This test and the next rely on the style constants of each family being consecutive, from 8 to
// 64 bits.
BOOLEAN IsSignedStyle(UINT32 Style) { return Style >= BOUND_INT8 && Style <= BOUND_INT64; }
BOOLEAN IsIntegerInputStyle(UINT32 Style) {
  return (Style >= BOUND_UINT8 && Style <= BOUND_UINT64) || IsSignedStyle(Style);
}

template <typename R>
VOID TakeRange(const VOID *Record, INPUT_RANGE *Range) {
  const R *r = static_cast<const R *>(Record);
  Range->SignedMinimum = (INT64)r->Minimum;
  Range->SignedMaximum = (INT64)r->Maximum;
  Range->SignedStep = (INT64)r->Step;
  Range->UnsignedMinimum = (UINT64)r->Minimum;
  Range->UnsignedMaximum = (UINT64)r->Maximum;
  Range->UnsignedStep = (UINT64)r->Step;
  Range->DisplayFlags = r->DisplayFlag;
  Range->Minimum = &r->Minimum;
  Range->Maximum = &r->Maximum;
}

// FALSE when the style is no integer style or the record is not its kind.
BOOLEAN ReadRange(const VOID *Record, UINT32 Style, INPUT_RANGE *Range) {
  if (Record == nullptr || !IsIntegerInputStyle(Style)) return FALSE;
  // The record starts with its 32-bit sub-style. A mismatch is refused here, before the record is
  // read with the layout of another width.
  if (ReadU32(Record) != RangeSubStyle(Style)) return FALSE;
  Range->Signed = IsSignedStyle(Style);
  switch (Style) {
    case BOUND_UINT8: TakeRange<BOUND_LIMITS_UINT8>(Record, Range); break;
    case BOUND_UINT16: TakeRange<BOUND_LIMITS_UINT16>(Record, Range); break;
    case BOUND_UINT32: TakeRange<BOUND_LIMITS_UINT32>(Record, Range); break;
    case BOUND_UINT64: TakeRange<BOUND_LIMITS_UINT64>(Record, Range); break;
    case BOUND_INT8: TakeRange<BOUND_LIMITS_INT8>(Record, Range); break;
    case BOUND_INT16: TakeRange<BOUND_LIMITS_INT16>(Record, Range); break;
    case BOUND_INT32: TakeRange<BOUND_LIMITS_INT32>(Record, Range); break;
    default: TakeRange<BOUND_LIMITS_INT64>(Record, Range); break;
  }
  return TRUE;
}

INT64 SaturatingAdd(INT64 A, INT64 B) {
  INT64 sum;
  // An addition overflows only when both operands have the same sign, so B alone tells which end
  // of the range to return.
  if (!__builtin_add_overflow(A, B, &sum)) return sum;
  return B > 0 ? (INT64)0x7FFFFFFFFFFFFFFFll : (INT64)(-0x7FFFFFFFFFFFFFFFll - 1);
}

INT64 SaturatingSubtract(INT64 A, INT64 B) {
  INT64 difference;
  if (!__builtin_sub_overflow(A, B, &difference)) return difference;
  // Here the direction is reversed: subtracting a negative B can only overflow upwards.
  return B < 0 ? (INT64)0x7FFFFFFFFFFFFFFFll : (INT64)(-0x7FFFFFFFFFFFFFFFll - 1);
}

// TRUE when the number in Text has a 64-bit value of its kind: decimal
// digits beyond 64 bits (the parser would wrap them into a value inside the
// range) make the text no number.
BOOLEAN NumberTextFits(const CHAR16 *Text, BOOLEAN Signed, UINT8 Flags) {
  if (Text == nullptr) return FALSE;
  if (Flags == DISPLAY_HEX) {
    UINTN significant = 0;
    // Leading zeros are not counted, so a long run of zeros before 16 hex digits still fits 64
    // bits.
    for (const CHAR16 *c = Text; *c != 0; ++c)
      if (significant > 0 || *c != L'0') ++significant;
    return significant <= 16;
  }
  const CHAR16 *c = Text;
  BOOLEAN negative = FALSE;
  if (*c == L'+' || *c == L'-') negative = *c++ == L'-';
  UINT64 magnitude = 0;
  for (; *c >= L'0' && *c <= L'9'; ++c) {
    // Both the multiplication and the addition can overflow: 18446744073709551616 survives the
    // last multiplication as ...610 and fails when the 6 is added.
    if (__builtin_mul_overflow(magnitude, (UINT64)10, &magnitude)) return FALSE;
    if (__builtin_add_overflow(magnitude, (UINT64)(*c - L'0'), &magnitude)) return FALSE;
  }
  if (!Signed) return TRUE;
  // The negative side reaches one further: -9223372036854775808 fits, +9223372036854775808 does
  // not.
  return negative ? magnitude <= 0x8000000000000000ull : magnitude <= 0x7FFFFFFFFFFFFFFFull;
}

CHAR16 *CopyPoolText(const CHAR16 *Text) {
  if (Text == nullptr) return nullptr;
  UINTN n = StrLength(Text);
  // The pool memory is zeroed, so the one extra character is already the terminator.
  CHAR16 *copy = static_cast<CHAR16 *>(AllocZeroPool((n + 1) * sizeof(CHAR16)));
  if (copy != nullptr) CopyBytes(copy, Text, n * sizeof(CHAR16));
  return copy;
}

// Frees a pool text; a secret is cleared first.
VOID FreeText(CHAR16 **Text, BOOLEAN Secret) {
  if (*Text == nullptr) return;
  if (Secret) ZeroBytes(*Text, StrLength(*Text) * sizeof(CHAR16));
  (VOID)FreeAndClear(Text);  // the pool takes back what it gave: nothing to report
}

// Takes the buffer's full size instead of a string length, because backspace only lowers Length
// and leaves earlier characters behind the end. These buffers come from the heap, while the value
// texts come from the pool, so the two free functions cannot be exchanged.
VOID FreeBuffer(CHAR16 **Buffer, UINTN Characters, BOOLEAN Secret) {
  if (*Buffer == nullptr) return;
  if (Secret) ZeroBytes(*Buffer, Characters * sizeof(CHAR16));
  HeapFree(*Buffer);
  *Buffer = nullptr;
}

}  // namespace

CInputBoxControl::CInputBoxControl(CWidget *ParentWidget) : CControl(ParentWidget) {
  FillColour = 0x33FFFFFF;
  FrameColour = FrameColours[STATE_NORMAL];
  if (Widget != nullptr) {
    Widget->SetShadow(1);
    Widget->SetFrame(1);
    Widget->SetFill(1);
  }
  if (Content == nullptr) return;
  Label = new CLabel(Content);
  if (Label == nullptr) return;
  Label->Release();  // its widget holds it
  Label->FontSize = (INT32)(20 * ScreenScaleFactors[1]);
  Label->VerticalAlign = LABEL_ALIGN_TOP_LEFT;
}

CInputBoxControl::~CInputBoxControl() {
  FreeText(&ValueText, IsPassword());
  FreeBuffers();
  ClearSecretData(nullptr);  // the control's destructor frees the data
}

// A password's bound data is cleared before the control frees it (Next: the
// data that takes its place).
VOID CInputBoxControl::ClearSecretData(const VOID *Next) {
  // When the same pointer is bound again it already holds the new value, so clearing it would
  // erase that value.
  if (!IsPassword() || ValueData == nullptr || ValueData == Next) return;
  ZeroBytes(ValueData, StrLength(static_cast<const CHAR16 *>(ValueData)) * sizeof(CHAR16));
}

// BOUND_STRING is the password style and BOUND_TEXT the plain text style; masking, clearing and
// the Enter behaviour all depend on this difference.
BOOLEAN CInputBoxControl::IsPassword() const { return ValueStyle == (INT32)BOUND_STRING; }
BOOLEAN CInputBoxControl::IsText() const { return ValueStyle == (INT32)BOUND_TEXT; }
BOOLEAN CInputBoxControl::IsNumber() const { return IsIntegerInputStyle((UINT32)ValueStyle); }

const VOID *CInputBoxControl::RangeRecord() const { return BoundValue; }

VOID CInputBoxControl::FreeBuffers() {
  // The size is worked out from MaximumLength, which must therefore still be the value the buffers
  // were allocated with. MaskBuffer holds nothing but mask characters and needs no clearing.
  UINTN characters = (UINTN)MaximumLength + 1;
  FreeBuffer(&EditBuffer, characters, IsPassword());
  FreeBuffer(&MaskBuffer, characters, FALSE);
  Length = 0;
}

VOID CInputBoxControl::HideHosted() {
  if (InputBoxServices.HideHostedForInput != nullptr) InputBoxServices.HideHostedForInput();
}

// ---- properties, style and data --------------------------------------------------

VOID CInputBoxControl::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  CWidget *label = GetInnerWidget();
  for (LayoutPropertyNode *node = List; node != nullptr; node = node->Next) {
    INT32 value = 0;
    if (node->Value != nullptr) {
      // Up to four bytes are joined with the lowest first, so a two-byte value 2C 01 becomes
      // 0x012C = 300 and missing bytes count as 0.
      UINT32 n = node->Length < 4 ? node->Length : 4;
      for (UINT32 i = 0; i < n; ++i) value |= (INT32)((UINT32) static_cast<const UINT8 *>(node->Value)[i] << (8 * i));
    }
    switch (node->Id) {
      case PROP_TEXT_ALIGN:
        if (Label != nullptr && label != nullptr) {
          Label->VerticalAlign = value;
          label->MarkForRender();
        }
        break;
      case PROP_LABEL_X:
        if (label != nullptr) label->SetX(value);
        break;
      case PROP_REPLACE_ON_FIRST_KEY: ReplaceOnFirstKey = 1; break;  // present: whatever its value
      default: break;
    }
  }
  if (Label == nullptr || label == nullptr || Widget == nullptr) return;
  if (Font != nullptr) Label->FontKey = reinterpret_cast<const EFI_GUID *>(Font);
  if (FontSize != 0) Label->FontSize = FontSize;
  if (TextColours[STATE_NORMAL] != 0) label->SetForegroundColor(TextColours[STATE_NORMAL]);
  // The normal background is applied even when it is 0, so the widget's own colour is stored here;
  // without it, returning to the normal state would wipe that colour.
  if (BackgroundColours[STATE_NORMAL] == 0) BackgroundColours[STATE_NORMAL] = Widget->GetBackgroundColor();
}

// Leaves the outputs as they were when there is no record or it does not match the style. Only a
// style that is neither integer nor text sets both lengths to 0.
VOID ReadEntryLimits(const VOID *Record, UINT32 Style, UINT16 *Minimum, UINT16 *Maximum, UINT8 *DisplayFlags) {
  if (Record == nullptr) return;
  if (IsIntegerInputStyle(Style)) {
    INPUT_RANGE range;
    if (!ReadRange(Record, Style, &range)) return;
    *DisplayFlags = range.DisplayFlags;
    if (range.DisplayFlags != DISPLAY_SIGNED && range.DisplayFlags != DISPLAY_UNSIGNED && range.DisplayFlags != DISPLAY_HEX)
      return;
    *Minimum = CountValueDigits(range.Minimum, range.DisplayFlags, Style);
    *Maximum = CountValueDigits(range.Maximum, range.DisplayFlags, Style);
    // A negative minimum: its sign and digits are no shortest input (5 lies
    // between -100 and 100), and its text must fit the field.
    if (range.Signed && range.DisplayFlags == DISPLAY_SIGNED && range.SignedMinimum < 0) {
      // For a range of -100 to 5 the minimum has 4 characters and the maximum 1, so the longest
      // input becomes 4 and the shortest 1.
      if (*Minimum > *Maximum) *Maximum = *Minimum;
      *Minimum = 1;
    }
    return;
  }
  if (Style == BOUND_TEXT || Style == BOUND_STRING) {
    if (ReadU32(Record) != BOUND_DATA_TEXT_LIMITS) return;
    const BOUND_TEXT_LIMITS *limits = static_cast<const BOUND_TEXT_LIMITS *>(Record);
    *Minimum = limits->MinLength;
    *Maximum = limits->MaxLength;
    return;
  }
  *Minimum = 0;
  *Maximum = 0;
}

// The limits come from the record bound at this moment, so it has to be in place before the call.
VOID CInputBoxControl::SetValueStyle(INT32 Style) {
  ValueStyle = Style;
  ReadEntryLimits(RangeRecord(), (UINT32)Style, &MinimumLength, &MaximumLength, &DisplayFlags);
}

VOID CInputBoxControl::SetBoundData(VOID *Data, UINT32 DataLength) {
  // Must come before the base call, which replaces ValueData; afterwards the old password could no
  // longer be reached.
  ClearSecretData(Data);
  CControl::SetBoundData(Data, DataLength);
  FreeBuffers();
  if (Data == nullptr) return;
  CHAR16 *text = nullptr;
  ValueToText(Data, &text, (UINT32)ValueStyle, DisplayFlags);
  ReplaceValueText(text);
  // A maximum length of 0 leaves EditBuffer null. The box then only displays its value, and
  // character keys are treated as navigation.
  if (MaximumLength != 0) {
    UINTN characters = (UINTN)MaximumLength + 1;
    EditBuffer = static_cast<CHAR16 *>(HeapAllocArray(characters, sizeof(CHAR16)));
    if (IsPassword()) MaskBuffer = static_cast<CHAR16 *>(HeapAllocArray(characters, sizeof(CHAR16)));
    if (IsPassword() && MaskBuffer == nullptr) FreeBuffer(&EditBuffer, characters, TRUE);  // no mask, no password
    CopyIntoBuffer(ValueText);
  }
  if (IsPassword())
    ShowBuffer();
  else
    ShowLabelText(ValueText);
  CWidget *label = GetInnerWidget();
  if (label == nullptr || Widget == nullptr) return;
  // A label that sizes itself to its text determines the size of the box, with the inset added on
  // both sides.
  if (label->GetFitHeight()) Widget->SetHeight(label->GetHeight() + 2 * InsetY);
  if (label->GetFitWidth()) Widget->SetWidth(label->GetWidth() + 2 * InsetX);
}

// Takes ownership of a pool text and frees the one it replaces. Passing the text already held does
// nothing, since freeing it would leave ValueText dangling.
VOID CInputBoxControl::ReplaceValueText(CHAR16 *Text) {
  if (Text == ValueText) return;
  FreeText(&ValueText, IsPassword());
  ValueText = Text;
}

VOID CInputBoxControl::CopyIntoBuffer(const CHAR16 *Text) {
  if (EditBuffer == nullptr) return;
  UINTN n = Text != nullptr ? StrLength(Text) : 0;
  // Longer text is cut: with a maximum of 5, "1234567" is kept as "12345". The buffers have one
  // character more than the maximum, so the terminator at index n always fits.
  if (n > MaximumLength) n = MaximumLength;
  if (n > 0) CopyBytes(EditBuffer, Text, n * sizeof(CHAR16));
  EditBuffer[n] = 0;
  Length = (UINT16)n;
  if (MaskBuffer != nullptr) {
    for (UINTN i = 0; i < n; ++i) MaskBuffer[i] = MaskCharacter;
    MaskBuffer[n] = 0;
  }
}

// Changes the buffer only; the caller has to show it, either itself or by returning TRUE to OnKey.
VOID CInputBoxControl::RestoreFromValueText() {
  if (ValueText != nullptr) CopyIntoBuffer(ValueText);
}

VOID CInputBoxControl::ShowLabelText(const CHAR16 *Text) {
  if (Label != nullptr) Label->SetLabelText(Text != nullptr ? Text : u"");
}

VOID CInputBoxControl::ShowBuffer() {
  if (EditBuffer == nullptr) {
    if (IsPassword()) ShowLabelText(u"");
    return;
  }
  // Typing and backspace move Length without writing a terminator, so it is set here before the
  // label reads the text. The mask is cut at the same place to keep both equally long.
  EditBuffer[Length] = 0;
  if (MaskBuffer != nullptr) {
    MaskBuffer[Length] = 0;
    ShowLabelText(MaskBuffer);
  } else {
    ShowLabelText(EditBuffer);
  }
}

// ---- geometry and look ------------------------------------------------------------

VOID FitContentAndLabel(CView *View, CWidget *Label, BOOLEAN Height) {
  CWidget *w = View->GetWidget(), *content = View->Content;
  if (w == nullptr || content == nullptr) return;
  // The content widget is resized first because the label copies its size. A label that fits
  // itself to its text is left alone, as SetBoundData derives the box's size from it.
  if (Height) {
    content->SetHeight(w->GetHeight() - 2 * View->InsetY);
    if (Label != nullptr && !Label->GetFitHeight()) Label->SetHeight(content->GetHeight());
  } else {
    content->SetWidth(w->GetWidth() - 2 * View->InsetX);
    if (Label != nullptr && !Label->GetFitWidth()) Label->SetWidth(content->GetWidth());
  }
}

VOID CInputBoxControl::OnWidthChanged() { FitContentAndLabel(this, GetInnerWidget(), FALSE); }

VOID CInputBoxControl::OnHeightChanged() { FitContentAndLabel(this, GetInnerWidget(), TRUE); }

VOID CInputBoxControl::UpdateStateColours() {
  UINT32 slot, background, text;
  if (State == CONTROL_DISABLED) {
    slot = STATE_DISABLED;
    background = BackgroundColours[STATE_DISABLED];
    text = TextColours[STATE_DISABLED];
  } else if (Hover == 1) {
    // Only the frame and fill have a combined hover and focus slot; background and text use the
    // plain hover colours.
    slot = Focused ? STATE_HOVER_FOCUSED : STATE_HOVER;
    background = BackgroundColours[STATE_HOVER];
    text = TextColours[STATE_HOVER];
  } else if (Focused) {
    slot = STATE_FOCUSED;
    background = BackgroundColours[STATE_FOCUSED];
    text = TextColours[STATE_FOCUSED];
  } else {
    slot = STATE_NORMAL;
    background = BackgroundColours[STATE_NORMAL];
    text = TextColours[STATE_NORMAL];
  }
  if (Widget == nullptr) return;
  // A background of 0 means no colour was given for that state and the present one stays, except
  // in the normal state, which has to undo the others.
  if ((background != 0 || slot == STATE_NORMAL) && background != Widget->GetBackgroundColor())
    Widget->SetBackgroundColor(background);
  CWidget *label = GetInnerWidget();
  if (label != nullptr && text != 0 && text != label->GetForegroundColor()) {
    label->SetForegroundColor(text);
    label->MarkForRender();
  }
  // The two fields remember what was last chosen, so a repaint is requested only when the frame or
  // fill really changes.
  if (FrameColours[slot] != FrameColour || FillColours[slot] != FillColour) {
    FrameColour = FrameColours[slot];
    FillColour = FillColours[slot];
    Widget->MarkForRender();
  }
}

VOID CInputBoxControl::SetControlState(INT32 NewState) {
  CControl::SetControlState(NewState);
  if (NewState != CONTROL_HIDDEN) UpdateStateColours();
}

// ---- pointer and focus --------------------------------------------------------------

VOID CInputBoxControl::OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) { EnterPicture(this); }

VOID CInputBoxControl::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) { LeavePicture(this); }

VOID CInputBoxControl::OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Inactive()) return;
  UINT8 request = INPUT_HOSTED_NONE;
  if (IsText() || IsPassword())
    request = INPUT_HOSTED_TEXT;
  else if (IsNumber() && (DisplayFlags == DISPLAY_SIGNED || DisplayFlags == DISPLAY_UNSIGNED))
    request = INPUT_HOSTED_DECIMAL;
  else if (IsNumber() && DisplayFlags == DISPLAY_HEX)
    request = INPUT_HOSTED_HEX;
  if (InputBoxServices.ShowHostedForInput != nullptr)
    (VOID)InputBoxServices.ShowHostedForInput(request);  // without the client the keyboard still types
  UpdateStateColours();
}

VOID CInputBoxControl::OnClickElsewhere(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Inactive()) return;
  // A press on the hosted window is part of typing into this box, so it is no reason to hide that
  // window here.
  BOOLEAN typing = InputBoxServices.HostedWindowPressed != nullptr && InputBoxServices.HostedWindowPressed();
  if (!typing) HideHosted();
  if (ReplaceOnFirstKey && Edited) (VOID)OnKey(KEY_ACTION_ENTER);  // its result is the key's, not the click's
  Edited = 0;
  UpdateStateColours();
}

VOID CInputBoxControl::OnFocusGained() {
  OnFocusGainedControl();
  UpdateStateColours();
}

VOID CInputBoxControl::OnFocusLost() {
  OnFocusLostControl();
  // An emptied field gets its accepted text back before the commit below, which therefore reports
  // the old value and not an empty one.
  if (Length == 0 && ValueText != nullptr && EditBuffer != nullptr) {
    RestoreFromValueText();
    ShowBuffer();
  }
  if (ReplaceOnFirstKey && Edited) (VOID)OnKey(KEY_ACTION_ENTER);  // the commit reports itself
  Edited = 0;
  UpdateStateColours();
  HideHosted();
}

// ---- keys ---------------------------------------------------------------------------

BOOLEAN CInputBoxControl::OnKey(UINT32 Action) {
  BOOLEAN handled;
  // The helpers return TRUE when the buffer has to be shown again. Navigation keys return
  // directly, since they leave the text unchanged.
  switch (Action) {
    case KEY_ACTION_LEFT:
    case KEY_ACTION_RIGHT:
    case KEY_ACTION_UP:
    case KEY_ACTION_DOWN:
    case KEY_ACTION_TAB:
      return MapNavigationKey(Action);
    case KEY_ACTION_ENTER: handled = EnterKey(); break;
    case KEY_ACTION_PLUS:
    case KEY_ACTION_MINUS: handled = StepKey(Action); break;
    case KEY_ACTION_BACKSPACE: handled = BackspaceKey(); break;
    case KEY_ACTION_SPACE: handled = SpaceKey(); break;
    default: handled = CharacterKey(Action); break;
  }
  if (handled) ShowBuffer();
  return handled;
}

BOOLEAN CInputBoxControl::EnterKey() {
  if (EditBuffer == nullptr) return FALSE;
  // Cleared first: a commit that moves the focus must not commit again from
  // the focus-lost handler.
  Edited = 0;
  BOOLEAN handled = TRUE;
  if (IsPassword()) {
    handled = FALSE;
    // Offers the key to each ancestor's owner in turn until one handles it, which lets the
    // surrounding page or dialog move the focus down.
    for (CWidget *a = Widget != nullptr ? Widget->GetParent() : nullptr; a != nullptr && !handled; a = a->GetParent())
      if (a->GetOwner() != nullptr) handled = a->GetOwner()->OnKey(KEY_ACTION_DOWN);
    // The last field of a dialog has nothing below it (the focus stays):
    // Enter then goes on to the next control (the dialog's Ok), as Tab does,
    // so that the keyboard alone can finish the entry.
    if (Focused) handled = MapNavigationKey(KEY_ACTION_TAB) || handled;
    // HasItem is tested first because ActionCookie is then read as an address. The 32-bit kind at
    // offset 4 limits this event to items that want the password on Enter.
    if (HasItem() && ReadU32(reinterpret_cast<const UINT8 *>((UINTN)ActionCookie) + 4) == INPUT_ITEM_KIND_PASSWORD_COMMIT) {
      EditBuffer[Length] = 0;
      (VOID)CallItem(INPUT_EVENT_COMMIT, EditBuffer);
    }
  } else if (IsText()) {
    EditBuffer[Length] = 0;
    // Text outside the length limits is not reported: with a minimum of 3, entering "ab" brings
    // back the accepted text.
    if (MinimumLength <= Length && Length <= MaximumLength)
      (VOID)CallItem(INPUT_EVENT_COMMIT, EditBuffer);
    else
      RestoreFromValueText();
  } else {
    (VOID)EnterNumber();
  }
  HideHosted();
  Edited = 0;
  return handled;
}

// TRUE when the number was committed; otherwise the error box was shown and
// the committed text is back in the buffer.
BOOLEAN CInputBoxControl::EnterNumber() {
  UINT32 style = (UINT32)ValueStyle;
  EditBuffer[Length] = 0;
  VOID *value = nullptr;
  // The digits are checked before parsing and the range after it. In the other order, an oversized
  // number could wrap into the range and be accepted.
  BOOLEAN valid = Length >= MinimumLength && NumberTextFits(EditBuffer, IsSignedStyle(style), DisplayFlags);
  if (valid) TextToValue(EditBuffer, &value, style, DisplayFlags);
  valid = valid && value != nullptr && CheckInputRange(style, value);
  if (valid) {
    // The snapped value has to be written back as text, because CommitInput parses EditBuffer
    // again and would otherwise report the number as typed.
    if (SnapInputToStep(style, value)) {
      CHAR16 *text = nullptr;
      ValueToText(value, &text, style, DisplayFlags);
      if (text != nullptr && StrLength(text) <= MaximumLength) {
        CopyIntoBuffer(text);
        ReplaceValueText(text);
        ShowLabelText(ValueText);
      } else {
        // A snapped text that was not adopted still belongs to this method and is freed here.
        FreeText(&text, FALSE);
      }
    }
    (VOID)FreeAndClear(&value);  // the pool takes back its own buffer
    Edited = 0;
    CommitInput();
    return TRUE;
  }
  (VOID)FreeAndClear(&value);  // null when nothing was parsed
  Edited = 0;
  if (InputBoxServices.ShowMessageBox != nullptr)
    (VOID)InputBoxServices.ShowMessageBox(INPUT_STRING_ERROR_TITLE, INPUT_STRING_INVALID_RANGE, INPUT_MESSAGE_BOX_OK);  // an OK box: one answer
  if (InputBoxServices.ShowCurrentPage != nullptr) InputBoxServices.ShowCurrentPage(ActionCookie);
  RestoreFromValueText();
  return FALSE;
}

BOOLEAN CInputBoxControl::StepKey(UINT32 Action) {
  // In a password plus and minus are ordinary characters.
  if (IsPassword()) return CharacterKey(Action);
  if (IsNumber()) {
    if (ValueText == nullptr) return FALSE;
    UINT32 style = (UINT32)ValueStyle;
    (VOID)CallItem(INPUT_EVENT_EDIT, nullptr);  // without a callback nobody listens
    VOID *value = nullptr;
    // Steps start from the accepted text, so digits typed but not yet entered are discarded.
    TextToValue(ValueText, &value, style, DisplayFlags);
    if (value == nullptr) return FALSE;
    StepInputValue(style, value, Action);
    CHAR16 *text = nullptr;
    ValueToText(value, &text, style, DisplayFlags);
    (VOID)FreeAndClear(&value);  // the pool takes back its own buffer
    if (text != nullptr && EditBuffer != nullptr && StrLength(text) <= MaximumLength) {
      CopyIntoBuffer(text);
      ReplaceValueText(text);
      ShowLabelText(ValueText);
    } else {
      FreeText(&text, FALSE);
    }
    if (EditBuffer != nullptr) Length = (UINT16)StrLength(EditBuffer);
    // In this mode each step is committed at once, without waiting for Enter.
    if (ReplaceOnFirstKey) (VOID)OnKey(KEY_ACTION_ENTER);  // the commit reports itself
    // The label was already updated above, so OnKey has nothing left to show.
    return FALSE;
  }
  if (IsText() && ReplaceOnFirstKey) {
    UINT32 bit = Action == KEY_ACTION_PLUS ? INPUT_MODE_PLUS : INPUT_MODE_MINUS;
    // The bit is set only while the commit runs, so code called by it can tell a plus or minus
    // from a plain Enter.
    SetupInputModeFlags |= bit;
    (VOID)OnKey(KEY_ACTION_ENTER);  // the commit reports itself
    SetupInputModeFlags &= ~bit;
    return FALSE;
  }
  if (IsText()) return CharacterKey(KEY_ACTION_LETTER);
  return FALSE;
}

BOOLEAN CInputBoxControl::BackspaceKey() {
  if (EditBuffer == nullptr || Length == 0) return FALSE;
  // The edit event is sent for the first change only; later erasures find Edited already set.
  if (!Edited) (VOID)CallItem(INPUT_EVENT_EDIT, nullptr);  // without a callback nobody listens
  --Length;
  // Also stops ReplaceOnFirstKey from emptying the field, so the next character is appended to
  // what is left.
  Edited = 1;
  if (IsPassword()) {
    UINT16 character = GetKeyChar();
    (VOID)CallItem(KEY_ACTION_BACKSPACE, &character);  // an erase is not refused
  }
  return TRUE;
}

BOOLEAN CInputBoxControl::SpaceKey() {
  // Passwords and numbers take no space, and a full field ignores it.
  if (!IsText() || EditBuffer == nullptr || Length >= MaximumLength) return FALSE;
  EditBuffer[Length++] = L' ';
  Edited = 1;
  return TRUE;
}

BOOLEAN CInputBoxControl::CharacterKey(UINT32 Action) {
  // A full field still has room when the first key replaces its content: with a maximum of 3 and
  // "128" shown, typing 7 gives "7".
  BOOLEAN room = (!Edited && ReplaceOnFirstKey) || Length < MaximumLength;
  // No edit buffer (no maximum length, or no memory): nothing to type into.
  if (EditBuffer == nullptr || GetKeyScanCode() != 0 || !room) return MapNavigationKey(Action);
  UINT16 character = GetKeyChar();
  if (character == 0) return FALSE;
  (VOID)CallItem(INPUT_EVENT_EDIT, nullptr);  // without a callback nobody listens
  if (!Edited && ReplaceOnFirstKey) Length = 0;
  Edited = 1;
  // Length is tested again because the edit callback has run since the first test, and the writes
  // below depend on a free position.
  if (Length >= MaximumLength) return TRUE;
  if (IsPassword()) {
    (VOID)CallItem(Action, &character);  // the callback may filter the character
    // The callback receives the character's address and can change it, or refuse it by setting it
    // to 0 or to the refusal value.
    if (character == 0 || character == INPUT_CHARACTER_REFUSED) return FALSE;
    if (MaskBuffer != nullptr) MaskBuffer[Length] = MaskCharacter;
    EditBuffer[Length++] = character;
    return TRUE;
  }
  if (IsText()) {
    EditBuffer[Length++] = character;
    return TRUE;
  }
  if (!IsNumber()) return TRUE;
  if (character >= L'0' && character <= L'9') {
    EditBuffer[Length++] = character;
  } else if (DisplayFlags == DISPLAY_HEX && ((character >= L'A' && character <= L'F') || (character >= L'a' && character <= L'f'))) {
    // Small hex letters are stored as capitals, so b becomes B.
    EditBuffer[Length++] = character >= L'a' ? (CHAR16)(character - L'a' + L'A') : character;
  }
  return TRUE;  // other characters are dropped, the key still taken
}

// ---- numbers ----------------------------------------------------------------------------

BOOLEAN CInputBoxControl::CheckInputRange(UINT32 Style, const VOID *Value) {
  INPUT_RANGE range;
  if (Value == nullptr || !ReadRange(RangeRecord(), Style, &range)) return FALSE;
  // The value is read as 64 bits whatever the style's width, so its buffer must hold 8 bytes. Both
  // ends of the range are included.
  UINT64 v = ReadU64(Value);
  if (range.Signed) return range.SignedMinimum <= (INT64)v && (INT64)v <= range.SignedMaximum;
  return range.UnsignedMinimum <= v && v <= range.UnsignedMaximum;
}

VOID CInputBoxControl::StepInputValue(UINT32 Style, VOID *Value, UINT32 Action) {
  INPUT_RANGE range;
  if (Value == nullptr || !ReadRange(RangeRecord(), Style, &range)) return;
  UINT64 v = ReadU64(Value);
  if (range.Signed) {
    INT64 s = (INT64)v;
    if (Action == KEY_ACTION_PLUS) {
      // A wrapped sum would turn negative and pass the test against the maximum; the saturated one
      // stays large. A step past the limit is refused, not clamped: with maximum 100 and step 10,
      // 95 stays 95.
      INT64 sum = SaturatingAdd(s, range.SignedStep);
      if (sum <= range.SignedMaximum) s = sum;
    } else if (Action == KEY_ACTION_MINUS) {
      INT64 difference = SaturatingSubtract(s, range.SignedStep);
      if (difference >= range.SignedMinimum) s = difference;
    }
    v = (UINT64)s;
  } else if (Action == KEY_ACTION_PLUS) {
    UINT64 sum;
    // Saturates for the same reason: a wrapped unsigned sum would be small and look valid.
    if (__builtin_add_overflow(v, range.UnsignedStep, &sum)) sum = ~0ull;
    if (sum <= range.UnsignedMaximum) v = sum;
  } else if (Action == KEY_ACTION_MINUS) {
    // No wrap below zero: a step larger than the value is refused.
    if (range.UnsignedStep <= v && v - range.UnsignedStep >= range.UnsignedMinimum) v -= range.UnsignedStep;
  }
  WriteU64(Value, v);
}

BOOLEAN CInputBoxControl::SnapInputToStep(UINT32 Style, VOID *Value) {
  INPUT_RANGE range;
  if (Value == nullptr || !ReadRange(RangeRecord(), Style, &range)) return FALSE;
  UINT64 v = ReadU64(Value);
  UINT64 step, offset;
  // The offset from the minimum in unsigned arithmetic: the value lies at or
  // above the minimum, so it never wraps, even across the whole 64 bits.
  if (range.Signed) {
    // The magnitude is formed in unsigned arithmetic, because negating the lowest 64-bit value as
    // a signed number would overflow.
    step = range.SignedStep < 0 ? (UINT64)0 - (UINT64)range.SignedStep : (UINT64)range.SignedStep;
    offset = v - (UINT64)range.SignedMinimum;
  } else {
    step = range.UnsignedStep;
    offset = v - range.UnsignedMinimum;
  }
  // A step of 0 is tested first to avoid dividing by it. Steps count from the minimum and round
  // down: with minimum 10 and step 5, 23 has offset 13 and becomes 20. The result cannot fall
  // below the minimum, and TRUE means the value changed.
  if (step == 0 || offset % step == 0) return FALSE;
  WriteU64(Value, v - offset % step);
  return TRUE;
}

VOID CInputBoxControl::CommitInput() {
  if (EditBuffer == nullptr) return;
  EditBuffer[Length] = 0;
  VOID *value = nullptr;
  TextToValue(EditBuffer, &value, (UINT32)ValueStyle, DisplayFlags);
  // ValueText is renewed only after a report to the callback; without one, or with a widget that
  // is not interactive, the earlier text stays the accepted one.
  if (GetItemCallback() != nullptr && Widget != nullptr && Widget->IsInteractive() && value != nullptr) {
    (VOID)CallItem(INPUT_EVENT_COMMIT, value);  // the page engine takes the value from here
    CHAR16 *copy = CopyPoolText(EditBuffer);
    // If the copy could not be allocated, the old text is kept, so there is still something to
    // restore.
    if (copy != nullptr) ReplaceValueText(copy);
  }
  (VOID)FreeAndClear(&value);  // the pool takes back its own buffer
}
