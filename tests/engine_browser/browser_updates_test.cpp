// The running text browser follows what changes under it: a save checks its
// page, a discard or a load of the defaults redraws it and ends an edit, and
// form sets that drivers add, replace or remove while it runs change its
// pages.
#include "browser_fixture.h"
#include "engine/forms/defaults.h"
#include "engine/forms/package_notify.h"
#include "engine/forms/save_changes.h"
#include "engine/browser/value_controls.h"
#include "post/services/post_manager.h"
#include "tools/ifrbuilder/ifrbuilder.h"
#include "uefi/ifr.h"

namespace browser_test {
namespace {

constexpr EFI_GUID kChecked = {0x7e570051, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x51}};
constexpr EFI_GUID kLater = {0x7e570052, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x52}};
constexpr UINT16 kWrongForm = 0x701, kPlainForm = 0x702, kLaterForm = 0x703, kListForm = 0x704;

std::vector<std::u16string> gBoxes;
EFI_STATUS EFIAPI RecordBox(CHAR16 *, CHAR16 *Text, UINT8, UINT8 *Result) {
  gBoxes.emplace_back(reinterpret_cast<const char16_t *>(Text));
  if (Result != nullptr) *Result = 0;
  return EFI_SUCCESS;
}

hiipack::Bytes LaterList(const char16_t *question) {
  ifr::Builder b;
  b.FormSet(kLater, b.Str(u"Later"), b.Str(u"Added while setup runs"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}, [&] {
    b.VarStoreEfi(1, kLater, 7, 4, "Later");
    b.Form(kLaterForm, b.Str(u"Later Page"), [&] { b.CheckBox({.prompt = b.Str(question), .id = 0x521, .varStore = 1, .varOffset = 0}); });
  });
  return b.PackageList();
}

class BrowserUpdates : public BoardBrowser {
 protected:
  void BeforeModel() override {
    machine_.runtime()->Variables().SetRaw(u"Checked", kChecked, 7, std::vector<uint8_t>{0, 1, 2, 3});
    machine_.runtime()->Variables().SetRaw(u"Later", kLater, 7, std::vector<uint8_t>(4, 0));
    ifr::Builder b;
    b.FormSet(kChecked, b.Str(u"Checked"), b.Str(u"Checked pages"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}, [&] {
      b.VarStoreEfi(1, kChecked, 7, 4, "Checked");
      b.Form(kWrongForm, b.Str(u"Wrong Page"), [&] {
        b.CheckBox({.prompt = b.Str(u"Never Right"), .id = 0x511, .varStore = 1, .varOffset = 0}, 0, [&] {
          b.InconsistentIf(b.Str(u"Always wrong"), [&] { b.Expr(EFI_IFR_TRUE_OP); });
        });
      });
      b.Form(kListForm, b.Str(u"List Page"), [&] {
        b.OrderedList({.prompt = b.Str(u"Order"), .id = 0x513, .varStore = 1, .varOffset = 1}, 3, 0, [&] {
          for (UINT8 v = 1; v <= 3; ++v) b.Option(b.Str(v == 1 ? u"Alpha" : v == 2 ? u"Beta" : u"Gamma"), ifr::Value::U8(v));
        });
      });
      b.Form(kPlainForm, b.Str(u"Plain Page"), [&] {
        b.OneOf({.prompt = b.Str(u"Level"), .id = 0x512, .varStore = 1, .varOffset = 1}, EFI_IFR_NUMERIC_SIZE_1, [&] {
          b.Option(b.Str(u"Low"), ifr::Value::U8(0));
          b.Option(b.Str(u"High"), ifr::Value::U8(1));
        });
      });
    });
    list_ = b.PackageList();
    EFI_HII_HANDLE handle = nullptr;
    ASSERT_EQ(machine_.hii_database()->NewPackageList(reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(list_.data()), nullptr, &handle),
              EFI_SUCCESS);
    saved_ = PostManagerProtocol.ShowPostMessageBox;
    PostManagerProtocol.ShowPostMessageBox = RecordBox;
    gBoxes.clear();
  }
  void TearDown() override {
    PostManagerProtocol.ShowPostMessageBox = saved_;
    BoardBrowser::TearDown();
  }
  // The page of the form set added later (-1: none).
  int LaterPage() {
    for (UINT32 i = 0; gPageTable != nullptr && i < gPageTable->Count; ++i) {
      PAGE_RECORD *p = nullptr;
      if (GetPageRecord(i, &p) == EFI_SUCCESS && p->HiiHandle == reinterpret_cast<UINTN>(later_) && p->FormId == kLaterForm) return int(i);
    }
    return -1;
  }

  hiipack::Bytes list_;
  EFI_HII_HANDLE later_ = nullptr;
  decltype(PostManagerProtocol.ShowPostMessageBox) saved_ = nullptr;
};

TEST_F(BrowserUpdates, ASaveChecksTheTextBrowsersPage) {
  Show(kWrongForm);
  EXPECT_FALSE(SaveChanges(nullptr));
  EXPECT_EQ(gBoxes, std::vector<std::u16string>{u"Always wrong"});
  gBoxes.clear();
  Show(kPlainForm);
  EXPECT_TRUE(SaveChanges(nullptr));
  EXPECT_TRUE(gBoxes.empty());
}

TEST_F(BrowserUpdates, DiscardAndDefaultsRedrawThePageAndEndAnEdit) {
  ASSERT_EQ(PrepareDefaults(), EFI_SUCCESS);
  Show(kPlainForm);
  BROWSER_CONTROL *level = ControlShowing("Level");
  ASSERT_NE(level, nullptr);
  ASSERT_TRUE(Focus(level));
  const struct Case {
    const char *what;
    void (*run)();
  } cases[] = {
      {"discard", [] { DiscardChanges(0); }},
      {"optimized defaults", [] { LoadDefaults(gStdDefaultsCache, nullptr); }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    level->Editing = 1;
    app->Redraw = 0;
    c.run();
    EXPECT_EQ(app->Redraw, 1);
    EXPECT_EQ(level->Editing, 0);
  }
}

TEST_F(BrowserUpdates, FormSetsAddedReplacedAndRemovedChangeThePages) {
  Show(kPlainForm);
  ASSERT_EQ(machine_.hii_database()->NewPackageList(reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(LaterList(u"First Switch").data()),
                                                    nullptr, &later_),
            EFI_SUCCESS);
  ApplyQueuedPackageChanges();
  const int page = LaterPage();
  ASSERT_GE(page, 0);
  Turn(nullptr);
  ASSERT_NE(BrowserPageAt(UINT32(page)), nullptr) << "the new form set's page has its page object";
  Show(kLaterForm);
  EXPECT_NE(RowOf("First Switch"), -1) << Screen();

  // Its driver replaces the forms: the page shows the new question.
  ASSERT_EQ(machine_.hii_database()->UpdatePackageList(later_, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(LaterList(u"Second Switch").data())),
            EFI_SUCCESS);
  ApplyQueuedPackageChanges();
  EXPECT_EQ(LaterPage(), page) << "the re-parsed page keeps its index";
  Turn(nullptr);
  EXPECT_EQ(app->CurrentPage, UINT32(page));
  EXPECT_NE(RowOf("Second Switch"), -1) << Screen();
  EXPECT_EQ(RowOf("First Switch"), -1) << Screen();

  // Removed while it is shown: the page object goes and another page shows.
  ASSERT_EQ(machine_.hii_database()->RemovePackageList(later_), EFI_SUCCESS);
  ApplyQueuedPackageChanges();
  ASSERT_EQ(ApplyHiiChanges(), EFI_SUCCESS);
  EXPECT_EQ(Turn(nullptr), EFI_SUCCESS);
  EXPECT_EQ(BrowserPageAt(UINT32(page)), nullptr);
  EXPECT_NE(app->CurrentPage, UINT32(page));
  EXPECT_EQ(RowOf("Second Switch"), -1) << Screen();
}

// The pointer drags the selected entry of an ordered list's pop-up: a drag on
// its row takes hold of it, a drag below or above then moves it, and a click
// lets it go.
TEST_F(BrowserUpdates, APointerDragMovesTheEntryOfAnOrderedList) {
  Show(kListForm);
  auto *list = reinterpret_cast<ONE_OF_CONTROL *>(ControlShowing("Order"));
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(Focus(&list->Base));
  Press(0, CHAR_CARRIAGE_RETURN);
  ASSERT_NE(list->Popup, nullptr) << Screen();
  auto order = [&] {
    std::vector<UINT64> values;
    for (UINT16 i = 0; i < list->Count; ++i) values.push_back(list->Items[i].Value);
    return values;
  };
  ASSERT_EQ(order(), (std::vector<UINT64>{1, 2, 3}));
  const UINT32 column = list->Popup->Window.Base.Column + 2;
  auto rowOf = [&](UINT16 entry) { return UINT32(list->Popup->Window.Base.Row) + entry - list->Popup->First + 1; };
  auto pointer = [&](UINT32 row, UINT32 event) {
    INPUT_ACTION a = Pointer(row, column, event);
    return MethodsOf(list)->HandleAction(list, &a);
  };
  constexpr UINT32 kClick = 2, kDrag = 6;
  // Not held yet: a drag below the selected entry moves nothing.
  EXPECT_EQ(pointer(rowOf(1), kDrag), EFI_SUCCESS);
  EXPECT_EQ(order(), (std::vector<UINT64>{1, 2, 3}));
  // Held on its row, then dragged below: it moves down, twice.
  EXPECT_EQ(pointer(rowOf(0), kDrag), EFI_SUCCESS);
  EXPECT_EQ(pointer(rowOf(1), kDrag), EFI_SUCCESS);
  EXPECT_EQ(order(), (std::vector<UINT64>{2, 1, 3}));
  EXPECT_EQ(list->Selected, 1);
  EXPECT_EQ(pointer(rowOf(2), kDrag), EFI_SUCCESS);
  EXPECT_EQ(order(), (std::vector<UINT64>{2, 3, 1}));
  // Above it: up again.
  EXPECT_EQ(pointer(rowOf(1), kDrag), EFI_SUCCESS);
  EXPECT_EQ(order(), (std::vector<UINT64>{2, 1, 3}));
  // A click lets go: a drag elsewhere moves nothing.
  pointer(rowOf(1), kClick);
  EXPECT_EQ(OrderedListDragging, 0);
  EXPECT_EQ(pointer(rowOf(0), kDrag), EFI_SUCCESS);
  EXPECT_EQ(order(), (std::vector<UINT64>{2, 1, 3}));
}

}  // namespace
}  // namespace browser_test
