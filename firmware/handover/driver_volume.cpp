/*
 * Reads files into pool buffers and publishes a firmware volume made in memory, which serves the
 * setup-data section and an optional logo. InstallDriverVolume puts a Firmware Volume 2 protocol
 * and a device path on a new handle; ReadSection then answers from gVolume, while the protocol's
 * other calls return fixed statuses. LoadDriverFromVolume names the same volume node in the
 * image's path, so the volume must be installed first for that path to lead to its handle. gVolume
 * keeps the pointers it is given, not copies, so those buffers must stay allocated.
 */
#include "firmware/handover/driver_volume.h"

#include "uefi/protocols/simple_file_system.h"
#include "support/device_path_util.h"
#include "support/pool.h"
#include "support/tables.h"
#include "uefi/protocols/firmware_volume2.h"

namespace {

// The name of the volume and of the driver's file in it.
constexpr EFI_GUID kVolumeName = {0x0b7c4a52, 0x3e19, 0x4f6d, {0x8c, 0x27, 0x61, 0x95, 0xa4, 0x0e, 0xd3, 0x18}};
constexpr EFI_GUID kDriverFileName = {0x0b7c4a53, 0x3e19, 0x4f6d, {0x8c, 0x27, 0x61, 0x95, 0xa4, 0x0e, 0xd3, 0x18}};

// The board's quiet-boot logo file.
constexpr EFI_GUID kLogoFileName = {0x7bb28b99, 0x61bb, 0x11d5, {0x9a, 0x5d, 0x00, 0x90, 0x27, 0x3f, 0xc1, 0x4d}};

struct VolumeState {
  EFI_FIRMWARE_VOLUME2_PROTOCOL Protocol;
  VOID *Section;
  UINTN SectionSize;
  VOID *Logo;
  UINTN LogoSize;
};
VolumeState gVolume;

#pragma pack(push, 1)
// Packed because a device path is walked by node length: each node must start right where the one
// before it ends, with no padding.
struct VolumePath {
  MEDIA_FW_VOL_DEVICE_PATH Volume;
  EFI_DEVICE_PATH_PROTOCOL End;
};
struct VolumeFilePath {
  MEDIA_FW_VOL_DEVICE_PATH Volume;
  MEDIA_FW_VOL_FILEPATH_DEVICE_PATH File;
  EFI_DEVICE_PATH_PROTOCOL End;
};
#pragma pack(pop)

constexpr EFI_DEVICE_PATH_PROTOCOL kEnd = {END_DEVICE_PATH_TYPE, END_ENTIRE_DEVICE_PATH_SUBTYPE, {4, 0}};
// A node's length is two bytes, low byte first: a 4-byte header and a 16-byte GUID give {20, 0}.
constexpr MEDIA_FW_VOL_DEVICE_PATH kVolumeNode = {{MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_VOL_DP, {sizeof(MEDIA_FW_VOL_DEVICE_PATH), 0}},
                                                  kVolumeName};
VolumePath gVolumePath = {kVolumeNode, kEnd};

EFI_STATUS EFIAPI Unsupported0(const EFI_FIRMWARE_VOLUME2_PROTOCOL *, EFI_FV_ATTRIBUTES *) { return EFI_UNSUPPORTED; }

// Fails for the driver's own file name too; its data is reached through ReadSection.
EFI_STATUS EFIAPI NoFile(const EFI_FIRMWARE_VOLUME2_PROTOCOL *, const EFI_GUID *, VOID **, UINTN *, EFI_FV_FILETYPE *,
                         EFI_FV_FILE_ATTRIBUTES *, UINT32 *) {
  return EFI_NOT_FOUND;
}

// Copies Data out: a caller's buffer gets as much as fits (with a warning
// when that is not all); a null one is replaced by a new pool copy the caller
// frees.
EFI_STATUS CopySection(const VOID *Data, UINTN Size, VOID **Buffer, UINTN *BufferSize) {
  EFI_STATUS status = EFI_SUCCESS;
  UINTN copy = Size;
  if (*Buffer == nullptr) {
    *Buffer = AllocPool(copy);
    if (*Buffer == nullptr) return EFI_OUT_OF_RESOURCES;
  } else if (*BufferSize < copy) {
    // For 100 bytes of data and a buffer of 40, 40 bytes are copied, *BufferSize still becomes
    // 100, and the caller gets a warning, which EFI_ERROR does not count as a failure.
    copy = *BufferSize;
    status = EFI_WARN_BUFFER_TOO_SMALL;
  }
  __builtin_memcpy(*Buffer, Data, copy);
  *BufferSize = Size;
  return status;
}

// The driver's file has one section, the freeform section with the setup
// data; the logo file (when the board has one) one raw section.
EFI_STATUS EFIAPI ReadSection(const EFI_FIRMWARE_VOLUME2_PROTOCOL *, const EFI_GUID *NameGuid, EFI_SECTION_TYPE SectionType,
                              UINTN SectionInstance, VOID **Buffer, UINTN *BufferSize, UINT32 *AuthenticationStatus) {
  if (NameGuid == nullptr || Buffer == nullptr || BufferSize == nullptr || AuthenticationStatus == nullptr) return EFI_INVALID_PARAMETER;
  *AuthenticationStatus = 0;
  // Until AddVolumeLogo has run, Logo is null and a request for the logo falls through to
  // EFI_NOT_FOUND, as for an unknown file.
  if (GuidEquals(*NameGuid, kLogoFileName) && gVolume.Logo != nullptr && SectionType == EFI_SECTION_RAW && SectionInstance == 0)
    return CopySection(gVolume.Logo, gVolume.LogoSize, Buffer, BufferSize);
  if (!GuidEquals(*NameGuid, kDriverFileName)) return EFI_NOT_FOUND;
  if (SectionType != EFI_SECTION_FREEFORM_SUBTYPE_GUID || SectionInstance != 0) return EFI_NOT_FOUND;
  return CopySection(gVolume.Section, gVolume.SectionSize, Buffer, BufferSize);
}

EFI_STATUS EFIAPI NoWrite(const EFI_FIRMWARE_VOLUME2_PROTOCOL *, UINT32, EFI_FV_WRITE_POLICY, EFI_FV_WRITE_FILE_DATA *) {
  return EFI_WRITE_PROTECTED;
}

EFI_STATUS EFIAPI NoNextFile(const EFI_FIRMWARE_VOLUME2_PROTOCOL *, VOID *, EFI_FV_FILETYPE *, EFI_GUID *, EFI_FV_FILE_ATTRIBUTES *,
                             UINTN *) {
  return EFI_NOT_FOUND;
}

EFI_STATUS EFIAPI NoGetInfo(const EFI_FIRMWARE_VOLUME2_PROTOCOL *, const EFI_GUID *, UINTN *, VOID *) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI NoSetInfo(const EFI_FIRMWARE_VOLUME2_PROTOCOL *, const EFI_GUID *, UINTN, const VOID *) { return EFI_UNSUPPORTED; }

}  // namespace

// On failure the outputs stay null and 0. An empty file succeeds with a non-null buffer and size
// 0, so the caller frees the buffer after every success.
EFI_STATUS ReadWholeFile(EFI_HANDLE Device, const CHAR16 *Path, VOID **Buffer, UINTN *Size) {
  *Buffer = nullptr;
  *Size = 0;
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *fs = nullptr;
  EFI_STATUS status = gSupportBS->HandleProtocol(Device, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, reinterpret_cast<VOID **>(&fs));
  if (EFI_ERROR(status)) return status;
  EFI_FILE_PROTOCOL *root = nullptr;
  status = fs->OpenVolume(fs, &root);
  if (EFI_ERROR(status)) return status;
  EFI_FILE_PROTOCOL *file = nullptr;
  status = root->Open(root, &file, Path, EFI_FILE_MODE_READ, 0);
  (VOID)root->Close(root);  // the root is only the way to the file; nothing was written
  if (EFI_ERROR(status)) return status;

  // Read in growing chunks until the file ends; no size is trusted in advance.
  UINTN capacity = 64 * 1024;
  UINT8 *data = static_cast<UINT8 *>(AllocPool(capacity));
  UINTN used = 0;
  // A file of 100 KiB fills the first 64 KiB, moves to a buffer of 128 KiB, reads the other 36 KiB
  // there and stops at the read that returns 0 bytes. If growing fails, data is null and the loop
  // ends.
  while (data != nullptr) {
    if (used == capacity) {
      UINT8 *bigger = static_cast<UINT8 *>(AllocPool(capacity * 2));
      if (bigger != nullptr) __builtin_memcpy(bigger, data, used);
      FreeAndClear(&data);
      data = bigger;
      capacity *= 2;
      continue;
    }
    UINTN chunk = capacity - used;
    status = file->Read(file, &chunk, data + used);
    if (EFI_ERROR(status) || chunk == 0) break;
    used += chunk;
  }
  (VOID)file->Close(file);  // opened for reading: closing loses nothing
  // Tested before status, which still holds the success of the last read when the larger buffer
  // could not be allocated.
  if (data == nullptr) return EFI_OUT_OF_RESOURCES;
  if (EFI_ERROR(status)) {
    FreeAndClear(&data);
    return status;
  }
  *Buffer = data;
  *Size = used;
  return EFI_SUCCESS;
}

VOID AddVolumeLogo(VOID *Logo, UINTN LogoSize) {
  gVolume.Logo = Logo;
  gVolume.LogoSize = LogoSize;
}

EFI_STATUS InstallDriverVolume(VOID *Section, UINTN SectionSize, EFI_HANDLE *Volume) {
  gVolume.Protocol = {Unsupported0, Unsupported0, NoFile, ReadSection, NoWrite, NoNextFile, 0, nullptr, NoGetInfo, NoSetInfo};
  gVolume.Section = Section;
  gVolume.SectionSize = SectionSize;
  *Volume = nullptr;
  // The null handle makes the firmware create a new one. It stores the two interface pointers, so
  // both structures must be static. The list is pairs of GUID and interface, ended by nullptr.
  return gSupportBS->InstallMultipleProtocolInterfaces(Volume, &EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID, &gVolume.Protocol,
                                                       &EFI_DEVICE_PATH_PROTOCOL_GUID, &gVolumePath, nullptr);
}

EFI_STATUS LoadDriverFromVolume(EFI_HANDLE Parent, VOID *Image, UINTN ImageSize, EFI_HANDLE *Driver) {
  VolumeFilePath path = {kVolumeNode,
                         {{MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_FILE_DP, {sizeof(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH), 0}}, kDriverFileName},
                         kEnd};
  // With Image given, the firmware takes the bytes from memory and uses the path to tell where the
  // image came from.
  return gSupportBS->LoadImage(FALSE, Parent, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(&path), Image, ImageSize, Driver);
}
