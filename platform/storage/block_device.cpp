#include "platform/storage/block_device.h"

#include <stdexcept>

namespace host {

BlockDevice::BlockDevice(std::shared_ptr<BlockStore> store) : BlockDevice(store, 0, store ? store->Blocks() : 0) {}

BlockDevice::BlockDevice(std::shared_ptr<BlockStore> store, uint64_t first, uint64_t count) : store_(std::move(store)), first_(first) {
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

EFI_STATUS BlockDevice::CheckMedia(UINT32 media_id) const {
  if (!media_.MediaPresent) return EFI_NO_MEDIA;
  if (media_id != media_.MediaId) return EFI_MEDIA_CHANGED;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BlockDevice::Reset(EFI_BLOCK_IO_PROTOCOL *This, BOOLEAN) {
  BoundProtocol<EFI_BLOCK_IO_PROTOCOL, BlockDevice>::From(This);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BlockDevice::ReadBlocks(EFI_BLOCK_IO_PROTOCOL *This, UINT32 MediaId, EFI_LBA Lba, UINTN BufferSize, VOID *Buffer) {
  BlockDevice &d = BoundProtocol<EFI_BLOCK_IO_PROTOCOL, BlockDevice>::From(This);
  ++d.read_blocks_calls_;
  if (EFI_STATUS s = d.CheckMedia(MediaId); EFI_ERROR(s)) return s;
  if (Buffer == nullptr) return EFI_INVALID_PARAMETER;
  if (BufferSize == 0) return EFI_SUCCESS;
  uint32_t bs = d.media_.BlockSize;
  if (bs == 0 || BufferSize % bs != 0) return EFI_BAD_BUFFER_SIZE;
  uint64_t blocks = BufferSize / bs;
  if (Lba > d.media_.LastBlock || blocks > d.media_.LastBlock - Lba + 1) return EFI_INVALID_PARAMETER;
  return d.store_->Read((d.first_ + Lba) * bs, Buffer, BufferSize) ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

EFI_STATUS EFIAPI BlockDevice::WriteBlocks(EFI_BLOCK_IO_PROTOCOL *This, UINT32 MediaId, EFI_LBA Lba, UINTN BufferSize, const VOID *Buffer) {
  BlockDevice &d = BoundProtocol<EFI_BLOCK_IO_PROTOCOL, BlockDevice>::From(This);
  if (EFI_STATUS s = d.CheckMedia(MediaId); EFI_ERROR(s)) return s;
  if (d.media_.ReadOnly) return EFI_WRITE_PROTECTED;
  if (Buffer == nullptr) return EFI_INVALID_PARAMETER;
  if (BufferSize == 0) return EFI_SUCCESS;
  uint32_t bs = d.media_.BlockSize;
  if (bs == 0 || BufferSize % bs != 0) return EFI_BAD_BUFFER_SIZE;
  uint64_t blocks = BufferSize / bs;
  if (Lba > d.media_.LastBlock || blocks > d.media_.LastBlock - Lba + 1) return EFI_INVALID_PARAMETER;
  return d.store_->Write((d.first_ + Lba) * bs, Buffer, BufferSize) ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

EFI_STATUS EFIAPI BlockDevice::FlushBlocks(EFI_BLOCK_IO_PROTOCOL *This) {
  BoundProtocol<EFI_BLOCK_IO_PROTOCOL, BlockDevice>::From(This);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI BlockDevice::ReadDisk(EFI_DISK_IO_PROTOCOL *This, UINT32 MediaId, UINT64 Offset, UINTN BufferSize, VOID *Buffer) {
  BlockDevice &d = BoundProtocol<EFI_DISK_IO_PROTOCOL, BlockDevice>::From(This);
  ++d.read_disk_calls_;
  if (EFI_STATUS s = d.CheckMedia(MediaId); EFI_ERROR(s)) return s;
  if (Buffer == nullptr && BufferSize != 0) return EFI_INVALID_PARAMETER;
  uint64_t size = (d.media_.LastBlock + 1) * d.media_.BlockSize;
  if (Offset > size || BufferSize > size - Offset) return EFI_INVALID_PARAMETER;
  if (BufferSize == 0) return EFI_SUCCESS;
  return d.store_->Read(d.first_ * d.media_.BlockSize + Offset, Buffer, BufferSize) ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

EFI_STATUS EFIAPI BlockDevice::WriteDisk(EFI_DISK_IO_PROTOCOL *This, UINT32 MediaId, UINT64 Offset, UINTN BufferSize, const VOID *Buffer) {
  BlockDevice &d = BoundProtocol<EFI_DISK_IO_PROTOCOL, BlockDevice>::From(This);
  if (EFI_STATUS s = d.CheckMedia(MediaId); EFI_ERROR(s)) return s;
  if (d.media_.ReadOnly) return EFI_WRITE_PROTECTED;
  if (Buffer == nullptr && BufferSize != 0) return EFI_INVALID_PARAMETER;
  uint64_t size = (d.media_.LastBlock + 1) * d.media_.BlockSize;
  if (Offset > size || BufferSize > size - Offset) return EFI_INVALID_PARAMETER;
  if (BufferSize == 0) return EFI_SUCCESS;
  return d.store_->Write(d.first_ * d.media_.BlockSize + Offset, Buffer, BufferSize) ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

}  // namespace host
