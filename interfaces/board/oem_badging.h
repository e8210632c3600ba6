// OEM badging protocol: the platform's images for the boot screen, each with
// the place it is drawn at.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID EFI_OEM_BADGING_PROTOCOL_GUID = {0x170e13c0, 0xbf1b, 0x4218, {0x87, 0x1d, 0x2a, 0xbd, 0xc6, 0xf8, 0x87, 0xbc}};

enum EFI_BADGING_FORMAT : UINT32 { EfiBadgingFormatBMP, EfiBadgingFormatJPEG, EfiBadgingFormatTIFF, EfiBadgingFormatGIF, EfiBadgingFormatUnknown };

// Where an image goes (the position types of the logo code).
enum EFI_BADGING_DISPLAY_ATTRIBUTE : UINT32 {
  EfiBadgingDisplayAttributeLeftTop,
  EfiBadgingDisplayAttributeCenterTop,
  EfiBadgingDisplayAttributeRightTop,
  EfiBadgingDisplayAttributeCenterRight,
  EfiBadgingDisplayAttributeRightBottom,
  EfiBadgingDisplayAttributeCenterBottom,
  EfiBadgingDisplayAttributeLeftBottom,
  EfiBadgingDisplayAttributeCenterLeft,
  EfiBadgingDisplayAttributeCenter,
  EfiBadgingDisplayAttributeCustomized
};

struct EFI_OEM_BADGING_PROTOCOL {
  // The image *Instance names (from 0), in a new pool buffer the caller
  // frees; *Instance then names the next one. An error when there is none.
  EFI_STATUS(EFIAPI *GetImage)(EFI_OEM_BADGING_PROTOCOL *This, UINT32 *Instance, EFI_BADGING_FORMAT *Format, UINT8 **ImageData,
                               UINTN *ImageSize, EFI_BADGING_DISPLAY_ATTRIBUTE *Attribute, UINTN *CoordinateX, UINTN *CoordinateY);
};
static_assert(sizeof(EFI_OEM_BADGING_PROTOCOL) == 8);
