#include "gui/pages/features/usb_files.h"

#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/format.h"
#include "support/pool.h"
#include "support/tables.h"
#include "uefi/device_path.h"
#include "uefi/system_table.h"

VolumeList gVolumeList;

namespace {

constexpr UINTN kDefaultInfoSize = 288;
// The file-system query's buffer: the fixed part and a label of up to 14
// characters with its null.
constexpr UINTN kFileSystemInfoSize = 66;
constexpr UINTN kNameChars = 48;

// A pool copy of Text; null when the pool is exhausted.
CHAR16 *CopyText(const CHAR16 *Text, UINTN Length) {
  auto *copy = static_cast<CHAR16 *>(AllocPool((Length + 1) * sizeof(CHAR16)));
  if (copy == nullptr) return nullptr;
  CopyBytes(copy, Text, Length * sizeof(CHAR16));
  copy[Length] = 0;
  return copy;
}

CHAR16 *FormatName(UINT64 Volume, UINT64 Megabytes, BOOLEAN Sized, BOOLEAN Usb) {
  CHAR16 text[kNameChars];
  if (!Sized)
    (VOID)FormatText(text, kNameChars, u"fs%ld:\\", static_cast<INT64>(Volume));  // the count is not needed
  else if (Usb)
    (VOID)FormatText(text, kNameChars, u"fs%ld:\\ [%s %ld MB]", static_cast<INT64>(Volume), u"USB", static_cast<INT64>(Megabytes));
  else
    (VOID)FormatText(text, kNameChars, u"fs%ld:\\ [%ld MB]", static_cast<INT64>(Volume), static_cast<INT64>(Megabytes));
  return CopyText(text, StrLength(text));
}

// Whether the device path of Handle puts it behind a USB device: a USB node
// marks it, a CD-ROM media node clears the mark, any other messaging node
// ends the walk. A node shorter than its own header ends the walk too.
BOOLEAN IsUsbVolume(EFI_HANDLE Handle) {
  VOID *interface = nullptr;
  if (EFI_ERROR(gSupportBS->HandleProtocol(Handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, &interface)) || interface == nullptr)
    return FALSE;
  const auto *node = static_cast<const UINT8 *>(interface);
  BOOLEAN mark = FALSE;
  for (;;) {
    UINT8 type = node[0], subtype = node[1];
    if (type == END_DEVICE_PATH_TYPE) break;
    if (type == MESSAGING_DEVICE_PATH && subtype != MSG_USB_DP) break;
    if (type == MEDIA_DEVICE_PATH && subtype == MEDIA_CDROM_DP) {
      mark = FALSE;
      break;
    }
    if (type == MESSAGING_DEVICE_PATH) mark = TRUE;
    UINT16 length = ReadU16(node + 2);
    if (length < sizeof(EFI_DEVICE_PATH_PROTOCOL)) break;
    node += length;
  }
  return mark;
}

// The volume's size in MiB through its file-system information.
BOOLEAN VolumeMegabytes(EFI_HANDLE Handle, UINT64 *Megabytes) {
  VOID *interface = nullptr;
  EFI_STATUS status = gSupportBS->OpenProtocol(Handle, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &interface, gSupportImageHandle, nullptr,
                                               EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL);
  if (EFI_ERROR(status) || interface == nullptr) return FALSE;
  auto *sfs = static_cast<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *>(interface);
  BOOLEAN known = FALSE;
  EFI_FILE_PROTOCOL *root = nullptr;
  if (!EFI_ERROR(sfs->OpenVolume(sfs, &root)) && root != nullptr) {
    alignas(8) UINT8 buffer[kFileSystemInfoSize];
    UINTN size = sizeof(buffer);
    if (!EFI_ERROR(root->GetInfo(root, &EFI_FILE_SYSTEM_INFO_ID, &size, buffer)) && size >= offsetof(EFI_FILE_SYSTEM_INFO, VolumeLabel)) {
      *Megabytes = ReadU64(buffer + offsetof(EFI_FILE_SYSTEM_INFO, VolumeSize)) >> 20;
      known = TRUE;
    }
    (VOID)root->Close(root);  // a read-only handle: nothing is lost when closing fails
  }
  (VOID)gSupportBS->CloseProtocol(Handle, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, gSupportImageHandle, nullptr);  // opened above
  return known;
}

VOID FreeNames(CHAR16 **Names, UINT64 Count) {
  for (UINT64 i = 0; Names != nullptr && i < Count; ++i) FreeAndClear(&Names[i]);
}

EFI_STATUS EnumerateVolumes(VolumeList *List) {
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  EFI_STATUS status = gSupportBS->LocateHandleBuffer(ByProtocol, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, nullptr, &count, &handles);
  if (EFI_ERROR(status) || count == 0 || handles == nullptr) {
    FreeAndClear(&handles);
    return EFI_UNSUPPORTED;
  }
  List->handles = handles;
  List->count = count;
  List->isUsb = static_cast<UINT8 *>(AllocZeroPool(count));
  List->names = static_cast<CHAR16 **>(AllocZeroPool(count * sizeof(CHAR16 *)));
  List->sizedNames = static_cast<CHAR16 **>(AllocZeroPool(count * sizeof(CHAR16 *)));
  if (List->isUsb == nullptr || List->names == nullptr || List->sizedNames == nullptr) return EFI_UNSUPPORTED;
  for (UINTN n = 0; n < count; ++n) {
    List->isUsb[n] = IsUsbVolume(handles[n]) ? 1 : 0;
    List->usbCount += List->isUsb[n];
  }
  if (List->usbCount != 0) {
    List->usbIndex = static_cast<UINT64 *>(AllocZeroPool(List->usbCount * sizeof(UINT64)));
    List->usbNames = static_cast<CHAR16 **>(AllocZeroPool(List->usbCount * sizeof(CHAR16 *)));
    List->usbSizedNames = static_cast<CHAR16 **>(AllocZeroPool(List->usbCount * sizeof(CHAR16 *)));
    if (List->usbIndex == nullptr || List->usbNames == nullptr || List->usbSizedNames == nullptr) return EFI_UNSUPPORTED;
  }
  UINT64 k = 0;
  for (UINTN n = 0; n < count; ++n) {
    UINT64 megabytes = 0;
    BOOLEAN sized = VolumeMegabytes(handles[n], &megabytes);
    List->names[n] = FormatName(n, 0, FALSE, FALSE);
    List->sizedNames[n] = FormatName(n, megabytes, sized, FALSE);
    if (List->names[n] == nullptr || List->sizedNames[n] == nullptr) return EFI_UNSUPPORTED;
    if (List->isUsb[n] == 0) continue;
    List->usbIndex[k] = n;
    List->usbNames[k] = FormatName(n, 0, FALSE, FALSE);
    List->usbSizedNames[k] = FormatName(n, megabytes, sized, TRUE);
    if (List->usbNames[k] == nullptr || List->usbSizedNames[k] == nullptr) return EFI_UNSUPPORTED;
    ++k;
  }
  return EFI_SUCCESS;
}

const CHAR16 *FindChar(const CHAR16 *Text, CHAR16 Character) {
  for (; *Text != 0; ++Text)
    if (*Text == Character) return Text;
  return nullptr;
}

BOOLEAN HoldsText(const CHAR16 *Text, const CHAR16 *Part) {
  UINTN partLength = StrLength(Part);
  if (partLength == 0) return TRUE;
  UINTN textLength = StrLength(Text);
  for (UINTN i = 0; i + partLength <= textLength; ++i)
    if (MemCompare(Text + i, Part, partLength * sizeof(CHAR16)) == 0) return TRUE;
  return FALSE;
}

// Grows the arrays of Listing by one entry.
BOOLEAN GrowListing(DirectoryListing *Listing) {
  UINT64 n = Listing->count;
  auto *names = static_cast<CHAR16 **>(AllocZeroPool((n + 1) * sizeof(CHAR16 *)));
  auto *dirs = static_cast<UINT8 *>(AllocZeroPool(n + 1));
  auto *sizes = static_cast<UINT64 *>(AllocZeroPool((n + 1) * sizeof(UINT64)));
  auto *times = static_cast<EFI_TIME *>(AllocZeroPool((n + 1) * sizeof(EFI_TIME)));
  if (names == nullptr || dirs == nullptr || sizes == nullptr || times == nullptr) {
    FreeAndClear(&names);
    FreeAndClear(&dirs);
    FreeAndClear(&sizes);
    FreeAndClear(&times);
    return FALSE;
  }
  if (n != 0) {
    CopyBytes(names, Listing->names, n * sizeof(CHAR16 *));
    CopyBytes(dirs, Listing->isDirectory, n);
    CopyBytes(sizes, Listing->sizes, n * sizeof(UINT64));
    CopyBytes(times, Listing->modificationTimes, n * sizeof(EFI_TIME));
  }
  FreeAndClear(&Listing->names);
  FreeAndClear(&Listing->isDirectory);
  FreeAndClear(&Listing->sizes);
  FreeAndClear(&Listing->modificationTimes);
  Listing->names = names;
  Listing->isDirectory = dirs;
  Listing->sizes = sizes;
  Listing->modificationTimes = times;
  return TRUE;
}

}  // namespace

EFI_STATUS FreeVolumeList() {
  FreeNames(gVolumeList.names, gVolumeList.count);
  FreeNames(gVolumeList.sizedNames, gVolumeList.count);
  FreeNames(gVolumeList.usbNames, gVolumeList.usbCount);
  FreeNames(gVolumeList.usbSizedNames, gVolumeList.usbCount);
  gVolumeList.count = 0;
  gVolumeList.usbCount = 0;
  FreeAndClear(&gVolumeList.usbIndex);
  FreeAndClear(&gVolumeList.isUsb);
  FreeAndClear(&gVolumeList.handles);
  FreeAndClear(&gVolumeList.names);
  FreeAndClear(&gVolumeList.sizedNames);
  FreeAndClear(&gVolumeList.usbNames);
  FreeAndClear(&gVolumeList.usbSizedNames);
  return EFI_SUCCESS;
}

EFI_STATUS ListVolumes() {
  (VOID)FreeVolumeList();  // always EFI_SUCCESS
  if (gSupportBS == nullptr) return EFI_UNSUPPORTED;
  EFI_STATUS status = EnumerateVolumes(&gVolumeList);
  if (EFI_ERROR(status)) {
    TraceFailure("ListVolumes", status);
    (VOID)FreeVolumeList();  // always EFI_SUCCESS
  }
  return status;
}

VOID TrimChar(CHAR16 *Text, CHAR16 Character) {
  if (Text == nullptr) return;
  UINTN length = StrLength(Text);
  UINTN start = 0;
  while (start < length && Text[start] == Character) ++start;
  while (length > start && Text[length - 1] == Character) --length;
  for (UINTN i = start; i < length; ++i) Text[i - start] = Text[i];
  Text[length - start] = 0;
}

UINT64 ParseVolumeNumber(const CHAR16 *Path) {
  if (Path == nullptr) return 0;
  CHAR16 head[32];
  UINTN length = 0;
  while (Path[length] != 0 && Path[length] != u':') ++length;
  // A head longer than any volume number with its "fs" is cut; its digits
  // past the room would only saturate the value anyway.
  if (length >= sizeof(head) / sizeof(head[0])) length = sizeof(head) / sizeof(head[0]) - 1;
  CopyBytes(head, Path, length * sizeof(CHAR16));
  head[length] = 0;
  TrimChar(head, u'f');
  TrimChar(head, u's');
  const CHAR16 *at = head;
  while (*at == u' ') ++at;
  UINT64 value = 0;
  for (; *at >= u'0' && *at <= u'9'; ++at) {
    UINT64 digit = static_cast<UINT64>(*at - u'0');
    if (value > (~UINT64(0) - digit) / 10) return ~UINT64(0);
    value = value * 10 + digit;
  }
  return value;
}

EFI_FILE_PROTOCOL *OpenVolumeFile(const VolumeList *List, const CHAR16 *Path, UINT64 OpenMode) {
  if (List == nullptr || Path == nullptr || List->count == 0 || List->handles == nullptr) return nullptr;
  UINT64 n = ParseVolumeNumber(Path);
  if (n >= List->count) return nullptr;
  const CHAR16 *name = FindChar(Path, u'\\');
  if (name == nullptr) return nullptr;
  EFI_HANDLE handle = List->handles[n];
  VOID *interface = nullptr;
  EFI_STATUS status = gSupportBS->OpenProtocol(handle, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &interface, gSupportImageHandle, nullptr,
                                               EFI_OPEN_PROTOCOL_BY_HANDLE_PROTOCOL);
  if (EFI_ERROR(status) || interface == nullptr) return nullptr;
  auto *sfs = static_cast<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *>(interface);
  EFI_FILE_PROTOCOL *root = nullptr;
  status = sfs->OpenVolume(sfs, &root);
  if (EFI_ERROR(status) || root == nullptr) return nullptr;
  EFI_FILE_PROTOCOL *file = nullptr;
  status = root->Open(root, &file, name, OpenMode, 0);
  if (EFI_ERROR(status)) file = nullptr;
  if (file != nullptr && OpenMode == EFI_FILE_MODE_READ && EFI_ERROR(file->SetPosition(file, 0))) {
    (VOID)file->Close(file);  // read-only: nothing to lose
    file = nullptr;
  }
  (VOID)root->Close(root);  // the root was only a way to the file
  return file;
}

UINTN ReadWholeFile(EFI_FILE_PROTOCOL *File, VOID **Buffer, UINTN *Size, UINTN InfoSize) {
  if (Size == nullptr) return 0;
  *Size = 0;
  if (File == nullptr || Buffer == nullptr) return 0;
  if (InfoSize == 0) InfoSize = kDefaultInfoSize;
  if (EFI_ERROR(File->SetPosition(File, 0))) return 0;
  VOID *info = AllocZeroPool(InfoSize);
  if (info == nullptr) return 0;
  UINTN infoSize = InfoSize;
  EFI_STATUS status = File->GetInfo(File, &EFI_FILE_INFO_ID, &infoSize, info);
  if (status == EFI_BUFFER_TOO_SMALL) {
    FreeAndClear(&info);
    info = AllocZeroPool(infoSize);
    if (info == nullptr) return 0;
    status = File->GetInfo(File, &EFI_FILE_INFO_ID, &infoSize, info);
  }
  if (!EFI_ERROR(status) && infoSize >= offsetof(EFI_FILE_INFO, FileName)) {
    UINT64 fileSize = static_cast<EFI_FILE_INFO *>(info)->FileSize;
    // A zero-byte file reads as a failure: there is nothing to hand out.
    VOID *data = fileSize != 0 && fileSize <= ~UINTN(0) ? AllocPool(static_cast<UINTN>(fileSize)) : nullptr;
    if (data != nullptr) {
      UINTN read = static_cast<UINTN>(fileSize);
      status = File->Read(File, &read, data);
      if (!EFI_ERROR(status) && read <= fileSize) {
        *Buffer = data;
        *Size = read;
      } else {
        TraceFailure("ReadWholeFile", status);
        FreeAndClear(&data);
      }
    }
  }
  FreeAndClear(&info);
  return *Size;
}

UINTN WriteWholeFile(EFI_FILE_PROTOCOL *File, VOID **Buffer, UINTN *Written, UINTN Size) {
  if (Buffer == nullptr || *Buffer == nullptr || Written == nullptr) return static_cast<UINTN>(EFI_INVALID_PARAMETER);
  *Written = 0;
  if (File == nullptr) return 0;
  EFI_STATUS status = File->SetPosition(File, 0);
  if (EFI_ERROR(status)) {
    TraceFailure("WriteWholeFile position", status);
    return 0;
  }
  UINTN count = Size;
  status = File->Write(File, &count, *Buffer);
  if (EFI_ERROR(status)) {
    TraceFailure("WriteWholeFile", status);
    return 0;
  }
  // Cut an older, longer file at the new end.
  UINTN infoSize = 0;
  VOID *info = nullptr;
  status = File->GetInfo(File, &EFI_FILE_INFO_ID, &infoSize, nullptr);
  if (status == EFI_BUFFER_TOO_SMALL && infoSize >= offsetof(EFI_FILE_INFO, FileName)) {
    info = AllocZeroPool(infoSize);
    status = info == nullptr ? EFI_OUT_OF_RESOURCES : File->GetInfo(File, &EFI_FILE_INFO_ID, &infoSize, info);
  } else if (!EFI_ERROR(status)) {
    status = EFI_DEVICE_ERROR;  // no record at all
  }
  if (!EFI_ERROR(status) && static_cast<EFI_FILE_INFO *>(info)->FileSize != count) {
    static_cast<EFI_FILE_INFO *>(info)->FileSize = count;
    status = File->SetInfo(File, &EFI_FILE_INFO_ID, infoSize, info);
  }
  FreeAndClear(&info);
  if (EFI_ERROR(status)) {
    TraceFailure("WriteWholeFile cut", status);
    return 0;
  }
  *Written = count;
  return count;
}

VOID FreeDirectoryListing(DirectoryListing **Listing) {
  if (Listing == nullptr || *Listing == nullptr) return;
  DirectoryListing *l = *Listing;
  FreeNames(l->names, l->count);
  FreeAndClear(&l->names);
  FreeAndClear(&l->isDirectory);
  FreeAndClear(&l->sizes);
  FreeAndClear(&l->modificationTimes);
  FreeAndClear(Listing);
}

DirectoryListing *ListDirectory(const VolumeList *List, const CHAR16 *Path, const CHAR16 *const *Filters, UINTN FilterCount) {
  if (List == nullptr || List->count == 0) return nullptr;
  EFI_FILE_PROTOCOL *dir = OpenVolumeFile(List, Path, EFI_FILE_MODE_READ);
  if (dir == nullptr) return nullptr;
  auto *listing = static_cast<DirectoryListing *>(AllocZeroPool(sizeof(DirectoryListing)));
  UINTN capacity = kDefaultInfoSize;
  auto *buffer = static_cast<UINT8 *>(AllocZeroPool(capacity));
  BOOLEAN failed = listing == nullptr || buffer == nullptr;
  while (!failed) {
    UINTN size = capacity;
    EFI_STATUS status = dir->Read(dir, &size, buffer);
    if (status == EFI_BUFFER_TOO_SMALL || (!EFI_ERROR(status) && size > capacity)) {
      auto *grown = static_cast<UINT8 *>(AllocZeroPool(size));
      if (grown == nullptr) {
        failed = TRUE;
        break;
      }
      CopyBytes(grown, buffer, capacity);
      FreeAndClear(&buffer);
      buffer = grown;
      capacity = size;
      if (status == EFI_BUFFER_TOO_SMALL) continue;
      size = capacity;
      status = dir->Read(dir, &size, buffer);
    }
    if (EFI_ERROR(status) || size == 0) break;
    // The record must hold its fixed part and a terminated name.
    constexpr UINTN nameAt = offsetof(EFI_FILE_INFO, FileName);
    if (size < nameAt + sizeof(CHAR16) || size > capacity) break;
    const auto *name = reinterpret_cast<const CHAR16 *>(buffer + nameAt);
    UINTN maxChars = (size - nameAt) / sizeof(CHAR16);
    UINTN length = 0;
    while (length < maxChars && name[length] != 0) ++length;
    if (length == maxChars) break;
    CHAR16 *copy = CopyText(name, length);
    if (copy == nullptr) {
      failed = TRUE;
      break;
    }
    const auto *info = reinterpret_cast<const EFI_FILE_INFO *>(buffer);
    BOOLEAN isDir = (info->Attribute & EFI_FILE_DIRECTORY) != 0;
    BOOLEAN keep = !(length == 1 && copy[0] == u'.');
    if (keep && !isDir && Filters != nullptr && FilterCount != 0) {
      keep = FALSE;
      for (UINTN i = 0; i < FilterCount && !keep; ++i) keep = Filters[i] != nullptr && HoldsText(copy, Filters[i]);
    }
    if (!keep) {
      FreeAndClear(&copy);
      continue;
    }
    if (!GrowListing(listing)) {
      FreeAndClear(&copy);
      failed = TRUE;
      break;
    }
    UINT64 n = listing->count++;
    listing->names[n] = copy;
    listing->isDirectory[n] = isDir ? 1 : 0;
    listing->sizes[n] = isDir ? 0 : info->FileSize;
    CopyBytes(&listing->modificationTimes[n], &info->ModificationTime, sizeof(EFI_TIME));
  }
  (VOID)dir->Close(dir);  // read-only
  FreeAndClear(&buffer);
  if (failed) FreeDirectoryListing(&listing);
  return listing;
}

EFI_STATUS SetVolumePath(CHAR16 *Path, UINT64 Volume) {
  if (Path == nullptr) return EFI_INVALID_PARAMETER;
  (VOID)FormatText(Path, DIRECTORY_PATH_CHARS, u"fs%ld:\\", static_cast<INT64>(Volume));  // always fits
  return EFI_SUCCESS;
}

EFI_STATUS EnterDirectory(CHAR16 *Path, const CHAR16 *Name) {
  if (Path == nullptr || Name == nullptr) return EFI_INVALID_PARAMETER;
  UINTN length = StrLengthMax(Path, DIRECTORY_PATH_CHARS);
  if (length >= DIRECTORY_PATH_CHARS) return EFI_INVALID_PARAMETER;
  if (SameText(Name, u"..")) {
    // Cut after the '\' before the last component; a root has none.
    if (length < 2) return EFI_SUCCESS;
    UINTN at = length - 1;  // the path's closing '\'
    while (at > 0 && Path[at - 1] != u'\\') --at;
    if (at == 0) return EFI_SUCCESS;
    Path[at] = 0;
    return EFI_SUCCESS;
  }
  UINTN nameLength = StrLength(Name);
  if (nameLength == 0) return EFI_INVALID_PARAMETER;
  if (length + nameLength + 1 >= DIRECTORY_PATH_CHARS) return EFI_BUFFER_TOO_SMALL;
  CopyBytes(Path + length, Name, nameLength * sizeof(CHAR16));
  Path[length + nameLength] = u'\\';
  Path[length + nameLength + 1] = 0;
  return EFI_SUCCESS;
}

EFI_STATUS JoinFilePath(CHAR16 *Out, const CHAR16 *Path, const CHAR16 *Name) {
  if (Out == nullptr || Path == nullptr || Name == nullptr) return EFI_INVALID_PARAMETER;
  UINTN length = StrLengthMax(Path, DIRECTORY_PATH_CHARS);
  UINTN nameLength = StrLength(Name);
  if (length + nameLength >= DIRECTORY_PATH_CHARS) return EFI_BUFFER_TOO_SMALL;
  CopyBytes(Out, Path, length * sizeof(CHAR16));
  CopyBytes(Out + length, Name, nameLength * sizeof(CHAR16));
  Out[length + nameLength] = 0;
  return EFI_SUCCESS;
}
