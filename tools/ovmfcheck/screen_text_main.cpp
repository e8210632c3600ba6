// screen_text: checks that a screen picture shows known texts in a region,
// in order.
//
//   screen_text SHOT.ppm FONT MIN-SIZE MAX-SIZE X0 Y0 X1 Y1 across|down TEXT...
//
// Each TEXT must be found in the region (a correlation of at least 0.9 at
// one of the pixel sizes), and the texts must stand left to right (across)
// or top to bottom (down) in the order given. Exit status 0 when they do, 1
// when not, 2 for a bad picture, font or line.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "tools/ovmfcheck/screen_text.h"

namespace {

constexpr double kFound = 0.9;

bool Number(const char *text, int *value) {
  const std::string s = text;
  if (s.empty() || s.size() > 5 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  *value = std::stoi(s);
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  int n[6];
  const std::string order = argc > 9 ? argv[9] : "";
  if (argc < 11 || (order != "across" && order != "down") ||
      !(Number(argv[3], &n[0]) && Number(argv[4], &n[1]) && Number(argv[5], &n[2]) && Number(argv[6], &n[3]) && Number(argv[7], &n[4]) &&
        Number(argv[8], &n[5])) ||
      n[0] < 4 || n[1] < n[0] || n[1] > 64) {
    std::cerr << "usage: screen_text SHOT.ppm FONT MIN-SIZE MAX-SIZE X0 Y0 X1 Y1 across|down TEXT...\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string error;
  const std::optional<screentext::Grey> picture = screentext::ReadPpm(file, &error);
  if (!picture) {
    std::cerr << "screen_text: " << argv[1] << ": " << (in ? error : "cannot read") << "\n";
    return 2;
  }
  screentext::Reader reader;
  if (!reader.Open(argv[2])) {
    std::cerr << "screen_text: cannot open the font " << argv[2] << "\n";
    return 2;
  }
  int failed = 0, last = -1;
  for (int i = 10; i < argc; ++i) {
    const screentext::Match m = reader.Find(*picture, argv[i], n[2], n[3], n[4], n[5], n[0], n[1]);
    const int at = order == "across" ? m.x : m.y;
    const bool found = m.score >= kFound;
    const bool inOrder = at > last;
    std::cout << "screen_text: \"" << argv[i] << "\" " << (found ? "found" : "NOT FOUND") << ": " << m.score << " at (" << m.x << ", "
              << m.y << "), size " << m.size << (found && !inOrder ? ", OUT OF ORDER" : "") << "\n";
    if (!found || !inOrder) ++failed;
    if (found) last = at;
  }
  return failed == 0 ? 0 : 1;
}
