// Every static page's tables: keys that other records name as parents stand
// once, every layout type is one the factory knows, every property id has a
// size, parent keys name records of the same table and lead to a root, and
// the property blocks end before the table does.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "gui/pages/page_display.h"
#include "gui/pages/page_descriptor.h"

namespace {

std::string Where(const PAGE_TABLES &t, UINT32 i) { return std::string(t.Name) + " record " + std::to_string(i); }

// Every table of every page of the list.
std::vector<const PAGE_TABLES *> AllPageTables() {
  std::vector<const PAGE_TABLES *> all;
  for (const PAGE_DESCRIPTOR &page : FrontEndPages)
    for (UINT32 i = 0; i < page.TableCount; ++i) all.push_back(&page.Tables[i]);
  return all;
}

TEST(PageList, EveryIdHasItsDescriptorAndPagesToComeOpenNothing) {
  for (UINT32 id = 0; id < PAGE_COUNT; ++id) {
    const PAGE_DESCRIPTOR *page = FindPage(static_cast<FRONT_END_PAGE>(id));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Id, id) << page->Name << ": the list stands in the order of the ids";
    ASSERT_NE(page->Name, nullptr);
    if ((page->Flags & PAGE_STATIC) != 0) {
      EXPECT_NE(page->Build, nullptr) << page->Name << ": a static page is built";
    }
    if (page->Build == nullptr) {
      // A page to come: nothing shows it, it has no tree, and opening it does
      // nothing, twice.
      EXPECT_EQ(PageRoot(page->Id), nullptr) << page->Name;
      EXPECT_FALSE(OpenPage(page->Id, nullptr)) << page->Name;
      EXPECT_FALSE(OpenPage(page->Id, nullptr)) << page->Name;
    }
  }
  EXPECT_EQ(FindPage(PAGE_COUNT), nullptr);
  EXPECT_FALSE(OpenPage(PAGE_COUNT, nullptr));
}

TEST(LayoutTables, EveryPageTableHoldsTogether) {
  ASSERT_GT(AllPageTables().size(), 0u);
  for (const PAGE_TABLES *table : AllPageTables()) {
    const PAGE_TABLES &t = *table;
    std::map<UINT32, UINT32> firstOfKey;
    std::map<UINT32, UINT32> keyCount;
    std::set<UINT32> parents;
    std::set<UINT32> nodeIds;
    for (UINT32 i = 0; i < t.RecordCount; ++i) {
      const PageLayoutRecord &r = t.Records[i];
      EXPECT_NE(r.Key, 0u) << Where(t, i);
      EXPECT_TRUE(IsFactoryLayoutType(r.LayoutTypeId)) << Where(t, i) << ": layout type " << r.LayoutTypeId;
      firstOfKey.emplace(r.Key, i);
      ++keyCount[r.Key];
      if (r.ParentKey != 0) parents.insert(r.ParentKey);
      nodeIds.insert(r.NodeId);
    }
    for (UINT32 i = 0; i < t.RowNodeIdCount; ++i) nodeIds.insert(t.RowNodeIds[i]);
    if (t.RecordCount > 0) {
      EXPECT_EQ(t.Records[0].ParentKey, 0u) << t.Name << ": the root is record 0";
    }
    for (UINT32 key : parents) {
      EXPECT_EQ(keyCount[key], 1u) << t.Name << ": parent key " << key << " must stand exactly once";
    }
    // Every parent chain ends at a root of the same table, without a loop.
    for (UINT32 i = 0; i < t.RecordCount; ++i) {
      UINT32 at = i, steps = 0;
      while (t.Records[at].ParentKey != 0 && steps <= t.RecordCount) {
        auto found = firstOfKey.find(t.Records[at].ParentKey);
        if (found == firstOfKey.end()) break;
        at = found->second;
        ++steps;
      }
      EXPECT_EQ(t.Records[at].ParentKey, 0u) << Where(t, i) << ": its parent chain does not reach a root";
      EXPECT_LE(steps, t.RecordCount) << Where(t, i) << ": its parent chain loops";
    }
    // Property blocks: known ids, each block closed, the table ended in its
    // bounds, one block per node id.
    ASSERT_GT(t.PropertyCount, 0u) << t.Name;
    EXPECT_EQ(t.Properties[t.PropertyCount - 1].NodeId, 0u) << t.Name << ": the table's end";
    std::set<UINT32> blocks;
    UINT32 open = 0;
    for (UINT32 i = 0; i + 1 < t.PropertyCount; ++i) {
      const LayoutPropertyRecord &p = t.Properties[i];
      ASSERT_NE(p.NodeId, 0u) << t.Name << " property " << i << ": the table ends before its last record";
      if (open == 0) {
        EXPECT_TRUE(blocks.insert(p.NodeId).second) << t.Name << ": a second block of node " << p.NodeId;
        open = p.NodeId;
        if (t.RecordCount > 0) {
          EXPECT_TRUE(nodeIds.count(p.NodeId)) << t.Name << ": no record uses block " << p.NodeId;
        }
      }
      EXPECT_EQ(p.NodeId, open) << t.Name << " property " << i << ": inside the block of node " << open;
      if (p.PropertyId == 0) {
        open = 0;
        continue;
      }
      EXPECT_NE(PropertyScaling(p.PropertyId), PROPERTY_UNKNOWN) << t.Name << " property " << i << ": id " << p.PropertyId;
    }
    EXPECT_EQ(open, 0u) << t.Name << ": the last block is not closed";
  }
}

}  // namespace
