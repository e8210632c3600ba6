// DNS messages of the DNS client: the A query it sends and the checks of the
// reply it takes an address from. Both work on plain byte buffers, so that
// nothing here depends on the transport.
#pragma once

#include "uefi/base.h"
#include "uefi/protocols/network_types.h"

// The query buffer and the longest label the builder takes.
constexpr UINTN DNS_QUERY_BUFFER_SIZE = 128;
constexpr UINTN DNS_MAX_LABEL_LENGTH = 31;
constexpr UINTN DNS_HEADER_SIZE = 12;

// Builds a standard recursive A/IN query for HostName (dot-separated labels)
// with the identifier Id into Buffer (BufferSize bytes). *Length gets the
// message's length. EFI_INVALID_PARAMETER for an empty name, an empty label or
// one longer than DNS_MAX_LABEL_LENGTH; EFI_BUFFER_TOO_SMALL when the query
// does not fit.
EFI_STATUS DnsBuildQuery(UINT16 Id, const CHAR8 *HostName, UINT8 *Buffer, UINTN BufferSize, UINTN *Length);

// Why a reply gave no address.
enum DNS_REPLY_RESULT : UINT32 {
  DnsReplyAddress,        // an A record of class IN was found
  DnsReplyWrongId,        // the identifier is not the query's
  DnsReplyNotAnswer,      // not a response (QR clear) or recursion not available
  DnsReplyWrongQuestion,  // the question count or the question is not the query's
  DnsReplyMalformed,      // a length, a count or a name runs past the datagram
  DnsReplyNoAddress,      // well formed, but no A record of class IN
};

// Checks Reply (ReplyLength bytes as received) against the query it answers
// (Query, QueryLength bytes as built by DnsBuildQuery) and takes the first A
// record of class IN into *Address. Every count, length and name (with its
// compression pointers, which must point backwards) is checked against the
// datagram; *Address is written only for DnsReplyAddress.
DNS_REPLY_RESULT DnsCheckReply(const UINT8 *Reply, UINTN ReplyLength, const UINT8 *Query, UINTN QueryLength,
                               EFI_IPv4_ADDRESS *Address);
