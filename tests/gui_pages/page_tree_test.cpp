// Page trees: building a page from its tables, property blocks and their
// scaling, the tree links and the table edits.
#include <vector>

#include "gui/framework/label.h"
#include "gui/pages/page_tree.h"
#include "tests/gui_framework/framework_fixture.h"

namespace {

// Each test runs on the framework fixture, and the records and property blocks below serve as
// shared input. The two screen scale factors are globals, so TearDown sets them back to 1.0;
// otherwise a test that scales would change the property values built by the tests after it.
class PageTreeTest : public fwtest::FrameworkTest {
 protected:
  void TearDown() override {
    ScreenScaleFactors[0] = ScreenScaleFactors[1] = 1.0f;
    FrameworkTest::TearDown();
  }
  // Flattens a node's property list into id and value pairs, in list order. At most four bytes are
  // read, low byte first, so one-byte and two-byte values compare as plain numbers, and of a
  // longer value only the first four bytes count.
  static std::vector<std::pair<UINT32, UINT32>> Props(const WidgetNode &n) {
    std::vector<std::pair<UINT32, UINT32>> out;
    for (LayoutPropertyNode *p = n.Properties; p != nullptr; p = p->Next) {
      UINT32 v = 0;
      for (UINT32 i = 0; i < p->Length && i < 4; ++i) v |= (UINT32)static_cast<const UINT8 *>(p->Value)[i] << (8 * i);
      out.emplace_back(p->Id, v);
    }
    return out;
  }
};

VOID Handler(NodeItem *) {}

// A record names its parent by key, not by position: the last one has parent key 102 and so hangs
// under the button. The final field picks the property block.
const PageLayoutRecord kRecords[] = {
    {nullptr, 0, 0, 2001, 0, 100, 1},      // root
    {nullptr, 7, 0, 1001, 100, 101, 2},    // label under the root
    {Handler, 8, 101, 1002, 100, 102, 3},  // button under the root
    {nullptr, 9, 0, 1001, 102, 103, 2},    // label under the button, shares block 2
};

// A block runs up to its END_BLOCK record. Block 3 holds nothing else, which gives the button an
// empty list.
const LayoutPropertyRecord kProperties[] = {
    PROPERTY(1, 303, 1024), PROPERTY(1, 304, 786), PROPERTY(1, 320, 5), PROPERTY(1, 301, (UINT32)-10), END_BLOCK(1),
    PROPERTY(2, 312, 0x1FF), PROPERTY(2, 372, 0x12345), END_BLOCK(2),
    END_BLOCK(3),
    END_TABLE(),
};

// Passed to the build to choose each item's kind: key 102 becomes kind 65638.
UINT32 KindOfKey(const PageLayoutRecord *r) { return 65536 + r->Key; }

TEST_F(PageTreeTest, APageIsBuiltFromItsTablesAndScaledToTheScreen) {
  // The factors must be set before the build, because values are scaled as they are stored. Ids
  // 301 and 303 take the first factor, 304 the second.
  ScreenScaleFactors[0] = 1920.0f / 1024.0f;
  ScreenScaleFactors[1] = 1080.0f / 768.0f;
  WidgetNode *nodes = nullptr;
  ASSERT_EQ(BuildPageFromTables(kRecords, 4, kProperties, KindOfKey, &nodes), EFI_SUCCESS);
  WidgetNode &root = nodes[0];
  EXPECT_EQ(root.FirstChild, &nodes[1]);
  EXPECT_EQ(nodes[1].Next, &nodes[2]);
  EXPECT_EQ(nodes[2].Previous, &nodes[1]);
  EXPECT_EQ(nodes[2].FirstChild, &nodes[3]);
  EXPECT_EQ(nodes[3].Parent, &nodes[2]);
  // 1024 x 1.875 = 1920; 786 x 1.40625 = 1105.3 truncated; id 320 skipped
  // without ending the block; a signed width scales toward zero.
  using P = std::vector<std::pair<UINT32, UINT32>>;
  EXPECT_EQ(Props(root), (P{{303, 1920}, {304, 1105}, {301, (UINT32)-18}}));
  // Values are cut to the size of their id: one byte of 0x1FF leaves 0xFF, two bytes of 0x12345
  // leave 0x2345.
  EXPECT_EQ(Props(nodes[1]), (P{{312, 0xFF}, {372, 0x2345}}));
  EXPECT_EQ(Props(nodes[3]), Props(nodes[1]));
  EXPECT_TRUE(Props(nodes[2]).empty());  // an empty block
  for (UINT32 i = 0; i < 4; ++i) {
    EXPECT_EQ(nodes[i].UpdateLevel, NODE_UPDATE_OPTIONS);
    EXPECT_EQ(nodes[i].Item->Class, ITEM_CLASS_BOARD);
    EXPECT_EQ(nodes[i].Item->Kind, 65536 + kRecords[i].Key);
    EXPECT_EQ(static_cast<BoardItemData *>(nodes[i].Item->Payload)->StringId, kRecords[i].StringId);
  }
  // Of the four records only this one has a handler, and that is what makes its node clickable.
  EXPECT_EQ(nodes[2].Clickable, 1);
  EXPECT_EQ(nodes[1].Clickable, 0);
  EXPECT_EQ(nodes[2].ValueStyle, 101u);
  EXPECT_EQ(nodes[2].LayoutKey, 102);
  // The nodes are one array that the caller owns. The tree goes first, since freeing it still
  // needs the links stored in that array.
  FreePageTree(&root);
  HeapFree(nodes);
}

TEST_F(PageTreeTest, AnEmptyBlockFreesTheOldList) {
  WidgetNode node{};
  ASSERT_TRUE(AppendPropertyNode(&node.Properties, 303, 4, "\x01\x00\x00\x00"));
  // The pointer stands on a record that closes a block, so no property is read and the node
  // appended above must be released, not kept.
  BuildNodeProperties(&node.Properties, &kProperties[7]);  // END_BLOCK(3)
  EXPECT_EQ(node.Properties, nullptr);  // the pool check of the fixture sees the free
}

TEST_F(PageTreeTest, SearchesAndLinks) {
  WidgetNode n[4] = {};
  // All four nodes share one id, so the result shows which node the search reaches first.
  for (INT32 i = 0; i < 4; ++i) n[i].NodeId = 5;
  AppendChildNode(&n[0], &n[1]);
  AppendChildNode(&n[0], &n[2]);
  AppendChildNode(&n[1], &n[3]);
  EXPECT_EQ(FindNodeById(&n[0], 5), &n[1]);  // never the node itself
  EXPECT_EQ(FindNodeById(&n[3], 5), nullptr);
  NodeItem item{};
  n[3].Item = &item;
  EXPECT_EQ(FindNodeByItem(&item, &n[0]), &n[3]);
  // The search stays inside the subtree it is given: n[3] hangs under n[1], not n[2].
  EXPECT_EQ(FindNodeByItem(&item, &n[2]), nullptr);
  RemoveChildNode(&n[0], &n[3]);  // not a child of n[0]: nothing
  EXPECT_EQ(n[0].FirstChild, &n[1]);
  // Removing the first child has to move the parent's head link and clear the next sibling's back
  // link.
  RemoveChildNode(&n[0], &n[1]);
  EXPECT_EQ(n[0].FirstChild, &n[2]);
  EXPECT_EQ(n[2].Previous, nullptr);
}

TEST_F(PageTreeTest, RemovingRecordsFromATable) {
  struct Case {
    std::vector<UINT32> keys;     // the table's keys, the terminator included
    std::vector<UINT32> remove;
    std::vector<UINT32> after;
    // Survivors plus one terminator: removing 3 and 1 from {1, 2, 3, 0} leaves 2 and its
    // terminator, so 2.
    UINT32 count;
  };
  const Case cases[] = {
      {{5, 0}, {5}, {0, 0}, 1},
      {{1, 2, 3, 0}, {2}, {1, 3, 0, 0}, 3},
      {{1, 2, 3, 0}, {3, 1}, {2, 0, 0, 0}, 2},
      {{1, 2, 3, 0}, {9}, {1, 2, 3, 0}, 4},
      {{1, 2, 3}, {1}, {2, 3, 0}, 3},  // no terminator: the last position is cleared
  };
  for (const Case &c : cases) {
    std::vector<PageLayoutRecord> table;
    for (UINT32 k : c.keys) table.push_back(PageLayoutRecord{nullptr, 0, 0, 1001, 0, k, k});
    UINT32 count = (UINT32)table.size();
    ASSERT_EQ(RemoveLayoutRecords(table.data(), &count, c.remove.data(), (UINT32)c.remove.size()), EFI_SUCCESS);
    std::vector<UINT32> keys;
    // Reads the whole table, past the new count too, so positions left over at the end must be
    // zeroed.
    for (const PageLayoutRecord &r : table) keys.push_back(r.Key);
    EXPECT_EQ(keys, c.after);
    EXPECT_EQ(count, c.count);
  }
  UINT32 zero = 0;
  EXPECT_EQ(RemoveLayoutRecords(nullptr, &zero, nullptr, 0), EFI_UNSUPPORTED);
  PageLayoutRecord one{};
  EXPECT_EQ(RemoveLayoutRecords(&one, &zero, nullptr, 0), EFI_UNSUPPORTED);
}

TEST_F(PageTreeTest, EveryListedIdHasItsSize) {
  struct Case {
    UINT32 id;
    UINT16 size;
  };
  // Size 0 means the id stores no value, as with 320, which the page build above skips.
  const Case cases[] = {{301, 4}, {320, 0}, {356, 8}, {361, 8}, {372, 2}, {374, 0}, {312, 1}, {409, 1},
                        {309, 16}, {572, 0}, {581, 16}, {1000, 4}, {1024, 4}, {1025, 0}, {0, 0}};
  for (const Case &c : cases) EXPECT_EQ(PropertyValueSize(PropertyScaling(c.id)), c.size) << c.id;
}

}  // namespace
