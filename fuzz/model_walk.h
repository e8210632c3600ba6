// The page model built from what the HII database and the setup data hold,
// then read as setup reads it: the caches, every control's condition state,
// default and option list, the checks run before a page is left and before
// the settings are saved.
#pragma once

#include "engine/forms/conditions.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/option_lists.h"
#include "engine/forms/callbacks.h"
#include "engine/forms/setup_data_model.h"
#include "fuzz_host.h"

namespace fuzzhost {

// Builds the model and walks it; what it built stays until FreeEngineCaches.
inline void BuildAndWalkModel() {
  if (BuildPageModel() != EFI_SUCCESS) return;
  if (BuildVariableCache(nullptr, nullptr) != EFI_SUCCESS) return;
  (void)PrepareDefaults();
  for (UINT32 i = 0; gPageTable != nullptr && i < gPageTable->Count; ++i) {
    PAGE_RECORD *page = nullptr;
    if (GetPageRecord(i, &page) != EFI_SUCCESS) continue;
    for (UINT32 k = 0; k < page->ControlCount; ++k) {
      auto *control = reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(page)[k]);
      (void)GetControlConditionState(control);
      UINT8 value[22];
      (void)EvaluateDefaultValue(control, value);
      EFI_HII_HANDLE handle = nullptr;
      UINT16 *tokens = nullptr;
      UINT64 *values = nullptr;
      UINT16 count = 0;
      UINT8 callback = 0;
      UINT16 question = 0;
      if (GetOptionList(control, &handle, &tokens, &values, &count, &callback, &question) == EFI_SUCCESS) {
        FreeAndClear(&tokens);
        FreeAndClear(&values);
      }
    }
    (void)CheckPageInconsistency(static_cast<UINT16>(i));
  }
  (void)CheckNoSubmitConditions();
}

// Adds a package list made of the bytes (its length field set to their
// size, so that the list never claims more than there is); null when the
// database refuses it.
inline EFI_HII_HANDLE AddPackageList(const uint8_t *data, size_t size, EFI_HANDLE driver = nullptr) {
  if (size < sizeof(EFI_HII_PACKAGE_LIST_HEADER)) return nullptr;
  Bytes list(data, data + size);
  const uint32_t length = static_cast<uint32_t>(size);
  std::memcpy(list.data() + sizeof(EFI_GUID), &length, sizeof(length));
  EFI_HII_HANDLE handle = nullptr;
  if (DriverHost::Get().Hii().NewPackageList(reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(list.data()), driver, &handle) != EFI_SUCCESS)
    return nullptr;
  return handle;
}

// One input's package list: added, built into the model and walked, then
// everything freed and the list removed.
inline void RunPackageList(const uint8_t *data, size_t size) {
  DriverHost &host = DriverHost::Get();
  host.Begin();
  EFI_HII_HANDLE handle = AddPackageList(data, size);
  if (handle != nullptr) {
    BuildAndWalkModel();
    DriverHost::FreeEngineCaches();
    host.Hii().RemovePackageList(handle);
  }
  host.End();
}

}  // namespace fuzzhost
