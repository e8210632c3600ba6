// HARDWARE_ACCESS_PROTOCOL: the driver's private way to port I/O, memory-mapped
// registers, model-specific registers, CPUID, the time-stamp counter and the
// processor's random-number instruction. The
// driver reaches it only through support/hardware.h; a host platform produces
// it over a simulated register map, while a firmware build of the driver
// executes the instructions itself and never looks the protocol up.
#pragma once

#include "uefi/base.h"

// {1FED17E0-31AA-4C61-AA9C-611B3534FE72}
constexpr EFI_GUID HARDWARE_ACCESS_PROTOCOL_GUID = {
    0x1fed17e0, 0x31aa, 0x4c61, {0xaa, 0x9c, 0x61, 0x1b, 0x35, 0x34, 0xfe, 0x72}};

constexpr UINT32 HARDWARE_ACCESS_PROTOCOL_REVISION = 0x00010001;

// Width of a port or memory access in bytes: 1, 2, 4 (ports) or 1, 2, 4, 8 (memory).
using HARDWARE_ACCESS_WIDTH = UINT8;

struct HARDWARE_ACCESS_PROTOCOL {
  UINT32 Revision;
  // Port I/O; EFI_INVALID_PARAMETER for a width other than 1, 2 or 4.
  EFI_STATUS(EFIAPI *IoRead)(HARDWARE_ACCESS_PROTOCOL *This, HARDWARE_ACCESS_WIDTH Width, UINT16 Port, UINT32 *Value);
  EFI_STATUS(EFIAPI *IoWrite)(HARDWARE_ACCESS_PROTOCOL *This, HARDWARE_ACCESS_WIDTH Width, UINT16 Port, UINT32 Value);
  // Memory-mapped registers at a physical address; widths 1, 2, 4 or 8.
  EFI_STATUS(EFIAPI *MmioRead)(HARDWARE_ACCESS_PROTOCOL *This, HARDWARE_ACCESS_WIDTH Width, UINT64 Address,
                               UINT64 *Value);
  EFI_STATUS(EFIAPI *MmioWrite)(HARDWARE_ACCESS_PROTOCOL *This, HARDWARE_ACCESS_WIDTH Width, UINT64 Address,
                                UINT64 Value);
  EFI_STATUS(EFIAPI *ReadMsr)(HARDWARE_ACCESS_PROTOCOL *This, UINT32 Index, UINT64 *Value);
  EFI_STATUS(EFIAPI *WriteMsr)(HARDWARE_ACCESS_PROTOCOL *This, UINT32 Index, UINT64 Value);
  // CPUID of a leaf and sub-leaf; any of the register pointers may be null.
  EFI_STATUS(EFIAPI *Cpuid)(HARDWARE_ACCESS_PROTOCOL *This, UINT32 Leaf, UINT32 SubLeaf, UINT32 *Eax, UINT32 *Ebx,
                            UINT32 *Ecx, UINT32 *Edx);
  EFI_STATUS(EFIAPI *ReadTimeStampCounter)(HARDWARE_ACCESS_PROTOCOL *This, UINT64 *Value);
  // Ticks of the time-stamp counter per second.
  EFI_STATUS(EFIAPI *TimeStampCounterFrequency)(HARDWARE_ACCESS_PROTOCOL *This, UINT64 *TicksPerSecond);
  // One 64-bit value of the random-number instruction; EFI_NOT_READY when the
  // instruction gives none (as RDRAND clearing the carry flag), EFI_UNSUPPORTED
  // when the processor has none.
  EFI_STATUS(EFIAPI *ReadRandom)(HARDWARE_ACCESS_PROTOCOL *This, UINT64 *Value);
};
