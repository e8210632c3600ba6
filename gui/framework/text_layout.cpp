#include "gui/framework/text_layout.h"

#include "engine/screen.h"
#include "gfx/gfx_canvas.h"
#include "gfx/gfx_text.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"

namespace {

constexpr UINT32 kMarkupColors[16] = {0xFF000000, 0xFFFF0037, 0xFF178918, 0xFFFFF100, 0xFF5BEBE5, 0xFFF421CC,
                                      0xFF08E0E0, 0xFF9E9E9E, 0xFF101010, 0xFF1010FF, 0xFF10FF10, 0xFF10FFFF,
                                      0xFFFF1010, 0xFFFF10F0, 0xFFFFFF10, 0xFFFFFFFF};

BOOLEAN IsHigh(CHAR16 C) { return C >= 0xD800 && C <= 0xDBFF; }
BOOLEAN IsLow(CHAR16 C) { return C >= 0xDC00 && C <= 0xDFFF; }

// The code point at P (before End) and the units it takes.
UINT32 CodePointAt(const CHAR16 *P, const CHAR16 *End, UINT32 *Units) {
  if (IsHigh(P[0]) && P + 1 < End && IsLow(P[1])) {
    *Units = 2;
    return ((UINT32)(P[0] - 0xD800) << 10) + (UINT32)(P[1] - 0xDC00) + 0x10000;
  }
  *Units = 1;
  return P[0];
}

// Width of one glyph in 16.16 with the hinting adjustment against the
// previous glyph's right delta, which it then replaces.
INT64 GlyphWidth(const GfxPaint &Paint, UINT32 CodePoint, INT32 *PreviousRsb) {
  const GfxGlyph *g = GfxFindGlyph(Paint, CodePoint);
  if (g == nullptr) {
    *PreviousRsb = 0;
    return 0;
  }
  const INT64 adjust = (INT64)((g->LsbDelta - *PreviousRsb + 32) >> 6);
  *PreviousRsb = g->RsbDelta;
  return (INT64)g->Advance + adjust * 65536;
}

BOOLEAN IsSpace(CHAR16 C) { return C >= 1 && C <= 32; }

// The markup at P up to and including its 'm' (to the end without one), as
// StripColorEscapes drops it, so the drawn characters match the plain text;
// 0 when none starts there.
UINTN MarkupLength(const CHAR16 *P, const CHAR16 *End) {
  const UINTN left = (UINTN)(End - P);
  const BOOLEAN esc = left >= 2 && P[0] == 0x1B && P[1] == u'[';
  const BOOLEAN literal = left >= 5 && P[0] == u'\\' && P[1] == u'x' && P[2] == u'1' && P[3] == u'b' && P[4] == u'[';
  if (!esc && !literal) return 0;
  UINTN n = 0;
  while (n < left && P[n] != 0 && P[n] != u'm') ++n;
  return n < left && P[n] == u'm' ? n + 1 : n;
}

// Reads the markup at P: TRUE with a colour when its second field is given.
BOOLEAN MarkupColorOf(const CHAR16 *P, UINTN Length, UINT32 *Color) {
  UINTN at = P[0] == 0x1B ? 2 : 5;  // past the introducer
  if (at >= Length || P[at] == u'm') return FALSE;
  UINT32 field = 0, value = 0;
  for (; at < Length && P[at] != u'm'; ++at) {
    if (P[at] == u';') {
      if (field == 1) {
        *Color = MarkupColor(value);
        return TRUE;
      }
      ++field;
      value = 0;
    } else if (P[at] >= u'0' && P[at] <= u'9') {
      if (value < 100000) value = value * 10 + (UINT32)(P[at] - u'0');
    }
  }
  return FALSE;
}

UINT64 LineOf(const CTextLayout *L, const CHAR16 *Start, UINT64 Length) {
  const float width = L->Rect.Right - L->Rect.Left;
  if (L->WrapMode == TEXT_WRAP_ONE_LINE_ANYWHERE || L->WrapMode == TEXT_WRAP_LINES_ANYWHERE)
    return BreakTextAnywhere(Start, Start + Length, *L->Paint, width);
  return BreakTextAtSpaces(Start, Start + Length, *L->Paint, width);
}

INT32 WidthOf(const CTextLayout *L, UINT64 From, UINT64 Count) {
  return MeasureText(L->Plain + From, L->Plain + From + Count, *L->Paint);
}

}  // namespace

UINT32 MarkupColor(UINT32 Code) { return Code >= 30 && Code <= 45 ? kMarkupColors[Code - 30] : 0xFF000000; }

CTextLayout::~CTextLayout() { HeapFree(Plain); }

VOID TextLayoutSetText(CTextLayout *Layout, const CHAR16 *Text, UINT64 Length, const GfxPaint *Paint) {
  Layout->Source = Text;
  Layout->SourceLength = Length;
  Layout->Paint = Paint;
  HeapFree(Layout->Plain);
  Layout->Plain = nullptr;
  Layout->PlainLength = 0;
  if (Text == nullptr) return;
  // A terminated copy of the given units, stripped of its markup.
  CHAR16 *copy = static_cast<CHAR16 *>(HeapAllocArray(Length + 1, sizeof(CHAR16)));
  if (copy == nullptr) return;
  CopyBytes(copy, Text, Length * sizeof(CHAR16));
  copy[Length] = 0;
  CHAR16 *stripped = StripColorEscapes(copy);
  HeapFree(copy);
  if (stripped == nullptr) return;
  const UINTN plain = StrLength(stripped);
  Layout->Plain = static_cast<CHAR16 *>(HeapAllocArray(plain + 1, sizeof(CHAR16)));
  if (Layout->Plain != nullptr) {
    CopyBytes(Layout->Plain, stripped, (plain + 1) * sizeof(CHAR16));
    Layout->PlainLength = plain;
  }
  FreeAndClear(&stripped);
}

float TextLineHeight(const CTextLayout *Layout) {
  return Layout->Paint != nullptr ? Layout->Paint->TextSize * Layout->LineSpacing + Layout->ExtraSpacing : 0.0f;
}

INT32 MeasureText(const CHAR16 *Start, const CHAR16 *End, const GfxPaint &Paint) {
  INT64 sum = 0;
  INT32 rsb = 0;
  for (const CHAR16 *p = Start; p < End;) {
    UINT32 units = 1;
    sum += GlyphWidth(Paint, CodePointAt(p, End, &units), &rsb);
    p += units;
  }
  return (INT32)(sum / 65536);
}

UINT64 BreakTextAnywhere(const CHAR16 *Start, const CHAR16 *End, const GfxPaint &Paint, float Width) {
  const INT64 limit = (INT64)(Width * 65536.0f);
  INT64 sum = 0;
  INT32 rsb = 0;
  for (const CHAR16 *p = Start; p < End;) {
    UINT32 units = 1;
    sum += GlyphWidth(Paint, CodePointAt(p, End, &units), &rsb);
    p += units;
    if (sum >= limit) return (UINT64)(p - Start);
  }
  return (UINT64)(End - Start);
}

UINT64 BreakTextAtSpaces(const CHAR16 *Start, const CHAR16 *End, const GfxPaint &Paint, float Width) {
  UINT64 limit = 0;
  while (Start + limit < End && Start[limit] != u'\n' && Start[limit] != 0) ++limit;
  if (Start + limit < End) ++limit;  // the line feed or the terminating zero
  const INT64 widthLimit = (INT64)(Width * 65536.0f);
  INT64 sum = 0;
  INT32 rsb = 0;
  const CHAR16 *word = Start;
  BOOLEAN afterSpace = FALSE;
  UINT64 result = (UINT64)(End - Start);
  for (const CHAR16 *p = Start; p < End;) {
    if (!IsSpace(*p) && afterSpace) word = p;
    afterSpace = IsSpace(*p);
    UINT32 units = 1;
    sum += GlyphWidth(Paint, CodePointAt(p, End, &units), &rsb);
    if (sum > widthLimit) {
      if (IsSpace(*p)) {
        const CHAR16 *q = p;
        while (q < End && IsSpace(*q)) ++q;
        result = (UINT64)(q - Start);
      } else if (word > Start) {
        result = (UINT64)(word - Start);
      } else {
        result = p > Start ? (UINT64)(p - Start) : units;  // at least one character
      }
      break;
    }
    p += units;
  }
  return result < limit ? result : limit;
}

UINT32 CountTextLines(const CTextLayout *Layout) {
  if (Layout->Rect.Right - Layout->Rect.Left <= 0 || Layout->Paint == nullptr) return 0;
  // A one-line mode draws its first line only: the block is one line high
  // however wide the text is.
  if (Layout->WrapMode == TEXT_WRAP_ONE_LINE_AT_SPACE || Layout->WrapMode == TEXT_WRAP_ONE_LINE_ANYWHERE) return 1;
  const float width = Layout->Rect.Right - Layout->Rect.Left;
  UINT32 lines = 0;
  for (UINT64 at = 0; at < Layout->PlainLength;) {
    const CHAR16 *s = Layout->Plain + at, *e = Layout->Plain + Layout->PlainLength;
    UINT64 n = Layout->WrapMode == TEXT_WRAP_LINES_ANYWHERE ? BreakTextAnywhere(s, e, *Layout->Paint, width)
                                                            : BreakTextAtSpaces(s, e, *Layout->Paint, width);
    if (n == 0) n = 1;
    at += n;
    ++lines;
  }
  return lines > 0 ? lines : 1;
}

float TextBlockHeight(const CTextLayout *Layout) { return (float)CountTextLines(Layout) * TextLineHeight(Layout); }

VOID DrawTextBlock(CTextLayout *Layout, GfxCanvas *Canvas, const CHAR16 *Text, UINT64 Length, const GfxPaint &PaintIn) {
  const float width = Layout->Rect.Right - Layout->Rect.Left;
  if (width <= 0 || Length == 0 || Text == nullptr || Canvas == nullptr) return;
  GfxPaint paint = PaintIn;
  const GfxPaint *savedPaint = Layout->Paint;
  Layout->Paint = &paint;
  GfxFontMetrics metrics = {0, 0, 0};
  (VOID)GfxGetFontMetrics(paint, &metrics);  // without metrics the lines sit on the top edge
  const float lineHeight = TextLineHeight(Layout);
  // Drawn from a copy: tabs, carriage returns and closing line feeds become spaces.
  CHAR16 *draw = static_cast<CHAR16 *>(HeapAllocArray(Length + 1, sizeof(CHAR16)));
  if (draw == nullptr) {
    Layout->Paint = savedPaint;
    return;
  }
  CopyBytes(draw, Text, Length * sizeof(CHAR16));
  draw[Length] = 0;

  const float offsetX = paint.TextAlign == GfxAlignCenter ? width * 0.5f : paint.TextAlign == GfxAlignRight ? width : 0.0f;
  float blockHeight = lineHeight;
  if (Layout->WrapMode == TEXT_WRAP_LINES_AT_SPACES && Layout->VerticalMode != TEXT_VERTICAL_TOP) {
    UINT32 lines = 0;
    for (UINT64 at = 0; at < Length; ++lines) {
      UINT64 n = BreakTextAtSpaces(draw + at, draw + Length, paint, width);
      at += n > 0 ? n : 1;
    }
    blockHeight = (float)lines * lineHeight;
  }
  const float free = Layout->Rect.Bottom - Layout->Rect.Top - blockHeight;
  const float offsetY = Layout->VerticalMode == TEXT_VERTICAL_BOTTOM ? free : Layout->VerticalMode == TEXT_VERTICAL_CENTRE ? free * 0.5f : 0.0f;
  float baseline = Layout->Rect.Top + offsetY - metrics.Ascent;
  const CHAR16 *source = Layout->Source;
  const CHAR16 *sourceEnd = source != nullptr ? source + Layout->SourceLength : nullptr;
  UINT64 start = 0;
  UINT32 line = 0;
  BOOLEAN caretDrawn = FALSE;
  Layout->LineCount = 0;
  const BOOLEAN records = Layout->WrapMode == TEXT_WRAP_ONE_LINE_AT_SPACE || Layout->WrapMode == TEXT_WRAP_LINES_AT_SPACES;
  while (start < Length) {
    UINT64 count = LineOf(Layout, draw + start, Length - start);
    if (count == 0) count = 1;
    if (records && line < TEXT_LAYOUT_MAX_LINES) {
      UINT64 end = start + count;
      const CHAR16 last = Text[end - 1];
      if (last == u'\n' || (last == u' ' && end < Length)) --end;
      Layout->Baselines[line] = baseline >= -2147483648.0f && baseline < 2147483648.0f ? (float)(INT32)baseline : -2147483648.0f;
      Layout->LineStarts[line] = start;
      Layout->LineEnds[line] = end;
      Layout->LineCount = (UINT16)line;
    }
    float x = Layout->Rect.Left + offsetX;
    const float lineX = x;
    for (UINT64 i = start; i < start + count; ++i) {
      if (draw[i] == u'\t' || draw[i] == u'\r' || (draw[i] == u'\n' && i + 1 == start + count)) draw[i] = u' ';
    }
    if (baseline + metrics.Descent + metrics.Leading > 0) {
      for (UINT64 i = start; i < start + count;) {
        // The markup in the source in front of this character.
        while (source != nullptr && source < sourceEnd) {
          const UINTN skip = MarkupLength(source, sourceEnd);
          if (skip == 0) break;
          UINT32 colour = 0;
          if (MarkupColorOf(source, skip, &colour)) paint.Color = colour;
          source += skip;
        }
        UINT32 units = 1;
        const UINT32 cp = CodePointAt(draw + i, draw + start + count, &units);
        if (cp != u' ') Canvas->PaintCodePoint(cp, x, baseline, paint);
        x += (float)MeasureText(draw + i, draw + i + units, paint);
        if (source != nullptr) source = source + units <= sourceEnd ? source + units : sourceEnd;
        i += units;
      }
    } else if (source != nullptr) {
      // A line above the canvas: its source characters are passed all the same.
      for (UINT64 i = 0; i < count && source < sourceEnd; ++i) {
        source += MarkupLength(source, sourceEnd);
        if (source < sourceEnd) ++source;
      }
    }
    if (Layout->CaretVisible && !caretDrawn && start + count >= Layout->CaretIndex) {
      INT32 caretX = (INT32)lineX + MeasureText(draw + start, draw + (Layout->CaretIndex > start ? Layout->CaretIndex : start), paint);
      float caretBaseline = baseline;
      if (records && line < TEXT_LAYOUT_MAX_LINES && Layout->CaretIndex == Layout->LineEnds[line] + 1 && Layout->CaretIndex > 0 &&
          (Text[Layout->CaretIndex - 1] == u'\n' || Text[Layout->CaretIndex - 1] == u' ')) {
        caretX = (INT32)lineX;
        caretBaseline += lineHeight;
      }
      GfxPaint caret = paint;
      caret.Style = GfxStyleStroke;
      caret.StrokeWidth = 0;
      Canvas->PaintLine((float)caretX, caretBaseline, (float)caretX, caretBaseline - 16, caret);
      caretDrawn = TRUE;
    }
    if (Layout->WrapMode == TEXT_WRAP_ONE_LINE_AT_SPACE || Layout->WrapMode == TEXT_WRAP_ONE_LINE_ANYWHERE) break;
    start += count;
    // The next line must begin inside the rectangle.
    if (start >= Length || baseline + lineHeight + metrics.Ascent >= Layout->Rect.Bottom) break;
    baseline += lineHeight;
    ++line;
  }
  if (records && Length > 0 && Text[Length - 1] == u'\n' && start >= Length && line + 1 < TEXT_LAYOUT_MAX_LINES) {
    ++line;
    Layout->Baselines[line] = (float)(INT32)(baseline + lineHeight);
    Layout->LineStarts[line] = Layout->LineEnds[line] = Length;
    Layout->LineCount = (UINT16)line;
  }
  HeapFree(draw);
  Layout->Paint = savedPaint;
}

UINT64 FindCaretOnLine(const CTextLayout *Layout, UINT32 Direction, UINT32 Line, INT32 X) {
  if (Line >= TEXT_LAYOUT_MAX_LINES || Layout->Plain == nullptr || Layout->Paint == nullptr) return 0;
  const UINT64 start = Layout->LineStarts[Line], end = Layout->LineEnds[Line];
  UINT64 count = 0;
  INT32 w = 0;
  while (start + count < end && (w = WidthOf(Layout, start, count)) < X) ++count;
  w = WidthOf(Layout, start, count);
  if (w == X) return start + count;
  const UINT64 position = start + count;
  const CHAR16 c = position < Layout->PlainLength ? Layout->Plain[position] : 0;
  if (c == u'\n' || c == 0 || Direction == CARET_UP) return position;
  if (Direction == CARET_DOWN) return position > 0 ? position - 1 : 0;
  return 0;
}

UINT64 CaretIndexFromX(const CTextLayout *Layout, UINT32 Line, INT32 X) {
  if (Layout->Plain == nullptr || Layout->Paint == nullptr || Line >= TEXT_LAYOUT_MAX_LINES) return 0;
  const UINT64 start = Layout->LineStarts[Line], end = Layout->LineEnds[Line];
  UINT64 count = 0;
  while (start + count < end && X > WidthOf(Layout, start, count)) ++count;
  const INT32 b = WidthOf(Layout, start, count);
  const INT32 d = count > 0 ? WidthOf(Layout, start, count - 1) : 0;
  if (count > 0 && b - X > X - d) return start + count - 1;
  return start + count;
}
