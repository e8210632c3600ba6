/*
 * Keeps a framed window and a hosted client's picture in step, in both directions. Update asks the
 * client where its picture lies and builds the frame outward from it, while a pointer release
 * clamps the dragged frame and sends the resulting picture position back. Both directions use the
 * same offsets: the picture starts 2 pixels right of the content widget's left edge and
 * TitleHeight below its top. The size and position handlers pass changes of the outer widget on to
 * the content and screen widgets, so setting the outer widget is enough.
 */
#include "gui/framework/controls/hosted_screen_window.h"

#include "support/pool.h"
#include "support/debug_trace.h"

// Update takes 0 as a refusal, before it moves the frame and again before it allocates. With both
// sides within the limit, 640 x 480 gives 1,228,800 bytes.
UINTN HostedPictureBytes(UINT32 Width, UINT32 Height) {
  if (Width == 0 || Height == 0 || Width > HOSTED_PICTURE_MAX_SIDE || Height > HOSTED_PICTURE_MAX_SIDE) return 0;
  return (UINTN)((UINT64)Width * (UINT64)Height * 4u);
}

CHostedScreenWindow::CHostedScreenWindow(CWidget *ParentWidget) : CControl(ParentWidget) {
  if (Widget != nullptr) {
    Widget->SetBackgroundColor(HOSTED_WINDOW_FRAME_COLOUR);
    Widget->SetInteractive(1);
    Widget->SetAcceptsPointer(1);
  }
  DragMove = 0;
  // Without a content widget ScreenWidget stays null, which is why the handlers below test it
  // before use.
  if (Content == nullptr) return;
  ScreenWidget = new CWidget(Content);
  if (ScreenWidget == nullptr) return;
  ScreenWidget->SetBackgroundColor(HOSTED_WINDOW_SCREEN_COLOUR);
  ScreenWidget->SetInteractive(1);
  ScreenWidget->SetAcceptsPointer(1);
  ScreenWidget->SetX(Content->GetX() + 2);
  ScreenWidget->SetY(Content->GetY() + TitleHeight);
}

VOID CHostedScreenWindow::OnPointerPress(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  // Only a press on the frame drags the window; one on the picture is the client's.
  DragMove = OnFrame;
  CView::OnPointerPress(X, Y, Buttons, Hit);
  Pressed = 1;
}

VOID CHostedScreenWindow::OnPointerRelease(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
  CView::OnPointerRelease(X, Y, Buttons, Hit);
  Pressed = 0;
  CDesktopElement *desktop = GetDesktop();
  if (Widget != nullptr && desktop != nullptr) {
    INT32 x = Widget->GetScreenX(), y = Widget->GetScreenY();
    const INT32 w = Widget->GetWidth(), h = Widget->GetHeight();
    const UINT32 sw = desktop->ScreenWidthValue, sh = desktop->ScreenHeightValue;
    if (sw != 0 && sh != 0) {
      // The negative case is tested first, so the casts to UINT32 see no negative position. On a
      // screen 1024 wide, a window 300 wide dropped at x = 900 would end at 1200 and is put back
      // to 724.
      if (x < 0)
        x = 0;
      else if ((UINT32)x + (UINT32)w > sw)
        x = (INT32)sw - w;
      if (y < 0)
        y = 0;
      else if ((UINT32)y + (UINT32)h > sh)
        y = (INT32)sh - h;
    }
    // The window sits on the desktop widget, whose origin is the screen's.
    CWidget *parent = Widget->GetParent();
    const INT32 px = parent != nullptr ? parent->GetScreenX() : 0, py = parent != nullptr ? parent->GetScreenY() : 0;
    Widget->SetX(x - px);
    Widget->SetY(y - py);
    // Runs after the frame has moved, so the content's screen position is the new one. The
    // protocol takes the row before the column.
    if (Display != nullptr && Display->SetWindowPosition != nullptr && Content != nullptr)
      TraceFailure("moving the hosted picture", Display->SetWindowPosition(Display, 0, (UINT32)(Content->GetScreenY() + TitleHeight),
                                                                           (UINT32)(Content->GetScreenX() + 2)));
  }
  OnFrame = 0;
  DragMove = 0;
}

VOID CHostedScreenWindow::OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) { OnFrame = Hit == Widget; }

// Leaving the picture counts as being back on the frame; leaving the outer widget itself clears
// the flag.
VOID CHostedScreenWindow::OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) { OnFrame = Hit != Widget; }

VOID CHostedScreenWindow::OnXChanged() {
  if (ScreenWidget != nullptr && Content != nullptr) ScreenWidget->SetX(Content->GetX() + 2);
}

VOID CHostedScreenWindow::OnYChanged() {
  if (ScreenWidget != nullptr && Content != nullptr) ScreenWidget->SetY(Content->GetY() + TitleHeight);
}

// Undoes the sum in Update, so the screen widget ends exactly as wide as the picture: with InsetX
// 5, a picture of 640 gives an outer width of 654, a content width of 644 and a screen width of
// 640.
VOID CHostedScreenWindow::OnWidthChanged() {
  if (Widget == nullptr || Content == nullptr) return;
  Content->SetWidth(Widget->GetWidth() - 2 * InsetX);
  if (ScreenWidget != nullptr) ScreenWidget->SetWidth(Content->GetWidth() - 4);
}

VOID CHostedScreenWindow::OnHeightChanged() {
  if (Widget == nullptr || Content == nullptr) return;
  Content->SetHeight(Widget->GetHeight() - 2 * InsetY);
  if (ScreenWidget != nullptr) ScreenWidget->SetHeight(Content->GetHeight() - TitleHeight - 2);
}

VOID CHostedScreenWindow::Update(BOOLEAN Refetch, const UINT32 *Pixels, UINTN Bytes) {
  if (Widget == nullptr || ScreenWidget == nullptr) return;
  UINT32 top = 0, left = 0, width = 0, height = 0;
  if (Display != nullptr) {
    if (Display->GetWindowPosition == nullptr || Display->GetWindowSize == nullptr) return;
    EFI_STATUS status = Display->GetWindowPosition(Display, 0, &top, &left);
    if (!EFI_ERROR(status)) status = Display->GetWindowSize(Display, &width, &height);
    if (EFI_ERROR(status)) {
      TraceFailure("asking the hosted picture's place", status);
      return;
    }
    // A picture too large for any screen is refused whole.
    if (HostedPictureBytes(width, height) == 0) return;
    // Set before y and h, which both contain it. A picture 480 high at top 200 with InsetY 5 gets
    // a title of 96, y = 99 and h = 588.
    TitleHeight = (INT32)(height / 5);
    const INT32 x = (INT32)left - InsetX - 2, y = (INT32)top - InsetY - TitleHeight;
    const INT32 w = (INT32)width + 2 * InsetX + 4, h = TitleHeight + 2 * InsetY + 2 + (INT32)height;
    if (Widget->GetX() != x) Widget->SetX(x);
    if (Widget->GetY() != y) Widget->SetY(y);
    if (Widget->GetWidth() != w) Widget->SetWidth(w);
    if (Widget->GetHeight() != h) Widget->SetHeight(h);
    // The title strip may have changed with the height.
    OnYChanged();
    OnHeightChanged();
  }
  UINT32 *fetched = nullptr;
  if (Refetch) {
    const UINTN bytes = HostedPictureBytes(width, height);
    if (Display == nullptr || Display->CopyFrame == nullptr || bytes == 0) return;
    fetched = static_cast<UINT32 *>(AllocZeroPool(bytes));
    if (fetched == nullptr) return;
    // The picture has one owner: the client fills this buffer and the
    // window frees it. A client that answers with a buffer of its own keeps
    // it; the window then shows its own (cleared) buffer.
    UINT32 *answer = fetched;
    TraceFailure("copying the hosted picture", Display->CopyFrame(Display, &answer));
    Pixels = fetched;
    Bytes = bytes;
  }
  if (Pixels != nullptr && Bytes != 0) {
    ScreenWidget->SetImageShown(1);
    ScreenWidget->SetImageFromPixels(Pixels, Bytes, &HOSTED_DISPLAY_PROTOCOL_GUID);
  }
  // Still null when the caller passed its own pixels, so only a buffer allocated here is freed.
  FreeAndClear(&fetched);
}
