// The host platform the kit's tests draw on: the support library's tables
// point at it, so the kit's heap is its pool.
#pragma once

#include <gtest/gtest.h>

#include "gfx/gfx_text.h"
#include "platform/platform.h"
#include "support/tables.h"

namespace gfxtest {

class KitTest : public ::testing::Test {
 protected:
  KitTest() { SupportLibraryInit(platform_.FirmwareImage(), platform_.SystemTable()); }
  ~KitTest() override {
    GfxTextShutdown();
    gSupportImageHandle = nullptr;
    gSupportST = nullptr;
    gSupportBS = nullptr;
    gSupportRT = nullptr;
    gFreeAndClearBS = nullptr;
  }
  host::Platform platform_;
};

}  // namespace gfxtest
