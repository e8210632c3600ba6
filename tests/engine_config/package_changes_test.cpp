// Form packages that change while the page model lives: the notifications
// queue changes, the queue is compacted, a removed form set's pages are
// marked and released without leaving the model pointing into freed memory.
#include "config_fixture.h"

#include "engine/session/enter_setup.h"
#include "engine/forms/package_notify.h"
#include "engine/refresh_events.h"
#include "engine/forms/varstores.h"
#include "engine/forms/callbacks.h"
#include "engine/store/setup_data.h"

namespace cfgtest {
namespace {

constexpr UINT64 kNew = EFI_HII_DATABASE_NOTIFY_NEW_PACK;
constexpr UINT64 kRemove = EFI_HII_DATABASE_NOTIFY_REMOVE_PACK;
constexpr UINT64 kAdd = EFI_HII_DATABASE_NOTIFY_ADD_PACK;

class PackageChangeTest : public ConfigTest {
 protected:
  void BuildForms() {
    Build([](ifr::Builder &b) {
      b.Form(1, b.Str(u"Main"), [&] {
        b.CheckBox({.id = 1, .varStore = kBufferStoreId, .varOffset = 0});
        b.Numeric({.id = 2, .varStore = kBufferStoreId, .varOffset = 2}, EFI_IFR_NUMERIC_SIZE_1, 0, 9, 1);
      });
    });
  }
  void TearDown() override {
    DropPackageChanges();
    HiiChangesPending = FALSE;
    ConfigTest::TearDown();
  }
  // The queue, oldest first, as (is the form set's handle, type).
  static std::vector<std::pair<bool, UINT64>> Queue(EFI_HII_HANDLE known) {
    std::vector<std::pair<bool, UINT64>> out;
    for (PACKAGE_CHANGE *n = PackageChanges == nullptr ? nullptr : PackageChanges->Oldest; n != nullptr; n = n->Newer)
      out.emplace_back(n->HiiHandle == known, n->NotifyType);
    return out;
  }
  std::vector<PAGE_RECORD *> Pages() {
    std::vector<PAGE_RECORD *> out;
    for (UINT16 i : PagesOfFormSet()) {
      PAGE_RECORD *p = nullptr;
      if (GetPageRecord(i, &p) == EFI_SUCCESS) out.push_back(p);
    }
    return out;
  }
};

// The queue keeps what still has to be applied: the newest of repeated
// changes, nothing of a form set that came and went, nothing for handles the
// model does not know but new ones.
TEST_F(PackageChangeTest, CompactingTheQueue) {
  BuildForms();
  const EFI_HII_HANDLE unknown = reinterpret_cast<EFI_HII_HANDLE>(UINTN(0x7777));
  using Changes = std::vector<std::pair<bool, UINT64>>;
  const struct Case {
    const char *name;
    Changes queued;  // (the model's form set, type), oldest first
    Changes left;
  } cases[] = {
      {"new then remove", {{true, kNew}, {true, kRemove}}, {}},
      {"two adds", {{true, kAdd}, {true, kAdd}}, {{true, kAdd}}},
      {"two removes", {{true, kRemove}, {true, kRemove}}, {{true, kRemove}}},
      {"add then remove", {{true, kAdd}, {true, kRemove}}, {{true, kRemove}}},
      {"remove then add", {{true, kRemove}, {true, kAdd}}, {{true, kRemove}, {true, kAdd}}},
      {"unknown remove and add", {{false, kRemove}, {false, kAdd}}, {}},
      {"unknown new", {{false, kNew}}, {{false, kNew}}},
      {"mixed", {{false, kNew}, {true, kAdd}, {false, kRemove}, {true, kAdd}}, {{false, kNew}, {true, kAdd}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    for (const auto &[known, type] : c.queued)
      ASSERT_EQ(OnFormPackageNotify(EFI_HII_PACKAGE_FORMS, nullptr, nullptr, known ? formSet : unknown,
                                    static_cast<EFI_HII_DATABASE_NOTIFY_TYPE>(type)),
                EFI_SUCCESS);
    EXPECT_TRUE(HiiChangesPending);
    EXPECT_EQ(ProcessPackageChanges(), EFI_SUCCESS);
    EXPECT_EQ(Queue(formSet), c.left);
    EXPECT_EQ(PackageChanges->Count, c.left.size());
    DropPackageChanges();
    EXPECT_EQ(PackageChanges->Count, 0u);
    EXPECT_EQ(PackageChanges->Oldest, nullptr);
    EXPECT_EQ(PackageChanges->Newest, nullptr);
  }
}

// A form package added, replaced and removed while the model lives: each
// notification is queued (with a copy of the new package); removing the
// form set marks its pages and frees its control slots while the controls'
// opcodes stay readable until the model goes; the sanitizers see every read.
TEST_F(PackageChangeTest, AddedReplacedAndRemovedDuringAStay) {
  BuildForms();
  const uint64_t mark = fw.Platform().pool().Mark();
  ifr::Builder other;
  const EFI_GUID otherSet = {0xc0f1000a, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x0a}};
  other.FormSet(otherSet, other.Str(u"Added"), other.Str(u"Help"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}, [&] {
    other.Form(1, other.Str(u"Added"), [&] { other.Text(other.Str(u"T"), 0, other.Str(u"V")); });
  });
  const EFI_HII_HANDLE added = AddList(other.PackageList(), nullptr);
  ASSERT_EQ(PackageChanges->Count, 1u);
  EXPECT_EQ(PackageChanges->Newest->NotifyType, kNew);
  EXPECT_NE(PackageChanges->Newest->FormPackage, nullptr);

  ifr::Builder replaced;
  replaced.FormSet(kFormSet, replaced.Str(u"Driver form set"), replaced.Str(u"Help"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}, [&] {
    replaced.VarStore(kStore, kBufferStoreId, kStoreSize, "Cfg");
    replaced.Form(1, replaced.Str(u"Main"), [&] { replaced.CheckBox({.id = 1, .varStore = kBufferStoreId, .varOffset = 0}); });
  });
  ASSERT_EQ(db.UpdatePackageList(formSet, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(replaced.PackageList().data())),
            EFI_SUCCESS);
  bool sawAdd = false;
  for (PACKAGE_CHANGE *n = PackageChanges->Oldest; n != nullptr; n = n->Newer)
    if (n->HiiHandle == formSet && n->NotifyType == kAdd) sawAdd = n->FormPackage != nullptr;
  EXPECT_TRUE(sawAdd) << "the replacement's package is queued with its copy";

  ASSERT_EQ(db.RemovePackageList(formSet), EFI_SUCCESS);
  EXPECT_EQ(PackageChanges->Newest->NotifyType, kRemove);
  EXPECT_EQ(ProcessPackageChanges(), EFI_SUCCESS);
  EXPECT_EQ(Queue(formSet), (std::vector<std::pair<bool, UINT64>>{{false, kNew}, {true, kRemove}}));

  const std::vector<UINT16> pageIndices = PagesOfFormSet();
  ASSERT_FALSE(pageIndices.empty());
  std::vector<PAGE_RECORD *> pages = Pages();
  ASSERT_EQ(RemoveFormSetPages(formSet), EFI_SUCCESS);
  unsigned opcodes = 0;
  for (UINT16 i : pageIndices) {
    PAGE_RECORD *p = nullptr;
    ASSERT_EQ(GetPageRecord(i, &p), EFI_SUCCESS);
    EXPECT_EQ(p->HiiHandle, PAGE_HANDLE_REMOVED);
    for (UINT32 c = 0; c < p->ControlCount; ++c) {
      CONTROL_RECORD *control = reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(p)[c]);
      EXPECT_EQ(control->HiiHandle, CONTROL_SLOT_FREE);
      opcodes += *reinterpret_cast<const volatile UINT8 *>(static_cast<UINTN>(control->Opcode)) != 0;
    }
  }
  EXPECT_GT(opcodes, 0u);
  EXPECT_EQ(ApplyHiiChanges(), EFI_SUCCESS);
  for (UINT16 i : pageIndices) {
    PAGE_RECORD *p = nullptr;
    ASSERT_EQ(GetPageRecord(i, &p), EFI_SUCCESS);
    EXPECT_EQ(p->HiiHandle, 0u) << "a page without a form set";
  }
  DropPackageChanges();
  ResetPageModel();
  // Everything queued or kept for the model is gone with it; the queue's
  // head stays for the life of the driver.
  for (const host::PoolBlock &block : fw.Platform().pool().Live(mark))
    if (block.address != PackageChanges) ADD_FAILURE() << "pool left: " << block.size << " bytes";
  (VOID)added;
}

// The main loop's consumer applies what the queue holds: a form set that
// appears while setup runs is parsed into the model with its own varstore
// (the caches grow to it), one replaced by its driver is parsed again into
// the slots of its old pages, and nothing is applied while a driver call is
// in progress.
TEST_F(PackageChangeTest, AddedAndReplacedFormSetsReachTheRunningModel) {
  BuildForms();
  const UINT32 variablesBefore = GetVariableCount();
  const UINT64 pagesBefore = DynamicPageCount;
  const std::vector<UINT16> oldPages = PagesOfFormSet();
  ASSERT_FALSE(oldPages.empty());

  // A second driver's form set with a varstore of its own.
  const EFI_GUID otherSet = {0xc0f1000b, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x0b}};
  const EFI_GUID otherStore = {0xc0f1000c, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x0c}};
  fw.PutVariable(u"Other", otherStore, {0x5A, 0x00, 0x00, 0x00});
  ifr::Builder other;
  other.FormSet(otherSet, other.Str(u"Added"), other.Str(u"Help"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}, [&] {
    other.VarStoreEfi(7, otherStore, 7, 4, "Other");
    other.Form(1, other.Str(u"Added"), [&] { other.CheckBox({.id = 9, .varStore = 7, .varOffset = 0}); });
  });
  const EFI_HII_HANDLE added = AddList(other.PackageList(), nullptr);
  ASSERT_TRUE(HiiChangesPending);
  {
    DRIVER_CALL_SCOPE call;
    ApplyQueuedPackageChanges();
    EXPECT_TRUE(HiiChangesPending) << "nothing is applied inside a driver call";
  }
  ApplyQueuedPackageChanges();
  EXPECT_FALSE(HiiChangesPending);
  EXPECT_EQ(PackageChanges->Count, 0u);
  EXPECT_EQ(DynamicPageCount, pagesBefore + 1);
  std::vector<UINT16> addedPages;
  for (UINT32 i = 0; i < gPageTable->Count; ++i) {
    PAGE_RECORD *p = nullptr;
    if (GetPageRecord(i, &p) == EFI_SUCCESS && p->HiiHandle == reinterpret_cast<UINTN>(added)) addedPages.push_back((UINT16)i);
  }
  ASSERT_EQ(addedPages.size(), 1u);
  ASSERT_GT(GetVariableCount(), variablesBefore);
  ASSERT_GE(gVariableCacheCount, GetVariableCount());
  UINT32 otherIndex = 0;
  for (UINT32 i = 0; i < GetVariableCount(); ++i)
    if (std::memcmp(&GetVariableRecord(i)->VendorGuid, &otherStore, sizeof(EFI_GUID)) == 0) otherIndex = i;
  ASSERT_GE(otherIndex, variablesBefore);
  EXPECT_EQ(Cached(otherIndex, 0, 1), std::vector<uint8_t>{0x5A}) << "the new variable's working value";
  // The form set of the first build is still whole.
  EXPECT_EQ(PagesOfFormSet(), oldPages);
  EXPECT_NE(Question(2), nullptr);

  // The first driver replaces its forms: one question goes, one comes.
  ifr::Builder replaced;
  replaced.FormSet(kFormSet, replaced.Str(u"Driver form set"), replaced.Str(u"Help"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}, [&] {
    replaced.VarStore(kStore, kBufferStoreId, kStoreSize, "Cfg");
    replaced.Form(1, replaced.Str(u"Main"), [&] {
      replaced.CheckBox({.id = 1, .varStore = kBufferStoreId, .varOffset = 0});
      replaced.CheckBox({.id = 3, .varStore = kBufferStoreId, .varOffset = 3});
    });
  });
  ASSERT_EQ(db.UpdatePackageList(formSet, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(replaced.PackageList().data())),
            EFI_SUCCESS);
  ApplyQueuedPackageChanges();
  EXPECT_FALSE(HiiChangesPending);
  EXPECT_FALSE(ReparseActive);
  EXPECT_EQ(PagesOfFormSet(), oldPages) << "the re-parsed page keeps its index";
  EXPECT_NE(Question(3), nullptr);
  for (UINT16 page : PagesOfFormSet()) {
    UINTN count = 0;
    GetPageControlCount(page, &count);
    for (UINTN i = 0; i < count; ++i) {
      CONTROL_RECORD *c = nullptr;
      ASSERT_EQ(GetPageControl(page, i, &c), EFI_SUCCESS);
      EXPECT_NE(c->QuestionId, 2) << "the replaced form's old question";
    }
  }
  ResetPageModel();
}

// A re-parse reuses only control slots that a removed form set freed: the
// controls of static pages also carry HII handle 0 and stay as they are.
TEST_F(PackageChangeTest, ReparseReusesOnlyFreedControlSlots) {
  FreeModelTables();
  // A record with its one byte of data behind it, as the parser lays it out.
  CONTROL_RECORD head = {};
  head.DataSize = 1;
  const UINTN size = ControlRecordSize(&head);
  std::vector<uint8_t> bytes(size, 0);
  CONTROL_RECORD &record = *reinterpret_cast<CONTROL_RECORD *>(bytes.data());
  record = head;
  UINT32 first = 0, staticSlot = 0, freedSlot = 0, again = 0;
  ASSERT_EQ(AppendControlRecord(&record, size, &first), EFI_SUCCESS);
  record.QuestionId = 0x51;  // a static page's control: HII handle 0
  ASSERT_EQ(AppendControlRecord(&record, size, &staticSlot), EFI_SUCCESS);
  record.QuestionId = 0x52;
  record.HiiHandle = CONTROL_SLOT_FREE;
  ASSERT_EQ(AppendControlRecord(&record, size, &freedSlot), EFI_SUCCESS);
  record.QuestionId = 0x53;
  record.HiiHandle = 0x1234;
  ReparseActive = TRUE;
  EXPECT_EQ(AppendControlRecord(&record, size, &again), EFI_SUCCESS);
  ReparseActive = FALSE;
  EXPECT_EQ(again, freedSlot);
  const auto *area = gModelTables.ControlArea.Buffer;
  EXPECT_EQ(reinterpret_cast<const CONTROL_RECORD *>(area + staticSlot)->QuestionId, 0x51);
  EXPECT_EQ(reinterpret_cast<const CONTROL_RECORD *>(area + staticSlot)->HiiHandle, 0u);
  EXPECT_EQ(reinterpret_cast<const CONTROL_RECORD *>(area + freedSlot)->QuestionId, 0x53);
  FreeModelTables();
}

}  // namespace
}  // namespace cfgtest
