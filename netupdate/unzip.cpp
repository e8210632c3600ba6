#include "netupdate/unzip.h"

#include <zlib.h>

#include "gui/pages/features/usb_files.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "support/tables.h"
#include "uefi/device_path.h"
#include "uefi/protocols/simple_file_system.h"
#include "uefi/system_table.h"

CHAR16 gDownloadFileName[HTTP_FILE_NAME_CHARS + 1] = u"\\Download.zip";

namespace {

constexpr UINT32 kLocalSignature = 0x04034B50;
constexpr UINT32 kCentralSignature = 0x02014B50;
constexpr UINT32 kEndSignature = 0x06054B50;
constexpr UINTN kLocalSize = 30;
constexpr UINTN kCentralSize = 46;
constexpr UINTN kEndSize = 22;
constexpr UINT16 kFlagEncrypted = 0x0001;
constexpr UINT16 kFlagDescriptor = 0x0008;

// zlib's memory comes from pool.
voidpf PoolAlloc(voidpf, uInt Items, uInt Size) {
  if (Size != 0 && Items > ~static_cast<UINTN>(0) / Size) return Z_NULL;
  return AllocPool(static_cast<UINTN>(Items) * Size);
}
VOID PoolFree(voidpf, voidpf Address) { FreeAndClear(&Address); }

// The offset of the end of central directory record: the last one whose
// comment runs exactly to the end of the archive.
BOOLEAN FindEnd(const UINT8 *Archive, UINTN Size, UINTN *At) {
  if (Size < kEndSize) return FALSE;
  UINTN lowest = Size - kEndSize > 0xFFFF ? Size - kEndSize - 0xFFFF : 0;
  for (UINTN i = Size - kEndSize + 1; i-- > lowest;) {
    if (ReadU32(Archive + i) == kEndSignature && ReadU16(Archive + i + 20) == Size - i - kEndSize) {
      *At = i;
      return TRUE;
    }
  }
  return FALSE;
}

BOOLEAN Allowed(UINT8 c) {
  if (c < 0x20 || c >= 0x7F) return FALSE;
  for (const CHAR8 *bad = "\"*:<>?|"; *bad != 0; ++bad)
    if (c == static_cast<UINT8>(*bad)) return FALSE;
  return TRUE;
}

// Whether the device path of Handle begins with ACPI, PCI and USB nodes (a
// drive on a USB port of a root-port controller).
BOOLEAN IsUsbDrive(EFI_HANDLE Handle) {
  VOID *interface = nullptr;
  if (EFI_ERROR(gSupportBS->HandleProtocol(Handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, &interface)) || interface == nullptr) return FALSE;
  const auto *node = static_cast<const UINT8 *>(interface);
  const UINT8 wanted[3][2] = {{ACPI_DEVICE_PATH, ACPI_DP}, {HARDWARE_DEVICE_PATH, HW_PCI_DP}, {MESSAGING_DEVICE_PATH, MSG_USB_DP}};
  for (const auto &w : wanted) {
    if (node[0] != w[0] || node[1] != w[1]) return FALSE;
    UINT16 length = ReadU16(node + 2);
    if (length < sizeof(EFI_DEVICE_PATH_PROTOCOL)) return FALSE;
    DebugPrint(0, "PartitionDevicePath->Type = %x\n", static_cast<UINT32>(node[0]));
    node += length;
  }
  return TRUE;
}

// Writes Size bytes of Data as the file gDownloadFileName in the root of the
// volume on Handle, replacing what was there.
EFI_STATUS CopyToVolume(EFI_HANDLE Handle, VOID *Data, UINTN Size) {
  VOID *interface = nullptr;
  EFI_STATUS status = gSupportBS->HandleProtocol(Handle, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &interface);
  if (!EFI_ERROR(status) && interface == nullptr) status = EFI_UNSUPPORTED;
  if (EFI_ERROR(status)) return TracedStatus("CopyFileToUSB: file system", status);
  auto *sfs = static_cast<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *>(interface);
  EFI_FILE_PROTOCOL *root = nullptr;
  status = sfs->OpenVolume(sfs, &root);
  if (!EFI_ERROR(status) && root == nullptr) status = EFI_DEVICE_ERROR;
  if (EFI_ERROR(status)) return TracedStatus("CopyFileToUSB: OpenVolume", status);
  EFI_FILE_PROTOCOL *file = nullptr;
  status = root->Open(root, &file, gDownloadFileName, EFI_FILE_MODE_CREATE | EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE, 0);
  if (!EFI_ERROR(status) && file == nullptr) status = EFI_DEVICE_ERROR;
  if (EFI_ERROR(status)) {
    TraceFailure("CopyFileToUSB: Open", status);
  } else {
    UINTN written = 0;
    VOID *buffer = Data;
    // Written from the start and cut at the end, so no tail of an older,
    // longer file of the same name stays behind.
    if (WriteWholeFile(file, &buffer, &written, Size) != Size || written != Size) status = EFI_DEVICE_ERROR;
    TraceFailure("CopyFileToUSB: Write", status);
    EFI_STATUS closed = file->Close(file);
    if (!EFI_ERROR(status)) status = TracedStatus("CopyFileToUSB: Close", closed);
  }
  (VOID)root->Close(root);  // the root was only opened to reach the file
  return status;
}

}  // namespace

EFI_STATUS ZipFirstMember(const UINT8 *Archive, UINTN Size, ZIP_MEMBER *Member) {
  if (Archive == nullptr || Member == nullptr) return EFI_INVALID_PARAMETER;
  UINTN end = 0;
  if (!FindEnd(Archive, Size, &end)) return EFI_VOLUME_CORRUPTED;
  const UINT8 *e = Archive + end;
  UINT16 entries = ReadU16(e + 10);
  UINT32 directorySize = ReadU32(e + 12), directory = ReadU32(e + 16);
  if (entries == 0xFFFF || directorySize == 0xFFFFFFFF || directory == 0xFFFFFFFF) return EFI_UNSUPPORTED;
  if (ReadU16(e + 4) != 0 || ReadU16(e + 6) != 0) return EFI_UNSUPPORTED;  // archives over several disks
  if (entries == 0) return EFI_NOT_FOUND;
  if (directory > end || directorySize > end - directory || directorySize < kCentralSize) return EFI_VOLUME_CORRUPTED;
  const UINT8 *c = Archive + directory;
  if (ReadU32(c) != kCentralSignature) return EFI_VOLUME_CORRUPTED;
  UINT16 flags = ReadU16(c + 8), method = ReadU16(c + 10);
  UINT32 crc = ReadU32(c + 16), compressed = ReadU32(c + 20), uncompressed = ReadU32(c + 24);
  UINT16 nameLength = ReadU16(c + 28);
  UINTN variable = static_cast<UINTN>(nameLength) + ReadU16(c + 30) + ReadU16(c + 32);
  UINT32 local = ReadU32(c + 42);
  if (variable > directorySize - kCentralSize) return EFI_VOLUME_CORRUPTED;
  if (compressed == 0xFFFFFFFF || uncompressed == 0xFFFFFFFF || local == 0xFFFFFFFF) return EFI_UNSUPPORTED;
  if ((flags & kFlagEncrypted) != 0 || (method != 0 && method != 8)) return EFI_UNSUPPORTED;
  if (nameLength == 0) return EFI_NOT_FOUND;
  // The local header, its name and the data lie before the central directory.
  if (local > directory || directory - local < kLocalSize) return EFI_VOLUME_CORRUPTED;
  const UINT8 *l = Archive + local;
  if (ReadU32(l) != kLocalSignature) return EFI_VOLUME_CORRUPTED;
  UINTN data = local + kLocalSize + ReadU16(l + 26) + ReadU16(l + 28);
  if (ReadU16(l + 26) != nameLength || MemCompare(l + kLocalSize, c + kCentralSize, nameLength) != 0) return EFI_VOLUME_CORRUPTED;
  if (data > directory || compressed > directory - data) return EFI_VOLUME_CORRUPTED;
  if (ReadU16(l + 8) != method) return EFI_VOLUME_CORRUPTED;
  // Without a data descriptor the local header repeats the sizes and the CRC.
  if ((ReadU16(l + 6) & kFlagDescriptor) == 0 &&
      (ReadU32(l + 14) != crc || ReadU32(l + 18) != compressed || ReadU32(l + 22) != uncompressed))
    return EFI_VOLUME_CORRUPTED;
  if (method == 0 && compressed != uncompressed) return EFI_VOLUME_CORRUPTED;
  Member->Name = c + kCentralSize;
  Member->NameLength = nameLength;
  Member->Method = method;
  Member->Crc32 = crc;
  Member->Data = Archive + data;
  Member->CompressedSize = compressed;
  Member->UncompressedSize = uncompressed;
  return EFI_SUCCESS;
}

EFI_STATUS ZipExtract(const ZIP_MEMBER *Member, UINT8 *Output) {
  if (Member == nullptr || (Output == nullptr && Member->UncompressedSize != 0)) return EFI_INVALID_PARAMETER;
  if (Member->Method == 0) {
    CopyBytes(Output, Member->Data, Member->UncompressedSize);
  } else {
    z_stream stream{};
    stream.zalloc = PoolAlloc;
    stream.zfree = PoolFree;
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return EFI_OUT_OF_RESOURCES;
    stream.next_in = const_cast<Bytef *>(Member->Data);
    stream.avail_in = Member->CompressedSize;
    // An empty member still needs a place to write to.
    UINT8 spare = 0;
    stream.next_out = Member->UncompressedSize != 0 ? Output : &spare;
    stream.avail_out = Member->UncompressedSize;
    int result = inflate(&stream, Z_FINISH);
    UINTN produced = stream.total_out;
    (VOID)inflateEnd(&stream);  // only releases the inflater's state
    DebugPrint(0, "puff \n");
    if (result != Z_STREAM_END || produced != Member->UncompressedSize) return EFI_VOLUME_CORRUPTED;
  }
  UINT32 crc = static_cast<UINT32>(crc32(0, Output, Member->UncompressedSize));
  if (crc != Member->Crc32) {
    DebugPrint(0, "Check CRC32 error: %x != %x\n", Member->Crc32, crc);
    return EFI_CRC_ERROR;
  }
  DebugPrint(0, "Check CRC32 ok!!\n");
  return EFI_SUCCESS;
}

EFI_STATUS ZipMemberFileName(const ZIP_MEMBER *Member, CHAR16 *Out, UINTN Chars) {
  if (Member == nullptr || Out == nullptr || Chars == 0) return EFI_INVALID_PARAMETER;
  UINTN start = 0;
  for (UINTN i = 0; i < Member->NameLength; ++i)
    if (Member->Name[i] == '/' || Member->Name[i] == '\\') start = i + 1;
  while (start < Member->NameLength && (Member->Name[start] == ' ' || Member->Name[start] == '.')) ++start;
  UINTN end = Member->NameLength;
  while (end > start && Member->Name[end - 1] == ' ') --end;
  if (start == end) return EFI_INVALID_PARAMETER;
  if (end - start >= Chars) return EFI_BAD_BUFFER_SIZE;
  for (UINTN i = start; i < end; ++i) Out[i - start] = Allowed(Member->Name[i]) ? Member->Name[i] : u'_';
  Out[end - start] = 0;
  return EFI_SUCCESS;
}

EFI_STATUS UnzipRom(HttpSession *Session) {
  DebugPrint(0, "Unzip ROM \n");
  if (Session == nullptr || Session->zipRom == nullptr) return EFI_NOT_READY;
  ZIP_MEMBER member{};
  EFI_STATUS status = ZipFirstMember(static_cast<const UINT8 *>(Session->zipRom), static_cast<UINTN>(Session->zipRomSize), &member);
  if (EFI_ERROR(status)) return TracedStatus("UnzipRom: the archive", status);
  CHAR16 name[HTTP_FILE_NAME_CHARS];
  status = ZipMemberFileName(&member, name, HTTP_FILE_NAME_CHARS);
  if (EFI_ERROR(status)) return TracedStatus("UnzipRom: the member's name", status);
  DebugPrint(0, " read Zip File outFileName = %s\n", name);
  if (member.UncompressedSize > HTTP_MAX_BODY_SIZE) return TracedStatus("UnzipRom: the member's size", EFI_BAD_BUFFER_SIZE);
  auto *output = static_cast<UINT8 *>(AllocPool(member.UncompressedSize != 0 ? member.UncompressedSize : 1));
  if (output == nullptr) return EFI_OUT_OF_RESOURCES;
  status = ZipExtract(&member, output);
  if (EFI_ERROR(status)) {
    FreeAndClear(&output);
    return status;
  }
  FreeAndClear(&Session->Rom);
  Session->Rom = output;
  Session->RomSize = member.UncompressedSize;
  CopyBytes(Session->outFileName, name, sizeof(name));
  gDownloadFileName[0] = u'\\';
  CopyBytes(gDownloadFileName + 1, name, sizeof(name));
  DebugPrint(0, "HTTPptr->outFileName = %s, outFileName = %s\n", Session->outFileName, name);
  return EFI_SUCCESS;
}

EFI_STATUS CopyFileToUSB(HttpSession *Session, BOOLEAN Unpacked) {
  DebugPrint(0, "CopyFileToUSB\n");
  DebugPrint(0, "gStg2BackupFileNames1[0].FileName = %s\n", gDownloadFileName);
  if (Session == nullptr) return EFI_INVALID_PARAMETER;
  VOID *data = Unpacked ? Session->Rom : Session->zipRom;
  UINTN size = static_cast<UINTN>(Unpacked ? Session->RomSize : Session->zipRomSize);
  if (data == nullptr) return EFI_NOT_READY;
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  EFI_STATUS status = gSupportBS->LocateHandleBuffer(ByProtocol, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, nullptr, &count, &handles);
  if (EFI_ERROR(status)) return TracedStatus("CopyFileToUSB: LocateHandleBuffer", status);
  status = EFI_NOT_FOUND;
  for (UINTN i = 0; i < count; ++i)
    if (IsUsbDrive(handles[i])) status = CopyToVolume(handles[i], data, size);
  FreeAndClear(&handles);
  return status;
}
