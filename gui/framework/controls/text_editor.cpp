#include "gui/framework/controls/text_editor.h"

#include "gui/framework/bound_value.h"
#include "gui/framework/controls/input_box.h"
#include "gui/framework/property_ids.h"
#include "gui/framework/text_layout.h"
#include "support/base_lib.h"
#include "support/pool.h"
#include "support/debug_trace.h"

TEXT_EDITOR_SERVICES TextEditorServices = {};

namespace {

VOID FreeHeapText(CHAR16 **Text) {
  HeapFree(*Text);
  *Text = nullptr;
}

VOID ShowHosted() {
  if (InputBoxServices.ShowHostedForInput != nullptr)
    (VOID)InputBoxServices.ShowHostedForInput(INPUT_HOSTED_TEXT);  // without the client the keyboard still types
}

VOID HideHosted() {
  if (InputBoxServices.HideHostedForInput != nullptr) InputBoxServices.HideHostedForInput();
}

}  // namespace

CTextEditorControl::CTextEditorControl(CWidget *ParentWidget) : CControl(ParentWidget) {
  FrameColour = 0;
  if (Content == nullptr) return;
  Label = new CLabel(Content);
  if (Label == nullptr) return;
  Label->Release();  // its widget holds it
  Label->FontSize = (INT32)(20 * ScreenScaleFactors[1]);
  Label->VerticalAlign = LABEL_ALIGN_TOP_LEFT;
  Label->CaretVisible = 1;
  Label->LineSpacing = 1.0f;
  Label->ExtraSpacing = 26.0f;
}

CTextEditorControl::~CTextEditorControl() {
  FreeHeapText(&DisplayText);
  FreeBuffers();
}

VOID CTextEditorControl::FreeBuffers() {
  FreeHeapText(&EditBuffer);
  FreeHeapText(&BackupBuffer);
  Length = 0;
  Caret = 0;
}

// ---- properties, style and data --------------------------------------------------

VOID CTextEditorControl::ApplyProperties(LayoutPropertyNode *List) {
  CControl::ApplyProperties(List);
  CWidget *label = GetInnerWidget();
  if (Label == nullptr || label == nullptr || Widget == nullptr) return;
  INT32 sideSpace = 0;
  for (LayoutPropertyNode *node = List; node != nullptr; node = node->Next) {
    const INT32 value = (INT32)PropertyNumber(node);
    switch (node->Id) {
      case PROP_TEXT_ALIGN:
        Label->VerticalAlign = value;
        label->MarkForRender();
        break;
      case PROP_CONTENT_INSET_X: sideSpace += 2 * value; break;
      case PROP_LABEL_X:
        label->SetX(value);
        sideSpace += 2 * value;
        break;
      default: break;
    }
  }
  Label->RightInset = sideSpace;
  if (Font != nullptr) Label->FontKey = reinterpret_cast<const EFI_GUID *>(Font);
  if (FontSize != 0) Label->FontSize = FontSize;
  if (TextColours[STATE_NORMAL] != 0) label->SetForegroundColor(TextColours[STATE_NORMAL]);
  if (BackgroundColours[STATE_NORMAL] == 0) BackgroundColours[STATE_NORMAL] = Widget->GetBackgroundColor();
}

VOID CTextEditorControl::SetValueStyle(INT32 Style) {
  ValueStyle = Style;
  if (BoundValue == nullptr) return;
  if ((UINT32)Style == BOUND_TEXT) {  // the editor takes its limits from a string's record only
    MinimumLength = MaximumLength = 0;
    return;
  }
  ReadEntryLimits(BoundValue, (UINT32)Style, &MinimumLength, &MaximumLength, &DisplayFlags);
}

VOID CTextEditorControl::SetBoundData(VOID *Data, UINT32 DataLength) {
  CControl::SetBoundData(Data, DataLength);
  FreeBuffers();
  if (ValueData != nullptr) {
    CHAR16 *text = nullptr;
    ValueToText(ValueData, &text, (UINT32)ValueStyle, DisplayFlags);
    if (text != nullptr) {
      // The display text is the editor's own heap copy.
      UINTN n = StrLength(text);
      CHAR16 *copy = static_cast<CHAR16 *>(HeapAllocArray(n + 1, sizeof(CHAR16)));
      if (copy != nullptr) {
        CopyBytes(copy, text, n * sizeof(CHAR16));
        copy[n] = 0;
        FreeHeapText(&DisplayText);
        DisplayText = copy;
      }
      (VOID)FreeAndClear(&text);  // the pool takes back its own buffer
    }
  }
  if (MaximumLength != 0) {
    const UINTN characters = (UINTN)MaximumLength + 1;
    EditBuffer = static_cast<CHAR16 *>(HeapAllocArray(characters, sizeof(CHAR16)));
    BackupBuffer = static_cast<CHAR16 *>(HeapAllocArray(characters, sizeof(CHAR16)));
    if (EditBuffer == nullptr || BackupBuffer == nullptr) {
      FreeBuffers();  // no room to edit in: the text is only shown
    } else {
      ZeroBytes(EditBuffer, characters * sizeof(CHAR16));
      ZeroBytes(BackupBuffer, characters * sizeof(CHAR16));
      UINTN n = DisplayText != nullptr ? StrLength(DisplayText) : 0;
      if (n > MaximumLength) n = MaximumLength;
      if (n > 0) CopyBytes(EditBuffer, DisplayText, n * sizeof(CHAR16));
      Length = (UINT16)n;
    }
  }
  if (Label != nullptr) Label->SetLabelText(DisplayText != nullptr ? DisplayText : u"");
  CWidget *label = GetInnerWidget();
  if (label == nullptr || Widget == nullptr) return;
  if (label->GetFitHeight()) Widget->SetHeight(label->GetHeight() + 2 * InsetY);
  if (label->GetFitWidth()) Widget->SetWidth(label->GetWidth() + 2 * InsetX);
}

VOID CTextEditorControl::ShowBuffer() {
  if (Label == nullptr || EditBuffer == nullptr) return;
  EditBuffer[Length] = 0;
  Label->CaretIndex = Caret;
  Label->SetLabelText(EditBuffer);
}

// ---- geometry and look ------------------------------------------------------------

VOID CTextEditorControl::OnWidthChanged() { FitContentAndLabel(this, GetInnerWidget(), FALSE); }

VOID CTextEditorControl::OnHeightChanged() { FitContentAndLabel(this, GetInnerWidget(), TRUE); }

VOID CTextEditorControl::UpdateStateColours() {
  UINT32 background, text;
  BOOLEAN always = FALSE;
  if (State == CONTROL_DISABLED) {
    background = BackgroundColours[STATE_DISABLED];
    text = TextColours[STATE_DISABLED];
  } else if (Focused) {
    background = BackgroundColours[STATE_FOCUSED];
    text = TextColours[STATE_FOCUSED];
  } else {
    background = BackgroundColours[STATE_NORMAL];
    text = TextColours[STATE_NORMAL];
    always = TRUE;  // the normal background applies even when it is 0
  }
  if (Widget == nullptr) return;
  if ((background != 0 || always) && background != Widget->GetBackgroundColor()) Widget->SetBackgroundColor(background);
  CWidget *label = GetInnerWidget();
  if (label != nullptr && text != 0 && text != label->GetForegroundColor()) {
    label->SetForegroundColor(text);
    label->MarkForRender();
  }
}

VOID CTextEditorControl::SetControlState(INT32 NewState) {
  CControl::SetControlState(NewState);
  if (NewState != CONTROL_HIDDEN)
    UpdateStateColours();
  else if (Widget != nullptr)
    Widget->SetVisible(0);
}

// ---- pointer and focus --------------------------------------------------------------

VOID CTextEditorControl::OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Inactive() || Hover == 1) return;
  OnPointerEnterControl();
  Hover = 1;
  UpdateStateColours();
}

VOID CTextEditorControl::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Inactive()) return;
  OnPointerLeaveControl();
  Hover = 0;
  UpdateStateColours();
}

VOID CTextEditorControl::OnClickElsewhere(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Inactive()) return;
  if (InputBoxServices.HostedWindowPressed != nullptr && InputBoxServices.HostedWindowPressed()) return;
  HideHosted();
}

// The caret goes to the character under the click on the first line whose
// bottom reaches the click (the lines the label drew last); below the last
// line, to the end of the text.
VOID CTextEditorControl::OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  if (Inactive()) return;
  if (Label != nullptr && EditBuffer != nullptr) {
    const CTextLayout &layout = Label->Layout;
    UINT64 caret = Length;
    if (layout.LineCount > 0 && layout.Plain != nullptr && layout.Paint != nullptr) {
      const float lineHeight = TextLineHeight(&layout);
      const UINT32 lines = layout.LineCount < TEXT_LAYOUT_MAX_LINES ? layout.LineCount : TEXT_LAYOUT_MAX_LINES;
      for (UINT32 i = 0; i < lines; ++i) {
        const float bottom = layout.Rect.Top + lineHeight * (float)(i + 1);
        if (bottom >= (float)(Y - 5)) {
          caret = CaretIndexFromX(&layout, i, X - 15);
          break;
        }
      }
    }
    Caret = (UINT16)(caret > Length ? Length : caret);
    ShowBuffer();
  }
  ShowHosted();
  UpdateStateColours();
}

VOID CTextEditorControl::OnFocusGained() {
  OnFocusGainedControl();
  if (Label != nullptr) {
    Label->CaretVisible = 1;
    if (GetInnerWidget() != nullptr) GetInnerWidget()->MarkForRender();
  }
  UpdateStateColours();
}

// The edited text becomes the value text; an emptied text is kept as the
// empty text. The value text is replaced, never written past its end; the
// data of a number is not text and stays as it is.
VOID CTextEditorControl::OnFocusLost() {
  OnFocusLostControl();
  const BOOLEAN text = ValueStyle == (INT32)BOUND_STRING || ValueStyle == (INT32)BOUND_TEXT;
  if (EditBuffer != nullptr && text) {
    CHAR16 *copy = static_cast<CHAR16 *>(HeapAllocArray((UINTN)Length + 1, sizeof(CHAR16)));
    if (copy != nullptr) {
      if (Length > 0) CopyBytes(copy, EditBuffer, (UINTN)Length * sizeof(CHAR16));
      copy[Length] = 0;
      CControl::SetBoundData(copy, ((UINT32)Length + 1) * sizeof(CHAR16));
    } else {
      TraceFailure("text editor value", EFI_OUT_OF_RESOURCES);
    }
  }
  if (Label != nullptr) {
    Label->CaretVisible = 0;
    if (GetInnerWidget() != nullptr) GetInnerWidget()->MarkForRender();
  }
  UpdateStateColours();
  HideHosted();
}

// ---- keys ---------------------------------------------------------------------------

UINT32 CTextEditorControl::CountLines() {
  if (EditBuffer == nullptr || Length == 0 || Label == nullptr || GetInnerWidget() == nullptr) return 0;
  GfxPaint paint;
  Label->PreparePaint(&paint);
  CTextLayout measure;
  measure.WrapMode = Label->LayoutWrapMode();
  measure.LineSpacing = Label->LineSpacing;
  measure.ExtraSpacing = Label->ExtraSpacing;
  TextLayoutSetText(&measure, EditBuffer, Length, &paint);
  measure.Rect = Label->TextArea();
  UINT32 lines = CountTextLines(&measure);
  measure.Paint = nullptr;  // the layout must not keep the local paint
  if (EditBuffer[Length - 1] == u'\n') ++lines;
  return lines;
}

VOID CTextEditorControl::MoveCaretToLine(UINT32 Direction) {
  if (Label == nullptr) return;
  const CTextLayout &layout = Label->Layout;
  if (layout.LineCount == 0 || layout.Plain == nullptr || layout.Paint == nullptr) return;
  const UINT32 lines = layout.LineCount < TEXT_LAYOUT_MAX_LINES ? layout.LineCount : TEXT_LAYOUT_MAX_LINES;
  UINT32 line = 0;
  while (line + 1 < lines && Caret >= layout.LineStarts[line + 1]) ++line;
  if (Direction == CARET_UP ? line == 0 : line + 1 >= lines) return;  // the first (last) line keeps it
  const UINT64 start = layout.LineStarts[line];
  const INT32 x = MeasureText(layout.Plain + start, layout.Plain + (Caret < layout.PlainLength ? Caret : layout.PlainLength),
                              *layout.Paint);
  UINT64 caret = FindCaretOnLine(&layout, Direction, Direction == CARET_UP ? line - 1 : line + 1, x);
  Caret = (UINT16)(caret > Length ? Length : caret);
}

// The key's edit; FALSE when the key is not the editor's.
BOOLEAN CTextEditorControl::Edit(UINT32 Action, BOOLEAN *Inserted) {
  switch (Action) {
    case KEY_ACTION_LEFT:
      if (Length != 0 && Caret != 0) --Caret;
      return TRUE;
    case KEY_ACTION_RIGHT:
      if (Caret < Length) ++Caret;
      return TRUE;
    case KEY_ACTION_UP:
    case KEY_ACTION_DOWN: MoveCaretToLine(Action == KEY_ACTION_UP ? CARET_UP : CARET_DOWN); return TRUE;
    case KEY_ACTION_BACKSPACE:
      if (Caret != 0) {
        for (UINT16 i = Caret; i < Length; ++i) EditBuffer[i - 1] = EditBuffer[i];
        --Length;
        --Caret;
      }
      return TRUE;
    case KEY_ACTION_TAB: return FALSE;
    default: break;
  }
  if (GetKeyScanCode() != 0) return TRUE;  // function, cursor and Escape keys edit nothing
  CHAR16 character = GetKeyChar();
  if (character == 0) return FALSE;
  if (Length >= MaximumLength) return TRUE;
  if (character == u'\r') character = u'\n';
  CopyBytes(BackupBuffer, EditBuffer, ((UINTN)MaximumLength + 1) * sizeof(CHAR16));
  for (UINT16 i = Length; i > Caret; --i) EditBuffer[i] = EditBuffer[i - 1];
  EditBuffer[Caret] = character;
  ++Length;
  ++Caret;
  *Inserted = TRUE;
  return TRUE;
}

BOOLEAN CTextEditorControl::OnKey(UINT32 Action) {
  // Without an edit buffer (no maximum length, or no memory) there is
  // nothing to edit.
  if (EditBuffer == nullptr || BackupBuffer == nullptr) return FALSE;
  BOOLEAN inserted = FALSE;
  if (!Edit(Action, &inserted)) return FALSE;
  ShowBuffer();
  if (CountLines() <= TEXT_EDITOR_MAX_LINES || !inserted) return TRUE;
  // A tenth line: the insertion is taken back and the user is told.
  --Length;
  --Caret;
  CopyBytes(EditBuffer, BackupBuffer, ((UINTN)MaximumLength + 1) * sizeof(CHAR16));
  ShowBuffer();
  if (TextEditorServices.ShowWarning != nullptr)
    TextEditorServices.ShowWarning(TEXT_EDITOR_WARNING_TITLE, TEXT_EDITOR_WARNING_TEXT, TEXT_EDITOR_WARNING_RESULT);
  return TRUE;
}
