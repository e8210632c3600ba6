// The hosted display protocol (another driver's): a client that draws its
// own picture, such as an on-screen keyboard, and that the front end hosts
// in a framed window of its scene. The client draws through a graphics
// output record the front end hands it and reads the pointer through a copy
// of the board's pointer interface that answers only inside the window.
//
// The interface is a table of 64-bit slots; the slots this driver relies on
// are named, the others are kept as reserved pointers so the named ones sit
// where the provider puts them.
#pragma once

#include "interfaces/board/board_pointer.h"
#include "uefi/protocols/graphics_output.h"

constexpr EFI_GUID HOSTED_DISPLAY_PROTOCOL_GUID = {0x96fd60f3, 0x0bc8, 0x4a11, {0x84, 0xf1, 0x2e, 0xb1, 0xcb, 0x5b, 0xa5, 0xa3}};

// Display modes the front end asks for: numbers, hexadecimal numbers or
// text, and 0 when it no longer takes input.
enum : UINT32 {
  HOSTED_MODE_OFF = 0,
  HOSTED_MODE_DECIMAL = 1,
  HOSTED_MODE_TEXT = 3,
};

struct HOSTED_DISPLAY_PROTOCOL;
typedef EFI_STATUS(EFIAPI *HOSTED_DISPLAY_CALL)(HOSTED_DISPLAY_PROTOCOL *This);

struct HOSTED_DISPLAY_PROTOCOL {
  // Called once after the pointer and the graphics output were handed over.
  HOSTED_DISPLAY_CALL Start;
  VOID *Reserved1[2];
  HOSTED_DISPLAY_CALL ActivateClient;
  HOSTED_DISPLAY_CALL DeactivateClient;
  VOID *Reserved5[2];
  EFI_STATUS(EFIAPI *SetDisplayMode)(HOSTED_DISPLAY_PROTOCOL *This, UINT32 Mode);
  // The client area's size in screen pixels.
  EFI_STATUS(EFIAPI *GetWindowSize)(HOSTED_DISPLAY_PROTOCOL *This, UINT32 *Width, UINT32 *Height);
  // The client area's top-left corner in screen pixels (the vertical
  // coordinate first); Reserved is 0.
  EFI_STATUS(EFIAPI *SetWindowPosition)(HOSTED_DISPLAY_PROTOCOL *This, UINT32 Reserved, UINT32 Top, UINT32 Left);
  EFI_STATUS(EFIAPI *GetWindowPosition)(HOSTED_DISPLAY_PROTOCOL *This, UINT32 Reserved, UINT32 *Top, UINT32 *Left);
  // The pointer the client reads; null takes it away.
  EFI_STATUS(EFIAPI *SetPointerDevice)(HOSTED_DISPLAY_PROTOCOL *This, BOARD_POINTER_PROTOCOL *Pointer);
  // Not 0 while the client is active.
  UINT8 Active;
  UINT8 Reserved12[7];
  HOSTED_DISPLAY_CALL Unregister;
  // The graphics output the client draws through (null and 0 withdraw it).
  EFI_STATUS(EFIAPI *SetGraphicsOutput)(HOSTED_DISPLAY_PROTOCOL *This, EFI_GRAPHICS_OUTPUT_PROTOCOL *Output, UINT8 Enable);
  VOID *Reserved15;
  // Fills *Buffer (width x height 32-bit pixels of the caller's) with the
  // client's whole picture.
  EFI_STATUS(EFIAPI *CopyFrame)(HOSTED_DISPLAY_PROTOCOL *This, UINT32 **Buffer);
};
static_assert(offsetof(HOSTED_DISPLAY_PROTOCOL, ActivateClient) == 0x18);
static_assert(offsetof(HOSTED_DISPLAY_PROTOCOL, DeactivateClient) == 0x20);
static_assert(offsetof(HOSTED_DISPLAY_PROTOCOL, SetDisplayMode) == 0x38);
static_assert(offsetof(HOSTED_DISPLAY_PROTOCOL, GetWindowSize) == 0x40);
static_assert(offsetof(HOSTED_DISPLAY_PROTOCOL, SetWindowPosition) == 0x48);
static_assert(offsetof(HOSTED_DISPLAY_PROTOCOL, GetWindowPosition) == 0x50);
static_assert(offsetof(HOSTED_DISPLAY_PROTOCOL, SetPointerDevice) == 0x58);
static_assert(offsetof(HOSTED_DISPLAY_PROTOCOL, Active) == 0x60);
static_assert(offsetof(HOSTED_DISPLAY_PROTOCOL, Unregister) == 0x68);
static_assert(offsetof(HOSTED_DISPLAY_PROTOCOL, SetGraphicsOutput) == 0x70);
static_assert(offsetof(HOSTED_DISPLAY_PROTOCOL, CopyFrame) == 0x80);

// The largest client picture side the front end takes, in pixels.
constexpr UINT32 HOSTED_PICTURE_MAX_SIDE = 4096;
