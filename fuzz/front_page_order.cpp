// libFuzzer target: the orders the front page and the boot priority page read
// from NVRAM. The input's parts: FPLayoutOrder, BootOrder, and a new order as
// a reorder list would report it (16-bit values). Whatever the variables
// hold, the front page places each of its five buttons exactly once, the
// boot priority list has a row for each BootOrder entry it can show (at most
// ten), and an order taken from the list waits to be written back at the
// size that was read.
#include <set>

#include "fuzz_host.h"
#include "gui/pages/dialogs/confirm_box.h"
#include "gui/pages/modes/front_page.h"
#include "support/base_lib.h"

using fuzzhost::DriverHost;
using fuzzhost::Part;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::vector<Part> parts = fuzzhost::SplitParts(data, size, 3);
  while (parts.size() < 3) parts.emplace_back();
  DriverHost &host = DriverHost::Get();
  host.Begin();
  host.Put(FP_LAYOUT_ORDER_NAME, parts[0], FP_LAYOUT_ORDER_GUID);
  if (!parts[1].empty()) host.Put(u"BootOrder", parts[1]);

  BuildFrontPage();
  if (FrontPageRoot != nullptr) {
    WidgetNode *list = FindNodeById(FrontPageRoot, FRONT_PAGE_NODE_LIST);
    std::set<INT32> placed;
    size_t buttons = 0;
    for (WidgetNode *b = list != nullptr ? list->FirstChild : nullptr; b != nullptr && buttons < 16; b = b->Next, ++buttons)
      placed.insert(b->NodeId);
    if (buttons != FRONT_PAGE_BUTTON_COUNT || placed.size() != FRONT_PAGE_BUTTON_COUNT) fuzzhost::Fail("a button placed twice or not at all");
    if (*placed.begin() != FRONT_PAGE_NODE_FIRST_BUTTON || *placed.rbegin() != FRONT_PAGE_NODE_FIRST_BUTTON + FRONT_PAGE_BUTTON_COUNT - 1)
      fuzzhost::Fail("a record that is not a button in the button row");
  }

  BuildBootPriorityPage();
  if (BootPriorityRoot != nullptr) {
    WidgetNode *list = FindNodeById(BootPriorityRoot, BOOT_PRIORITY_NODE_LIST);
    size_t rows = 0;
    for (WidgetNode *r = list != nullptr ? list->FirstChild : nullptr; r != nullptr && rows < 64; r = r->Next) ++rows;
    const size_t entries = parts[1].size() / 2;
    const size_t shown = entries < BOOT_PRIORITY_MAX_ROWS ? entries : BOOT_PRIORITY_MAX_ROWS;
    if (rows != shown) fuzzhost::Fail("the rows are not the BootOrder entries shown");
    if (shown > 0 && PendingBootOrderSize != parts[1].size()) fuzzhost::Fail("the size read is not kept");
    if (shown > 0 && parts[2].size() >= shown * 2) {
      std::vector<UINT16> values(shown);
      for (size_t i = 0; i < shown; ++i) values[i] = ReadU16(parts[2].data() + 2 * i);
      if (TakeBootPriorityOrder(values.data()) && (PendingBootOrder == nullptr || PendingBootOrderSize != parts[1].size()))
        fuzzhost::Fail("a taken order of another size");
    }
  }

  FreeAndClear(&PendingBootOrder);
  PendingBootOrderSize = 0;
  ReleaseFrontPages();
  host.End();
  return 0;
}
