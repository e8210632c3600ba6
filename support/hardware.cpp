// Host build of the hardware seam: every access goes through
// HARDWARE_ACCESS_PROTOCOL. This file is the one place a firmware build
// changes (in, out, rdmsr, wrmsr, cpuid, rdtsc and volatile memory accesses).
#include "support/hardware.h"

#include "interfaces/driver/hardware_access.h"

namespace {

HARDWARE_ACCESS_PROTOCOL *gHardware = nullptr;

// One read or write through a member of the protocol; a read that cannot
// reach the hardware gives Absent.
template <class Fn, class Address, class Value>
Value ReadThrough(Fn HARDWARE_ACCESS_PROTOCOL::*Member, HARDWARE_ACCESS_WIDTH Width, Address Where, Value Absent) {
  Value Result = Absent;
  if (gHardware == nullptr || EFI_ERROR((gHardware->*Member)(gHardware, Width, Where, &Result))) return Absent;
  return Result;
}

template <class Fn, class Address, class Value>
VOID WriteThrough(Fn HARDWARE_ACCESS_PROTOCOL::*Member, HARDWARE_ACCESS_WIDTH Width, Address Where, Value Data) {
  // A write that cannot reach the hardware is lost, as on a bus without the
  // device; the callers' writes return nothing.
  if (gHardware != nullptr) (VOID)(gHardware->*Member)(gHardware, Width, Where, Data);
}

UINT32 PortRead(HARDWARE_ACCESS_WIDTH Width, UINT16 Port, UINT32 Absent) {
  return ReadThrough(&HARDWARE_ACCESS_PROTOCOL::IoRead, Width, Port, Absent);
}
VOID PortWrite(HARDWARE_ACCESS_WIDTH Width, UINT16 Port, UINT32 Value) {
  WriteThrough(&HARDWARE_ACCESS_PROTOCOL::IoWrite, Width, Port, Value);
}
UINT64 MemoryRead(HARDWARE_ACCESS_WIDTH Width, UINT64 Address, UINT64 Absent) {
  return ReadThrough(&HARDWARE_ACCESS_PROTOCOL::MmioRead, Width, Address, Absent);
}
VOID MemoryWrite(HARDWARE_ACCESS_WIDTH Width, UINT64 Address, UINT64 Value) {
  WriteThrough(&HARDWARE_ACCESS_PROTOCOL::MmioWrite, Width, Address, Value);
}

}  // namespace

EFI_STATUS HardwareAccessInit(EFI_SYSTEM_TABLE *SystemTable) {
  gHardware = nullptr;
  if (SystemTable == nullptr || SystemTable->BootServices == nullptr) return EFI_INVALID_PARAMETER;
  VOID *Interface = nullptr;
  EFI_STATUS Status = SystemTable->BootServices->LocateProtocol(&HARDWARE_ACCESS_PROTOCOL_GUID, nullptr, &Interface);
  if (EFI_ERROR(Status)) return Status;
  if (Interface == nullptr) return EFI_NOT_FOUND;
  gHardware = static_cast<HARDWARE_ACCESS_PROTOCOL *>(Interface);
  return EFI_SUCCESS;
}

BOOLEAN HardwareAccessReady() { return gHardware != nullptr ? TRUE : FALSE; }

UINT8 IoRead8(UINT16 Port) { return static_cast<UINT8>(PortRead(1, Port, 0xFF)); }
UINT16 IoRead16(UINT16 Port) { return static_cast<UINT16>(PortRead(2, Port, 0xFFFF)); }
UINT32 IoRead32(UINT16 Port) { return PortRead(4, Port, 0xFFFFFFFF); }
VOID IoWrite8(UINT16 Port, UINT8 Value) { PortWrite(1, Port, Value); }
VOID IoWrite16(UINT16 Port, UINT16 Value) { PortWrite(2, Port, Value); }
VOID IoWrite32(UINT16 Port, UINT32 Value) { PortWrite(4, Port, Value); }

UINT8 MmioRead8(UINT64 Address) { return static_cast<UINT8>(MemoryRead(1, Address, 0xFF)); }
UINT16 MmioRead16(UINT64 Address) { return static_cast<UINT16>(MemoryRead(2, Address, 0xFFFF)); }
UINT32 MmioRead32(UINT64 Address) { return static_cast<UINT32>(MemoryRead(4, Address, 0xFFFFFFFF)); }
UINT64 MmioRead64(UINT64 Address) { return MemoryRead(8, Address, ~0ULL); }
VOID MmioWrite8(UINT64 Address, UINT8 Value) { MemoryWrite(1, Address, Value); }
VOID MmioWrite16(UINT64 Address, UINT16 Value) { MemoryWrite(2, Address, Value); }
VOID MmioWrite32(UINT64 Address, UINT32 Value) { MemoryWrite(4, Address, Value); }
VOID MmioWrite64(UINT64 Address, UINT64 Value) { MemoryWrite(8, Address, Value); }

UINT64 ReadMsr(UINT32 Index) {
  UINT64 Value = 0;
  if (gHardware == nullptr || EFI_ERROR(gHardware->ReadMsr(gHardware, Index, &Value))) return 0;
  return Value;
}

VOID WriteMsr(UINT32 Index, UINT64 Value) {
  // As a port or memory write: lost when the hardware cannot take it.
  if (gHardware != nullptr) (VOID)gHardware->WriteMsr(gHardware, Index, Value);
}

VOID Cpuid(UINT32 Leaf, UINT32 SubLeaf, UINT32 *Eax, UINT32 *Ebx, UINT32 *Ecx, UINT32 *Edx) {
  UINT32 Regs[4] = {0, 0, 0, 0};
  if (gHardware != nullptr && EFI_ERROR(gHardware->Cpuid(gHardware, Leaf, SubLeaf, &Regs[0], &Regs[1], &Regs[2], &Regs[3]))) {
    Regs[0] = Regs[1] = Regs[2] = Regs[3] = 0;
  }
  if (Eax != nullptr) *Eax = Regs[0];
  if (Ebx != nullptr) *Ebx = Regs[1];
  if (Ecx != nullptr) *Ecx = Regs[2];
  if (Edx != nullptr) *Edx = Regs[3];
}

UINT64 ReadTimeStampCounter() {
  UINT64 Value = 0;
  if (gHardware == nullptr || EFI_ERROR(gHardware->ReadTimeStampCounter(gHardware, &Value))) return 0;
  return Value;
}

UINT64 TimeStampCounterFrequency() {
  UINT64 Hz = 0;
  if (gHardware == nullptr || EFI_ERROR(gHardware->TimeStampCounterFrequency(gHardware, &Hz))) return 0;
  return Hz;
}

BOOLEAN ReadRandomNumber(UINT64 *Value) {
  *Value = 0;
  // The protocol's earlier revision has no such member.
  if (gHardware == nullptr || gHardware->Revision < 0x00010001 || gHardware->ReadRandom == nullptr) return FALSE;
  for (UINTN Try = 0; Try < 10; ++Try) {
    EFI_STATUS Status = gHardware->ReadRandom(gHardware, Value);
    if (!EFI_ERROR(Status)) return TRUE;
    if (Status != EFI_NOT_READY) break;
  }
  *Value = 0;
  return FALSE;
}
