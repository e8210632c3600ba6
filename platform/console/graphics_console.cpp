#include "platform/console/graphics_console.h"

#include <algorithm>

namespace host {

namespace {

// Rows of the cell that the cursor bar covers.
constexpr UINT32 kCursorTop = 16, kCursorBottom = 18;

bool SameCell(const TextCell &a, const TextCell &b) { return a.ch == b.ch && a.attribute == b.attribute && a.kind == b.kind; }

}  // namespace

EFI_GRAPHICS_OUTPUT_BLT_PIXEL GraphicsConsole::Colour(unsigned efi_colour) {
  // The sixteen text colours of a PC display: black, blue, green, cyan, red,
  // magenta, brown, light grey, then their bright forms.
  static const uint32_t rgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                   0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
  uint32_t v = rgb[efi_colour & 0x0F];
  return {static_cast<UINT8>(v), static_cast<UINT8>(v >> 8), static_cast<UINT8>(v >> 16), 0};
}

GraphicsConsole::GraphicsConsole(TextOutput &text, GraphicsOutput &screen, const HiiFont &font, const ConsoleControl *control)
    : text_(text), screen_(screen), font_(font), control_(control) {
  graphics_mode_ = !Drawing();
  Place();
  text_.SetCallListener([this](const TextOutputCall &call) { OnCall(call); });
}

GraphicsConsole::~GraphicsConsole() { text_.SetCallListener({}); }

bool GraphicsConsole::Drawing() const { return control_ == nullptr || control_->Mode() == EfiConsoleControlScreenText; }

void GraphicsConsole::OnCall(const TextOutputCall &call) {
  if (!Drawing()) {
    graphics_mode_ = true;
    return;
  }
  bool whole = graphics_mode_;  // the screen showed graphics until now
  graphics_mode_ = false;
  switch (call.kind) {
    case TextOutputCall::kClearScreen:
    case TextOutputCall::kReset:
    case TextOutputCall::kSetMode: whole |= call.status == EFI_SUCCESS; break;
    default: break;
  }
  if (whole)
    Redraw();
  else
    Sync();
}

bool GraphicsConsole::Place() {
  if (screen_w_ == screen_.Width() && screen_h_ == screen_.Height() && columns_ == text_.Columns() && rows_ == text_.Rows()) return false;
  screen_w_ = screen_.Width();
  screen_h_ = screen_.Height();
  columns_ = text_.Columns();
  rows_ = text_.Rows();
  UINT64 grid_w = static_cast<UINT64>(columns_) * kCellWidth, grid_h = static_cast<UINT64>(rows_) * kCellHeight;
  origin_x_ = grid_w < screen_w_ ? static_cast<UINT32>((screen_w_ - grid_w) / 2) : 0;
  origin_y_ = grid_h < screen_h_ ? static_cast<UINT32>((screen_h_ - grid_h) / 2) : 0;
  drawn_.assign(columns_ * rows_, Drawn{});
  cursor_col_ = cursor_row_ = -1;
  return true;
}

void GraphicsConsole::Redraw() {
  Place();
  for (Drawn &d : drawn_) d.valid = false;
  cursor_col_ = cursor_row_ = -1;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL bg = Colour((static_cast<unsigned>(text_.ModeRecord().Attribute) >> 4) & 0x07);
  screen_.Blt(&bg, EfiBltVideoFill, 0, 0, 0, 0, screen_w_, screen_h_, 0);
  Sync();
}

void GraphicsConsole::Sync() {
  if (!Drawing()) return;
  Place();
  const SIMPLE_TEXT_OUTPUT_MODE &mode = text_.ModeRecord();
  INT32 cur_col = -1, cur_row = -1;
  if (mode.CursorVisible && mode.CursorColumn >= 0 && mode.CursorRow >= 0 && static_cast<UINTN>(mode.CursorColumn) < columns_ &&
      static_cast<UINTN>(mode.CursorRow) < rows_) {
    cur_col = mode.CursorColumn;
    cur_row = mode.CursorRow;
  }
  auto changed = [&](UINTN col, UINTN row) {
    const Drawn &d = drawn_[row * columns_ + col];
    return !d.valid || !SameCell(d.cell, text_.Cell(col, row));
  };
  for (UINTN row = 0; row < rows_; ++row)
    for (UINTN col = 0; col < columns_; ++col) {
      const TextCell &cell = text_.Cell(col, row);
      bool redraw = changed(col, row);
      if (cell.kind == TextCell::kWide && col + 1 < columns_) redraw |= changed(col + 1, row);
      // The right half of a wide glyph is drawn with its left half.
      if (cell.kind == TextCell::kWideTail && col > 0 && text_.Cell(col - 1, row).kind == TextCell::kWide) continue;
      if (redraw) DrawCell(col, row, static_cast<INT32>(col) == cur_col && static_cast<INT32>(row) == cur_row);
    }
  if (cur_col != cursor_col_ || cur_row != cursor_row_) {
    if (cursor_col_ >= 0) DrawCell(static_cast<UINTN>(cursor_col_), static_cast<UINTN>(cursor_row_), false);
    if (cur_col >= 0) DrawCell(static_cast<UINTN>(cur_col), static_cast<UINTN>(cur_row), true);
    cursor_col_ = cur_col;
    cursor_row_ = cur_row;
  }
}

void GraphicsConsole::DrawCell(UINTN column, UINTN row, bool with_cursor) {
  if (column >= columns_ || row >= rows_) return;
  if (text_.Cell(column, row).kind == TextCell::kWideTail && column > 0 && text_.Cell(column - 1, row).kind == TextCell::kWide) --column;
  const TextCell &cell = text_.Cell(column, row);
  const bool wide = cell.kind == TextCell::kWide && column + 1 < columns_;
  UINT64 x = origin_x_ + static_cast<UINT64>(column) * kCellWidth, y = origin_y_ + static_cast<UINT64>(row) * kCellHeight;
  if (x >= screen_w_ || y >= screen_h_) return;  // a grid larger than the screen is cut off
  UINT32 width = std::min<UINT32>(wide ? 2 * kCellWidth : kCellWidth, static_cast<UINT32>(screen_w_ - x));
  UINT32 height = std::min<UINT32>(kCellHeight, static_cast<UINT32>(screen_h_ - y));

  HiiFont::Glyph glyph = font_.GlyphOf(cell.ch < 0x20 ? u' ' : cell.ch);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL fg = Colour(cell.attribute & 0x0F), bg = Colour((cell.attribute >> 4) & 0x07);
  pixels_.assign(static_cast<size_t>(width) * height, bg);
  for (UINT32 r = 0; r < height; ++r)
    for (UINT32 c = 0; c < width && c < glyph.width; ++c)
      if ((glyph.rows[r] & (0x8000u >> c)) != 0 || (with_cursor && r >= kCursorTop && r < kCursorBottom)) pixels_[r * width + c] = fg;
  screen_.Blt(pixels_.data(), EfiBltBufferToVideo, 0, 0, x, y, width, height, width * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));

  drawn_[row * columns_ + column] = {cell, true};
  if (wide) drawn_[row * columns_ + column + 1] = {text_.Cell(column + 1, row), true};
}

}  // namespace host
