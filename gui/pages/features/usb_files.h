// File access on the firmware's simple-file-system volumes: one process-wide
// list of volumes named fsN:\ by their position in the firmware's handle
// buffer (with the USB ones marked), files opened by paths of the form
// fsN:\dir\name, whole-file reads and writes, and directory listings with up
// to two name filters. No routine here shows a message; callers do.
#pragma once

#include "uefi/base.h"
#include "uefi/protocols/simple_file_system.h"

struct VolumeList {
  UINT64 count;
  UINT64 usbCount;
  UINT64 *usbIndex;         // usbCount entries: the index N of the k-th USB volume
  UINT8 *isUsb;             // count entries
  EFI_HANDLE *handles;      // the firmware's handle buffer; its order fixes N
  CHAR16 **names;           // "fsN:\"
  CHAR16 **sizedNames;      // "fsN:\ [S MB]", or the plain name without a size
  CHAR16 **usbNames;        // usbCount entries: the plain names of the USB volumes
  CHAR16 **usbSizedNames;   // "fsN:\ [USB S MB]", or the plain name
};

// The one list of the front end.
extern VolumeList gVolumeList;

struct DirectoryListing {
  UINT64 count;
  CHAR16 **names;
  UINT8 *isDirectory;
  UINT64 *sizes;            // file size, 0 for a directory
  EFI_TIME *modificationTimes;
};

// A current-directory path: 350 UCS-2 characters with the terminating null;
// a directory path always ends with '\'.
constexpr UINTN DIRECTORY_PATH_CHARS = 350;

// Replaces gVolumeList with a fresh enumeration. EFI_SUCCESS when at least
// one volume was found; EFI_UNSUPPORTED when there is none or memory ran out.
EFI_STATUS ListVolumes();
// Empties gVolumeList and releases everything it holds. Always EFI_SUCCESS.
EFI_STATUS FreeVolumeList();

// Opens Path (fsN:\dir\name) with OpenMode (attributes 0); in the read mode
// the file is positioned at 0. Null when the list is empty, N is not below
// its count, the volume's root cannot be opened, the path holds no '\' or
// the open fails. The caller closes the file.
EFI_FILE_PROTOCOL *OpenVolumeFile(const VolumeList *List, const CHAR16 *Path, UINT64 OpenMode);

// Reads the whole file into a new pool buffer (*Buffer, the caller's) and
// returns its size, also stored in *Size; 0 on any failure (*Size is then 0).
// InfoSize is the first size of the file-information query (0: 288).
UINTN ReadWholeFile(EFI_FILE_PROTOCOL *File, VOID **Buffer, UINTN *Size, UINTN InfoSize);

// Replaces the file's contents with the Size bytes of *Buffer: writes them
// from position 0 and cuts the file at their end, so no old bytes remain
// after them. Returns the number of bytes written (also in *Written), 0 when
// positioning, writing or cutting fails; EFI_INVALID_PARAMETER when Buffer,
// *Buffer or Written is null.
UINTN WriteWholeFile(EFI_FILE_PROTOCOL *File, VOID **Buffer, UINTN *Written, UINTN Size);

// Lists the directory Path: "." left out, every directory (".." too) and
// every file whose name holds one of the FilterCount filters as a
// case-sensitive substring (an empty filter matches every name; no filters,
// every name). Null on failure. Release it with FreeDirectoryListing.
DirectoryListing *ListDirectory(const VolumeList *List, const CHAR16 *Path, const CHAR16 *const *Filters, UINTN FilterCount);
VOID FreeDirectoryListing(DirectoryListing **Listing);

// N of a path that begins "fs" N ":"; 0 for an empty number, all bits set
// for a number past 2^64 - 1.
UINT64 ParseVolumeNumber(const CHAR16 *Path);
// Removes every leading and trailing Character from Text in place.
VOID TrimChar(CHAR16 *Text, CHAR16 Character);

// Navigation in a DIRECTORY_PATH_CHARS buffer. Entering a directory appends
// its name and '\'; it refuses (EFI_BUFFER_TOO_SMALL, path unchanged) what
// would not fit. Entering ".." cuts the last component; at a volume root the
// path stays. SetVolumePath writes the volume's plain name.
EFI_STATUS EnterDirectory(CHAR16 *Path, const CHAR16 *Name);
EFI_STATUS SetVolumePath(CHAR16 *Path, UINT64 Volume);
// The full name of a file of the directory Path in Out (DIRECTORY_PATH_CHARS);
// EFI_BUFFER_TOO_SMALL when it does not fit.
EFI_STATUS JoinFilePath(CHAR16 *Out, const CHAR16 *Path, const CHAR16 *Name);
