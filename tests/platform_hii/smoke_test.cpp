/*
 * Adds a list with one string and reads it back.
 */
#include "hii_fixture.h"

namespace hiitest {
TEST_F(HiiTest, Smoke) {
  EFI_HII_HANDLE h = Add(PackageList(kListGuid, {StringPackage("en-US", {{1, u"Hi"}})}));
  EXPECT_EQ(Get(h, 1, "en-US"), u"Hi");
}
}  // namespace hiitest
