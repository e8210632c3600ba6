// The HTTP client and the download client: GET requests over one TCP4
// connection to port 80 of the update host, the update index fetched and
// parsed, and the image archive downloaded (with a progress count), unpacked
// and copied to the USB drives.
#pragma once

#include "interfaces/driver/network_clients.h"
#include "netupdate/http_session.h"

// How long a connect, a transmit, a receive or a close may take before the
// client gives up, in 100 ns units (20 seconds; the connect's own time-out,
// ConnectionTimeout, is 15).
constexpr UINT64 HTTP_WAIT_TIME = 200000000;
// The most one receive of a body takes at once (it goes straight into the
// body's buffer).
constexpr UINT32 HTTP_MAX_RECEIVE_PIECE = 1u << 20;

// Reads a dotted IPv4 address from Text (leading tabs, line feeds, carriage
// returns and blanks skipped; four decimal numbers below 256 separated by
// '.'; the end or a blank after the fourth) into *Address, most significant
// part first. Any other text leaves *Address untouched. Always EFI_SUCCESS.
EFI_STATUS EFIAPI HTTP_StrToIp(CHAR16 *Text, EFI_IPv4_ADDRESS *Address);

// Makes a session for the station address and mask (the protocol's handles
// copied into it); EFI_OUT_OF_RESOURCES when memory runs out.
EFI_STATUS EFIAPI HTTPInit(ZorvHttpProtocol *This, HttpSession **Session, EFI_IPv4_ADDRESS *StationAddress,
                           EFI_IPv4_ADDRESS *SubnetMask);
// Opens the session's TCP4 connection on Device's TCP4 service to port 80 of
// gNetClientState.RemoteAddress, adding Config's gateway routes when Config is
// given. EFI_ABORTED when Device is null; the connect token's status, or
// EFI_TIMEOUT when it did not complete within HTTP_WAIT_TIME.
EFI_STATUS EFIAPI HTTPConnect(ZorvHttpProtocol *This, EFI_HANDLE Device, EFI_IP4_IPCONFIG_DATA *Config, HttpSession *Session);
// Fetches the index at Path from Host and parses it into the session.
EFI_STATUS EFIAPI GET_Idx(ZorvHttpProtocol *This, HttpSession *Session, CHAR8 *Host, CHAR8 *Path);
// Closes the connection and destroys its TCP4 child.
EFI_STATUS EFIAPI HTTP_Disconnect(ZorvHttpProtocol *This, HttpSession *Session);

// Downloads Path from Host into the session's archive; with Unzip unpacks it
// (*Image and *ImageSize then name the session's image); with CopyToUsb
// copies the image (or, without Unzip, the archive) to every USB drive.
EFI_STATUS EFIAPI Download_File(ZorvDownloadProtocol *This, CHAR8 *Host, CHAR8 *Path, BOOLEAN Unzip, BOOLEAN CopyToUsb, VOID **Image,
                                UINT64 *ImageSize);
// The body length announced by the running receive and the bytes of it
// received so far; both 0 when no receive runs.
EFI_STATUS EFIAPI GetDownloadProgress(ZorvDownloadProtocol *This, UINT64 *ContentLength, UINT64 *Received);

// One GET of Path from Host over the session's connection: *Body gets a new
// pool buffer (the caller's) of the body with a zero byte after it, *Size
// its length. A connection that the server ended while it was kept open is
// opened again once. EFI_INVALID_PARAMETER for a path or host that the
// request cannot carry; EFI_HTTP_ERROR for a status other than 200 (the
// session keeps the code); EFI_BAD_BUFFER_SIZE for a body larger than
// HTTP_MAX_BODY_SIZE; EFI_PROTOCOL_ERROR for a malformed response or one
// whose length is not known; EFI_CONNECTION_FIN when the server ended the
// connection before the body was complete; EFI_TIMEOUT after a wait of
// HTTP_WAIT_TIME.
EFI_STATUS HttpGet(HttpSession *Session, const CHAR8 *Host, const CHAR8 *Path, UINT8 **Body, UINTN *Size);
