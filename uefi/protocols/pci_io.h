// PCI I/O, as far as the engine calls it: reads of a function's
// configuration space. The other members keep their places.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID EFI_PCI_IO_PROTOCOL_GUID = {0x4cf5b200, 0x68b8, 0x4ca5, {0x9e, 0xec, 0xb2, 0x3e, 0x3f, 0x50, 0x02, 0x9a}};

enum EFI_PCI_IO_PROTOCOL_WIDTH : UINT32 {
  EfiPciIoWidthUint8 = 0,
  EfiPciIoWidthUint16 = 1,
  EfiPciIoWidthUint32 = 2,
  EfiPciIoWidthUint64 = 3,
};

struct EFI_PCI_IO_PROTOCOL;

using EFI_PCI_IO_PROTOCOL_CONFIG = EFI_STATUS(EFIAPI *)(EFI_PCI_IO_PROTOCOL *This, EFI_PCI_IO_PROTOCOL_WIDTH Width, UINT32 Offset,
                                                         UINTN Count, VOID *Buffer);

struct EFI_PCI_IO_PROTOCOL_CONFIG_ACCESS {
  EFI_PCI_IO_PROTOCOL_CONFIG Read;
  EFI_PCI_IO_PROTOCOL_CONFIG Write;
};

using EFI_PCI_IO_UNUSED = VOID *;

struct EFI_PCI_IO_PROTOCOL {
  EFI_PCI_IO_UNUSED PollMem;
  EFI_PCI_IO_UNUSED PollIo;
  EFI_PCI_IO_UNUSED Mem[2];
  EFI_PCI_IO_UNUSED Io[2];
  EFI_PCI_IO_PROTOCOL_CONFIG_ACCESS Pci;
  EFI_PCI_IO_UNUSED CopyMem;
  EFI_PCI_IO_UNUSED Map;
  EFI_PCI_IO_UNUSED Unmap;
  EFI_PCI_IO_UNUSED AllocateBuffer;
  EFI_PCI_IO_UNUSED FreeBuffer;
  EFI_PCI_IO_UNUSED Flush;
  EFI_PCI_IO_UNUSED GetLocation;
  EFI_PCI_IO_UNUSED Attributes;
  EFI_PCI_IO_UNUSED GetBarAttributes;
  EFI_PCI_IO_UNUSED SetBarAttributes;
  UINT64 RomSize;
  VOID *RomImage;
};
static_assert(sizeof(EFI_PCI_IO_PROTOCOL) == 20 * 8);
