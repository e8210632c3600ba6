// The network update client's protocol instances, the state it shares with
// the internet update page (the client handle, the opened protocols and the
// addresses of the connection), and their installation.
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

extern ZorvCableProtocol gZorvCable;
extern ZorvPppoeProtocol gZorvPppoe;
extern ZorvDnsProtocol gZorvDns;
extern ZorvHttpProtocol gZorvHttp;
extern ZorvDownloadProtocol gZorvDownload;

// Installs the five protocols on the client handle (one call, in the order
// DNS, HTTP, PPPoE, cable, download), fills their handle slots with
// ImageHandle and the client handle, and opens each by driver into
// gNetClientState. Runs before every connection attempt: a repeated
// installation leaves the first in place, and a protocol this image already
// holds open is taken as opened.
EFI_STATUS InstallNetworkClients(EFI_HANDLE ImageHandle);

// Handles of the service binding Guid (LocateHandleBuffer by protocol); on
// failure Trace (one %r) goes to the debug trace. The caller frees *Handles.
EFI_STATUS NetLocateServiceHandles(const EFI_GUID &Guid, const CHAR8 *Trace, UINTN *HandleCount, EFI_HANDLE **Handles);
