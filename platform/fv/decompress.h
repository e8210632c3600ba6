// The Decompress protocol of the host: the UEFI compression format's decoder
// (LZ77 codes in Huffman-coded blocks). A stream that breaks the format, or
// would write or read past its buffers, is refused with EFI_INVALID_PARAMETER.
#pragma once

#include <cstdint>

#include "platform/console/protocol_binding.h"
#include "uefi/protocols/decompress.h"

namespace host {

class UefiDecompress {
 public:
  UefiDecompress();
  UefiDecompress(const UefiDecompress &) = delete;
  UefiDecompress &operator=(const UefiDecompress &) = delete;
  EFI_DECOMPRESS_PROTOCOL *Protocol() { return &bound_.proto; }
  // Installs the protocol on a new handle.
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs);
  size_t DecompressCalls() const { return calls_; }

  // The decoder itself: Source (its 8-byte header included) into exactly
  // DestinationSize bytes.
  static EFI_STATUS Decode(const uint8_t *source, uint32_t source_size, uint8_t *destination, uint32_t destination_size);

 private:
  static EFI_STATUS EFIAPI GetInfo(EFI_DECOMPRESS_PROTOCOL *This, const VOID *Source, UINT32 SourceSize, UINT32 *DestinationSize,
                                   UINT32 *ScratchSize);
  static EFI_STATUS EFIAPI Decompress(EFI_DECOMPRESS_PROTOCOL *This, const VOID *Source, UINT32 SourceSize, VOID *Destination,
                                      UINT32 DestinationSize, VOID *Scratch, UINT32 ScratchSize);
  BoundProtocol<EFI_DECOMPRESS_PROTOCOL, UefiDecompress> bound_;
  ProtocolInstallation install_;
  size_t calls_ = 0;
};

}  // namespace host
