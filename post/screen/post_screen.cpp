#include "post/screen/post_screen.h"

#include "engine/engine_globals.h"
#include "engine/session/entry.h"
#include "engine/hii_strings.h"
#include "engine/hooks.h"
#include "engine/post_state.h"
#include "engine/screen.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "post/screen/boot_graphics.h"
#include "post/language_list.h"
#include "post/screen/progress_bar.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "uefi/device_path.h"
#include "uefi/protocols/console_control.h"
#include "uefi/protocols/graphics_output.h"
#include "interfaces/board/platform_version.h"
#include "uefi/protocols/simple_text_out.h"

UINT8 QuietBootActive = 0;

UINT64 PostAreaLeft = 0;
UINT64 PostAreaTop = 0;
UINT64 PostAreaRows = SCREEN_MAX_ROWS;
UINT64 PostAreaColumns = SCREEN_MAX_COLUMNS;
UINT64 PostCursorRow = 0;
UINT64 PostCursorColumn = 0;
UINT8 TextPostScreenShown = 0;
UINT8 PostTextAttribute = 0x07;

BOOLEAN GraphicsPresent() { return (ConsolesPresent & CONSOLE_GRAPHICS_OUTPUT) != 0; }

namespace {

constexpr UINT8 BLANK_ATTRIBUTE = 0x07;
// Text glyphs are 8 x 19 pixels.
constexpr UINT64 GLYPH_WIDTH = 8;
constexpr UINT64 GLYPH_HEIGHT = 19;

UINTN Rows() { return ScreenRows < SCREEN_MAX_ROWS ? ScreenRows : SCREEN_MAX_ROWS; }
UINTN Columns() { return ScreenColumns < SCREEN_MAX_COLUMNS ? ScreenColumns : SCREEN_MAX_COLUMNS; }
UINTN Cell(UINTN Row, UINTN Column) { return Row * Columns() + Column; }

// The area's last row and column limit as they fit the screen.
UINT64 AreaLastRow() {
  UINT64 last = Rows() > 0 ? Rows() - 1 : 0;
  return PostAreaRows < last ? PostAreaRows : last;
}
UINT64 AreaRight() { return PostAreaColumns < Columns() ? PostAreaColumns : Columns(); }


EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *ConOut() { return gEngineST != nullptr ? gEngineST->ConOut : nullptr; }

VOID SetConsoleMode(EFI_CONSOLE_CONTROL_SCREEN_MODE Mode) {
  if (ConsoleControl != nullptr) TraceFailure("the console mode", ConsoleControl->SetMode(ConsoleControl, Mode));
}

// The quiet-boot byte of KELLUMSetup: the working cache's copy when it holds
// the whole record, else the stored variable; 0 when the record is short.
UINT8 ReadQuietBootByte() {
  if (gVariableCache != nullptr && gVariableCacheCount > VAR_INDEX_ENGINE_SETUP) {
    const VARIABLE_CACHE_ENTRY &entry = gVariableCache[VAR_INDEX_ENGINE_SETUP];
    if (entry.Buffer != nullptr && entry.Size == ENGINE_SETUP_RECORD_SIZE)
      return static_cast<const UINT8 *>(entry.Buffer)[ENGINE_SETUP_QUIET_BOOT_OFFSET];
  }
  UINTN size = 0;
  VOID *record = GetVariableByIndex(VAR_INDEX_ENGINE_SETUP, &size);
  UINT8 quiet = 0;
  if (record != nullptr && size >= ENGINE_SETUP_RECORD_SIZE) quiet = static_cast<const UINT8 *>(record)[ENGINE_SETUP_QUIET_BOOT_OFFSET];
  FreeAndClear(&record);
  return quiet;
}

// Takes the size of the console's current text mode into the screen image:
// FALSE when the mode cannot be read (the image is then 80 x 24).
BOOLEAN QueryTextMode(UINTN *Columns, UINTN *Rows) {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = ConOut();
  if (out->Mode != nullptr && !EFI_ERROR(out->QueryMode(out, static_cast<UINTN>(out->Mode->Mode), Columns, Rows))) return TRUE;
  ScreenRows = 24;
  ScreenColumns = 80;
  return FALSE;
}

VOID BlankCell(UINTN Index) {
  ActiveScreenBuffer->Attributes[Index] = BLANK_ATTRIBUTE;
  ActiveScreenBuffer->Characters[Index] = u' ';
}

}  // namespace

UINT8 QuietBootSetting() { return ReadQuietBootByte(); }

// Draws the small logo at the top-left corner of the text area (glyphs of
// 8 x 19 pixels); the number of text rows it covers.
UINT64 DrawTextScreenLogo() {
  LocateGraphicsOutput();
  if (GraphicsOutput == nullptr) return 0;
  VOID *file = nullptr;
  UINTN size = 0, count = 0;
  EFI_HANDLE *handles = nullptr;
  if (EFI_ERROR(ReadFvRawSection(&TEXT_SCREEN_LOGO_FILE_GUID, &file, &size, &count, &handles)) || file == nullptr) return 0;
  UINT64 width = 0, height = 0;
  GetScreenResolution(&width, &height);
  const INT64 x = (static_cast<INT64>(width) - static_cast<INT64>(8 * ScreenColumns)) / 2;
  const INT64 y = (static_cast<INT64>(height) - static_cast<INT64>(POST_GLYPH_HEIGHT * ScreenRows)) / 2;
  UINTN logoWidth = 0, logoHeight = 0;
  (VOID)DrawLogo(file, size, 0, x > 0 ? static_cast<UINTN>(x) : 0, y > 0 ? static_cast<UINTN>(y) : 0, 0, &logoWidth, &logoHeight);  // no logo: no rows
  FreeAndClear(&file);
  return (logoHeight + POST_GLYPH_HEIGHT - 1) / POST_GLYPH_HEIGHT;
}

VOID InitPostScreen() {
  ConsoleControl = static_cast<EFI_CONSOLE_CONTROL_PROTOCOL *>(ConsoleControlNotify.Interface);
  BuildLanguageList();
  QuietBootActive = ReadQuietBootByte();
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = ConOut();
  if (out != nullptr) {
    UINTN columns = 0, rows = 0;
    if (QueryTextMode(&columns, &rows)) {
      if (ScreenRows > rows && ScreenColumns > columns) {
        RepackPostMessageRows(columns, ScreenColumns);
        ScreenRows = static_cast<UINT16>(rows);
        ScreenColumns = static_cast<UINT16>(columns);
      } else if (ScreenRows < rows && ScreenColumns < columns && !QuietBootActive) {
        TraceFailure("the text mode", SelectTextMode());
      }
    }
  }
  if (GraphicsPresent() && QuietBootActive) {
    PostStatus = POST_STATUS_QUIET_LOGO;
    SetConsoleMode(EfiConsoleControlScreenGraphics);
    RunDrawPostLogoHook();
    // The logo is up: a bar started before it may be drawn now.
    AllowProgressBarDrawing();
  }
  if (out != nullptr) {
    if (!QuietBootActive || !GraphicsPresent()) {
      ClearGopScreen();
      ClearBgrtDisplayed();
      ShowTextPostScreen();
    }
    RunPostScreenReadyHook();
  }
}

VOID ClearGopScreen() {
  if (GraphicsOutput == nullptr) return;
  UINT64 width = 0, height = 0;
  GetScreenResolution(&width, &height);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL black = {0, 0, 0, 0};
  TraceFailure("clearing the graphics screen", GraphicsOutput->Blt(GraphicsOutput, &black, EfiBltVideoFill, 0, 0, 0, 0, width, height, 0));
}

EFI_GRAPHICS_OUTPUT_BLT_PIXEL *SaveGopScreen(UINT64 *Width, UINT64 *Height) {
  LocateGraphicsOutput();
  if (!QuietBootActive || GraphicsOutput == nullptr) return nullptr;
  UINT64 width = 0, height = 0;
  GetScreenResolution(&width, &height);
  if (width == 0 || height == 0 || width > ~UINT64(0) / 4 / height) return nullptr;
  auto *buffer = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(AllocPool(width * height * 4));
  if (buffer == nullptr) return nullptr;
  if (EFI_ERROR(GraphicsOutput->Blt(GraphicsOutput, buffer, EfiBltVideoToBltBuffer, 0, 0, 0, 0, width, height, 0))) {
    FreeAndClear(&buffer);
    return nullptr;
  }
  if (Width != nullptr) *Width = width;
  if (Height != nullptr) *Height = height;
  return buffer;
}

VOID RestoreGopScreen(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer, UINT64 Width, UINT64 Height) {
  if (Buffer != nullptr) {
    SetConsoleMode(EfiConsoleControlScreenGraphics);
    if (GraphicsOutput != nullptr && Width != 0 && Height != 0) {
      UINT64 w = 0, h = 0;
      GetScreenResolution(&w, &h);
      if (w != Width || h != Height) TraceFailure("the saved screen's mode", SetClosestGopMode(&Width, &Height));
    }
    if (GraphicsOutput != nullptr)
      TraceFailure("putting back the saved screen", GraphicsOutput->Blt(GraphicsOutput, Buffer, EfiBltBufferToVideo, 0, 0, 0, 0, Width, Height, 0));
  }
  if (ConOut() != nullptr && (!QuietBootActive || GraphicsOutput == nullptr)) {
    if (ShadowScreenBuffer != nullptr) {
      UINT8 *bytes = reinterpret_cast<UINT8 *>(ShadowScreenBuffer);
      for (UINTN i = 0; i < sizeof(SCREEN_BUFFER); ++i) bytes[i] = 0;
    }
    ClearGopScreen();
    ClearBgrtDisplayed();
    ShowTextPostScreen();
  }
  FreeAndClear(&Buffer);
}

VOID ShowTextPostScreen() {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = ConOut();
  if (out == nullptr) return;
  if (PostStatus <= POST_STATUS_FRONT_END) PostStatus = POST_STATUS_TEXT_SCREEN;
  SetConsoleMode(EfiConsoleControlScreenText);
  UINTN columns = 0, rows = 0;
  if (QueryTextMode(&columns, &rows) && ScreenRows < rows && ScreenColumns < columns) TraceFailure("the text mode", SelectTextMode());
  // The console's cursor and colours are cosmetic: a console without them
  // still shows the post screen.
  (VOID)out->EnableCursor(out, FALSE);
  (VOID)out->SetAttribute(out, BLANK_ATTRIBUTE);
  TraceFailure("clearing the text screen", out->ClearScreen(out));
  if (PostStatus > POST_STATUS_FRONT_END) {
    ClearBgrtDisplayed();
    return;
  }
  UINT64 logoRows = DrawTextScreenLogo();
  ClearBgrtDisplayed();
  TraceFailure("clearing the text screen", out->ClearScreen(out));
  (VOID)out->EnableCursor(out, FALSE);  // cosmetic, as above
  MovePostArea(logoRows);
  RunTextPostScreenHook();
}

UINT64 ScrollPostMessages() {
  UINT64 last = AreaLastRow();
  if (ActiveScreenBuffer == nullptr || PostAreaTop >= last) return last;
  UINT64 right = AreaRight();
  for (UINT64 row = PostAreaTop; row < last; ++row) {
    for (UINT64 column = PostAreaLeft; column < right; ++column) {
      ActiveScreenBuffer->Attributes[Cell(row, column)] = ActiveScreenBuffer->Attributes[Cell(row + 1, column)];
      ActiveScreenBuffer->Characters[Cell(row, column)] = ActiveScreenBuffer->Characters[Cell(row + 1, column)];
    }
  }
  for (UINT64 column = PostAreaLeft; column < right; ++column) ActiveScreenBuffer->Characters[Cell(last, column)] = u' ';
  return last;
}

UINTN PrintPostMessage(const CHAR16 *Text, UINTN Mode) {
  if (Text == nullptr || ActiveScreenBuffer == nullptr || Rows() == 0 || Columns() == 0) return 0;
  const BOOLEAN scrolling = Mode == POST_MESSAGE_SCROLL;
  const UINT64 rows = Rows();
  const UINT64 columns = Columns();
  if (scrolling && PostCursorRow > PostAreaRows) {
    ScrollPostMessages();
    PostCursorColumn = PostAreaLeft;
    PostCursorRow = AreaLastRow();
  }
  UINTN length = StrLength(Text);
  CHAR16 *piece = static_cast<CHAR16 *>(AllocPool((length + 1) * sizeof(CHAR16)));
  if (piece == nullptr) return 0;

  // Row values stay signed so that a base row moved up by the scroll can
  // never reach beyond the image.
  INT64 base = static_cast<INT64>(PostCursorRow);
  INT64 advanced = 0;
  UINT64 start = PostCursorColumn;
  UINTN at = 0;
  for (;;) {
    UINTN end = at;
    while (end < length && Text[end] != u'\r' && Text[end] != u'\n') ++end;
    UINT64 limit = scrolling ? AreaRight() : columns;
    UINT64 width = limit > start ? limit - start : 0;
    UINTN count = end - at;
    for (UINTN i = 0; i < count; ++i) piece[i] = Text[at + i];
    piece[count] = 0;
    UINTN fit = CharsInWidth(piece, width);
    // A character wider than a whole row is still drawn (clipped) so the
    // text always moves on.
    if (fit == 0 && count > 0 && start == 0) fit = 1;
    BOOLEAN wraps = fit < count;
    piece[fit] = 0;
    INT64 row = base + advanced;
    if (scrolling && row >= static_cast<INT64>(rows)) {
      ScrollPostMessages();
      base = static_cast<INT64>(rows) - advanced - 1;
      row = static_cast<INT64>(rows) - 1;
    }
    if (fit > 0 && row >= 0 && row < static_cast<INT64>(rows)) DrawString(start, static_cast<UINTN>(row), piece, PostTextAttribute);
    PostCursorColumn = start + fit;
    if (wraps) {
      at += fit;
      ++advanced;
      start = 0;
      continue;
    }
    if (end >= length) break;
    if (Text[end] == u'\r') {
      start = 0;
      at = end + 1;
      if (at < length && Text[at] == u'\n') {
        ++advanced;
        ++at;
      }
    } else {
      ++advanced;
      start = 0;
      at = end + 1;
    }
  }
  FreeAndClear(&piece);

  INT64 lastRow = base + advanced;
  if (TextPostScreenShown) {
    INT64 last = lastRow < static_cast<INT64>(rows) ? lastRow : static_cast<INT64>(rows) - 1;
    if (last >= 0) MarkScreenRowsDirty(PostAreaTop, static_cast<UINTN>(last));
    FlushScreenBuffer();
  }
  if (!scrolling) {
    if (PostCursorColumn >= columns) PostCursorColumn %= columns;
    PostCursorRow = lastRow < 0 ? 0 : static_cast<UINT64>(lastRow);
    if (PostCursorRow > PostAreaRows) {
      ScrollPostMessages();
      PostCursorRow = PostAreaRows;
    }
  } else {
    PostCursorColumn = PostAreaLeft;
    INT64 next = lastRow + 1;
    if (next < 0) next = 0;
    PostCursorRow = static_cast<UINT64>(next) < rows ? static_cast<UINT64>(next) : rows;
  }
  return 0;
}

VOID RepackPostMessageRows(UINTN NewColumns, UINTN OldColumns) {
  if (ActiveScreenBuffer == nullptr || NewColumns >= OldColumns || OldColumns > SCREEN_MAX_COLUMNS) return;
  UINTN rows = PostCursorRow < SCREEN_MAX_ROWS ? static_cast<UINTN>(PostCursorRow) : SCREEN_MAX_ROWS;
  for (UINTN row = 0; row < rows; ++row) {
    for (UINTN column = 0; column < NewColumns; ++column) {
      ActiveScreenBuffer->Attributes[row * NewColumns + column] = ActiveScreenBuffer->Attributes[row * OldColumns + column];
      ActiveScreenBuffer->Characters[row * NewColumns + column] = ActiveScreenBuffer->Characters[row * OldColumns + column];
    }
  }
  for (UINTN i = rows * NewColumns; i < rows * OldColumns; ++i) ActiveScreenBuffer->Characters[i] = u' ';
}

VOID MovePostArea(UINT64 NewTop) {
  if (ActiveScreenBuffer == nullptr) return;
  const INT64 rows = static_cast<INT64>(Rows());
  const UINTN columns = Columns();
  if (!TextPostScreenShown) {
    INT64 newTop = static_cast<INT64>(NewTop < SCREEN_MAX_ROWS ? NewTop : SCREEN_MAX_ROWS);
    INT64 cursor = static_cast<INT64>(PostCursorRow < SCREEN_MAX_ROWS ? PostCursorRow : SCREEN_MAX_ROWS);
    INT64 top = static_cast<INT64>(PostAreaTop < SCREEN_MAX_ROWS ? PostAreaTop : SCREEN_MAX_ROWS);
    BOOLEAN written = cursor > top;
    // The newest rows end on the screen's last row when not all fit.
    if (written && cursor - top > rows - newTop) top = cursor - (rows - newTop);
    INT64 shift = newTop - top;
    if (shift != 0 && written) {
      INT64 first = top < 0 ? 0 : top;
      INT64 count = (cursor - first) * static_cast<INT64>(columns);
      for (INT64 n = 0; n < count; ++n) {
        // Moving down copies the last cell first, moving up the first.
        INT64 i = shift > 0 ? count - 1 - n : n;
        INT64 row = first + i / static_cast<INT64>(columns);
        INT64 to = row + shift;
        if (row >= rows || to < 0 || to >= rows) continue;
        UINTN column = static_cast<UINTN>(i % static_cast<INT64>(columns));
        UINTN from = Cell(static_cast<UINTN>(row), column);
        UINTN into = Cell(static_cast<UINTN>(to), column);
        ActiveScreenBuffer->Attributes[into] = ActiveScreenBuffer->Attributes[from];
        ActiveScreenBuffer->Characters[into] = ActiveScreenBuffer->Characters[from];
      }
      // The cells that no moved row covers now are blanks.
      for (INT64 row = first; row < cursor && row < rows; ++row)
        if (row < first + shift || row >= cursor + shift)
          for (UINTN column = 0; column < columns; ++column) BlankCell(Cell(static_cast<UINTN>(row), column));
      cursor += shift;
    }
    PostCursorRow = static_cast<UINT64>(cursor < 0 ? 0 : cursor);
    PostAreaTop = static_cast<UINT64>(newTop);
    UINT64 lastRow = rows > 0 ? static_cast<UINT64>(rows - 1) : 0;
    if (PostAreaRows > lastRow) PostAreaRows = lastRow;
    if (PostAreaColumns > columns) PostAreaColumns = columns;
  }
  TextPostScreenShown = 1;
  if (PostCursorRow > PostAreaTop) {
    MarkScreenRowsDirty(PostAreaTop, PostCursorRow - 1);
    FlushScreenBuffer();
  }
}

VOID PatchVersionString() {
  static const UINTN kStringAt[] = {8, 10, 11, 13, 14, 15, 16, 33, 34, 35, 36};
  static const UINTN kRecordAt[] = {0, 2, 3, 5, 6, 7, 8, 10, 11, 12, 13};
  for (UINTN i = 0; i < LanguageCount && LanguageList != nullptr; ++i) {
    const CHAR16 *language = LanguageList[i].UnicodeCode;
    CHAR16 *text = GetHiiString(ENGINE_STRING_HANDLE, VERSION_LINE_TOKEN, language);
    if (text == nullptr) break;
    PLATFORM_VERSION_PROTOCOL *version = nullptr;
    VOID *record = nullptr;
    UINTN size = 0;
    // The record and the line must both reach the positions written.
    if (!EFI_ERROR(gEngineBS->LocateProtocol(&PLATFORM_VERSION_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&version))) &&
        version != nullptr && version->GetRecord != nullptr &&
        !EFI_ERROR(version->GetRecord(version, PLATFORM_VERSION_RECORD_TYPE, &record, &size)) && record != nullptr &&
        size >= PLATFORM_VERSION_RECORD_MIN_SIZE && StrLength(text) > kStringAt[10]) {
      const CHAR8 *digits = static_cast<const CHAR8 *>(record);
      for (UINTN k = 0; k < 11; ++k) text[kStringAt[k]] = static_cast<CHAR16>(static_cast<UINT8>(digits[kRecordAt[k]]));
      SetHiiString(ENGINE_STRING_HANDLE, VERSION_LINE_TOKEN, language, text);
    }
    FreeAndClear(&text);
  }
}
