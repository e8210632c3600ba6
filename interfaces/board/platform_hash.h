// PLATFORM_HASH_PROTOCOL: a platform driver's hashing service. Its first
// member hashes Count data pieces with an algorithm named by GUID.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID PLATFORM_HASH_PROTOCOL_GUID = {0x5F87BA17, 0x957D, 0x433D, {0x9E, 0x15, 0xC0, 0xE7, 0xC8, 0x79, 0x88, 0x99}};

struct PLATFORM_HASH_PROTOCOL {
  // Digest receives the hash (32 bytes for SHA-256).
  EFI_STATUS(EFIAPI *Hash)(const PLATFORM_HASH_PROTOCOL *This, const EFI_GUID *Algorithm, UINTN Count, const UINT8 **Data,
                           const UINTN *DataLength, UINT8 *Digest);
};
