// The update index parser: the entries it reads, the offer it makes of them
// (the version and the name of one entry), and values that stay inside
// their own line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "netupdate/update_index.h"
#include "tests/common/test_firmware.h"

namespace {

// The parser's trace goes to the platform's status codes.
class UpdateIndex : public ::testing::Test {
 protected:
  testfw::Firmware fw_;
};

std::u16string Wide(const CHAR16 *t) { return std::u16string(t); }

struct Parsed {
  UINTN count;
  std::vector<IndexEntry> entries;
};

// Parses a copy of exactly Text's bytes (no terminating zero after them).
Parsed Parse(const std::string &text) {
  Parsed p{0, std::vector<IndexEntry>(INDEX_MAX_ENTRIES)};
  std::vector<CHAR8> bytes(text.begin(), text.end());
  p.count = ParseUpdateIndex(bytes.data(), bytes.size(), p.entries.data());
  return p;
}

std::string Entry(const std::string &version, const std::string &date, const std::string &path) {
  return "<version>" + version + "\r\n<release-date>" + date + "\r\n<path>" + path + "\r\n";
}

TEST_F(UpdateIndex, AnEntryGivesItsVersionDateAndSplitPath) {
  struct Case {
    const char *what;
    std::string text;
    UINT64 version;
    std::u16string path, name;
  } cases[] = {
      {"backslashes", Entry("0410", "05/11/2024", "\\pub\\x\\A.zip"), 410, u"\\pub\\x", u"A.zip"},
      {"slashes", Entry("0410", "05/11/2024", "/pub/x/A.zip"), 410, u"/pub/x", u"A.zip"},
      {"blanks and tabs after the tags", "<version> \t0410\r\n<release-date> 05/11/2024\r\n<path>\t /pub/x/A.zip\r\n", 410, u"/pub/x",
       u"A.zip"},
      {"no folder in front", Entry("411", "1/1/2025", "pub/A.zip"), 411, u"pub", u"A.zip"},
      {"lines without CR", "<version>0412\n<release-date>1/2/2025\n<path>/p/B.zip\n", 412, u"/p", u"B.zip"},
      {"the last line without a line end", "<version>0413\r\n<release-date>1/2/2025\r\n<path>/p/C.zip", 413, u"/p", u"C.zip"},
      {"text around the entry", "<index board=\"X\">\r\n" + Entry("0414", "1/2/2025", "/p/D.zip") + "</index>\r\n", 414, u"/p", u"D.zip"},
  };
  for (const Case &c : cases) {
    Parsed p = Parse(c.text);
    ASSERT_EQ(p.count, 1u) << c.what;
    const IndexEntry &e = p.entries[0];
    EXPECT_EQ(e.Version, c.version) << c.what;
    EXPECT_EQ(Wide(e.ROMPath), c.path) << c.what;
    EXPECT_EQ(Wide(e.Name), c.name) << c.what;
    EXPECT_EQ(e.Module_name, nullptr);
  }
  Parsed p = Parse(Entry("0410", "05/11/2024", "/a/B.zip"));
  EXPECT_EQ(p.entries[0].Day, 5);
  EXPECT_EQ(p.entries[0].Month, 11);
  EXPECT_EQ(p.entries[0].Year, 24);
}

TEST_F(UpdateIndex, OnlyACarriageReturnIsDroppedAtALineEnd) {
  // A path whose line ends without CR keeps its last character.
  Parsed p = Parse("<version>0410\n<release-date>1/1/2025\n<path>/p/image.zip\n");
  EXPECT_EQ(Wide(p.entries[0].Name), u"image.zip");
}

TEST_F(UpdateIndex, TheOfferIsTheVersionAndNameOfOneEntry) {
  struct Case {
    const char *what;
    std::string text;
    UINTN count;
    UINT64 version;
    std::u16string name;
  } cases[] = {
      {"ascending", Entry("0400", "1/1/2024", "/p/A.zip") + Entry("0410", "1/1/2025", "/p/B.zip"), 2, 410, u"B.zip"},
      {"descending: the greatest is the first", Entry("0410", "1/1/2025", "/p/B.zip") + Entry("0400", "1/1/2024", "/p/A.zip"), 2, 410,
       u"B.zip"},
      {"the greatest in the middle",
       Entry("0400", "1/1/2024", "/p/A.zip") + Entry("0420", "1/1/2025", "/p/C.zip") + Entry("0410", "1/1/2025", "/p/B.zip"), 3, 420,
       u"C.zip"},
      {"a greater version without a path is no offer",
       Entry("0400", "1/1/2024", "/p/A.zip") + "<version>0500\r\n<release-date>1/1/2026\r\n", 1, 400, u"A.zip"},
      {"nothing above the base version", Entry("0300", "1/1/2020", "/p/Old.zip"), 1, INDEX_BASE_VERSION, u""},
      {"no entry at all", "nothing here", 0, INDEX_BASE_VERSION, u""},
  };
  for (const Case &c : cases) {
    Parsed p = Parse(c.text);
    EXPECT_EQ(p.count, c.count) << c.what;
    EXPECT_EQ(p.entries[0].Version, c.version) << c.what;
    EXPECT_EQ(Wide(p.entries[0].Name), c.name) << c.what;
  }
}

TEST_F(UpdateIndex, ValuesStayInsideTheirLine) {
  // The release date's separators and the path's separator are looked for on
  // their own line only: a date without them reads as its day alone, and a
  // path line without a separator does not borrow the next line's.
  Parsed p = Parse("<version>0410\r\n<release-date>5\r\n<path>A.zip\r\n/x/y\r\n");
  EXPECT_EQ(p.count, 0u);
  EXPECT_EQ(p.entries[0].Version, INDEX_BASE_VERSION);
  p = Parse("<version>0410\r\n<release-date>5\r\n<path>/p/A.zip\r\n1/2/2025\r\n");
  ASSERT_EQ(p.count, 1u);
  EXPECT_EQ(p.entries[0].Day, 5);
  EXPECT_EQ(p.entries[0].Month, 0);
  // A version line with no digits reads 0, not the digits of a later line.
  p = Parse("<version>\r\n0999\r\n<release-date>1/1/2025\r\n<path>/p/A.zip\r\n");
  ASSERT_EQ(p.count, 1u);
  EXPECT_EQ(p.entries[0].Version, INDEX_BASE_VERSION);
}

TEST_F(UpdateIndex, CopiesAreBoundedAndTwentyEntriesAreTheMost) {
  std::string text;
  for (int i = 0; i < 21; ++i) text += Entry(std::to_string(400 + i), "1/1/2025", "/p/F" + std::to_string(i) + ".zip");
  Parsed p = Parse(text);
  EXPECT_EQ(p.count, INDEX_MAX_ENTRIES);
  EXPECT_EQ(p.entries[0].Version, 419u);
  EXPECT_EQ(Wide(p.entries[0].Name), u"F19.zip");

  std::string longName(INDEX_NAME_CHARS, 'n');
  std::string longPath(INDEX_PATH_CHARS, 'p');
  struct Case {
    const char *what;
    std::string path;
    UINTN count;
  } cases[] = {
      {"the longest name", "/p/" + longName.substr(1), 1},
      {"a name too long", "/p/" + longName, 0},
      {"the longest folder", "/" + longPath.substr(2) + "/A.zip", 1},
      {"a folder too long", "/" + longPath + "/A.zip", 0},
      {"no file name", "/p/", 0},
  };
  for (const Case &c : cases) EXPECT_EQ(Parse(Entry("0410", "1/1/2025", c.path)).count, c.count) << c.what;
}

TEST_F(UpdateIndex, AZeroByteEndsTheText) {
  std::string text = Entry("0410", "1/1/2025", "/p/A.zip");
  text += std::string(1, '\0') + Entry("0420", "1/1/2025", "/p/B.zip");
  Parsed p = Parse(text);
  EXPECT_EQ(p.count, 1u);
  EXPECT_EQ(Wide(p.entries[0].Name), u"A.zip");
}

}  // namespace
