/*
 * Checks that the screen can be used for each post-manager call and then passes the work on.
 * Boxes, menus and progress bars go to the alternate user interface when it is present and to the
 * engine's own routines otherwise, while plain messages and positioned text stay with the engine.
 * PostOutputEnabled, QuietBootActive and PostStatus decide which calls are refused, and the cursor
 * and text attribute are kept here between calls. SwitchToPostScreen leaves the quiet-boot logo by
 * clearing QuietBootActive, after which DrawPostText and a second switch answer EFI_UNSUPPORTED.
 */
#include "post/services/post_manager.h"

#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/screen.h"
#include "post/services/alternate_ui.h"
#include "post/screen/boot_graphics.h"
#include "post/screen/boot_logo.h"
#include "post/services/post_boxes.h"
#include "post/screen/post_screen.h"
#include "post/screen/progress_bar.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "uefi/protocols/graphics_output.h"

UINT8 PostOutputEnabled = 1;
// All flags start at zero, so GetPostStatus answers from PostStatus until AltUiOwnsPostStatus
// becomes 1.
ENGINE_FLAGS EngineFlags = {};

namespace {

// Text glyphs are 19 pixels high; DrawPostText positions by that height.
constexpr UINTN POST_TEXT_HEIGHT = 19;

BOOLEAN HaveConOut() { return gEngineST != nullptr && gEngineST->ConOut != nullptr; }
// The presence test is the data hand-over itself and runs again on each call. AlternateUi may be
// dereferenced only after this returned TRUE.
BOOLEAN AltUiPresent() { return !EFI_ERROR(ShareEngineDataWithAltUi()); }

// A copy of the whole graphics screen (null when it cannot be taken).
EFI_GRAPHICS_OUTPUT_BLT_PIXEL *CopyScreen(UINT64 *Width, UINT64 *Height) {
  *Width = *Height = 0;
  if (GraphicsOutput == nullptr) return nullptr;
  GetScreenResolution(Width, Height);
  // The zero tests come first because Height is a divisor. Dividing the limit instead of
  // multiplying the sizes keeps Width * Height * 4 from wrapping in the allocation below.
  if (*Width == 0 || *Height == 0 || *Width > ~UINT64(0) / 4 / *Height) return nullptr;
  auto *copy = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(AllocPool(*Width * *Height * 4));
  if (copy == nullptr) return nullptr;
  // A Delta of 0 means that the buffer's rows are exactly Width pixels long. A failed read frees
  // the copy, so the caller gets null.
  if (EFI_ERROR(GraphicsOutput->Blt(GraphicsOutput, copy, EfiBltVideoToBltBuffer, 0, 0, 0, 0, *Width, *Height, 0))) FreeAndClear(&copy);
  return copy;
}

}  // namespace

EFI_STATUS EFIAPI ShowPostMessage(CHAR16 *Message) {
  if (PostOutputEnabled == 0) return EFI_UNSUPPORTED;
  if (!HaveConOut()) return EFI_NOT_READY;
  if (Message == nullptr) return EFI_INVALID_PARAMETER;
  return static_cast<EFI_STATUS>(PrintPostMessage(Message, POST_MESSAGE_SCROLL));
}

EFI_STATUS EFIAPI ShowPostMessageEx(CHAR16 *Message, UINT64 Mode) {
  if (PostOutputEnabled == 0) return EFI_UNSUPPORTED;
  if (!HaveConOut()) return EFI_NOT_READY;
  // Mode is judged before Message: a null text with mode 0 answers EFI_UNSUPPORTED, with mode 1
  // EFI_INVALID_PARAMETER.
  if (Mode != 1) return EFI_UNSUPPORTED;
  if (Message == nullptr) return EFI_INVALID_PARAMETER;
  return static_cast<EFI_STATUS>(PrintPostMessage(Message, POST_MESSAGE_AT_CURSOR));
}

EFI_STATUS EFIAPI DrawPostText(CHAR16 *Text, UINT64 X, UINT64 Y, UINT32 PositionType, UINT32 Foreground, UINT32 Background) {
  if (!HaveConOut()) return EFI_NOT_READY;
  LocateGraphicsOutput();
  if (gHiiFont == nullptr || gHiiDatabase == nullptr || gHiiString == nullptr) return EFI_UNSUPPORTED;
  if (GraphicsOutput == nullptr) return EFI_UNSUPPORTED;
  UINT64 width = 0, height = 0;
  GetScreenResolution(&width, &height);
  if (width == 0 || height == 0) return EFI_UNSUPPORTED;
  if (QuietBootActive == 0) return EFI_UNSUPPORTED;
  // An empty text succeeds only after the checks above, so it still fails where drawing is
  // impossible.
  if (Text == nullptr || Text[0] == 0) return EFI_SUCCESS;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *bitmap = nullptr;
  UINTN bitmapWidth = 0, bitmapHeight = 0;
  EFI_STATUS status = RenderStringBitmap(Text, Foreground, Background, &bitmap, &bitmapWidth, &bitmapHeight);
  // The caller learns the render status; a text that cannot be placed goes to the trace.
  if (!EFI_ERROR(status) && bitmap != nullptr)
    TraceFailure("placing a post text", PlaceImage(bitmap, bitmapWidth, bitmapHeight, PositionType, X, Y, POST_TEXT_HEIGHT));
  // Runs on failure too, since the bitmap is this function's to free whether or not it was placed.
  FreeAndClear(&bitmap);
  return status;
}

EFI_STATUS EFIAPI ShowPostMessageBox(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Result) {
  if (!HaveConOut()) return EFI_NOT_READY;
  if (AltUiPresent()) return AlternateUi->AltShowMessageBox(Title, Message, Type, Result);
  UINT64 width = 0, height = 0;
  // The pixels are saved only on the text screen. When no copy can be made the box still runs, and
  // nothing is put back afterwards.
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *saved = PostStatus == POST_STATUS_TEXT_SCREEN ? CopyScreen(&width, &height) : nullptr;
  EFI_STATUS status = RunMessageBox(Title, Message, Type, Result);
  if (saved != nullptr) {
    // GraphicsOutput is tested again because it may have been located anew while the box was up.
    // The size is the one measured with the copy, so it fits the buffer's rows.
    if (GraphicsOutput != nullptr)
      TraceFailure("putting back the screen under a message box",
                   GraphicsOutput->Blt(GraphicsOutput, saved, EfiBltBufferToVideo, 0, 0, 0, 0, width, height, 0));
    FreeAndClear(&saved);
  }
  return status;
}

EFI_STATUS EFIAPI SwitchToPostScreen() {
  if (PostOutputEnabled == 0 || QuietBootActive == 0) return EFI_UNSUPPORTED;
  LocateGraphicsOutput();
  if (GraphicsOutput == nullptr) return EFI_UNSUPPORTED;
  QuietBootActive = 0;
  ClearGopScreen();
  ClearBgrtDisplayed();
  // With 25 rows the last index is 24; with none it stays 0 instead of wrapping. The rows are
  // marked after the clear and before the flush, so that the flush covers the whole screen.
  MarkScreenRowsDirty(0, ScreenRows > 0 ? ScreenRows - 1u : 0u);
  FlushScreenBuffer();
  ShowTextPostScreen();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI SetPostCursor(UINT64 Column, UINT64 Row) {
  // With 80 columns, 0 to 79 are accepted. A refused position changes neither coordinate.
  if (Column >= ScreenColumns || Row >= ScreenRows) return EFI_UNSUPPORTED;
  PostCursorColumn = Column;
  PostCursorRow = Row;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetPostCursor(UINT64 *Column, UINT64 *Row) {
  if (Column == nullptr || Row == nullptr) return EFI_INVALID_PARAMETER;
  // The stored cursor can lie outside a screen that has become smaller. Column 100 on 80 columns
  // is reported as 79, and the stored value stays 100.
  UINT64 lastColumn = ScreenColumns > 0 ? ScreenColumns - 1u : 0;
  UINT64 lastRow = ScreenRows > 0 ? ScreenRows - 1u : 0;
  *Column = PostCursorColumn < lastColumn ? PostCursorColumn : lastColumn;
  *Row = PostCursorRow < lastRow ? PostCursorRow : lastRow;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI StartProgressBar(UINT64 X, UINT64 Y, UINT64 Width, UINT64 Height, UINT64 Steps) {
  // The side is chosen anew on each call, so a step reaches the bar that was started only while
  // the presence answer stays the same.
  if (AltUiPresent()) return AlternateUi->AltStartProgressBar(X, Y, Width, Height, Steps);
  return StartPostProgressBar(X, Y, Width, Height, Steps);
}

EFI_STATUS EFIAPI StepProgressBar() {
  if (AltUiPresent()) return AlternateUi->AltStepProgressBar();
  return StepPostProgressBar();
}

UINT32 EFIAPI GetPostStatus() {
  // The flag is tested first, so the hand-over is not attempted while the engine answers for
  // itself.
  if (EngineFlags.AltUiOwnsPostStatus == 1 && AltUiPresent()) return AlternateUi->AltGetPostStatus();
  return static_cast<UINT32>(PostStatus);
}

EFI_STATUS EFIAPI ShowPostInfoBox(CHAR16 *Title, CHAR16 *Message, UINTN TimeoutSeconds, EFI_EVENT *BoxTimer) {
  if (!HaveConOut()) return EFI_NOT_READY;
  if (AltUiPresent()) return AlternateUi->AltShowInfoBox(Title, Message, TimeoutSeconds, BoxTimer);
  return RunInfoBox(Title, Message, TimeoutSeconds, BoxTimer);
}

EFI_STATUS EFIAPI SetPostTextAttribute(UINT8 Attribute) {
  PostTextAttribute = Attribute;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ShowPostPopupMenu(EFI_HII_HANDLE Handle, UINT16 TitleToken, UINT16 HelpToken, POST_MENU_ITEM *Items, UINT16 Count,
                                    UINT16 *Selection) {
  // Unlike the other boxes, this menu also needs a PostStatus of at least POST_STATUS_RUNNING.
  if (!HaveConOut() || PostStatus < POST_STATUS_RUNNING) return EFI_NOT_READY;
  if (AltUiPresent()) return AlternateUi->AltShowPopupMenu(Handle, TitleToken, HelpToken, Items, Count, Selection);
  return RunPopupMenu(Handle, TitleToken, HelpToken, Items, Count, Selection);
}

EFI_STATUS EFIAPI ShowPostMessageBoxEx(CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINT32 Option, UINT8 Type, UINT16 *Data,
                                       UINT16 DataCount, POST_BOX_KEY *Keys, UINT16 KeyCount, UINT8 *Result, POST_BOX_KEY *PressedKey) {
  if (!HaveConOut()) return EFI_NOT_READY;
  if (AltUiPresent())
    return AlternateUi->AltShowMessageBoxEx(Title, Message, Legend, Option, Type, Data, DataCount, Keys, KeyCount, Result, PressedKey);
  return RunMessageBoxEx(Title, Message, Legend, Option, Type, Data, DataCount, Keys, KeyCount, Result, PressedKey);
}

EFI_STATUS EFIAPI RunPostProgressBox(UINT8 Action, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINTN Percent, VOID **Box,
                                     POST_BOX_KEY *PressedKey) {
  if (!HaveConOut()) return EFI_NOT_READY;
  if (AltUiPresent()) return AlternateUi->AltRunProgressBox(Action, Title, Message, Legend, Percent, Box, PressedKey);
  return RunProgressBox(Action, Title, Message, Legend, Percent, Box, PressedKey);
}

EFI_STATUS EFIAPI GetPostTextAttribute(UINT8 *Attribute) {
  if (Attribute == nullptr) return EFI_INVALID_PARAMETER;
  *Attribute = PostTextAttribute;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ShowPostCallbackMenu(EFI_HII_HANDLE Handle, UINT16 TitleToken, POST_ENTRY_ITEM *Items, UINT16 Count,
                                       POST_ENTRY_FILTER Filter) {
  if (!HaveConOut()) return EFI_NOT_READY;
  if (AltUiPresent()) return AlternateUi->AltShowCallbackMenu(Handle, TitleToken, Items, Count, Filter);
  return RunCallbackMenu(Handle, TitleToken, Items, Count, Filter);
}

VOID EFIAPI OnGopInstalled(EFI_EVENT Event, VOID *Context) { LocateGraphicsOutput(); }
