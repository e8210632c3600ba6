// The board's pointer protocol (another driver's): the engine watches for it
// among the consoles, and the front end reads the pointer through it.
//
// The interface is a table of 64-bit slots. The slots this driver relies on
// are named; the others belong to the provider and are kept as reserved
// pointers so the named ones sit where the provider puts them.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID BOARD_POINTER_PROTOCOL_GUID = {0xc7a7030c, 0xc3d8, 0x45ee, {0xbe, 0xd9, 0x5d, 0x9e, 0x76, 0x76, 0x29, 0x53}};

// Codes of the button member: the button (or wheel turn) being reported.
// Any other code means no button.
constexpr INT32 BOARD_POINTER_BUTTON_RIGHT = 1;
constexpr INT32 BOARD_POINTER_BUTTON_THIRD = 4;
constexpr INT32 BOARD_POINTER_BUTTON_LEFT = 6;
constexpr INT32 BOARD_POINTER_WHEEL_UP = 7;
constexpr INT32 BOARD_POINTER_WHEEL_DOWN = 10;

struct BOARD_POINTER_PROTOCOL {
  VOID *Reserved0[6];
  // The pointer's position in screen pixels; the third value is the
  // provider's and is not read.
  EFI_STATUS(EFIAPI *GetPosition)(BOARD_POINTER_PROTOCOL *This, INT32 *X, INT32 *Y, INT32 *Z);
  VOID *Reserved7[2];
  // The button state as one of the codes above.
  EFI_STATUS(EFIAPI *GetButtons)(BOARD_POINTER_PROTOCOL *This, INT32 *ButtonCode);
  VOID *Reserved10[10];
  // Called once per iteration of the front end's main loop with the front
  // end's pointer device object; the result is not used.
  EFI_STATUS(EFIAPI *LoopTick)(VOID *PointerDevice);
};
static_assert(offsetof(BOARD_POINTER_PROTOCOL, GetPosition) == 0x30);
static_assert(offsetof(BOARD_POINTER_PROTOCOL, GetButtons) == 0x48);
static_assert(offsetof(BOARD_POINTER_PROTOCOL, LoopTick) == 0xA0);
static_assert(sizeof(BOARD_POINTER_PROTOCOL) == 0xA8);
