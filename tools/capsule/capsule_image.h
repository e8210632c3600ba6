// Board firmware images for the flash tool: firmware volumes, FFS files and
// sections (plain, compressed with LZMA, GUID-defined), the update capsule's
// header, and the firmware-image authentication record signed with an
// RSA-2048 key. Used by the fw_capsule program, the tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "uefi/base.h"

namespace capsule {

using Bytes = std::vector<uint8_t>;

// The raw file whose data holds the image's identity: the model, the two
// version parts and the date, each an ASCII field of 16 bytes padded with
// zeros.
constexpr EFI_GUID kBoardIdentityFile = {0x5b1d7e6a, 0x39c4, 0x4f0e, {0x8a, 0x62, 0x1f, 0xd3, 0x47, 0x90, 0xbc, 0x25}};

// A section of the type around Body (a large section when it needs one).
Bytes Section(uint8_t type, const Bytes &body);
// A compression section: type 0 (not compressed) or LZMA (type 2) of Body.
Bytes CompressionSection(const Bytes &body, bool lzma);
// The .lzma form of Data (5 property bytes, the 64-bit size, the stream).
Bytes LzmaAlone(const Bytes &data);
// A GUID-defined section of the definition GUID around Body.
Bytes GuidDefinedSection(const EFI_GUID &definition, const Bytes &body);
// An FFS file (state: valid) of the name and type holding Data; a large file
// when it needs one.
Bytes File(const EFI_GUID &name, uint8_t type, const Bytes &data);
// A firmware volume (72-byte header) holding Files, each at a multiple of 8,
// its length rounded up to a multiple of 4096 and the rest erased (0xFF).
Bytes Volume(const std::vector<Bytes> &files);

struct BoardInfo {
  std::string model = "Z-BOARD";
  std::string version1 = "04";
  std::string version2 = "10";
  std::string date = "01/15/2019";
  Bytes driver = {'M', 'Z', 0, 0};  // the flash driver's PE32 image
  bool lzma = false;                // the driver inside an LZMA section
};
// A board image: one volume with the flash driver file and the identity file.
Bytes BoardImage(const BoardInfo &info);
// The update capsule's header (28 bytes and the 16-bit image offset at 28,
// padded to 32) ahead of Image.
Bytes WrapInCapsule(const Bytes &image);

// The authentication record ahead of Image, signed with the private key in
// the PEM file KeyPath. Throws std::runtime_error when the key cannot be used.
Bytes Sign(const Bytes &image, const std::string &keyPath, uint64_t monotonicCount = 1);
// The SHA-256 of the key's public modulus (256 bytes, big-endian).
Bytes PublicKeyDigest(const std::string &keyPath);

}  // namespace capsule
