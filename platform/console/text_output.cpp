/*
 * Emulates a firmware text console in memory. Callers come in through the protocol's function
 * pointers, each of which finds the bound TextOutput and calls the service of the same name. A
 * service takes a snapshot with Begin, changes the mode record or the grid, and ends in Log, which
 * stores the call with its status and tells the listener. Put writes to the grid straight from the
 * cursor in mode_, so whatever moves the cursor must keep it inside columns_ by rows_.
 */
#include "platform/console/text_output.h"

#include "platform/runtime/text_codec.h"
#include "uefi/protocols/simple_text_in.h"

namespace host {

namespace {

using Self = BoundProtocol<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, TextOutput>;
using P = EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL;

EFI_STATUS EFIAPI ResetFn(P *This, BOOLEAN ext) { return Self::From(This).Reset(ext); }
EFI_STATUS EFIAPI OutputStringFn(P *This, const CHAR16 *s) { return Self::From(This).OutputString(s); }
EFI_STATUS EFIAPI TestStringFn(P *This, const CHAR16 *s) { return Self::From(This).TestString(s); }
EFI_STATUS EFIAPI QueryModeFn(P *This, UINTN m, UINTN *c, UINTN *r) { return Self::From(This).QueryMode(m, c, r); }
EFI_STATUS EFIAPI SetModeFn(P *This, UINTN m) { return Self::From(This).SetMode(m); }
EFI_STATUS EFIAPI SetAttributeFn(P *This, UINTN a) { return Self::From(This).SetAttribute(a); }
EFI_STATUS EFIAPI ClearScreenFn(P *This) { return Self::From(This).ClearScreen(); }
EFI_STATUS EFIAPI SetCursorPositionFn(P *This, UINTN c, UINTN r) { return Self::From(This).SetCursorPosition(c, r); }
EFI_STATUS EFIAPI EnableCursorFn(P *This, BOOLEAN v) { return Self::From(This).EnableCursor(v); }

constexpr UINTN kDefaultAttribute = EFI_TEXT_ATTR(EFI_LIGHTGRAY, EFI_BLACK);

}  // namespace

TextOutput::TextOutput() {
  bound_.owner = this;
  // The initializers fill the protocol in member order, so they must follow its declaration. The
  // last one hands callers the address of mode_, so the cursor and attribute they read there are
  // the live ones.
  bound_.proto = {ResetFn, OutputStringFn, TestStringFn, QueryModeFn, SetModeFn, SetAttributeFn, ClearScreenFn,
                  SetCursorPositionFn, EnableCursorFn, &mode_};
  // Set before SetModes, because the Clear it leads to paints the blank cells in this attribute.
  mode_.Attribute = static_cast<INT32>(kDefaultAttribute);
  mode_.CursorVisible = TRUE;
  SetModes({{80, 25}, {80, 50}, {100, 31}});
}

EFI_STATUS TextOutput::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  return install_.Install(bs, handle, {{&EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL_GUID, Protocol()}});
}

void TextOutput::SetModes(std::vector<TextMode> modes) {
  if (modes.empty()) throw std::invalid_argument("a text console needs at least one mode");
  modes_ = std::move(modes);
  mode_.MaxMode = static_cast<INT32>(modes_.size());
  if (ApplyMode(0) != EFI_SUCCESS) throw std::invalid_argument("text mode 0 must be usable");
}

const TextCell &TextOutput::Cell(UINTN column, UINTN row) const {
  if (column >= columns_ || row >= rows_) throw std::out_of_range("text cell outside the grid");
  return grid_[row * columns_ + column];
}

std::string TextOutput::RowText(UINTN row, bool trim_right) const {
  std::u16string text;
  for (UINTN c = 0; c < columns_; ++c) {
    const TextCell &cell = Cell(c, row);
    if (cell.kind == TextCell::kWideTail) {
      // The tail belongs to the glyph already added, so it gives no character of its own. If a
      // narrow character has since overwritten the left half, the tail stands alone and reads as a
      // blank.
      if (c > 0 && Cell(c - 1, row).kind == TextCell::kWide) continue;
      text += u' ';
    } else {
      text += cell.ch;
    }
  }
  if (trim_right)
    while (!text.empty() && text.back() == u' ') text.pop_back();
  return Utf16ToUtf8(text);
}

std::string TextOutput::ScreenText(bool trim_right) const {
  std::string out;
  for (UINTN r = 0; r < rows_; ++r) out += RowText(r, trim_right) + "\n";
  return out;
}

size_t TextOutput::CountCalls(TextOutputCall::Kind kind) const {
  size_t n = 0;
  for (const auto &c : calls_) n += c.kind == kind;
  return n;
}

TextOutputCall TextOutput::Begin(TextOutputCall::Kind kind) const {
  TextOutputCall call{kind};
  call.column = mode_.CursorColumn;
  call.row = mode_.CursorRow;
  call.attribute = mode_.Attribute;
  return call;
}

EFI_STATUS TextOutput::Log(TextOutputCall call, EFI_STATUS status) {
  call.status = status;
  // A full log drops to half the limit instead of losing one entry per call, so moving the
  // vector's contents down stays rare. With a limit of 100 and 100 calls held, 50 are erased and
  // the new one makes 51.
  if (call_limit_ != 0 && calls_.size() >= call_limit_)
    calls_.erase(calls_.begin(), calls_.begin() + static_cast<std::ptrdiff_t>(calls_.size() - call_limit_ / 2));
  calls_.push_back(std::move(call));
  // The listener gets a reference into calls_, which holds only until the log next changes.
  if (listener_) listener_(calls_.back());
  return status;
}

EFI_STATUS TextOutput::ApplyMode(UINTN mode) {
  // Checked before any member changes, so a refused mode leaves the grid, the cursor and the
  // current mode as they were.
  if (mode >= modes_.size() || EFI_ERROR(modes_[mode].query_status)) return EFI_UNSUPPORTED;
  columns_ = modes_[mode].columns;
  rows_ = modes_[mode].rows;
  mode_.Mode = static_cast<INT32>(mode);
  Clear();
  return EFI_SUCCESS;
}

void TextOutput::Clear() {
  TextCell blank;
  blank.attribute = static_cast<uint8_t>(mode_.Attribute);
  grid_.assign(columns_ * rows_, blank);
  mode_.CursorColumn = 0;
  mode_.CursorRow = 0;
}

// Leaves the column alone; text that wants the start of the line sends a carriage return as well.
void TextOutput::LineFeed() {
  if (static_cast<UINTN>(mode_.CursorRow) + 1 < rows_) {
    ++mode_.CursorRow;
    return;
  }
  // Scroll: every row moves up one, the new last row is blank in the current attribute.
  grid_.erase(grid_.begin(), grid_.begin() + static_cast<std::ptrdiff_t>(columns_));
  TextCell blank;
  blank.attribute = static_cast<uint8_t>(mode_.Attribute);
  grid_.insert(grid_.end(), columns_, blank);
  ++scrolls_;
}

void TextOutput::Put(CHAR16 ch, bool wide) {
  const UINTN width = wide ? 2 : 1;
  if (width > columns_) return;
  // Only a wide glyph can need this wrap, since the one after the write already keeps the cursor
  // short of the right edge. In column 79 of 80 it gives 79 + 2 = 81, so the glyph moves to the
  // next line and the last cell keeps its old content.
  if (static_cast<UINTN>(mode_.CursorColumn) + width > columns_) {
    mode_.CursorColumn = 0;
    LineFeed();
  }
  const auto attr = static_cast<uint8_t>(mode_.Attribute);
  UINTN col = static_cast<UINTN>(mode_.CursorColumn), row = static_cast<UINTN>(mode_.CursorRow);
  At(col, row) = {ch, attr, wide ? TextCell::kWide : TextCell::kNarrow};
  if (wide) At(col + 1, row) = {u' ', attr, TextCell::kWideTail};
  mode_.CursorColumn += static_cast<INT32>(width);
  if (static_cast<UINTN>(mode_.CursorColumn) >= columns_) {
    mode_.CursorColumn = 0;
    LineFeed();
  }
}

EFI_STATUS TextOutput::Reset(BOOLEAN extended_verification) {
  TextOutputCall call = Begin(TextOutputCall::kReset);
  call.arg0 = extended_verification;
  mode_.Attribute = static_cast<INT32>(kDefaultAttribute);
  wide_ = false;
  return Log(std::move(call), ApplyMode(0));
}

EFI_STATUS TextOutput::OutputString(const CHAR16 *text) {
  TextOutputCall call = Begin(TextOutputCall::kOutputString);
  if (text == nullptr) return Log(std::move(call), EFI_INVALID_PARAMETER);
  call.text = FromChar16(text);
  for (CHAR16 ch : call.text) {
    switch (ch) {
      // wide_ is a member, so the switch outlives the string: the next OutputString starts in the
      // same width until NARROW_CHAR or Reset.
      case WIDE_CHAR:
        wide_ = true;
        break;
      case NARROW_CHAR:
        wide_ = false;
        break;
      case CHAR_CARRIAGE_RETURN:
        mode_.CursorColumn = 0;
        break;
      case CHAR_LINEFEED:
        LineFeed();
        break;
      case CHAR_BACKSPACE:
        // Stops at column 0 without going back to the row above, and does not erase the character
        // it lands on.
        if (mode_.CursorColumn > 0) --mode_.CursorColumn;
        break;
      default:
        Put(ch, wide_);
        break;
    }
  }
  return Log(std::move(call), EFI_SUCCESS);
}

EFI_STATUS TextOutput::TestString(const CHAR16 *text) {
  TextOutputCall call = Begin(TextOutputCall::kTestString);
  if (text == nullptr) return Log(std::move(call), EFI_INVALID_PARAMETER);
  call.text = FromChar16(text);
  return Log(std::move(call), EFI_SUCCESS);
}

EFI_STATUS TextOutput::QueryMode(UINTN mode, UINTN *columns, UINTN *rows) {
  TextOutputCall call = Begin(TextOutputCall::kQueryMode);
  call.arg0 = mode;
  if (columns == nullptr || rows == nullptr) return Log(std::move(call), EFI_INVALID_PARAMETER);
  if (mode >= modes_.size()) return Log(std::move(call), EFI_UNSUPPORTED);
  if (EFI_ERROR(modes_[mode].query_status)) return Log(std::move(call), modes_[mode].query_status);
  *columns = modes_[mode].columns;
  *rows = modes_[mode].rows;
  return Log(std::move(call), EFI_SUCCESS);
}

EFI_STATUS TextOutput::SetMode(UINTN mode) {
  TextOutputCall call = Begin(TextOutputCall::kSetMode);
  call.arg0 = mode;
  return Log(std::move(call), ApplyMode(mode));
}

EFI_STATUS TextOutput::SetAttribute(UINTN attribute) {
  TextOutputCall call = Begin(TextOutputCall::kSetAttribute);
  call.arg0 = attribute;
  // Bits 0-3 foreground, 4-6 background; the rest is not an attribute.
  if ((attribute & ~static_cast<UINTN>(0x7F)) != 0) return Log(std::move(call), EFI_UNSUPPORTED);
  mode_.Attribute = static_cast<INT32>(attribute);
  return Log(std::move(call), EFI_SUCCESS);
}

EFI_STATUS TextOutput::ClearScreen() {
  TextOutputCall call = Begin(TextOutputCall::kClearScreen);
  Clear();
  return Log(std::move(call), EFI_SUCCESS);
}

EFI_STATUS TextOutput::SetCursorPosition(UINTN column, UINTN row) {
  TextOutputCall call = Begin(TextOutputCall::kSetCursorPosition);
  call.arg0 = column;
  call.arg1 = row;
  // Positions count from zero, so column 80 is refused in an 80-column mode. Put relies on this
  // check, as At has none.
  if (column >= columns_ || row >= rows_) return Log(std::move(call), EFI_UNSUPPORTED);
  mode_.CursorColumn = static_cast<INT32>(column);
  mode_.CursorRow = static_cast<INT32>(row);
  return Log(std::move(call), EFI_SUCCESS);
}

EFI_STATUS TextOutput::EnableCursor(BOOLEAN visible) {
  TextOutputCall call = Begin(TextOutputCall::kEnableCursor);
  call.arg0 = visible;
  mode_.CursorVisible = visible ? TRUE : FALSE;
  return Log(std::move(call), EFI_SUCCESS);
}

}  // namespace host
