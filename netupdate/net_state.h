// The state the network update client shares with the internet update page:
// the client handle, the protocols as opened on it and the addresses of the
// connection; and the look-up of the service bindings the clients use.
#pragma once

#include "interfaces/driver/network_clients.h"
#include "uefi/base.h"

struct NetClientState {
  // The handle the five protocols are installed on (made by the first
  // installation).
  EFI_HANDLE ClientHandle;
  // The protocols as opened on the client handle.
  ZorvDnsProtocol *Dns;
  ZorvHttpProtocol *Http;
  ZorvPppoeProtocol *Pppoe;
  ZorvCableProtocol *Cable;
  ZorvDownloadProtocol *Download;
  // The addresses handed to the DNS and HTTP clients, and the one resolved
  // for the update host.
  EFI_IPv4_ADDRESS DnsServer;
  EFI_IPv4_ADDRESS StationAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  EFI_IPv4_ADDRESS RemoteAddress;
};

extern NetClientState gNetClientState;

// Handles of the service binding Guid (LocateHandleBuffer by protocol); on
// failure Trace (one %r) goes to the debug trace. The caller frees *Handles.
EFI_STATUS NetLocateServiceHandles(const EFI_GUID &Guid, const CHAR8 *Trace, UINTN *HandleCount, EFI_HANDLE **Handles);

// An IPv4 address as a number, most significant part first (for traces).
inline UINT32 NetAddressValue(const EFI_IPv4_ADDRESS &A) {
  return static_cast<UINT32>(A.Addr[0]) << 24 | static_cast<UINT32>(A.Addr[1]) << 16 | static_cast<UINT32>(A.Addr[2]) << 8 | A.Addr[3];
}
