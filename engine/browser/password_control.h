// PASSWORD_CONTROL: the text browser's control of an IFR PASSWORD question.
// It shows only its prompt, never a value. Enter changes the password through
// three masked pop-up prompts: the current password (when one is stored), the
// new one and its confirmation. A setup password of KELLUMSetup is checked
// through VerifyPassword against its hashed field; a drive password question
// of engine variable 6 is checked by the drive itself.
#pragma once

#include "engine/browser/browser_object.h"

struct PASSWORD_CONTROL {
  BROWSER_CONTROL Base;
  // The last accepted new password (AcceptedSize bytes, zero-padded);
  // zeroed before it is freed or replaced.
  CHAR16 *Accepted;
  UINTN AcceptedSize;
  UINT8 NormalForeground;
  UINT8 NormalBackground;
  UINT8 FocusedForeground;
  UINT8 FocusedBackground;
};

extern const BROWSER_METHODS PasswordControlMethods;

// TRUE when the control's value in the working cache (the question's
// maximum size x 2 bytes) starts with a non-zero character.
BOOLEAN HasPasswordValue(BROWSER_CONTROL *Control);
// TRUE when Typed is the password the control's question holds. A question
// whose value is stored encoded goes through VerifyPassword; any other (a
// driver's own storage of the text) is compared with the typed text, padded
// to the question's size, in constant time.
BOOLEAN CheckCurrentPassword(BROWSER_CONTROL *Control, const CHAR16 *Typed);
// A masked pop-up edit titled TitleToken (of the engine's package) over the
// control's question, starting with *Text. Confirmed: *Text is replaced by a
// new pool copy of what was typed (the old one zeroed and freed) and the
// result is EFI_SUCCESS; cancelled: EFI_UNSUPPORTED.
EFI_STATUS PromptPasswordText(BROWSER_CONTROL *Control, UINT16 TitleToken, CHAR16 **Text);
// The three prompts and the change; always 0.
EFI_STATUS EditPassword(PASSWORD_CONTROL *Control);
