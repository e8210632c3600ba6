// The text screen: an off-screen character image that every text-mode drawing
// goes into, and the flush that brings the changed parts of it to the console.
//
// Two images exist: the active one (what the engine draws into) and the shadow
// (what the console shows now). Drawing never touches the console; the code
// that draws widens the dirty row range (MarkScreenRowsDirty) and
// FlushScreenBuffer writes only the runs of those rows that differ from the
// shadow.
//
// All column, row, width and height values are screen cells. Anything that
// falls outside the screen is clipped: no routine writes outside the image.
#pragma once

#include "uefi/boot_services.h"
#include "uefi/hii.h"
#include "uefi/protocols/simple_text_out.h"

constexpr UINTN SCREEN_MAX_COLUMNS = 100;
constexpr UINTN SCREEN_MAX_ROWS = 31;
constexpr UINTN SCREEN_CELLS = SCREEN_MAX_COLUMNS * SCREEN_MAX_ROWS;

constexpr UINT32 ScreenSignature(char a, char b, char c, char d) {
  return UINT32(UINT8(a)) | (UINT32(UINT8(b)) << 8) | (UINT32(UINT8(c)) << 16) | (UINT32(UINT8(d)) << 24);
}
constexpr UINT32 SCREEN_ACTIVE_SIGNATURE = ScreenSignature('S', 'A', 'C', 'T');
constexpr UINT32 SCREEN_SAVED_SIGNATURE = ScreenSignature('S', 'S', 'A', 'V');

// One image of the text screen. Cell (row, column) is row x ScreenColumns +
// column in both arrays, so an 80 x 24 screen uses the first 1,920 cells. An
// attribute is the UEFI text attribute (foreground bits 0-2, intensity bit 3,
// background bits 4-6). A wide character occupies its cell and the next one;
// the next cell's character is left as it was.
struct SCREEN_BUFFER {
  UINT32 Signature;
  UINT8 Attributes[SCREEN_CELLS];
  CHAR16 Characters[SCREEN_CELLS];
};
static_assert(sizeof(SCREEN_BUFFER) == 9304);

constexpr UINT16 SCREEN_ROW_NONE = 0xFFFF;

// Screen state. The row and column counts start at 31 and 100; they are never
// taken above those (the routines clip larger values to the image).
extern SCREEN_BUFFER *ActiveScreenBuffer;
extern SCREEN_BUFFER *ShadowScreenBuffer;
extern UINT16 ScreenRows;
extern UINT16 ScreenColumns;
// The rows that changed since the last flush, SCREEN_ROW_NONE when none.
extern UINT16 DirtyFirstRow;
extern UINT16 DirtyLastRow;

// The colour codes of the escape sequences, by colour index (black, blue,
// green, cyan, red, magenta, brown, light grey).
extern const UINT8 EscapeForegroundCodes[8];
extern const UINT8 EscapeBackgroundCodes[8];

// A colour escape sequence is ESC '[' up to 8 characters of digits and ';'
// and 'm': at most 11 characters. Buffers that hold one have room for 12.
constexpr UINTN COLOR_ESCAPE_MAX_CHARS = 11;
constexpr UINTN COLOR_ESCAPE_BUFFER_CHARS = 12;

// The HII glyph-width markers that strings may carry; they take no cell.
constexpr CHAR16 HII_NARROW_MARKER = NARROW_CHAR;
constexpr CHAR16 HII_WIDE_MARKER = WIDE_CHAR;

// --- Images, flush, mode, save and restore -------------------------------

// Frees old images, allocates the shadow zero-filled and the active image and
// clears the active one. EFI_OUT_OF_RESOURCES when either allocation fails.
EFI_STATUS AllocateScreenBuffers();
// Active image: signature "SACT", attributes 7, blanks.
VOID ClearScreenBuffer();
// ClearScreenBuffer, clears the console (cursor off, attribute 7) when there is
// one and marks every row dirty.
VOID ClearScreen();
// The console's contents are unknown (its mode changed): the next flush
// writes every cell of the image.
VOID InvalidateScreenShadow();
// Widens the dirty range to take in rows First..Last (in either order).
VOID MarkScreenRowsDirty(UINTN First, UINTN Last);
// Writes the changed parts of the dirty rows to the console and copies them
// into the shadow.
VOID FlushScreenBuffer();
// Chooses the console text mode of the image's size, else mode 0 with an
// 80 x 24 image. Returns the status of the last mode call (EFI_NOT_FOUND
// without a console output).
EFI_STATUS SelectTextMode();
// A new pool copy of the active image signed "SSAV"; null when out of memory.
SCREEN_BUFFER *SaveScreen();
// Puts a copy made by SaveScreen back, rewrites the whole console and frees
// the copy. A copy without the "SSAV" signature is ignored (and not freed).
VOID RestoreScreen(SCREEN_BUFFER *Saved);

// --- Drawing into the active image ---------------------------------------

// Writes String at (Column, Row). Colour escape sequences change the
// attribute of the following characters; an Attribute of 0 keeps the
// attributes already in the cells.
VOID DrawString(UINTN Column, UINTN Row, const CHAR16 *String, UINT8 Attribute);
constexpr UINTN ALIGN_CENTER = 0;
constexpr UINTN ALIGN_RIGHT = 2;
// Alignment ALIGN_CENTER, ALIGN_RIGHT, anything else left-aligned.
VOID DrawStringAligned(UINTN Left, UINTN Right, UINTN Row, UINTN Alignment, const CHAR16 *String, UINT8 Attribute);
// Word-wraps String to Width and draws up to MaxLines of it from Row down.
VOID DrawLines(UINTN Column, UINTN Row, UINTN Width, UINTN MaxLines, const CHAR16 *String, UINT8 Attribute);
// The character in bright white on black at a cell index.
VOID PutCharacter(CHAR16 Character, UINTN Cell);
// A word-wrapped pool copy of String: every line ends with LF, the colour in
// effect at the end of a line is repeated at the start of the next. null when
// out of memory; *LineCount (may be null) receives the number of lines.
CHAR16 *WrapText(const CHAR16 *String, UINTN Width, UINTN *LineCount);
// Copies the last colour escape sequence of String into Buffer (zeroed first);
// leaves Buffer alone when String has none.
VOID GetLastColorEscape(const CHAR16 *String, CHAR16 Buffer[COLOR_ESCAPE_BUFFER_CHARS]);
// The length of the colour escape sequence at Text (ESC included), or 0 when
// none starts there.
UINTN ColorEscapeLength(const CHAR16 *Text);
// A single-line frame in the cells' own attributes.
VOID DrawBoxFrame(UINTN Column, UINTN Row, UINTN Width, UINTN Height);
// A filled box, with a shadow two columns right and one row down, and a frame.
VOID DrawPopupBox(UINTN Column, UINTN Row, UINTN Width, UINTN Height, UINT8 Attribute, BOOLEAN Frame, BOOLEAN Shadow);
// Blanks in one attribute. The last row and the last column of the screen are
// never filled.
VOID FillRectangle(UINTN Column, UINTN Row, UINTN Width, UINTN Height, UINT8 Attribute);

// --- Strings, numbers and timers -----------------------------------------

// The number of leading characters whose display widths fit in Width cells.
UINT16 CharsInWidth(const CHAR16 *String, UINTN Width);
// TRUE when the character takes two cells.
BOOLEAN IsWideChar(CHAR16 Character);
// Base 10 and 16: the leading digits; base 32: an optional '-' and decimal
// digits (the result is then the negated value). Any other base gives 0.
UINT64 StrToNumber(const CHAR16 *String, UINTN Base);
// Two decimal digits of Number % 100 into Buffer (3 characters); returns Buffer.
CHAR16 *FormatTwoDigits(UINTN Number, CHAR16 *Buffer);
CHAR16 *StrDuplicate(const CHAR16 *String);
CHAR8 *AsciiStrDuplicate(const CHAR8 *String);
CHAR16 *AsciiToUnicodeDup(const CHAR8 *String);
CHAR8 *UnicodeToAsciiDup(const CHAR16 *String);
// A pool copy without colour escapes (ESC '[' ... 'm', and the same written as
// the literal text \x1b[ ... m); null for null.
CHAR16 *StripColorEscapes(const CHAR16 *String);
// Adds String in every language of the engine's language list under one
// token; 0xFFFF when it cannot be added at all.
UINT16 NewStringAllLanguages(EFI_HII_HANDLE Handle, const CHAR16 *String);
// A timer event (with EVT_NOTIFY_SIGNAL when Notify is given) set to fire.
EFI_STATUS CreateTimerEvent(EFI_EVENT *Event, EFI_EVENT_NOTIFY Notify, VOID *Context, EFI_TIMER_DELAY TimerType, UINT64 TriggerTime, EFI_TPL Tpl);
// Closes *Event when there is one and clears it.
VOID CloseTimerEvent(EFI_EVENT *Event);
