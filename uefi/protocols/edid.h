// EDID Active protocol: the EDID block of the monitor a graphics output drives.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID EFI_EDID_ACTIVE_PROTOCOL_GUID = {0xbd8c1056, 0x9f36, 0x44ec, {0x92, 0xa8, 0xa6, 0x33, 0x7f, 0x81, 0x79, 0x86}};

struct EFI_EDID_ACTIVE_PROTOCOL {
  UINT32 SizeOfEdid;
  UINT8 *Edid;
};
static_assert(sizeof(EFI_EDID_ACTIVE_PROTOCOL) == 16);
