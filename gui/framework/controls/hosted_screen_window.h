// The hosted display's window: a coloured frame with a title strip around a
// screen widget that shows the hosted client's picture. The user drags the
// window by its frame; on release it is held inside the screen and the
// client is told where its picture now lies. Made once by the hosted-display
// glue as a child of the desktop widget.
#pragma once

#include "gui/framework/controls/control.h"
#include "interfaces/board/hosted_display.h"

#define HOSTED_WINDOW_FRAME_COLOUR 0xFFF08040u
#define HOSTED_WINDOW_SCREEN_COLOUR 0xFFEFEFEFu
#define HOSTED_WINDOW_TITLE_HEIGHT 15

// Width x Height 32-bit pixels in bytes, or 0 when a side is 0 or longer
// than HOSTED_PICTURE_MAX_SIDE (computed in 64 bits).
UINTN HostedPictureBytes(UINT32 Width, UINT32 Height);

class CHostedScreenWindow : public CControl {
 public:
  explicit CHostedScreenWindow(CWidget *ParentWidget);
  ~CHostedScreenWindow() override = default;

  VOID OnPointerPress(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnPointerRelease(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override;
  VOID OnXChanged() override;
  VOID OnYChanged() override;
  VOID OnWidthChanged() override;
  VOID OnHeightChanged() override;
  CWidget *GetInnerWidget() override { return ScreenWidget; }

  // Places the frame around the client's picture (its position and size
  // from the protocol) and shows the picture: with Refetch, the client's
  // whole frame asked for; otherwise Pixels (Bytes long, rows of the
  // picture's width) when given. The caller keeps its pixels.
  VOID Update(BOOLEAN Refetch, const UINT32 *Pixels, UINTN Bytes);

  // The client (null: none; the window then keeps its place and picture).
  HOSTED_DISPLAY_PROTOCOL *Display = nullptr;
  CWidget *ScreenWidget = nullptr;
  INT32 TitleHeight = HOSTED_WINDOW_TITLE_HEIGHT;
  UINT8 Pressed = 0;
  UINT8 OnFrame = 0;
};
