// host::GraphicsConsole: the text console drawn into a Graphics Output
// framebuffer, as a firmware graphics console does. Every cell of the text
// grid becomes an 8 x 19 glyph of the HII font (16 x 19 for a wide one) in the
// cell's EFI colours; the grid sits in the middle of the screen. After every
// text-output call the cells that changed are drawn again; ClearScreen, Reset
// and SetMode fill the whole screen with the background first. While a
// Console Control says the screen is in graphics mode nothing is drawn; back
// in text mode the whole grid is drawn again at the next call.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/console/console_control.h"
#include "platform/console/graphics_output.h"
#include "platform/console/text_output.h"
#include "platform/hii/hii_font.h"

namespace host {

class GraphicsConsole {
 public:
  static constexpr UINT32 kCellWidth = HiiFont::kNarrow;      // 8
  static constexpr UINT32 kCellHeight = HiiFont::kCellHeight;  // 19

  // Listens to `text` until destroyed; the objects must outlive it.
  GraphicsConsole(TextOutput &text, GraphicsOutput &screen, const HiiFont &font, const ConsoleControl *control = nullptr);
  ~GraphicsConsole();
  GraphicsConsole(const GraphicsConsole &) = delete;
  GraphicsConsole &operator=(const GraphicsConsole &) = delete;

  // Draws the cells that changed since the last draw (and the cursor).
  void Sync();
  // Fills the screen with the background of the current attribute and draws every cell.
  void Redraw();

  // The top-left pixel of the grid on the screen.
  UINT32 OriginX() const { return origin_x_; }
  UINT32 OriginY() const { return origin_y_; }
  // An EFI text colour (0-15) as a pixel.
  static EFI_GRAPHICS_OUTPUT_BLT_PIXEL Colour(unsigned efi_colour);

 private:
  struct Drawn {
    TextCell cell;
    bool valid = false;
  };
  void OnCall(const TextOutputCall &call);
  bool Drawing() const;
  // Recomputes the placement; true when the screen or grid size changed.
  bool Place();
  void DrawCell(UINTN column, UINTN row, bool with_cursor);

  TextOutput &text_;
  GraphicsOutput &screen_;
  const HiiFont &font_;
  const ConsoleControl *control_;
  UINT32 screen_w_ = 0, screen_h_ = 0;
  UINTN columns_ = 0, rows_ = 0;
  UINT32 origin_x_ = 0, origin_y_ = 0;
  std::vector<Drawn> drawn_;
  bool graphics_mode_ = false;
  INT32 cursor_col_ = -1, cursor_row_ = -1;  // where the cursor is drawn (-1: nowhere)
  std::vector<EFI_GRAPHICS_OUTPUT_BLT_PIXEL> pixels_;  // one cell's image
};

}  // namespace host
