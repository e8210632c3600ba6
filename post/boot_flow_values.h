// The boot-flow values: what this power-on does after the post screen, as the
// keys, the platform and the BootFlow variable ask for it. The boot-flow table
// (post/boot/boot_flow_table.h) has a row for each.
#pragma once

#include "uefi/base.h"

enum BOOT_FLOW_VALUE : UINT32 {
  BOOT_FLOW_SETUP = 4,
  BOOT_FLOW_RETRY = 5,
  BOOT_FLOW_BOOT_MENU = 6,
  // A launch handed over to the platform's boot-flow hand-over protocol.
  BOOT_FLOW_HAND_OVER = 7,
  BOOT_FLOW_HOTKEY = 0xA,
  BOOT_FLOW_DRAW_BITMAP = 0xB,
  BOOT_FLOW_PLATFORM_KEY = 0x1005,
  BOOT_FLOW_KIV_UPDATE = 0xA001,
  // Ends the boot-flow table.
  BOOT_FLOW_TABLE_END = 0xFFFFFFFF,
};
