// Config strings: block conversions, routing to the test drivers by device
// path, alternative configurations, and the scripted test driver itself.
#include <cstring>

#include "hii_fixture.h"
#include "platform/boot/device_path_builder.h"
#include "platform/hii/config_string.h"
#include "platform/hii/foreign_form_browser.h"
#include "platform/hii/hii_config_routing.h"
#include "tests/common/test_config_driver.h"

namespace hiitest {
namespace {

// All fields differ, so a wrong byte order shows up in the header text.
constexpr EFI_GUID kSetupGuid = {0x00000001, 0x0002, 0x0003, {0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B}};

// Both drivers carry a varstore with the same GUID and name and differ only in device path, so a
// request can reach the right one by its PATH alone.
class ConfigTest : public HiiTest {
 protected:
  ConfigTest() {
    routing.Install(bs, &routing_handle);
    // The sizes differ on purpose: offset 7 with width 2 fits the 16 bytes of a but runs past the
    // 8 bytes of b.
    a.AddBufferVarstore(kSetupGuid, u"Setup", 16);
    b.AddBufferVarstore(kSetupGuid, u"Setup", 8);
    EFI_HANDLE ha = nullptr, hb = nullptr;
    EXPECT_EQ(a.Install(bs, &ha), EFI_SUCCESS);
    EXPECT_EQ(b.Install(bs, &hb), EFI_SUCCESS);
    // The values name their driver and offset: 0xA3 is byte 3 of a, and 0xB4 is byte 4 of b.
    for (size_t i = 0; i < 16; ++i) a.FindVarstore(kSetupGuid, u"Setup")->buffer[i] = uint8_t(0xA0 + i);
    for (size_t i = 0; i < 8; ++i) b.FindVarstore(kSetupGuid, u"Setup")->buffer[i] = uint8_t(0xB0 + i);
  }
  // Gives the GUID, NAME and PATH part that a request for this driver's varstore starts with; the
  // tests append the blocks.
  std::u16string Header(host::TestConfigDriver &d) { return d.HeaderOf(*d.FindVarstore(kSetupGuid, u"Setup")); }
  // The caller owns the strings the protocols return, so this copies the text and gives the pool
  // memory back. A null pointer becomes "<null>", which fails a comparison instead of crashing the
  // test.
  std::u16string Take(EFI_STRING s) {
    std::u16string out = s != nullptr ? std::u16string(s) : u"<null>";
    if (s != nullptr) bs->FreePool(s);
    return out;
  }

  host::HiiConfigRouting routing{bs};
  // Members are initialised in declaration order, so this line has to stay below routing.
  EFI_HII_CONFIG_ROUTING_PROTOCOL *rp = routing.Protocol();
  EFI_HANDLE routing_handle = nullptr;
  host::TestConfigDriver a{bs, host::DevicePath().Acpi(EFI_PNP_ID(0x0A03), 0).Pci(0x1F, 0).bytes()};
  host::TestConfigDriver b{bs, host::DevicePath().Acpi(EFI_PNP_ID(0x0A03), 0).Pci(0x02, 1).bytes()};
};

}  // namespace

TEST_F(ConfigTest, HeaderTextFollowsTheByteOrderOfGuidNameAndPath) {
  uint8_t path[] = {0x7F, 0xFF, 0x04, 0x00};
  // The first three GUID fields appear in little-endian memory order, so 0x00000001 becomes
  // 01000000. NAME instead writes each character as a four-digit number, 'S' as 0053, and PATH
  // lists its bytes as they lie in memory.
  EXPECT_EQ(host::cfg::FormatHeader(kSetupGuid, u"Setup", path, 4),
            u"GUID=01000000020003000405060708090a0b&NAME=00530065007400750070&PATH=7fff0400");
  host::cfg::Header h;
  size_t end;
  // Parsing accepts upper-case digits although formatting writes lower-case ones.
  ASSERT_TRUE(host::cfg::ParseHeader(u"GUID=01000000020003000405060708090A0B&NAME=00530065007400750070&PATH=7FFF0400&OFFSET=0", 0, &h, &end));
  EXPECT_TRUE(GuidEquals(h.guid, kSetupGuid));
  EXPECT_EQ(h.name, u"Setup");
  EXPECT_EQ(h.path, (std::vector<uint8_t>{0x7F, 0xFF, 4, 0}));
  // The end is the '&' before OFFSET: 37 characters for GUID, 26 for NAME with its '&' and 14 for
  // PATH with its '&' make 77.
  EXPECT_EQ(end, 77u);
  // In turn: a GUID that is too short, a name whose digits are not a multiple of four, half a path
  // byte, no NAME at all, and a character that is not hex.
  for (const char16_t *bad : {u"GUID=0100&NAME=&PATH=", u"GUID=01000000020003000405060708090a0b&NAME=005&PATH=00",
                              u"GUID=01000000020003000405060708090a0b&NAME=0053&PATH=0", u"GUID=01000000020003000405060708090a0b&PATH=00",
                              u"GUID=01000000020003000405060708090a0b&NAME=0053&PATH=00x"})
    EXPECT_FALSE(host::cfg::ParseHeader(bad, 0, &h, &end));
}

TEST_F(ConfigTest, BlocksConvertToConfigAndBackForEveryWidth) {
  uint8_t block[32];
  // The formula gives 32 different byte values, so a shifted or swapped byte cannot pass
  // unnoticed.
  for (size_t i = 0; i < sizeof(block); ++i) block[i] = uint8_t(0x11 * (i % 15) + i);
  std::u16string hdr = Header(a);
  // Width 13 is more than a 64-bit integer holds, so values must be handled as byte strings. The
  // largest pair, offset 19 with width 13, ends exactly at byte 32.
  for (uint64_t width : {1, 2, 3, 4, 5, 6, 7, 8, 13}) {
    for (uint64_t offset : {0, 1, 7, 19}) {
      // Numbers in config strings are hexadecimal without a prefix, so offset 19 is written as 13.
      std::u16string request = hdr + u"&OFFSET=" + host::cfg::HexNumber(offset) + u"&WIDTH=" + host::cfg::HexNumber(width);
      EFI_STRING config = nullptr, progress = nullptr;
      ASSERT_EQ(rp->BlockToConfig(rp, request.c_str(), block, sizeof(block), &config, &progress), EFI_SUCCESS);
      // On success progress points at the terminating null, meaning that the whole request was
      // used.
      EXPECT_EQ(*progress, 0);
      std::u16string text = Take(config);
      // The value is the bytes from the last to the first.
      std::u16string expect_value;
      // The test in the condition comes before the decrement, so the unsigned counter stops
      // cleanly at zero. Offset 0 with width 2 reads block[1] = 0x12 and then block[0] = 0x00,
      // which gives "1200".
      for (uint64_t i = width; i-- > 0;) {
        char buf[3];
        snprintf(buf, sizeof(buf), "%02x", block[offset + i]);
        expect_value += char16_t(buf[0]);
        expect_value += char16_t(buf[1]);
      }
      EXPECT_EQ(text, request + u"&VALUE=" + expect_value);

      uint8_t back[32] = {};
      UINTN size = sizeof(back);
      ASSERT_EQ(rp->ConfigToBlock(rp, text.c_str(), back, &size, &progress), EFI_SUCCESS);
      // The size goes in as the capacity of the block and comes back as the end of the furthest
      // byte written.
      EXPECT_EQ(size, offset + width);
      EXPECT_EQ(memcmp(back + offset, block + offset, width), 0) << width << " at " << offset;
      for (uint64_t i = 0; i < offset; ++i) EXPECT_EQ(back[i], 0);
    }
  }
}

TEST_F(ConfigTest, ValueByteOrderAndHexCase) {
  uint8_t two[] = {0x34, 0x12};
  EFI_STRING config = nullptr, progress = nullptr;
  // The header is optional for the block conversions; a request may start directly with OFFSET.
  ASSERT_EQ(rp->BlockToConfig(rp, u"OFFSET=0&WIDTH=2", two, 2, &config, &progress), EFI_SUCCESS);
  EXPECT_EQ(Take(config), u"OFFSET=0&WIDTH=2&VALUE=1234");

  struct Case {
    const char16_t *response;
    // The length of this list is also the size the call must report.
    std::vector<uint8_t> bytes;  // from offset 0
  } cases[] = {
      {u"OFFSET=0&WIDTH=2&VALUE=ABCD", {0xCD, 0xAB}},
      {u"OFFSET=0&WIDTH=2&VALUE=abcd", {0xCD, 0xAB}},
      {u"OFFSET=0&WIDTH=2&VALUE=aBcD", {0xCD, 0xAB}},
      {u"OFFSET=0&WIDTH=4&VALUE=1", {0x01, 0, 0, 0}},  // few digits: the high bytes are zero
      {u"OFFSET=0&WIDTH=3&VALUE=abcde", {0xDE, 0xBC, 0x0A}},
      {u"OFFSET=A&WIDTH=1&VALUE=ff", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF}},
      {u"OFFSET=a&WIDTH=1&VALUE=FF&OFFSET=0&WIDTH=1&VALUE=7", {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF}},
  };
  // Digits fill the block from the right, so "abcde" in three bytes gives DE, BC, 0A. OFFSET=A is
  // 10, which makes 11 bytes, and a later block at offset 0 does not shrink that size.
  for (const auto &c : cases) {
    uint8_t block[16] = {};
    UINTN size = sizeof(block);
    ASSERT_EQ(rp->ConfigToBlock(rp, c.response, block, &size, &progress), EFI_SUCCESS);
    EXPECT_EQ(size, c.bytes.size());
    EXPECT_EQ(std::vector<uint8_t>(block, block + c.bytes.size()), c.bytes);
  }
}

TEST_F(ConfigTest, ConversionErrorsReportWhereTheyStopped) {
  uint8_t block[8] = {};
  struct Case {
    const char16_t *request;
    EFI_STATUS status;
    // Characters from the start of the request to where progress must point. A bad first block
    // gives 0; a bad second one gives the '&' in front of it, which is 16 after
    // "OFFSET=0&WIDTH=2".
    size_t progress;
  } to_config[] = {
      {u"OFFSET=0&WIDTH=9", EFI_DEVICE_ERROR, 0},  // past the block
      {u"OFFSET=4&WIDTH=2&OFFSET=7&WIDTH=2", EFI_DEVICE_ERROR, 16},
      {u"OFFSET=0&WIDTH=2&OFFSET=zz&WIDTH=2", EFI_INVALID_PARAMETER, 16},
      {u"OFFSET=0&WIDTH=0", EFI_INVALID_PARAMETER, 0},
      {u"OFFSET=0", EFI_INVALID_PARAMETER, 0},
      {u"OFFSET=0&WIDTH=1&", EFI_INVALID_PARAMETER, 16},
      {u"OFFSET=11111111111111111&WIDTH=1", EFI_INVALID_PARAMETER, 0},
      {u"GUID=01&NAME=&PATH=&OFFSET=0&WIDTH=1", EFI_INVALID_PARAMETER, 0},
  };
  for (const auto &c : to_config) {
    // Starting from a non-null value proves that a failing call sets the output to null.
    EFI_STRING config = reinterpret_cast<EFI_STRING>(1), progress = nullptr;
    EXPECT_EQ(rp->BlockToConfig(rp, c.request, block, sizeof(block), &config, &progress), c.status);
    EXPECT_EQ(progress - c.request, ptrdiff_t(c.progress));
    EXPECT_EQ(config, nullptr);
  }
  EFI_STRING config, progress;
  EXPECT_EQ(rp->BlockToConfig(rp, nullptr, block, 8, &config, &progress), EFI_INVALID_PARAMETER);
  EXPECT_EQ(rp->BlockToConfig(rp, u"OFFSET=0&WIDTH=1", nullptr, 8, &config, &progress), EFI_INVALID_PARAMETER);
  EXPECT_EQ(rp->BlockToConfig(rp, u"OFFSET=0&WIDTH=1", block, 8, nullptr, &progress), EFI_INVALID_PARAMETER);

  struct Case2 {
    const char16_t *response;
    EFI_STATUS status;
    // A complete first block with VALUE=12 is 25 characters long, so an error in the second block
    // is reported at its '&' there.
    size_t progress;
  } to_block[] = {
      {u"OFFSET=0&WIDTH=2&VALUE=123456", EFI_INVALID_PARAMETER, 0},  // more digits than the width
      {u"OFFSET=0&WIDTH=2&VALUE=12&OFFSET=2&WIDTH=1&VALUE=", EFI_INVALID_PARAMETER, 25},
      {u"OFFSET=0&WIDTH=2&VALUE=12&OFFSET=2&WIDTH=1", EFI_INVALID_PARAMETER, 25},
      {u"OFFSET=0&WIDTH=1&VALUE=1g", EFI_INVALID_PARAMETER, 0},
      // Widths past both the block and the bound are refused before anything is sized by them.
      {u"OFFSET=0&WIDTH=4f008001&VALUE=1", EFI_INVALID_PARAMETER, 0},
      {u"OFFSET=0&WIDTH=fffffffffffffff&VALUE=1", EFI_INVALID_PARAMETER, 0},
      {u"OFFSET=0&WIDTH=1&VALUE=1&OFFSET=fffffffffffffff&WIDTH=2&VALUE=1", EFI_INVALID_PARAMETER, 24},
      {u"OFFSET=ffffff&WIDTH=2&VALUE=1", EFI_INVALID_PARAMETER, 0},
  };
  for (const auto &c : to_block) {
    // The comparison below shows that a failing response changes nothing, even when its first
    // block was valid. All blocks must therefore be checked before one is written.
    uint8_t before[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    memcpy(block, before, 8);
    // Set again for each case, because the call may store the size it needs in it.
    UINTN size = 8;
    EXPECT_EQ(rp->ConfigToBlock(rp, c.response, block, &size, &progress), c.status);
    EXPECT_EQ(progress - c.response, ptrdiff_t(c.progress));
    EXPECT_EQ(memcmp(block, before, 8), 0);
  }
  // A block too small: the size needed comes back and nothing is written.
  memset(block, 0x5A, 8);
  UINTN size = 8;
  EXPECT_EQ(rp->ConfigToBlock(rp, u"OFFSET=0&WIDTH=1&VALUE=1&OFFSET=8&WIDTH=4&VALUE=1", block, &size, &progress), EFI_BUFFER_TOO_SMALL);
  // The second block ends at 8 + 4 = 12. The first would have fitted, yet its byte must stay 0x5A.
  EXPECT_EQ(size, 12u);
  EXPECT_EQ(block[0], 0x5A);
  size = 0;
  // A null block with size 0 is a size query. With a size of 4, which would be enough, the same
  // null pointer is an invalid parameter.
  EXPECT_EQ(rp->ConfigToBlock(rp, u"OFFSET=2&WIDTH=2&VALUE=1", nullptr, &size, &progress), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, 4u);
  size = 4;
  EXPECT_EQ(rp->ConfigToBlock(rp, u"OFFSET=2&WIDTH=2&VALUE=1", nullptr, &size, &progress), EFI_INVALID_PARAMETER);
  // Up to the bound a caller still learns the size it needs.
  size = 8;
  // Offset 0xFFFFFF plus width 1 ends exactly at the bound and still reports its size; the table
  // above has the same offset with width 2, one byte further, refused as invalid.
  EXPECT_EQ(rp->ConfigToBlock(rp, u"OFFSET=ffffff&WIDTH=1&VALUE=1", block, &size, &progress), EFI_BUFFER_TOO_SMALL);
  EXPECT_EQ(size, host::cfg::kMaxResponseBlockBytes);
  // A block larger than the bound takes widths that fit it.
  std::vector<uint8_t> big(host::cfg::kMaxResponseBlockBytes + 16, 0xEE);
  size = big.size();
  // The width is the bound plus 8 and fits this block of the bound plus 16, so the call succeeds.
  EXPECT_EQ(rp->ConfigToBlock(rp, u"OFFSET=0&WIDTH=1000008&VALUE=7", big.data(), &size, &progress), EFI_SUCCESS);
  EXPECT_EQ(size, host::cfg::kMaxResponseBlockBytes + 8);
  EXPECT_EQ(big[0], 7);
  EXPECT_EQ(big[1], 0);  // the bytes past the value's digits are zero
  EXPECT_EQ(big[host::cfg::kMaxResponseBlockBytes + 7], 0);
  // The first byte after the value keeps its fill, so the zero padding ends exactly at the given
  // width.
  EXPECT_EQ(big[host::cfg::kMaxResponseBlockBytes + 8], 0xEE);
  // A response with alternative configurations ends its block at the next header.
  std::u16string with_alt = Header(a) + u"&OFFSET=0&WIDTH=1&VALUE=42&" + Header(a) + u"&ALTCFG=0001&OFFSET=0&WIDTH=1&VALUE=43";
  size = 8;
  ASSERT_EQ(rp->ConfigToBlock(rp, with_alt.c_str(), block, &size, &progress), EFI_SUCCESS);
  EXPECT_EQ(block[0], 0x42);
  // The text starts with GUID= without an '&', so the search finds the second header, where the
  // block part ends.
  EXPECT_EQ(progress - with_alt.c_str(), ptrdiff_t(with_alt.find(u"&GUID=")));
}

TEST_F(ConfigTest, ExtractAndRouteReachTheDriverThatOwnsThePath) {
  std::u16string request_b = Header(b) + u"&OFFSET=2&WIDTH=3";
  EFI_STRING progress = nullptr, results = nullptr;
  ASSERT_EQ(rp->ExtractConfig(rp, request_b.c_str(), &progress, &results), EFI_SUCCESS);
  // Bytes 2 to 4 of b are B2, B3, B4, and the value lists them from the last to the first.
  EXPECT_EQ(Take(results), request_b + u"&VALUE=b4b3b2");
  EXPECT_EQ(*progress, 0);
  EXPECT_TRUE(a.Calls().empty());
  ASSERT_EQ(b.Calls().size(), 1u);
  // The driver receives the request text unchanged, header included.
  EXPECT_EQ(b.Calls()[0].text, request_b);

  // Two configs in one request: each goes to its driver, the answers joined.
  std::u16string request_a = Header(a) + u"&OFFSET=e&WIDTH=2";
  std::u16string both = request_a + u"&" + request_b;
  ASSERT_EQ(rp->ExtractConfig(rp, both.c_str(), &progress, &results), EFI_SUCCESS);
  EXPECT_EQ(Take(results), request_a + u"&VALUE=afae&" + request_b + u"&VALUE=b4b3b2");

  // Route: the buffer of the driver named by PATH changes, the other does not.
  std::u16string config = Header(a) + u"&OFFSET=0&WIDTH=2&VALUE=1234";
  ASSERT_EQ(rp->RouteConfig(rp, config.c_str(), &progress), EFI_SUCCESS);
  EXPECT_EQ(a.FindVarstore(kSetupGuid, u"Setup")->buffer[0], 0x34);
  EXPECT_EQ(a.FindVarstore(kSetupGuid, u"Setup")->buffer[1], 0x12);
  EXPECT_EQ(b.FindVarstore(kSetupGuid, u"Setup")->buffer[0], 0xB0);
  // One entry per driver reached: one for the first extract, two for the joined request and one
  // for the route, which is therefore at index 3.
  ASSERT_EQ(routing.Routes().size(), 4u);
  EXPECT_EQ(routing.Routes()[3].driver, a.Handle());
  EXPECT_FALSE(routing.Routes()[3].extract);

  // A path no driver has: EFI_NOT_FOUND at the 'G' of that header.
  std::u16string nobody = host::cfg::FormatHeader(kSetupGuid, u"Setup", host::DevicePath().Pci(9, 9).bytes().data(), host::DevicePath().Pci(9, 9).size());
  // The known path comes first, so a has a valid part before the failure.
  std::u16string mixed = request_a + u"&" + nobody + u"&OFFSET=0&WIDTH=1";
  ASSERT_EQ(rp->ExtractConfig(rp, mixed.c_str(), &progress, &results), EFI_NOT_FOUND);
  EXPECT_EQ(progress - mixed.c_str(), ptrdiff_t(request_a.size() + 1));
  // No partial answer is handed out, although the part for a could be served.
  EXPECT_EQ(results, nullptr);
  ASSERT_EQ(rp->RouteConfig(rp, (nobody + u"&OFFSET=0&WIDTH=1&VALUE=1").c_str(), &progress), EFI_NOT_FOUND);

  // The driver's own error and progress, mapped onto the caller's string.
  std::u16string too_far = request_a + u"&" + Header(b) + u"&OFFSET=0&WIDTH=1&OFFSET=7&WIDTH=2";
  // The part for a and the first block for b are fine. Offset 7 with width 2 ends at 9, past the 8
  // bytes of b, and progress stops at that block within the caller's full string.
  ASSERT_EQ(rp->ExtractConfig(rp, too_far.c_str(), &progress, &results), EFI_DEVICE_ERROR);
  EXPECT_EQ(std::u16string(progress), u"&OFFSET=7&WIDTH=2");
  b.route_status = EFI_ACCESS_DENIED;
  // Kept in a variable because progress points into this text and is compared after the call; a
  // temporary string would be gone by then.
  std::u16string to_b = Header(b) + u"&OFFSET=0&WIDTH=1&VALUE=1";
  EXPECT_EQ(rp->RouteConfig(rp, to_b.c_str(), &progress), EFI_ACCESS_DENIED);
  EXPECT_EQ(progress, to_b.c_str());
  EXPECT_EQ(rp->ExtractConfig(rp, u"GUID=zz", &progress, &results), EFI_INVALID_PARAMETER);
  EXPECT_EQ(rp->ExtractConfig(rp, nullptr, &progress, &results), EFI_INVALID_PARAMETER);
  EXPECT_EQ(rp->RouteConfig(rp, nullptr, &progress), EFI_INVALID_PARAMETER);
}

TEST_F(ConfigTest, ExportConfigCollectsEveryDriver) {
  EFI_STRING results = nullptr;
  ASSERT_EQ(rp->ExportConfig(rp, &results), EFI_SUCCESS);
  std::u16string text = Take(results);
  // WIDTH=10 is hexadecimal for the 16 bytes of a. The drivers appear in the order they were
  // installed.
  EXPECT_EQ(text, Header(a) + u"&OFFSET=0&WIDTH=10&VALUE=afaeadacabaaa9a8a7a6a5a4a3a2a1a0&" + Header(b) + u"&OFFSET=0&WIDTH=8&VALUE=b7b6b5b4b3b2b1b0");
  // A header alone asks a driver for all of that varstore.
  EFI_STRING progress;
  ASSERT_EQ(rp->ExtractConfig(rp, Header(b).c_str(), &progress, &results), EFI_SUCCESS);
  EXPECT_EQ(Take(results), Header(b) + u"&OFFSET=0&WIDTH=8&VALUE=b7b6b5b4b3b2b1b0");
}

TEST_F(ConfigTest, AltConfigPicksTheSectionByHeaderAndId) {
  std::u16string ha = Header(a), hb = Header(b);
  // Each section holds a different value, 01 to 04, so the answer tells which one was picked.
  // Driver b has only the 0001 alternative, which makes its request for 0000 fail below.
  std::u16string resp = ha + u"&OFFSET=0&WIDTH=1&VALUE=01&" + ha + u"&ALTCFG=0000&OFFSET=0&WIDTH=1&VALUE=02&" + ha +
                        u"&ALTCFG=0001&OFFSET=0&WIDTH=1&VALUE=03&" + hb + u"&ALTCFG=0001&OFFSET=0&WIDTH=1&VALUE=04";
  EFI_DEVICE_PATH_PROTOCOL *pa = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(const_cast<uint8_t *>(a.Path().data()));
  EFI_DEVICE_PATH_PROTOCOL *pb = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(const_cast<uint8_t *>(b.Path().data()));
  UINT16 std_id = 0, mfg_id = 1, none = 7;
  EFI_STRING out = nullptr;
  // A null id asks for the section without ALTCFG, the current configuration.
  ASSERT_EQ(rp->GetAltConfig(rp, resp.c_str(), &kSetupGuid, u"Setup", pa, nullptr, &out), EFI_SUCCESS);
  EXPECT_EQ(Take(out), ha + u"&OFFSET=0&WIDTH=1&VALUE=01");
  ASSERT_EQ(rp->GetAltConfig(rp, resp.c_str(), &kSetupGuid, u"Setup", pa, &std_id, &out), EFI_SUCCESS);
  // The ALTCFG part is left out of the answer, so the result is a plain config string that can be
  // routed.
  EXPECT_EQ(Take(out), ha + u"&OFFSET=0&WIDTH=1&VALUE=02");
  ASSERT_EQ(rp->GetAltConfig(rp, resp.c_str(), &kSetupGuid, u"Setup", pa, &mfg_id, &out), EFI_SUCCESS);
  EXPECT_EQ(Take(out), ha + u"&OFFSET=0&WIDTH=1&VALUE=03");
  ASSERT_EQ(rp->GetAltConfig(rp, resp.c_str(), &kSetupGuid, u"Setup", pb, &mfg_id, &out), EFI_SUCCESS);
  EXPECT_EQ(Take(out), hb + u"&OFFSET=0&WIDTH=1&VALUE=04");
  ASSERT_EQ(rp->GetAltConfig(rp, resp.c_str(), nullptr, nullptr, pb, &mfg_id, &out), EFI_SUCCESS);  // unnamed fields match any
  EXPECT_EQ(Take(out), hb + u"&OFFSET=0&WIDTH=1&VALUE=04");
  EXPECT_EQ(rp->GetAltConfig(rp, resp.c_str(), &kSetupGuid, u"Setup", pb, &std_id, &out), EFI_NOT_FOUND);
  EXPECT_EQ(rp->GetAltConfig(rp, resp.c_str(), &kSetupGuid, u"Other", pa, nullptr, &out), EFI_NOT_FOUND);
  // The header matches here but no section has id 7, so a matching header alone is not enough.
  EXPECT_EQ(rp->GetAltConfig(rp, resp.c_str(), &kSetupGuid, u"Setup", pa, &none, &out), EFI_NOT_FOUND);
  EXPECT_EQ(rp->GetAltConfig(rp, nullptr, &kSetupGuid, u"Setup", pa, nullptr, &out), EFI_INVALID_PARAMETER);
}

TEST_F(ConfigTest, NameValueVarstoresAnswerByName) {
  constexpr EFI_GUID kNv = {0x12345678, 0x1, 0x2, {3, 4, 5, 6, 7, 8, 9, 10}};
  // Keep this a reference: the values set through it must land in the driver's own varstore, and
  // the routed change is read back from it.
  auto &nv = a.AddNameValueVarstore(kNv, u"");
  nv.values[u"Speed"] = u"0010";
  nv.values[u"Mode"] = u"02";
  std::u16string hdr = a.HeaderOf(nv);
  EFI_STRING progress = nullptr, results = nullptr;
  EFI_HII_CONFIG_ACCESS_PROTOCOL *ap = a.Protocol();
  // This goes straight to the driver, without the router. The request lists names without values,
  // and the answer keeps their order.
  ASSERT_EQ(ap->ExtractConfig(ap, (hdr + u"&Mode&Speed").c_str(), &progress, &results), EFI_SUCCESS);
  EXPECT_EQ(Take(results), hdr + u"&Mode=02&Speed=0010");
  std::u16string req = hdr + u"&Mode&Gone";
  EXPECT_EQ(ap->ExtractConfig(ap, req.c_str(), &progress, &results), EFI_NOT_FOUND);
  // Mode was found, so progress stops at the '&' before the first name the varstore lacks.
  EXPECT_EQ(std::u16string(progress), u"&Gone");
  // Through the router, with the trailing '&' a writer may leave.
  ASSERT_EQ(rp->RouteConfig(rp, (hdr + u"&Mode=03&").c_str(), &progress), EFI_SUCCESS);
  EXPECT_EQ(nv.values[u"Mode"], u"03");
  // A bare name is valid when extracting, but routing needs a value for it.
  EXPECT_EQ(rp->RouteConfig(rp, (hdr + u"&Mode").c_str(), &progress), EFI_INVALID_PARAMETER);
}

TEST_F(ConfigTest, TestDriverCallbacksFollowTheirScript) {
  host::ForeignFormBrowser browser(bs);
  EFI_HANDLE bh = nullptr;
  ASSERT_EQ(browser.Install(bs, &bh), EFI_SUCCESS);
  VOID *found = nullptr;
  ASSERT_EQ(bs->LocateProtocol(&EFI_FORM_BROWSER2_PROTOCOL_GUID, nullptr, &found), EFI_SUCCESS);
  EXPECT_EQ(found, browser.Protocol());
  // The stub browser hands out this text whenever a callback retrieves data.
  browser.retrieve_results = u"OFFSET=0&WIDTH=1&VALUE=05";

  host::TestConfigDriver::Script script;
  script.status = EFI_SUCCESS;
  script.new_value = std::vector<uint8_t>{0x07};
  script.request = EFI_BROWSER_ACTION_REQUEST_SUBMIT;
  // The hook captures this local by reference, so the scripted callback may run only while this
  // test body is active.
  std::u16string seen;
  // The driver calls back into the browser from inside its callback.
  script.hook = [&](const host::TestConfigDriver::Call &) {
    auto *fb = static_cast<EFI_FORM_BROWSER2_PROTOCOL *>(found);
    CHAR16 buf[64];
    // The size counts bytes, not characters, so it is 128 for the 64 characters of the buffer.
    UINTN size = sizeof(buf);
    ASSERT_EQ(fb->BrowserCallback(fb, &size, buf, TRUE, &kSetupGuid, u"Setup"), EFI_SUCCESS);
    seen = buf;
  };
  // The script applies to this question id together with this action; another pair gets the
  // default answer.
  a.ScriptCallback(0x1001, EFI_BROWSER_ACTION_CHANGING, script);
  EFI_HII_CONFIG_ACCESS_PROTOCOL *ap = a.Protocol();
  // The buffer has the 22 bytes of the largest member of EFI_IFR_TYPE_VALUE, so the cast does not
  // claim more memory than there is.
  uint8_t value[22] = {0x03};
  // A start value that differs from the scripted request shows that the callback wrote it.
  EFI_BROWSER_ACTION_REQUEST request = 99;
  EXPECT_EQ(ap->Callback(ap, EFI_BROWSER_ACTION_CHANGING, 0x1001, EFI_IFR_TYPE_NUM_SIZE_8, reinterpret_cast<EFI_IFR_TYPE_VALUE *>(value), &request), EFI_SUCCESS);
  EXPECT_EQ(value[0], 0x07);
  EXPECT_EQ(request, EFI_BROWSER_ACTION_REQUEST_SUBMIT);
  EXPECT_EQ(seen, u"OFFSET=0&WIDTH=1&VALUE=05");
  // Unscripted: the default answer, recorded the same way.
  uint8_t wide[22] = {0x44, 0x33, 0x22, 0x11};
  // The type sets how many bytes are recorded: NUM_SIZE_32 keeps the first four of the 22. The
  // null request pointer is allowed and shows up as action_request_given being false.
  EXPECT_EQ(ap->Callback(ap, EFI_BROWSER_ACTION_CHANGED, 0x1002, EFI_IFR_TYPE_NUM_SIZE_32, reinterpret_cast<EFI_IFR_TYPE_VALUE *>(wide), nullptr), EFI_UNSUPPORTED);
  ASSERT_EQ(a.Calls().size(), 2u);
  const auto &c0 = a.Calls()[0];
  EXPECT_EQ(c0.kind, host::TestConfigDriver::CallKind::Callback);
  EXPECT_EQ(c0.question, 0x1001);
  EXPECT_EQ(c0.value, std::vector<uint8_t>{0x03});  // the value before the change
  EXPECT_TRUE(c0.action_request_given);
  const auto &c1 = a.Calls()[1];
  EXPECT_EQ(c1.action, EFI_BROWSER_ACTION_CHANGED);
  EXPECT_EQ(c1.value, (std::vector<uint8_t>{0x44, 0x33, 0x22, 0x11}));
  EXPECT_FALSE(c1.action_request_given);
  EXPECT_EQ(c1.status, EFI_UNSUPPORTED);

  // The only browser callback so far is the one made by the hook, so retrieve and name come from
  // there.
  ASSERT_EQ(browser.BrowserCallbackCalls().size(), 1u);
  EXPECT_TRUE(browser.BrowserCallbackCalls()[0].retrieve);
  EXPECT_EQ(browser.BrowserCallbackCalls()[0].name, u"Setup");
  // Made-up handles are enough, since the test only checks how many the browser recorded.
  EFI_HII_HANDLE handles[2] = {reinterpret_cast<EFI_HII_HANDLE>(0x10), reinterpret_cast<EFI_HII_HANDLE>(0x20)};
  EFI_FORM_BROWSER2_PROTOCOL *fb = browser.Protocol();
  browser.send_form_status = EFI_NOT_FOUND;
  // The scripted failure is returned, yet the call is still recorded with its arguments.
  EXPECT_EQ(fb->SendForm(fb, handles, 2, nullptr, 0x1234, nullptr, nullptr), EFI_NOT_FOUND);
  ASSERT_EQ(browser.SendFormCalls().size(), 1u);
  EXPECT_EQ(browser.SendFormCalls()[0].handles.size(), 2u);
  EXPECT_EQ(browser.SendFormCalls()[0].form_id, 0x1234);
  // A retrieve into a small buffer answers with the size in bytes.
  UINTN size = 4;
  CHAR16 small[2];
  EXPECT_EQ(fb->BrowserCallback(fb, &size, small, TRUE, nullptr, nullptr), EFI_BUFFER_TOO_SMALL);
  // The 25 characters plus the terminating null, at two bytes each, need 52 bytes, while the
  // buffer offers 4.
  EXPECT_EQ(size, (browser.retrieve_results.size() + 1) * 2);
}

}  // namespace hiitest
