// The host platform the kit's tests draw on: the support library's tables
// point at it, so the kit's heap is its pool, and a test that leaves a block
// of it behind (once the kit's caches are gone) fails.
#pragma once

#include <gtest/gtest.h>

#include "gfx/gfx_text.h"
#include "platform/platform.h"
#include "support/tables.h"

namespace gfxtest {

class KitTest : public ::testing::Test {
 protected:
  KitTest() { SupportLibraryInit(platform_.FirmwareImage(), platform_.SystemTable()); }
  void TearDown() override {
    GfxTextShutdown();
    EXPECT_EQ(platform_.pool().Live().size(), 0u) << platform_.pool().LeakReport();
  }
  ~KitTest() override {
    gSupportImageHandle = nullptr;
    gSupportST = nullptr;
    gSupportBS = nullptr;
    gSupportRT = nullptr;
    gFreeAndClearBS = nullptr;
  }
  host::Platform platform_;
};

}  // namespace gfxtest
