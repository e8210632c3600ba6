// Every static page's tables: keys that other records name as parents stand
// once, every layout type is one the factory knows, every property id has a
// size, parent keys name records of the same table and lead to a root, and
// the property blocks end before the table does.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "gui/pages/page_display.h"
#include "gui/pages/page_tables.h"

namespace {

std::string Where(const PAGE_TABLES &t, UINT32 i) { return std::string(t.Name) + " record " + std::to_string(i); }

TEST(LayoutTables, EveryPageTableHoldsTogether) {
  ASSERT_GT(AllPageTableCount, 0u);
  for (UINT32 n = 0; n < AllPageTableCount; ++n) {
    const PAGE_TABLES &t = AllPageTables[n];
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
