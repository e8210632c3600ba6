// The NVAR image writer: builds a variable-store image in the firmware's
// NVAR record format (records from the start, free space, then the table of
// vendor GUIDs at the end) from a list of variables, each with its value and
// optionally later versions written as data-only updates. It is the only
// writer of the format; its output is read back by the engine's reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "uefi/base.h"

namespace nvarimage {

struct Variable {
  std::u16string name;
  EFI_GUID guid{};
  std::vector<uint8_t> data;
  // Later versions, each a data-only record linked from the one before.
  std::vector<std::vector<uint8_t>> updates;
  bool ascii_name = false;  // the name stored as ASCII, else UCS-2
  bool own_guid = false;    // the GUID stored in the record, else a table index
  bool checksum = false;    // every record of the variable ends in a checksummed trailer
  bool deleted = false;     // the first record's valid flag is clear
};

// A variable of one version with its GUID taken from the table.
inline Variable Named(std::u16string name, const EFI_GUID &guid, std::vector<uint8_t> data) {
  Variable v;
  v.name = std::move(name);
  v.guid = guid;
  v.data = std::move(data);
  return v;
}

struct Image {
  std::vector<uint8_t> bytes;
  // Offsets of each variable's records: the first, then its updates in order.
  std::vector<std::vector<size_t>> records;
};

// The image; free_space bytes of 0xFF lie between the last record and the
// GUID table. Throws std::invalid_argument for a record larger than 64 KiB,
// a name with a character beyond ASCII stored as ASCII, or more than 256
// table GUIDs.
Image BuildImage(const std::vector<Variable> &variables, size_t free_space = 16);

// Sets the 8-bit checksum of the record at offset in the image again (after
// a test changed a byte of it); the record must have a checksummed trailer.
void ResealRecord(std::vector<uint8_t> &image, size_t offset);

}  // namespace nvarimage
