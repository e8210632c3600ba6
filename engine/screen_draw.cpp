// Drawing into the active screen image: strings with colour escapes, aligned
// strings, word wrapping, frames and filled boxes.
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/screen.h"
#include "engine/screen_internal.h"
#include "support/pool.h"

using namespace screen_detail;

const UINT8 EscapeForegroundCodes[8] = {30, 34, 32, 36, 31, 35, 33, 37};
const UINT8 EscapeBackgroundCodes[8] = {40, 44, 42, 46, 41, 45, 43, 47};

namespace {

constexpr CHAR16 ESC = 0x1B;
constexpr UINTN ESCAPE_MAX_BODY = 8;  // characters between '[' and 'm'
constexpr UINT8 BRIGHT_WHITE_ON_BLACK = 0x0F;

constexpr CHAR16 BOX_HORIZONTAL = 0x2500;
constexpr CHAR16 BOX_VERTICAL = 0x2502;
constexpr CHAR16 BOX_DOWN_RIGHT = 0x250C;
constexpr CHAR16 BOX_DOWN_LEFT = 0x2510;
constexpr CHAR16 BOX_UP_RIGHT = 0x2514;
constexpr CHAR16 BOX_UP_LEFT = 0x2518;

UINT8 TableIndex(const UINT8 table[8], INT32 code) {
  for (UINT8 i = 0; i < 8; ++i)
    if (table[i] == code) return i;
  return 0;
}

// Stores a character with attribute 0 (keeping the cell's attribute) when the
// cell lies on the screen.
VOID PutFrameChar(UINTN column, UINTN row, CHAR16 c) {
  if (ActiveScreenBuffer == nullptr || column >= Columns() || row >= Rows()) return;
  ActiveScreenBuffer->Characters[row * Columns() + column] = c;
}

BOOLEAN IsLineEnd(CHAR16 c) { return c == u'\r' || c == u'\n'; }

// Builds WrapText's output, either only counting (Out null) or writing.
class WrapEmitter {
 public:
  explicit WrapEmitter(CHAR16 *out) : out_(out) {}

  VOID EmitLine(const CHAR16 *text, UINTN count) {
    if (pending_[0] != 0 && ColorEscapeLength(text) == 0) {
      Put(pending_, StrLength(pending_));
    }
    Put(text, count);
    // The last colour of this line carries over to the next.
    for (UINTN at = count; at-- > 0;) {
      const UINTN length = ColorEscapeLength(&text[at]);
      if (length != 0 && at + length <= count) {
        for (UINTN i = 0; i < COLOR_ESCAPE_BUFFER_CHARS; ++i) pending_[i] = 0;
        CopyChars(pending_, &text[at], length);
        break;
      }
    }
    CHAR16 lf = u'\n';
    Put(&lf, 1);
    ++lines_;
  }

  UINTN Size() const { return size_; }
  UINTN Lines() const { return lines_; }

 private:
  VOID Put(const CHAR16 *text, UINTN count) {
    if (out_ != nullptr) CopyChars(out_ + size_, text, count);
    size_ += count;
  }

  CHAR16 *out_;
  UINTN size_ = 0;
  UINTN lines_ = 0;
  CHAR16 pending_[COLOR_ESCAPE_BUFFER_CHARS] = {};
};

// Cuts one input line (no CR or LF inside) into output lines of Width cells.
VOID WrapLine(WrapEmitter &emit, const CHAR16 *line, UINTN length, UINTN width, CHAR16 *scratch) {
  while (TRUE) {
    CopyChars(scratch, line, length);
    scratch[length] = 0;
    if (DisplayCells(scratch) <= width) {
      emit.EmitLine(line, length);
      return;
    }
    UINTN fit = CharsInWidth(scratch, width);
    if (fit == 0) fit = 1;  // a line always takes at least one character
    if (fit > length) fit = length;
    UINTN cut = fit;
    UINTN skip = 0;
    for (UINTN i = fit - 1; i >= 1; --i) {
      if (line[i] == u' ') {
        cut = i;
        skip = 1;
        break;
      }
    }
    emit.EmitLine(line, cut);
    line += cut + skip;
    length -= cut + skip;
    if (length == 0) return;  // nothing behind the break
  }
}

VOID WrapAll(WrapEmitter &emit, const CHAR16 *text, UINTN width, CHAR16 *scratch) {
  const CHAR16 *p = text;
  while (*p != 0) {
    const CHAR16 *start = p;
    while (*p != 0 && !IsLineEnd(*p)) ++p;
    WrapLine(emit, start, UINTN(p - start), width, scratch);
    // CR LF, a lone CR and a lone LF each end the line.
    if (*p == u'\r') {
      ++p;
      if (*p == u'\n') ++p;
    } else if (*p == u'\n') {
      ++p;
    }
  }
}

}  // namespace

namespace screen_detail {

UINTN DisplayCells(const CHAR16 *String) { return GetStringDisplayWidth(String) / DISPLAY_WIDTH_UNIT; }

ColorEscape ParseColorEscape(const CHAR16 *Text) {
  ColorEscape none = {0, -1, -1, -1};
  if (Text == nullptr || Text[0] != ESC || Text[1] != u'[') return none;
  INT32 fields[ESCAPE_MAX_BODY + 1];
  UINTN count = 0;
  INT32 value = -1;
  UINTN i = 2;
  for (; i < 2 + ESCAPE_MAX_BODY + 1; ++i) {
    const CHAR16 c = Text[i];
    if (c == u'm') break;
    if (c == u';') {
      fields[count++] = value;
      value = -1;
    } else if (c >= u'0' && c <= u'9') {
      value = (value < 0 ? 0 : value * 10) + INT32(c - u'0');
    } else {
      return none;  // not a sequence: shown as text
    }
  }
  if (Text[i] != u'm' || i - 2 > ESCAPE_MAX_BODY) return none;
  fields[count++] = value;
  ColorEscape escape = {i + 1, -1, -1, -1};
  escape.Background = fields[count - 1];
  if (count >= 2) escape.Intensity = fields[0];
  if (count >= 3) escape.Foreground = fields[1];
  return escape;
}

UINT8 ApplyColorEscape(UINT8 Base, const ColorEscape &Escape) {
  UINT8 attribute = Base;
  if (Escape.Background >= 0) attribute = UINT8((attribute & ~0x70) | (TableIndex(EscapeBackgroundCodes, Escape.Background) << 4));
  if (Escape.Foreground >= 0) attribute = UINT8((attribute & ~0x07) | TableIndex(EscapeForegroundCodes, Escape.Foreground));
  if (Escape.Intensity >= 0) attribute = UINT8((attribute & ~0x08) | ((Escape.Intensity & 1) << 3));
  return attribute;
}

}  // namespace screen_detail

UINTN ColorEscapeLength(const CHAR16 *Text) { return ParseColorEscape(Text).Length; }

VOID GetLastColorEscape(const CHAR16 *String, CHAR16 Buffer[COLOR_ESCAPE_BUFFER_CHARS]) {
  if (String == nullptr || Buffer == nullptr) return;
  const CHAR16 *found = nullptr;
  UINTN foundLength = 0;
  for (const CHAR16 *p = String; *p != 0; ++p) {
    const UINTN length = ColorEscapeLength(p);
    if (length != 0) {
      found = p;
      foundLength = length;
      p += length - 1;
    }
  }
  if (found == nullptr) return;
  for (UINTN i = 0; i < COLOR_ESCAPE_BUFFER_CHARS; ++i) Buffer[i] = 0;
  CopyChars(Buffer, found, foundLength);
}

VOID DrawString(UINTN Column, UINTN Row, const CHAR16 *String, UINT8 Attribute) {
  if (ActiveScreenBuffer == nullptr || String == nullptr || String[0] == 0 || Row >= Rows()) return;
  const UINTN width = DisplayCells(String);
  if (width == 0) return;
  const UINTN total = CellCount();
  if (Column >= total) return;
  UINTN cell = Row * Columns() + Column;
  if (Attribute != 0) {
    for (UINTN i = 0; i < width && cell + i < total; ++i) ActiveScreenBuffer->Attributes[cell + i] = Attribute;
  }
  UINT8 current = Attribute;
  for (const CHAR16 *p = String; *p != 0;) {
    const CHAR16 c = *p;
    if (c == HII_NARROW_MARKER || c == HII_WIDE_MARKER) {
      ++p;
      continue;
    }
    const ColorEscape escape = ParseColorEscape(p);
    if (escape.Length != 0) {
      current = ApplyColorEscape(Attribute, escape);
      p += escape.Length;
      continue;
    }
    if (cell >= total) break;
    ActiveScreenBuffer->Characters[cell] = c;
    if (current != 0) ActiveScreenBuffer->Attributes[cell] = current;
    cell += IsWideChar(c) ? 2 : 1;
    ++p;
  }
}

VOID DrawStringAligned(UINTN Left, UINTN Right, UINTN Row, UINTN Alignment, const CHAR16 *String, UINT8 Attribute) {
  if (String == nullptr) return;
  const UINTN width = DisplayCells(String);
  if (width == 0) return;
  CHAR16 *copy = StrDuplicate(String);
  if (copy == nullptr) return;
  UINTN start = Left;
  if (Alignment == ALIGN_RIGHT) {
    if (width < Right && Right - width >= Left) start = Right - width;
  } else if (Alignment == ALIGN_CENTER) {
    const UINTN span = Right > Left ? Right - Left : 0;
    if (width < span) {
      start = Left + (span - width) / 2;
    } else if (span < StrLength(copy)) {
      copy[span] = 0;
    }
  }
  DrawString(start, Row, copy, Attribute);
  FreeAndClear(&copy);
}

CHAR16 *WrapText(const CHAR16 *String, UINTN Width, UINTN *LineCount) {
  if (LineCount != nullptr) *LineCount = 0;
  if (String == nullptr) return nullptr;
  CHAR16 *scratch = static_cast<CHAR16 *>(AllocPool((StrLength(String) + 1) * sizeof(CHAR16)));
  if (scratch == nullptr) return nullptr;
  // First measure, then write into a buffer of exactly that size.
  WrapEmitter measure(nullptr);
  WrapAll(measure, String, Width, scratch);
  CHAR16 *result = static_cast<CHAR16 *>(AllocPool((measure.Size() + 1) * sizeof(CHAR16)));
  if (result != nullptr) {
    WrapEmitter write(result);
    WrapAll(write, String, Width, scratch);
    result[write.Size()] = 0;
    if (LineCount != nullptr) *LineCount = write.Lines();
  }
  FreeAndClear(&scratch);
  return result;
}

VOID DrawLines(UINTN Column, UINTN Row, UINTN Width, UINTN MaxLines, const CHAR16 *String, UINT8 Attribute) {
  UINTN lines = 0;
  CHAR16 *wrapped = WrapText(String, Width, &lines);
  if (wrapped == nullptr) return;
  CHAR16 *line = wrapped;
  for (UINTN i = 0; i < lines && i < MaxLines; ++i) {
    CHAR16 *end = line;
    while (*end != 0 && *end != u'\n') ++end;
    const BOOLEAN more = *end != 0;
    *end = 0;
    DrawString(Column, Row + i, line, Attribute);
    if (!more) break;
    line = end + 1;
  }
  FreeAndClear(&wrapped);
}

VOID PutCharacter(CHAR16 Character, UINTN Cell) {
  if (ActiveScreenBuffer == nullptr || Cell >= CellCount()) return;
  ActiveScreenBuffer->Characters[Cell] = Character;
  ActiveScreenBuffer->Attributes[Cell] = BRIGHT_WHITE_ON_BLACK;
}

VOID DrawBoxFrame(UINTN Column, UINTN Row, UINTN Width, UINTN Height) {
  if (Width < 2 || Height == 0 || Column >= Columns() || Row >= Rows()) return;
  // Nothing beyond the screen is drawn; clip the sizes so that no sum wraps.
  if (Width > Columns()) Width = Columns() + 1;
  if (Height > Rows()) Height = Rows() + 1;
  const UINTN right = Column + Width - 1;
  const UINTN bottom = Row + Height - 1;
  PutFrameChar(Column, Row, BOX_DOWN_RIGHT);
  PutFrameChar(Column, bottom, BOX_UP_RIGHT);
  for (UINTN c = Column + 1; c < right; ++c) {
    PutFrameChar(c, Row, BOX_HORIZONTAL);
    PutFrameChar(c, bottom, BOX_HORIZONTAL);
  }
  PutFrameChar(right, Row, BOX_DOWN_LEFT);
  PutFrameChar(right, bottom, BOX_UP_LEFT);
  for (UINTN r = Row + 1; r < bottom; ++r) {
    PutFrameChar(Column, r, BOX_VERTICAL);
    PutFrameChar(right, r, BOX_VERTICAL);
  }
}

VOID DrawPopupBox(UINTN Column, UINTN Row, UINTN Width, UINTN Height, UINT8 Attribute, BOOLEAN Frame, BOOLEAN Shadow) {
  // A box placed off the screen (a position that wrapped below zero) casts
  // no shadow onto it either.
  if (Shadow && Column + 2 > Column && Row + 1 > Row) FillRectangle(Column + 2, Row + 1, Width, Height, 0);
  FillRectangle(Column, Row, Width, Height, Attribute);
  if (Frame && Width != 0) DrawBoxFrame(Column, Row, Width, Height);
}

VOID FillRectangle(UINTN Column, UINTN Row, UINTN Width, UINTN Height, UINT8 Attribute) {
  if (ActiveScreenBuffer == nullptr || ShadowScreenBuffer == nullptr) return;
  const UINTN rows = Rows();
  const UINTN cols = Columns();
  // The last row and the last column of the screen are never filled.
  if (Row >= rows - 1 || Column >= cols - 1) return;
  const UINTN bottom = Height < rows - 1 - Row ? Row + Height : rows - 1;
  if (Width > cols - 1 - Column) Width = cols - 1 - Column;
  for (UINTN r = Row; r < bottom; ++r) {
    const UINTN base = r * cols;
    // No half of a wide character may stay beside the rectangle.
    if (Column != 0 && IsWideChar(ShadowScreenBuffer->Characters[base + Column - 1])) {
      ActiveScreenBuffer->Characters[base + Column - 1] = u' ';
    }
    for (UINTN c = Column; c < Column + Width; ++c) {
      ActiveScreenBuffer->Characters[base + c] = u' ';
      ActiveScreenBuffer->Attributes[base + c] = Attribute;
    }
  }
}
