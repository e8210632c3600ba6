// Reads known texts off a screen picture: each text is drawn with FreeType
// in the screen's font at the sizes a front end uses, and looked for in a
// region of the picture by normalized cross-correlation (light or dark text
// alike). A test names what the screen should say and where; a text that is
// not there scores low.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace screentext {

// A picture as grey levels 0..1, row by row.
struct Grey {
  int width = 0, height = 0;
  std::vector<float> pixels;
};

// A binary PPM (P6, maxval 255); nullopt with *error set for anything else.
std::optional<Grey> ReadPpm(const std::vector<uint8_t> &file, std::string *error);

struct Match {
  double score = -1;  // the best correlation, -1..1
  int x = 0, y = 0;   // the top-left corner of the best place
  int size = 0;       // the pixel size it was drawn at
};

class Reader {
 public:
  // FONT is a TrueType file; false when FreeType cannot open it.
  bool Open(const std::string &font);
  ~Reader();

  // The best place of TEXT inside the region (x0, y0)-(x1, y1), over the
  // pixel sizes from min_size to max_size.
  Match Find(const Grey &picture, const std::string &text, int x0, int y0, int x1, int y1, int min_size, int max_size) const;

  // TEXT drawn at SIZE as coverage 0..1 (for tests that make pictures).
  Grey Draw(const std::string &text, int size) const;

 private:
  void *library_ = nullptr;
  void *face_ = nullptr;
};

}  // namespace screentext
