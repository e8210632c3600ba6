// Built with the driver's flags: no exceptions, no RTTI, unwind tables.
#include "driver_frames.h"

namespace driver_frames {

// Supplies entry points that the image tests start as if they were loaded drivers. An entry point
// receives just a handle and the system table, so the globals carry everything else: tests read
// gLastImage and gFramesLeft afterwards, and must set gChildPath before StartChild runs.
EFI_DEVICE_PATH_PROTOCOL *gChildPath = nullptr;
EFI_HANDLE gLastImage = nullptr;
int gFramesLeft = 0;

namespace {

__attribute__((noinline)) EFI_STATUS Level(EFI_HANDLE image, EFI_SYSTEM_TABLE *st, int depth) {
  if (depth == 0) {
    CHAR16 *data = nullptr;
    // Eight bytes hold three CHAR16 letters and the terminator, the same size that is passed to
    // Exit.
    st->BootServices->AllocatePool(EfiBootServicesData, 8, reinterpret_cast<VOID **>(&data));
    data[0] = u'b';
    data[1] = u'y';
    data[2] = u'e';
    data[3] = 0;
    return st->BootServices->Exit(image, EFI_ABORTED, 8, data);
  }
  EFI_STATUS s = Level(image, st, depth - 1);
  // Reached when the deeper call returns, so an Exit that unwinds properly leaves the count at 0.
  ++gFramesLeft;
  return s;
}

}  // namespace

EFI_STATUS EFIAPI ExitDeep(EFI_HANDLE image, EFI_SYSTEM_TABLE *st) {
  gLastImage = image;
  Level(image, st, 3);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI ReturnCode(EFI_HANDLE image, EFI_SYSTEM_TABLE *) {
  gLastImage = image;
  return static_cast<EFI_STATUS>(0x1234);
}

EFI_STATUS EFIAPI StartChild(EFI_HANDLE image, EFI_SYSTEM_TABLE *st) {
  EFI_HANDLE child = nullptr;
  EFI_STATUS s = st->BootServices->LoadImage(FALSE, image, gChildPath, nullptr, 0, &child);
  if (s != EFI_SUCCESS) return s;
  UINTN size = 0;
  CHAR16 *data = nullptr;
  s = st->BootServices->StartImage(child, &size, &data);
  if (data != nullptr) st->BootServices->FreePool(data);
  // A child that exits with EFI_ABORTED makes this EFI_ABORTED + 1, which StartImage alone would
  // not give.
  return static_cast<EFI_STATUS>(s + 1);
}

}  // namespace driver_frames
