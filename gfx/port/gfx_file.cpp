#include "gfx/port/gfx_file.h"

#include "gfx/port/heap.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/device_path_util.h"
#include "support/pool.h"
#include "support/tables.h"
#include "uefi/protocols/disk_io.h"
#include "uefi/protocols/firmware_volume_block2.h"
#include "uefi/protocols/loaded_image.h"

namespace {

struct HandleList {
  EFI_HANDLE *Handles = nullptr;
  UINTN Count = 0;
};

HandleList gBlockIoHandles;
HandleList gFvHandles;
HandleList gLoadFileHandles;
HandleList gFsHandles;
EFI_FILE_SYSTEM_INFO **gFsInfo = nullptr;

// The allocation of a handle record: the markers around the body.
struct HandleBlock {
  UINT32 Head;
  GFX_HANDLE Body;
  UINT32 Tail;
};

HandleBlock *BlockOf(GFX_HANDLE *H) {
  return reinterpret_cast<HandleBlock *>(reinterpret_cast<UINT8 *>(H) - offsetof(HandleBlock, Body));
}

BOOLEAN MarkersIntact(GFX_HANDLE *H) {
  if (H == nullptr) return FALSE;
  HandleBlock *b = BlockOf(H);
  return b->Head == GFX_HANDLE_HEAD_MARKER && b->Tail == GFX_HANDLE_TAIL_MARKER;
}


CHAR8 Lower(CHAR8 C) { return (C >= 'A' && C <= 'Z') ? (CHAR8)(C - 'A' + 'a') : C; }

BOOLEAN IsDigit(CHAR8 C) { return C >= '0' && C <= '9'; }

// A hexadecimal number with an optional "0x"; stops at the first other character.
UINT64 ParseHex(const CHAR8 *S) {
  if (S[0] == '0' && (S[1] == 'x' || S[1] == 'X')) S += 2;
  UINT64 v = 0;
  for (;; ++S) {
    CHAR8 c = Lower(*S);
    UINT64 d;
    if (IsDigit(c)) d = (UINT64)(c - '0');
    else if (c >= 'a' && c <= 'f') d = (UINT64)(c - 'a' + 10);
    else break;
    v = (v << 4) | d;
  }
  return v;
}

const CHAR8 *FindChar(const CHAR8 *S, CHAR8 C) {
  for (; *S != 0; ++S)
    if (*S == C) return S;
  return nullptr;
}

VOID FreeList(HandleList *L) {
  if (L->Handles != nullptr) (VOID) gSupportBS->FreePool(L->Handles);  // nothing to do on failure
  L->Handles = nullptr;
  L->Count = 0;
}

VOID Locate(const EFI_GUID &Protocol, HandleList *L) {
  FreeList(L);
  EFI_STATUS status = gSupportBS->LocateHandleBuffer(ByProtocol, &Protocol, nullptr, &L->Count, &L->Handles);
  if (EFI_ERROR(status)) {
    L->Handles = nullptr;
    L->Count = 0;
  }
}

template <typename T>
EFI_STATUS Protocol(EFI_HANDLE Handle, const EFI_GUID &Guid, T **Out) {
  VOID *iface = nullptr;
  EFI_STATUS status = gSupportBS->HandleProtocol(Handle, &Guid, &iface);
  *Out = EFI_ERROR(status) ? nullptr : static_cast<T *>(iface);
  if (!EFI_ERROR(status) && iface == nullptr) status = EFI_UNSUPPORTED;
  return status;
}

// An information record of a file (size first, then the record), in pool.
// The fixed part of each record, before its name.
constexpr UINTN FixedSize(const EFI_FILE_INFO *) { return offsetof(EFI_FILE_INFO, FileName); }
constexpr UINTN FixedSize(const EFI_FILE_SYSTEM_INFO *) { return offsetof(EFI_FILE_SYSTEM_INFO, VolumeLabel); }

template <typename T>
EFI_STATUS ReadInfo(EFI_FILE_PROTOCOL *File, const EFI_GUID &Type, T **Out) {
  *Out = nullptr;
  UINTN size = 0;
  EFI_STATUS status = File->GetInfo(File, &Type, &size, nullptr);
  if (status != EFI_BUFFER_TOO_SMALL) return EFI_ERROR(status) ? status : EFI_DEVICE_ERROR;
  if (size < FixedSize(static_cast<T *>(nullptr))) return EFI_VOLUME_CORRUPTED;
  // Room for a name's null even when the record lacks it.
  T *info = static_cast<T *>(AllocZeroPool((size > sizeof(T) ? size : sizeof(T)) + sizeof(CHAR16)));
  if (info == nullptr) return EFI_OUT_OF_RESOURCES;
  status = File->GetInfo(File, &Type, &size, info);
  if (EFI_ERROR(status)) {
    FreeAndClear(&info);
    return status;
  }
  *Out = info;
  return EFI_SUCCESS;
}

EFI_FILE_SYSTEM_INFO *VolumeInfo(EFI_HANDLE Handle) {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *fs = nullptr;
  if (EFI_ERROR(Protocol(Handle, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &fs))) return nullptr;
  EFI_FILE_PROTOCOL *root = nullptr;
  if (EFI_ERROR(fs->OpenVolume(fs, &root)) || root == nullptr) return nullptr;
  EFI_FILE_SYSTEM_INFO *info = nullptr;
  EFI_STATUS status = ReadInfo(root, EFI_FILE_SYSTEM_INFO_ID, &info);
  if (EFI_ERROR(status)) DebugPrint(0, "GfxRefreshHandleLists: volume information: %r\n", status);
  (VOID) root->Close(root);  // a read-only root: nothing to lose
  return info;
}

VOID FreeFsInfo() {
  if (gFsInfo != nullptr) {
    for (UINTN i = 0; i < gFsHandles.Count; ++i) FreeAndClear(&gFsInfo[i]);
    FreeAndClear(&gFsInfo);
  }
}

// Whether a volume label begins with a device prefix ('_' in the prefix
// stands for a space; the label's characters compared byte for byte).
BOOLEAN LabelBeginsWith(const CHAR8 *Prefix, UINTN Length, const EFI_FILE_SYSTEM_INFO *Info) {
  if (Info == nullptr || Length == 0) return FALSE;
  UINTN labelChars = (Info->Size - offsetof(EFI_FILE_SYSTEM_INFO, VolumeLabel)) / sizeof(CHAR16);
  const CHAR16 *label = Info->VolumeLabel;
  for (UINTN i = 0; i < Length; ++i) {
    if (i >= labelChars || label[i] == 0) return FALSE;
    CHAR16 want = Prefix[i] == '_' ? u' ' : (CHAR16)(UINT8)Prefix[i];
    if (label[i] != want) return FALSE;
  }
  return TRUE;
}

// The first volume whose label begins with the prefix.
BOOLEAN FindLabel(const CHAR8 *Prefix, UINTN Length, UINTN *Index) {
  if (gFsInfo == nullptr) return FALSE;
  for (UINTN i = 0; i < gFsHandles.Count; ++i) {
    if (!LabelBeginsWith(Prefix, Length, gFsInfo[i])) continue;
    *Index = i;
    return TRUE;
  }
  return FALSE;
}

VOID FreeRecordParts(GFX_HANDLE *H) {
  if (H->Data != nullptr && (H->Kind == GFX_HANDLE_LOAD_FILE || (H->Kind == GFX_HANDLE_FV_FILE && H->Loaded))) FreeAndClear(&H->Data);
  FreeAndClear(&H->DevicePath);
  FreeAndClear(&H->NameCopy);
  FreeAndClear(&H->FileInfo);
  FreeAndClear(&H->FileSystemInfo);
  if (H->File != nullptr) (VOID) H->File->Close(H->File);  // closing a read handle loses nothing
  H->File = nullptr;
}

EFI_STATUS OpenVolumeFile(GFX_HANDLE *H, const CHAR8 *Path, UINT64 OpenMode) {
  if (Path == nullptr || Path[0] == 0) Path = "\\";
  UINTN chars = AsciiStrLengthMax(Path, GFX_PATH_MAX + 1);
  if (chars > GFX_PATH_MAX) return EFI_INVALID_PARAMETER;
  UINTN nodeLength = 4 + 2 * (chars + 1);
  UINT8 *node = static_cast<UINT8 *>(AllocZeroPool(nodeLength));
  if (node == nullptr) return EFI_OUT_OF_RESOURCES;
  node[0] = MEDIA_DEVICE_PATH;
  node[1] = MEDIA_FILEPATH_DP;
  node[2] = (UINT8)(nodeLength & 0xFF);
  node[3] = (UINT8)(nodeLength >> 8);
  CHAR16 *wide = reinterpret_cast<CHAR16 *>(node + 4);
  for (UINTN i = 0; i < chars; ++i) wide[i] = (CHAR16)(UINT8)Path[i];
  EFI_DEVICE_PATH_PROTOCOL *devicePath = nullptr;
  EFI_STATUS status = Protocol(H->DeviceHandle, EFI_DEVICE_PATH_PROTOCOL_GUID, &devicePath);
  if (!EFI_ERROR(status)) {
    H->DevicePath = AppendPathNode(devicePath, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(node));
    if (H->DevicePath == nullptr) status = EFI_OUT_OF_RESOURCES;
  }
  FreeAndClear(&node);
  if (EFI_ERROR(status)) return status;

  EFI_BLOCK_IO_PROTOCOL *blockIo = nullptr;
  if (!EFI_ERROR(Protocol(H->DeviceHandle, EFI_BLOCK_IO_PROTOCOL_GUID, &blockIo)) && blockIo->Media != nullptr) {
    H->Media = *blockIo->Media;
    UINT64 blocks = 0, size = 0;
    if (!__builtin_add_overflow(H->Media.LastBlock, 1, &blocks) && !__builtin_mul_overflow(blocks, (UINT64)H->Media.BlockSize, &size))
      H->Size = size;
  }
  if (H->Kind == GFX_HANDLE_BLOCK_RANGE) {
    H->Length = H->Size;
    return EFI_SUCCESS;
  }
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *fs = nullptr;
  status = Protocol(H->DeviceHandle, EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &fs);
  if (EFI_ERROR(status)) return status;
  EFI_FILE_PROTOCOL *root = nullptr;
  status = fs->OpenVolume(fs, &root);
  if (EFI_ERROR(status)) return status;
  status = ReadInfo(root, EFI_FILE_SYSTEM_INFO_ID, &H->FileSystemInfo);
  if (!EFI_ERROR(status)) {
    // The path without its node header, as the file system takes it.
    CHAR16 *name = static_cast<CHAR16 *>(AllocZeroPool(2 * (chars + 1)));
    if (name == nullptr) {
      status = EFI_OUT_OF_RESOURCES;
    } else {
      for (UINTN i = 0; i < chars; ++i) name[i] = (CHAR16)(UINT8)Path[i];
      status = root->Open(root, &H->File, name, OpenMode, 0);
      FreeAndClear(&name);
    }
  }
  if (!EFI_ERROR(status)) status = ReadInfo(H->File, EFI_FILE_INFO_ID, &H->FileInfo);
  if (!EFI_ERROR(status)) H->Size = H->Length = H->FileInfo->FileSize;
  (VOID) root->Close(root);  // the file stays open on its own handle
  return status;
}

// A file's name as GUID text against a name: character by character
// ignoring '-' and case, up to the end of either.
BOOLEAN GuidTextMatches(const EFI_GUID &Guid, const CHAR8 *Name) {
  static const CHAR8 kHex[] = "0123456789abcdef";
  CHAR8 text[32];
  UINTN n = 0;
  auto put = [&](UINT64 v, int digits) {
    for (int i = digits - 1; i >= 0; --i) text[n++] = kHex[(v >> (4 * i)) & 0xF];
  };
  put(Guid.Data1, 8);
  put(Guid.Data2, 4);
  put(Guid.Data3, 4);
  for (int i = 0; i < 8; ++i) put(Guid.Data4[i], 2);
  UINTN t = 0;
  for (const CHAR8 *p = Name; *p != 0 && t < 32; ++p) {
    if (*p == '-') continue;
    if (Lower(*p) != text[t]) return FALSE;
    ++t;
  }
  return TRUE;
}

BOOLEAN UiNameMatches(EFI_FIRMWARE_VOLUME2_PROTOCOL *Fv, const EFI_GUID &File, const CHAR8 *Name) {
  VOID *buffer = nullptr;
  UINTN size = 0;
  UINT32 auth = 0;
  if (EFI_ERROR(Fv->ReadSection(Fv, &File, 0x15, 0, &buffer, &size, &auth)) || buffer == nullptr) return FALSE;
  const CHAR16 *ui = static_cast<const CHAR16 *>(buffer);
  UINTN chars = size / sizeof(CHAR16);
  UINTN i = 0;
  BOOLEAN match = TRUE;
  for (; Name[i] != 0; ++i) {
    if (i >= chars || Lower((CHAR8)(ui[i] & 0xFF)) != Lower(Name[i])) {
      match = FALSE;
      break;
    }
  }
  if (match && i < chars && ui[i] != 0) match = FALSE;
  FreeAndClear(&buffer);
  return match;
}

BOOLEAN IsZeroGuid(const EFI_GUID &Guid) {
  const UINT8 *b = reinterpret_cast<const UINT8 *>(&Guid);
  for (UINTN i = 0; i < sizeof(EFI_GUID); ++i)
    if (b[i] != 0) return FALSE;
  return TRUE;
}

// The volume's place and extent from its block protocol: its base address,
// its size (the blocks from 0 on, as far as the protocol answers) and the
// header's length (64 bytes and 8 for every block-map entry up to the
// first of zero length, read only within the volume).
VOID MeasureVolume(GFX_HANDLE *H, EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *Block) {
  EFI_PHYSICAL_ADDRESS base = 0;
  if (EFI_ERROR(Block->GetPhysicalAddress(Block, &base)) || base == 0) return;
  UINT64 size = 0;
  for (EFI_LBA lba = 0;;) {
    UINTN blockSize = 0, blocks = 0;
    if (EFI_ERROR(Block->GetBlockSize(Block, lba, &blockSize, &blocks)) || blocks == 0 || blockSize == 0) break;
    UINT64 bytes = 0;
    if (__builtin_mul_overflow((UINT64)blockSize, (UINT64)blocks, &bytes) || __builtin_add_overflow(size, bytes, &size) ||
        __builtin_add_overflow(lba, (EFI_LBA)blocks, &lba))
      return;  // no volume is that large
  }
  UINT64 header = 64;
  constexpr UINT64 kBlockMap = offsetof(EFI_FIRMWARE_VOLUME_HEADER, BlockMap);
  for (UINT64 entry = kBlockMap; entry + sizeof(EFI_FV_BLOCK_MAP_ENTRY) <= size; entry += sizeof(EFI_FV_BLOCK_MAP_ENTRY)) {
    EFI_FV_BLOCK_MAP_ENTRY map;
    __builtin_memcpy(&map, reinterpret_cast<const VOID *>((UINTN)(base + entry)), sizeof(map));
    if (map.Length == 0) break;
    header += sizeof(EFI_FV_BLOCK_MAP_ENTRY);
  }
  H->VolumeBase = base;
  H->VolumeSize = size;
  H->VolumeHeaderLength = header;
}

EFI_STATUS OpenFvFile(GFX_HANDLE *H, const CHAR8 *Name, UINT8 SectionType) {
  EFI_STATUS status = Protocol(H->DeviceHandle, EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID, &H->FirmwareVolume);
  if (EFI_ERROR(status)) return status;
  EFI_FIRMWARE_VOLUME2_PROTOCOL *fv = H->FirmwareVolume;
  EFI_DEVICE_PATH_PROTOCOL *volumePath = nullptr;
  status = Protocol(H->DeviceHandle, EFI_DEVICE_PATH_PROTOCOL_GUID, &volumePath);
  if (EFI_ERROR(status)) return status;
  EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL *block = nullptr;
  if (!EFI_ERROR(Protocol(H->DeviceHandle, EFI_FIRMWARE_VOLUME_BLOCK2_PROTOCOL_GUID, &block))) MeasureVolume(H, block);
  if (Name[0] == 0) {
    // The whole volume: read from its memory, so it needs the place its
    // block protocol gives (without one it does not open). The file name
    // stays all zeros.
    if (H->VolumeBase == 0 || H->VolumeSize == 0) return EFI_UNSUPPORTED;
    H->DevicePath = CopyDevicePath(volumePath);
    if (H->DevicePath == nullptr) return EFI_OUT_OF_RESOURCES;
    H->Size = H->Length = H->VolumeSize;
    return EFI_SUCCESS;
  }
  VOID *key = AllocZeroPool(fv->KeySize == 0 ? 1 : fv->KeySize);
  if (key == nullptr) return EFI_OUT_OF_RESOURCES;
  BOOLEAN found = FALSE;
  for (;;) {
    EFI_FV_FILETYPE type = 0;  // all types
    EFI_GUID name;
    EFI_FV_FILE_ATTRIBUTES attributes = 0;
    UINTN size = 0;
    status = fv->GetNextFile(fv, key, &type, &name, &attributes, &size);
    if (EFI_ERROR(status)) break;
    if (GuidTextMatches(name, Name) || UiNameMatches(fv, name, Name)) {
      H->FileName = name;
      H->FileType = type;
      H->FileAttributes = attributes;
      H->Size = H->Length = size;
      found = TRUE;
      break;
    }
  }
  FreeAndClear(&key);
  if (!found) return status;
  H->SectionType = SectionType;
  if (SectionType != 0) {
    VOID *buffer = nullptr;
    UINTN size = 0;
    UINT32 auth = 0;
    status = fv->ReadSection(fv, &H->FileName, SectionType, 0, &buffer, &size, &auth);
    FreeAndClear(&buffer);
    if (EFI_ERROR(status)) return status;
    H->Size = H->Length = size;
  }
  struct {
    EFI_DEVICE_PATH_PROTOCOL Header;
    EFI_GUID Name;
  } __attribute__((packed)) node = {{MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_FILE_DP, {20, 0}}, H->FileName};
  H->DevicePath = AppendPathNode(volumePath, &node.Header);
  return H->DevicePath == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

// The decimal device index starting at the first digit of the path.
BOOLEAN DeviceIndex(const CHAR8 *Path, UINTN *Index) {
  const CHAR8 *p = Path;
  while (*p != 0 && !IsDigit(*p)) ++p;
  if (*p == 0) return FALSE;
  UINT64 v = 0;
  for (; IsDigit(*p); ++p) {
    if (v > 0xFFFFFFFF) return FALSE;
    v = v * 10 + (UINT64)(*p - '0');
  }
  *Index = v;
  return TRUE;
}

GFX_HANDLE *OpenHandle(const CHAR8 *Path, UINT64 OpenMode, UINT8 DefaultSectionType, BOOLEAN AllowMemory) {
  GfxRefreshHandleLists();
  if (Path == nullptr || Path[0] == 0) return nullptr;
  UINTN length = AsciiStrLengthMax(Path, GFX_PATH_MAX + 1);
  if (length > GFX_PATH_MAX) return nullptr;
  const CHAR8 *colon = FindChar(Path, ':');
  if (colon == nullptr) return nullptr;
  UINTN labelIndex = 0;
  BOOLEAN label = FindLabel(Path, (UINTN)(colon - Path), &labelIndex);
  UINTN index = 0;
  BOOLEAN hasIndex = DeviceIndex(Path, &index);

  GFX_HANDLE h = {};
  h.NameCopy = static_cast<CHAR8 *>(AllocZeroPool(length + 1));
  if (h.NameCopy == nullptr) return nullptr;
  __builtin_memcpy(h.NameCopy, Path, length);
  UINTN cut = (UINTN)(colon - Path);
  h.NameCopy[cut] = 0;
  const CHAR8 *rest = h.NameCopy + cut + 1;
  h.PathPart = rest[0] == 0 ? const_cast<CHAR8 *>("\\") : const_cast<CHAR8 *>(rest);

  CHAR8 c0 = Lower(Path[0]), c1 = Lower(Path[1]);
  EFI_STATUS status = EFI_NOT_FOUND;
  if (label || (c0 == 'f' && c1 == 's')) {
    UINTN volume = label ? labelIndex : index;
    if ((label || hasIndex) && volume < gFsHandles.Count) {
      h.Kind = GFX_HANDLE_FS_FILE;
      h.DeviceHandle = gFsHandles.Handles[volume];
      status = OpenVolumeFile(&h, h.PathPart, OpenMode);
    }
  } else if (c0 == 'f' && c1 == 'v') {
    if (hasIndex && index < gFvHandles.Count) {
      h.Kind = GFX_HANDLE_FV_FILE;
      h.DeviceHandle = gFvHandles.Handles[index];
      CHAR8 *name = h.NameCopy + cut + 1;
      if (*name == '/' || *name == '\\') ++name;
      UINT8 section = DefaultSectionType;
      CHAR8 *typeColon = const_cast<CHAR8 *>(FindChar(name, ':'));
      if (typeColon != nullptr) {
        *typeColon = 0;
        section = (UINT8)ParseHex(typeColon + 1);
      }
      status = OpenFvFile(&h, name, section);
    }
  } else if (c0 == 'b') {
    if (hasIndex && index < gBlockIoHandles.Count) {
      h.Kind = GFX_HANDLE_BLOCK_RANGE;
      h.DeviceHandle = gBlockIoHandles.Handles[index];
      status = OpenVolumeFile(&h, "", OpenMode);
      if (!EFI_ERROR(status)) {
        h.Start = h.BlockOffset = ParseHex(colon + 1);
        const CHAR8 *second = FindChar(colon + 1, ':');
        UINT64 mediaSize = h.Size;
        h.Length = second != nullptr ? ParseHex(second + 1) : 0;
        if (h.Start > mediaSize) status = EFI_NOT_FOUND;
        else if (h.Length == 0 || h.Length > mediaSize - h.Start) h.Length = mediaSize - h.Start;
        h.Size = h.Length;
      }
    }
  } else if (c0 == 'l') {
    if (hasIndex && index < gLoadFileHandles.Count) {
      h.Kind = GFX_HANDLE_LOAD_FILE;
      h.DeviceHandle = gLoadFileHandles.Handles[index];
      EFI_DEVICE_PATH_PROTOCOL *dp = nullptr;
      status = Protocol(h.DeviceHandle, EFI_LOAD_FILE_PROTOCOL_GUID, &h.LoadFile);
      if (!EFI_ERROR(status)) status = Protocol(h.DeviceHandle, EFI_DEVICE_PATH_PROTOCOL_GUID, &dp);
      if (!EFI_ERROR(status)) {
        h.DevicePath = CopyDevicePath(dp);
        if (h.DevicePath == nullptr) status = EFI_OUT_OF_RESOURCES;
      }
    }
  } else if (c0 == 'a' && AllowMemory) {
    h.Kind = GFX_HANDLE_MEMORY;
    h.Start = ParseHex(colon + 1);
    h.Data = reinterpret_cast<VOID *>((UINTN)h.Start);
    const CHAR8 *second = FindChar(colon + 1, ':');
    h.Length = second != nullptr ? ParseHex(second + 1) : 0;
    if (h.Length == 0) h.Length = 0 - h.Start;  // to the end of the address space
    h.Size = h.Length;
    status = EFI_SUCCESS;
  }
  if (EFI_ERROR(status)) {
    FreeRecordParts(&h);
    return nullptr;
  }
  HandleBlock *block = static_cast<HandleBlock *>(AllocZeroPool(sizeof(HandleBlock)));
  if (block == nullptr) {
    FreeRecordParts(&h);
    return nullptr;
  }
  block->Head = GFX_HANDLE_HEAD_MARKER;
  block->Body = h;
  block->Tail = GFX_HANDLE_TAIL_MARKER;
  return &block->Body;
}

// Loads a LoadFile object whole into pool (once).
EFI_STATUS LoadWhole(GFX_HANDLE *H) {
  if (H->Loaded) return EFI_SUCCESS;
  if (GfxHandleGetSize(H) == 0) return EFI_NOT_FOUND;
  UINTN size = (UINTN)H->Size;
  VOID *data = AllocPool(size);
  if (data == nullptr) return EFI_OUT_OF_RESOURCES;
  EFI_STATUS status = H->LoadFile->LoadFile(H->LoadFile, H->DevicePath, FALSE, &size, data);
  if (EFI_ERROR(status)) {
    FreeAndClear(&data);
    return status;
  }
  if (size < H->Size) H->Size = H->Length = size;
  H->Data = data;
  H->Loaded = 1;
  return EFI_SUCCESS;
}

}  // namespace

VOID GfxRefreshHandleLists() {
  if (gSupportBS == nullptr) return;
  Locate(EFI_BLOCK_IO_PROTOCOL_GUID, &gBlockIoHandles);
  Locate(EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID, &gFvHandles);
  Locate(EFI_LOAD_FILE_PROTOCOL_GUID, &gLoadFileHandles);
  FreeFsInfo();
  Locate(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &gFsHandles);
  if (gFsHandles.Count == 0) return;
  gFsInfo = static_cast<EFI_FILE_SYSTEM_INFO **>(AllocZeroPool(gFsHandles.Count * sizeof(EFI_FILE_SYSTEM_INFO *)));
  if (gFsInfo == nullptr) {
    FreeList(&gFsHandles);
    return;
  }
  for (UINTN i = 0; i < gFsHandles.Count; ++i) gFsInfo[i] = VolumeInfo(gFsHandles.Handles[i]);
}

VOID GfxReleaseHandleLists() {
  FreeFsInfo();
  FreeList(&gFsHandles);
  FreeList(&gBlockIoHandles);
  FreeList(&gFvHandles);
  FreeList(&gLoadFileHandles);
}

GFX_HANDLE *GfxHandleOpen(const CHAR8 *Path, UINT64 OpenMode, UINT8 DefaultSectionType) {
  return OpenHandle(Path, OpenMode, DefaultSectionType, FALSE);
}

GFX_HANDLE *GfxHandleOpenOwn(const CHAR8 *Path, UINT64 OpenMode, UINT8 DefaultSectionType) {
  return OpenHandle(Path, OpenMode, DefaultSectionType, TRUE);
}

UINT64 GfxHandleGetSize(GFX_HANDLE *H) {
  if (!MarkersIntact(H)) return 0;
  if (H->Kind != GFX_HANDLE_LOAD_FILE || H->Loaded) return H->Length;
  UINTN size = 0;
  EFI_STATUS status = H->LoadFile->LoadFile(H->LoadFile, H->DevicePath, FALSE, &size, nullptr);
  if (status != EFI_BUFFER_TOO_SMALL) return 0;
  H->Length = H->Size = size;
  return size;
}

EFI_STATUS GfxHandleRead(GFX_HANDLE *H, VOID *Buffer, UINTN *Count) {
  if (!MarkersIntact(H) || Count == nullptr || (Buffer == nullptr && *Count != 0)) return EFI_INVALID_PARAMETER;
  if (H->Kind == GFX_HANDLE_LOAD_FILE) {
    EFI_STATUS status = LoadWhole(H);
    if (EFI_ERROR(status)) return status;
  }
  UINT64 end = 0;
  if (__builtin_add_overflow(H->Position, (UINT64)*Count, &end) || end > H->Size) return EFI_END_OF_FILE;
  EFI_STATUS status = EFI_SUCCESS;
  switch (H->Kind) {
    case GFX_HANDLE_LOAD_FILE:
    case GFX_HANDLE_MEMORY:
      break;
    case GFX_HANDLE_FV_FILE:
      if (IsZeroGuid(H->FileName) && H->VolumeBase != 0) {
        H->Data = reinterpret_cast<VOID *>((UINTN)H->VolumeBase);  // the whole volume, in memory
        break;
      }
      if (!H->Loaded) {
        VOID *data = nullptr;
        UINTN size = 0;
        UINT32 auth = 0;
        EFI_FV_FILETYPE type = 0;
        EFI_FV_FILE_ATTRIBUTES attributes = 0;
        if (H->SectionType != 0)
          status = H->FirmwareVolume->ReadSection(H->FirmwareVolume, &H->FileName, H->SectionType, 0, &data, &size, &auth);
        else
          status = H->FirmwareVolume->ReadFile(H->FirmwareVolume, &H->FileName, &data, &size, &type, &attributes, &auth);
        if (EFI_ERROR(status)) return status;
        H->Data = data;
        H->Loaded = 1;
        // The object read may be shorter than the walk said.
        if (size < H->Size) H->Size = H->Length = size;
        if (end > H->Size) return EFI_END_OF_FILE;
      }
      break;
    case GFX_HANDLE_FS_FILE: {
      UINTN asked = *Count;
      status = H->File->Read(H->File, Count, Buffer);
      if (EFI_ERROR(status)) {
        *Count = 0;
        return status;
      }
      if (*Count > asked) *Count = asked;
      H->Position += *Count;
      return EFI_SUCCESS;
    }
    case GFX_HANDLE_BLOCK_RANGE: {
      EFI_DISK_IO_PROTOCOL *diskIo = nullptr;
      UINT64 offset = 0;
      status = Protocol(H->DeviceHandle, EFI_DISK_IO_PROTOCOL_GUID, &diskIo);
      if (!EFI_ERROR(status) && __builtin_add_overflow(H->BlockOffset, H->Position, &offset)) status = EFI_END_OF_FILE;
      if (!EFI_ERROR(status)) status = diskIo->ReadDisk(diskIo, H->Media.MediaId, offset, *Count, Buffer);
      if (EFI_ERROR(status)) return status;
      H->Position += *Count;
      return EFI_SUCCESS;
    }
    default:
      return EFI_INVALID_PARAMETER;
  }
  const UINT8 *source = static_cast<const UINT8 *>(H->Data) + H->Position;
  if (source != Buffer && *Count != 0) __builtin_memmove(Buffer, source, *Count);
  H->Position += *Count;
  return EFI_SUCCESS;
}

EFI_STATUS GfxHandleSeek(GFX_HANDLE *H, INT64 Offset, UINT32 Origin) {
  if (!MarkersIntact(H)) return EFI_INVALID_PARAMETER;
  if (H->Kind == GFX_HANDLE_LOAD_FILE) return EFI_UNSUPPORTED;
  UINT64 target = 0;
  switch (Origin) {
    case 0:
      if (Offset < 0 || (UINT64)Offset > H->Size) return EFI_NOT_FOUND;
      target = (UINT64)Offset;
      break;
    case 1:
      if (Offset < 0 ? (UINT64)-(Offset + 1) + 1 > H->Position : (UINT64)Offset > H->Size - H->Position) return EFI_NOT_FOUND;
      target = H->Position + (UINT64)Offset;
      break;
    case 2:
      if (Offset != 0) return EFI_UNSUPPORTED;
      target = H->Size;
      break;
    default:
      return EFI_NOT_FOUND;
  }
  if (H->Kind == GFX_HANDLE_FS_FILE) {
    EFI_STATUS status = H->File->SetPosition(H->File, target);
    if (EFI_ERROR(status)) return status;
  }
  H->Position = target;
  return EFI_SUCCESS;
}

EFI_STATUS GfxHandleClose(GFX_HANDLE *H) {
  if (!MarkersIntact(H)) return EFI_INVALID_PARAMETER;
  FreeRecordParts(H);
  HandleBlock *block = BlockOf(H);
  block->Head = block->Tail = 0;
  FreeAndClear(&block);
  return EFI_SUCCESS;
}

// ---- streams ----

GFX_FILE *GfxOpenByName(const CHAR8 *Name, UINT32 Mode) {
  if (Name == nullptr) return nullptr;
  UINTN length = AsciiStrLengthMax(Name, GFX_PATH_MAX + 1);
  if (length > GFX_PATH_MAX) return nullptr;
  BOOLEAN url = length >= 7 && Lower(Name[0]) == 'f' && Lower(Name[1]) == 'i' && Lower(Name[2]) == 'l' && Lower(Name[3]) == 'e' &&
             Name[4] == ':' && Name[5] == '/' && Name[6] == '/';
  if (!url) {
    for (UINTN i = 0; i < gGfxBuiltinFileCount; ++i) {
      const GFX_BUILTIN_FILE &b = gGfxBuiltinFiles[i];
      UINTN n = AsciiStrLengthMax(b.Name, GFX_PATH_MAX + 1);
      if (n != length || MemCompare(b.Name, Name, n) != 0) continue;
      GFX_FILE *file = static_cast<GFX_FILE *>(HeapAllocZero(sizeof(GFX_FILE)));
      if (file == nullptr) return nullptr;
      file->Data = b.Data;
      file->OpenMode = (UINT16)Mode;
      file->Size = b.Size;
      file->Kind = GFX_FILE_MEMORY;
      return file;
    }
    return nullptr;
  }
  UINT64 openMode = 0;
  if (Mode & GFX_OPEN_READ) openMode |= EFI_FILE_MODE_READ;
  if (Mode & GFX_OPEN_WRITE) openMode |= EFI_FILE_MODE_WRITE;
  const CHAR8 *rest = Name + 7;
  UINTN restLength = length - 7;
  // "fs0:\" + the rest; the volume digit is its third character.
  CHAR8 path[GFX_PATH_MAX + 8];
  if (restLength + 5 > GFX_PATH_MAX) return nullptr;
  __builtin_memcpy(path, "fs0:\\", 5);
  __builtin_memcpy(path + 5, rest, restLength + 1);

  GFX_HANDLE *handle = nullptr;
  BOOLEAN own = FALSE;
  UINTN ownIndex = 0;
  if (gSupportImageHandle != nullptr) {
    GfxRefreshHandleLists();
    EFI_LOADED_IMAGE_PROTOCOL *image = nullptr;
    if (!EFI_ERROR(Protocol(gSupportImageHandle, EFI_LOADED_IMAGE_PROTOCOL_GUID, &image))) {
      for (UINTN i = 0; i < gFsHandles.Count; ++i)
        if (gFsHandles.Handles[i] == image->DeviceHandle) {
          own = TRUE;
          ownIndex = i;
          break;
        }
    }
  }
  if (own && ownIndex < 10) {
    path[2] = (CHAR8)('0' + ownIndex);
    handle = GfxHandleOpen(path, openMode, 3);
  }
  CHAR8 *tried = path;
  if (handle == nullptr && length > 9 && Lower(rest[0]) == 'f' && Lower(rest[1]) == 's' && IsDigit(rest[2])) {
    UINTN i = 2;
    while (IsDigit(rest[i])) ++i;
    if (rest[i] == ':' && rest[i + 1] == '\\' && rest[i + 2] != 0) {
      tried = const_cast<CHAR8 *>(rest);
      handle = GfxHandleOpen(rest, openMode, 3);
    }
  }
  if (handle == nullptr) {
    // The last path tried, on every other volume (0 to 9: one digit).
    CHAR8 other[GFX_PATH_MAX + 8];
    UINTN n = AsciiStrLengthMax(tried, GFX_PATH_MAX + 8);
    __builtin_memcpy(other, tried, n + 1);
    UINTN count = gFsHandles.Count;
    for (UINTN i = 0; i < count && i < 10 && handle == nullptr; ++i) {
      if (own && i == ownIndex) continue;
      other[2] = (CHAR8)('0' + i);
      handle = GfxHandleOpen(other, openMode, 3);
      count = gFsHandles.Count;
    }
  }
  if (handle == nullptr) return nullptr;
  GFX_FILE *file = static_cast<GFX_FILE *>(HeapAllocZero(sizeof(GFX_FILE)));
  if (file == nullptr) {
    (VOID) GfxHandleClose(handle);  // nothing was read from it
    return nullptr;
  }
  UINT64 size = GfxHandleGetSize(handle);
  file->OpenMode = (UINT16)Mode;
  // Larger files are shown as their first 4 GiB, which is all a stream addresses.
  file->Size = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : (UINT32)size;
  file->Kind = GFX_FILE_HANDLE;
  file->Handle = handle;
  return file;
}

GFX_FILE *GfxFileOpen(const CHAR8 *Name) { return GfxOpenByName(Name, GFX_OPEN_READ); }

UINTN GfxFileRead(GFX_FILE *File, VOID *Buffer, UINTN Count) {
  if (File == nullptr || (Buffer == nullptr && Count != 0)) return 0;
  if (File->Kind == GFX_FILE_MEMORY) {
    UINT64 end = (UINT64)File->Position + Count;
    if (Count > File->Size || end > File->Size) return 0;
    const UINT8 *source = File->Data + File->Position;
    if (source != Buffer && Count != 0) __builtin_memmove(Buffer, source, Count);
    File->Position = (UINT32)end;
    return Count;
  }
  UINTN count = Count;
  EFI_STATUS status = GfxHandleRead(File->Handle, Buffer, &count);
  return EFI_ERROR(status) ? 0 : count;
}

EFI_STATUS GfxFileSeek(GFX_FILE *File, INT64 Offset, UINT32 Origin) {
  if (File == nullptr) return EFI_INVALID_PARAMETER;
  if (File->Kind == GFX_FILE_MEMORY) {
    if (Origin > 2 || Offset > (INT64)File->Size || Offset < -(INT64)File->Size) return EFI_INVALID_PARAMETER;
    if (Origin == 0) {
      if (Offset < 0) return EFI_INVALID_PARAMETER;
      File->Position = (UINT32)Offset;
    } else if (Origin == 1) {
      INT64 target = (INT64)File->Position + Offset;
      if (target < 0 || target > (INT64)File->Size) return EFI_INVALID_PARAMETER;
      File->Position = (UINT32)target;
    } else {
      File->Position = File->Size;
    }
    return EFI_SUCCESS;
  }
  if (Origin > 2) return EFI_INVALID_PARAMETER;
  return GfxHandleSeek(File->Handle, Offset, Origin);
}

VOID GfxFileClose(GFX_FILE *File) {
  if (File == nullptr) return;
  if (File->Kind == GFX_FILE_HANDLE && File->Handle != nullptr) {
    EFI_STATUS status = GfxHandleClose(File->Handle);
    if (EFI_ERROR(status)) DebugPrint(0, "GfxFileClose: %r\n", status);
  }
  HeapFree(File);
}
