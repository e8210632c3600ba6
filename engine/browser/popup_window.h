// The engine's text-mode boxes, drawn into the active screen image:
// POPUP_WINDOW, a centred box with a shadow, an optional frame and a title;
// POPUP_EDIT, a pop-up line editor; MESSAGE_BOX, a box of text lines with an
// optional row of buttons or a progress bar. ShowMessageBoxModal is the
// engine's modal question box.
#pragma once

#include "engine/browser/browser_object.h"
#include "engine/message_text.h"
#include "engine/screen.h"
#include "engine/browser/subtitle_control.h"

struct POPUP_WINDOW {
  BROWSER_CONTROL Base;
  CHAR16 *Title;
  UINT16 Initialized;
  UINT8 Frame;
  UINT8 SecondFrame;
  // Not 0: the three-section layout of lists and menus (title area above the
  // box, body text below it).
  UINT16 ListMode;
  CHAR16 *Body;  // lines separated by CR, LF or CR LF
  VOID *Extra1;
  VOID *Extra2;
};

struct POPUP_EDIT {
  POPUP_WINDOW Window;
  SCREEN_BUFFER *Saved;
  UINT8 EditType;  // 1: masked
  UINT16 LinesDrawn;
  CHAR16 *BlankLine;
  UINT16 MaxLength;
  CHAR16 *Text;  // MaxLength + 1 characters
  CHAR16 *Undo;
  CHAR16 MaskChar;
};

// Button sets (type AND 0x0F).
enum MESSAGE_BOX_BUTTONS : UINT8 {
  MESSAGE_BOX_NONE = 0,
  MESSAGE_BOX_OK = 1,
  MESSAGE_BOX_OK_CANCEL = 2,
  MESSAGE_BOX_YES_NO = 3,
  MESSAGE_BOX_TOKENS = 4,
  MESSAGE_BOX_PROGRESS = 5,
};

struct MESSAGE_BOX {
  POPUP_WINDOW Window;
  SCREEN_BUFFER *Saved;
  SUBTITLE_CONTROL *Lines;
  UINT8 Type;      // low four bits the button set, high four the alignment
  UINT8 Selected;  // 0 = first button
  UINT8 Label1Width;
  UINT8 Label2Width;
  CHAR16 *Legend;
  UINT8 ColorSelector;
  UINT16 *Tokens;  // button set 4
  UINT16 TokenCount;
  UINT64 Progress;  // percent
  SUBTITLE_OPCODE LinesOpcode;
  // Destroy frees Legend and Tokens (the box owns copies of them).
  UINT8 OwnsTexts;
};

// POPUP_WINDOW: slot 4 and 10 unsupported.
extern const BROWSER_METHODS PopupWindowMethods;
// POPUP_EDIT: slot 11 SetEditType (Value), slot 12 SetEditText (Data: the
// text or null).
extern const BROWSER_METHODS PopupEditMethods;
// MESSAGE_BOX: slot 11 SetType (Value).
extern const BROWSER_METHODS MessageBoxMethods;

// Where the console cursor goes while a pop-up edit is open.
extern UINT64 EditCursorColumn;
extern UINT64 EditCursorRow;

// The engine's result byte of the running message box (255: none yet).
extern UINT8 MessageBoxResult;

// Runs a message box until a button is chosen; returns its index (Esc: 1).
// Without a shared reader one is made for the time of the box.
UINT8 RunMessageBox(MESSAGE_BOX *Box);
// The callback of RunMessageBox: a kind-3 record's button becomes the result.
VOID OnMessageBoxResult(VOID *Owner, VOID *Box, VOID *Record);
// A modal message box of Text with the button set and alignment of Type; the
// chosen button, 255 when the box cannot be made.
UINT8 ShowMessageBoxModal(const MESSAGE_TEXT *Text, UINT8 Type);

// One line of a pop-up (the title): centred across the screen on Row.
VOID DrawPopupLine(POPUP_WINDOW *Window, const CHAR16 *Text, UINTN Row);
// Centres the window on the screen (a box larger than the screen is cut to
// it) and draws it.
EFI_STATUS DrawPopupWindow(POPUP_WINDOW *Window);
// A fresh control record for a pop-up of the engine's own package whose
// opcode is Opcode.
CONTROL_RECORD PopupRecord(EFI_HII_HANDLE Handle, const VOID *Opcode, UINT16 Type);
// Puts the console into the text mode of the screen image when it shows
// another, so that the next flush draws the whole image (every pop-up's set-up
// does this first).
VOID MatchConsoleToScreenImage();
// Display cells of a text.
UINTN TextCells(const CHAR16 *Text);
