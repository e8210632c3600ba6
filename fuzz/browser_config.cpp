// libFuzzer target: the configuration fields that another driver hands to
// BrowserCallback's set ("OFFSET=..&WIDTH=..&VALUE=.."), decoded and put into
// a variable of 16 bytes that sits in a block of exactly that size, so that
// any write past it is seen. The first input byte picks the variable's size
// (0 to 16); the rest is the text, one character a byte.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/engine_globals.h"
#include "engine/session/form_browser.h"
#include "platform/platform.h"
#include "support/pool.h"
#include "support/tables.h"

namespace {

struct Board {
  Board() {
    SupportLibraryInit(platform.FirmwareImage(), platform.SystemTable());
    gEngineImageHandle = platform.FirmwareImage();
    gEngineST = platform.SystemTable();
    gEngineBS = platform.BootServices();
  }
  host::Platform platform;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static Board board;
  if (size == 0) return 0;
  const size_t variableSize = data[0] % 17;
  std::vector<CHAR16> text(data + 1, data + size);
  text.push_back(0);
  std::vector<uint8_t> variable(variableSize, 0x5a);
  std::vector<uint8_t> before = variable;
  const EFI_STATUS status = ApplyBrowserBlock(variable.data(), variable.size(), text.data());
  // A refused block leaves the variable as it was.
  if (EFI_ERROR(status) && variable != before) __builtin_trap();

  UINT8 *value = nullptr;
  UINTN valueSize = 0, offset = 0, width = 0;
  if (ParseWidthValue(&value, &valueSize, text.data(), &offset, &width) == EFI_SUCCESS && valueSize > width) __builtin_trap();
  FreeAndClear(&value);
  return 0;
}
