// libFuzzer target: the variable-store image reader over any bytes. Every
// record the walk returns is matched and its latest data located; a few
// look-ups by name run over the image (the GUID from its last 16 bytes).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/store/nvar_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // A block of exactly the input's size, so that any read past it is seen.
  std::vector<uint8_t> image(data, data + size);
  NVAR_STORE store = {};
  store.Base = image.data();
  store.Size = image.size();
  InitNvarStore(&store, 0, 0, 0);

  EFI_GUID guid = {};
  if (size >= sizeof(guid)) std::memcpy(&guid, data + size - sizeof(guid), sizeof(guid));
  size_t steps = 0;
  for (UINT8 *r = FirstNvarRecord(&store); r != nullptr && steps < 100000; r = NextNvarRecord(r, &store), ++steps) {
    UINTN nameSize = 0;
    MatchNvarRecord(r, u"Setup", &guid, &nameSize, &store);
    UINTN dataSize = 0;
    UINT8 *value = GetNvarData(r, nameSize, &dataSize, &store);
    if (value != nullptr && dataSize != 0) {
      volatile uint8_t sink = value[0] ^ value[dataSize - 1];
      (void)sink;
    }
  }
  for (const char16_t *name : {u"Setup", u"A", u""}) {
    UINTN want = 0;
    if (ReadNvarVariable(name, &guid, nullptr, &want, nullptr, &store) == EFI_BUFFER_TOO_SMALL) {
      std::vector<uint8_t> out(want);
      ReadNvarVariable(name, &guid, nullptr, &want, out.data(), &store);
    }
  }
  return 0;
}
