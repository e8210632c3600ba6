// The HTTP client's session: one TCP4 connection to port 80 of the update
// host, the index parsed from it and the archive and image downloaded over
// it. Made by HTTPInit and kept for the life of the driver.
#pragma once

#include "uefi/base.h"
#include "uefi/protocols/ip4.h"
#include "uefi/protocols/service_binding.h"
#include "uefi/protocols/tcp4.h"

struct IndexEntry;

constexpr UINT16 HTTP_SERVER_PORT = 80;
// The receive buffer of the connection, for response heads and chunked bodies.
constexpr UINTN HTTP_RECEIVE_BUFFER_SIZE = 4096;
// The largest response body and unpacked image taken: the largest image the
// board's flash takes. A response announcing more is refused before anything
// of its body is stored.
constexpr UINT64 HTTP_MAX_BODY_SIZE = 32ull << 20;
// The routes of the connection's configuration kept for a reconnection.
constexpr UINTN HTTP_MAX_ROUTES = 8;
// The name of a downloaded member (UCS-2, with the null).
constexpr UINTN HTTP_FILE_NAME_CHARS = 128;

// The TCP transport of a session.
struct Tcp4pack {
  EFI_SERVICE_BINDING_PROTOCOL *TcpSb;
  EFI_HANDLE TcpInstanceHandle;
  EFI_TCP4_PROTOCOL *Tcp4;
  EFI_TCP4_CONNECTION_TOKEN ConnectToken;
  EFI_TCP4_IO_TOKEN TransmitToken;
  EFI_TCP4_TRANSMIT_DATA TxData;
  EFI_TCP4_IO_TOKEN ReceiveToken;
  EFI_TCP4_RECEIVE_DATA RxData;
  EFI_TCP4_CLOSE_TOKEN CloseToken;
  UINT8 RxBuffer[HTTP_RECEIVE_BUFFER_SIZE + 1];
  EFI_IPv4_ADDRESS StationAddress;
  EFI_IPv4_ADDRESS SubnetMask;
  volatile BOOLEAN ConnectFlag;
  volatile BOOLEAN TxFlag;
  volatile BOOLEAN RxFlag;
  volatile BOOLEAN CloseFlag;
  UINT16 RemotePort;
  // The device handle of HTTPConnect, on which the TCP4 service binding is.
  EFI_HANDLE DeviceHandle;
};

struct HttpSession {
  // The unpacked image and the downloaded archive (the session's).
  VOID *Rom;
  UINT64 RomSize;
  VOID *zipRom;
  UINT64 zipRomSize;
  // The archive member's name, as written to the USB drives.
  CHAR16 outFileName[HTTP_FILE_NAME_CHARS];
  Tcp4pack *Pack;
  EFI_HANDLE ImageHandle;
  EFI_HANDLE ControllerHandle;
  // The parsed index: the number of entries read, and the entries (the
  // first holds the offer).
  UINTN IndexCount;
  IndexEntry *IdexDataptr;
  EFI_TCP4_CONFIG_DATA TcpConfig;
  EFI_TCP4_OPTION TcpOption;
  // The gateway routes of the connection's configuration.
  EFI_IP4_ROUTE_TABLE Routes[HTTP_MAX_ROUTES];
  UINT32 RouteCount;
  // The connection is not known to be ready for a request (a transfer broke
  // off, or the server ended it): the next request opens it again first.
  BOOLEAN Reconnect;
  // The status code of the last response (0 when none came).
  UINT32 LastStatusCode;
};
