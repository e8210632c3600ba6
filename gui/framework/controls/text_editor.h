// The multi-line text editor: a text value of at most nine lines edited in
// place on a label with a caret. It takes printable characters and Enter (a
// line feed) at the caret, Backspace, the arrow keys and a click that puts
// the caret at the clicked character. A character that would make the text
// need a tenth line is taken back with a warning. While it is clicked into,
// the hosted on-screen input is shown; the edited text goes back into the
// control's value text when the focus leaves.
#pragma once

#include "gui/framework/controls/control.h"
#include "gui/framework/label.h"

#define TEXT_EDITOR_MAX_LINES 9
// The warning of a text of too many lines: "Warning" and "limit the lines to
// 9 maximum." of the front end's strings, with its confirm page's result.
#define TEXT_EDITOR_WARNING_TITLE 250
#define TEXT_EDITOR_WARNING_TEXT 251
#define TEXT_EDITOR_WARNING_RESULT 30

// What the editor needs of the pages above the framework; an entry left
// null is skipped.
struct TEXT_EDITOR_SERVICES {
  // Fills the confirm page with the title and text string ids and the
  // result code, and shows it.
  VOID (*ShowWarning)(UINT16 TitleId, UINT16 TextId, UINT32 ResultCode);
};
extern TEXT_EDITOR_SERVICES TextEditorServices;

class CTextEditorControl : public CControl {
 public:
  explicit CTextEditorControl(CWidget *ParentWidget);
  ~CTextEditorControl() override;

  VOID OnClickElsewhere(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  BOOLEAN OnKey(UINT32 Action) override;
  VOID OnFocusGained() override;
  VOID OnFocusLost() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  VOID ApplyProperties(LayoutPropertyNode *List) override;
  VOID SetValueStyle(INT32 Style) override;
  VOID SetBoundData(VOID *Data, UINT32 Length) override;
  VOID SetControlState(INT32 NewState) override;
  CWidget *GetInnerWidget() override { return Label != nullptr ? Label->GetWidget() : nullptr; }
  VOID UpdateStateColours() override;

  // Lines the edit buffer needs at the label's width; a trailing line feed
  // counts as a line of its own.
  UINT32 CountLines();

  CHAR16 *DisplayText = nullptr;  // owned
  CHAR16 *EditBuffer = nullptr;   // MaximumLength + 1 characters, owned
  CHAR16 *BackupBuffer = nullptr; // the same size, owned
  UINT16 Length = 0;
  UINT16 MinimumLength = 0, MaximumLength = 0;
  UINT8 DisplayFlags = 0;
  CLabel *Label = nullptr;
  UINT16 Caret = 0;

 private:
  BOOLEAN Inactive() const { return State == CONTROL_DISABLED || State == CONTROL_HIDDEN; }
  BOOLEAN Edit(UINT32 Action, BOOLEAN *Inserted);
  VOID MoveCaretToLine(UINT32 Direction);
  // The caret and the edit buffer to the label.
  VOID ShowBuffer();
  VOID FreeBuffers();
};
