// The setup-data section of the driver's file: the input is the section's
// data (its GUID, then the tables). What maps is read as the engine reads
// it: every page and variable record, then the page model over the stored
// tables with every control's state, default and options.
#include "model_walk.h"

using fuzzhost::DriverHost;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  DriverHost &host = DriverHost::Get();
  host.Begin();
  DriverHost::WithSection(data, size, [](EFI_STATUS status) {
    if (status != EFI_SUCCESS) return;
    for (UINT32 i = 0; gPageTable != nullptr && i <= gPageTable->Count; ++i) {
      PAGE_RECORD *page = nullptr;
      (void)GetPageRecord(i, &page);
      (void)IsModalPage(i);
    }
    for (UINT32 i = 0; i <= GetVariableCount(); ++i) (void)GetVariableRecord(i);
    fuzzhost::BuildAndWalkModel();
    DriverHost::FreeEngineCaches();
  });
  host.End();
  return 0;
}
