// The downloaded archive: a ZIP file whose first member is the firmware
// image. Its reader checks every size and offset of the member's central and
// local headers against the archive, unpacks the member (stored or deflated,
// with zlib's raw inflate), checks its CRC-32, and copies the image to the
// USB drives under the member's base name.
#pragma once

#include "netupdate/http_session.h"

// The name the download is written under on the USB drives: "\Download.zip"
// until an archive is unpacked, then '\' and the member's base name.
extern CHAR16 gDownloadFileName[HTTP_FILE_NAME_CHARS + 1];

struct ZIP_MEMBER {
  const UINT8 *Name;  // as stored, NameLength bytes
  UINT16 NameLength;
  UINT16 Method;      // 0 stored, 8 deflated
  UINT32 Crc32;
  const UINT8 *Data;  // CompressedSize bytes inside the archive
  UINT32 CompressedSize;
  UINT32 UncompressedSize;
};

// Finds the first member of the Size bytes of Archive through its end of
// central directory record and the member's central and local headers.
// EFI_VOLUME_CORRUPTED when a signature is wrong, a size or offset points
// outside the archive (or the local header's name or sizes differ from the
// central header's), or a stored member's two sizes differ; EFI_UNSUPPORTED
// for a method other than store and deflate, an encrypted member and the
// 64-bit format; EFI_NOT_FOUND for an archive without members or a member
// without a name.
EFI_STATUS ZipFirstMember(const UINT8 *Archive, UINTN Size, ZIP_MEMBER *Member);

// Unpacks the member into Output (UncompressedSize bytes) and checks it:
// EFI_VOLUME_CORRUPTED when the data does not unpack to exactly that size,
// EFI_CRC_ERROR when the CRC-32 differs from the header's.
EFI_STATUS ZipExtract(const ZIP_MEMBER *Member, UINT8 *Output);

// The member's name as a file name of the drive's root: the part after its
// last '/' or '\', with characters that a FAT name cannot hold (controls,
// non-ASCII, "*:<>?| and ") replaced by '_' and leading blanks and dots
// dropped, widened into Out (Chars with the null). EFI_INVALID_PARAMETER
// when nothing of it is left or only "." or ".."; EFI_BAD_BUFFER_SIZE when it
// does not fit.
EFI_STATUS ZipMemberFileName(const ZIP_MEMBER *Member, CHAR16 *Out, UINTN Chars);

// Unpacks the session's archive into its image (RomSize), replacing an
// earlier image, and makes the member's name the output name (outFileName
// and gDownloadFileName). EFI_BAD_BUFFER_SIZE for an image larger than
// HTTP_MAX_BODY_SIZE; the statuses of the routines above otherwise. A failure
// keeps nothing of the attempt.
EFI_STATUS UnzipRom(HttpSession *Session);

// Writes the session's image (Unpacked) or archive under gDownloadFileName
// into the root of every USB drive (a file system whose device path begins
// with ACPI, PCI and USB nodes), replacing a file of that name. A drive that
// fails does not stop the others; the status of the last drive's copy is
// returned, EFI_NOT_FOUND when there is no USB drive.
EFI_STATUS CopyFileToUSB(HttpSession *Session, BOOLEAN Unpacked);
