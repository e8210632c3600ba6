// The search of a firmware image held in memory: its firmware volumes, FFS
// files and sections, into volume-image files, GUID-defined sections and
// compressed sections (UEFI compression through the Decompress protocol, LZMA
// through liblzma), for the section of a given file and type; and the search
// of the update capsule among the capsule HOBs.
//
// Every size read from the image is checked against the bytes that hold it
// and against the smallest structure it can describe; a size that lies ends
// the walk of its volume or section run. Decompressed sizes are capped
// before anything is allocated, and nesting is bounded.
#pragma once

#include "uefi/base.h"

// The flash driver that a board image carries, and the update capsule.
constexpr EFI_GUID FLASH_DRIVER_FILE_GUID = {0x97af1d95, 0x203c, 0x42de, {0x8d, 0x6b, 0xd1, 0x3e, 0xb7, 0xe5, 0xa5, 0x5a}};
constexpr EFI_GUID UPDATE_CAPSULE_GUID = {0x4a3ca68b, 0x7723, 0x48fb, {0x80, 0x3d, 0x57, 0x8c, 0xc1, 0xfe, 0xc4, 0x4d}};
constexpr EFI_GUID DEFAULT_OUTER_CAPSULE_GUID = {0xbae076f7, 0x0d29, 0x538d, {0xa2, 0x98, 0xb7, 0x6d, 0x33, 0x42, 0xa7, 0x18}};
// "FwUpdCapGuid": 16 bytes that replace the outer capsule GUID.
constexpr EFI_GUID FW_UPD_CAP_GUID_VENDOR = {0x8e99c26b, 0x2c18, 0x44ce, {0x9f, 0x89, 0x1d, 0x93, 0x48, 0x57, 0xce, 0xa2}};

// FFS file and section types the search knows.
constexpr UINT8 FFS_TYPE_RAW = 0x01;
constexpr UINT8 FFS_TYPE_FIRMWARE_VOLUME_IMAGE = 0x0B;
constexpr UINT8 FFS_TYPE_PAD = 0xF0;
constexpr UINT8 SECTION_COMPRESSION = 0x01;
constexpr UINT8 SECTION_GUID_DEFINED = 0x02;
constexpr UINT8 SECTION_PE32 = 0x10;
constexpr UINT8 SECTION_FIRMWARE_VOLUME_IMAGE = 0x17;

// Limits of the walk: the largest buffer a compressed or GUID-defined
// section may decode into, and the deepest nesting of volumes and sections.
constexpr UINT32 IMAGE_SEARCH_MAX_DECODED = 64u << 20;
constexpr UINT32 IMAGE_SEARCH_MAX_DEPTH = 8;

// The file named FileGuid in the volumes of the region (volumes start at
// multiples of 4096 bytes), also inside volume-image files: EFI_SUCCESS with
// its header in *FileHeader, or EFI_NOT_FOUND.
EFI_STATUS SearchFirmwareVolume(const VOID *Region, UINT64 Length, const EFI_GUID *FileGuid, const VOID **FileHeader);

// The first section of SectionType in the file FileGuid of the buffer's
// volumes, or (FileGuid null) in the buffer taken as a run of sections;
// EFI_SUCCESS with the section (its header included) and its whole size.
// Sections found inside decoded data lie in buffers that stay allocated.
EFI_STATUS FindFileInImage(const VOID *Buffer, UINT64 Length, const EFI_GUID *FileGuid, UINT8 SectionType, const VOID **Section,
                           UINT32 *SectionSize);

// The search of SectionType in the data of a compression section of Size bytes.
EFI_STATUS SearchCompressedSection(const VOID *Section, UINT32 Size, UINT8 SectionType, const VOID **Found, UINT32 *FoundSize);

// Decodes the .lzma data (5 property bytes, the 64-bit size, the stream)
// into exactly Size bytes of Output. EFI_VOLUME_CORRUPTED when the stream is
// damaged or decodes to another length.
EFI_STATUS LzmaDecompress(const VOID *Source, UINTN SourceSize, VOID *Output, UINTN Size);

// The update capsule that the platform left in memory: sets *Address and
// *Length when one is found, leaves them unchanged otherwise.
VOID FindUpdateCapsule(UINT64 *Address, UINT64 *Length);

// A firmware image with or without the update capsule's header: the image
// proper (after the header whose 16-bit offset is at byte 28) when the
// buffer is such a capsule, else the buffer itself.
VOID UnwrapUpdateCapsule(const VOID *Data, UINTN Size, const VOID **Image, UINTN *ImageSize);
