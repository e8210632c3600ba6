// Firmware Volume Block 2: block access to the storage under a firmware
// volume (its physical address, block sizes and reads).
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL_GUID = {0x8f644fa9, 0xe850, 0x4db1, {0x9c, 0xe2, 0x0b, 0x44, 0x69, 0x8e, 0x8d, 0xa4}};

using EFI_FVB_ATTRIBUTES_2 = UINT32;

struct EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL;

struct EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL {
  EFI_STATUS(EFIAPI *GetAttributes)(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, EFI_FVB_ATTRIBUTES_2 *Attributes);
  EFI_STATUS(EFIAPI *SetAttributes)(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, EFI_FVB_ATTRIBUTES_2 *Attributes);
  EFI_STATUS(EFIAPI *GetPhysicalAddress)(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, EFI_PHYSICAL_ADDRESS *Address);
  // The size of the block at Lba and how many blocks of that size follow
  // from it (Lba included).
  EFI_STATUS(EFIAPI *GetBlockSize)(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, EFI_LBA Lba, UINTN *BlockSize, UINTN *NumberOfBlocks);
  EFI_STATUS(EFIAPI *Read)(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, EFI_LBA Lba, UINTN Offset, UINTN *NumBytes, UINT8 *Buffer);
  EFI_STATUS(EFIAPI *Write)(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, EFI_LBA Lba, UINTN Offset, UINTN *NumBytes, UINT8 *Buffer);
  // Variadic: (Lba, count) pairs ended by EFI_LBA_LIST_TERMINATOR.
  EFI_STATUS(EFIAPI *EraseBlocks)(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, ...);
  EFI_HANDLE ParentHandle;
};

constexpr EFI_LBA EFI_LBA_LIST_TERMINATOR = 0xFFFFFFFFFFFFFFFFULL;
