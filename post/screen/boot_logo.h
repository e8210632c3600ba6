// The boot-logo protocol: its one member tells the boot graphics table that
// the logo is no longer on the screen.
#pragma once

#include "interfaces/driver/boot_logo.h"

extern BOOT_LOGO_PROTOCOL BootLogoProtocol;

// Clears the displayed flag of the boot graphics table; EFI_SUCCESS.
EFI_STATUS EFIAPI InvalidateBootLogo();
