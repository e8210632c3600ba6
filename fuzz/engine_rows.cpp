// An HII package list (another driver's forms and strings) through the page
// model, then every control as the front end's row: its texts and values,
// its options and limits, its condition states, and the rows of a dynamic
// list, each entry with its own copy of the control's opcodes.
#include "engine/forms/page_tables.h"
#include "gui/framework/bound_value.h"
#include "gui/pages/engine/engine_rows.h"
#include "gui/pages/engine/item_values.h"
#include "model_walk.h"

namespace {

VOID ReadNodes(WidgetNode *Node) {
  for (WidgetNode *n = Node; n != nullptr; n = n->Next) {
    VOID *bound = nullptr;
    BuildNodeOptions(n, &bound);
    FreeBoundData(bound, n->SubStyle);
    ReadNodes(n->FirstChild);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  fuzzhost::DriverHost &host = fuzzhost::DriverHost::Get();
  host.Begin();
  EFI_HII_HANDLE handle = fuzzhost::AddPackageList(data, size);
  if (handle != nullptr && BuildPageModel() == EFI_SUCCESS && BuildVariableCache(nullptr, nullptr) == EFI_SUCCESS) {
    for (UINT32 i = 0; gPageTable != nullptr && i < gPageTable->Count; ++i) {
      PAGE_RECORD *page = nullptr;
      if (GetPageRecord(i, &page) != EFI_SUCCESS) continue;
      WidgetNode form{};
      for (UINT32 k = 0; k < page->ControlCount; ++k) {
        auto *control = reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(page)[k]);
        const VARIABLE_RECORD *record = nullptr;
        if (GetSpecialControlKind(control, &record) == DYNAMIC_LIST_KIND) {
          WidgetNode *cursor = &form;
          BuildControlRows(&cursor, control, record, 1);
        } else {
          BuildControlRow(&form, control);
        }
      }
      RefreshNodeText(&form);
      for (WidgetNode *row = form.FirstChild; row != nullptr; row = row->Next) UpdateRowConditionStates(row, TRUE);
      ReadNodes(form.FirstChild);
      for (WidgetNode *row = form.FirstChild; row != nullptr;) {
        WidgetNode *next = row->Next;
        FreeControlRow(row);
        row = next;
      }
    }
  }
  if (handle != nullptr) {
    fuzzhost::DriverHost::FreeEngineCaches();
    host.Hii().RemovePackageList(handle);
  }
  host.End();
  return 0;
}
