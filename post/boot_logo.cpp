#include "post/boot_logo.h"

BOOT_LOGO_PROTOCOL BootLogoProtocol = {InvalidateBootLogo};

// No boot graphics table has been published, so none claims the logo.
EFI_STATUS EFIAPI InvalidateBootLogo() { return EFI_SUCCESS; }
