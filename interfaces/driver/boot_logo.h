// The boot-logo protocol: its one member tells the boot graphics table that
// the logo is no longer on the screen.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID BOOT_LOGO_PROTOCOL_GUID = {0x73905351, 0xeb4d, 0x4637, {0xa8, 0x3b, 0xd1, 0xbf, 0x6c, 0x1c, 0x48, 0xeb}};

struct BOOT_LOGO_PROTOCOL {
  EFI_STATUS(EFIAPI *InvalidateBootLogo)();
};
static_assert(sizeof(BOOT_LOGO_PROTOCOL) == 8);
