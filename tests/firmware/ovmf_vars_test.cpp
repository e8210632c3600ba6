// The reader of OVMF's variable store file: live copies only, the newest
// of a variable that is being replaced, and clear errors for files that are
// no store or whose records run past it.
#include <gtest/gtest.h>

#include <cstring>

#include "tools/ovmfcheck/ovmf_vars.h"

namespace {

// The store tests build a file in memory with BuildVarsFile, parse it with ParseVarsFile and look
// at either the error text or the variables that came back. To get a damaged or half-updated store
// they overwrite single bytes at fixed offsets, so one parser rule is exercised at a time.
// FindVariable works on a parsed result and needs both name and vendor GUID to match. ParseGuid is
// tested apart from the store, against this same GUID.
constexpr EFI_GUID kVendor = {0xEC87D643, 0xEBA4, 0x4BB5, {0xA1, 0xE5, 0x3F, 0x3E, 0x36, 0xB2, 0x0D, 0xA9}};
// Offsets in a built file: the store follows the 72-byte volume header, the
// first record its 28-byte header; a record's state is its third byte.
constexpr size_t kFirstRecord = 72 + 28;

// Both records share name, vendor and attributes, so only the data tells which copy the parser
// kept.
std::vector<uint8_t> TwoVariables() {
  return ovmfvars::BuildVarsFile({{u"Setup", kVendor, 7, {1, 2, 3}}, {u"Setup", kVendor, 7, {4, 5, 6}}});
}

TEST(OvmfVars, ReadsTheLiveVariablesOfAStore) {
  const ovmfvars::ParseResult r = ovmfvars::ParseVarsFile(ovmfvars::BuildVarsFile({{u"Setup", kVendor, 7, {1, 2, 3}},
                                                                                   {u"Timeout", EFI_GUID{}, 6, {5, 0}}}));
  ASSERT_EQ(r.error, "");
  ASSERT_EQ(r.variables.size(), 2u);
  const std::optional<ovmfvars::Variable> setup = ovmfvars::FindVariable(r, u"Setup", kVendor);
  ASSERT_TRUE(setup.has_value());
  EXPECT_EQ(setup->attributes, 7u);
  EXPECT_EQ(setup->data, (std::vector<uint8_t>{1, 2, 3}));
  // The zero GUID does occur in this store, but with Timeout; the name and the GUID must match in
  // the same record.
  EXPECT_FALSE(ovmfvars::FindVariable(r, u"Setup", EFI_GUID{}).has_value());
}

TEST(OvmfVars, ACopyBeingReplacedOrDeletedIsNotLive) {
  struct Case {
    const char *what;
    uint8_t first_state;
    std::vector<std::vector<uint8_t>> live;
  } cases[] = {
      {"deleted", 0x3C, {{4, 5, 6}}},
      {"in deletion with a newer copy", 0x3E, {{4, 5, 6}}},
      {"header only", 0x7F, {{4, 5, 6}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> file = TwoVariables();
    // State bits are cleared one after another, never set again: 0x3F is a complete record, 0x3E
    // one in deletion, 0x3C a deleted one. Only the first copy changes.
    file[kFirstRecord + 2] = c.first_state;
    const ovmfvars::ParseResult r = ovmfvars::ParseVarsFile(file);
    ASSERT_EQ(r.error, "");
    std::vector<std::vector<uint8_t>> live;
    for (const ovmfvars::Variable &v : r.variables) live.push_back(v.data);
    EXPECT_EQ(live, c.live);
  }
  // In deletion without a newer copy: still the variable.
  std::vector<uint8_t> one = ovmfvars::BuildVarsFile({{u"Setup", kVendor, 7, {1}}});
  // An update interrupted before the new copy is complete must not lose the old value.
  one[kFirstRecord + 2] = 0x3E;
  EXPECT_TRUE(ovmfvars::FindVariable(ovmfvars::ParseVarsFile(one), u"Setup", kVendor).has_value());
}

TEST(OvmfVars, FilesThatAreNoStoreAreRefused) {
  const std::vector<uint8_t> good = TwoVariables();
  struct Case {
    const char *what;
    size_t at;
    uint8_t value;
    const char *error;
  } cases[] = {
      {"no volume signature", 40, 'X', "no firmware volume header"},
      {"header length inside the header", 48, 0x10, "the volume header's length is out of the file"},
      {"another store signature", 72, 0x00, "no variable store in the volume"},
      {"not formatted", 72 + 20, 0x00, "the variable store is not formatted and healthy"},
      {"store size past the file", 72 + 19, 0x7F, "the variable store's size is out of the file"},
      {"a record's data size past the store", kFirstRecord + 43, 0x7F, "a variable record does not fit the store"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> file = good;
    // The multi-byte fields are little-endian, so 0x7F in the last byte of a size makes it about 2
    // GB, while 0x10 in the first byte of the header length turns 72 into 16.
    file[c.at] = c.value;
    const ovmfvars::ParseResult r = ovmfvars::ParseVarsFile(file);
    EXPECT_EQ(r.error, c.error);
    EXPECT_TRUE(r.variables.empty());
  }
  EXPECT_EQ(ovmfvars::ParseVarsFile({}).error, "no firmware volume header");
}

TEST(OvmfVars, GuidsInRegistryForm) {
  const std::optional<EFI_GUID> g = ovmfvars::ParseGuid("EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9");
  ASSERT_TRUE(g.has_value());
  EXPECT_EQ(std::memcmp(&*g, &kVendor, sizeof kVendor), 0);
  // In order: empty, one digit short, a wrong separator, and a non-hex digit at the right length.
  for (const char *bad : {"", "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA", "EC87D643XEBA4-4BB5-A1E5-3F3E36B20DA9", "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DAZ"})
    EXPECT_FALSE(ovmfvars::ParseGuid(bad).has_value()) << bad;
}

}  // namespace
