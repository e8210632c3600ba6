// Checks of the firmware images' own runtime and of the hardware seam on a
// real machine: the memory routines against a byte-by-byte reference, the
// stack probe under a large frame, global constructors, aligned and failing
// allocations, and the seam's instructions against registers whose values the
// emulated board fixes; then the C library (libc.cpp) and the driver's
// libraries (libraries.cpp). Each failed check prints "SELFTEST: FAIL ...";
// the last line says how many checks ran and how many failed.
#include <stddef.h>
#include <stdint.h>

#include <new>

#include "firmware/runtime/runtime.h"
#include "firmware/selftest/selftest.h"
#include "support/hardware.h"
#include "support/tables.h"

extern "C" {
void *memcpy(void *, const void *, size_t);
void *memmove(void *, const void *, size_t);
void *memset(void *, int, size_t);
int memcmp(const void *, const void *, size_t);
}

namespace {

UINT32 gChecks = 0;
UINT32 gFailures = 0;

void Say(const CHAR16 *Format, ...) {
  va_list args;
  va_start(args, Format);
  WriteConsoleLine(u"SELFTEST: ", Format, args);
  va_end(args);
}

void Check(bool ok, const CHAR16 *what, UINT64 detail = 0) { SelfTestCheck(ok, what, detail); }

// Calls through a pointer the compiler cannot see through, so the routines
// under test are really called rather than expanded inline.
template <typename F>
F Opaque(F f) {
  __asm__("" : "+r"(f));
  return f;
}

// A filled pattern with guard bytes around the area under test.
constexpr UINTN kArea = 96;
void Pattern(UINT8 *p, UINTN n, UINT8 seed) {
  for (UINTN i = 0; i < n; ++i) p[i] = static_cast<UINT8>(seed + i * 7);
}

void CheckMemmove() {
  auto move = Opaque(&memmove);
  for (UINTN length = 0; length <= 40; ++length) {
    for (INTN shift = -9; shift <= 9; ++shift) {
      for (UINTN base = 16; base < 24; ++base) {
        UINT8 actual[kArea];
        UINT8 expected[kArea];
        Pattern(actual, kArea, 1);
        Pattern(expected, kArea, 1);
        UINT8 copy[kArea];
        for (UINTN i = 0; i < length; ++i) copy[i] = expected[base + i];
        for (UINTN i = 0; i < length; ++i) expected[base + shift + i] = copy[i];
        move(actual + base + shift, actual + base, length);
        bool same = true;
        for (UINTN i = 0; i < kArea; ++i) same = same && actual[i] == expected[i];
        if (!same) {
          Check(false, u"memmove of overlapping areas", (length << 16) | static_cast<UINT16>(shift));
          return;
        }
      }
    }
  }
  Check(true, u"memmove");
}

void CheckCopyAndFill() {
  auto copy = Opaque(&memcpy);
  auto fill = Opaque(&memset);
  for (UINTN offset = 0; offset < 9; ++offset) {
    for (UINTN length = 0; length <= 33; ++length) {
      alignas(8) UINT8 source[kArea];
      alignas(8) UINT8 target[kArea];
      Pattern(source, kArea, 3);
      Pattern(target, kArea, 200);
      copy(target + 8 + offset, source + 8 + offset, length);
      bool ok = true;
      for (UINTN i = 0; i < kArea; ++i) {
        const bool inside = i >= 8 + offset && i < 8 + offset + length;
        const UINT8 want = inside ? source[i] : static_cast<UINT8>(200 + i * 7);
        ok = ok && target[i] == want;
      }
      fill(target + 8 + offset, 0xA5, length);
      for (UINTN i = 0; i < kArea; ++i) {
        const bool inside = i >= 8 + offset && i < 8 + offset + length;
        if (inside) ok = ok && target[i] == 0xA5;
      }
      if (!ok) {
        Check(false, u"memcpy or memset", (offset << 16) | length);
        return;
      }
    }
  }
  Check(true, u"memcpy and memset");
  auto compare = Opaque(&memcmp);
  const UINT8 a[4] = {1, 2, 0x80, 4};
  const UINT8 b[4] = {1, 2, 0x7F, 4};
  Check(compare(a, b, 4) > 0 && compare(b, a, 4) < 0 && compare(a, a, 4) == 0 && compare(a, b, 2) == 0,
        u"memcmp orders bytes as unsigned");
}

// A frame of several pages, written at both ends: the stack probe runs first.
__attribute__((noinline)) UINT32 LargeFrame(UINT32 seed) {
  UINT8 frame[48 * 1024];
  frame[0] = static_cast<UINT8>(seed);
  frame[sizeof frame - 1] = static_cast<UINT8>(seed + 1);
  for (UINTN i = 4096; i < sizeof frame; i += 4096) frame[i] = static_cast<UINT8>(i >> 12);
  // The frame escapes, so it stays whole.
  __asm__ volatile("" : : "r"(frame) : "memory");
  return frame[0] + frame[sizeof frame - 1] + frame[8192];
}

// Set by a global object's constructor, which only the image entry runs.
UINT32 gConstructed = 0;
struct Marker {
  Marker() { gConstructed = 0x5EED; }
};
Marker gMarker;

struct alignas(64) Wide {
  UINT8 bytes[64];
};

void CheckAllocation() {
  Wide *wide = new (std::nothrow) Wide;
  Check(wide != nullptr && (reinterpret_cast<UINTN>(wide) & 63) == 0, u"new of a 64-byte aligned type", reinterpret_cast<UINTN>(wide));
  delete wide;
  UINT8 *many = new (std::nothrow) UINT8[100];
  Check(many != nullptr, u"new of an array");
  delete[] many;
  // More than the machine has: the nothrow form reports it with null.
  UINT8 *huge = new (std::nothrow) UINT8[static_cast<size_t>(1) << 40];
  Check(huge == nullptr, u"nothrow new beyond the pool gives null");
  delete[] huge;
}

void CheckHardware() {
  const EFI_STATUS init = HardwareAccessInit(gSupportST);
  Check(init == EFI_SUCCESS && HardwareAccessReady() == TRUE, u"hardware seam ready");
  // PCI configuration mechanism 1: bus 0, device 0 is the board's host bridge.
  IoWrite32(0xCF8, 0x80000000);
  const UINT32 id = IoRead32(0xCF8 + 4);
  Check((id & 0xFFFF) == 0x8086 && (id >> 16) == 0x29C0, u"port I/O reads the host bridge's id", id);
  IoWrite8(0x70, 0x8F);  // CMOS index with NMI masked: the write goes out and the index reads back
  UINT32 eax = 0, ebx = 0, ecx = 0, edx = 0;
  Cpuid(0, 0, &eax, &ebx, &ecx, &edx);
  Check(eax >= 1 && ebx != 0, u"CPUID leaf 0 names a vendor", eax);
  Cpuid(1, 0, nullptr, nullptr, nullptr, &edx);
  Check((edx & (1u << 9)) != 0, u"CPUID leaf 1 reports the local APIC", edx);
  const UINT64 apicBase = ReadMsr(0x1B);
  Check((apicBase & (1u << 11)) != 0 && (apicBase & ~0xFFFULL) == 0xFEE00000ULL, u"the APIC base MSR", apicBase);
  const UINT32 version = MmioRead32(0xFEE00030);
  Check(version != 0xFFFFFFFF && (version & 0xFF) != 0, u"MMIO reads the local APIC version", version);
  // The task-priority register holds what is written to its writable bits.
  const UINT32 tpr = MmioRead32(0xFEE00080);
  MmioWrite32(0xFEE00080, 0x20);
  const UINT32 written = MmioRead32(0xFEE00080) & 0xFF;
  MmioWrite32(0xFEE00080, tpr);
  Check(written == 0x20, u"MMIO writes the APIC task priority", written);
  const UINT64 t0 = ReadTimeStampCounter();
  const EFI_STATUS stalled = gSupportBS->Stall(1000);
  const UINT64 t1 = ReadTimeStampCounter();
  Check(stalled == EFI_SUCCESS && t1 > t0, u"the time-stamp counter advances", t1 - t0);
  const UINT64 hz = TimeStampCounterFrequency();
  Check(hz >= 10000000ULL, u"the time-stamp counter frequency is measured", hz);
}

}  // namespace

void SelfTestCheck(bool ok, const CHAR16 *what, UINT64 detail) {
  ++gChecks;
  if (ok) return;
  ++gFailures;
  Say(u"FAIL %s (%lx)", what, detail);
}

extern "C" EFI_STATUS EFIAPI SelfTestMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  if (SystemTable == nullptr) return EFI_INVALID_PARAMETER;
  SupportLibraryInit(ImageHandle, SystemTable);
  RunGlobalConstructors();
  Say(u"start");
  Check(gConstructed == 0x5EED, u"global constructors ran", gConstructed);
  CheckMemmove();
  CheckCopyAndFill();
  Check(LargeFrame(5) == 5 + 6 + 2, u"a frame larger than a page");
  CheckAllocation();
  CheckHardware();
  CheckCLibrary();
  CheckLibraries();
  Say(u"%d checks, %d failed", static_cast<INT32>(gChecks), static_cast<INT32>(gFailures));
  SystemTable->RuntimeServices->ResetSystem(EfiResetShutdown, gFailures == 0 ? EFI_SUCCESS : EFI_ABORTED, 0, nullptr);
  return EFI_SUCCESS;
}
