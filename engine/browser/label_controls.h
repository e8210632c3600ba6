// The controls that show a prompt and at most one fixed text: LABEL_CONTROL
// (a prompt that reports Enter to its owner), TEXT_CONTROL (an IFR TEXT
// statement: prompt and second text, refreshed on a timer), ACTION_CONTROL
// (an IFR ACTION question: Enter sends its configuration string and calls the
// driver) and RESET_BUTTON_CONTROL (an IFR RESET_BUTTON: Enter loads its
// default store into the page).
#pragma once

#include "engine/browser/browser_object.h"

struct LABEL_CONTROL {  // also the reset button
  BROWSER_CONTROL Base;
  UINT8 FocusedForeground;
  UINT8 FocusedBackground;
};

struct ACTION_CONTROL {
  BROWSER_CONTROL Base;
  UINT8 FocusedForeground;
  UINT8 FocusedBackground;
  UINT8 RefreshCountdown;
};

struct TEXT_CONTROL {
  BROWSER_CONTROL Base;
  CHAR16 *Prompt;
  UINT8 ValueColumn;
  CHAR16 *TextTwo;
  UINT8 RefreshCountdown;
};

extern const BROWSER_METHODS LabelControlMethods;
// Slot 11 SetTexts (Data: a TEXT_CONTROL_TEXTS).
extern const BROWSER_METHODS TextControlMethods;
extern const BROWSER_METHODS ActionControlMethods;
extern const BROWSER_METHODS ResetButtonControlMethods;

struct TEXT_CONTROL_TEXTS {
  const CHAR16 *Prompt;   // null: unchanged
  const CHAR16 *TextTwo;  // null: unchanged
};

// Shared bodies: Draw of a control that shows only its prompt (Prompt, a
// pool text the call frees; null draws a blank) in the focused colours or
// the control's own, cut to the width or wrapped over the height, grey for a
// greyed control (result 3), EFI_UNSUPPORTED for a hidden one; the height of
// a control's prompt wrapped to the frame's
// width minus 2 (at least 1), and Destroy of a control with text buffers.
EFI_STATUS DrawPromptControl(BROWSER_CONTROL &c, UINT8 FocusedForeground, UINT8 FocusedBackground, CHAR16 *Prompt);
EFI_STATUS GetPromptHeight(VOID *Object, VOID *Frame, UINT16 *Height);
EFI_STATUS DestroyControlTexts(VOID *Object, BOOLEAN Free);
