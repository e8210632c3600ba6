// The hosted display: a client of another driver (an on-screen keyboard, for
// one) that draws its own picture through HOSTED_DISPLAY_PROTOCOL and is
// shown in the front end's hosted screen window. The client draws through a
// graphics output record whose mode calls reach the real graphics output
// and whose Blt draws into the window, and reads a copy of the board's
// pointer that answers only while the pointer is inside its picture. A
// hotkey toggles the client (ToggleHostedDisplay); text-entry controls show
// it while they take input.
#pragma once

#include "gui/framework/controls/hosted_screen_window.h"

struct HOSTED_DISPLAY_STATE {
  // Null until located.
  HOSTED_DISPLAY_PROTOCOL *Protocol;
  EFI_GRAPHICS_OUTPUT_PROTOCOL Graphics;
  BOARD_POINTER_PROTOCOL Pointer;
  CHostedScreenWindow *Window;
  CWidget *WindowWidget;
  // The client was activated by the hotkey, or for a text-entry control.
  UINT8 ByHotkey;
  UINT8 ForInput;
};
extern HOSTED_DISPLAY_STATE HostedDisplay;

// Locates the protocol (once), hands the client its graphics output and
// pointer and starts it, and makes the window (once). The locate error, or
// EFI_NOT_FOUND when the window cannot be made (the client is withdrawn).
EFI_STATUS EnsureHostedDisplay();
// The hotkey: shows an inactive client in front, or deactivates an active
// one and sends its window to the back.
EFI_STATUS ToggleHostedDisplayStatus();
// A text-entry control takes input (request 1: numbers, 2: hexadecimal
// numbers, 3: text), and stops taking it.
EFI_STATUS ShowHostedForInput(UINT8 Request);
VOID HideHostedForInput();
// Whether the pointer at (X, Y) belongs to the client; hands the client the
// pointer copy, or takes it away.
BOOLEAN RouteHostedPointer(UINT32 X, UINT32 Y);
// TRUE while the window exists and a press on it is held.
BOOLEAN HostedWindowPressed();

// The client's graphics output and pointer members.
EFI_STATUS EFIAPI HostedQueryMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *This, UINT32 ModeNumber, UINTN *SizeOfInfo,
                                  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION **Info);
EFI_STATUS EFIAPI HostedSetMode(EFI_GRAPHICS_OUTPUT_PROTOCOL *This, UINT32 ModeNumber);
EFI_STATUS EFIAPI HostedBlt(EFI_GRAPHICS_OUTPUT_PROTOCOL *This, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Buffer, EFI_GRAPHICS_OUTPUT_BLT_OPERATION Operation,
                            UINTN SourceX, UINTN SourceY, UINTN DestinationX, UINTN DestinationY, UINTN Width, UINTN Height, UINTN Delta);
EFI_STATUS EFIAPI HostedPointerPosition(BOARD_POINTER_PROTOCOL *This, INT32 *X, INT32 *Y, INT32 *Z);
EFI_STATUS EFIAPI HostedPointerButtons(BOARD_POINTER_PROTOCOL *This, INT32 *ButtonCode);

// Gives the input box and the text editor their hosted-client entries.
VOID ConnectHostedDisplay();
// The end of a stay: the client deactivated and withdrawn, the protocol
// forgotten (the window stays with the desktop).
VOID ReleaseHostedDisplay();
// The desktop goes: the window is forgotten with it.
VOID ForgetHostedWindow();
