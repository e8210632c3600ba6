// Load File: a device that hands out a file named by a device path (network
// boot and the like).
#pragma once

#include "uefi/base.h"
#include "uefi/device_path.h"

constexpr EFI_GUID EFI_LOAD_FILE_PROTOCOL_GUID = {0x56ec3091, 0x954c, 0x11d2, {0x8e, 0x3f, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};

struct EFI_LOAD_FILE_PROTOCOL {
  EFI_STATUS(EFIAPI *LoadFile)(EFI_LOAD_FILE_PROTOCOL *This, EFI_DEVICE_PATH_PROTOCOL *FilePath, BOOLEAN BootPolicy, UINTN *BufferSize,
                               VOID *Buffer);
};
static_assert(sizeof(EFI_LOAD_FILE_PROTOCOL) == 8);
