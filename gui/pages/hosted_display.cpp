#include "gui/pages/hosted_display.h"

#include "engine/engine_globals.h"
#include "gfx/gfx_bitmap.h"
#include "gui/framework/controls/input_box.h"
#include "gui/framework/widget.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/page_display.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"

HOSTED_DISPLAY_STATE HostedDisplay = {};

namespace {

// The layout type of the image control, whose node is refreshed when the
// client starts a new picture.
constexpr UINT32 IMAGE_CONTROL_LAYOUT = 1005;

// The client's picture on the screen.
struct PICTURE {
  UINT32 X, Y, Width, Height;
};

BOOLEAN ClientPicture(PICTURE *Picture) {
  HOSTED_DISPLAY_PROTOCOL *p = HostedDisplay.Protocol;
  *Picture = {};
  if (p == nullptr || p->GetWindowPosition == nullptr || p->GetWindowSize == nullptr) return FALSE;
  EFI_STATUS status = p->GetWindowPosition(p, 0, &Picture->Y, &Picture->X);
  if (!EFI_ERROR(status)) status = p->GetWindowSize(p, &Picture->Width, &Picture->Height);
  if (EFI_ERROR(status)) {
    TraceFailure("asking the hosted picture's place", status);
    return FALSE;
  }
  return HostedPictureBytes(Picture->Width, Picture->Height) != 0;
}

BOOLEAN ClientActive() { return HostedDisplay.Protocol != nullptr && HostedDisplay.Protocol->Active != 0; }

// Inside the picture (its edges are outside), and the window not being dragged.
BOOLEAN InsidePicture(UINT32 X, UINT32 Y) {
  if (HostedDisplay.Window != nullptr && HostedDisplay.Window->DragMove) return FALSE;
  PICTURE pic;
  if (!ClientPicture(&pic)) return FALSE;
  return pic.X < X && (UINT64)X < (UINT64)pic.X + pic.Width && pic.Y < Y && (UINT64)Y < (UINT64)pic.Y + pic.Height;
}

VOID CallClient(const CHAR8 *What, HOSTED_DISPLAY_CALL Call) {
  if (Call != nullptr) TraceFailure(What, Call(HostedDisplay.Protocol));
}

VOID SetClientPointer(BOARD_POINTER_PROTOCOL *Pointer) {
  HOSTED_DISPLAY_PROTOCOL *p = HostedDisplay.Protocol;
  if (p != nullptr && p->SetPointerDevice != nullptr) TraceFailure("handing the hosted client the pointer", p->SetPointerDevice(p, Pointer));
}

VOID SetClientMode(UINT32 Mode) {
  HOSTED_DISPLAY_PROTOCOL *p = HostedDisplay.Protocol;
  if (p != nullptr && p->SetDisplayMode != nullptr) TraceFailure("setting the hosted display mode", p->SetDisplayMode(p, Mode));
}

VOID Withdraw() {
  HOSTED_DISPLAY_PROTOCOL *p = HostedDisplay.Protocol;
  if (p == nullptr) return;
  CallClient("deactivating the hosted client", p->DeactivateClient);
  CallClient("unregistering the hosted client", p->Unregister);
  if (p->SetGraphicsOutput != nullptr) TraceFailure("withdrawing the hosted graphics", p->SetGraphicsOutput(p, nullptr, 0));
  HostedDisplay.Protocol = nullptr;
}

VOID ToFront() {
  if (HostedDisplay.WindowWidget == nullptr) return;
  HostedDisplay.WindowWidget->BringToFront();
  // The cursor stays above the window.
  CDesktopElement *desktop = GetDesktop();
  if (desktop != nullptr && desktop->Cursor != nullptr && desktop->Cursor->GetWidget() != nullptr) desktop->Cursor->GetWidget()->BringToFront();
}

VOID ToBack() {
  if (HostedDisplay.WindowWidget != nullptr) HostedDisplay.WindowWidget->SendToBack();
}

VOID ShowHostedWindow() {
  if (HostedDisplay.Window == nullptr || HostedDisplay.WindowWidget == nullptr || HostedDisplay.Protocol == nullptr) return;
  CallClient("activating the hosted client", HostedDisplay.Protocol->ActivateClient);
  HostedDisplay.WindowWidget->SetVisible(1);
  HostedDisplay.Window->Update(TRUE, nullptr, 0);
}

WidgetNode *FirstNodeOfType(WidgetNode *Node, UINT32 Type) {
  for (; Node != nullptr; Node = Node->Next) {
    if (Node->LayoutTypeId == Type) return Node;
    WidgetNode *found = FirstNodeOfType(Node->FirstChild, Type);
    if (found != nullptr) return found;
  }
  return nullptr;
}

// A frame of the whole picture for a block transfer to start from: the
// window's image when it is the picture's size, else black (and the page's
// image control drawn again under it). Null when out of pool.
UINT32 *StartFrame(const PICTURE &Pic, UINTN Bytes) {
  UINT32 *frame = static_cast<UINT32 *>(AllocZeroPool(Bytes));
  if (frame == nullptr) return nullptr;
  CWidget *screen = HostedDisplay.Window->ScreenWidget;
  GfxBitmap *image = screen != nullptr ? screen->GetImage() : nullptr;
  if (image != nullptr && !image->IsEmpty() && (UINT32)image->Width() == Pic.Width && (UINT32)image->Height() == Pic.Height) {
    for (UINT32 y = 0; y < Pic.Height; ++y) CopyBytes(frame + (UINTN)y * Pic.Width, image->Row((INT32)y), (UINTN)Pic.Width * 4);
    return frame;
  }
  WidgetNode *node = FirstNodeOfType(ShownPageNode, IMAGE_CONTROL_LAYOUT);
  if (node != nullptr) {
    node->UpdateLevel |= 1;
    ApplyNodeUpdates(ShownPageNode);
  }
  return frame;
}

// A rectangle of Width x Height at (X, Y) lies inside a Limit-wide range.
BOOLEAN Within(UINTN X, UINTN Width, UINT32 Limit) { return X <= Limit && Width <= (UINTN)Limit - X; }

}  // namespace

// ---- the client's graphics output -------------------------------------------------

EFI_STATUS EFIAPI HostedQueryMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *This, UINT32 ModeNumber, UINTN *SizeOfInfo,
                                  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION **Info) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = FrontEndGop;
  if (gop == nullptr || gop->QueryMode == nullptr) return EFI_NOT_READY;
  return gop->QueryMode(gop, ModeNumber, SizeOfInfo, Info);
}

EFI_STATUS EFIAPI HostedSetMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *This, UINT32 ModeNumber) {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = FrontEndGop;
  if (gop == nullptr || gop->SetMode == nullptr) return EFI_NOT_READY;
  return gop->SetMode(gop, ModeNumber);
}

EFI_STATUS EFIAPI HostedBlt(EFI_GRAPHICS_OUTPUT_PROTOCOL *This, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer, EFI_GRAPHICS_OUTPUT_BLT_OPERATION Operation,
                            UINTN SourceX, UINTN SourceY, UINTN DestinationX, UINTN DestinationY, UINTN Width, UINTN Height, UINTN Delta) {
  CHostedScreenWindow *window = HostedDisplay.Window;
  if (window == nullptr || window->GetInnerWidget() == nullptr || HostedDisplay.WindowWidget == nullptr) return EFI_NOT_FOUND;
  if (Operation == EfiBltBufferToVideo && Buffer == nullptr) {
    // The client's way of hiding its picture.
    HostedDisplay.WindowWidget->SetVisible(0);
    return EFI_SUCCESS;
  }
  if ((UINT32)Operation > (UINT32)EfiBltVideoToVideo || (Buffer == nullptr && Operation != EfiBltVideoToVideo)) return EFI_INVALID_PARAMETER;
  if (Width == 0 || Height == 0) return EFI_INVALID_PARAMETER;
  PICTURE pic;
  if (!ClientPicture(&pic)) return EFI_DEVICE_ERROR;
  const UINTN bytes = HostedPictureBytes(pic.Width, pic.Height);
  // The client's buffer: rows Delta bytes apart (0: Width pixels).
  if (Width > HOSTED_PICTURE_MAX_SIDE || Height > HOSTED_PICTURE_MAX_SIDE) return EFI_INVALID_PARAMETER;
  const UINTN rowBytes = Width * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
  if (Delta == 0) Delta = rowBytes;
  if (Delta < rowBytes || Delta % sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL) != 0) return EFI_INVALID_PARAMETER;
  const UINTN bufferStride = Delta / sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
  // Screen coordinates of the picture, which the rectangle must lie in.
  auto inPicture = [&](UINTN X, UINTN Y) {
    return X >= pic.X && Y >= pic.Y && Within(X - pic.X, Width, pic.Width) && Within(Y - pic.Y, Height, pic.Height);
  };
  const BOOLEAN sourceOnScreen = Operation == EfiBltVideoToBltBuffer || Operation == EfiBltVideoToVideo;
  const BOOLEAN destinationOnScreen = Operation != EfiBltVideoToBltBuffer;
  if (sourceOnScreen && !inPicture(SourceX, SourceY)) return EFI_INVALID_PARAMETER;
  if (destinationOnScreen && !inPicture(DestinationX, DestinationY)) return EFI_INVALID_PARAMETER;
  // The buffer coordinates must not overflow the addressing of the buffer.
  const UINTN bx = Operation == EfiBltVideoToBltBuffer ? DestinationX : SourceX;
  const UINTN by = Operation == EfiBltVideoToBltBuffer ? DestinationY : SourceY;
  if (Operation != EfiBltVideoToVideo && Operation != EfiBltVideoFill &&
      (bx > bufferStride - Width || Height > ((UINTN)-1) / Delta || by > ((UINTN)-1) / Delta - Height))
    return EFI_INVALID_PARAMETER;

  if (Operation == EfiBltBufferToVideo && !HostedDisplay.WindowWidget->IsVisible()) HostedDisplay.WindowWidget->SetVisible(1);
  // The whole picture from the client's own rows: handed over as it is.
  if (Operation == EfiBltBufferToVideo && Width == pic.Width && Height == pic.Height && SourceX == 0 && SourceY == 0 &&
      Delta == rowBytes) {
    window->Update(FALSE, reinterpret_cast<const UINT32 *>(Buffer), bytes);
    return EFI_SUCCESS;
  }
  UINT32 *frame = StartFrame(pic, bytes);
  if (frame == nullptr) return EFI_OUT_OF_RESOURCES;
  UINT32 *pixels = reinterpret_cast<UINT32 *>(Buffer);
  auto frameRow = [&](UINTN X, UINTN Y) { return frame + (Y - pic.Y) * pic.Width + (X - pic.X); };
  EFI_STATUS result = EFI_SUCCESS;
  switch (Operation) {
    case EfiBltVideoToBltBuffer:
      for (UINTN y = 0; y < Height; ++y) CopyBytes(pixels + (DestinationY + y) * bufferStride + DestinationX, frameRow(SourceX, SourceY + y), rowBytes);
      FreeAndClear(&frame);
      return EFI_SUCCESS;
    case EfiBltBufferToVideo:
      for (UINTN y = 0; y < Height; ++y) CopyBytes(frameRow(DestinationX, DestinationY + y), pixels + (SourceY + y) * bufferStride + SourceX, rowBytes);
      break;
    case EfiBltVideoFill:
      for (UINTN y = 0; y < Height; ++y) {
        UINT32 *row = frameRow(DestinationX, DestinationY + y);
        for (UINTN x = 0; x < Width; ++x) row[x] = pixels[0];
      }
      break;
    case EfiBltVideoToVideo: {
      // The rectangles may overlap: the source is taken whole first.
      UINT32 *copy = static_cast<UINT32 *>(AllocPool(rowBytes * Height));
      if (copy == nullptr) {
        result = EFI_OUT_OF_RESOURCES;
        break;
      }
      for (UINTN y = 0; y < Height; ++y) CopyBytes(copy + y * Width, frameRow(SourceX, SourceY + y), rowBytes);
      for (UINTN y = 0; y < Height; ++y) CopyBytes(frameRow(DestinationX, DestinationY + y), copy + y * Width, rowBytes);
      FreeAndClear(&copy);
      break;
    }
    default: result = EFI_INVALID_PARAMETER; break;
  }
  if (!EFI_ERROR(result)) window->Update(FALSE, frame, bytes);
  FreeAndClear(&frame);
  return result;
}

// ---- the client's pointer ---------------------------------------------------------

EFI_STATUS EFIAPI HostedPointerPosition(BOARD_POINTER_PROTOCOL *This, INT32 *X, INT32 *Y, INT32 *Z) {
  if (X == nullptr || Y == nullptr || Z == nullptr) return EFI_INVALID_PARAMETER;
  // Without a client there is no pointer to report.
  if (HostedDisplay.Protocol == nullptr) return EFI_NOT_READY;
  if (!ClientActive()) return EFI_UNSUPPORTED;
  BOARD_POINTER_PROTOCOL *board = FrontEndPointer;
  if (board == nullptr || board->GetPosition == nullptr) return EFI_NOT_READY;
  INT32 x = 0, y = 0, z = 0;
  EFI_STATUS status = board->GetPosition(board, &x, &y, &z);
  if (EFI_ERROR(status)) return status;
  if (!InsidePicture((UINT32)x, (UINT32)y)) {
    *X = *Y = *Z = 0;
    return EFI_NOT_READY;
  }
  *X = x;
  *Y = y;
  *Z = z;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI HostedPointerButtons(BOARD_POINTER_PROTOCOL *This, INT32 *ButtonCode) {
  if (ButtonCode == nullptr) return EFI_INVALID_PARAMETER;
  if (HostedDisplay.Protocol == nullptr) return EFI_NOT_READY;
  if (!ClientActive()) return EFI_UNSUPPORTED;
  BOARD_POINTER_PROTOCOL *board = FrontEndPointer;
  if (board == nullptr || board->GetPosition == nullptr || board->GetButtons == nullptr) return EFI_NOT_READY;
  INT32 x = 0, y = 0, z = 0;
  EFI_STATUS status = board->GetPosition(board, &x, &y, &z);
  if (EFI_ERROR(status)) return status;
  if (!InsidePicture((UINT32)x, (UINT32)y)) {
    *ButtonCode = 0;
    return EFI_NOT_READY;
  }
  // The board's own answer: a failed read is no button state.
  INT32 code = 0;
  status = board->GetButtons(board, &code);
  *ButtonCode = EFI_ERROR(status) ? 0 : code;
  return status;
}

// ---- showing and hiding -----------------------------------------------------------

EFI_STATUS EnsureHostedDisplay() {
  if (HostedDisplay.Protocol == nullptr) {
    HOSTED_DISPLAY_PROTOCOL *p = nullptr;
    EFI_STATUS status = gEngineBS != nullptr ? gEngineBS->LocateProtocol(&HOSTED_DISPLAY_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&p))
                                             : EFI_NOT_READY;
    if (EFI_ERROR(status)) return status;
    if (p == nullptr) return EFI_NOT_FOUND;
    HostedDisplay.Protocol = p;
    HostedDisplay.Graphics = {};
    HostedDisplay.Graphics.QueryMode = HostedQueryMode;
    HostedDisplay.Graphics.SetMode = HostedSetMode;
    HostedDisplay.Graphics.Blt = HostedBlt;
    HostedDisplay.Graphics.Mode = FrontEndGop != nullptr ? FrontEndGop->Mode : nullptr;
    HostedDisplay.Pointer = {};
    BOARD_POINTER_PROTOCOL *copy = nullptr;
    if (FrontEndPointer != nullptr) {
      HostedDisplay.Pointer = *FrontEndPointer;
      HostedDisplay.Pointer.GetPosition = HostedPointerPosition;
      HostedDisplay.Pointer.GetButtons = HostedPointerButtons;
      copy = &HostedDisplay.Pointer;
    }
    SetClientPointer(copy);
    if (p->SetGraphicsOutput != nullptr) TraceFailure("handing the hosted client its graphics", p->SetGraphicsOutput(p, &HostedDisplay.Graphics, 1));
    CallClient("starting the hosted client", p->Start);
  }
  if (HostedDisplay.Window != nullptr) {
    HostedDisplay.Window->Display = HostedDisplay.Protocol;
    return EFI_SUCCESS;
  }
  CDesktopElement *desktop = GetDesktop();
  CWidget *parent = desktop != nullptr ? desktop->GetWidget() : nullptr;
  CHostedScreenWindow *window = parent != nullptr ? new CHostedScreenWindow(parent) : nullptr;
  if (window != nullptr && (window->GetWidget() == nullptr || window->ScreenWidget == nullptr)) {
    window->Release();  // the creator's reference; the tree holds the other
    window = nullptr;
  }
  if (window == nullptr) {
    Withdraw();
    return EFI_NOT_FOUND;
  }
  window->Display = HostedDisplay.Protocol;
  HostedDisplay.Window = window;
  HostedDisplay.WindowWidget = window->GetWidget();
  window->Release();  // the creator's reference: the desktop's tree keeps the window
  CElement *cursor = desktop->Cursor;
  if (cursor != nullptr && cursor->GetWidget() != nullptr) cursor->GetWidget()->BringToFront();
  return EFI_SUCCESS;
}

EFI_STATUS ToggleHostedDisplayStatus() {
  EFI_STATUS status = EnsureHostedDisplay();
  if (EFI_ERROR(status)) return status;
  if (!ClientActive()) {
    ShowHostedWindow();
    ToFront();
    HostedDisplay.ByHotkey = 1;
  } else {
    CallClient("deactivating the hosted client", HostedDisplay.Protocol->DeactivateClient);
    ToBack();
    HostedDisplay.ByHotkey = 0;
  }
  return EFI_SUCCESS;
}

EFI_STATUS ShowHostedForInput(UINT8 Request) {
  EFI_STATUS status = EnsureHostedDisplay();
  if (EFI_ERROR(status)) return status;
  if (Request == INPUT_HOSTED_DECIMAL)
    SetClientMode(HOSTED_MODE_DECIMAL);
  else if (Request == INPUT_HOSTED_HEX || Request == INPUT_HOSTED_TEXT)
    SetClientMode(HOSTED_MODE_TEXT);
  if (HostedDisplay.ByHotkey) {
    // The hotkey keeps the client.
    ToFront();
    HostedDisplay.ForInput = 0;
    return EFI_SUCCESS;
  }
  if (!ClientActive()) {
    ShowHostedWindow();
    ToFront();
  }
  HostedDisplay.ForInput = 1;
  return EFI_SUCCESS;
}

VOID HideHostedForInput() {
  if (HostedDisplay.ForInput) {
    if (HostedDisplay.Protocol != nullptr) CallClient("deactivating the hosted client", HostedDisplay.Protocol->DeactivateClient);
    HostedDisplay.ForInput = 0;
    ToBack();
  }
  SetClientMode(HOSTED_MODE_OFF);
}

BOOLEAN RouteHostedPointer(UINT32 X, UINT32 Y) {
  if (HostedDisplay.Protocol == nullptr) return FALSE;
  if (!ClientActive() || !InsidePicture(X, Y)) {
    SetClientPointer(nullptr);
    return FALSE;
  }
  SetClientPointer(FrontEndPointer != nullptr ? &HostedDisplay.Pointer : nullptr);
  return TRUE;
}

BOOLEAN HostedWindowPressed() { return HostedDisplay.Window != nullptr && HostedDisplay.Window->Pressed != 0; }

// ---- the page engine's view -------------------------------------------------------

BOOLEAN HostedDisplayShown() { return ClientActive(); }

VOID ToggleHostedDisplay() {
  EFI_STATUS status = ToggleHostedDisplayStatus();
  // A board without the client has nothing to toggle.
  if (status != EFI_NOT_FOUND) TraceFailure("toggling the hosted display", status);
}

VOID BringHostedDisplayToFront() { ToFront(); }

VOID ConnectHostedDisplay() {
  InputBoxServices.ShowHostedForInput = ShowHostedForInput;
  InputBoxServices.HideHostedForInput = HideHostedForInput;
  InputBoxServices.HostedWindowPressed = HostedWindowPressed;
}

VOID ReleaseHostedDisplay() {
  Withdraw();
  HostedDisplay.ByHotkey = 0;
  HostedDisplay.ForInput = 0;
  if (HostedDisplay.Window != nullptr) HostedDisplay.Window->Display = nullptr;
}

VOID ForgetHostedWindow() {
  ReleaseHostedDisplay();
  HostedDisplay.Window = nullptr;
  HostedDisplay.WindowWidget = nullptr;
  InputBoxServices.ShowHostedForInput = nullptr;
  InputBoxServices.HideHostedForInput = nullptr;
  InputBoxServices.HostedWindowPressed = nullptr;
}
