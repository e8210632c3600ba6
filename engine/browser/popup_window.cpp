/*
 * Draws framed pop-up boxes into the screen image and runs them, in three layers: a plain window,
 * a text editor and a message box that both build on it, each reached through its method table. An
 * object is created, initialized, drawn, fed with input actions and destroyed; the editor and
 * message box save the covered screen when initialized and put it back when destroyed.
 * DrawPopupWindow cuts the size to the screen, centres the box and writes the result back into the
 * control, and the two derived draw methods place their contents from those values. Answers leave
 * through the object's callback, and the modal message box loop waits on MessageBoxResult, which
 * its callback sets.
 */
#include "engine/browser/popup_window.h"

#include "engine/browser/shared_input.h"
#include "engine/forms/conditions.h"
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/screen_internal.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/page_model.h"
#include "engine/post_state.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/format.h"
#include "support/pool.h"
#include "uefi/ifr.h"


// Screen cell where the edit cursor belongs, in whole-screen coordinates. EditDraw sets the pair
// on each successful draw, so it is only as fresh as the last draw.
UINT64 EditCursorColumn = 0;
UINT64 EditCursorRow = 0;
// 255 means no answer yet. RunMessageBox loops while it holds that value, so no button may report
// 255 as its index.
UINT8 MessageBoxResult = 255;

namespace {

constexpr UINT16 STR_BUTTON_OK = 56;
constexpr UINT16 STR_BUTTON_CANCEL = 57;
constexpr UINT16 STR_BUTTON_YES = 58;
constexpr UINT16 STR_BUTTON_NO = 59;
// Counts the frame too: a box of 45 cells leaves its text 43.
constexpr UINTN MESSAGE_BOX_MAX_WIDTH = 45;
constexpr UINTN BUTTON_LABEL_CELLS = 10;
constexpr UINT8 SELECTED_ATTRIBUTE = 0x0F;

using screen_detail::Columns;
using screen_detail::Rows;
// The foreground sits in the low four bits and the background in the high four, so an OR joins
// them: 0x0F and 0x20 give 0x2F.
UINT8 AttributeOf(const BROWSER_CONTROL &c) { return static_cast<UINT8>(c.Foreground | c.Background); }
// For a message box this pointer leads to a MESSAGE_TEXT, not to an IFR opcode; BoxInitialize
// casts it accordingly.
const UINT8 *OpcodeOf(const BROWSER_CONTROL &c) { return reinterpret_cast<const UINT8 *>(static_cast<UINTN>(c.Control.Opcode)); }
EFI_HII_HANDLE HandleOf(UINT64 h) { return reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(h)); }

// Text cut to Cells cells (a new pool string).
CHAR16 *CutToCells(const CHAR16 *Text, UINTN Cells) {
  // A null Text becomes an empty string, so a null result means that the allocation failed. The
  // cut goes through CharsInWidth because a wide character takes more than one cell.
  CHAR16 *copy = StrDuplicate(Text != nullptr ? Text : u"");
  if (copy != nullptr) copy[CharsInWidth(copy, Cells)] = 0;
  return copy;
}

// Text that must fit Cells cells: kept when it fits in Limit cells, else cut
// to Cut cells and ended with "..." (a new pool string).
CHAR16 *Ellipsis(const CHAR16 *Text, UINTN Limit, UINTN Cut) {
  // Callers pass a Cut three below Limit to leave room for the dots. In a box 45 wide, Limit is 43
  // and Cut is 40: a text of 50 narrow characters keeps 40 and ends up 43 cells long.
  if (TextCells(Text) <= Limit) return StrDuplicate(Text);
  UINTN keep = CharsInWidth(Text, Cut);
  // The four extra characters are the three dots and the terminator.
  CHAR16 *out = static_cast<CHAR16 *>(AllocPool((keep + 4) * sizeof(CHAR16)));
  if (out == nullptr) return nullptr;
  for (UINTN i = 0; i < keep; ++i) out[i] = Text[i];
  out[keep] = out[keep + 1] = out[keep + 2] = u'.';
  out[keep + 3] = 0;
  return out;
}

// " Text " centred across the whole screen on Row.
VOID DrawCentredOnScreen(const CHAR16 *Text, UINTN Row, UINT8 Attribute) {
  UINTN length = StrLength(Text);
  // Room for the two spaces and the terminator. FormatText is given the size in bytes, not
  // characters.
  CHAR16 *line = static_cast<CHAR16 *>(AllocPool((length + 3) * sizeof(CHAR16)));
  if (line == nullptr) return;
  FormatText(line, (length + 3) * sizeof(CHAR16), u" %s ", Text);
  DrawStringAligned(0, Columns(), Row, ALIGN_CENTER, line, Attribute);
  FreeAndClear(&line);
}

// --- POPUP_WINDOW ----------------------------------------------------------

POPUP_WINDOW *Window(VOID *Object) { return static_cast<POPUP_WINDOW *>(Object); }

EFI_STATUS WindowCreate(VOID **Object) { return CreateDerived(Object, sizeof(POPUP_WINDOW), &BrowserControlMethods, &PopupWindowMethods); }

// The window owns these four strings, so whoever sets one must hand over a pool string. The base
// Destroy comes last because it may release the object that holds the pointers.
EFI_STATUS WindowDestroy(VOID *Object, BOOLEAN Free) {
  if (Object == nullptr) return EFI_SUCCESS;
  POPUP_WINDOW *w = Window(Object);
  FreeAndClear(&w->Title);
  FreeAndClear(&w->Body);
  FreeAndClear(&w->Extra1);
  FreeAndClear(&w->Extra2);
  return BrowserControlMethods.Destroy(Object, Free);
}

// The boxes draw on the screen image: the console is put into the image's
// text mode when it shows another (a boot loader or the post screen may have
// changed it), and the whole image is written again.
VOID MatchConsole() {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = gEngineST != nullptr ? gEngineST->ConOut : nullptr;
  if (out == nullptr || out->Mode == nullptr) return;
  UINTN columns = 0, rows = 0;
  // Nothing is touched when the console's current mode already has the image's size, which keeps
  // an ordinary pop-up from switching modes and repainting everything.
  if (!EFI_ERROR(out->QueryMode(out, static_cast<UINTN>(out->Mode->Mode), &columns, &rows)) && columns == Columns() && rows == Rows())
    return;
  EFI_STATUS status = SelectTextMode();
  if (EFI_ERROR(status)) DebugPrint(0, "pop-up: no text mode of %dx%d: %r\n", Columns(), Rows(), status);
  // Runs even when the mode could not be set, since what the console shows can no longer be taken
  // to match the shadow.
  InvalidateScreenShadow();
}

EFI_STATUS WindowInitialize(VOID *Object, VOID *Data) {
  MatchConsole();
  EFI_STATUS status = BrowserControlMethods.Initialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  // EditSetText reads this flag: once it is set, new text is limited to MaxLength and written into
  // the existing buffer.
  Window(Object)->Initialized = 1;
  return EFI_SUCCESS;
}

EFI_STATUS WindowDraw(VOID *Object) { return DrawPopupWindow(Window(Object)); }

EFI_STATUS WindowFocus(VOID *, VOID *) { return EFI_SUCCESS; }
// A plain window takes no input, has no height of its own to tell and no special slots, so these
// answer EFI_UNSUPPORTED. Derived tables put their own functions in the slots they need.
EFI_STATUS NoAction(VOID *, INPUT_ACTION *) { return EFI_UNSUPPORTED; }
EFI_STATUS NoHeight(VOID *, VOID *, UINT16 *) { return EFI_UNSUPPORTED; }
EFI_STATUS NoSpecial(VOID *, UINTN, VOID *) { return EFI_UNSUPPORTED; }

// Body lines: a line ends at CR, LF or the end; CR LF, LF CR, CR CR and LF LF
// end it together.
const CHAR16 *NextBodyLine(const CHAR16 *p, UINTN *Length) {
  // Length leaves out the line end, and the returned pointer is the start of the next line or the
  // final zero. "a", three line feeds, "b" reads as "a", an empty line and "b", because the first
  // two feeds count as one end.
  const CHAR16 *start = p;
  while (*p != 0 && *p != u'\r' && *p != u'\n') ++p;
  *Length = static_cast<UINTN>(p - start);
  if (*p != 0) {
    ++p;
    if (*p == u'\r' || *p == u'\n') ++p;
  }
  return p;
}

// Rows of the body area: 0 without body, else its line feeds + 2.
UINTN BodyRows(const CHAR16 *Body) {
  // The two extra rows are the last text line, which has no feed behind it, and the bottom frame.
  // "a", a feed, "b" gives 3: two lines and the frame.
  if (Body == nullptr) return 0;
  UINTN feeds = 0;
  for (const CHAR16 *p = Body; *p != 0; ++p)
    if (*p == u'\n') ++feeds;
  return feeds + 2;
}

// --- POPUP_EDIT ------------------------------------------------------------

POPUP_EDIT *Edit(VOID *Object) { return static_cast<POPUP_EDIT *>(Object); }

EFI_STATUS EditCreate(VOID **Object) { return CreateDerived(Object, sizeof(POPUP_EDIT), &PopupWindowMethods, &PopupEditMethods); }

// The writes go through a volatile pointer so that the compiler keeps them, although the memory is
// freed right afterwards and never read again. Chars counts characters, not bytes.
VOID ClearText(CHAR16 *Text, UINTN Chars) {
  if (Text == nullptr) return;
  volatile CHAR16 *p = Text;
  for (UINTN i = 0; i < Chars; ++i) p[i] = 0;
}

EFI_STATUS EditDestroy(VOID *Object, BOOLEAN Free) {
  if (Object == nullptr) return EFI_SUCCESS;
  POPUP_EDIT *e = Edit(Object);
  if (e->Saved != nullptr) {
    // The covered screen goes back first. Saved is then cleared so that another Destroy on the
    // same object does not restore it twice.
    RestoreScreen(e->Saved);
    e->Saved = nullptr;
  }
  // Type 1 text is wiped over the whole buffer, not just up to its terminator: a shorter text set
  // later leaves the tail of the longer one behind the zero, and Undo receives full copies of the
  // buffer.
  if (e->EditType == 1) {
    ClearText(e->Text, UINTN(e->MaxLength) + 1);
    ClearText(e->Undo, UINTN(e->MaxLength) + 1);
  }
  FreeAndClear(&e->Text);
  FreeAndClear(&e->Undo);
  FreeAndClear(&e->BlankLine);
  return WindowDestroy(Object, Free);
}

EFI_STATUS EditSetDimensions(VOID *Object, UINT16 Width, UINT16 Height) {
  POPUP_EDIT *e = Edit(Object);
  (VOID)BrowserControlMethods.SetDimensions(Object, Width, Height);  // a size is only stored
  // The blank line spans the cells between the side frames: a width of 44 gives 42 spaces, and a
  // width of 2 or less gives an empty string.
  UINTN blanks = Width > 2 ? Width - 2u : 0;
  CHAR16 *blank = static_cast<CHAR16 *>(AllocPool((blanks + 1) * sizeof(CHAR16)));
  // The new line is made before the old one is released, so a failed allocation leaves a usable
  // BlankLine. The new size has already been stored by then.
  if (blank == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINTN i = 0; i < blanks; ++i) blank[i] = u' ';
  blank[blanks] = 0;
  FreeAndClear(&e->BlankLine);
  e->BlankLine = blank;
  return EFI_SUCCESS;
}

EFI_STATUS EditSetPosition(VOID *Object, UINT16 Column, UINT16 Row) { return BrowserControlMethods.SetPosition(Object, Column, Row); }

EFI_STATUS EditInitialize(VOID *Object, VOID *Data) {
  EFI_STATUS status = WindowInitialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  POPUP_EDIT *e = Edit(Object);
  BROWSER_CONTROL &c = e->Window.Base;
  c.Foreground = ColorSchemeEntry(14);
  c.Background = ColorSchemeEntry(15);
  c.Object.Owner = nullptr;
  e->Window.Frame = e->Window.SecondFrame = 1;
  const UINT8 *opcode = OpcodeOf(c);
  FreeAndClear(&e->Window.Title);
  e->Window.Title = GetHiiString(HandleOf(c.Control.HiiHandle), GetIfrPrompt(opcode), nullptr);
  UINT64 maximum = GetIfrMaximum(opcode);
  // MaxLength has 16 bits. Without the limit a larger maximum would be cut by the cast, and
  // 0x10005 would become 5.
  if (maximum > 0xFFFE) maximum = 0xFFFE;
  UINTN columns = Columns() > 10 ? Columns() - 10 : 1;
  // The box is as wide as the title or the longest permitted text, whichever is larger, plus 4. On
  // 80 columns the limit is 70: a maximum of 100 asks for 104, so the width becomes 70 and the
  // height gains one row here and 1 + 3 below, 5 in all.
  UINTN width = TextCells(e->Window.Title);
  if (maximum > width) width = static_cast<UINTN>(maximum);
  width += 4;
  UINTN height = 0;
  if (width > columns) {
    height += (width + columns - 1) / columns - 1;
    width = columns;
  }
  e->MaxLength = static_cast<UINT16>(maximum);
  // Both buffers hold the maximum and a terminator and start zeroed. They are allocated before the
  // old text is touched, so running out of memory loses nothing already set.
  CHAR16 *text = static_cast<CHAR16 *>(AllocZeroPool((maximum + 1) * sizeof(CHAR16)));
  CHAR16 *undo = static_cast<CHAR16 *>(AllocZeroPool((maximum + 1) * sizeof(CHAR16)));
  if (text == nullptr || undo == nullptr) {
    FreeAndClear(&text);
    FreeAndClear(&undo);
    return EFI_OUT_OF_RESOURCES;
  }
  // Text given before initialization sits in a buffer of just its own length; here it moves into
  // the full-size one, and anything beyond the maximum is dropped.
  for (UINTN i = 0; e->Text != nullptr && i < maximum && e->Text[i] != 0; ++i) text[i] = e->Text[i];
  if (e->EditType == 1) ClearText(e->Text, StrLength(e->Text));
  FreeAndClear(&e->Text);
  e->Text = text;
  FreeAndClear(&e->Undo);
  e->Undo = undo;
  // Saved only once: if the editor is initialized again while its box is showing, a second copy
  // would hold the box itself and not the screen beneath it.
  if (e->Saved == nullptr) e->Saved = SaveScreen();
  height += maximum / width + 3;
  return EditSetDimensions(Object, static_cast<UINT16>(width), static_cast<UINT16>(height));
}

EFI_STATUS EditDraw(VOID *Object) {
  POPUP_EDIT *e = Edit(Object);
  BROWSER_CONTROL &c = e->Window.Base;
  // Must come first, because it may cut Width and Height and it sets Column and Row, on which
  // everything below depends.
  EFI_STATUS status = DrawPopupWindow(&e->Window);
  if (EFI_ERROR(status)) return status;
  UINT8 attribute = AttributeOf(c);
  UINTN inner = c.Width > 2 ? c.Width - 2u : 1;
  // The edit rows end above the bottom frame; the top row keeps the title.
  UINTN editRows = e->MaxLength / c.Width;
  // With a maximum of 100 in a box 70 wide and 5 high, editRows is 1 and first is 2, so rows 2 and
  // 3 take the text and row 4 is the frame. A maximum of 20 in a box 24 wide and 3 high leaves
  // just row 1.
  UINTN first = c.Height >= editRows + 3 ? c.Height - editRows - 2 : 1;
  for (UINTN r = first; r + 1 < c.Height; ++r) DrawString(c.Column + 1, c.Row + r, e->BlankLine, attribute);
  UINTN length = StrLength(e->Text);
  UINTN row = c.Row + first, lastRow = c.Row + c.Height - 2;
  EditCursorColumn = c.Column + 1;
  EditCursorRow = row;
  if (e->EditType == 1) {
    // Masked text uses a single row, one mask character for each character typed. When there are
    // more than fit, the row stays full and the cursor moves to the start of the next row as a
    // sign that typing goes on.
    UINTN shown = length < inner ? length : inner;
    for (UINTN i = 0; i < shown; ++i) {
      const CHAR16 mask[2] = {e->MaskChar, 0};
      DrawString(c.Column + 1 + i, row, mask, attribute);
    }
    EditCursorColumn = c.Column + 1 + shown;
    if (length > inner) EditCursorColumn = c.Column + 1, EditCursorRow = row + 1;
  } else if (length > 0) {
    UINTN count = 0;
    // The wrapped text comes back as one string with line feeds between its rows. The loop copies
    // out one row at a time and stops above the bottom frame, even if text is left.
    CHAR16 *lines = WrapText(e->Text, inner, &count);
    const CHAR16 *p = lines;
    UINTN drawn = 0, lastLength = 0;
    while (p != nullptr && *p != 0 && row + drawn <= lastRow) {
      const CHAR16 *end = p;
      while (*end != 0 && *end != u'\n') ++end;
      CHAR16 *piece = StrDuplicate(p);
      if (piece != nullptr) {
        piece[end - p] = 0;
        DrawString(c.Column + 1, row + drawn, piece, attribute);
        FreeAndClear(&piece);
      }
      lastLength = static_cast<UINTN>(end - p);
      ++drawn;
      p = *end != 0 ? end + 1 : end;
    }
    // When the whole text was shown, the cursor stands just behind its last character. Otherwise
    // it goes to the start of the row after the last one drawn.
    BOOLEAN ended = p == nullptr || *p == 0;
    if (drawn > 0 && ended) {
      EditCursorColumn = c.Column + 1 + lastLength;
      EditCursorRow = row + drawn - 1;
    } else {
      EditCursorColumn = c.Column + 1;
      EditCursorRow = row + drawn;
    }
    e->LinesDrawn = static_cast<UINT16>(drawn);
    FreeAndClear(&lines);
  }
  MarkScreenRowsDirty(c.Row, c.Row + c.Height);
  return EFI_SUCCESS;
}

// EditHandleAction swallows these key codes: they neither change the text nor run the invalid-key
// hook.
BOOLEAN IsLockKey(UINT32 KeyCode) { return KeyCode == 0x1F || KeyCode == 0x55 || KeyCode == 0x67; }

VOID EditReport(POPUP_EDIT *e, BOOLEAN Confirmed) {
  BROWSER_OBJECT &o = e->Window.Base.Object;
  auto *record = static_cast<CALLBACK_RECORD *>(o.CallbackData);
  if (o.Callback == nullptr || record == nullptr) return;
  const UINT8 *opcode = OpcodeOf(e->Window.Base);
  record->Value.VariableIndex = e->Window.Base.Control.VariableIndex;
  record->Value.Offset = GetIfrVarOffset(opcode);
  record->Value.Size = GetIfrStorageWidth(opcode);
  // The record points at the editor's own buffer, not at a copy. The callback has to take the text
  // before the editor changes or is destroyed.
  record->Value.Value = e->Text;
  // A null third argument tells the callback that the edit was given up. Without a callback or a
  // record nothing is reported at all.
  o.Callback(o.Owner, e, Confirmed ? record : nullptr);
}

EFI_STATUS EditHandleAction(VOID *Object, INPUT_ACTION *Action) {
  POPUP_EDIT *e = Edit(Object);
  BROWSER_CONTROL &c = e->Window.Base;
  if (Action->Kind == INPUT_ACTION_NONE || Action->Kind == INPUT_ACTION_TICKS) return EFI_UNSUPPORTED;
  UINT32 code = MapAction(Action);
  if (Action->Kind == INPUT_ACTION_POINTER && (code == ACTION_CLICK || code == ACTION_ENTER)) {
    // The pointer's row is in bytes 0 and 1 and its column in bytes 4 and 5, low byte first: 0x50,
    // 0x00 is 80. A click or pointer Enter outside the box is turned into Esc and so cancels the
    // edit.
    UINT32 row = UINT32(Action->Data[0]) | (UINT32(Action->Data[1]) << 8);
    UINT32 column = UINT32(Action->Data[4]) | (UINT32(Action->Data[5]) << 8);
    if (column < c.Column || column > UINTN(c.Column) + c.Width || row < c.Row || row > UINTN(c.Row) + c.Height) code = ACTION_ESC;
  }
  UINTN length = StrLength(e->Text);
  switch (code) {
    case ACTION_LEFT:
    case ACTION_RIGHT:
    case ACTION_UP:
    case ACTION_DOWN:
    case ACTION_TAB:
      break;
    case ACTION_ENTER:
      EditReport(e, TRUE);
      c.Editing = 0;
      break;
    case ACTION_ESC:
      // Undo holds the current starting text only while Editing is set. Copying it back at any
      // other time would replace the text with zeros or with the state before an earlier edit.
      if (c.Editing) {
        for (UINTN i = 0; i <= e->MaxLength; ++i) e->Text[i] = e->Undo[i];
      }
      EditReport(e, FALSE);
      c.Editing = 0;
      break;
    case ACTION_BACKSPACE:
      if (length > 0) {
        // The first change after a start, Enter or Esc copies the text to Undo, and later changes
        // leave that copy alone. From "AB", typing C and then erasing twice still lets Esc bring
        // back "AB".
        if (!c.Editing) {
          for (UINTN i = 0; i <= e->MaxLength; ++i) e->Undo[i] = e->Text[i];
          c.Editing = 1;
        }
        e->Text[length - 1] = 0;
      }
      break;
    default: {
      // A pointer action inside the box ends up here: it counts as handled, with no change and no
      // redraw.
      if (Action->Kind != INPUT_ACTION_KEY) return EFI_SUCCESS;
      CHAR16 ch = ActionChar(Action);
      if ((ch == 0 && ActionScanCode(Action) == 0) || IsLockKey(ActionKeyCode(Action))) return EFI_SUCCESS;
      BOOLEAN printable = ch >= 0x20 && ch <= 0x7E;
      // Masked text accepts only 0x20 to 0x7E; the other types take any character that is not
      // zero. Requiring length below MaxLength keeps the new terminator inside the buffer: at a
      // maximum of 8, the ninth character goes to the hook.
      if (ch != 0 && (printable || e->EditType != 1) && length < e->MaxLength) {
        if (!c.Editing) {
          for (UINTN i = 0; i <= e->MaxLength; ++i) e->Undo[i] = e->Text[i];
          c.Editing = 1;
        }
        e->Text[length] = ch;
        e->Text[length + 1] = 0;
      } else {
        RunInvalidKeyHook();
      }
      break;
    }
  }
  (VOID)EditDraw(Object);  // a screen without a size shows nothing; the key is taken all the same
  return EFI_SUCCESS;
}

EFI_STATUS EditSetType(VOID *Object, UINTN Value, VOID *) {
  POPUP_EDIT *e = Edit(Object);
  // Choose the type before giving a text that must not linger: EditSetText, EditInitialize and
  // EditDestroy wipe old buffers only when the type is 1.
  e->EditType = static_cast<UINT8>(Value);
  if (e->EditType == 1) e->MaskChar = u'*';
  return EFI_SUCCESS;
}

EFI_STATUS EditSetText(VOID *Object, UINTN, VOID *Data) {
  POPUP_EDIT *e = Edit(Object);
  const CHAR16 *text = Data != nullptr ? static_cast<const CHAR16 *>(Data) : u"";
  UINTN length = StrLength(text);
  // Once initialized, the text is cut to MaxLength and written in place. Before that there is no
  // maximum yet, so each call makes a buffer of the exact length, and EditInitialize applies the
  // limit later.
  if (e->Window.Initialized && length > e->MaxLength) length = e->MaxLength;
  if (e->Text == nullptr || !e->Window.Initialized) {
    if (e->Text != nullptr && e->EditType == 1) ClearText(e->Text, StrLength(e->Text));
    // The old buffer goes before the new text is copied, so before initialization Data must not
    // point into the editor's own text.
    FreeAndClear(&e->Text);
    e->Text = static_cast<CHAR16 *>(AllocZeroPool((length + 1) * sizeof(CHAR16)));
    if (e->Text == nullptr) return EFI_OUT_OF_RESOURCES;
  }
  for (UINTN i = 0; i < length; ++i) e->Text[i] = text[i];
  e->Text[length] = 0;
  return EFI_SUCCESS;
}

// --- MESSAGE_BOX -----------------------------------------------------------

MESSAGE_BOX *Box(VOID *Object) { return static_cast<MESSAGE_BOX *>(Object); }

EFI_STATUS BoxCreate(VOID **Object) {
  EFI_STATUS status = CreateDerived(Object, sizeof(MESSAGE_BOX), &PopupWindowMethods, &MessageBoxMethods);
  if (EFI_ERROR(status)) return status;
  MESSAGE_BOX *box = Box(*Object);
  VOID *lines = nullptr;
  status = SubtitleControlMethods.Create(&lines);
  if (EFI_ERROR(status)) {
    (VOID)PopupWindowMethods.Destroy(*Object, TRUE);  // releasing cannot fail
    *Object = nullptr;
    return status;
  }
  box->Lines = static_cast<SUBTITLE_CONTROL *>(lines);
  return EFI_SUCCESS;
}

EFI_STATUS BoxDestroy(VOID *Object, BOOLEAN Free) {
  if (Object == nullptr) return EFI_SUCCESS;
  MESSAGE_BOX *box = Box(Object);
  if (box->Saved != nullptr) {
    RestoreScreen(box->Saved);
    box->Saved = nullptr;
  }
  if (box->Lines != nullptr) (VOID)SubtitleControlMethods.Destroy(box->Lines, TRUE);  // releasing cannot fail
  box->Lines = nullptr;
  // Legend and Tokens belong to the caller unless OwnsTexts is set; releasing them without it
  // would free memory the caller still uses.
  if (box->OwnsTexts) {
    FreeAndClear(&box->Legend);
    FreeAndClear(&box->Tokens);
  }
  return WindowDestroy(Object, Free);
}

// Background in the high four bits, foreground in the low four: the default 0x1F is bright white
// on blue, 0x2F on green and 0x4F on red. Selectors 0, 2 and those above 7 take the default.
UINT8 SelectorAttribute(UINT8 Selector) {
  switch (Selector) {
    case 1: return 0x71;
    case 3: return 0x2F;
    case 4:
    case 5: return 0x4F;
    case 6:
    case 7: return 0x7F;
    default: return 0x1F;
  }
}

EFI_STATUS BoxInitialize(VOID *Object, VOID *Data) {
  EFI_STATUS status = WindowInitialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  MESSAGE_BOX *box = Box(Object);
  BROWSER_CONTROL &c = box->Window.Base;
  UINT8 attribute = SelectorAttribute(box->ColorSelector);
  c.Foreground = attribute & 0x0F;
  c.Background = attribute & 0xF0;
  c.Object.Owner = nullptr;
  box->Window.Frame = 1;
  // The MESSAGE_TEXT must live as long as the box, because drawing the title reads through the
  // same pointer again.
  const auto *text = reinterpret_cast<const MESSAGE_TEXT *>(OpcodeOf(c));
  FreeAndClear(&box->Window.Title);
  if (text->TitleToken != 0) {
    box->Window.Title = GetHiiString(HandleOf(c.Control.HiiHandle), text->TitleToken, nullptr);
    // A title token whose string is missing or empty still yields a title of one space. Only token
    // 0 makes a box without a title.
    if (box->Window.Title == nullptr || box->Window.Title[0] == 0) {
      FreeAndClear(&box->Window.Title);
      box->Window.Title = StrDuplicate(u" ");
    }
  }
  // The wider of text and title, plus 4, up to 45: a text of 30 cells gives 34 and one of 60 gives
  // 45. Type 0 also widens for its legend, so a legend of 36 cells turns 34 into 44.
  UINTN width = GetWidestLineCells(text->HiiHandle, text->TextToken);
  UINTN title = TextCells(box->Window.Title);
  if (title > width) width = title;
  width += 4;
  if (box->Type == 0 && box->Legend != nullptr && TextCells(box->Legend) > width) width = TextCells(box->Legend) + 8;
  if (width > MESSAGE_BOX_MAX_WIDTH) width = MESSAGE_BOX_MAX_WIDTH;
  // The clearing comes before the save, so during boot the box later gives back an empty screen
  // and not what stood there before.
  if (PostStatus == POST_STATUS_BOOTING) ClearScreen();
  // Every box gives back the screen it covered when it goes.
  if (box->Saved == nullptr) box->Saved = SaveScreen();
  // Kept in the box and not in a local variable, because the text control is handed its address
  // and lives on after this method returns.
  box->LinesOpcode = MakeSubtitleOpcode(text->TextToken);
  CONTROL_RECORD record{};
  record.HiiHandle = reinterpret_cast<UINTN>(text->HiiHandle);
  record.Flags = CONTROL_FLAG_PARSED;
  record.Opcode = reinterpret_cast<UINTN>(&box->LinesOpcode);
  record.Type = CONTROL_TYPE_SUBTITLE;
  status = SubtitleControlMethods.Initialize(box->Lines, &record);
  if (EFI_ERROR(status)) return status;
  // The text's blank line is made with its size: without it there is no box.
  status = SubtitleControlMethods.SetDimensions(box->Lines, static_cast<UINT16>(width - 2), 1);
  if (EFI_ERROR(status)) return status;
  UINT16 lines = 1;
  (VOID)SubtitleControlMethods.GetHeight(box->Lines, nullptr, &lines);  // given a place for it, the height is always there
  c.Width = static_cast<UINT16>(width);
  c.Height = static_cast<UINT16>(lines + 4);
  (VOID)SubtitleControlMethods.SetAttributes(box->Lines, c.Foreground, c.Background);  // colours are only stored
  status = SubtitleControlMethods.SetDimensions(box->Lines, static_cast<UINT16>(width - 2), static_cast<UINT16>(c.Height - 3));
  if (EFI_ERROR(status)) return status;
  (VOID)SubtitleControlMethods.Special11(box->Lines, 0, nullptr);  // left justification is a known one
  return EFI_SUCCESS;
}

// The caller frees the label. Null means that the string was missing or memory ran out.
CHAR16 *ButtonLabel(UINT16 Token) {
  CHAR16 *text = GetHiiString(ENGINE_STRING_HANDLE, Token, nullptr);
  if (text == nullptr) return nullptr;
  CHAR16 *cut = CutToCells(text, BUTTON_LABEL_CELLS);
  FreeAndClear(&text);
  return cut;
}

VOID DrawLabel(UINT16 Token, UINTN Column, UINTN Row, UINT8 Attribute, UINT8 *Width) {
  CHAR16 *label = ButtonLabel(Token);
  if (label == nullptr) return;
  DrawString(Column, Row, label, Attribute);
  if (Width != nullptr) *Width = static_cast<UINT8>(TextCells(label));
  FreeAndClear(&label);
}

// The largest unit not above Limit that divides 100, 99 or 98.
UINTN BarUnit(UINTN Limit) {
  for (UINTN u = Limit; u > 1; --u)
    if (100 % u == 0 || 99 % u == 0 || 98 % u == 0) return u;
  return 1;
}

VOID DrawButtons(MESSAGE_BOX *box) {
  BROWSER_CONTROL &c = box->Window.Base;
  UINT8 attribute = AttributeOf(c);
  UINTN w = c.Width, col = c.Column, separatorRow = c.Row + c.Height - 3, row = c.Row + c.Height - 2;
  // The separator needs a cell at each end, and the bar's inner width is w - 2, which would wrap
  // round below 2.
  if (w < 2) return;
  CHAR16 *separator = static_cast<CHAR16 *>(AllocPool((w + 1) * sizeof(CHAR16)));
  if (separator != nullptr) {
    separator[0] = 0x251C;
    for (UINTN i = 1; i + 1 < w; ++i) separator[i] = 0x2500;
    separator[w - 1] = 0x2524;
    separator[w] = 0;
    DrawString(col, separatorRow, separator, 0);
    FreeAndClear(&separator);
  }
  // The selected button gets the highlight and the rest the box's colours. The single OK button in
  // the default case is drawn highlighted regardless of Selected.
  auto pick = [&](UINTN i) { return static_cast<UINT8>(box->Selected == i ? SELECTED_ATTRIBUTE : attribute); };
  switch (box->Type & 0x0F) {
    case MESSAGE_BOX_OK_CANCEL:
    case MESSAGE_BOX_YES_NO: {
      BOOLEAN yesNo = (box->Type & 0x0F) == MESSAGE_BOX_YES_NO;
      // The labels start two cells before the one-third and two-thirds marks: in a box 45 wide, at
      // offsets 13 and 28.
      DrawLabel(yesNo ? STR_BUTTON_YES : STR_BUTTON_OK, col + w / 3 - 2, row, pick(0), &box->Label1Width);
      DrawLabel(yesNo ? STR_BUTTON_NO : STR_BUTTON_CANCEL, col + 2 * (w / 3) - 2, row, pick(1), &box->Label2Width);
      break;
    }
    case MESSAGE_BOX_TOKENS: {
      UINTN count = box->TokenCount;
      if (count == 0 || box->Tokens == nullptr) break;
      // Each button gets an equal share of the width, 15 cells for three in a box of 45. The row
      // ends early at a token of 0xFFFF or at one without text.
      UINTN cell = w / count;
      for (UINTN i = 0; i < count; ++i) {
        if (box->Tokens[i] == 0xFFFF) break;
        CHAR16 *text = GetHiiString(ENGINE_STRING_HANDLE, box->Tokens[i], nullptr);
        if (text == nullptr || text[0] == 0) {
          FreeAndClear(&text);
          break;
        }
        CHAR16 *label = CutToCells(text, cell);
        FreeAndClear(&text);
        if (label != nullptr) DrawStringAligned(col + i * cell, col + (i + 1) * cell, row, ALIGN_CENTER, label, pick(i));
        FreeAndClear(&label);
      }
      break;
    }
    case MESSAGE_BOX_PROGRESS: {
      UINTN p = box->Progress > 100 ? 100 : static_cast<UINTN>(box->Progress);
      CHAR16 percent[8];
      FormatText(percent, sizeof percent, u"%d%%", p);
      DrawStringAligned(col, col + w, separatorRow, ALIGN_CENTER, percent, attribute);
      UINTN inner = w - 2;
      // Each step-th percent adds a block. With 43 inner cells the step is 100 / 33 = 3: 50
      // percent shows 17 blocks and 99 percent shows 33, so the jump to the full 43 at 100 has to
      // be made separately.
      UINTN step = 100 / BarUnit(inner);
      UINT8 bar = static_cast<UINT8>(c.Background | 3);
      UINTN blocks = 0;
      for (UINTN k = 0; k < p && blocks < inner; ++k)
        if (k % step == 0) ++blocks;
      if (p >= 100) blocks = inner;
      for (UINTN i = 0; i < blocks; ++i) DrawString(col + 1 + i, row, u"\x2588", bar);
      if (box->Legend != nullptr) DrawCentredOnScreen(box->Legend, c.Row + c.Height - 1, attribute);
      break;
    }
    default:
      DrawLabel(STR_BUTTON_OK, col + w / 2, row, SELECTED_ATTRIBUTE, &box->Label1Width);
      break;
  }
}

EFI_STATUS BoxDraw(VOID *Object) {
  MESSAGE_BOX *box = Box(Object);
  BROWSER_CONTROL &c = box->Window.Base;
  EFI_STATUS status = DrawPopupWindow(&box->Window);
  if (EFI_ERROR(status)) return status;
  if (box->Type != 0) DrawButtons(box);
  // The text can be placed only after DrawPopupWindow has settled Column and Row. The high four
  // bits of Type choose its justification, the low four the button set.
  if (box->Lines != nullptr) {
    (VOID)SubtitleControlMethods.SetPosition(box->Lines, static_cast<UINT16>(c.Column + 1), static_cast<UINT16>(c.Row + 2));  // only stored
    // A justification the box's type does not know keeps the one it has.
    (VOID)SubtitleControlMethods.Special11(box->Lines, box->Type >> 4, nullptr);
    // A box without text (or short of memory for it) shows its frame and
    // buttons all the same.
    (VOID)SubtitleControlMethods.Draw(box->Lines);
  }
  // A box without buttons shows its legend over the bottom frame row. The width check keeps both
  // subtractions from wrapping round.
  if (box->Type == 0 && box->Legend != nullptr && c.Width > 5) {
    CHAR16 *legend = Ellipsis(box->Legend, c.Width - 2u, c.Width - 5u);
    if (legend != nullptr) DrawCentredOnScreen(legend, c.Row + c.Height - 1, AttributeOf(c));
    FreeAndClear(&legend);
  }
  MarkScreenRowsDirty(c.Row, c.Row + c.Height);
  FlushScreenBuffer();
  return EFI_SUCCESS;
}

VOID BoxReport(MESSAGE_BOX *box, UINT8 Button) {
  BROWSER_OBJECT &o = box->Window.Base.Object;
  auto *record = static_cast<CALLBACK_RECORD *>(o.CallbackData);
  if (o.Callback == nullptr || record == nullptr) return;
  record->Button = Button;
  o.Callback(o.Owner, box, record);
}

EFI_STATUS BoxHandleAction(VOID *Object, INPUT_ACTION *Action) {
  MESSAGE_BOX *box = Box(Object);
  // Pointer and tick actions are refused, so the modal loop just goes on waiting.
  if (Action->Kind != INPUT_ACTION_KEY) return EFI_UNSUPPORTED;
  UINT8 set = box->Type & 0x0F;
  switch (MapAction(Action)) {
    case ACTION_LEFT:
      // Token buttons stop at either end without wrapping; the other sets move between 0 and 1.
      if (set == MESSAGE_BOX_TOKENS) {
        if (box->Selected > 0) --box->Selected;
      } else if (set != MESSAGE_BOX_OK && box->Selected == 1) {
        box->Selected = 0;
      }
      (VOID)BoxDraw(Object);  // a screen without a size shows nothing; the choice is made all the same
      break;
    case ACTION_RIGHT:
      if (set == MESSAGE_BOX_TOKENS) {
        if (box->Selected + 1 < box->TokenCount) ++box->Selected;
      } else if (set != MESSAGE_BOX_OK && box->Selected == 0) {
        box->Selected = 1;
      }
      (VOID)BoxDraw(Object);  // a screen without a size shows nothing; the choice is made all the same
      break;
    case ACTION_ENTER:
      // A box of type 0 has no button to confirm, so Enter is taken without an answer and only Esc
      // ends it.
      if (box->Type != 0) BoxReport(box, box->Selected);
      break;
    case ACTION_ESC:
      // Esc answers 1 whatever was selected, which is the index of Cancel and No in the two-button
      // sets.
      box->Selected = 1;
      BoxReport(box, 1);
      (VOID)InputActionMethods.ClearAction(Action);  // clearing cannot fail
      break;
    default:
      break;
  }
  return EFI_SUCCESS;
}

EFI_STATUS BoxSetType(VOID *Object, UINTN Value, VOID *) {
  MESSAGE_BOX *box = Box(Object);
  box->Type = static_cast<UINT8>(Value);
  // Makes room for the separator and the button row: three text lines give 7 rows, then 9. Since
  // BoxInitialize sets the height afresh, the type has to be set after it, and just once, because
  // each call with a button set adds two rows.
  if ((box->Type & 0x0F) != 0) box->Window.Base.Height = static_cast<UINT16>(box->Window.Base.Height + 2);
  return EFI_SUCCESS;
}

}  // namespace

// The entries are positional and must keep the order of BROWSER_METHODS; a swapped pair with the
// same signature would still compile.
const BROWSER_METHODS PopupWindowMethods = {
    WindowCreate,         WindowDestroy, WindowInitialize,     WindowDraw,             NoAction, SetCallbackInherited, WindowFocus,
    SetPositionInherited, SetDimensionsInherited, SetAttributesInherited, NoHeight, NoSpecial, NoSpecial,
};

// Slot 11 takes the edit type and slot 12 the text. Callers fill the editor through these two.
const BROWSER_METHODS PopupEditMethods = {
    EditCreate,      EditDestroy,       EditInitialize,         EditDraw, EditHandleAction, SetCallbackInherited, SetFocusFlag,
    EditSetPosition, EditSetDimensions, SetAttributesInherited, NoHeight, EditSetType,      EditSetText,
};

const BROWSER_METHODS MessageBoxMethods = {
    BoxCreate,            BoxDestroy,             BoxInitialize,          BoxDraw,  BoxHandleAction, SetCallbackInherited, SetFocusFlag,
    SetPositionInherited, SetDimensionsInherited, SetAttributesInherited, NoHeight, BoxSetType,      NoSpecial,
};

VOID MatchConsoleToScreenImage() { MatchConsole(); }

// A null text counts as 0 cells, so a box without a title needs no check of its own when widths
// are compared.
UINTN TextCells(const CHAR16 *Text) { return Text == nullptr ? 0 : GetStringDisplayWidth(Text) / DISPLAY_WIDTH_UNIT; }

// Just the address of Opcode goes into the record, so what it points to must outlive the control
// made from it.
CONTROL_RECORD PopupRecord(EFI_HII_HANDLE Handle, const VOID *Opcode, UINT16 Type) {
  CONTROL_RECORD record{};
  record.HiiHandle = reinterpret_cast<UINTN>(Handle);
  record.Flags = CONTROL_FLAG_PARSED;
  record.Opcode = reinterpret_cast<UINTN>(Opcode);
  record.Type = Type;
  return record;
}

VOID DrawPopupLine(POPUP_WINDOW *Window, const CHAR16 *Text, UINTN Row) {
  if (Text == nullptr) return;
  BROWSER_CONTROL &c = Window->Base;
  const UINT8 *opcode = OpcodeOf(c);
  UINT8 op = opcode != nullptr ? opcode[0] : 0;
  // Works on a copy in every case, because the text may be cut in place below.
  CHAR16 *plain = (c.Control.Type == CONTROL_TYPE_ONE_OF || op == EFI_IFR_STRING_OP || op == EFI_IFR_REF_OP) ? StripColorEscapes(Text)
                                                                                                             : StrDuplicate(Text);
  if (plain == nullptr) return;
  UINT8 attribute = AttributeOf(c);
  if (op == EFI_IFR_PASSWORD_OP || op == EFI_IFR_STRING_OP) {
    UINTN width = c.Width > 3 ? c.Width - 3u : 1;
    UINTN length = StrLength(plain);
    // The row count is the length divided by the box width, rounded up: 100 characters in a box 70
    // wide take 2 rows.
    DrawLines(c.Column + 2, Row, width, (length + c.Width - 1) / (c.Width > 0 ? c.Width : 1), plain, attribute);
  } else {
    UINTN fit = CharsInWidth(plain, c.Width);
    if (StrLength(plain) > fit) {
      // Seven characters make room for the three dots and the two spaces that DrawCentredOnScreen
      // adds, with two to spare. In a box 45 wide, 60 narrow characters keep 38, which comes to 43
      // with dots and spaces.
      UINTN keep = fit > 7 ? fit - 7 : 0;
      // The text is cut before the second allocation, so if that fails the short text is still
      // drawn, just without dots.
      plain[keep] = 0;
      CHAR16 *cut = static_cast<CHAR16 *>(AllocPool((keep + 4) * sizeof(CHAR16)));
      if (cut != nullptr) {
        FormatText(cut, (keep + 4) * sizeof(CHAR16), u"%s...", plain);
        FreeAndClear(&plain);
        plain = cut;
      }
    }
    DrawCentredOnScreen(plain, Row, attribute);
  }
  FreeAndClear(&plain);
}

EFI_STATUS DrawPopupWindow(POPUP_WINDOW *Window) {
  BROWSER_CONTROL &c = Window->Base;
  UINTN columns = Columns(), rows = Rows();
  if (columns == 0 || rows == 0) return EFI_NOT_READY;
  UINTN width = c.Width, height = c.Height;
  // A box too wide for the screen keeps a margin of five cells on each side where it can: on 80
  // columns it becomes 70. The cut sizes are stored in the control, so later drawing and pointer
  // checks use what is really shown.
  if (width > columns) width = columns > 10 ? columns - 10 : columns;
  // A box taller than the screen is cut to it: its rows never start above
  // the screen.
  if (height > rows) height = rows;
  c.Width = static_cast<UINT16>(width);
  c.Height = static_cast<UINT16>(height);
  UINTN column = (columns - width) / 2, row = (rows - height) / 2;
  UINT8 attribute = AttributeOf(c);
  if (Window->ListMode == 0) {
    c.Column = static_cast<UINT16>(column);
    c.Row = static_cast<UINT16>(row);
    DrawPopupBox(column, row, width, height, attribute, Window->Frame, TRUE);
    // The title is written over the top frame row, so it has to follow the box.
    if (Window->Title != nullptr) DrawPopupLine(Window, Window->Title, row);
    MarkScreenRowsDirty(row, row + height);
    return EFI_SUCCESS;
  }
  // In list mode c.Row and Height describe the list alone; title and body are added around it.
  // With 25 rows, a list of 10 and a two-line body, the list starts at row 7, the title stands on
  // row 6, and the whole frame covers rows 5 to 19.
  UINTN top = Window->Title != nullptr ? 2 : 0;
  UINTN body = BodyRows(Window->Body);
  if (row < top) row = top;
  // The body gives way first: it shrinks to the rows left below the list, down to none, while the
  // list keeps its height.
  if (row + height + body > rows) body = rows > row + height ? rows - row - height : 0;
  c.Column = static_cast<UINT16>(column);
  c.Row = static_cast<UINT16>(row);
  DrawPopupBox(column, row - top, width, height + top + body, attribute, FALSE, TRUE);
  if (top != 0) DrawBoxFrame(column, row - top, width, top + 1);
  if (body != 0) DrawBoxFrame(column, row + height - 1, width, body + 1);
  DrawBoxFrame(column, row - top, width, height + top + body);
  if (Window->Title != nullptr) DrawPopupLine(Window, Window->Title, row - 1);
  const CHAR16 *p = Window->Body;
  for (UINTN i = 0; p != nullptr && *p != 0 && i < body; ++i) {
    UINTN length = 0;
    const CHAR16 *next = NextBodyLine(p, &length);
    // If memory runs out for one line, its row stays empty and the loop still moves on to the
    // next.
    CHAR16 *line = static_cast<CHAR16 *>(AllocPool((length + 1) * sizeof(CHAR16)));
    if (line != nullptr) {
      for (UINTN k = 0; k < length; ++k) line[k] = p[k];
      line[length] = 0;
      CHAR16 *shown = width > 5 ? Ellipsis(line, width - 2, width - 5) : nullptr;
      if (shown != nullptr) DrawString(column + 1, row + height + i, shown, attribute);
      FreeAndClear(&shown);
      FreeAndClear(&line);
    }
    p = next;
  }
  MarkScreenRowsDirty(row - top, row + height + body);
  return EFI_SUCCESS;
}

VOID OnMessageBoxResult(VOID *Owner, VOID *Box, VOID *Record) {
  auto *record = static_cast<CALLBACK_RECORD *>(Record);
  // Records that are null or of another kind leave the result alone, so the loop keeps waiting.
  if (record != nullptr && record->Kind == CALLBACK_BUTTON) MessageBoxResult = record->Button;
}

UINT8 RunMessageBox(MESSAGE_BOX *Box) {
  // The callback of one box may open another. The outer value is put back on both ways out, so an
  // outer loop still finds its own 255 and goes on waiting.
  UINT8 outer = MessageBoxResult;
  MessageBoxResult = 255;
  // The record lives in this call's frame, so the box's callback data is valid only until the
  // return. Run the box again through this function, which sets a new record.
  CALLBACK_RECORD record{};
  record.Kind = CALLBACK_BUTTON;
  record.Size = 16;
  (VOID)MessageBoxMethods.SetCallback(Box, nullptr, OnMessageBoxResult, &record);  // only stored
  BOOLEAN created = FALSE;
  // The prompts that run without a reader get one for the time of the box.
  EFI_STATUS status = ProvideSharedInputAction(&created);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "message box: no input reader: %r\n", status);
    MessageBoxResult = outer;
    return 255;
  }
  INPUT_ACTION *input = SharedInputAction;
  // The box is drawn anew on each pass, so changes to it show while it waits. Clearing the action
  // first keeps a key from being handled twice.
  while (MessageBoxResult == 255) {
    (VOID)InputActionMethods.ClearAction(input);  // clearing cannot fail
    (VOID)MessageBoxMethods.Draw(Box);  // a screen without a size shows nothing; the keys still answer the box
    if (!EFI_ERROR(InputActionMethods.GetAction(input))) {
      if (EFI_ERROR(MessageBoxMethods.HandleAction(Box, input))) MessageBoxResult = 255;
    }
    FlushScreenBuffer();
  }
  UINT8 result = MessageBoxResult;
  MessageBoxResult = outer;
  // The created flag is passed on so that a reader which was there before the box is told apart
  // from one made for it.
  DropSharedInputAction(created);
  return result;
}

UINT8 ShowMessageBoxModal(const MESSAGE_TEXT *Text, UINT8 Type) {
  VOID *object = nullptr;
  // 255 is also the answer for a null Text, a box that could not be made or initialized, and a
  // missing input reader. Callers must treat it as no choice, not as a button.
  if (Text == nullptr || EFI_ERROR(MessageBoxMethods.Create(&object))) return 255;
  CONTROL_RECORD record = PopupRecord(ENGINE_STRING_HANDLE, Text, 0);
  UINT8 result = 255;
  if (!EFI_ERROR(MessageBoxMethods.Initialize(object, &record))) {
    (VOID)MessageBoxMethods.Special11(object, Type, nullptr);  // a type is only stored
    result = RunMessageBox(static_cast<MESSAGE_BOX *>(object));
  }
  (VOID)MessageBoxMethods.Destroy(object, TRUE);  // releasing cannot fail
  return result;
}
