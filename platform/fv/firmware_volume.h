// A host Firmware Volume 2: the PI firmware-volume format (volume header, FFS
// files, sections) read from an image file or a buffer, served through
// EFI_FIRMWARE_VOLUME2_PROTOCOL, and a builder that writes such images.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "uefi/boot_services.h"
#include "uefi/protocols/firmware_volume2.h"
#include "uefi/protocols/firmware_volume_block2.h"

namespace host {

// One section of a file to build: its type and its data (after the common
// section header).
struct FvSection {
  EFI_SECTION_TYPE Type = EFI_SECTION_RAW;
  std::vector<uint8_t> Data;
};

// A freeform section: the subtype GUID followed by the payload.
FvSection FreeformSection(const EFI_GUID &subtype, const std::vector<uint8_t> &payload);
FvSection RawSection(const std::vector<uint8_t> &payload);

// One file to build.
struct FvFile {
  EFI_GUID Name{};
  EFI_FV_FILETYPE Type = EFI_FV_FILETYPE_FREEFORM;
  std::vector<FvSection> Sections;
};

// Writes a firmware volume (FFS2 file system, 8-byte aligned files, 4-byte
// aligned sections, valid header and file checksums).
std::vector<uint8_t> BuildFirmwareVolume(const std::vector<FvFile> &files);

// The device path of a firmware file: a PIWG firmware-file node and the end.
std::vector<uint8_t> FirmwareFileDevicePath(const EFI_GUID &name);

class FirmwareVolume {
 public:
  struct Section {
    EFI_SECTION_TYPE Type;
    size_t DataOffset;  // in the image
    size_t DataSize;
  };
  struct File {
    EFI_GUID Name;
    EFI_FV_FILETYPE Type;
    uint8_t Attributes;
    size_t DataOffset;  // in the image, after the file header
    size_t DataSize;
    std::vector<Section> Sections;
  };

  // The name the volume's device path carries when none is given.
  static constexpr EFI_GUID kDefaultName = {0x7c1f4e2a, 0x5b3d, 0x4f60, {0x9a, 0x71, 0x2e, 0x84, 0xc0, 0x19, 0xd5, 0x3b}};

  // Parses the image; a malformed volume throws std::invalid_argument.
  explicit FirmwareVolume(std::vector<uint8_t> image, const EFI_GUID &name = kDefaultName);
  static FirmwareVolume FromFile(const std::filesystem::path &path, const EFI_GUID &name = kDefaultName);

  FirmwareVolume(const FirmwareVolume &) = delete;
  FirmwareVolume &operator=(const FirmwareVolume &) = delete;
  FirmwareVolume(FirmwareVolume &&other) noexcept;

  // Installs the protocol, Firmware Volume Block 2 over the image (its
  // address is the image's memory) and the volume's device path (one
  // firmware-volume node) on *Handle (a new handle when it is null) through
  // the given boot services, which also provide the pool for returned
  // buffers.
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);

  // The volume's device path, and the path of one of its files (the volume
  // node, the firmware-file node, the end), as a loader names an image.
  std::vector<uint8_t> VolumePath() const;
  std::vector<uint8_t> FilePath(const EFI_GUID &file) const;

  EFI_FIRMWARE_VOLUME2_PROTOCOL *Protocol() { return &interface_.Protocol; }
  EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *BlockProtocol() { return &block_.Protocol; }
  const std::vector<uint8_t> &Image() const { return image_; }
  const std::vector<File> &Files() const { return files_; }
  const File *FindFile(const EFI_GUID &name) const;
  // Number of ReadSection calls served, for tests.
  size_t ReadSectionCalls() const { return readSectionCalls_; }

 private:
  struct Interface {
    EFI_FIRMWARE_VOLUME2_PROTOCOL Protocol;
    FirmwareVolume *Owner;
  };

  struct BlockInterface {
    EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL Protocol;
    FirmwareVolume *Owner;
  };

  static FirmwareVolume *Self(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This);
  static FirmwareVolume *BlockSelf(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This);
  static EFI_STATUS EFIAPI BlockGetAttributes(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, EFI_FVB_ATTRIBUTES_2 *Attributes);
  static EFI_STATUS EFIAPI BlockSetAttributes(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, EFI_FVB_ATTRIBUTES_2 *Attributes);
  static EFI_STATUS EFIAPI BlockGetPhysicalAddress(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, EFI_PHYSICAL_ADDRESS *Address);
  static EFI_STATUS EFIAPI BlockGetBlockSize(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, EFI_LBA Lba, UINTN *BlockSize,
                                             UINTN *NumberOfBlocks);
  static EFI_STATUS EFIAPI BlockRead(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, EFI_LBA Lba, UINTN Offset, UINTN *NumBytes,
                                     UINT8 *Buffer);
  static EFI_STATUS EFIAPI BlockWrite(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, EFI_LBA Lba, UINTN Offset, UINTN *NumBytes,
                                      UINT8 *Buffer);
  static EFI_STATUS EFIAPI BlockErase(const EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *This, ...);
  // The byte offset of block Lba and its size, from the header's block map;
  // false beyond the volume.
  bool BlockAt(EFI_LBA lba, size_t *offset, size_t *size, size_t *following) const;
  static EFI_STATUS EFIAPI GetVolumeAttributes(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, EFI_FV_ATTRIBUTES *FvAttributes);
  static EFI_STATUS EFIAPI SetVolumeAttributes(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, EFI_FV_ATTRIBUTES *FvAttributes);
  static EFI_STATUS EFIAPI ReadFile(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, const EFI_GUID *NameGuid, VOID **Buffer, UINTN *BufferSize,
                                    EFI_FV_FILETYPE *FoundType, EFI_FV_FILE_ATTRIBUTES *FileAttributes, UINT32 *AuthenticationStatus);
  static EFI_STATUS EFIAPI ReadSection(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, const EFI_GUID *NameGuid, EFI_SECTION_TYPE SectionType,
                                       UINTN SectionInstance, VOID **Buffer, UINTN *BufferSize, UINT32 *AuthenticationStatus);
  static EFI_STATUS EFIAPI WriteFile(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, UINT32 NumberOfFiles, EFI_FV_WRITE_POLICY WritePolicy,
                                     EFI_FV_WRITE_FILE_DATA *FileData);
  static EFI_STATUS EFIAPI GetNextFile(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, VOID *Key, EFI_FV_FILETYPE *FileType, EFI_GUID *NameGuid,
                                       EFI_FV_FILE_ATTRIBUTES *Attributes, UINTN *Size);
  static EFI_STATUS EFIAPI GetInfo(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, const EFI_GUID *InformationType, UINTN *BufferSize, VOID *Buffer);
  static EFI_STATUS EFIAPI SetInfo(const EFI_FIRMWARE_VOLUME2_PROTOCOL *This, const EFI_GUID *InformationType, UINTN BufferSize,
                                   const VOID *Buffer);

  // Copies `size` bytes of the image out through the caller's buffer
  // conventions (allocate when *Buffer is null, truncate with a warning).
  EFI_STATUS CopyOut(size_t offset, size_t size, VOID **Buffer, UINTN *BufferSize);
  void Parse();
  void BindInterface();

  std::vector<uint8_t> image_;
  EFI_GUID name_;
  std::vector<uint8_t> volumePath_;
  std::vector<File> files_;
  Interface interface_{};
  BlockInterface block_{};
  EFI_BOOT_SERVICES *bs_ = nullptr;
  size_t readSectionCalls_ = 0;
};

}  // namespace host
