// Device paths as text and back (the host platform's To Text and From Text).
// The first byte chooses: even, the rest is a text (one character a byte)
// that is read as a path and a node; odd, the rest is a path's bytes, used
// once the driver's bounded size check accepts them. A path that reads or
// prints must survive the round trip: its text reads back as the same bytes,
// which print as the same text.
#include <optional>

#include "fuzz_host.h"
#include "platform/hii/device_path_text.h"
#include "support/device_path_util.h"

namespace {

const EFI_DEVICE_PATH_PROTOCOL *AsPath(const std::vector<uint8_t> &bytes) {
  return reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(bytes.data());
}

void RoundTrip(const std::vector<uint8_t> &path) {
  std::optional<std::u16string> text = host::TextOfDevicePath(AsPath(path));
  if (!text) fuzzhost::Fail("a well-formed path has no text");
  std::optional<std::vector<uint8_t>> again = host::DevicePathOfText(*text);
  if (!again) fuzzhost::Fail("the text of a path does not read back");
  if (*again != path) fuzzhost::Fail("the text of a path reads back as other bytes");
  std::optional<std::u16string> text2 = host::TextOfDevicePath(AsPath(*again));
  if (!text2 || *text2 != *text) fuzzhost::Fail("a path read back prints another text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  if ((data[0] & 1) == 0) {
    std::u16string text(data + 1, data + size);
    if (std::optional<std::vector<uint8_t>> path = host::DevicePathOfText(text)) {
      if (DevicePathSizeBounded(AsPath(*path), path->size()) != path->size()) fuzzhost::Fail("a path read from text is malformed");
      RoundTrip(*path);
    }
    (void)host::DeviceNodeOfText(text);
    return 0;
  }
  std::vector<uint8_t> bytes(data + 1, data + size);
  if (bytes.size() < sizeof(EFI_DEVICE_PATH_PROTOCOL)) return 0;
  UINTN length = DevicePathSizeBounded(AsPath(bytes), bytes.size());
  if (length == 0) return 0;
  bytes.resize(length);
  (void)host::TextOfDeviceNode(AsPath(bytes));
  if (host::TextOfDevicePath(AsPath(bytes))) {
    // Printing is lossy for some nodes (e.g. unused bytes): the text's own
    // path is what must round-trip.
    std::optional<std::vector<uint8_t>> canonical = host::DevicePathOfText(*host::TextOfDevicePath(AsPath(bytes)));
    if (canonical) RoundTrip(*canonical);
  }
  return 0;
}
