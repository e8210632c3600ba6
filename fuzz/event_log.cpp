// libFuzzer target: the settings change log (BiosEventLog) as the "Last
// modified" page reads it back from NVRAM: any size and content becomes
// rows without a read past the data, and every row is a string of the data.
#include <cstddef>
#include <cstdint>

#include "fuzz_host.h"
#include "support/base_lib.h"
#include "gui/pages/dialogs/exit_page.h"
#include "gui/pages/front_end_main.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzhost::DriverHost &host = fuzzhost::DriverHost::Get();
  host.Begin();
  host.Store().SetRaw(u"BiosEventLog", FRONT_END_VARIABLE_GUID, 7, std::vector<uint8_t>(data, data + size));
  BuildEventLogPage();
  NodeItem *item = ItemOf(EventLogPageRoot != nullptr ? FindNodeById(EventLogPageRoot, EVENT_LOG_NODE_LIST) : nullptr);
  if (item != nullptr && item->Payload != nullptr) {
    auto *list = static_cast<CallbackListData *>(item->Payload);
    INT32 request = -1;
    list->Callback(item, &request);
    if (list->OptionCount == 0 || list->OptionTexts == nullptr) fuzzhost::Fail("no row");
    size_t characters = 0;
    for (UINT16 i = 0; i < list->OptionCount; ++i) characters += StrLength(list->OptionTexts[i]) + 1;
    // The rows hold the data's characters, each string with one end; the
    // no-change row stands alone.
    if (list->OptionCount > 1 && characters > size / 2 + 1) fuzzhost::Fail("rows longer than the data");
  }
  ReleaseExitPages();
  host.End();
  return 0;
}
