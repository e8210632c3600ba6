// The driver's only way to the hardware it touches directly: port I/O,
// memory-mapped registers, MSRs, CPUID, the time-stamp counter and the
// random-number instruction.
//
// HardwareAccessInit is called once at the driver's entry. On the host it
// looks up HARDWARE_ACCESS_PROTOCOL through the boot services and every access
// goes through it; before a successful init (or without the protocol) reads
// return all ones, as from an absent device, MSRs, CPUID and the counter read
// 0, and writes go nowhere. A firmware build replaces the bodies in
// support/hardware.cpp with the instructions.
#pragma once

#include "uefi/system_table.h"

EFI_STATUS HardwareAccessInit(EFI_SYSTEM_TABLE *SystemTable);
// Whether the accesses reach hardware (the protocol was found).
BOOLEAN HardwareAccessReady();

UINT8 IoRead8(UINT16 Port);
UINT16 IoRead16(UINT16 Port);
UINT32 IoRead32(UINT16 Port);
VOID IoWrite8(UINT16 Port, UINT8 Value);
VOID IoWrite16(UINT16 Port, UINT16 Value);
VOID IoWrite32(UINT16 Port, UINT32 Value);

UINT8 MmioRead8(UINT64 Address);
UINT16 MmioRead16(UINT64 Address);
UINT32 MmioRead32(UINT64 Address);
UINT64 MmioRead64(UINT64 Address);
VOID MmioWrite8(UINT64 Address, UINT8 Value);
VOID MmioWrite16(UINT64 Address, UINT16 Value);
VOID MmioWrite32(UINT64 Address, UINT32 Value);
VOID MmioWrite64(UINT64 Address, UINT64 Value);

UINT64 ReadMsr(UINT32 Index);
VOID WriteMsr(UINT32 Index, UINT64 Value);

// CPUID of Leaf and SubLeaf; null register pointers are skipped.
VOID Cpuid(UINT32 Leaf, UINT32 SubLeaf, UINT32 *Eax, UINT32 *Ebx, UINT32 *Ecx, UINT32 *Edx);

UINT64 ReadTimeStampCounter();
// Ticks of the time-stamp counter per second (0 when unknown).
UINT64 TimeStampCounterFrequency();

// One value of the processor's random-number instruction (RDRAND, tried a few
// times as the processor's guide advises). FALSE when the processor has none
// or it gives none; *Value is then 0.
BOOLEAN ReadRandomNumber(UINT64 *Value);
