// The objects most HII tests need: the host platform, the HII database and
// the string protocol on them.
#pragma once

#include <gtest/gtest.h>

#include "package_builder.h"
#include "platform/hii/hii_database.h"
#include "platform/hii/hii_string.h"
#include "platform/platform.h"

namespace hiitest {

// Holds the live objects that tests work on. TearDown runs before the members are destroyed, so
// pool memory that db or str still holds at that moment is reported along with what the test
// itself forgot to free.
class HiiTest : public ::testing::Test {
 protected:
  void TearDown() override { EXPECT_TRUE(platform.pool().Live(mark).empty()) << platform.pool().LeakReport(mark); }

  EFI_HII_HANDLE Add(const Bytes &list, EFI_HANDLE driver = nullptr) {
    EFI_HII_HANDLE h = nullptr;
    EXPECT_EQ(db.NewPackageList(AsList(list), driver, &h), EFI_SUCCESS);
    return h;
  }
  // Asks with size 0 to learn the length, then calls again with a buffer of exactly that many
  // bytes.
  Bytes Export(EFI_HII_HANDLE h) {
    UINTN size = 0;
    EXPECT_EQ(dbp->ExportPackageLists(dbp, h, &size, nullptr), EFI_BUFFER_TOO_SMALL);
    Bytes out(size);
    EXPECT_EQ(dbp->ExportPackageLists(dbp, h, &size, reinterpret_cast<EFI_HII_PACKAGE_LIST_HEADER *>(out.data())), EFI_SUCCESS);
    return out;
  }
  std::u16string Get(EFI_HII_HANDLE h, EFI_STRING_ID id, const char *lang) {
    CHAR16 buf[256];
    UINTN size = sizeof(buf);
    EFI_STATUS s = strp->GetString(strp, lang, h, id, buf, &size, nullptr);
    return EFI_ERROR(s) ? u"<error>" : std::u16string(buf);
  }

  // Members are built in this order: mark is taken before db and str exist, so their allocations
  // are counted too.
  host::Platform platform;
  EFI_BOOT_SERVICES *bs = platform.BootServices();
  uint64_t mark = platform.pool().Mark();
  host::HiiDatabase db{bs};
  host::HiiString str{db, bs};
  EFI_HII_DATABASE_PROTOCOL *dbp = db.Protocol();
  EFI_HII_STRING_PROTOCOL *strp = str.Protocol();
};

}  // namespace hiitest
