#include "post/screen/boot_logo.h"

#include "post/screen/boot_graphics.h"

BOOT_LOGO_PROTOCOL BootLogoProtocol = {InvalidateBootLogo};

EFI_STATUS EFIAPI InvalidateBootLogo() {
  ClearBgrtDisplayed();
  return EFI_SUCCESS;
}
