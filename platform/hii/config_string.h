// The configuration-string codec of the host HII: <ConfigHdr> (GUID=, NAME=,
// PATH=), block elements (OFFSET=, WIDTH=, VALUE=), ALTCFG sections and the
// split of multi-config strings. Hex digits are read in either case and
// written in lower case; a VALUE is the block's bytes as one little-endian
// number written most significant byte first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uefi/base.h"

namespace host::cfg {

struct Header {
  EFI_GUID guid{};
  std::u16string name;
  std::vector<uint8_t> path;  // the device path's bytes as written
};

// Parses "GUID=<32 hex>&NAME=<4n hex>&PATH=<2n hex>" at text[pos]; sets *end
// to the index after the PATH digits. False on a syntax error.
bool ParseHeader(std::u16string_view text, size_t pos, Header *out, size_t *end);
std::u16string FormatHeader(const EFI_GUID &guid, std::u16string_view name, const uint8_t *path, size_t path_size);

// A number in lower-case hex without leading zeros ("0" for zero).
std::u16string HexNumber(uint64_t value);
// The digits of a VALUE field for width bytes.
std::u16string EncodeValue(const uint8_t *bytes, size_t width);
// Reads a VALUE field into width bytes (fewer digits fill the high bytes
// with zeros); false for a non-hex digit or more digits than the width holds.
bool DecodeValue(std::u16string_view digits, size_t width, uint8_t *out);

// Where each <ConfigRequest>/<ConfigResp> of a multi-config string starts
// (0 and the character after each '&' that begins "&GUID=").
std::vector<size_t> ConfigStarts(std::u16string_view text);
// The end of the config that starts at `start` (the next "&GUID=" or the end).
size_t ConfigEnd(std::u16string_view text, size_t start);

// One OFFSET/WIDTH (and for responses VALUE) element.
struct Block {
  uint64_t offset = 0;
  uint64_t width = 0;
  // Responses only: the VALUE's bytes, low byte first, at most `width`; the
  // block's bytes past them are zero (see WriteBlock).
  std::vector<uint8_t> bytes;
  size_t at = 0;  // index of the element's first character (its '&', or 'O' at the string start)
  size_t end = 0;  // index after the element
};

// Writes a response element's width bytes at dest (the VALUE, then zeros).
void WriteBlock(const Block &b, uint8_t *dest);

// The most bytes a response may describe when the block it goes to has no
// fixed size (ConfigToBlock asked for the size it needs).
inline constexpr uint64_t kMaxResponseBlockBytes = uint64_t(1) << 24;

// The elements of one config, starting at text[pos] (after a header, or at
// the string start for a bare element list). Stops at the end or at "&GUID=".
// An element that reaches past `limit` (OFFSET + WIDTH) is refused. On a
// syntax error or a refused element returns false and sets *error to the
// index of the '&' that began the bad element (or pos).
bool ParseBlocks(std::u16string_view text, size_t pos, bool with_values, uint64_t limit, std::vector<Block> *blocks, size_t *stop,
                 size_t *error);

// BlockToConfig on one request: the request's header and elements with each
// element's VALUE from the block. *progress as the protocol reports it.
EFI_STATUS RequestToConfig(std::u16string_view request, const uint8_t *block, size_t block_size, std::u16string *out, size_t *progress);

// ConfigToBlock on one response: the blocks it writes and the size they need.
// An element that reaches past `limit` is EFI_INVALID_PARAMETER.
EFI_STATUS ParseResponse(std::u16string_view response, uint64_t limit, std::vector<Block> *blocks, uint64_t *needed, size_t *progress);

// The "&ALTCFG=xxxx" id that follows a header ending at `pos`, if any; *end
// is set past it.
std::optional<uint16_t> AltCfgAt(std::u16string_view text, size_t pos, size_t *end);

}  // namespace host::cfg
