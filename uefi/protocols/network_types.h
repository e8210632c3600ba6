// Address types shared by the network protocols.
#pragma once

#include "uefi/base.h"

struct EFI_IPv4_ADDRESS {
  UINT8 Addr[4];
};

struct EFI_IPv6_ADDRESS {
  UINT8 Addr[16];
};

union EFI_IP_ADDRESS {
  UINT32 Addr[4];
  EFI_IPv4_ADDRESS v4;
  EFI_IPv6_ADDRESS v6;
};

struct EFI_MAC_ADDRESS {
  UINT8 Addr[32];
};

static_assert(sizeof(EFI_IPv4_ADDRESS) == 4);
static_assert(sizeof(EFI_IP_ADDRESS) == 16);
static_assert(sizeof(EFI_MAC_ADDRESS) == 32);
