// The bytes of a simulated disk: an image (from a file or a buffer) that may
// be shorter than the disk, with blocks written later kept beside it. Bytes
// past the image read as zeros, so a disk of hundreds of gigabytes costs only
// what is written to it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace host {

class BlockStore {
 public:
  BlockStore(uint32_t block_size, uint64_t blocks, std::vector<uint8_t> image = {});
  // The image file's bytes; the disk has as many blocks as the file holds
  // (rounded up) unless `blocks` asks for more.
  static std::shared_ptr<BlockStore> FromFile(const std::filesystem::path &path, uint32_t block_size, uint64_t blocks = 0);

  uint32_t BlockSize() const { return block_size_; }
  uint64_t Blocks() const { return blocks_; }
  uint64_t Bytes() const { return blocks_ * block_size_; }

  // Byte-granular access; false when the range leaves the disk.
  bool Read(uint64_t offset, void *buffer, size_t size) const;
  bool Write(uint64_t offset, const void *buffer, size_t size);
  std::vector<uint8_t> ReadBytes(uint64_t offset, size_t size) const;

  // The drive's answer to every transfer: while the gate says no (a drive
  // whose ATA security holds it locked), Block I/O and Disk I/O refuse reads
  // and writes with EFI_DEVICE_ERROR. No gate: always accessible.
  void SetAccessGate(std::function<bool()> accessible) { gate_ = std::move(accessible); }
  bool Accessible() const { return !gate_ || gate_(); }

 private:
  uint32_t block_size_;
  uint64_t blocks_;
  std::vector<uint8_t> image_;
  std::map<uint64_t, std::vector<uint8_t>> written_;  // block number -> block
  std::function<bool()> gate_;
};

}  // namespace host
