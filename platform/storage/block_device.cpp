/*
 * Serves Block I/O and Disk I/O for a range of blocks of a shared BlockStore. Each static protocol
 * function finds its BlockDevice from This; the transfers then check the request against the media
 * record and shift the device-relative address by first_ to get a byte offset in the store.
 * CheckBlocks and CheckBytes both begin with CheckMedia, so media errors come before errors in the
 * arguments. The record is consulted on each transfer, so a change made through Media() takes
 * effect with the next one.
 */
#include "platform/storage/block_device.h"

#include <stdexcept>

namespace host {

// A null store is passed on with a count of 0, so the other constructor rejects it with its
// exception.
BlockDevice::BlockDevice(std::shared_ptr<BlockStore> store) : BlockDevice(store, 0, store ? store->Blocks() : 0) {}

BlockDevice::BlockDevice(std::shared_ptr<BlockStore> store, uint64_t first, uint64_t count) : store_(std::move(store)), first_(first) {
  // Comparing count with the blocks left after first avoids an overflow in first + count: on a
  // disk of 100 blocks, first 90 allows a count of at most 10. A count of 0 is refused because
  // LastBlock, count - 1, would wrap.
  if (!store_ || count == 0 || first > store_->Blocks() || count > store_->Blocks() - first)
    throw std::invalid_argument("a block device needs blocks of its disk");
  media_.MediaId = 1;
  media_.MediaPresent = TRUE;
  media_.LogicalPartition = first != 0 || count != store_->Blocks() ? TRUE : FALSE;
  media_.BlockSize = store_->BlockSize();
  media_.IoAlign = 0;
  media_.LastBlock = count - 1;
  media_.LogicalBlocksPerPhysicalBlock = 1;
  block_io_.owner = this;
  block_io_.proto.Revision = EFI_BLOCK_IO_PROTOCOL_REVISION3;
  block_io_.proto.Media = &media_;
  block_io_.proto.Reset = Reset;
  block_io_.proto.ReadBlocks = ReadBlocks;
  block_io_.proto.WriteBlocks = WriteBlocks;
  block_io_.proto.FlushBlocks = FlushBlocks;
  disk_io_.owner = this;
  disk_io_.proto.Revision = EFI_DISK_IO_PROTOCOL_REVISION;
  disk_io_.proto.ReadDisk = ReadDisk;
  disk_io_.proto.WriteDisk = WriteDisk;
}

// Absent media is reported before a stale id, and the store's access gate is asked last, once the
// media itself is in order.
EFI_STATUS BlockDevice::CheckMedia(UINT32 media_id) const {
  if (!media_.MediaPresent) return EFI_NO_MEDIA;
  if (media_id != media_.MediaId) return EFI_MEDIA_CHANGED;
  if (!store_->Accessible()) return EFI_DEVICE_ERROR;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BlockDevice::Reset(EFI_BLOCK_IO_PROTOCOL *This, BOOLEAN) {
  BoundProtocol<EFI_BLOCK_IO_PROTOCOL, BlockDevice>::From(This);
  return EFI_SUCCESS;
}

EFI_STATUS BlockDevice::CheckBlocks(UINT32 media_id, EFI_LBA lba, UINTN size, const VOID *buffer, bool write) const {
  if (EFI_STATUS s = CheckMedia(media_id); EFI_ERROR(s)) return s;
  if (write && media_.ReadOnly) return EFI_WRITE_PROTECTED;
  // A null buffer is refused here even for an empty transfer, while CheckBytes accepts it when the
  // size is 0.
  if (buffer == nullptr) return EFI_INVALID_PARAMETER;
  if (size == 0) return EFI_SUCCESS;
  uint32_t bs = media_.BlockSize;
  // The zero test guards the modulo, as a test can set BlockSize to 0 through Media().
  if (bs == 0 || size % bs != 0) return EFI_BAD_BUFFER_SIZE;
  uint64_t blocks = size / bs;
  // Testing lba first keeps the subtraction from wrapping. With LastBlock 99 and lba 98, up to 2
  // blocks pass.
  if (lba > media_.LastBlock || blocks > media_.LastBlock - lba + 1) return EFI_INVALID_PARAMETER;
  return EFI_SUCCESS;
}

EFI_STATUS BlockDevice::CheckBytes(UINT32 media_id, UINT64 offset, UINTN size, const VOID *buffer, bool write) const {
  if (EFI_STATUS s = CheckMedia(media_id); EFI_ERROR(s)) return s;
  if (write && media_.ReadOnly) return EFI_WRITE_PROTECTED;
  if (buffer == nullptr && size != 0) return EFI_INVALID_PARAMETER;
  uint64_t bytes = (media_.LastBlock + 1) * media_.BlockSize;
  if (offset > bytes || size > bytes - offset) return EFI_INVALID_PARAMETER;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BlockDevice::ReadBlocks(EFI_BLOCK_IO_PROTOCOL *This, UINT32 MediaId, EFI_LBA Lba, UINTN BufferSize, VOID *Buffer) {
  BlockDevice &d = BoundProtocol<EFI_BLOCK_IO_PROTOCOL, BlockDevice>::From(This);
  // Counted before the checks, so refused reads count as well.
  ++d.read_blocks_calls_;
  if (EFI_STATUS s = d.CheckBlocks(MediaId, Lba, BufferSize, Buffer, false); EFI_ERROR(s) || BufferSize == 0) return s;
  // Block 1 of a partition that starts at block 2048 lies at byte 2049 * 512 = 1049088 of the
  // store.
  return d.store_->Read((d.first_ + Lba) * d.media_.BlockSize, Buffer, BufferSize) ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

EFI_STATUS EFIAPI BlockDevice::WriteBlocks(EFI_BLOCK_IO_PROTOCOL *This, UINT32 MediaId, EFI_LBA Lba, UINTN BufferSize, const VOID *Buffer) {
  BlockDevice &d = BoundProtocol<EFI_BLOCK_IO_PROTOCOL, BlockDevice>::From(This);
  if (EFI_STATUS s = d.CheckBlocks(MediaId, Lba, BufferSize, Buffer, true); EFI_ERROR(s) || BufferSize == 0) return s;
  return d.store_->Write((d.first_ + Lba) * d.media_.BlockSize, Buffer, BufferSize) ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

EFI_STATUS EFIAPI BlockDevice::FlushBlocks(EFI_BLOCK_IO_PROTOCOL *This) {
  BoundProtocol<EFI_BLOCK_IO_PROTOCOL, BlockDevice>::From(This);
  // Nothing is buffered here: WriteBlocks and WriteDisk hand their data to the store before they
  // return.
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BlockDevice::ReadDisk(EFI_DISK_IO_PROTOCOL *This, UINT32 MediaId, UINT64 Offset, UINTN BufferSize, VOID *Buffer) {
  BlockDevice &d = BoundProtocol<EFI_DISK_IO_PROTOCOL, BlockDevice>::From(This);
  ++d.read_disk_calls_;
  if (EFI_STATUS s = d.CheckBytes(MediaId, Offset, BufferSize, Buffer, false); EFI_ERROR(s) || BufferSize == 0) return s;
  // Offset is already in bytes, so only first_ is scaled by the block size.
  return d.store_->Read(d.first_ * d.media_.BlockSize + Offset, Buffer, BufferSize) ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

EFI_STATUS EFIAPI BlockDevice::WriteDisk(EFI_DISK_IO_PROTOCOL *This, UINT32 MediaId, UINT64 Offset, UINTN BufferSize, const VOID *Buffer) {
  BlockDevice &d = BoundProtocol<EFI_DISK_IO_PROTOCOL, BlockDevice>::From(This);
  if (EFI_STATUS s = d.CheckBytes(MediaId, Offset, BufferSize, Buffer, true); EFI_ERROR(s) || BufferSize == 0) return s;
  return d.store_->Write(d.first_ * d.media_.BlockSize + Offset, Buffer, BufferSize) ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

}  // namespace host
