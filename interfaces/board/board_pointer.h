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

struct BOARD_POINTER_PROTOCOL;
typedef EFI_STATUS(EFIAPI *BOARD_POINTER_CALL)(BOARD_POINTER_PROTOCOL *This);
typedef EFI_STATUS(EFIAPI *BOARD_POINTER_SET_RANGE)(BOARD_POINTER_PROTOCOL *This, INT32 Left, INT32 Top, UINT32 Width, UINT32 Height);
typedef EFI_STATUS(EFIAPI *BOARD_POINTER_SET_MODE)(BOARD_POINTER_PROTOCOL *This, UINT32 Mode);

struct BOARD_POINTER_PROTOCOL {
  // Released when the front end ends.
  BOARD_POINTER_CALL Release;
  // Refreshed before every read of the position.
  BOARD_POINTER_CALL Refresh;
  // The range the pointer moves in: the screen.
  BOARD_POINTER_SET_RANGE SetRange;
  // Resumed after a boot attempt, suspended before one.
  BOARD_POINTER_CALL Resume;
  BOARD_POINTER_CALL Suspend;
  VOID *Reserved5;
  // The pointer's position in screen pixels; the third value is the
  // provider's and is not read.
  EFI_STATUS(EFIAPI *GetPosition)(BOARD_POINTER_PROTOCOL *This, INT32 *X, INT32 *Y, INT32 *Z);
  VOID *Reserved7;
  // The provider's pointer mode: 3 at the front end's start and after a
  // boot attempt.
  BOARD_POINTER_SET_MODE SetPointerMode;
  // The button state as one of the codes above.
  EFI_STATUS(EFIAPI *GetButtons)(BOARD_POINTER_PROTOCOL *This, INT32 *ButtonCode);
  VOID *Reserved10[2];
  // Hidden before a boot attempt and when the front end ends.
  BOARD_POINTER_CALL Hide;
  VOID *Reserved13[3];
  // The provider's second mode: 2 at the front end's start.
  BOARD_POINTER_SET_MODE SetInputMode;
  VOID *Reserved17[2];
  // TRUE while the provider itself tracks the pointer (the page refresh
  // waits then).
  BOOLEAN(EFIAPI *IsBusy)(BOARD_POINTER_PROTOCOL *This);
  // Called once per iteration of the front end's main loop with the front
  // end's pointer device object; the result is not used.
  EFI_STATUS(EFIAPI *LoopTick)(VOID *PointerDevice);
};
static_assert(offsetof(BOARD_POINTER_PROTOCOL, GetPosition) == 0x30);
static_assert(offsetof(BOARD_POINTER_PROTOCOL, GetButtons) == 0x48);
static_assert(offsetof(BOARD_POINTER_PROTOCOL, Hide) == 12 * 8);
static_assert(offsetof(BOARD_POINTER_PROTOCOL, SetInputMode) == 16 * 8);
static_assert(offsetof(BOARD_POINTER_PROTOCOL, IsBusy) == 19 * 8);
static_assert(offsetof(BOARD_POINTER_PROTOCOL, LoopTick) == 0xA0);
static_assert(sizeof(BOARD_POINTER_PROTOCOL) == 0xA8);
