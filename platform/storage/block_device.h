// Block I/O and Disk I/O over a simulated disk or one of its partitions: the
// media fields a test sets (present, removable, read-only, block size, last
// block, logical partition) and reads and writes that check the media id,
// alignment and range as firmware's drivers do.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/console/protocol_binding.h"
#include "platform/storage/block_store.h"
#include "uefi/protocols/block_io.h"
#include "uefi/protocols/disk_io.h"

namespace host {

class BlockDevice {
 public:
  // The whole disk, or `count` blocks from `first` of it (a partition).
  explicit BlockDevice(std::shared_ptr<BlockStore> store);
  BlockDevice(std::shared_ptr<BlockStore> store, uint64_t first, uint64_t count);
  BlockDevice(const BlockDevice &) = delete;
  BlockDevice &operator=(const BlockDevice &) = delete;

  EFI_BLOCK_IO_PROTOCOL *BlockIo() { return &block_io_.proto; }
  EFI_DISK_IO_PROTOCOL *DiskIo() { return &disk_io_.proto; }
  // The media record; a test may change it (MediaPresent, BlockSize, ...).
  EFI_BLOCK_IO_MEDIA &Media() { return media_; }
  BlockStore &Store() { return *store_; }
  uint64_t FirstBlock() const { return first_; }

  size_t ReadBlocksCalls() const { return read_blocks_calls_; }
  size_t ReadDiskCalls() const { return read_disk_calls_; }

 private:
  EFI_STATUS CheckMedia(UINT32 media_id) const;
  static EFI_STATUS EFIAPI Reset(EFI_BLOCK_IO_PROTOCOL *This, BOOLEAN ExtendedVerification);
  static EFI_STATUS EFIAPI ReadBlocks(EFI_BLOCK_IO_PROTOCOL *This, UINT32 MediaId, EFI_LBA Lba, UINTN BufferSize, VOID *Buffer);
  static EFI_STATUS EFIAPI WriteBlocks(EFI_BLOCK_IO_PROTOCOL *This, UINT32 MediaId, EFI_LBA Lba, UINTN BufferSize, const VOID *Buffer);
  static EFI_STATUS EFIAPI FlushBlocks(EFI_BLOCK_IO_PROTOCOL *This);
  static EFI_STATUS EFIAPI ReadDisk(EFI_DISK_IO_PROTOCOL *This, UINT32 MediaId, UINT64 Offset, UINTN BufferSize, VOID *Buffer);
  static EFI_STATUS EFIAPI WriteDisk(EFI_DISK_IO_PROTOCOL *This, UINT32 MediaId, UINT64 Offset, UINTN BufferSize, const VOID *Buffer);

  std::shared_ptr<BlockStore> store_;
  uint64_t first_;
  EFI_BLOCK_IO_MEDIA media_{};
  BoundProtocol<EFI_BLOCK_IO_PROTOCOL, BlockDevice> block_io_;
  BoundProtocol<EFI_DISK_IO_PROTOCOL, BlockDevice> disk_io_;
  size_t read_blocks_calls_ = 0;
  size_t read_disk_calls_ = 0;
};

}  // namespace host
