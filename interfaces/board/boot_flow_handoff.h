// Platform protocols of special boot-flow values: the hand-over of a launch in
// boot-flow value 7, and a bitmap that boot-flow value 0xB draws.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID BOOT_FLOW_HANDOFF_PROTOCOL_GUID = {0x30cb7768, 0xecde, 0x445a, {0xba, 0xac, 0x66, 0x54, 0x45, 0x09, 0x55, 0x22}};
constexpr EFI_GUID BOOT_FLOW_BITMAP_PROTOCOL_GUID = {0x8fe545e5, 0xdca9, 0x4d52, {0xbf, 0xcd, 0x8f, 0x13, 0xe7, 0x17, 0x01, 0x5f}};

struct BOOT_FLOW_HANDOFF_PROTOCOL {
  // Takes the launch over; its status is the launch status.
  EFI_STATUS(EFIAPI *HandOff)();
};

struct BOOT_FLOW_BITMAP_PROTOCOL {
  // Called once the bitmap was drawn (or could not be).
  EFI_STATUS(EFIAPI *Done)();
  // The position offsets and the image data (a BMP file image).
  EFI_STATUS(EFIAPI *GetBitmap)(UINTN *X, UINTN *Y, VOID **Image);
};
static_assert(offsetof(BOOT_FLOW_BITMAP_PROTOCOL, GetBitmap) == 8);
