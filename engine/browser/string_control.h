// STRING_CONTROL: the control of an IFR STRING question. It shows its prompt
// and the text from the variable cache; Enter edits the text in a POPUP_EDIT
// box, and a confirmed text within the question's length range goes to the
// owner (and to the driver for a callback question).
#pragma once

#include "engine/browser/browser_object.h"
#include "engine/browser/popup_window.h"

struct STRING_CONTROL {
  BROWSER_CONTROL Base;
  UINT16 PromptToken;
  UINT8 PromptColumn;
  UINT8 RefreshCountdown;
  UINT16 MaxLength;      // characters
  UINT16 VisibleLength;  // characters shown in the value column
  CHAR16 *Text;          // MaxLength + 1 characters
  CHAR16 *Scratch;       // MaxLength + 1 characters
  UINT8 PromptFocused;
  UINT8 PromptNormal;
  UINT8 ValueForeground;
  UINT8 EmptyFocused;
};

extern const BROWSER_METHODS StringControlMethods;

// Edits *Text in a pop-up edit box titled by PromptToken; a confirmed text
// replaces *Text (a new pool string; the old one is freed). Returns the box's
// set-up status.
EFI_STATUS EditStringPopup(BROWSER_CONTROL *Control, UINT16 PromptToken, CHAR16 **Text);
// The same with the box's edit type (POPUP_EDIT_MASKED shows one '*' per
// character and clears its buffers when it goes); *Confirmed tells whether
// the text was confirmed (and replaced).
constexpr UINT8 POPUP_EDIT_PLAIN = 0;
constexpr UINT8 POPUP_EDIT_MASKED = 1;
EFI_STATUS EditTextPopup(BROWSER_CONTROL *Control, UINT16 PromptToken, CHAR16 **Text, UINT8 EditType, BOOLEAN *Confirmed);
// Runs the edit box until it closes; 0 when the text was confirmed.
UINT8 RunPopupEditLoop(POPUP_EDIT *Box);
