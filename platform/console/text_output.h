// host::TextOutput: Simple Text Output into a character grid with attributes.
// It behaves like a firmware text console: CR, LF and BS move the cursor, a
// character written into the last column wraps the cursor to the next line,
// a line feed on the last row scrolls the grid up one row, WIDE_CHAR and
// NARROW_CHAR switch between one- and two-cell glyphs. Every call is logged
// with its arguments and the cursor and attribute it found.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/console/protocol_binding.h"
#include "uefi/protocols/simple_text_out.h"

namespace host {

struct TextMode {
  UINTN columns;
  UINTN rows;
  // What QueryMode answers for this mode; an error makes SetMode refuse it too.
  EFI_STATUS query_status = EFI_SUCCESS;
};

struct TextCell {
  enum Kind : uint8_t { kNarrow, kWide, kWideTail };  // kWideTail: right half of the wide glyph to its left
  CHAR16 ch = u' ';
  uint8_t attribute = 0;
  Kind kind = kNarrow;
};

struct TextOutputCall {
  enum Kind { kReset, kOutputString, kTestString, kQueryMode, kSetMode, kSetAttribute, kClearScreen,
              kSetCursorPosition, kEnableCursor };
  Kind kind;
  std::u16string text;  // OutputString and TestString
  UINTN arg0 = 0;       // mode, attribute, column, visible flag or extended verification
  UINTN arg1 = 0;       // row of SetCursorPosition
  INT32 column = 0;     // the cursor when the call came
  INT32 row = 0;
  INT32 attribute = 0;  // the attribute when the call came
  EFI_STATUS status = EFI_SUCCESS;
};

class TextOutput : public InstallableObject {
 public:
  // Modes 0: 80x25, 1: 80x50, 2: 100x31; mode 0 set, light grey on black.
  TextOutput();
  TextOutput(const TextOutput &) = delete;
  TextOutput &operator=(const TextOutput &) = delete;

  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *Protocol() { return &bound_.proto; }
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);

  // Replaces the mode table and sets mode 0 (cleared).
  void SetModes(std::vector<TextMode> modes);
  const std::vector<TextMode> &Modes() const { return modes_; }

  // The grid as a user sees it.
  UINTN Columns() const { return columns_; }
  UINTN Rows() const { return rows_; }
  const TextCell &Cell(UINTN column, UINTN row) const;
  CHAR16 CharAt(UINTN column, UINTN row) const { return Cell(column, row).ch; }
  uint8_t AttributeAt(UINTN column, UINTN row) const { return Cell(column, row).attribute; }
  // A row as UTF-8 (a wide glyph once), optionally without trailing blanks.
  std::string RowText(UINTN row, bool trim_right = false) const;
  // Every row, each followed by a line feed.
  std::string ScreenText(bool trim_right = true) const;
  const SIMPLE_TEXT_OUTPUT_MODE &ModeRecord() const { return mode_; }
  uint64_t ScrollCount() const { return scrolls_; }

  const std::vector<TextOutputCall> &Calls() const { return calls_; }
  size_t CountCalls(TextOutputCall::Kind kind) const;
  void ClearCalls() { calls_.clear(); }
  // Keeps at most the newest `limit` calls (0: all); a long-running board
  // keeps its memory bounded this way.
  void SetCallLogLimit(size_t limit) { call_limit_ = limit; }
  // Called after every call has taken effect (a graphics console draws the
  // grid from it); an empty function removes it.
  void SetCallListener(std::function<void(const TextOutputCall &)> listener) { listener_ = std::move(listener); }

  // The services.
  EFI_STATUS Reset(BOOLEAN extended_verification);
  EFI_STATUS OutputString(const CHAR16 *text);
  EFI_STATUS TestString(const CHAR16 *text);
  EFI_STATUS QueryMode(UINTN mode, UINTN *columns, UINTN *rows);
  EFI_STATUS SetMode(UINTN mode);
  EFI_STATUS SetAttribute(UINTN attribute);
  EFI_STATUS ClearScreen();
  EFI_STATUS SetCursorPosition(UINTN column, UINTN row);
  EFI_STATUS EnableCursor(BOOLEAN visible);

 private:
  TextOutputCall Begin(TextOutputCall::Kind kind) const;
  EFI_STATUS Log(TextOutputCall call, EFI_STATUS status);
  EFI_STATUS ApplyMode(UINTN mode);
  void Clear();
  void LineFeed();
  void Put(CHAR16 ch, bool wide);
  TextCell &At(UINTN column, UINTN row) { return grid_[row * columns_ + column]; }

  BoundProtocol<EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL, TextOutput> bound_;
  SIMPLE_TEXT_OUTPUT_MODE mode_{};
  std::vector<TextMode> modes_;
  UINTN columns_ = 0;
  UINTN rows_ = 0;
  std::vector<TextCell> grid_;
  bool wide_ = false;
  uint64_t scrolls_ = 0;
  std::vector<TextOutputCall> calls_;
  size_t call_limit_ = 0;
  std::function<void(const TextOutputCall &)> listener_;
};

}  // namespace host
