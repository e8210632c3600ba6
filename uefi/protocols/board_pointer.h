// The board's pointer protocol (another driver's): the engine watches for it
// among the consoles.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID BOARD_POINTER_PROTOCOL_GUID = {0xc7a7030c, 0xc3d8, 0x45ee, {0xbe, 0xd9, 0x5d, 0x9e, 0x76, 0x76, 0x29, 0x53}};
