// Text conversions the host platform and its tools share: UCS-2 <-> UTF-8,
// GUIDs in registry form and bytes as hex digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uefi/base.h"

namespace host {

// UCS-2 (or UTF-16) to UTF-8. Surrogate pairs combine; a lone surrogate
// becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// UTF-8 to UCS-2. Malformed sequences and characters outside the basic plane
// become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);

// A null-terminated CHAR16 string of driver memory; null gives an empty string.
std::u16string FromChar16(const CHAR16 *text);

// "8BE4DF61-93CA-11D2-AA0D-00E098032B8C".
std::string GuidToString(const EFI_GUID &guid);
// Accepts the registry form in either case, optionally within braces.
std::optional<EFI_GUID> ParseGuid(std::string_view text);

// Upper-case hex digit pairs, no separators.
std::string HexEncode(const uint8_t *data, size_t size);
inline std::string HexEncode(const std::vector<uint8_t> &data) { return HexEncode(data.data(), data.size()); }
// Pairs of hex digits in either case; nullopt for an odd count or a non-digit.
std::optional<std::vector<uint8_t>> HexDecode(std::string_view text);

}  // namespace host
