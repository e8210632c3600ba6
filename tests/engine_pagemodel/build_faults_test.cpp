// A build that runs out of memory at any one of its allocations: it fails
// with EFI_OUT_OF_RESOURCES and no model, or copes where an allocation may
// fail (a lookup cache); either way a reset leaves nothing of it behind and
// the next build makes the whole model.
#include <gtest/gtest.h>

#include "engine/forms/page_tables.h"
#include "engine/store/variable_cache.h"
#include "model_fixture.h"

namespace pmtest {
namespace {

TEST_F(ModelTest, EveryAllocationOfABuildMayFail) {
  // Stored pages of kKnown (copied), a form set they do not cover (parsed)
  // and a refresh event, so that every step of the build allocates.
  MapStatic(StaticData(true));
  Add(FormSetList(kKnown, [](ifr::Builder &b) {
    b.Form(1, b.Str(u"Main"), [&] { b.Text(b.Str(u"Text")); });
    b.Form(2, b.Str(u"Child"), [&] {});
  }));
  Add(FormSetList(kOther, [](ifr::Builder &b) {
    b.VarStore(kOther, 1, 4, "Setup");
    b.Form(1, b.Str(u"Main"), [&] {
      b.Numeric({.id = 1, .varStore = 1}, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1, [&] { b.RefreshId(kThird); });
      b.Ref({.prompt = b.Str(u"Go")}, 2);
    });
    b.Form(2, b.Str(u"Second"), [&] { b.Text(b.Str(u"Text")); });
  }));
  host::Pool &pool = fw.Platform().pool();
  auto clean = [&] {
    ResetPageModel();
    FreeVariableCache();
    FreeNvramCopy();
  };
  // A first build settles what the engine keeps across builds.
  ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
  const UINT32 pages = gPageTable->Count;
  clean();
  const size_t live = fw.LiveAllocations();

  size_t failed = 0;
  uint64_t n = 1;
  for (; n < 5000; ++n) {
    SCOPED_TRACE(testing::Message() << "allocation " << n);
    const uint64_t injected = pool.InjectedFailures();
    pool.FailNth(n, EFI_OUT_OF_RESOURCES);
    const EFI_STATUS status = BuildPageModel();
    pool.ClearFailures();
    if (pool.InjectedFailures() == injected) {
      // Past the last allocation of the build.
      EXPECT_EQ(status, EFI_SUCCESS);
      clean();
      break;
    }
    if (EFI_ERROR(status)) {
      ++failed;
      EXPECT_EQ(status, EFI_OUT_OF_RESOURCES);
      EXPECT_FALSE(PageModelExists());
      EXPECT_EQ(gPageTable, gStoredPageTable);
    } else {
      // Coping with a failed allocation never drops a form set or a page.
      ASSERT_NE(gPageTable, nullptr);
      EXPECT_EQ(gPageTable->Count, pages);
    }
    clean();
    ASSERT_EQ(fw.LiveAllocations(), live) << pool.LeakReport();
    EXPECT_EQ(RefreshEventCount, 0u);
    EXPECT_EQ(fw.Platform().events().OpenCount(), openEvents_);
    ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
    EXPECT_EQ(gPageTable->Count, pages);
    clean();
    ASSERT_EQ(fw.LiveAllocations(), live) << pool.LeakReport();
  }
  EXPECT_LT(n, 5000u);
  EXPECT_GT(failed, 0u);
}

}  // namespace
}  // namespace pmtest
