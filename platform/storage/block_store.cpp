/*
 * Keeps a disk as an unchanging base image plus a map of whole written blocks. The first write to
 * a block copies its old content into the map through Read, and later writes change that copy;
 * Read takes a block from the map if it is there, otherwise from the image. Both check the whole
 * range before moving a byte, so a refused call changes nothing.
 */
#include "platform/storage/block_store.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace host {

BlockStore::BlockStore(uint32_t block_size, uint64_t blocks, std::vector<uint8_t> image)
    : block_size_(block_size), blocks_(blocks), image_(std::move(image)) {
  if (block_size == 0) throw std::invalid_argument("a disk needs a block size");
  if (blocks != 0 && image_.size() > blocks * static_cast<uint64_t>(block_size))
    throw std::invalid_argument("disk image larger than the disk");
}

std::shared_ptr<BlockStore> BlockStore::FromFile(const std::filesystem::path &path, uint32_t block_size, uint64_t blocks) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open disk image " + path.string());
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // Rounds up: a 1000-byte file with 512-byte blocks needs 2 blocks, and the missing 24 bytes read
  // as zeros.
  uint64_t needed = (image.size() + block_size - 1) / block_size;
  return std::make_shared<BlockStore>(block_size, blocks > needed ? blocks : needed, std::move(image));
}

bool BlockStore::Read(uint64_t offset, void *buffer, size_t size) const {
  if (offset > Bytes() || size > Bytes() - offset) return false;
  auto *out = static_cast<uint8_t *>(buffer);
  while (size > 0) {
    uint64_t block = offset / block_size_;
    size_t within = static_cast<size_t>(offset % block_size_);
    // Each pass stops at a block boundary: 600 bytes from offset 500 with 512-byte blocks go as
    // 12, 512 and 76.
    size_t n = std::min<size_t>(size, block_size_ - within);
    auto it = written_.find(block);
    if (it != written_.end()) {
      std::memcpy(out, it->second.data() + within, n);
    } else {
      for (size_t i = 0; i < n; ++i) {
        uint64_t at = offset + i;
        // Tested for each byte because the image may end in the middle of a block.
        out[i] = at < image_.size() ? image_[at] : 0;
      }
    }
    out += n;
    offset += n;
    size -= n;
  }
  return true;
}

bool BlockStore::Write(uint64_t offset, const void *buffer, size_t size) {
  if (offset > Bytes() || size > Bytes() - offset) return false;
  const auto *in = static_cast<const uint8_t *>(buffer);
  while (size > 0) {
    uint64_t block = offset / block_size_;
    size_t within = static_cast<size_t>(offset % block_size_);
    size_t n = std::min<size_t>(size, block_size_ - within);
    auto it = written_.find(block);
    if (it == written_.end()) {
      std::vector<uint8_t> whole(block_size_);
      // The block is not in the map yet, so this fetches its image bytes, which a partial write
      // must preserve around the new data.
      Read(block * block_size_, whole.data(), block_size_);
      it = written_.emplace(block, std::move(whole)).first;
    }
    std::memcpy(it->second.data() + within, in, n);
    in += n;
    offset += n;
    size -= n;
  }
  return true;
}

std::vector<uint8_t> BlockStore::ReadBytes(uint64_t offset, size_t size) const {
  std::vector<uint8_t> out(size);
  if (!Read(offset, out.data(), size)) throw std::out_of_range("read past the end of the disk");
  return out;
}

}  // namespace host
