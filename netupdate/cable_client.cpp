#include "netupdate/cable_client.h"

#include "support/debug_trace.h"
#include "support/pool.h"
#include "support/tables.h"
#include "uefi/protocols/dhcp4.h"
#include "uefi/system_table.h"

namespace {

// The completion notify of the DHCP start: sets the done byte.
VOID EFIAPI Cable_Dhcp4Notify(EFI_EVENT Event, VOID *Context) { *static_cast<volatile UINT8 *>(Context) = 1; }

VOID TraceAddress(const EFI_IPv4_ADDRESS &A) { DebugPrint(0, "    %d.%d.%d.%d\n", A.Addr[0], A.Addr[1], A.Addr[2], A.Addr[3]); }

// Destroys the DHCP child through the service binding, opened again.
VOID DestroyDhcpChild(EFI_HANDLE ImageHandle, EFI_HANDLE Controller, EFI_HANDLE Child) {
  VOID *binding = nullptr;
  EFI_STATUS status = gSupportBS->OpenProtocol(Controller, &EFI_DHCP4_SERVICE_BINDING_PROTOCOL_GUID, &binding, ImageHandle,
                                               Controller, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  if (EFI_ERROR(status) || binding == nullptr) {
    TraceFailure("Cable_Init: DHCP4 service binding", EFI_ERROR(status) ? status : EFI_NOT_FOUND);
    return;
  }
  auto *sb = static_cast<EFI_SERVICE_BINDING_PROTOCOL *>(binding);
  TraceFailure("Cable_Init: DestroyChild", sb->DestroyChild(sb, Child));
}

// Waits for the done byte while the clock's seconds change at most
// CABLE_WAIT_SECOND_CHANGES times, stalling half a second between looks.
EFI_STATUS WaitForDone(volatile UINT8 *Done) {
  EFI_TIME now{};
  EFI_STATUS status = gSupportRT->GetTime(&now, nullptr);
  if (EFI_ERROR(status)) return TracedStatus("Cable_Init: GetTime", status);
  UINT8 seen = now.Second;
  UINT32 changes = 0;
  while (TRUE) {
    if (*Done != 0) return EFI_SUCCESS;
    status = gSupportRT->GetTime(&now, nullptr);
    if (EFI_ERROR(status)) return TracedStatus("Cable_Init: GetTime", status);
    if (now.Second != seen) {
      seen = now.Second;
      if (++changes > CABLE_WAIT_SECOND_CHANGES) return EFI_TIMEOUT;
    }
    // A stall that fails only shortens the wait; the clock still bounds it.
    (VOID)gSupportBS->Stall(500000);
  }
}

// Steps 4 to 8 on an opened DHCP4 child: the exchange unless the adapter is
// already bound, then the lease into *Config.
EFI_STATUS RunDhcp(EFI_DHCP4_PROTOCOL *Dhcp, EFI_EVENT *DoneEvent, EFI_IP4_IPCONFIG_DATA *Config) {
  EFI_DHCP4_MODE_DATA mode{};
  EFI_STATUS status = Dhcp->GetModeData(Dhcp, &mode);
  if (EFI_ERROR(status)) return TracedStatus("Cable_Init: GetModeData", status);
  if (mode.State == Dhcp4Bound) {
    DebugPrint(0, "Cable_Init DHCP already complete!\n");
  } else {
    // Parameter request list: subnet mask, router, domain name server.
    static UINT8 request[] = {55, 3, 1, 3, 6};
    EFI_DHCP4_PACKET_OPTION *options[] = {reinterpret_cast<EFI_DHCP4_PACKET_OPTION *>(request)};
    EFI_DHCP4_CONFIG_DATA config = mode.ConfigData;
    config.OptionCount = 1;
    config.OptionList = options;
    status = Dhcp->Configure(Dhcp, &config);
    if (EFI_ERROR(status)) {
      DebugPrint(0, "Cable_Init DHCP configurature fail -%r!\n", status);
      return status;
    }
    static volatile UINT8 done;
    status = gSupportBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, Cable_Dhcp4Notify, const_cast<UINT8 *>(&done), DoneEvent);
    if (EFI_ERROR(status)) {
      *DoneEvent = nullptr;
      DebugPrint(0, "Cable_Init create event fail -%r!\n", status);
      return status;
    }
    done = 0;
    status = Dhcp->Start(Dhcp, *DoneEvent);
    if (EFI_ERROR(status)) {
      DebugPrint(0, "Cable_Init start fail -%r!\n", status);
      return status;
    }
    status = WaitForDone(&done);
    if (EFI_ERROR(status)) {
      DebugPrint(0, "Cable_Init timeout fail -%r!\n", status);
      return status;
    }
    status = Dhcp->GetModeData(Dhcp, &mode);
    if (EFI_ERROR(status)) return TracedStatus("Cable_Init: GetModeData", status);
  }
  if (mode.State != Dhcp4Bound) {
    // The exchange ended without a lease (declined, refused or given up).
    DebugPrint(0, "Cable_Init DHCP not bound, state %d!\n", static_cast<UINT32>(mode.State));
    return EFI_NO_RESPONSE;
  }
  auto *route = static_cast<EFI_IP4_ROUTE_TABLE *>(AllocZeroPool(sizeof(EFI_IP4_ROUTE_TABLE)));
  if (route == nullptr) return TracedStatus("Cable_Init: route", EFI_OUT_OF_RESOURCES);
  route->GatewayAddress = mode.RouterAddress;
  Config->StationAddress = mode.ClientAddress;
  Config->SubnetMask = mode.SubnetMask;
  Config->RouteTableSize = 1;
  Config->RouteTable = route;
  DebugPrint(0, "Cable_Init start success:\n");
  TraceAddress(mode.ClientAddress);
  TraceAddress(mode.SubnetMask);
  TraceAddress(mode.RouterAddress);
  return EFI_SUCCESS;
}

}  // namespace

EFI_STATUS EFIAPI Cable_Init(ZorvCableProtocol *This, EFI_HANDLE Controller, EFI_IP4_IPCONFIG_DATA *Config) {
  if (This == nullptr || Controller == nullptr || Config == nullptr) {
    DebugPrint(0, "Cable_Init invalid parameters!\n");
    return EFI_INVALID_PARAMETER;
  }
  EFI_HANDLE image = This->ImageHandle;
  VOID *binding = nullptr;
  EFI_STATUS status = gSupportBS->OpenProtocol(Controller, &EFI_DHCP4_SERVICE_BINDING_PROTOCOL_GUID, &binding, image,
                                               Controller, EFI_OPEN_PROTOCOL_GET_PROTOCOL);
  EFI_HANDLE child = nullptr;
  if (!EFI_ERROR(status) && binding == nullptr) status = EFI_LOAD_ERROR;
  if (!EFI_ERROR(status)) {
    auto *sb = static_cast<EFI_SERVICE_BINDING_PROTOCOL *>(binding);
    status = sb->CreateChild(sb, &child);
    if (!EFI_ERROR(status) && child == nullptr) status = EFI_LOAD_ERROR;
  }
  if (EFI_ERROR(status)) {
    DebugPrint(0, "Cable_Init create service child fail -%r!\n", status);
    return status;
  }

  VOID *found = nullptr;
  status = gSupportBS->OpenProtocol(child, &EFI_DHCP4_PROTOCOL_GUID, &found, image, child, EFI_OPEN_PROTOCOL_BY_DRIVER);
  // Held open by this image already: the interface comes with the answer.
  if (status == EFI_ALREADY_STARTED && found != nullptr) status = EFI_SUCCESS;
  if (!EFI_ERROR(status) && found == nullptr) status = EFI_LOAD_ERROR;
  if (EFI_ERROR(status)) {
    DebugPrint(0, "Cable_Init open protocol fail -%r!\n", status);
    DestroyDhcpChild(image, Controller, child);
    return status;
  }

  EFI_EVENT doneEvent = nullptr;
  status = RunDhcp(static_cast<EFI_DHCP4_PROTOCOL *>(found), &doneEvent, Config);

  if (doneEvent != nullptr) TraceFailure("Cable_Init: CloseEvent", gSupportBS->CloseEvent(doneEvent));
  TraceFailure("Cable_Init: CloseProtocol", gSupportBS->CloseProtocol(child, &EFI_DHCP4_PROTOCOL_GUID, image, child));
  DestroyDhcpChild(image, Controller, child);
  return status;
}
