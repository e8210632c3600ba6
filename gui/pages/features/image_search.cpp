#include "gui/pages/features/image_search.h"

#include <lzma.h>

#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/firmware_tables.h"
#include "support/pool.h"
#include "support/tables.h"
#include "uefi/hob.h"
#include "uefi/protocols/decompress.h"
#include "uefi/protocols/guided_section_extraction.h"
#include "uefi/system_table.h"

namespace {

// Firmware volume header fields and the smallest header (its fixed part).
constexpr UINT64 kFvLengthAt = 32;
constexpr UINT64 kFvSignatureAt = 40;
constexpr UINT64 kFvHeaderLengthAt = 48;
constexpr UINT64 kFvExtHeaderOffsetAt = 52;
constexpr UINT64 kFvFixedHeader = 56;
constexpr UINT32 kFvExtHeaderSizeAt = 16;
constexpr UINT32 kFvExtHeaderMinimum = 20;  // its GUID and its size
constexpr UINT64 kVolumeStep = 4096;
constexpr UINT8 kFvSignature[4] = {'_', 'F', 'V', 'H'};

// FFS file header.
constexpr UINT64 kFileHeader = 24;
constexpr UINT64 kLargeFileHeader = 32;  // with its 64-bit ExtendedSize at 24
constexpr UINT64 kFileTypeAt = 18;
constexpr UINT64 kFileAttributesAt = 19;
constexpr UINT64 kFileSizeAt = 20;
constexpr UINT64 kFileStateAt = 23;
constexpr UINT8 kLargeFile = 0x01;

// Section headers.
constexpr UINT32 kSectionHeader = 4;
constexpr UINT32 kLargeSectionHeader = 8;
constexpr UINT32 kLargeSectionMark = 0xFFFFFF;
constexpr UINT32 kCompressionFields = 5;   // UncompressedLength, CompressionType
constexpr UINT32 kGuidDefinedFields = 20;  // SectionDefinitionGuid, DataOffset, Attributes
constexpr UINT8 kNotCompressed = 0;
constexpr UINT8 kUefiCompression = 1;
constexpr UINT32 kLzmaHeader = 13;

// Capsule header: CapsuleGuid, HeaderSize at 16, Flags, CapsuleImageSize at 24.
constexpr UINT64 kCapsuleHeaderSizeAt = 16;
constexpr UINT64 kCapsuleImageSizeAt = 24;
constexpr UINT64 kCapsuleHeader = 28;
constexpr UINT64 kCapsuleImageOffsetAt = 28;

constexpr UINT64 Align(UINT64 Value, UINT64 To) { return (Value + To - 1) & ~(To - 1); }

const UINT8 *Bytes(const VOID *At) { return static_cast<const UINT8 *>(At); }

EFI_STATUS FindInSections(const UINT8 *Buffer, UINT64 Length, UINT8 Type, const VOID **Section, UINT32 *SectionSize, UINT32 Depth);
EFI_STATUS SearchVolumes(const UINT8 *Region, UINT64 Length, const EFI_GUID *FileGuid, const VOID **FileHeader, UINT32 Depth);
EFI_STATUS SearchCompressed(const UINT8 *Section, UINT32 Size, UINT8 Type, const VOID **Found, UINT32 *FoundSize, UINT32 Depth);

// The header length and whole size of the section at Section with Remaining
// bytes of its run; FALSE when either does not fit.
BOOLEAN SectionSpan(const UINT8 *Section, UINT64 Remaining, UINT32 *Header, UINT32 *Size) {
  if (Remaining < kSectionHeader) return FALSE;
  UINT32 size = ReadU24(Section);
  UINT32 header = kSectionHeader;
  if (size == kLargeSectionMark) {
    if (Remaining < kLargeSectionHeader) return FALSE;
    size = ReadU32(Section + 4);
    header = kLargeSectionHeader;
  }
  if (size < header || size > Remaining) return FALSE;
  *Header = header;
  *Size = size;
  return TRUE;
}

// The file at File with Remaining bytes of its volume: its header length and size.
BOOLEAN FileSpan(const UINT8 *File, UINT64 Remaining, UINT64 *Header, UINT64 *Size) {
  if (Remaining < kFileHeader) return FALSE;
  UINT64 header = kFileHeader;
  UINT64 size = ReadU24(File + kFileSizeAt);
  if ((File[kFileAttributesAt] & kLargeFile) != 0) {
    if (Remaining < kLargeFileHeader) return FALSE;
    header = kLargeFileHeader;
    size = ReadU64(File + kFileHeader);
  }
  if (size < header || size > Remaining) return FALSE;
  *Header = header;
  *Size = size;
  return TRUE;
}

// The first file's offset of a volume; 0 when its headers do not fit in it.
UINT64 FirstFileOffset(const UINT8 *Volume, UINT64 FvLength) {
  UINT64 headerLength = ReadU16(Volume + kFvHeaderLengthAt);
  UINT64 extOffset = ReadU16(Volume + kFvExtHeaderOffsetAt);
  if (headerLength < kFvFixedHeader || headerLength > FvLength) return 0;
  if (extOffset == 0) return Align(headerLength, 8);
  if (extOffset < headerLength || extOffset > FvLength || FvLength - extOffset < kFvExtHeaderMinimum) return 0;
  UINT64 extSize = ReadU32(Volume + extOffset + kFvExtHeaderSizeAt);
  if (extSize < kFvExtHeaderMinimum || extSize > FvLength - extOffset) return 0;
  return Align(extOffset + extSize, 8);
}

EFI_STATUS SearchOneVolume(const UINT8 *Volume, UINT64 FvLength, const EFI_GUID *FileGuid, const VOID **FileHeader, UINT32 Depth) {
  UINT64 offset = FirstFileOffset(Volume, FvLength);
  if (offset == 0) return EFI_NOT_FOUND;
  while (offset < FvLength) {
    const UINT8 *file = Volume + offset;
    UINT64 header = 0, size = 0;
    if (FvLength - offset < kFileHeader || file[kFileStateAt] == 0xFF) break;
    if (!FileSpan(file, FvLength - offset, &header, &size)) break;
    if (FileGuid != nullptr && SameGuid(file, FileGuid)) {
      *FileHeader = file;
      return EFI_SUCCESS;
    }
    if (file[kFileTypeAt] == FFS_TYPE_FIRMWARE_VOLUME_IMAGE) {
      const VOID *section = nullptr;
      UINT32 sectionSize = 0;
      if (!EFI_ERROR(FindInSections(file + header, size - header, SECTION_FIRMWARE_VOLUME_IMAGE, &section, &sectionSize, Depth + 1))) {
        UINT32 sectionHeader = 0, span = 0;
        if (SectionSpan(Bytes(section), sectionSize, &sectionHeader, &span) &&
            !EFI_ERROR(SearchVolumes(Bytes(section) + sectionHeader, span - sectionHeader, FileGuid, FileHeader, Depth + 1)))
          return EFI_SUCCESS;
      }
    }
    offset += Align(size, 8);
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS SearchVolumes(const UINT8 *Region, UINT64 Length, const EFI_GUID *FileGuid, const VOID **FileHeader, UINT32 Depth) {
  if (Region == nullptr || FileHeader == nullptr || Depth > IMAGE_SEARCH_MAX_DEPTH) return EFI_NOT_FOUND;
  UINT64 offset = 0;
  while (offset < Length) {
    UINT64 remaining = Length - offset;
    const UINT8 *volume = Region + offset;
    if (remaining < kFvFixedHeader || MemCompare(volume + kFvSignatureAt, kFvSignature, sizeof(kFvSignature)) != 0) {
      offset += kVolumeStep;
      continue;
    }
    UINT64 fvLength = ReadU64(volume + kFvLengthAt);
    // A volume longer than what holds it, or too short for its own header,
    // ends the search as a zero length does.
    if (fvLength < kFvFixedHeader || fvLength > remaining) return EFI_NOT_FOUND;
    if (!EFI_ERROR(SearchOneVolume(volume, fvLength, FileGuid, FileHeader, Depth))) return EFI_SUCCESS;
    Region = volume + fvLength;
    Length = remaining - fvLength;
    offset = 0;
  }
  return EFI_NOT_FOUND;
}

// The search in the data a GUIDed section extraction protocol makes of the
// section. EFI_UNSUPPORTED when no protocol decodes it (the walk goes on);
// otherwise the search's answer.
EFI_STATUS SearchGuidDefined(const UINT8 *Section, UINT32 Header, UINT32 Size, UINT8 Type, const VOID **Found, UINT32 *FoundSize,
                             UINT32 Depth) {
  if (Size - Header < kGuidDefinedFields) return EFI_UNSUPPORTED;
  EFI_GUID definition;
  CopyBytes(&definition, Section + Header, sizeof(definition));
  VOID *interface = nullptr;
  if (EFI_ERROR(gSupportBS->LocateProtocol(&definition, nullptr, &interface)) || interface == nullptr) return EFI_UNSUPPORTED;
  auto *extraction = static_cast<EFI_GUIDED_SECTION_EXTRACTION_PROTOCOL *>(interface);
  VOID *output = nullptr;
  UINTN outputSize = 0;
  UINT32 authentication = 0;
  EFI_STATUS status = extraction->ExtractSection(extraction, Section, &output, &outputSize, &authentication);
  if (EFI_ERROR(status) || output == nullptr) {
    FreeAndClear(&output);
    return EFI_UNSUPPORTED;
  }
  status = outputSize > IMAGE_SEARCH_MAX_DECODED ? EFI_BAD_BUFFER_SIZE : FindInSections(Bytes(output), outputSize, Type, Found, FoundSize, Depth + 1);
  if (EFI_ERROR(status)) FreeAndClear(&output);
  return status;
}

EFI_STATUS FindInSections(const UINT8 *Buffer, UINT64 Length, UINT8 Type, const VOID **Section, UINT32 *SectionSize, UINT32 Depth) {
  if (Buffer == nullptr || Section == nullptr || SectionSize == nullptr || Depth > IMAGE_SEARCH_MAX_DEPTH) return EFI_NOT_FOUND;
  UINT64 offset = 0;
  while (offset <= Length && Length - offset >= kSectionHeader) {
    const UINT8 *section = Buffer + offset;
    if (ReadU32(section) == 0xFFFFFFFF) break;
    UINT32 header = 0, size = 0;
    if (!SectionSpan(section, Length - offset, &header, &size)) break;
    UINT8 type = section[3];
    if (type == Type) {
      *Section = section;
      *SectionSize = size;
      return EFI_SUCCESS;
    }
    if (type == SECTION_GUID_DEFINED) {
      EFI_STATUS status = SearchGuidDefined(section, header, size, Type, Section, SectionSize, Depth);
      if (status != EFI_UNSUPPORTED) return status;
    } else if (type == SECTION_COMPRESSION) {
      if (!EFI_ERROR(SearchCompressed(section, size, Type, Section, SectionSize, Depth))) return EFI_SUCCESS;
    }
    offset += Align(size, 4);
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS SearchCompressed(const UINT8 *Section, UINT32 Size, UINT8 Type, const VOID **Found, UINT32 *FoundSize, UINT32 Depth) {
  if (Section == nullptr || Found == nullptr || FoundSize == nullptr) return EFI_INVALID_PARAMETER;
  if (Depth > IMAGE_SEARCH_MAX_DEPTH) return EFI_NOT_FOUND;
  UINT32 header = 0, span = 0;
  if (!SectionSpan(Section, Size, &header, &span) || span - header < kCompressionFields) return EFI_VOLUME_CORRUPTED;
  VOID *interface = nullptr;
  EFI_STATUS status = gSupportBS->LocateProtocol(&EFI_DECOMPRESS_PROTOCOL_GUID, nullptr, &interface);
  if (EFI_ERROR(status)) return status;
  if (interface == nullptr) return EFI_NOT_FOUND;
  auto *decompress = static_cast<EFI_DECOMPRESS_PROTOCOL *>(interface);
  UINT8 compression = Section[header + 4];
  const UINT8 *data = Section + header + kCompressionFields;
  UINT32 dataSize = span - header - kCompressionFields;
  if (compression == kNotCompressed) return FindInSections(data, dataSize, Type, Found, FoundSize, Depth + 1);
  VOID *output = nullptr;
  UINT32 outputSize = 0;
  if (compression == kUefiCompression) {
    UINT32 scratchSize = 0;
    status = decompress->GetInfo(decompress, data, dataSize, &outputSize, &scratchSize);
    if (EFI_ERROR(status)) return status;
    if (outputSize == 0 || outputSize > IMAGE_SEARCH_MAX_DECODED || scratchSize > IMAGE_SEARCH_MAX_DECODED) return EFI_BAD_BUFFER_SIZE;
    output = AllocPool(outputSize);
    VOID *scratch = AllocPool(scratchSize == 0 ? 1 : scratchSize);
    if (output == nullptr || scratch == nullptr) {
      status = EFI_OUT_OF_RESOURCES;
    } else {
      status = decompress->Decompress(decompress, data, dataSize, output, outputSize, scratch, scratchSize);
    }
    FreeAndClear(&scratch);
  } else {
    if (dataSize <= kLzmaHeader) return EFI_INVALID_PARAMETER;
    UINT64 declared = ReadU64(data + 5);
    if (declared == 0 || declared > IMAGE_SEARCH_MAX_DECODED) return EFI_BAD_BUFFER_SIZE;
    outputSize = static_cast<UINT32>(declared);
    output = AllocPool(outputSize);
    status = output == nullptr ? EFI_OUT_OF_RESOURCES : LzmaDecompress(data, dataSize, output, outputSize);
  }
  if (!EFI_ERROR(status)) status = FindInSections(Bytes(output), outputSize, Type, Found, FoundSize, Depth + 1);
  // The buffer holds what was found; anything else goes.
  if (EFI_ERROR(status)) FreeAndClear(&output);
  return status;
}

// liblzma's memory through pool.
VOID *LzmaAlloc(VOID *, size_t Count, size_t Size) {
  if (Size != 0 && Count > ~UINTN(0) / Size) return nullptr;
  return AllocPool(Count * Size == 0 ? 1 : Count * Size);
}
VOID LzmaFree(VOID *, VOID *Pointer) { FreeAndClear(&Pointer); }

}  // namespace

EFI_STATUS LzmaDecompress(const VOID *Source, UINTN SourceSize, VOID *Output, UINTN Size) {
  if (Source == nullptr || Output == nullptr || Size == 0) return EFI_INVALID_PARAMETER;
  static const lzma_allocator allocator = {LzmaAlloc, LzmaFree, nullptr};
  lzma_stream stream = LZMA_STREAM_INIT;
  stream.allocator = &allocator;
  // The decoder's own memory (its dictionary) is bounded like the output.
  if (lzma_alone_decoder(&stream, IMAGE_SEARCH_MAX_DECODED) != LZMA_OK) return EFI_OUT_OF_RESOURCES;
  stream.next_in = static_cast<const uint8_t *>(Source);
  stream.avail_in = SourceSize;
  stream.next_out = static_cast<uint8_t *>(Output);
  stream.avail_out = Size;
  lzma_ret ret = lzma_code(&stream, LZMA_FINISH);
  UINTN produced = Size - stream.avail_out;
  lzma_end(&stream);
  // The whole declared size, no less: a stream that wants more room than it
  // declared, or ends early, is damaged.
  return ret == LZMA_STREAM_END && produced == Size ? EFI_SUCCESS : EFI_VOLUME_CORRUPTED;
}

EFI_STATUS SearchFirmwareVolume(const VOID *Region, UINT64 Length, const EFI_GUID *FileGuid, const VOID **FileHeader) {
  return SearchVolumes(Bytes(Region), Length, FileGuid, FileHeader, 0);
}

EFI_STATUS FindFileInImage(const VOID *Buffer, UINT64 Length, const EFI_GUID *FileGuid, UINT8 SectionType, const VOID **Section,
                           UINT32 *SectionSize) {
  if (Buffer == nullptr || Section == nullptr || SectionSize == nullptr) return EFI_INVALID_PARAMETER;
  if (FileGuid == nullptr) return FindInSections(Bytes(Buffer), Length, SectionType, Section, SectionSize, 0);
  const VOID *found = nullptr;
  EFI_STATUS status = SearchVolumes(Bytes(Buffer), Length, FileGuid, &found, 0);
  if (EFI_ERROR(status)) return status;
  const UINT8 *file = Bytes(found);
  if (file[kFileTypeAt] == FFS_TYPE_RAW || file[kFileTypeAt] == FFS_TYPE_PAD) return EFI_NOT_FOUND;
  // The file's span was checked against its volume when it was found.
  UINT64 header = 0, size = 0;
  if (!FileSpan(file, ~UINT64(0), &header, &size)) return EFI_NOT_FOUND;
  return FindInSections(file + header, size - header, SectionType, Section, SectionSize, 0);
}

EFI_STATUS SearchCompressedSection(const VOID *Section, UINT32 Size, UINT8 SectionType, const VOID **Found, UINT32 *FoundSize) {
  return SearchCompressed(Bytes(Section), Size, SectionType, Found, FoundSize, 0);
}

VOID FindUpdateCapsule(UINT64 *Address, UINT64 *Length) {
  if (Address == nullptr || Length == nullptr) return;
  EFI_GUID outer = DEFAULT_OUTER_CAPSULE_GUID;
  if (gSupportRT != nullptr) {
    EFI_GUID value;
    UINTN size = sizeof(value);
    UINT32 attributes = 0;
    if (!EFI_ERROR(gSupportRT->GetVariable(u"FwUpdCapGuid", &FW_UPD_CAP_GUID_VENDOR, &attributes, &size, &value)) && size == sizeof(value))
      outer = value;
  }
  VOID *hob = FindConfigurationTable(&EFI_HOB_LIST_GUID);
  if (hob == nullptr) return;
  while (!EFI_ERROR(NextCapsuleHob(&hob))) {
    const auto *capsuleHob = static_cast<const EFI_HOB_UEFI_CAPSULE *>(hob);
    if (capsuleHob->Header.HobLength < sizeof(EFI_HOB_UEFI_CAPSULE)) continue;
    UINT64 base = capsuleHob->BaseAddress;
    UINT64 length = capsuleHob->Length;
    if (base == 0) continue;
    const auto *capsule = reinterpret_cast<const UINT8 *>(static_cast<UINTN>(base));
    if (length >= kCapsuleHeader && SameGuid(capsule, &outer)) {
      UINT64 headerSize = ReadU32(capsule + kCapsuleHeaderSizeAt);
      if (headerSize < kCapsuleHeader || headerSize >= length) continue;
      capsule += headerSize;
      base += headerSize;
      length -= headerSize;
    }
    if (length < kCapsuleHeader || ReadU32(capsule + kCapsuleImageSizeAt) > length || !SameGuid(capsule, &UPDATE_CAPSULE_GUID)) continue;
    *Address = base;
    *Length = length;
    return;
  }
}

VOID UnwrapUpdateCapsule(const VOID *Data, UINTN Size, const VOID **Image, UINTN *ImageSize) {
  if (Image == nullptr || ImageSize == nullptr) return;
  *Image = Data;
  *ImageSize = Size;
  if (Data == nullptr || Size <= kCapsuleImageOffsetAt + 2) return;
  const UINT8 *bytes = Bytes(Data);
  if (!SameGuid(bytes, &UPDATE_CAPSULE_GUID) || ReadU32(bytes + kCapsuleImageSizeAt) != Size) return;
  UINT16 offset = ReadU16(bytes + kCapsuleImageOffsetAt);
  if (offset >= Size) return;
  *Image = bytes + offset;
  *ImageSize = Size - offset;
}
