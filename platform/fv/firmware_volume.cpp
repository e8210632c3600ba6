/*
 * Builds firmware volume images in memory and serves parsed ones through the Firmware Volume 2 and
 * Firmware Volume Block 2 protocols. The constructor runs Parse once, which checks the image and
 * reduces it to a table of files and sections holding offsets into image_; the file and section
 * reads answer from that table and copy bytes out of the image. The protocol functions are static
 * and find their volume through the Owner pointer that BindInterface stores behind each protocol
 * structure. Install must come before a read that wants its buffer allocated, since it supplies
 * the boot services. Write, erase and set requests are refused.
 */
#include "platform/fv/firmware_volume.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace host {

namespace {

// The header structure already holds one block map entry, so this is 64 + 8 = 72 bytes. It is
// where the first file of a built image starts and the least HeaderLength that Parse accepts.
constexpr size_t kVolumeHeaderSize = sizeof(EFI_FIRMWARE_VOLUME_HEADER) + sizeof(EFI_FV_BLOCK_MAP_ENTRY);  // with the map's terminator
constexpr size_t kBlockSize = 0x1000;
constexpr uint32_t kVolumeAttributes = 0x0004FEFF;  // reads enabled, memory mapped, erase polarity 1
// The state bits of a completely written file, in their logical form. Under erase polarity 1 they
// are stored inverted, so 0x07 appears in the image as 0xF8.
constexpr uint8_t kFileStateValid = EFI_FILE_HEADER_CONSTRUCTION | EFI_FILE_HEADER_VALID | EFI_FILE_DATA_VALID;

// Rounds up to a multiple of any non-zero alignment: Align(73, 8) is 80, while Align(72, 8) stays
// 72.
size_t Align(size_t value, size_t alignment) { return (value + alignment - 1) / alignment * alignment; }

// FFS sizes are three bytes, low byte first: 18 01 00 reads as 0x118.
uint32_t Size24(const uint8_t *p) { return p[0] | (p[1] << 8) | (p[2] << 16); }
void PutSize24(uint8_t *p, size_t size) {
  p[0] = static_cast<uint8_t>(size);
  p[1] = static_cast<uint8_t>(size >> 8);
  p[2] = static_cast<uint8_t>(size >> 16);
}

// Copies the value out because fields in the image need not be aligned for T. There is no bounds
// check here; the caller must have shown that offset + sizeof(T) lies inside the image.
template <typename T>
T Load(const std::vector<uint8_t> &image, size_t offset) {
  T value;
  std::memcpy(&value, image.data() + offset, sizeof(T));
  return value;
}

// Does not return. The checks in Parse and in the builder rely on the throw to stop before a bad
// size is used.
void Fail(const std::string &why) { throw std::invalid_argument("firmware volume: " + why); }

}  // namespace

// The GUID goes in as its 16 bytes in memory order, so the section's data is 16 bytes longer than
// the payload.
FvSection FreeformSection(const EFI_GUID &subtype, const std::vector<uint8_t> &payload) {
  FvSection section{EFI_SECTION_FREEFORM_SUBTYPE_GUID, {}};
  const uint8_t *g = reinterpret_cast<const uint8_t *>(&subtype);
  section.Data.assign(g, g + sizeof(EFI_GUID));
  section.Data.insert(section.Data.end(), payload.begin(), payload.end());
  return section;
}

FvSection RawSection(const std::vector<uint8_t> &payload) { return FvSection{EFI_SECTION_RAW, payload}; }

// Space for the volume header is reserved first and filled in last, because its length, block
// count and checksum depend on the finished image. The same is done for each file header.
std::vector<uint8_t> BuildFirmwareVolume(const std::vector<FvFile> &files) {
  std::vector<uint8_t> image(kVolumeHeaderSize, 0);
  for (const FvFile &file : files) {
    // The gap between files is filled with 0xFF, the erased value under the polarity declared in
    // kVolumeAttributes.
    image.resize(Align(image.size(), 8), 0xFF);
    // Kept as an index and not a pointer, since the resizes and inserts below may move the
    // vector's storage.
    size_t start = image.size();
    image.resize(start + sizeof(EFI_FFS_FILE_HEADER), 0);
    for (const FvSection &section : file.Sections) {
      // Padding goes before a section and not after it, so the file's size ends with the last
      // section's real data. A section ending 30 bytes into the file puts the next one at 32.
      image.resize(start + Align(image.size() - start, 4), 0);
      size_t size = sizeof(EFI_COMMON_SECTION_HEADER) + section.Data.size();
      // The size includes the 4-byte section header. 0xFFFFFF itself is excluded because in a
      // section header it marks a 32-bit size that follows, which is how Parse reads it.
      if (size >= 0xFFFFFF) Fail("section too large");
      EFI_COMMON_SECTION_HEADER header{};
      PutSize24(header.Size, size);
      header.Type = section.Type;
      const uint8_t *h = reinterpret_cast<const uint8_t *>(&header);
      image.insert(image.end(), h, h + sizeof(header));
      image.insert(image.end(), section.Data.begin(), section.Data.end());
    }
    size_t size = image.size() - start;
    if (size >= 0xFFFFFF) Fail("file too large");
    EFI_FFS_FILE_HEADER header{};
    header.Name = file.Name;
    header.Type = file.Type;
    header.Attributes = 0;
    PutSize24(header.Size, size);
    // The header's bytes must add up to 0 modulo 256, counted with State and the file checksum as
    // zero. That is why both are filled in after the loop: a sum of 0x35 gives the checksum 0xCB
    // in the low byte, and the fixed file checksum goes in the high byte.
    uint8_t sum = 0;
    const uint8_t *h = reinterpret_cast<const uint8_t *>(&header);
    for (size_t i = 0; i < sizeof(header); ++i) sum = static_cast<uint8_t>(sum + h[i]);
    header.IntegrityCheck = static_cast<uint16_t>(static_cast<uint8_t>(-sum) | (FFS_FIXED_CHECKSUM << 8));
    header.State = static_cast<uint8_t>(~kFileStateValid);
    std::memcpy(image.data() + start, &header, sizeof(header));
  }
  // The volume must be whole blocks for the block map below. The 0xFF tail is also what Parse
  // recognises as the end of the files.
  image.resize(Align(image.size(), kBlockSize), 0xFF);

  EFI_FIRMWARE_VOLUME_HEADER header{};
  header.FileSystemGuid = EFI_FIRMWARE_FILE_SYSTEM2_GUID;
  header.FvLength = image.size();
  header.Signature = EFI_FVH_SIGNATURE;
  header.Attributes = kVolumeAttributes;
  header.HeaderLength = static_cast<uint16_t>(kVolumeHeaderSize);
  header.Revision = 2;
  header.BlockMap[0] = {static_cast<uint32_t>(image.size() / kBlockSize), static_cast<uint32_t>(kBlockSize)};
  std::memcpy(image.data(), &header, sizeof(header));
  std::memset(image.data() + sizeof(header), 0, sizeof(EFI_FV_BLOCK_MAP_ENTRY));
  // The 16-bit words of the header, terminator included, must add up to zero. Checksum is still 0
  // while they are summed, so storing the negated sum afterwards completes it; a later change to a
  // header field would need a new sum.
  uint16_t sum = 0;
  for (size_t i = 0; i < kVolumeHeaderSize; i += 2) sum = static_cast<uint16_t>(sum + Load<uint16_t>(image, i));
  uint16_t checksum = static_cast<uint16_t>(-sum);
  std::memcpy(image.data() + offsetof(EFI_FIRMWARE_VOLUME_HEADER, Checksum), &checksum, sizeof(checksum));
  return image;
}

namespace {

// One 20-byte media node carrying a GUID, then the end node.
std::vector<uint8_t> GuidNodePath(UINT8 subtype, const EFI_GUID &guid) {
  // 20 bytes of node plus 4 of end node, 24 in all. Node lengths are stored as two bytes, low byte
  // first, hence {sizeof(node), 0}.
  std::vector<uint8_t> path(sizeof(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH) + sizeof(EFI_DEVICE_PATH_PROTOCOL));
  MEDIA_FW_VOL_FILEPATH_DEVICE_PATH node{};
  node.Header = {MEDIA_DEVICE_PATH, subtype, {sizeof(node), 0}};
  node.FvFileName = guid;
  std::memcpy(path.data(), &node, sizeof(node));
  EFI_DEVICE_PATH_PROTOCOL end{END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {4, 0}};
  std::memcpy(path.data() + sizeof(node), &end, sizeof(end));
  return path;
}

std::vector<uint8_t> VolumeNodePath(const EFI_GUID &name) { return GuidNodePath(MEDIA_PIWG_FW_VOL_DP, name); }

}  // namespace

std::vector<uint8_t> FirmwareFileDevicePath(const EFI_GUID &name) { return GuidNodePath(MEDIA_PIWG_FW_FILE_DP, name); }

FirmwareVolume::FirmwareVolume(std::vector<uint8_t> image, const EFI_GUID &name)
    : image_(std::move(image)), name_(name), volumePath_(VolumeNodePath(name)) {
  // Parse throws on a malformed image, so a constructed volume has a file table whose ranges all
  // lie inside image_.
  Parse();
  BindInterface();
}

// The protocol structures are not taken over from the other volume; BindInterface makes new ones,
// because Owner must point at this object. Install publishes addresses inside the object, so a
// volume should reach its final place before it is installed.
FirmwareVolume::FirmwareVolume(FirmwareVolume &&other) noexcept
    : image_(std::move(other.image_)),
      name_(other.name_),
      volumePath_(std::move(other.volumePath_)),
      files_(std::move(other.files_)),
      bs_(other.bs_),
      readSectionCalls_(other.readSectionCalls_) {
  BindInterface();
}

FirmwareVolume FirmwareVolume::FromFile(const std::filesystem::path &path, const EFI_GUID &name) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::invalid_argument("firmware volume: cannot open " + path.string());
  return FirmwareVolume(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), name);
}

std::vector<uint8_t> FirmwareVolume::VolumePath() const { return volumePath_; }

std::vector<uint8_t> FirmwareVolume::FilePath(const EFI_GUID &file) const {
  // Drops the end node of the volume path so that the file node can follow it;
  // FirmwareFileDevicePath brings a new end node. The result is 20 + 20 + 4 = 44 bytes.
  std::vector<uint8_t> path(volumePath_.begin(), volumePath_.end() - sizeof(EFI_DEVICE_PATH_PROTOCOL));
  std::vector<uint8_t> node = FirmwareFileDevicePath(file);
  path.insert(path.end(), node.begin(), node.end());
  return path;
}

void FirmwareVolume::BindInterface() {
  interface_.Protocol.GetVolumeAttributes = GetVolumeAttributes;
  interface_.Protocol.SetVolumeAttributes = SetVolumeAttributes;
  interface_.Protocol.ReadFile = ReadFile;
  interface_.Protocol.ReadSection = ReadSection;
  interface_.Protocol.WriteFile = WriteFile;
  interface_.Protocol.GetNextFile = GetNextFile;
  // GetNextFile reads and writes its key as a UINT64, so callers must provide this many bytes.
  interface_.Protocol.KeySize = sizeof(UINT64);
  interface_.Protocol.ParentHandle = nullptr;
  interface_.Protocol.GetInfo = GetInfo;
  interface_.Protocol.SetInfo = SetInfo;
  interface_.Owner = this;
  block_.Protocol.GetAttributes = BlockGetAttributes;
  block_.Protocol.SetAttributes = BlockSetAttributes;
  block_.Protocol.GetPhysicalAddress = BlockGetPhysicalAddress;
  block_.Protocol.GetBlockSize = BlockGetBlockSize;
  block_.Protocol.Read = BlockRead;
  block_.Protocol.Write = BlockWrite;
  block_.Protocol.EraseBlocks = BlockErase;
  block_.Protocol.ParentHandle = nullptr;
  block_.Owner = this;
}

FirmwareVolume *FirmwareVolume::BlockSelf(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This) {
  // The cast works because Protocol is the first member of BlockInterface, so both have the same
  // address. It holds only for a pointer to a volume's own block_, not for a copy of the protocol
  // structure.
  return reinterpret_cast<const BlockInterface *>(This)->Owner;
}

// Walks the block map, taking each entry's blocks off lba until it falls inside one. With 4 blocks
// of 0x1000 and then 2 of 0x8000, lba 5 becomes 1 in the second entry: offset 0x4000 + 0x8000 =
// 0xC000, with following = 1. The outputs mean something only when it returns true.
bool FirmwareVolume::BlockAt(EFI_LBA lba, size_t *offset, size_t *size, size_t *following) const {
  EFI_FIRMWARE_VOLUME_HEADER header;
  // Parse refuses images this small, so this catches a volume whose image has been moved away.
  if (image_.size() < sizeof(header)) return false;
  std::memcpy(&header, image_.data(), sizeof(header));
  size_t at = 0;
  for (size_t entry = offsetof(EFI_FIRMWARE_VOLUME_HEADER, BlockMap); entry + sizeof(EFI_FV_BLOCK_MAP_ENTRY) <= header.HeaderLength;
       entry += sizeof(EFI_FV_BLOCK_MAP_ENTRY)) {
    EFI_FV_BLOCK_MAP_ENTRY map;
    std::memcpy(&map, image_.data() + entry, sizeof(map));
    // A zero entry is the map's terminator, so lba lies past the last block.
    if (map.NumBlocks == 0 || map.Length == 0) return false;
    if (lba < map.NumBlocks) {
      *offset = at + (size_t)lba * map.Length;
      *size = map.Length;
      *following = map.NumBlocks - (size_t)lba;
      return *offset + *size <= image_.size();
    }
    lba -= map.NumBlocks;
    at += (size_t)map.NumBlocks * map.Length;
  }
  return false;
}

EFI_STATUS EFIAPI FirmwareVolume::BlockGetAttributes(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, EFI_FVB_ATTRIBUTES_2 *Attributes) {
  if (Attributes == nullptr) return EFI_INVALID_PARAMETER;
  *Attributes = (EFI_FVB_ATTRIBUTES_2)(EFI_FV2_READ_STATUS | EFI_FV2_MEMORY_MAPPED);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FirmwareVolume::BlockSetAttributes(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *, EFI_FVB_ATTRIBUTES_2 *) {
  return EFI_UNSUPPORTED;
}

// Gives the address of the image's own memory. It stays valid as long as the vector's storage
// does; image_ is not modified after construction.
EFI_STATUS EFIAPI FirmwareVolume::BlockGetPhysicalAddress(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, EFI_PHYSICAL_ADDRESS *Address) {
  if (Address == nullptr) return EFI_INVALID_PARAMETER;
  *Address = (EFI_PHYSICAL_ADDRESS)(uintptr_t)BlockSelf(This)->image_.data();
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FirmwareVolume::BlockGetBlockSize(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, EFI_LBA Lba, UINTN *BlockSize,
                                                    UINTN *NumberOfBlocks) {
  if (BlockSize == nullptr || NumberOfBlocks == nullptr) return EFI_INVALID_PARAMETER;
  size_t offset = 0, size = 0, following = 0;
  // NumberOfBlocks counts from Lba itself to the end of its map entry, so the last block of an
  // entry reports 1.
  if (!BlockSelf(This)->BlockAt(Lba, &offset, &size, &following)) return EFI_INVALID_PARAMETER;
  *BlockSize = size;
  *NumberOfBlocks = following;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FirmwareVolume::BlockRead(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, EFI_LBA Lba, UINTN Offset, UINTN *NumBytes,
                                            UINT8 *Buffer) {
  if (NumBytes == nullptr || Buffer == nullptr) return EFI_INVALID_PARAMETER;
  const FirmwareVolume *self = BlockSelf(This);
  size_t offset = 0, size = 0, following = 0;
  // An Offset equal to the block size passes and leaves nothing to copy; the call then succeeds
  // only if zero bytes were asked for.
  if (!self->BlockAt(Lba, &offset, &size, &following) || Offset > size) return EFI_BAD_BUFFER_SIZE;
  // A read stops at the end of its block.
  UINTN count = *NumBytes <= size - Offset ? *NumBytes : size - Offset;
  std::memcpy(Buffer, self->image_.data() + offset + Offset, count);
  // Compared before *NumBytes is overwritten with the count. Asking for 0x200 bytes at 0xF00 of a
  // 0x1000-byte block copies 0x100, reports 0x100 and returns EFI_BAD_BUFFER_SIZE.
  EFI_STATUS status = count == *NumBytes ? EFI_SUCCESS : EFI_BAD_BUFFER_SIZE;
  *NumBytes = count;
  return status;
}

EFI_STATUS EFIAPI FirmwareVolume::BlockWrite(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *, EFI_LBA, UINTN, UINTN *, UINT8 *) {
  return EFI_ACCESS_DENIED;
}

EFI_STATUS EFIAPI FirmwareVolume::BlockErase(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *, ...) { return EFI_ACCESS_DENIED; }

// Checks the header, then steps from file to file and records those in use. Each size is checked
// against its container before it is used, so the recorded offsets need no further checks when
// they are read.
void FirmwareVolume::Parse() {
  if (image_.size() < kVolumeHeaderSize) Fail("image smaller than a volume header");
  auto header = Load<EFI_FIRMWARE_VOLUME_HEADER>(image_, 0);
  if (header.Signature != EFI_FVH_SIGNATURE) Fail("no _FVH signature");
  if (!GuidEquals(header.FileSystemGuid, EFI_FIRMWARE_FILE_SYSTEM2_GUID)) Fail("not an FFS2 volume");
  if (header.FvLength > image_.size() || header.HeaderLength < kVolumeHeaderSize || header.HeaderLength > header.FvLength)
    Fail("header lengths do not fit the image");
  // The image may be longer than the volume; from here on FvLength is the bound, and bytes after
  // it are ignored.
  const size_t length = header.FvLength;
  const uint8_t erased = (header.Attributes & EFI_FVB2_ERASE_POLARITY) != 0 ? 0xFF : 0x00;

  size_t offset = header.HeaderLength;
  if (header.ExtHeaderOffset != 0) {
    // The extended header starts with a GUID followed by a 4-byte size, and both must be readable.
    // Files begin after it: offset 0x48 with size 0x14 gives 0x5C, which the loop aligns to 0x60.
    if (header.ExtHeaderOffset + sizeof(EFI_GUID) + 4 > length) Fail("extended header past the volume");
    uint32_t extSize = Load<uint32_t>(image_, header.ExtHeaderOffset + sizeof(EFI_GUID));
    offset = header.ExtHeaderOffset + static_cast<size_t>(extSize);
  }
  for (;;) {
    offset = Align(offset, 8);
    if (offset + sizeof(EFI_FFS_FILE_HEADER) > length) break;
    bool blank = true;
    // A file header made up entirely of erased bytes is free space, which ends the list of files.
    for (size_t i = 0; i < sizeof(EFI_FFS_FILE_HEADER) && blank; ++i) blank = image_[offset + i] == erased;
    if (blank) break;
    auto file = Load<EFI_FFS_FILE_HEADER>(image_, offset);
    size_t size = Size24(file.Size);
    // The lower bound also keeps the loop moving, as a size of 0 would return to the same offset
    // for ever.
    if (size < sizeof(EFI_FFS_FILE_HEADER) || size > length - offset) Fail("file runs past the volume");
    // Undoes the inversion of State, so the tests below can use the logical bits under either
    // polarity.
    uint8_t state = erased == 0xFF ? static_cast<uint8_t>(~file.State) : file.State;
    bool valid = (state & EFI_FILE_DATA_VALID) != 0 &&
                 (state & (EFI_FILE_DELETED | EFI_FILE_HEADER_INVALID | EFI_FILE_MARKED_FOR_UPDATE)) == 0;
    // Pad files and files that are deleted, invalid or being replaced are left out of the table,
    // but their size still moves the scan forward.
    if (valid && file.Type != EFI_FV_FILETYPE_FFS_PAD) {
      File entry{file.Name, file.Type, file.Attributes, offset + sizeof(EFI_FFS_FILE_HEADER), size - sizeof(EFI_FFS_FILE_HEADER), {}};
      // The content of a raw file is not divided into sections, so its list stays empty and
      // ReadSection finds nothing in it.
      if (file.Type != EFI_FV_FILETYPE_RAW) {
        size_t at = entry.DataOffset;
        const size_t end = offset + size;
        // Aligning the image offset equals aligning within the file, since files start on 8-byte
        // boundaries. Fewer than 4 bytes left at the end are ignored.
        while (Align(at, 4) + sizeof(EFI_COMMON_SECTION_HEADER) <= end) {
          at = Align(at, 4);
          size_t sectionSize = Size24(image_.data() + at);
          size_t headerSize = sizeof(EFI_COMMON_SECTION_HEADER);
          // This value says that the real size is in the 32 bits after the common header, making
          // the header 8 bytes long.
          if (sectionSize == 0xFFFFFF) {
            if (at + 8 > end) Fail("section header past its file");
            sectionSize = Load<uint32_t>(image_, at + 4);
            headerSize = 8;
          }
          if (sectionSize < headerSize || sectionSize > end - at) Fail("section runs past its file");
          // Byte 3 of the header is the type. Sections that wrap others are recorded as one entry,
          // and their content is not opened.
          entry.Sections.push_back({image_[at + 3], at + headerSize, sectionSize - headerSize});
          at += sectionSize;
        }
      }
      files_.push_back(std::move(entry));
    }
    offset += size;
  }
}

// With duplicate names the first file in the volume wins. The pointer refers into files_, which
// does not change after parsing.
const FirmwareVolume::File *FirmwareVolume::FindFile(const EFI_GUID &name) const {
  for (const File &file : files_)
    if (GuidEquals(file.Name, name)) return &file;
  return nullptr;
}

EFI_STATUS FirmwareVolume::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  bs_ = bs;
  // When *handle is null this first call creates the handle and stores it there, so the next two
  // calls add to the same one. The interfaces point into this object, which must outlive their
  // installation.
  EFI_STATUS status = bs->InstallProtocolInterface(handle, &EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &interface_.Protocol);
  if (EFI_ERROR(status)) return status;
  status = bs->InstallProtocolInterface(handle, const_cast<EFI_GUID *>(&EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL_GUID), EFI_NATIVE_INTERFACE,
                                        &block_.Protocol);
  if (EFI_ERROR(status)) return status;
  return bs->InstallProtocolInterface(handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, volumePath_.data());
}

FirmwareVolume *FirmwareVolume::Self(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This) {
  return reinterpret_cast<const Interface *>(This)->Owner;
}

EFI_STATUS FirmwareVolume::CopyOut(size_t offset, size_t size, VOID **Buffer, UINTN *BufferSize) {
  if (Buffer == nullptr || BufferSize == nullptr) return EFI_INVALID_PARAMETER;
  if (*Buffer == nullptr) {
    if (bs_ == nullptr) return EFI_NOT_READY;
    VOID *memory = nullptr;
    // An empty section still gets a 1-byte allocation, so that success gives the caller a real
    // pool pointer to free.
    EFI_STATUS status = bs_->AllocatePool(EfiBootServicesData, size == 0 ? 1 : size, &memory);
    if (EFI_ERROR(status)) return EFI_OUT_OF_RESOURCES;
    if (size != 0) std::memcpy(memory, image_.data() + offset, size);
    *Buffer = memory;
    *BufferSize = size;
    return EFI_SUCCESS;
  }
  if (*BufferSize < size) {
    // *BufferSize is left alone here, which makes it the number of bytes copied: 16 bytes of room
    // for a 40-byte section yields the first 16 and a warning, not an error status.
    std::memcpy(*Buffer, image_.data() + offset, *BufferSize);
    return EFI_WARN_BUFFER_TOO_SMALL;
  }
  if (size != 0) std::memcpy(*Buffer, image_.data() + offset, size);
  *BufferSize = size;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FirmwareVolume::GetVolumeAttributes(const EFI_FIRMWARE_VOLUME2_PROTOCOL *, EFI_FV_ATTRIBUTES *FvAttributes) {
  if (FvAttributes == nullptr) return EFI_INVALID_PARAMETER;
  *FvAttributes = EFI_FV2_READ_STATUS | EFI_FV2_MEMORY_MAPPED;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI FirmwareVolume::SetVolumeAttributes(const EFI_FIRMWARE_VOLUME2_PROTOCOL *, EFI_FV_ATTRIBUTES *) {
  return EFI_UNSUPPORTED;
}

EFI_STATUS EFIAPI FirmwareVolume::ReadFile(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, const EFI_GUID *NameGuid, VOID **Buffer,
                                           UINTN *BufferSize, EFI_FV_FILETYPE *FoundType, EFI_FV_FILE_ATTRIBUTES *FileAttributes,
                                           UINT32 *AuthenticationStatus) {
  if (This == nullptr || NameGuid == nullptr || BufferSize == nullptr || FoundType == nullptr || FileAttributes == nullptr ||
      AuthenticationStatus == nullptr)
    return EFI_INVALID_PARAMETER;
  FirmwareVolume *self = Self(This);
  const File *file = self->FindFile(*NameGuid);
  if (file == nullptr) return EFI_NOT_FOUND;
  *FoundType = file->Type;
  *FileAttributes = EFI_FV_FILE_ATTRIB_MEMORY_MAPPED;
  *AuthenticationStatus = 0;
  // A null Buffer asks only for the size, while a Buffer pointing at a null pointer makes CopyOut
  // allocate. Type and attributes are filled in for both.
  if (Buffer == nullptr) {
    *BufferSize = file->DataSize;
    return EFI_SUCCESS;
  }
  return self->CopyOut(file->DataOffset, file->DataSize, Buffer, BufferSize);
}

EFI_STATUS EFIAPI FirmwareVolume::ReadSection(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, const EFI_GUID *NameGuid,
                                              EFI_SECTION_TYPE SectionType, UINTN SectionInstance, VOID **Buffer, UINTN *BufferSize,
                                              UINT32 *AuthenticationStatus) {
  if (This == nullptr || NameGuid == nullptr || Buffer == nullptr || BufferSize == nullptr || AuthenticationStatus == nullptr)
    return EFI_INVALID_PARAMETER;
  FirmwareVolume *self = Self(This);
  // Counted before the lookup, so requests that find nothing count too, but those refused for a
  // null argument do not.
  ++self->readSectionCalls_;
  const File *file = self->FindFile(*NameGuid);
  if (file == nullptr) return EFI_NOT_FOUND;
  *AuthenticationStatus = 0;
  UINTN seen = 0;
  for (const Section &section : file->Sections) {
    if (SectionType != EFI_SECTION_ALL && section.Type != SectionType) continue;
    // Instances are numbered from 0 among the sections that match. In a file holding raw,
    // freeform, raw, instance 1 of the raw type is the third section, while instance 1 of
    // EFI_SECTION_ALL is the second.
    if (seen++ == SectionInstance) return self->CopyOut(section.DataOffset, section.DataSize, Buffer, BufferSize);
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI FirmwareVolume::WriteFile(const EFI_FIRMWARE_VOLUME2_PROTOCOL *, UINT32, EFI_FV_WRITE_POLICY, EFI_FV_WRITE_FILE_DATA *) {
  return EFI_WRITE_PROTECTED;
}

// The key is the index in files_ at which to resume, with 0 starting the enumeration. Since
// *FileType is both filter and result, a caller listing EFI_FV_FILETYPE_ALL must set it again
// before each call.
EFI_STATUS EFIAPI FirmwareVolume::GetNextFile(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, VOID *Key, EFI_FV_FILETYPE *FileType,
                                              EFI_GUID *NameGuid, EFI_FV_FILE_ATTRIBUTES *Attributes, UINTN *Size) {
  if (This == nullptr || Key == nullptr || FileType == nullptr || NameGuid == nullptr || Attributes == nullptr || Size == nullptr)
    return EFI_INVALID_PARAMETER;
  FirmwareVolume *self = Self(This);
  UINT64 next;
  // Key is an untyped caller buffer with no promised alignment, so it is copied and not
  // dereferenced.
  std::memcpy(&next, Key, sizeof(next));
  for (; next < self->files_.size(); ++next) {
    const File &file = self->files_[next];
    if (*FileType != EFI_FV_FILETYPE_ALL && file.Type != *FileType) continue;
    *FileType = file.Type;
    *NameGuid = file.Name;
    *Attributes = EFI_FV_FILE_ATTRIB_MEMORY_MAPPED;
    *Size = file.DataSize;
    // Stores the position after the file returned, counting skipped ones. If only files 0 and 2
    // match, the keys after the two hits are 1 and 3.
    ++next;
    std::memcpy(Key, &next, sizeof(next));
    return EFI_SUCCESS;
  }
  // Keeps the end position, so further calls with this key return EFI_NOT_FOUND again.
  std::memcpy(Key, &next, sizeof(next));
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI FirmwareVolume::GetInfo(const EFI_FIRMWARE_VOLUME2_PROTOCOL *, const EFI_GUID *, UINTN *, VOID *) { return EFI_UNSUPPORTED; }

EFI_STATUS EFIAPI FirmwareVolume::SetInfo(const EFI_FIRMWARE_VOLUME2_PROTOCOL *, const EFI_GUID *, UINTN, const VOID *) {
  return EFI_UNSUPPORTED;
}

}  // namespace host
