// Helpers shared by the text screen's source files.
#pragma once

#include "engine/screen.h"
#include "support/base_lib.h"

namespace screen_detail {

// The screen size actually used: the row and column counts, never above the
// image's 31 x 100.
inline UINTN Rows() { return ScreenRows < SCREEN_MAX_ROWS ? ScreenRows : SCREEN_MAX_ROWS; }
inline UINTN Columns() { return ScreenColumns < SCREEN_MAX_COLUMNS ? ScreenColumns : SCREEN_MAX_COLUMNS; }
inline UINTN CellCount() { return Rows() * Columns(); }


inline VOID CopyChars(CHAR16 *to, const CHAR16 *from, UINTN count) {
  for (UINTN i = 0; i < count; ++i) to[i] = from[i];
}

// Display width of String in cells.
UINTN DisplayCells(const CHAR16 *String);

// A parsed colour escape sequence: each value is -1 when the sequence leaves
// that part of the attribute alone.
struct ColorEscape {
  UINTN Length;  // characters from ESC to 'm' inclusive; 0: no sequence
  INT32 Intensity;
  INT32 Foreground;
  INT32 Background;
};
// Parses the sequence at Text (ESC '[' up to 8 digits and ';' then 'm').
ColorEscape ParseColorEscape(const CHAR16 *Text);
// The attribute that a sequence gives, starting from Base.
UINT8 ApplyColorEscape(UINT8 Base, const ColorEscape &Escape);

}  // namespace screen_detail
