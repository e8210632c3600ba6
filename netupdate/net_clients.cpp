#include "netupdate/net_clients.h"

#include "netupdate/cable_client.h"
#include "netupdate/dns_client.h"
#include "netupdate/pppoe.h"
#include "support/debug_trace.h"
#include "support/tables.h"
#include "uefi/protocols/dhcp4.h"
#include "uefi/protocols/managed_network.h"
#include "uefi/protocols/tcp4.h"
#include "uefi/protocols/udp4.h"
#include "uefi/system_table.h"

namespace {

EFI_STATUS EFIAPI CableDeviceHandle(ZorvCableProtocol *This, UINTN *HandleCount, EFI_HANDLE **Handles) {
  return NetLocateServiceHandles(EFI_DHCP4_SERVICE_BINDING_PROTOCOL_GUID, "Locate Handle Buffer support Ip4 Config2 = %r\n",
                                 HandleCount, Handles);
}

EFI_STATUS EFIAPI CableStop(ZorvCableProtocol *This) { return EFI_SUCCESS; }

EFI_STATUS EFIAPI PppoeDeviceHandle(ZorvPppoeProtocol *This, UINTN *HandleCount, EFI_HANDLE **Handles) {
  return NetLocateServiceHandles(EFI_MANAGED_NETWORK_SERVICE_BINDING_PROTOCOL_GUID, "Error: Locate Handle Buffer = %r\n",
                                 HandleCount, Handles);
}

// The HTTP and download clients' members that are not built yet.

EFI_STATUS EFIAPI HttpDeviceHandle(ZorvHttpProtocol *This, UINTN *HandleCount, EFI_HANDLE **Handles) {
  return NetLocateServiceHandles(EFI_TCP4_SERVICE_BINDING_PROTOCOL_GUID, "Locate Handle Buffer = %r\n", HandleCount, Handles);
}
EFI_STATUS EFIAPI HttpStrToIpUnsupported(CHAR16 *, EFI_IPv4_ADDRESS *) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI HttpInitUnsupported(ZorvHttpProtocol *, HttpSession **, EFI_IPv4_ADDRESS *, EFI_IPv4_ADDRESS *) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI HttpConnectUnsupported(ZorvHttpProtocol *, EFI_HANDLE, EFI_IP4_IPCONFIG_DATA *, HttpSession *) {
  return EFI_UNSUPPORTED;
}
EFI_STATUS EFIAPI HttpGetIdxUnsupported(ZorvHttpProtocol *, HttpSession *, CHAR8 *, CHAR8 *) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI HttpDisconnectUnsupported(ZorvHttpProtocol *, HttpSession *) { return EFI_UNSUPPORTED; }

EFI_STATUS EFIAPI DownloadFileUnsupported(ZorvDownloadProtocol *, CHAR8 *, CHAR8 *, BOOLEAN, BOOLEAN, VOID **, UINT64 *) {
  return EFI_UNSUPPORTED;
}

// No receive runs until the download is built: both counters are 0.
EFI_STATUS EFIAPI DownloadGetProgress(ZorvDownloadProtocol *This, UINT64 *ContentLength, UINT64 *Received) {
  if (ContentLength != nullptr) *ContentLength = 0;
  if (Received != nullptr) *Received = 0;
  return EFI_SUCCESS;
}

CHAR16 gDownloadFileName[] = u"\\Download.zip";

// Opens Guid on the client handle by driver. This image holding it open
// already (a repeated installation) answers EFI_ALREADY_STARTED with the
// interface, which is the interface wanted.
template <typename T>
EFI_STATUS OpenClient(EFI_HANDLE ImageHandle, const EFI_GUID &Guid, T **Interface) {
  VOID *found = nullptr;
  EFI_STATUS status = gSupportBS->OpenProtocol(gNetClientState.ClientHandle, &Guid, &found, ImageHandle,
                                               gNetClientState.ClientHandle, EFI_OPEN_PROTOCOL_BY_DRIVER);
  if (status == EFI_ALREADY_STARTED && found != nullptr) status = EFI_SUCCESS;
  if (EFI_ERROR(status)) return TracedStatus("InstallNetworkClients: OpenProtocol", status);
  *Interface = static_cast<T *>(found);
  return EFI_SUCCESS;
}

}  // namespace

ZorvCableProtocol gZorvCable = {nullptr, CableDeviceHandle, Cable_Init, CableStop};
ZorvPppoeProtocol gZorvPppoe = {nullptr, nullptr, PppoeDeviceHandle, PPPOEInit, PPPOE_Discovery, PPPOE_Session, PPPOE_Stop};
ZorvDnsProtocol gZorvDns = {nullptr, nullptr, DNSDeviceHandle, DNSInit, DNSConnect, DNS_GetIPbyName, DNS_GetIdxIPbyName};
ZorvHttpProtocol gZorvHttp = {nullptr,
                              nullptr,
                              nullptr,
                              HttpDeviceHandle,
                              HttpStrToIpUnsupported,
                              HttpInitUnsupported,
                              HttpConnectUnsupported,
                              HttpGetIdxUnsupported,
                              nullptr,
                              HttpDisconnectUnsupported,
                              gDownloadFileName};
ZorvDownloadProtocol gZorvDownload = {nullptr, DownloadFileUnsupported, DownloadGetProgress};

EFI_STATUS InstallNetworkClients(EFI_HANDLE ImageHandle) {
  EFI_STATUS status = gSupportBS->InstallMultipleProtocolInterfaces(
      &gNetClientState.ClientHandle, &ZORV_DNS_PROTOCOL_GUID, &gZorvDns, &ZORV_HTTP_PROTOCOL_GUID, &gZorvHttp,
      &ZORV_PPPOE_PROTOCOL_GUID, &gZorvPppoe, &ZORV_CABLE_PROTOCOL_GUID, &gZorvCable, &ZORV_DOWNLOAD_PROTOCOL_GUID,
      &gZorvDownload, nullptr);
  // A repeated installation on the same handle fails and leaves the first in
  // place; without a handle nothing was installed at all.
  if (EFI_ERROR(status) && gNetClientState.ClientHandle == nullptr)
    return TracedStatus("InstallNetworkClients: InstallMultipleProtocolInterfaces", status);
  gZorvDns.ImageHandle = ImageHandle;
  gZorvDns.ControllerHandle = gNetClientState.ClientHandle;
  gZorvHttp.ImageHandle = ImageHandle;
  gZorvHttp.ControllerHandle = gNetClientState.ClientHandle;
  gZorvPppoe.ImageHandle = ImageHandle;
  gZorvPppoe.ControllerHandle = gNetClientState.ClientHandle;
  gZorvCable.ImageHandle = ImageHandle;
  status = OpenClient(ImageHandle, ZORV_DNS_PROTOCOL_GUID, &gNetClientState.Dns);
  if (!EFI_ERROR(status)) status = OpenClient(ImageHandle, ZORV_HTTP_PROTOCOL_GUID, &gNetClientState.Http);
  if (!EFI_ERROR(status)) status = OpenClient(ImageHandle, ZORV_PPPOE_PROTOCOL_GUID, &gNetClientState.Pppoe);
  if (!EFI_ERROR(status)) status = OpenClient(ImageHandle, ZORV_CABLE_PROTOCOL_GUID, &gNetClientState.Cable);
  if (!EFI_ERROR(status)) status = OpenClient(ImageHandle, ZORV_DOWNLOAD_PROTOCOL_GUID, &gNetClientState.Download);
  return status;
}
