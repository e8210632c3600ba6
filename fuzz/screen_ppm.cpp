// The screendumps the OVMF checks read: the input is a PPM file. One that
// reads has as many grey levels as pixels, each from 0 to 1.
#include "fuzz_host.h"
#include "tools/ovmfcheck/screen_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string error;
  const std::optional<screentext::Grey> g = screentext::ReadPpm(std::vector<uint8_t>(data, data + size), &error);
  if (!g) {
    if (error.empty()) fuzzhost::Fail("a refused picture gave no reason");
    return 0;
  }
  if (g->pixels.size() != static_cast<size_t>(g->width) * static_cast<size_t>(g->height)) fuzzhost::Fail("pixels and size disagree");
  for (float v : g->pixels)
    if (!(v >= 0.0f && v <= 1.0f)) fuzzhost::Fail("a grey level out of range");
  return 0;
}
