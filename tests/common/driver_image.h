// The image the host machine starts the driver from: the driver's own HII
// package list and a setup-data section built from a board description.
#pragma once

#include "driver_hii_package_list.h"
#include "platform/machine.h"
#include "tests/common/board_fixture.h"

namespace testcommon {

inline const EFI_HII_PACKAGE_LIST_HEADER *DriverPackageList() {
  return reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(DriverHiiPackageList);
}

inline host::DriverImageOptions DriverImageWith(const setupdata::SetupDataDesc &desc) {
  host::DriverImageOptions image;
  image.package_list = DriverPackageList();
  image.sections = {SetupDataSection(desc)};
  return image;
}

}  // namespace testcommon
