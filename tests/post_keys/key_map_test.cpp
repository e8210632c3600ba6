// The key-action map with the shift-state comparison behind it, the pointer
// map and the colour scheme.
#include <gtest/gtest.h>

#include <ostream>

#include "post/services/post_keys.h"
#include "uefi/protocols/simple_text_in.h"

namespace {

struct KeyCase {
  const char *name;
  UINT16 scan;
  CHAR16 character;
  UINT32 shift;
  UINT32 action;
};
void PrintTo(const KeyCase &c, std::ostream *os) { *os << c.name; }

const KeyCase kKeys[] = {
    {"Enter", 0, 0x0D, 0, 9},
    {"EnterWithValidBitOnly", 0, 0x0D, 0x80000000, 9},
    {"CtrlEnterIsNoAction", 0, 0x0D, 0x80000004, 0},
    {"Tab", 0, 0x09, 0, 7},
    {"ShiftTabRight", 0, 0x09, 0x80000001, 8},
    {"ShiftTabLeft", 0, 0x09, 0x80000002, 8},
    {"ShiftTabBoth", 0, 0x09, 0x80000003, 8},
    {"CtrlShiftTabIsNoAction", 0, 0x09, 0x80000009, 0},
    {"Backspace", 0, 0x08, 0, 12},
    {"Minus", 0, u'-', 0, 11},
    {"Plus", 0, u'+', 0, 10},
    {"Space", 0, u' ', 0, 24},
    {"Left", SCAN_LEFT, 0, 0, 1},
    {"Right", SCAN_RIGHT, 0, 0, 2},
    {"Up", SCAN_UP, 0, 0, 3},
    {"Down", SCAN_DOWN, 0, 0, 4},
    {"PageUp", SCAN_PAGE_UP, 0, 0, 5},
    {"PageDown", SCAN_PAGE_DOWN, 0, 0, 6},
    {"Esc", SCAN_ESC, 0, 0, 13},
    {"Home", SCAN_HOME, 0, 0, 18},
    {"End", SCAN_END, 0, 0, 19},
    {"LowerK", 0, u'k', 0, 16},
    {"LowerM", 0, u'm', 0, 17},
    {"UpperKIsALetter", 0, u'K', 0, 14},
    {"CtrlKIsALetter", 0, u'k', 0x80000008, 14},
    {"LowerA", 0, u'a', 0, 14},
    {"UpperZ", 0, u'Z', 0, 14},
    {"Digit5", 0, u'5', 0, 15},
    {"Digit0", 0, u'0', 0, 15},
    {"F1IsNoAction", SCAN_F1, 0, 0, 0},
    {"PunctuationIsNoAction", 0, u'!', 0, 0},
};

class MapKey : public ::testing::TestWithParam<KeyCase> {};

TEST_P(MapKey, GivesTheActionOfTheFirstMatchingRowOrTheKeyClass) {
  const KeyCase &c = GetParam();
  HOOK_KEY_RECORD record = EncodeKeyRecord({c.scan, c.character, c.shift, 0});
  EXPECT_EQ(MapKeyToAction(&record), c.action);
}

INSTANTIATE_TEST_SUITE_P(Keys, MapKey, ::testing::ValuesIn(kKeys),
                         [](const ::testing::TestParamInfo<KeyCase> &p) { return std::string(p.param.name); });

TEST(MatchShiftState, PairsAcceptEitherKeyAndEverythingElseMustBeExact) {
  struct {
    UINT32 actual, wanted;
    bool match;
  } cases[] = {
      {0, 0, true},
      {0x80000000, 0, true},
      {0x02, 0x80000000, false},  // wanted: nothing, actual: left shift
      {0x01, 0x03, true},
      {0x02, 0x03, true},
      {0x03, 0x03, true},
      {0x00, 0x03, false},
      {0x04, 0x03, false},
      {0x01 | 0x08, 0x03, false},
      {0x01 | 0x08, 0x03 | 0x0C, true},
      {0x01, 0x01, true},
      {0x02, 0x01, false},        // one key of a pair wanted: only that key
      {0x40, 0xC0, true},
      {0x100, 0x100, true},
      {0x100, 0, false},
      {0x10 | 0x200, 0x30 | 0x200, true},
  };
  for (const auto &c : cases)
    EXPECT_EQ(MatchShiftState(c.actual, c.wanted) != FALSE, c.match) << std::hex << c.actual << " vs " << c.wanted;
}

TEST(MapMouse, EventKindsAndNull) {
  EXPECT_EQ(MapMouseToAction(nullptr), 0u);
  struct {
    UINT32 kind, action;
  } cases[] = {{1, 13}, {2, 20}, {4, 9}, {6, 21}, {9, 22}, {0, 0}, {3, 0}, {5, 0}, {7, 0}, {10, 0}};
  for (const auto &c : cases) {
    MOUSE_RECORD record = {3, 4, c.kind};
    EXPECT_EQ(MapMouseToAction(&record), c.action) << c.kind;
  }
}

TEST(ColourScheme, WritesTheCurrentValueOfEveryGivenPosition) {
  UINT8 got[15];
  for (UINT8 &g : got) g = 0xEE;
  UINT8 *p = got;
  EXPECT_EQ(GetColourScheme(p, p + 1, p + 2, p + 3, p + 4, p + 5, p + 6, p + 7, p + 8, p + 9, p + 10, p + 11, p + 12, p + 13, nullptr), 0u);
  const UINT8 expected[14] = {0x70, 0x08, 0x70, 0x01, 0x70, 0x0F, 0x70, 0x01, 0x70, 0x0F, 0x01, 0x10, 0x0F, 0x0F};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(got[i], expected[i]) << i;
  EXPECT_EQ(got[14], 0xEE);
  ColourScheme[1] = 0x4F;  // a pop-up changed it
  UINT8 second = 0;
  GetColourScheme(nullptr, &second, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                  nullptr, nullptr);
  EXPECT_EQ(second, 0x4F);
}

}  // namespace
