// Our UEFI definitions: the status encoding and the layouts firmware fixes.
#include <gtest/gtest.h>

#include "uefi/uefi.h"

TEST(UefiStatus, ErrorsHaveTheTopBitAndWarningsDoNot) {
  struct Case {
    EFI_STATUS status;
    bool error;
  } cases[] = {
      {EFI_SUCCESS, false},           {EFI_WARN_UNKNOWN_GLYPH, false}, {EFI_WARN_RESET_REQUIRED, false},
      {EFI_LOAD_ERROR, true},         {EFI_NOT_FOUND, true},           {EFI_BUFFER_TOO_SMALL, true},
      {EFI_SECURITY_VIOLATION, true}, {EFI_HTTP_ERROR, true},
  };
  for (const auto &c : cases) EXPECT_EQ(EFI_ERROR(c.status), c.error) << std::hex << c.status;
  EXPECT_EQ(EFI_NOT_FOUND, 0x800000000000000EULL);
  EXPECT_EQ(EFI_INVALID_LANGUAGE, 0x8000000000000020ULL);
}

TEST(UefiGuid, EqualityComparesEveryByte) {
  EFI_GUID a = EFI_GLOBAL_VARIABLE;
  EXPECT_TRUE(GuidEquals(a, EFI_GLOBAL_VARIABLE));
  a.Data4[7] ^= 1;
  EXPECT_FALSE(GuidEquals(a, EFI_GLOBAL_VARIABLE));
}
