// The file port layer: how the graphics kit, the font engine and the front
// end's loaders reach files. A name opens either a built-in file (the
// driver's own data) as a memory stream, or, through "file://", a file on a
// file-system volume (the driver's own volume first). Below that, device
// paths of the forms
//   fsN:\path    a file on file-system volume N
//   label:\path  a file on the volume whose label is (or else begins with) label
//   fvN:name[:type]  a file (or one of its sections) in firmware volume N, by
//                GUID text or its beginning, or by user-interface name
//   bN:offset[:length]  raw bytes of block device N (hexadecimal)
//   lN:          the object LoadFile handle N loads
//   aN:address[:length]  memory, for the driver's own use only
// open one object on a device as a handle.
#pragma once

#include "uefi/base.h"
#include "uefi/device_path.h"
#include "uefi/protocols/block_io.h"
#include "uefi/protocols/firmware_volume2.h"
#include "uefi/protocols/load_file.h"
#include "uefi/protocols/simple_file_system.h"

enum : UINT32 { GFX_FILE_MEMORY = 0, GFX_FILE_HANDLE = 1 };

enum : UINT32 {
  GFX_HANDLE_LOAD_FILE = 0,
  GFX_HANDLE_MEMORY = 1,
  GFX_HANDLE_FV_FILE = 2,
  GFX_HANDLE_FS_FILE = 3,
  GFX_HANDLE_BLOCK_RANGE = 4,
};

constexpr UINT32 GFX_HANDLE_HEAD_MARKER = 0x4B4D4641;
constexpr UINT32 GFX_HANDLE_TAIL_MARKER = 0x444D5A56;

// The longest path the layer takes, in characters (longer names do not open).
constexpr UINTN GFX_PATH_MAX = 512;

// Open modes of GfxOpenByName.
constexpr UINT32 GFX_OPEN_READ = 1;
constexpr UINT32 GFX_OPEN_WRITE = 2;

struct GFX_HANDLE {
  UINT64 Reserved0;
  UINT32 Kind;
  EFI_DEVICE_PATH_PROTOCOL *DevicePath;
  UINT64 Reserved1;
  EFI_HANDLE DeviceHandle;
  CHAR8 *NameCopy;
  CHAR8 *PathPart;
  UINT64 Position;
  UINT64 Size;
  UINT64 Start;
  UINT64 Length;
  VOID *Data;
  EFI_FIRMWARE_VOLUME2_PROTOCOL *FirmwareVolume;
  EFI_GUID FileName;
  UINT8 SectionType;
  UINT8 FileType;
  UINT32 FileAttributes;
  UINT64 VolumeBase;
  UINT64 VolumeSize;
  UINT64 VolumeHeaderLength;
  EFI_FILE_PROTOCOL *File;
  EFI_FILE_SYSTEM_INFO *FileSystemInfo;
  EFI_FILE_INFO *FileInfo;
  EFI_BLOCK_IO_MEDIA Media;
  UINT64 BlockOffset;
  EFI_LOAD_FILE_PROTOCOL *LoadFile;
  UINT8 Loaded;
};

struct GFX_FILE {
  const UINT8 *Data;
  UINT32 Position;
  UINT16 OpenMode;
  UINT32 Size;
  UINT32 Kind;
  GFX_HANDLE *Handle;
};

// A built-in file: a name and the bytes the driver carries.
struct GFX_BUILTIN_FILE {
  const CHAR8 *Name;
  const UINT8 *Data;
  UINT32 Size;
};

// The built-in files (the font "DroidSans.ttf").
extern const GFX_BUILTIN_FILE gGfxBuiltinFiles[];
extern const UINTN gGfxBuiltinFileCount;

GFX_FILE *GfxOpenByName(const CHAR8 *Name, UINT32 Mode);
GFX_FILE *GfxFileOpen(const CHAR8 *Name);
// The number of bytes read: Count, or fewer when the device gave fewer; 0
// when nothing could be read (past the end, an error).
UINTN GfxFileRead(GFX_FILE *File, VOID *Buffer, UINTN Count);
// Origin 0 from the start, 1 from the current position, 2 to the end.
EFI_STATUS GfxFileSeek(GFX_FILE *File, INT64 Offset, UINT32 Origin);
VOID GfxFileClose(GFX_FILE *File);

// Opens a device path of a name from outside the driver (a user's path, a
// profile): memory ranges do not open.
GFX_HANDLE *GfxHandleOpen(const CHAR8 *Path, UINT64 OpenMode, UINT8 DefaultSectionType);
// The same for the driver's own paths, memory ranges included.
GFX_HANDLE *GfxHandleOpenOwn(const CHAR8 *Path, UINT64 OpenMode, UINT8 DefaultSectionType);
// Reads *Count bytes at the position; on return *Count is the number read.
EFI_STATUS GfxHandleRead(GFX_HANDLE *Handle, VOID *Buffer, UINTN *Count);
EFI_STATUS GfxHandleSeek(GFX_HANDLE *Handle, INT64 Offset, UINT32 Origin);
UINT64 GfxHandleGetSize(GFX_HANDLE *Handle);
EFI_STATUS GfxHandleClose(GFX_HANDLE *Handle);
VOID GfxRefreshHandleLists();
// Frees the handle lists (at the end of the front end).
VOID GfxReleaseHandleLists();
