// The hardware seam of the firmware build: port I/O, memory-mapped registers,
// MSRs, CPUID and the time-stamp counter with the processor's own
// instructions. It takes the place of the host build's body of the same
// functions, which goes through a simulated register map.
#include "support/hardware.h"

#include "support/tables.h"

namespace {

EFI_SYSTEM_TABLE *gHardwareST = nullptr;
UINT64 gTscHz = 0;

UINT64 CountTicks() {
  UINT32 low = 0;
  UINT32 high = 0;
  __asm__ volatile("lfence\n\trdtsc" : "=a"(low), "=d"(high));
  return (static_cast<UINT64>(high) << 32) | low;
}

// Ticks per second from CPUID leaf 0x15 (counter to crystal ratio and the
// crystal's frequency) when the processor reports both; 0 otherwise.
UINT64 FrequencyFromCpuid() {
  UINT32 maxLeaf = 0;
  Cpuid(0, 0, &maxLeaf, nullptr, nullptr, nullptr);
  if (maxLeaf < 0x15) return 0;
  UINT32 denominator = 0;
  UINT32 numerator = 0;
  UINT32 crystalHz = 0;
  Cpuid(0x15, 0, &denominator, &numerator, &crystalHz, nullptr);
  if (denominator == 0 || numerator == 0 || crystalHz == 0) return 0;
  return static_cast<UINT64>(crystalHz) * numerator / denominator;
}

// Ticks per second counted across a 10 ms Stall of the boot services.
UINT64 FrequencyFromStall() {
  EFI_SYSTEM_TABLE *st = gHardwareST != nullptr ? gHardwareST : gSupportST;
  if (st == nullptr || st->BootServices == nullptr) return 0;
  constexpr UINTN kMicroseconds = 10000;
  const UINT64 start = CountTicks();
  if (EFI_ERROR(st->BootServices->Stall(kMicroseconds))) return 0;
  const UINT64 ticks = CountTicks() - start;
  return ticks * (1000000 / kMicroseconds);
}

}  // namespace

EFI_STATUS HardwareAccessInit(EFI_SYSTEM_TABLE *SystemTable) {
  if (SystemTable == nullptr || SystemTable->BootServices == nullptr) return EFI_INVALID_PARAMETER;
  gHardwareST = SystemTable;
  return EFI_SUCCESS;
}

// The instructions need no set-up: the hardware is always there.
BOOLEAN HardwareAccessReady() { return TRUE; }

UINT8 IoRead8(UINT16 Port) {
  UINT8 value;
  __asm__ volatile("inb %w1, %b0" : "=a"(value) : "Nd"(Port));
  return value;
}
UINT16 IoRead16(UINT16 Port) {
  UINT16 value;
  __asm__ volatile("inw %w1, %w0" : "=a"(value) : "Nd"(Port));
  return value;
}
UINT32 IoRead32(UINT16 Port) {
  UINT32 value;
  __asm__ volatile("inl %w1, %0" : "=a"(value) : "Nd"(Port));
  return value;
}
VOID IoWrite8(UINT16 Port, UINT8 Value) { __asm__ volatile("outb %b0, %w1" : : "a"(Value), "Nd"(Port)); }
VOID IoWrite16(UINT16 Port, UINT16 Value) { __asm__ volatile("outw %w0, %w1" : : "a"(Value), "Nd"(Port)); }
VOID IoWrite32(UINT16 Port, UINT32 Value) { __asm__ volatile("outl %0, %w1" : : "a"(Value), "Nd"(Port)); }

// Registers are read and written exactly once each, at their own width.
UINT8 MmioRead8(UINT64 Address) { return *reinterpret_cast<volatile UINT8 *>(Address); }
UINT16 MmioRead16(UINT64 Address) { return *reinterpret_cast<volatile UINT16 *>(Address); }
UINT32 MmioRead32(UINT64 Address) { return *reinterpret_cast<volatile UINT32 *>(Address); }
UINT64 MmioRead64(UINT64 Address) { return *reinterpret_cast<volatile UINT64 *>(Address); }
VOID MmioWrite8(UINT64 Address, UINT8 Value) { *reinterpret_cast<volatile UINT8 *>(Address) = Value; }
VOID MmioWrite16(UINT64 Address, UINT16 Value) { *reinterpret_cast<volatile UINT16 *>(Address) = Value; }
VOID MmioWrite32(UINT64 Address, UINT32 Value) { *reinterpret_cast<volatile UINT32 *>(Address) = Value; }
VOID MmioWrite64(UINT64 Address, UINT64 Value) { *reinterpret_cast<volatile UINT64 *>(Address) = Value; }

UINT64 ReadMsr(UINT32 Index) {
  UINT32 low = 0;
  UINT32 high = 0;
  __asm__ volatile("rdmsr" : "=a"(low), "=d"(high) : "c"(Index));
  return (static_cast<UINT64>(high) << 32) | low;
}

VOID WriteMsr(UINT32 Index, UINT64 Value) {
  __asm__ volatile("wrmsr" : : "c"(Index), "a"(static_cast<UINT32>(Value)), "d"(static_cast<UINT32>(Value >> 32)));
}

VOID Cpuid(UINT32 Leaf, UINT32 SubLeaf, UINT32 *Eax, UINT32 *Ebx, UINT32 *Ecx, UINT32 *Edx) {
  UINT32 a, b, c, d;
  __asm__ volatile("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(Leaf), "c"(SubLeaf));
  if (Eax != nullptr) *Eax = a;
  if (Ebx != nullptr) *Ebx = b;
  if (Ecx != nullptr) *Ecx = c;
  if (Edx != nullptr) *Edx = d;
}

UINT64 ReadTimeStampCounter() { return CountTicks(); }

// Measured once, on first use; a failed measurement is tried again next time.
UINT64 TimeStampCounterFrequency() {
  if (gTscHz == 0) gTscHz = FrequencyFromCpuid();
  if (gTscHz == 0) gTscHz = FrequencyFromStall();
  return gTscHz;
}

BOOLEAN ReadRandomNumber(UINT64 *Value) {
  *Value = 0;
  UINT32 ecx = 0;
  Cpuid(1, 0, nullptr, nullptr, &ecx, nullptr);
  if ((ecx & (1U << 30)) == 0) return FALSE;
  for (UINTN Try = 0; Try < 10; ++Try) {
    UINT64 v = 0;
    UINT8 ok = 0;
    __asm__ volatile("rdrand %0\n\tsetc %1" : "=r"(v), "=qm"(ok) : : "cc");
    if (ok != 0) {
      *Value = v;
      return TRUE;
    }
  }
  return FALSE;
}
