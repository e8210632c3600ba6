// The power-on screen: the choice between the quiet-boot logo and the text
// post screen, the post input preparation, the post-message area inside the
// text screen image, the graphics-output routines that the engine and the
// front end share, and the patch of the version line from the platform's
// version record.
#pragma once

#include "uefi/base.h"

struct EFI_GRAPHICS_OUTPUT_PROTOCOL;
struct EFI_CONSOLE_CONTROL_PROTOCOL;
struct EFI_GRAPHICS_OUTPUT_BLT_PIXEL;

// The engine's graphics output (null when none) and console control. A
// non-null console control means that the post screen has been started.
extern EFI_GRAPHICS_OUTPUT_PROTOCOL *GraphicsOutput;
extern EFI_CONSOLE_CONTROL_PROTOCOL *ConsoleControl;

// The quiet-boot logo is in force (from the quiet-boot byte of KELLUMSetup).
extern UINT8 QuietBootActive;

// The post-message area in screen cells: first column, first row, last row
// (inclusive), first column beyond the area, and the cursor.
extern UINT64 PostAreaLeft;
extern UINT64 PostAreaTop;
extern UINT64 PostAreaRows;
extern UINT64 PostAreaColumns;
extern UINT64 PostCursorRow;
extern UINT64 PostCursorColumn;
// The text post screen has been drawn: messages are flushed at once.
extern UINT8 TextPostScreenShown;
// The attribute of post messages.
extern UINT8 PostTextAttribute;

// The quiet-boot byte of KELLUMSetup (0 when the record cannot be read).
UINT8 QuietBootSetting();

// The byte offset of the quiet-boot byte in KELLUMSetup.
constexpr UINTN ENGINE_SETUP_QUIET_BOOT_OFFSET = 80;

// The engine string of the version and rights line.
constexpr UINT16 VERSION_LINE_TOKEN = 4;

// Starts the power-on screen (once, while the post runs).
VOID InitPostScreen();
// TRUE when a graphics output is among the consoles present.
BOOLEAN GraphicsPresent();

// LocateGraphicsOutput, GetScreenResolution and SetClosestGopMode.
#include "post/screen/graphics_output.h"
// Fills the whole graphics screen with black.
VOID ClearGopScreen();
// A new buffer with the whole graphics screen, or null (quiet boot off, no
// graphics output, out of memory).
EFI_GRAPHICS_OUTPUT_BLT_PIXEL *SaveGopScreen(UINT64 *Width, UINT64 *Height);
// Puts a saved screen back (or the text post screen when it was in force)
// and frees the buffer.
VOID RestoreGopScreen(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer, UINT64 Width, UINT64 Height);

// Draws the text post screen.
VOID ShowTextPostScreen();
// Glyphs of the text screen are this many pixels high.
constexpr UINT64 POST_GLYPH_HEIGHT = 19;

constexpr UINTN POST_MESSAGE_AT_CURSOR = 0;
constexpr UINTN POST_MESSAGE_SCROLL = 1;
// Writes Text into the post-message area: POST_MESSAGE_SCROLL as a message
// of its own line(s) that scrolls the area, POST_MESSAGE_AT_CURSOR at the
// cursor. CR returns to column 0, LF (or CR LF) and over-long text go to the
// next row. Returns 0.
UINTN PrintPostMessage(const CHAR16 *Text, UINTN Mode);
// Scrolls the area up one row; returns the area's last row.
UINT64 ScrollPostMessages();
// Re-lays the rows written so far from OldColumns to NewColumns per row.
VOID RepackPostMessageRows(UINTN NewColumns, UINTN OldColumns);
// Moves the area to start at NewTop (the first call only) and flushes it.
VOID MovePostArea(UINT64 NewTop);

// Patches the version digits and year of the version line in every
// language from the platform's version record.
VOID PatchVersionString();
