// The image entry of the firmware build. The firmware calls it once after
// loading the image; it sets up the support library's table pointers (so that
// constructors of global objects can already reach pool), runs those
// constructors and hands over to the driver's own image entry.
#include "support/tables.h"

// The driver's image entry (library constructors, the engine's start-up).
EFI_STATUS EFIAPI SetupDriverEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

namespace {

using Constructor = void (*)();

// The compiler puts a pointer to each translation unit's initialiser into
// .CRT$XCU; the linker sorts the .CRT$XC* sections by name, so these two
// bracket every such pointer of the image.
__attribute__((section(".CRT$XCA"), used)) const Constructor kConstructorsBegin = nullptr;
__attribute__((section(".CRT$XCZ"), used)) const Constructor kConstructorsEnd = nullptr;

// Runs the constructors of the image's global objects, in link order.
void RunGlobalConstructors() {
  // Read the bounds through an opaque pointer so that the compiler cannot
  // assume the two separate objects have nothing between them.
  const Constructor *begin = &kConstructorsBegin;
  const Constructor *end = &kConstructorsEnd;
  __asm__("" : "+r"(begin), "+r"(end));
  for (const Constructor *c = begin + 1; c < end; ++c)
    if (*c != nullptr) (*c)();
}

}  // namespace

extern "C" EFI_STATUS EFIAPI FirmwareImageEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  if (SystemTable == nullptr) return EFI_INVALID_PARAMETER;
  SupportLibraryInit(ImageHandle, SystemTable);
  RunGlobalConstructors();
  return SetupDriverEntry(ImageHandle, SystemTable);
}
