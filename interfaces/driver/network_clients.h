// The network update client's protocols: five tables installed together on
// one client handle (cable, PPPoE, DNS, HTTP and download clients), and the
// PPPoE session record published for the platform's network stack.
#pragma once

#include "uefi/base.h"
#include "uefi/protocols/ip4.h"
#include "uefi/protocols/network_types.h"

constexpr EFI_GUID ZORV_CABLE_PROTOCOL_GUID = {0xad5308bb, 0x8507, 0x4a42, {0xa9, 0x17, 0x45, 0x37, 0x0e, 0xdb, 0xcf, 0xfb}};
constexpr EFI_GUID ZORV_PPPOE_PROTOCOL_GUID = {0x22f737c9, 0xf55b, 0x4daf, {0xac, 0x4e, 0xd7, 0x5e, 0xb6, 0x0f, 0xe6, 0x5a}};
constexpr EFI_GUID ZORV_DNS_PROTOCOL_GUID = {0x523e5d4f, 0x0eea, 0x44e3, {0x95, 0x13, 0xd1, 0x5b, 0x92, 0xd2, 0x0f, 0x96}};
constexpr EFI_GUID ZORV_HTTP_PROTOCOL_GUID = {0x91b026b9, 0x6411, 0x4e82, {0x84, 0x26, 0x3a, 0xb1, 0x7c, 0x27, 0xfc, 0x56}};
constexpr EFI_GUID ZORV_DOWNLOAD_PROTOCOL_GUID = {0xf43b7ac1, 0xf230, 0x4037, {0xb2, 0x08, 0x09, 0x5d, 0x64, 0x85, 0x8c, 0xb6}};
constexpr EFI_GUID ZORV_PPPOE_DATA_GUID = {0xa9ed37bf, 0x4a20, 0x469b, {0x86, 0xc2, 0xb9, 0x0f, 0xb6, 0xf3, 0xf7, 0xf4}};

// The sessions and contexts the members hand around; their contents are the
// clients' own.
struct DnsSession;
struct HttpSession;
struct PppoeContext;
struct PppoeConfigData;

struct ZorvCableProtocol;
struct ZorvPppoeProtocol;
struct ZorvDnsProtocol;
struct ZorvHttpProtocol;
struct ZorvDownloadProtocol;

struct ZorvCableProtocol {
  EFI_HANDLE ImageHandle;
  EFI_STATUS(EFIAPI *DeviceHandle)(ZorvCableProtocol *This, UINTN *HandleCount, EFI_HANDLE **Handles);
  EFI_STATUS(EFIAPI *Start)(ZorvCableProtocol *This, EFI_HANDLE Controller, EFI_IP4_IPCONFIG_DATA *Config);
  EFI_STATUS(EFIAPI *Stop)(ZorvCableProtocol *This);
};

struct ZorvPppoeProtocol {
  EFI_HANDLE ImageHandle;
  EFI_HANDLE ControllerHandle;
  EFI_STATUS(EFIAPI *DeviceHandle)(ZorvPppoeProtocol *This, UINTN *HandleCount, EFI_HANDLE **Handles);
  EFI_STATUS(EFIAPI *PPPOEInit)(ZorvPppoeProtocol *This, EFI_HANDLE Controller, PppoeContext **Context, PppoeConfigData *Config);
  EFI_STATUS(EFIAPI *Discovery)(ZorvPppoeProtocol *This, PppoeContext *Context);
  EFI_STATUS(EFIAPI *Session)(ZorvPppoeProtocol *This, PppoeContext *Context, EFI_IPv4_ADDRESS *LocalAddress,
                              EFI_IPv4_ADDRESS *DnsServer);
  EFI_STATUS(EFIAPI *Stop)(ZorvPppoeProtocol *This, PppoeContext *Context);
};

struct ZorvDnsProtocol {
  EFI_HANDLE ImageHandle;
  EFI_HANDLE ControllerHandle;
  EFI_STATUS(EFIAPI *DNSDeviceHandle)(ZorvDnsProtocol *This, UINTN *HandleCount, EFI_HANDLE **Handles);
  EFI_STATUS(EFIAPI *DNSInit)(ZorvDnsProtocol *This, DnsSession **Session, EFI_IPv4_ADDRESS *SubnetMask);
  EFI_STATUS(EFIAPI *DNSConnect)(ZorvDnsProtocol *This, EFI_HANDLE Device, EFI_IP4_IPCONFIG_DATA *Config, DnsSession *Session);
  EFI_STATUS(EFIAPI *GetIPbyName)(ZorvDnsProtocol *This, DnsSession *Session, CHAR8 *HostName);
  EFI_STATUS(EFIAPI *GetIdxIPbyName)(ZorvDnsProtocol *This, DnsSession *Session);
};

struct ZorvHttpProtocol {
  EFI_HANDLE ImageHandle;
  EFI_HANDLE ControllerHandle;
  HttpSession *Session;
  EFI_STATUS(EFIAPI *DeviceHandle)(ZorvHttpProtocol *This, UINTN *HandleCount, EFI_HANDLE **Handles);
  EFI_STATUS(EFIAPI *StrToIp)(CHAR16 *Text, EFI_IPv4_ADDRESS *Address);
  EFI_STATUS(EFIAPI *HTTPInit)(ZorvHttpProtocol *This, HttpSession **Session, EFI_IPv4_ADDRESS *StationAddress,
                               EFI_IPv4_ADDRESS *SubnetMask);
  EFI_STATUS(EFIAPI *HTTPConnect)(ZorvHttpProtocol *This, EFI_HANDLE Device, EFI_IP4_IPCONFIG_DATA *Config, HttpSession *Session);
  EFI_STATUS(EFIAPI *GET_Idx)(ZorvHttpProtocol *This, HttpSession *Session, CHAR8 *Host, CHAR8 *Path);
  VOID *Reserved;
  EFI_STATUS(EFIAPI *Disconnect)(ZorvHttpProtocol *This, HttpSession *Session);
  CHAR16 *FileName;
};

struct ZorvDownloadProtocol {
  HttpSession *Session;
  EFI_STATUS(EFIAPI *Download_File)(ZorvDownloadProtocol *This, CHAR8 *Host, CHAR8 *Path, BOOLEAN Unzip, BOOLEAN CopyToUsb,
                                    VOID **Image, UINT64 *ImageSize);
  EFI_STATUS(EFIAPI *GetProgress)(ZorvDownloadProtocol *This, UINT64 *ContentLength, UINT64 *Received);
};

// The PPPoE session record (22 bytes, packed): what the platform's stack puts
// in front of the IP packets it sends inside the session.
#pragma pack(push, 1)
struct ZorvPppoeData {
  UINT8 Enabled;
  UINT8 ClientAddress[6];
  UINT8 ServerAddress[6];
  UINT8 Reserved;
  UINT16 EtherType;    // 0x8864, little-endian
  UINT8 VersionType;   // 0x11
  UINT8 Code;          // 0
  UINT8 SessionId[2];  // network byte order, as in the PADS
  UINT16 PppProtocol;  // 0x0021, little-endian
};
#pragma pack(pop)
static_assert(sizeof(ZorvPppoeData) == 22);
