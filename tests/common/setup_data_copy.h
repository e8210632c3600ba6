// Maps a setup data built from a description from a pool copy, as loading it
// from the driver's file does (the GUID header first, then the data). Free of
// test-framework headers, so that benchmarks and fuzz targets use it too.
#pragma once

#include <cstring>
#include <vector>

#include "engine/store/setup_data.h"
#include "support/pool.h"
#include "tools/setupdata/setup_data_builder.h"

namespace testcommon {

inline EFI_STATUS MapSetupDataFromCopy(const setupdata::SetupDataDesc &desc) {
  std::vector<uint8_t> section = setupdata::BuildSetupDataSectionData(desc);
  gSetupDataSection = AllocPool(section.size());
  if (gSetupDataSection == nullptr) return EFI_OUT_OF_RESOURCES;
  std::memcpy(gSetupDataSection, section.data(), section.size());
  gSetupData = static_cast<uint8_t *>(gSetupDataSection) + sizeof(EFI_GUID);
  gSetupDataSize = section.size() - sizeof(EFI_GUID);
  return MapSetupData();
}

}  // namespace testcommon
