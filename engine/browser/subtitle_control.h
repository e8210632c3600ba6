// SUBTITLE_CONTROL: lines of text from a SUBTITLE opcode's prompt, word
// wrapped to the control's width. It is the text of every message box and of
// the browser's title, help and navigation frames.
#pragma once

#include "engine/browser/browser_object.h"

// A 7-byte SUBTITLE opcode of Token.
struct SUBTITLE_OPCODE {
  UINT8 Bytes[7];
};
SUBTITLE_OPCODE MakeSubtitleOpcode(UINT16 Token);

struct SUBTITLE_CONTROL {
  BROWSER_CONTROL Base;
  CHAR16 *BlankLine;  // Width blanks
  UINT8 Justify;      // 0 centred, 1 left, 2 right
  UINT8 Overflow;     // more lines than rows (help frame)
  UINT16 FirstLine;   // first line shown (help frame)
  UINT16 LinesShown;
  UINT8 RefreshCountdown;
  // A page's line frames point their record at this copy, whose token the
  // page sets.
  SUBTITLE_OPCODE OwnOpcode;
};

// Slot 11 SetJustify (Value 0 to 2; EFI_INVALID_PARAMETER above).
extern const BROWSER_METHODS SubtitleControlMethods;
