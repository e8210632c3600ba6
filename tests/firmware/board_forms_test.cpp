// The config access the hand-over gives each of the board's form sets on a
// firmware: configuration strings of the form set's buffer varstores read
// and write the variables of the same names through the runtime services;
// a request for another store, a block past the store or a malformed value
// is refused with its place.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "firmware/handover/board_forms.h"
#include "sim/board/board_layout.h"
#include "sim/board/forms.h"
#include "tests/common/test_firmware.h"
#include "uefi/protocols/hii_config_access.h"

namespace {

std::u16string Hex(const void *bytes, size_t size) {
  std::u16string out;
  const uint8_t *b = static_cast<const uint8_t *>(bytes);
  for (size_t i = 0; i < size; ++i) {
    out += u"0123456789abcdef"[b[i] >> 4];
    out += u"0123456789abcdef"[b[i] & 15];
  }
  return out;
}

class BoardConfigAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    const sim::BuiltFormSet &main = sets_.front();
    const uint8_t *list = main.package_list.data();
    // The list header (GUID and length), then the form package first.
    package_.assign(list + 20, list + 20 + main.form_package_length);
    access_ = NewBoardConfigAccess(package_.data(), package_.size(), 3);
    ASSERT_NE(access_, nullptr);
    std::vector<uint8_t> setup(sim::kSetupSize, 0);
    setup[sim::setup::kHdAudio] = 1;
    fw_.PutVariable(u"Setup", sim::kSetupGuid, setup, 7);
    // The driver's path: the hand-over's vendor node with the list's
    // number, then the end.
    const EFI_GUID vendor = {0x6b1c9d52, 0x44e0, 0x4f3a, {0x9d, 0x27, 0x81, 0x5e, 0x0c, 0x3a, 0x72, 0xd4}};
    uint8_t path[28] = {0x01, 0x04, 24, 0};
    std::memcpy(path + 4, &vendor, 16);
    path[20] = 3;
    path[24] = 0x7F;
    path[25] = 0xFF;
    path[26] = 4;
    header_ = u"GUID=" + Hex(&sim::kSetupGuid, 16) + u"&NAME=0053006500740075" u"0070&PATH=" + Hex(path, sizeof path);
  }
  void TearDown() override {
    // The driver's record stays for the firmware's life, as on the board.
  }

  std::u16string Extract(const std::u16string &request, EFI_STATUS *status, size_t *progress = nullptr) {
    EFI_STRING results = nullptr, at = nullptr;
    *status = access_->ExtractConfig(access_, request.empty() ? nullptr : request.c_str(), &at, &results);
    if (progress != nullptr && at != nullptr) *progress = static_cast<size_t>(at - request.c_str());
    std::u16string out = results != nullptr ? std::u16string(results) : u"";
    if (results != nullptr) {
      EXPECT_EQ(gSupportBS->FreePool(results), EFI_SUCCESS);
    }
    return out;
  }
  EFI_STATUS Route(const std::u16string &config, size_t *progress = nullptr) {
    EFI_STRING at = nullptr;
    EFI_STATUS s = access_->RouteConfig(access_, config.c_str(), &at);
    if (progress != nullptr) *progress = static_cast<size_t>(at - config.c_str());
    return s;
  }
  // The header with a path of another kind of node.
  std::u16string OtherPath() const {
    std::u16string other = header_;
    other.replace(other.find(u"&PATH=01"), 8, u"&PATH=02");
    return other;
  }
  uint8_t SetupByte(size_t offset) { return fw_.FindVariable(u"Setup", sim::kSetupGuid)->data.at(offset); }

  testfw::Firmware fw_;
  std::vector<sim::BuiltFormSet> sets_ = sim::BuildBoardFormSets();
  std::vector<uint8_t> package_;
  EFI_HII_CONFIG_ACCESS_PROTOCOL *access_ = nullptr;
  std::u16string header_;
};

TEST_F(BoardConfigAccess, ReadsAndWritesTheVariableOfTheVarstore) {
  EFI_STATUS status;
  EXPECT_EQ(Extract(header_ + u"&OFFSET=30&WIDTH=1", &status), header_ + u"&OFFSET=30&WIDTH=1&VALUE=01");
  EXPECT_EQ(status, EFI_SUCCESS);
  // Two bytes: the value shows the last byte first.
  EXPECT_EQ(Extract(header_ + u"&OFFSET=2f&WIDTH=2", &status), header_ + u"&OFFSET=2f&WIDTH=2&VALUE=0100");
  size_t progress = 0;
  const std::u16string config = header_ + u"&OFFSET=30&WIDTH=1&VALUE=00";
  EXPECT_EQ(Route(config, &progress), EFI_SUCCESS);
  EXPECT_EQ(progress, config.size());
  EXPECT_EQ(SetupByte(sim::setup::kHdAudio), 0);
  EXPECT_EQ(fw_.FindVariable(u"Setup", sim::kSetupGuid)->attributes, 7u);
  // The whole store, and every store of the form set without a request.
  const std::u16string whole = Extract(header_, &status);
  EXPECT_EQ(status, EFI_SUCCESS);
  EXPECT_EQ(whole.find(header_ + u"&OFFSET=0&WIDTH=1bc&VALUE="), 0u) << std::string(whole.begin(), whole.end());
  const std::u16string all = Extract(u"", &status);
  EXPECT_EQ(status, EFI_SUCCESS);
  EXPECT_NE(all.find(header_), std::u16string::npos);
  EXPECT_NE(all.find(u"&GUID="), std::u16string::npos);
}

TEST_F(BoardConfigAccess, RefusesWhatIsNotItsOwnOrDoesNotFit) {
  struct Case {
    const char *what;
    std::u16string config;
    EFI_STATUS status;
    size_t progress;  // where the refused part starts
  } cases[] = {
      {"another varstore name", u"GUID=" + Hex(&sim::kSetupGuid, 16) + u"&NAME=0058&PATH=00", EFI_NOT_FOUND, 0},
      {"another driver's path", OtherPath() + u"&OFFSET=0&WIDTH=1&VALUE=00", EFI_NOT_FOUND, 0},
      {"no header", u"OFFSET=0&WIDTH=1&VALUE=00", EFI_NOT_FOUND, 0},
      {"a block past the store", header_ + u"&OFFSET=1bc&WIDTH=1&VALUE=00", EFI_INVALID_PARAMETER, header_.size()},
      {"a width past the store", header_ + u"&OFFSET=1bb&WIDTH=2&VALUE=0000", EFI_INVALID_PARAMETER, header_.size()},
      {"a value longer than its width", header_ + u"&OFFSET=30&WIDTH=1&VALUE=000", EFI_INVALID_PARAMETER, header_.size()},
      {"a value that is no hex", header_ + u"&OFFSET=30&WIDTH=1&VALUE=0g", EFI_INVALID_PARAMETER, header_.size()},
      {"a block without its value", header_ + u"&OFFSET=30&WIDTH=1", EFI_INVALID_PARAMETER, header_.size()},
      {"an offset of 17 digits", header_ + u"&OFFSET=10000000000000000&WIDTH=1&VALUE=00", EFI_INVALID_PARAMETER, header_.size()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    size_t progress = 999;
    EXPECT_EQ(Route(c.config, &progress), c.status);
    EXPECT_EQ(progress, c.progress);
    EXPECT_EQ(SetupByte(sim::setup::kHdAudio), 1) << "nothing is written";
  }
  EFI_STATUS status;
  size_t progress = 0;
  EXPECT_EQ(Extract(header_ + u"&OFFSET=1bc&WIDTH=1", &status, &progress), u"");
  EXPECT_EQ(status, EFI_INVALID_PARAMETER);
  EXPECT_EQ(progress, header_.size());
}

}  // namespace
