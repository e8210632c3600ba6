// The DNS client: one A query over a UDP4 child of the platform's network
// stack, the address found going into the client state's resolved address.
#pragma once

#include "interfaces/driver/network_clients.h"
#include "uefi/protocols/service_binding.h"
#include "uefi/protocols/udp4.h"

constexpr UINT16 DNS_SERVER_PORT = 53;
constexpr UINTN DNS_FRAGMENT_BUFFER_SIZE = 512;
// How long a transmit or a receive may take, in 100 ns units (10 seconds).
constexpr UINT64 DNS_WAIT_TIME = 100000000;

// The UDP transport of one session.
struct Udp4pack {
  EFI_SERVICE_BINDING_PROTOCOL *UdpSb;
  EFI_HANDLE UdpInstanceHandle;
  EFI_UDP4_PROTOCOL *Udp4;
  EFI_UDP4_COMPLETION_TOKEN TxToken;
  EFI_UDP4_COMPLETION_TOKEN RxToken;
  EFI_UDP4_SESSION_DATA *Udp4SessionData;
  EFI_UDP4_TRANSMIT_DATA TxData;
  UINT8 *FragmentBuffer;
  UINT32 FragmentLength;
  EFI_IPv4_ADDRESS StationAddress;
  EFI_IPv4_ADDRESS DnsServer;
  EFI_IPv4_ADDRESS SubnetMask;
  volatile BOOLEAN TxFlag;
  volatile BOOLEAN RxFlag;
  UINT16 RemotePort;
  // The device handle of DNSConnect, on which the UDP4 service binding is.
  EFI_HANDLE DeviceHandle;
};

struct DnsSession {
  Udp4pack *Pack;
  EFI_HANDLE ImageHandle;
  EFI_HANDLE ControllerHandle;
  UINT16 QueryId;
};

EFI_STATUS EFIAPI DNSDeviceHandle(ZorvDnsProtocol *This, UINTN *HandleCount, EFI_HANDLE **Handles);
EFI_STATUS EFIAPI DNSInit(ZorvDnsProtocol *This, DnsSession **Session, EFI_IPv4_ADDRESS *SubnetMask);
EFI_STATUS EFIAPI DNSConnect(ZorvDnsProtocol *This, EFI_HANDLE Device, EFI_IP4_IPCONFIG_DATA *Config, DnsSession *Session);
// Resolve HostName (or the built-in update host): EFI_SUCCESS with the
// address in gNetClientState.RemoteAddress; a transport failure's status
// (EFI_TIMEOUT after DNS_WAIT_TIME); EFI_PROTOCOL_ERROR for a reply that is
// not the answer to the query or runs past its datagram; EFI_NOT_FOUND for an
// answer without an address.
EFI_STATUS EFIAPI DNS_GetIPbyName(ZorvDnsProtocol *This, DnsSession *Session, CHAR8 *HostName);
EFI_STATUS EFIAPI DNS_GetIdxIPbyName(ZorvDnsProtocol *This, DnsSession *Session);

// 32 random bits from the platform's RNG protocol (query identifiers, magic
// numbers); its status when there is no generator or it gives none.
EFI_STATUS GetRandomId(UINT32 *Id);
