// The input box: the one-line entry field of the setup pages, for numbers
// (unsigned and signed, 8 to 64 bits, decimal or hexadecimal), free text and
// masked passwords. It shows the committed value in a label inside a framed,
// filled box, collects typed characters into an edit buffer, checks a number
// against its minimum, maximum and step on Enter, steps it with '+' and '-',
// and reports edits and committed values to its item callback.
#pragma once

#include "gui/framework/controls/control.h"
#include "gui/framework/label.h"

// Item events of the input box.
#define INPUT_EVENT_EDIT 31
#define INPUT_EVENT_COMMIT 9
// A password character the item callback gives back as one of these is refused.
#define INPUT_CHARACTER_REFUSED 0x2000
// The item kind of the password row that commits on Enter.
#define INPUT_ITEM_KIND_PASSWORD_COMMIT 65594u
// The error box: "ERROR" and "Invalid Input Range" of the engine's strings.
#define INPUT_STRING_ERROR_TITLE 71
#define INPUT_STRING_INVALID_RANGE 74
#define INPUT_MESSAGE_BOX_OK 1
// Requests to the hosted on-screen input client.
enum : UINT8 {
  INPUT_HOSTED_NONE = 0,
  INPUT_HOSTED_DECIMAL = 1,
  INPUT_HOSTED_HEX = 2,
  INPUT_HOSTED_TEXT = 3,
};
// Bits of the front end's input-mode word while a text box forwards '+' or '-'.
#define INPUT_MODE_PLUS 0x1u
#define INPUT_MODE_MINUS 0x2u

// What the input box needs of the layers above the framework (the page
// engine's message box and page display, the hosted display); they fill the
// entries in when they start, and an entry left null is skipped.
struct INPUT_BOX_SERVICES {
  // A modal box of the engine's title and text string ids; the button pressed.
  UINT8 (*ShowMessageBox)(UINT16 TitleId, UINT16 TextId, UINT8 Type);
  // Shows the current page again with the node of the item (the cookie) focused.
  VOID (*ShowCurrentPage)(UINT64 Item);
  EFI_STATUS (*ShowHostedForInput)(UINT8 Request);
  VOID (*HideHostedForInput)();
  // TRUE while the hosted window exists and a press on it is held.
  BOOLEAN (*HostedWindowPressed)();
};
extern INPUT_BOX_SERVICES InputBoxServices;

// The shortest and longest entry of a value style from its bound record: a
// text's limits, or the characters of a number's minimum and maximum as
// printed with the record's display flag (which is stored too). A record
// that is not the style's kind leaves all three as they are; a style that is
// neither text nor number gives 0 and 0.
VOID ReadEntryLimits(const VOID *Record, UINT32 Style, UINT16 *Minimum, UINT16 *Maximum, UINT8 *DisplayFlags);

// The content widget takes the view's width (Height: height) less twice its
// inset; the label widget takes the content's unless it fits that side to
// its text.
VOID FitContentAndLabel(CView *View, CWidget *Label, BOOLEAN Height);

class CInputBoxControl : public CControl {
 public:
  explicit CInputBoxControl(CWidget *ParentWidget);
  // Frees the value text and the buffers; a password's are cleared first.
  ~CInputBoxControl() override;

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

  // Minimum <= *Value <= maximum of the range record (Value: 64 bits).
  BOOLEAN CheckInputRange(UINT32 Style, const VOID *Value);
  // '+' (10) adds the step while the sum stays at or below the maximum, '-'
  // (11) takes it off while the result stays at or above the minimum; the
  // sum saturates at the 64-bit limits instead of wrapping.
  VOID StepInputValue(UINT32 Style, VOID *Value, UINT32 Action);
  // Down onto the grid of steps that starts at the minimum; TRUE when moved.
  BOOLEAN SnapInputToStep(UINT32 Style, VOID *Value);
  VOID CommitInput();

  CHAR16 *ValueText = nullptr;  // pool, owned
  UINT16 MaskCharacter = L'*';
  CHAR16 *EditBuffer = nullptr;  // MaximumLength + 1 characters, owned
  CHAR16 *MaskBuffer = nullptr;  // passwords only, owned
  UINT16 Length = 0;
  UINT16 MinimumLength = 0;
  UINT16 MaximumLength = 0;
  UINT8 DisplayFlags = 0;
  CLabel *Label = nullptr;
  UINT8 ReplaceOnFirstKey = 0;  // property 355
  UINT8 Edited = 0;

 private:
  BOOLEAN IsPassword() const;
  BOOLEAN IsText() const;
  BOOLEAN IsNumber() const;
  BOOLEAN Inactive() const { return State == CONTROL_DISABLED || State == CONTROL_HIDDEN; }
  BOOLEAN EnterKey();
  BOOLEAN EnterNumber();
  BOOLEAN StepKey(UINT32 Action);
  BOOLEAN BackspaceKey();
  BOOLEAN SpaceKey();
  BOOLEAN CharacterKey(UINT32 Action);
  // The value text back into the edit buffer (as much as fits).
  VOID RestoreFromValueText();
  VOID CopyIntoBuffer(const CHAR16 *Text);
  // The buffer terminated at Length and shown (a password's mask).
  VOID ShowBuffer();
  VOID ShowLabelText(const CHAR16 *Text);
  VOID ReplaceValueText(CHAR16 *Text);
  VOID FreeBuffers();
  VOID ClearSecretData(const VOID *Next);
  VOID HideHosted();
  const VOID *RangeRecord() const;
};
