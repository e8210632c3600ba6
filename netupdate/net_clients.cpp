#include "netupdate/net_clients.h"

#include "netupdate/cable_client.h"
#include "netupdate/dns_client.h"
#include "netupdate/http_client.h"
#include "netupdate/pppoe.h"
#include "netupdate/unzip.h"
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

EFI_STATUS EFIAPI HttpDeviceHandle(ZorvHttpProtocol *This, UINTN *HandleCount, EFI_HANDLE **Handles) {
  return NetLocateServiceHandles(EFI_TCP4_SERVICE_BINDING_PROTOCOL_GUID, "Locate Handle Buffer = %r\n", HandleCount, Handles);
}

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
                              HTTP_StrToIp,
                              HTTPInit,
                              HTTPConnect,
                              GET_Idx,
                              nullptr,
                              HTTP_Disconnect,
                              gDownloadFileName};
ZorvDownloadProtocol gZorvDownload = {nullptr, Download_File, GetDownloadProgress};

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
