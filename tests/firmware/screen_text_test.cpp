// The screen reader of the OVMF checks: a text drawn on a picture is found
// where it is and at its size, in either polarity; another text at the
// same place is not; PPM files that are not whole are refused.
#include <gtest/gtest.h>

#include "tools/ovmfcheck/screen_text.h"

namespace {

// A dark page with TEXT drawn light (or dark on a light page) at (x, y).
screentext::Grey Page(const screentext::Reader &reader, const std::string &text, int size, int x, int y, bool light) {
  screentext::Grey page;
  page.width = 400;
  page.height = 60;
  page.pixels.assign(static_cast<size_t>(page.width) * page.height, light ? 0.1f : 0.9f);
  const screentext::Grey t = reader.Draw(text, size);
  for (int r = 0; r < t.height; ++r)
    for (int c = 0; c < t.width; ++c) {
      float &p = page.pixels[static_cast<size_t>(y + r) * page.width + x + c];
      const float cover = t.pixels[static_cast<size_t>(r) * t.width + c];
      p = light ? p + cover * 0.9f : p - cover * 0.9f;
    }
  return page;
}

TEST(ScreenText, FindsTheTextItIsGivenAndNoOther) {
  screentext::Reader reader;
  ASSERT_TRUE(reader.Open(FW_BUILTIN_FONT));
  for (bool light : {true, false}) {
    SCOPED_TRACE(light ? "light on dark" : "dark on light");
    const screentext::Grey page = Page(reader, "Board Model", 12, 37, 20, light);
    const screentext::Match m = reader.Find(page, "Board Model", 0, 0, 400, 60, 9, 14);
    EXPECT_GT(m.score, 0.99);
    EXPECT_EQ(m.x, 37);
    EXPECT_EQ(m.y, 20);
    EXPECT_EQ(m.size, 12);
    EXPECT_LT(reader.Find(page, "Boot Mode", 0, 0, 400, 60, 9, 14).score, 0.9);
    EXPECT_LT(reader.Find(page, "Security", 0, 0, 400, 60, 9, 14).score, 0.9);
    // Outside its region the text is not there.
    EXPECT_LT(reader.Find(page, "Board Model", 200, 0, 400, 60, 9, 14).score, 0.9);
  }
}

TEST(ScreenText, PpmFilesMustBeWhole) {
  std::string error;
  const std::string header = "P6\n# a comment\n2 1\n255\n";
  std::vector<uint8_t> file(header.begin(), header.end());
  for (uint8_t v : {255, 255, 255, 0, 0, 0}) file.push_back(v);
  const std::optional<screentext::Grey> g = screentext::ReadPpm(file, &error);
  ASSERT_TRUE(g.has_value()) << error;
  EXPECT_EQ(g->width, 2);
  EXPECT_FLOAT_EQ(g->pixels[0], 1.0f);
  EXPECT_FLOAT_EQ(g->pixels[1], 0.0f);
  struct Case {
    std::string text;
    const char *error;
  } cases[] = {
      {"P3\n2 1\n255\n", "not a binary PPM"},
      {"P6\n2\n", "a malformed PPM header"},
      {"P6\n2 1\n65535\n", "a PPM of an unsupported size or depth"},
      {"P6\n0 1\n255\n", "a PPM of an unsupported size or depth"},
      {"P6\n2 1\n255\n\x01\x02", "a PPM shorter than its pixels"},
  };
  for (const Case &c : cases) {
    EXPECT_FALSE(screentext::ReadPpm(std::vector<uint8_t>(c.text.begin(), c.text.end()), &error).has_value()) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
}

}  // namespace
