// GUID partition tables on a simulated disk: writing one (protective MBR,
// primary and backup headers and entry arrays with their CRCs) and reading
// one back as the firmware's partition driver does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/block_store.h"
#include "uefi/base.h"

namespace host {

constexpr EFI_GUID kEfiSystemPartitionType = {0xc12a7328, 0xf81f, 0x11d2, {0xba, 0x4b, 0x00, 0xa0, 0xc9, 0x3e, 0xc9, 0x3b}};
constexpr EFI_GUID kBasicDataPartitionType = {0xebd0a0a2, 0xb9e5, 0x4433, {0x87, 0xc0, 0x68, 0xb6, 0xb7, 0x26, 0x99, 0xc7}};

struct GptPartition {
  EFI_GUID type = kBasicDataPartitionType;
  EFI_GUID unique{};
  uint64_t first_lba = 0;
  uint64_t last_lba = 0;  // inclusive
  std::u16string name;
  uint32_t number = 0;  // 1-based entry index (filled when read)
};

// Writes a GPT with the partitions (in entry order) and the disk GUID.
void WriteGpt(BlockStore &disk, const EFI_GUID &disk_guid, const std::vector<GptPartition> &partitions);

// The used entries of the disk's primary GPT; nothing when the header's
// signature, size, CRC or entry array is not valid, or an entry lies
// outside the usable blocks.
std::optional<std::vector<GptPartition>> ReadGpt(const BlockStore &disk);

// The first usable block after the primary entry array (LBA 34 for 512-byte blocks).
uint64_t FirstUsableLba(const BlockStore &disk);

}  // namespace host
