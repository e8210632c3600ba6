#include "platform/storage/gpt.h"

#include <cstring>
#include <stdexcept>

#include "platform/boot/crc32.h"

namespace host {

namespace {

constexpr uint32_t kEntryCount = 128;
constexpr uint32_t kEntrySize = 128;
constexpr uint32_t kHeaderSize = 92;
constexpr char kSignature[8] = {'E', 'F', 'I', ' ', 'P', 'A', 'R', 'T'};

template <class T>
void Put(std::vector<uint8_t> &b, size_t at, T value) {
  std::memcpy(b.data() + at, &value, sizeof(T));
}
template <class T>
T Get(const std::vector<uint8_t> &b, size_t at) {
  T value;
  std::memcpy(&value, b.data() + at, sizeof(T));
  return value;
}

uint64_t EntryBlocks(const BlockStore &disk) { return (kEntryCount * kEntrySize + disk.BlockSize() - 1) / disk.BlockSize(); }

std::vector<uint8_t> Header(const BlockStore &disk, const EFI_GUID &disk_guid, uint64_t my_lba, uint64_t alternate, uint64_t entries_lba,
                            uint32_t entries_crc) {
  std::vector<uint8_t> h(disk.BlockSize(), 0);
  std::memcpy(h.data(), kSignature, 8);
  Put<uint32_t>(h, 8, 0x00010000);
  Put<uint32_t>(h, 12, kHeaderSize);
  Put<uint64_t>(h, 24, my_lba);
  Put<uint64_t>(h, 32, alternate);
  Put<uint64_t>(h, 40, FirstUsableLba(disk));
  Put<uint64_t>(h, 48, disk.Blocks() - 2 - EntryBlocks(disk));
  std::memcpy(h.data() + 56, &disk_guid, 16);
  Put<uint64_t>(h, 72, entries_lba);
  Put<uint32_t>(h, 80, kEntryCount);
  Put<uint32_t>(h, 84, kEntrySize);
  Put<uint32_t>(h, 88, entries_crc);
  Put<uint32_t>(h, 16, Crc32(h.data(), kHeaderSize));
  return h;
}

}  // namespace

uint64_t FirstUsableLba(const BlockStore &disk) { return 2 + EntryBlocks(disk); }

void WriteGpt(BlockStore &disk, const EFI_GUID &disk_guid, const std::vector<GptPartition> &partitions) {
  if (partitions.size() > kEntryCount) throw std::invalid_argument("too many partitions");
  if (disk.Blocks() < 2 * FirstUsableLba(disk) + 1) throw std::invalid_argument("disk too small for a GPT");
  std::vector<uint8_t> mbr(disk.BlockSize(), 0);
  mbr[446 + 1] = 0x00;
  mbr[446 + 2] = 0x02;
  mbr[446 + 4] = 0xEE;
  mbr[446 + 5] = mbr[446 + 6] = mbr[446 + 7] = 0xFF;
  Put<uint32_t>(mbr, 446 + 8, 1);
  uint64_t covered = disk.Blocks() - 1;
  Put<uint32_t>(mbr, 446 + 12, covered > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(covered));
  mbr[510] = 0x55;
  mbr[511] = 0xAA;
  disk.Write(0, mbr.data(), mbr.size());

  std::vector<uint8_t> entries(EntryBlocks(disk) * disk.BlockSize(), 0);
  for (size_t i = 0; i < partitions.size(); ++i) {
    const GptPartition &p = partitions[i];
    size_t at = i * kEntrySize;
    std::memcpy(entries.data() + at, &p.type, 16);
    std::memcpy(entries.data() + at + 16, &p.unique, 16);
    Put<uint64_t>(entries, at + 32, p.first_lba);
    Put<uint64_t>(entries, at + 40, p.last_lba);
    for (size_t c = 0; c < p.name.size() && c < 36; ++c) Put<uint16_t>(entries, at + 56 + 2 * c, p.name[c]);
  }
  uint32_t entries_crc = Crc32(entries.data(), kEntryCount * kEntrySize);
  uint64_t last = disk.Blocks() - 1;
  uint64_t backup_entries = last - EntryBlocks(disk);
  disk.Write(2 * uint64_t(disk.BlockSize()), entries.data(), entries.size());
  disk.Write(backup_entries * disk.BlockSize(), entries.data(), entries.size());
  std::vector<uint8_t> primary = Header(disk, disk_guid, 1, last, 2, entries_crc);
  std::vector<uint8_t> backup = Header(disk, disk_guid, last, 1, backup_entries, entries_crc);
  disk.Write(disk.BlockSize(), primary.data(), primary.size());
  disk.Write(last * disk.BlockSize(), backup.data(), backup.size());
}

std::optional<std::vector<GptPartition>> ReadGpt(const BlockStore &disk) {
  if (disk.Blocks() < 3) return std::nullopt;
  std::vector<uint8_t> h = disk.ReadBytes(disk.BlockSize(), disk.BlockSize());
  if (std::memcmp(h.data(), kSignature, 8) != 0) return std::nullopt;
  uint32_t header_size = Get<uint32_t>(h, 12);
  if (header_size < kHeaderSize || header_size > disk.BlockSize()) return std::nullopt;
  uint32_t crc = Get<uint32_t>(h, 16);
  Put<uint32_t>(h, 16, 0);
  if (Crc32(h.data(), header_size) != crc) return std::nullopt;
  uint64_t first_usable = Get<uint64_t>(h, 40), last_usable = Get<uint64_t>(h, 48);
  uint64_t entries_lba = Get<uint64_t>(h, 72);
  uint32_t count = Get<uint32_t>(h, 80), size = Get<uint32_t>(h, 84);
  if (size < kEntrySize || count == 0 || count > 1024 || last_usable >= disk.Blocks() || first_usable > last_usable) return std::nullopt;
  uint64_t bytes = uint64_t(count) * size;
  if (entries_lba >= disk.Blocks() || bytes > (disk.Blocks() - entries_lba) * disk.BlockSize()) return std::nullopt;
  std::vector<uint8_t> entries = disk.ReadBytes(entries_lba * disk.BlockSize(), static_cast<size_t>(bytes));
  if (Crc32(entries.data(), entries.size()) != Get<uint32_t>(h, 88)) return std::nullopt;
  std::vector<GptPartition> out;
  static const uint8_t kUnused[16] = {};
  for (uint32_t i = 0; i < count; ++i) {
    size_t at = size_t(i) * size;
    if (std::memcmp(entries.data() + at, kUnused, 16) == 0) continue;
    GptPartition p;
    std::memcpy(&p.type, entries.data() + at, 16);
    std::memcpy(&p.unique, entries.data() + at + 16, 16);
    p.first_lba = Get<uint64_t>(entries, at + 32);
    p.last_lba = Get<uint64_t>(entries, at + 40);
    if (p.first_lba < first_usable || p.last_lba > last_usable || p.first_lba > p.last_lba) return std::nullopt;
    for (size_t c = 0; c < 36; ++c) {
      char16_t ch = Get<uint16_t>(entries, at + 56 + 2 * c);
      if (ch == 0) break;
      p.name.push_back(ch);
    }
    p.number = i + 1;
    out.push_back(p);
  }
  return out;
}

}  // namespace host
