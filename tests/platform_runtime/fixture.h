// A runtime-services table on its own virtual clock, as the driver sees it.
#pragma once

#include <gtest/gtest.h>

#include "platform/runtime/runtime_services.h"

class RuntimeFixture : public ::testing::Test {
 protected:
  host::VirtualClock clock_;
  host::RuntimeServices rt_{clock_};
  EFI_RUNTIME_SERVICES *rt = rt_.Table();
};
