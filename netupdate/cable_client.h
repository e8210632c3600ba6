// The cable client: an IPv4 address, mask and default router for one adapter
// through the platform's DHCP4 driver.
#pragma once

#include "interfaces/driver/network_clients.h"

// The seconds of the real-time clock that may change while the DHCP exchange
// runs before Cable_Init gives up (about eleven seconds).
constexpr UINT32 CABLE_WAIT_SECOND_CHANGES = 10;

// Runs DHCP on Controller's DHCP4 service through a child of its own, and on
// success fills *Config with the lease: station address, subnet mask and one
// new default route through the router. The child never outlives the call.
// A completion that leaves the client anything but bound is a failure
// (EFI_NO_RESPONSE) with *Config untouched; no completion within the wait is
// EFI_TIMEOUT.
EFI_STATUS EFIAPI Cable_Init(ZorvCableProtocol *This, EFI_HANDLE Controller, EFI_IP4_IPCONFIG_DATA *Config);
