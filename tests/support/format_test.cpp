// The UCS-2 formatter: conversions, widths and fill, size limits and cuts,
// status names and the number and width helpers.
#include <gtest/gtest.h>

#include <climits>
#include <cstdarg>
#include <memory>
#include <string>

#include "test_firmware.h"
#include "support/format.h"

using supporttest::Narrow;

namespace {

// Drives the formatter through tables of cases, each naming what is formatted and the exact text
// expected. Fmt runs one format into its own heap buffer and returns the text with the reported
// count, and Check compares both with the wanted string. The rows are therefore evaluated while a
// table is being built, before Check sees any of them. The later tests call the lower-level
// helpers directly: status names, reversed digits and width parsing, where the returned pointers
// matter as much as the values.
struct Formatted {
  std::u16string text;
  UINTN count;
};

// Formats into a heap buffer of exactly Size characters (256 for size 0), so
// that a write past the limit is an AddressSanitizer error.
Formatted Fmt(UINTN size, const CHAR16 *format, ...) {
  // Size 0 is handed to the formatter unchanged and sets no limit there, so 256 characters is
  // simply the room that every unlimited row, with its null, has to fit in.
  const UINTN room = size == 0 ? 256 : size;
  std::unique_ptr<CHAR16[]> buffer(new CHAR16[room]);
  // The non-zero filler exposes a missing terminator: the string built below would run on through
  // the '#' characters instead of ending at memory that happened to be zero.
  for (UINTN i = 0; i < room; ++i) buffer[i] = u'#';
  va_list args;
  va_start(args, format);
  UINTN count = FormatTextV(buffer.get(), size, format, args);
  va_end(args);
  // The text is copied up to the first null before the buffer is released. The count is kept
  // beside it rather than derived from it, so that Check can compare the two.
  return {std::u16string(buffer.get()), count};
}

// Rows of a case table: what was formatted and what must come out.
struct Row {
  const char *what;
  Formatted got;
  std::u16string want;
};

void Check(const Row *rows, size_t n) {
  for (size_t i = 0; i < n; ++i) {
    EXPECT_EQ(Narrow(rows[i].got.text), Narrow(rows[i].want)) << rows[i].what;
    // The count leaves out the null and describes the cut text, not the full length as snprintf
    // would: "ABCDEFG" at size 5 gives "ABCD" and 4, not 7.
    EXPECT_EQ(rows[i].got.count, rows[i].want.size()) << rows[i].what << ": the count is what was written";
  }
}

// Data4 prints as two groups, the first two bytes and then the other six. Its 0x0d and 0x00 bytes
// also show that each byte keeps two digits: aa0d-00e098032b8c.
constexpr EFI_GUID kGuid = {0x8be4df61, 0x93ca, 0x11d2, {0xaa, 0x0d, 0x00, 0xe0, 0x98, 0x03, 0x2b, 0x8c}};
// The post manager's protocol GUID.
constexpr EFI_GUID kPostManager = {0x8a91b1e1, 0x56c7, 0x4adc, {0xab, 0xeb, 0x1c, 0x2c, 0xa1, 0x72, 0x9e, 0xff}};

}  // namespace

// Some rows depend on how arguments are consumed. In "%q%d" the unknown letter takes none, so the
// 7 still reaches %d and the result is "q7". For %c, 0x10041 is cut to 0x0041, which is 'A'. %p
// prints uppercase hex digits without a prefix.
TEST(FormatText, Conversions) {
  const Row rows[] = {
      {"plain text", Fmt(0, u"Boot order"), u"Boot order"},
      {"%s", Fmt(0, u"[%s]", u"Setup"), u"[Setup]"},
      {"%S", Fmt(0, u"[%S]", "ascii"), u"[ascii]"},
      {"%a", Fmt(0, u"%a%a", "1.", "23"), u"1.23"},
      {"%a keeps high bytes as characters", Fmt(0, u"%a", "\xE9"), u"\u00E9"},
      {"%c", Fmt(0, u"%c%c", u'O', 'K'), u"OK"},
      {"%c uses the low 16 bits", Fmt(0, u"%c", 0x10041), u"A"},
      {"%d", Fmt(0, u"%d", -5), u"-5"},
      {"%i", Fmt(0, u"%i", 123), u"123"},
      {"%d of the smallest int", Fmt(0, u"%d", INT_MIN), u"-2147483648"},
      {"%ld of the smallest INT64", Fmt(0, u"%ld", static_cast<INT64>(INT64_MIN)), u"-9223372036854775808"},
      {"%x", Fmt(0, u"%x", 0xBEEFu), u"beef"},
      {"%X", Fmt(0, u"%X", 0xBEEFu), u"BEEF"},
      {"%x of all bits", Fmt(0, u"%x", 0xFFFFFFFFu), u"ffffffff"},
      {"%x of -1 as a 32-bit value", Fmt(0, u"%x", -1), u"ffffffff"},
      {"%lx of 2^32", Fmt(0, u"%lx", static_cast<UINT64>(1) << 32), u"100000000"},
      {"%lX of a 64-bit value", Fmt(0, u"%lX", static_cast<UINT64>(0xFEDCBA9876543210ULL)), u"FEDCBA9876543210"},
      {"%p", Fmt(0, u"%p", static_cast<UINT64>(0xABC0000000ULL)), u"ABC0000000"},
      {"%x of zero", Fmt(0, u"%x", 0u), u"0"},
      {"%g", Fmt(0, u"%g", &kGuid), u"8be4df61-93ca-11d2-aa0d-00e098032b8c"},
      {"%G", Fmt(0, u"%G", &kGuid), u"8BE4DF61-93CA-11D2-AA0D-00E098032B8C"},
      {"%g of the post manager", Fmt(0, u"%g", &kPostManager), u"8a91b1e1-56c7-4adc-abeb-1c2ca1729eff"},
      {"%G of the post manager", Fmt(0, u"%G", &kPostManager), u"8A91B1E1-56C7-4ADC-ABEB-1C2CA1729EFF"},
      {"%%", Fmt(0, u"100%%"), u"100%"},
      {"an unknown conversion is its letter and takes no argument", Fmt(0, u"%q%d", 7), u"q7"},
      {"%u is not a conversion", Fmt(0, u"%u%d", 7), u"u7"},
      {"variable names", Fmt(0, u"Boot%04X", 0x1F), u"Boot001F"},
      {"config fragments", Fmt(0, u"&OFFSET=%x&WIDTH=%x", 0x3Au, 2u), u"&OFFSET=3a&WIDTH=2"},
      {"change-log stamp", Fmt(0, u"[%02d/%02d/%02d %02d:%02d:%02d]", 24, 5, 1, 9, 3, 0), u"[24/05/01 09:03:00]"},
  };
  Check(rows, std::size(rows));
}

// Fill goes in front of the whole number, sign included: -42 is three characters, so width 5 adds
// two zeros and gives "00-42", where C's printf would give "-0042". A negative width does not
// left-align as in C; it adds nothing. Only the number conversions pad, while text, characters,
// GUIDs and statuses print at their own length.
TEST(FormatText, WidthAndFill) {
  const Row rows[] = {
      {"%04X", Fmt(0, u"%04X", 26), u"001A"},
      {"%4x", Fmt(0, u"%4x", 26), u"  1a"},
      {"%05d of -42 fills before the sign", Fmt(0, u"%05d", -42), u"00-42"},
      {"%5d of -42", Fmt(0, u"%5d", -42), u"  -42"},
      {"%3d", Fmt(0, u"%3d", 7), u"  7"},
      {"%10d", Fmt(0, u"%10d", 1234567), u"   1234567"},
      {"a width below the length", Fmt(0, u"%2d", 12345), u"12345"},
      {"%*d", Fmt(0, u"%*d", 6, 42), u"    42"},
      {"%0*x", Fmt(0, u"%0*x", 4, 0x1Au), u"001a"},
      {"%08p", Fmt(0, u"%08p", static_cast<UINT64>(0xAB)), u"000000AB"},
      {"%016lx", Fmt(0, u"%016lx", static_cast<UINT64>(0x1234)), u"0000000000001234"},
      {"a negative width pads nothing", Fmt(0, u"%-5d|", 42), u"42|"},
      {"a negative * width pads nothing", Fmt(0, u"%*d|", -5, 42), u"42|"},
      {"%s ignores width", Fmt(0, u"%10s|", u"ab"), u"ab|"},
      {"%c ignores width", Fmt(0, u"%5c|", u'z'), u"z|"},
      {"%r ignores width", Fmt(0, u"%30r|", EFI_ABORTED), u"EFI_ABORTED|"},
      {"%g ignores width", Fmt(0, u"%40g|", &kGuid), u"8be4df61-93ca-11d2-aa0d-00e098032b8c|"},
      {"an unknown conversion drops fill and width", Fmt(0, u"%08q"), u"q"},
  };
  Check(rows, std::size(rows));
}

// A status without a name falls back to its low 32 bits in uppercase hex, with the error bit lost
// in the cut. EncodeError(64) gives 40, and 0x123456789 loses its leading 1 to give 23456789. A
// warning takes the same path, so 5 prints as "Status Code(5)".
TEST(FormatText, StatusConversion) {
  const Row rows[] = {
      {"a named error", Fmt(0, u"%r", EFI_NOT_FOUND), u"EFI_NOT_FOUND"},
      {"success", Fmt(0, u"%r", EFI_SUCCESS), u"EFI_SUCCESS"},
      {"a warning", Fmt(0, u"%r", EFI_WARN_BUFFER_TOO_SMALL), u"EFI_WARN_BUFFER_TOO_SMALL"},
      {"an error without a name", Fmt(0, u"%r", EncodeError(64)), u"Status Code(40)"},
      {"code 0x1F", Fmt(0, u"%r", EncodeError(0x1F)), u"Status Code(1F)"},
      {"a warning without a name", Fmt(0, u"%r", EFI_WARN_STALE_DATA), u"Status Code(5)"},
      {"only the low 32 bits print", Fmt(0, u"%r", EncodeError(0x123456789ULL)), u"Status Code(23456789)"},
      {"in a sentence", Fmt(0, u"Load failed: %r.", EFI_SECURITY_VIOLATION), u"Load failed: EFI_SECURITY_VIOLATION."},
  };
  Check(rows, std::size(rows));
}

// Each null is cast to the pointer type its conversion reads, since a variadic call does no
// conversion to a parameter type. The last row shows that the replacement text obeys the limit
// too: size 4 leaves three characters, "(nu".
TEST(FormatText, NullTextArgumentsPrintNull) {
  const Row rows[] = {
      {"%s", Fmt(0, u"<%s>", static_cast<const CHAR16 *>(nullptr)), u"<(null)>"},
      {"%S", Fmt(0, u"<%S>", static_cast<const CHAR8 *>(nullptr)), u"<(null)>"},
      {"%a", Fmt(0, u"<%a>", static_cast<const CHAR8 *>(nullptr)), u"<(null)>"},
      {"%g", Fmt(0, u"<%g>", static_cast<const EFI_GUID *>(nullptr)), u"<(null)>"},
      {"%G", Fmt(0, u"<%G>", static_cast<const EFI_GUID *>(nullptr)), u"<(null)>"},
      {"cut like any text", Fmt(4, u"%s", static_cast<const CHAR16 *>(nullptr)), u"(nu"},
  };
  Check(rows, std::size(rows));
}

// The size counts the terminating null, so size N leaves at most N - 1 characters. The limit
// applies to each character put out, whether it is fill, a digit or plain text: %08x of 1 is
// "00000001", and size 4 keeps only "000". In the last row "hello" takes all five places, which
// leaves none for the '!'.
TEST(FormatText, SizeLimitCutsAndTerminates) {
  const Row rows[] = {
      {"size 1 writes only the null", Fmt(1, u"%s", u"text"), u""},
      {"size 5 of ABCDEFG", Fmt(5, u"%s", u"ABCDEFG"), u"ABCD"},
      {"plain text cut", Fmt(4, u"abcdef"), u"abc"},
      {"exact fit", Fmt(4, u"abc"), u"abc"},
      {"fill cut", Fmt(4, u"%08x", 1u), u"000"},
      {"digits cut", Fmt(4, u"%d", 123456), u"123"},
      {"%g cut", Fmt(10, u"%g", &kGuid), u"8be4df61-"},
      {"%G cut", Fmt(10, u"%G", &kGuid), u"8BE4DF61-"},
      {"%r cut", Fmt(8, u"%r", EFI_NOT_FOUND), u"EFI_NOT"},
      {"unnamed %r cut", Fmt(14, u"%r", EncodeError(64)), u"Status Code(4"},
      {"%c at a full buffer", Fmt(3, u"ab%c", u'c'), u"ab"},
      {"%% at a full buffer", Fmt(3, u"ab%%"), u"ab"},
      {"%S cut", Fmt(3, u"%S", "xyz"), u"xy"},
      {"text after a cut conversion is not written", Fmt(6, u"%s!", u"hello"), u"hello"},
  };
  Check(rows, std::size(rows));
}

// The unfinished conversion is dropped together with its '%', and the text before it is kept and
// terminated. The null has to be noticed after the flag, the width and the 'l' alike, because
// stepping over it would read beyond the format.
TEST(FormatText, FormatEndingInsideAConversionStopsThere) {
  const Row rows[] = {
      {"a lone %", Fmt(0, u"abc%"), u"abc"},
      {"%0", Fmt(0, u"abc%0"), u"abc"},
      {"%5", Fmt(0, u"abc%5"), u"abc"},
      {"%l", Fmt(0, u"abc%l"), u"abc"},
  };
  Check(rows, std::size(rows));
}

// A 32-bit -1 in a slot whose upper half is zero would print as 4294967295 if %d took all 64 bits.
// The mixed rows check the reverse as well: after a 32-bit read, the next %ld or %lx must still
// start at its own argument.
TEST(FormatText, ThirtyTwoBitArgumentsAreReadAsThirtyTwoBits) {
  // Arguments past the sixth go on the stack, where a 32-bit store leaves the
  // upper half of the 64-bit slot as it was.
  const Row rows[] = {
      {"many %d", Fmt(0, u"%d %d %d %d %d %d %d %d %d", -1, -2, -3, -4, -5, -6, -7, -8, -9), u"-1 -2 -3 -4 -5 -6 -7 -8 -9"},
      {"many %x", Fmt(0, u"%x %x %x %x %x %x %x %x", 1u, 2u, 3u, 4u, 5u, 6u, 0xFFFFFFFFu, 8u), u"1 2 3 4 5 6 ffffffff 8"},
      {"mixed widths", Fmt(0, u"%d %ld %x %lx %d", -1, static_cast<INT64>(-2), 3u, static_cast<UINT64>(4), -5), u"-1 -2 3 4 -5"},
      {"%c among 64-bit values", Fmt(0, u"%lx%c%lx", static_cast<UINT64>(0xA), u'-', static_cast<UINT64>(0xB)), u"a-b"},
  };
  Check(rows, std::size(rows));
}

TEST(FormatText, NullBufferOrFormatIsRefused) {
  // The 'x' is a marker: had the refused call written even a terminator, the last check would
  // fail. The refusal value has all bits set, so it cannot be taken for a count of characters.
  CHAR16 buffer[8] = {u'x', 0};
  EXPECT_EQ(FormatText(nullptr, 8, u"abc"), ~static_cast<UINTN>(0));
  EXPECT_EQ(FormatText(buffer, 8, nullptr), ~static_cast<UINTN>(0));
  EXPECT_EQ(buffer[0], u'x') << "nothing is written";
}

TEST(FormatText, UnsizedIsSizeZero) {
  CHAR16 buffer[64];
  // The 11 leaves out the null. With no limit passed, the caller's array has to be large enough
  // for the result.
  EXPECT_EQ(FormatTextUnsized(buffer, u"%d.%d.%d.%d", 192, 168, 0, 1), 11u);
  EXPECT_EQ(std::u16string(buffer), u"192.168.0.1");
}

// The top bit marks an error, and bits 61 and 62 select separate groups of names, each indexed by
// the low bits. The rows therefore probe both ends of a group: with the error bit and bit 61 set,
// 0 to 2 have names and 3 has none. The error bit alone is error code 0, which has no name. Codes
// 29 and 30 have placeholder names, unlike the end-of-file error after them.
TEST(StatusCodeName, EveryRowAndItsEdges) {
  constexpr UINT64 b62 = 1ULL << 62, b61 = 1ULL << 61;
  struct Case {
    UINT64 status;
    const char *name;  // null: no name
  } cases[] = {
      {EFI_SUCCESS, "EFI_SUCCESS"},
      {EncodeWarning(1), "EFI_WARN_UNKNOWN_GLYPH"},
      {EncodeWarning(4), "EFI_WARN_BUFFER_TOO_SMALL"},
      {EncodeWarning(5), nullptr},
      {b61 | 0, "EFI_WARN_INTERRUPT_SOURCE_PENDING"},
      {b61 | 1, "EFI_WARN_INTERRUPT_SOURCE_QUIESCED"},
      {b61 | 2, nullptr},
      {MAX_BIT, nullptr},
      {EFI_LOAD_ERROR, "EFI_LOAD_ERROR"},
      {EFI_INVALID_PARAMETER, "EFI_INVALID_PARAMETER"},
      {EFI_BUFFER_TOO_SMALL, "EFI_BUFFER_TOO_SMALL"},
      {EFI_NOT_FOUND, "EFI_NOT_FOUND"},
      {EFI_ICMP_ERROR, "EFI_ICMP_ERROR"},
      {EFI_CRC_ERROR, "EFI_CRC_ERROR"},
      {EFI_END_OF_MEDIA, "EFI_END_OF_MEDIA"},
      {EncodeError(29), "EFI_UNDEFINED_29"},
      {EncodeError(30), "EFI_UNDEFINED_30"},
      {EFI_END_OF_FILE, nullptr},
      {EFI_INVALID_LANGUAGE, nullptr},
      {MAX_BIT | b61 | 0, "EFI_INTERRUPT_PENDING"},
      {MAX_BIT | b61 | 1, "EFI_REQUEST_UNLOAD_IMAGE"},
      {MAX_BIT | b61 | 2, "EFI_NOT_AVAILABLE_YET"},
      {MAX_BIT | b61 | 3, nullptr},
      {MAX_BIT | b61 | b62 | 1, "EFI_REQUEST_UNLOAD_IMAGE"},  // bit 61 is tested first
      {MAX_BIT | b62 | 0, nullptr},
      {MAX_BIT | b62 | 1, "EFI_DBE_EOF"},
      {MAX_BIT | b62 | 2, "EFI_DBE_BOF"},
      {MAX_BIT | b62 | 3, nullptr},
  };
  for (const auto &c : cases) {
    const CHAR8 *name = StatusCodeName(static_cast<EFI_STATUS>(c.status));
    if (c.name == nullptr) {
      EXPECT_EQ(name, nullptr) << std::hex << c.status;
    } else {
      EXPECT_STREQ(name, c.name) << std::hex << c.status;
    }
  }
}

// Digits come out lowest first and the sign last, and the returned address is that of the last
// character written, so a caller can print by walking backwards from it. For 1234 the buffer holds
// "4321" and the result is buffer + 3, the '1'. The is64 flag sets how much of a negative value
// hex shows: -1 gives eight or sixteen f's. An unknown base of 36 turns 35 into "53", not a
// letter.
TEST(UintToReversedDigits, DigitsSignAndReturnedAddress) {
  struct Case {
    INT64 value;
    UINTN base;
    bool is64;
    const char *reversed;
  } cases[] = {
      {0, 10, false, "0"},
      {1234, 10, false, "4321"},
      {-42, 10, false, "24-"},
      {INT64_MIN, 10, true, "8085774586302733229-"},
      {0x1a, 16, false, "a1"},
      {-1, 16, false, "ffffffff"},
      {-1, 16, true, "ffffffffffffffff"},
      {35, 36, false, "53"},  // an unknown base counts as 10
  };
  for (const auto &c : cases) {
    // The longest case, INT64_MIN in decimal, needs 19 digits, a sign and the null: 21 characters.
    CHAR8 buffer[24];
    CHAR8 *last = UintToReversedDigits(c.value, buffer, c.base, c.is64 ? TRUE : FALSE);
    EXPECT_STREQ(buffer, c.reversed) << c.value;
    EXPECT_EQ(last, buffer + std::char_traits<char>::length(c.reversed) - 1) << c.value;
  }
}

TEST(ParseFieldWidth, SignsBlanksSaturationAndEnd) {
  struct Case {
    const CHAR16 *text;
    INT32 width;
    size_t end;
  } cases[] = {
      {u"12x", 12, 2},
      {u"  \t7d", 7, 4},
      {u"-7d", -7, 2},
      {u"+3s", 3, 2},
      {u"d", 0, 0},
      {u"", 0, 0},
      {u"   ", 0, 3},
      {u"2147483647d", 2147483647, 10},
      {u"99999999999d", 2147483647, 11},
      {u"-2147483648d", -2147483647 - 1, 11},
      {u"-99999999999d", -2147483647 - 1, 12},
      {u"1\u0135x", 15, 2},  // a character counts as a digit by its low byte
  };
  for (const auto &c : cases) {
    const CHAR16 *end = nullptr;
    EXPECT_EQ(ParseFieldWidth(c.text, &end), c.width) << Narrow(c.text);
    EXPECT_EQ(static_cast<size_t>(end - c.text), c.end) << Narrow(c.text);
  }
}
