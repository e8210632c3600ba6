// The network update client's protocol instances and their installation.
#pragma once

#include "interfaces/driver/network_clients.h"
#include "netupdate/net_state.h"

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
