// Text layout: UTF-16 text inside a rectangle, measured with the kit's glyph
// metrics, broken into lines at spaces or at any character, placed
// vertically, drawn character by character with inline colour markup
// (ESC "[" ... "m" or the literal "\x1b[" ... "m"; the field after the first
// ";" is the colour code), with a caret. The layout keeps a copy of the text
// without the markup for measuring and breaking; drawing records where each
// line starts and ends (at most TEXT_LAYOUT_MAX_LINES), which the caret
// functions read.
#pragma once

#include "gfx/gfx_paint.h"
#include "gfx/gfx_types.h"
#include "gfx/port/heap.h"

class GfxCanvas;

#define TEXT_LAYOUT_MAX_LINES 50

enum : UINT8 {
  TEXT_WRAP_ONE_LINE_AT_SPACE = 0,
  TEXT_WRAP_LINES_AT_SPACES = 1,
  TEXT_WRAP_ONE_LINE_ANYWHERE = 2,
  TEXT_WRAP_LINES_ANYWHERE = 3,
};

enum : UINT8 { TEXT_VERTICAL_TOP = 0, TEXT_VERTICAL_CENTRE = 1, TEXT_VERTICAL_BOTTOM = 2 };

enum : UINT32 { CARET_UP = 3, CARET_DOWN = 4 };

class CTextLayout {
 public:
  CTextLayout() = default;
  ~CTextLayout();
  CTextLayout(const CTextLayout &) = delete;
  CTextLayout &operator=(const CTextLayout &) = delete;

  GfxRect Rect = {0, 0, 0, 0};
  float LineSpacing = 1.0f;
  float ExtraSpacing = 0.0f;
  UINT8 WrapMode = TEXT_WRAP_LINES_AT_SPACES;
  UINT8 VerticalMode = TEXT_VERTICAL_TOP;
  CHAR16 *Plain = nullptr;  // owned
  UINT64 PlainLength = 0;
  const CHAR16 *Source = nullptr;  // the caller's
  UINT64 SourceLength = 0;
  const GfxPaint *Paint = nullptr;  // the caller's
  UINT8 CaretVisible = 0;
  UINT16 CaretIndex = 0;
  UINT16 LineCount = 0;
  UINT64 LineEnds[TEXT_LAYOUT_MAX_LINES] = {};
  UINT64 LineStarts[TEXT_LAYOUT_MAX_LINES] = {};
  float Baselines[TEXT_LAYOUT_MAX_LINES] = {};
};

// The text (Length units; null gives an empty text) with the paint to
// measure and draw it; the plain copy replaces the previous one.
VOID TextLayoutSetText(CTextLayout *Layout, const CHAR16 *Text, UINT64 Length, const GfxPaint *Paint);
// Paint text size x line spacing + extra spacing.
float TextLineHeight(const CTextLayout *Layout);
// Whole pixels of the characters from Start up to End (a surrogate pair is
// one character), with the hinting adjustment between glyphs.
INT32 MeasureText(const CHAR16 *Start, const CHAR16 *End, const GfxPaint &Paint);
// UTF-16 units of the first line when any character may end it.
UINT64 BreakTextAnywhere(const CHAR16 *Start, const CHAR16 *End, const GfxPaint &Paint, float Width);
// UTF-16 units of the first line when lines break at spaces (code points 1
// to 32); never past the first line feed, always at least one character.
UINT64 BreakTextAtSpaces(const CHAR16 *Start, const CHAR16 *End, const GfxPaint &Paint, float Width);
// Lines of the plain text at the rectangle's width (0 without width; 1 in
// the one-line modes, which draw the first line only).
UINT32 CountTextLines(const CTextLayout *Layout);
float TextBlockHeight(const CTextLayout *Layout);
// Draws the plain text (Length units) in the rectangle and records its lines.
VOID DrawTextBlock(CTextLayout *Layout, GfxCanvas *Canvas, const CHAR16 *Text, UINT64 Length, const GfxPaint &Paint);
// The caret index on another recorded line for an up or down move.
UINT64 FindCaretOnLine(const CTextLayout *Layout, UINT32 Direction, UINT32 Line, INT32 X);
// The character boundary of a recorded line nearest to X (a tie: the later).
UINT64 CaretIndexFromX(const CTextLayout *Layout, UINT32 Line, INT32 X);
// The colour a markup code selects (black for codes outside 30 to 45).
UINT32 MarkupColor(UINT32 Code);
