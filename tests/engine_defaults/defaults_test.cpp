// The standard and manufacturing defaults as they are layered (store values,
// the controls' recorded defaults, the platform's default images, the default
// orders), and loading them into the working cache.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "engine/forms/defaults.h"
#include "engine/forms/save_changes.h"
#include "post/services/post_manager.h"
#include "tests/engine_pagemodel/model_fixture.h"
#include "tools/nvarimage/nvar_image.h"

namespace pmtest {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr UINT32 kEngineRecord = VAR_INDEX_ENGINE_SETUP;  // "VarF" of the stored data
// The default id the form parser takes as the manufacturing default.
constexpr EFI_DEFAULT_ID kManufacturing = 0x0020;

// An entry without a buffer comes back as empty bytes, so the tables below can state an empty
// default as {}.
Bytes EntryBytes(const VARIABLE_CACHE_ENTRY *cache, UINT32 index) {
  const VARIABLE_CACHE_ENTRY &e = cache[index];
  const UINT8 *p = static_cast<const UINT8 *>(e.Buffer);
  return p == nullptr ? Bytes{} : Bytes(p, p + e.Size);
}

using nvarimage::Named;

// A post manager whose only member is the message box, answering with a
// fixed button (or failing as the text boxes do until they exist).
struct FakePostManager {
  // Static because Box is a plain protocol function with no pointer to the fake; the state
  // therefore carries over between tests until it is set again. With no answer the box fails.
  static inline std::optional<UINT8> answer;
  static inline int shown = 0;
  static EFI_STATUS EFIAPI Box(CHAR16 *, CHAR16 *, UINT8 Type, UINT8 *Result) {
    ++shown;
    if (!answer.has_value()) return EFI_UNSUPPORTED;
    EXPECT_EQ(Type, 3);
    if (Result != nullptr) *Result = *answer;
    return EFI_SUCCESS;
  }
  // Zeroed, so the message box is the one member that may be called.
  POST_MANAGER_PROTOCOL protocol{};
  EFI_HANDLE handle = nullptr;
};

// One form set with two NVRAM varstores: "Board" (8 bytes, questions at
// offsets 0 and 1) and "Plain" (4 bytes, a question at offset 2).
class DefaultsLayering : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    fw.PutVariable(u"Board", kOther, {0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18});
    fw.PutVariable(u"Plain", kOther, {0x61, 0x62, 0x63, 0x64});
    fw.PutVariable(u"VarC", kStatic, {0x70, 0x71});
    fw.PutVariable(u"VarB", kStatic, {'e', 'n', 0});
    // Eighty bytes of 'p' and a closing 1, so that the part of the record an image may not replace
    // can be told from the byte it may.
    Bytes record(81, 'p');
    record[80] = 1;
    fw.PutVariable(u"VarF", kStatic, record);
    handle = Add(FormSetList(kOther, [](ifr::Builder &b) {
      b.VarStoreEfi(1, kOther, 7, 8, "Board");
      b.VarStoreEfi(2, kOther, 7, 4, "Plain");
      b.Form(1, b.Str(u"Main"), [&] {
        // Each default differs from the byte in the store and from the one of the other class, so
        // a result shows which layer it came from.
        b.Numeric({.id = 1, .varStore = 1, .varOffset = 0}, EFI_IFR_NUMERIC_SIZE_1, 0, 255, 1, [&] {
          b.Default(EFI_HII_DEFAULT_CLASS_STANDARD, ifr::Value::U8(0x22));
          b.Default(kManufacturing, ifr::Value::U8(0x33));
        });
        b.Numeric({.id = 2, .varStore = 1, .varOffset = 1}, EFI_IFR_NUMERIC_SIZE_1, 0, 255, 1, [&] {
          b.Default(EFI_HII_DEFAULT_CLASS_STANDARD, ifr::Value::U8(0x44));
          b.Default(kManufacturing, ifr::Value::U8(0x45));
        });
        b.Numeric({.id = 3, .varStore = 2, .varOffset = 2}, EFI_IFR_NUMERIC_SIZE_1, 0, 255, 1, [&] {
          b.Default(EFI_HII_DEFAULT_CLASS_STANDARD, ifr::Value::U8(0x55));
          b.Default(kManufacturing, ifr::Value::U8(0x56));
        });
      });
    }));
    ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
    std::vector<PAGE_RECORD *> pages = PagesOf(handle);
    ASSERT_EQ(pages.size(), 1u);
    std::vector<CONTROL_RECORD *> controls = ControlsOf(pages[0]);
    ASSERT_EQ(controls.size(), 3u);
    // Controls 0 and 1 both belong to "Board", so "Plain" is reached through control 2.
    board = controls[0]->VariableIndex;
    plain = controls[2]->VariableIndex;
  }
  // PrepareDefaults leaves the language buffer in a global, which is freed and its size cleared
  // here so that the next test does not start with it. The protocol goes before the base TearDown,
  // while the boot services it was installed through are still there; a null handle means it was
  // not installed.
  void TearDown() override {
    FreeAndClear(&LanguageAtEntry);
    LanguageAtEntrySize = 0;
    if (post.handle != nullptr)
      fw.BootServices()->UninstallProtocolInterface(post.handle, const_cast<EFI_GUID *>(&POST_MANAGER_PROTOCOL_GUID), &post.protocol);
    ModelTest::TearDown();
  }
  void PutImage(const char16_t *name, const std::vector<nvarimage::Variable> &vars) {
    fw.PutVariable(name, DEFAULTS_VARIABLE_GUID, nvarimage::BuildImage(vars).bytes);
  }
  void InstallPostManager(std::optional<UINT8> answer) {
    FakePostManager::answer = answer;
    FakePostManager::shown = 0;
    post.protocol.ShowPostMessageBox = FakePostManager::Box;
    ASSERT_EQ(fw.BootServices()->InstallProtocolInterface(&post.handle, const_cast<EFI_GUID *>(&POST_MANAGER_PROTOCOL_GUID),
                                                          EFI_NATIVE_INTERFACE, &post.protocol),
              EFI_SUCCESS);
  }

  EFI_HII_HANDLE handle = nullptr;
  UINT32 board = 0, plain = 0;
  FakePostManager post;
};

// The layers go on in order: store value, recorded control defaults, default image. In the
// standard entry of "Board" 0x11, 0x12 become 0x22, 0x44 from the controls and then 0xA0, 0xA1
// from the two-byte image, while 0x13 to 0x18 stay from the store. It has no manufacturing image,
// so there 0x33, 0x45 remain. "Plain" has four bytes and a six-byte manufacturing image, so that
// entry grows to six.
TEST_F(DefaultsLayering, FinalDefaultsTable) {
  Bytes engineImage(81, 0xEE);
  PutImage(u"StdDefaults", {Named(u"Board", kOther, {0xA0, 0xA1}), Named(u"VarF", kStatic, engineImage)});
  PutImage(u"MfgDefaults", {Named(u"Plain", kOther, {1, 2, 3, 4, 5, 6})});
  fw.PutVariable(u"DefaultBootOrder", DEFAULT_BOOT_ORDER_GUID, {3, 0, 1, 0});
  fw.PutVariable(u"DefaultLegacyDevOrder", DEFAULT_LEGACY_DEV_ORDER_GUID, {1, 0, 0, 0, 4, 0, 1, 0});
  fw.PutVariable(u"VarH", kStatic, {9, 0});  // BootOrder's index: its store value is no default
  ASSERT_EQ(PrepareDefaults(), EFI_SUCCESS);

  // The image offers 0xEE for all 81 bytes, but the first 80 keep the store's 'p' and just the
  // last one is taken.
  Bytes engineStd(81, 'p');
  engineStd[80] = 0xEE;
  const struct Case {
    const char *what;
    bool manufacturing;
    UINT32 index;
    Bytes expected;
  } cases[] = {
      {"image shorter than the entry: its bytes over the first ones", false, board, {0xA0, 0xA1, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}},
      {"no image entry: the controls over the store", true, board, {0x33, 0x45, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}},
      {"the other variable without image entry", false, plain, {0x61, 0x62, 0x55, 0x64}},
      {"image longer than the entry: replaces it", true, plain, {1, 2, 3, 4, 5, 6}},
      {"no control and no image: the store value", false, 2, {0x70, 0x71}},
      {"the same in the manufacturing cache", true, 2, {0x70, 0x71}},
      {"the engine record keeps its passwords", false, kEngineRecord, engineStd},
      {"DefaultBootOrder is the standard BootOrder", false, VAR_INDEX_BOOT_ORDER, {3, 0, 1, 0}},
      {"the manufacturing BootOrder is empty", true, VAR_INDEX_BOOT_ORDER, {}},
      {"no legacy groups without the Legacy BIOS", false, VAR_INDEX_LEGACY_DEV_ORDER, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(EntryBytes(c.manufacturing ? gMfgDefaultsCache : gStdDefaultsCache, c.index), c.expected);
  }
  // PrepareDefaults also saves the language as it is at that moment, closing zero included, for a
  // later discard to write back.
  ASSERT_NE(LanguageAtEntry, nullptr);
  EXPECT_EQ(Bytes(static_cast<UINT8 *>(LanguageAtEntry), static_cast<UINT8 *>(LanguageAtEntry) + LanguageAtEntrySize), (Bytes{'e', 'n', 0}));
}

// A damaged default image changes nothing it cannot read.
TEST_F(DefaultsLayering, DamagedImageKeepsTheControlsDefaults) {
  fw.PutVariable(u"StdDefaults", DEFAULTS_VARIABLE_GUID, {'N', 'V', 'A', 'R', 0xFF, 0xFF, 0, 0, 0, 0x80, 1, 2});
  ASSERT_EQ(PrepareDefaults(), EFI_SUCCESS);
  EXPECT_EQ(EntryBytes(gStdDefaultsCache, board), (Bytes{0x22, 0x44, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}));
}

TEST_F(DefaultsLayering, LoadDefaultsCopiesEachQuestionsValue) {
  PutImage(u"MfgDefaults", {Named(u"Board", kOther, {0xB0, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0xB6, 0xB7})});
  ASSERT_EQ(PrepareDefaults(), EFI_SUCCESS);
  ASSERT_EQ(BuildVariableCache(&gVariableCache, gStdDefaultsCache), EFI_SUCCESS);
  const UINT8 edited[3] = {0x01, 0x02, 0x03};
  ASSERT_EQ(WriteCachedValue(board, 0, 3, edited), EFI_SUCCESS);
  ASSERT_EQ(WriteCachedValue(plain, 2, 1, edited), EFI_SUCCESS);
  // Cleared so that the 1 checked below is the doing of LoadDefaults and not of the two writes.
  ChangesPending = 0;

  // A null prompt loads without asking. The edits at offsets 0 and 1 lie under questions and give
  // way; the 0x03 at offset 2 does not and stays.
  LoadDefaults(gStdDefaultsCache, nullptr);
  // Only the bytes under a question come from the defaults.
  EXPECT_EQ(EntryBytes(gVariableCache, board), (Bytes{0x22, 0x44, 0x03, 0x14, 0x15, 0x16, 0x17, 0x18}));
  EXPECT_EQ(EntryBytes(gVariableCache, plain), (Bytes{0x61, 0x62, 0x55, 0x64}));
  EXPECT_EQ(ChangesPending, 1);

  LoadDefaults(gMfgDefaultsCache, nullptr);
  // The manufacturing image covers all eight bytes, yet its 0xB2 does not replace the 0x03, as no
  // question lies there. The 0x56 in "Plain" is the control's own manufacturing default, since the
  // image has no entry for that variable.
  EXPECT_EQ(EntryBytes(gVariableCache, board), (Bytes{0xB0, 0xB1, 0x03, 0x14, 0x15, 0x16, 0x17, 0x18}));
  EXPECT_EQ(EntryBytes(gVariableCache, plain), (Bytes{0x61, 0x62, 0x56, 0x64}));
  // Nothing reached the store.
  EXPECT_EQ(fw.FindVariable(u"Board", kOther)->data, (Bytes{0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}));
}

TEST_F(DefaultsLayering, PromptedLoadAndDiscardFollowTheAnswer) {
  ASSERT_EQ(PrepareDefaults(), EFI_SUCCESS);
  ASSERT_EQ(BuildVariableCache(&gVariableCache, gStdDefaultsCache), EFI_SUCCESS);
  const UINT8 edited = 0x01;
  const struct Case {
    const char *what;
    bool installed;
    std::optional<UINT8> answer;
    UINT8 expected;
  } cases[] = {
      {"no post manager", false, std::nullopt, 0x01},
      {"the box is not there yet", true, std::nullopt, 0x01},
      {"No", true, 1, 0x01},
      {"Yes", true, 0, 0x22},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The rows build on each other: the first runs without a post manager, the second installs it,
    // and the later ones find the handle set and change just the answer. Button 0 is Yes and 1 is
    // No; a missing or failing box keeps the edit, the same as No.
    if (c.installed && post.handle == nullptr) InstallPostManager(c.answer);
    FakePostManager::answer = c.answer;
    ASSERT_EQ(WriteCachedValue(board, 0, 1, &edited), EFI_SUCCESS);
    LoadDefaults(gStdDefaultsCache, &LoadOptimizedDefaultsPrompt);
    EXPECT_EQ(EntryBytes(gVariableCache, board)[0], c.expected);
  }

  // Discard with its prompt: refused keeps the edit, confirmed reads the store.
  ASSERT_EQ(WriteCachedValue(board, 0, 1, &edited), EFI_SUCCESS);
  FakePostManager::answer = 1;
  // The argument 1 makes the discard ask first, and the No set above keeps the edit.
  DiscardChanges(1);
  EXPECT_EQ(EntryBytes(gVariableCache, board)[0], 0x01);
  EXPECT_FALSE(ConfirmDiscardChanges());
  EXPECT_EQ(EntryBytes(gVariableCache, board)[0], 0x01);
  FakePostManager::answer = 0;
  DiscardChanges(1);
  // A discard brings the store's 0x11, where loading the defaults gave 0x22.
  EXPECT_EQ(EntryBytes(gVariableCache, board)[0], 0x11);
}

// Discard reads the stores again and writes back the language that setup
// began with, though a language change was written through meanwhile.
TEST_F(DefaultsLayering, DiscardRestoresTheLanguageAtEntry) {
  ASSERT_EQ(PrepareDefaults(), EFI_SUCCESS);
  ASSERT_EQ(BuildVariableCache(&gVariableCache, gStdDefaultsCache), EFI_SUCCESS);
  // Changes the store after PrepareDefaults has saved "en"; in the other order "fr" would be the
  // language at entry.
  fw.PutVariable(u"VarB", kStatic, {'f', 'r', 0});
  const UINT8 edited = 0x01;
  ASSERT_EQ(WriteCachedValue(plain, 0, 1, &edited), EFI_SUCCESS);
  ChangesPending = 1;
  ChangesSaved = 0;
  // The argument 0 discards without a prompt, so no post manager is needed here.
  DiscardChanges(0);
  EXPECT_EQ(fw.FindVariable(u"VarB", kStatic)->data, (Bytes{'e', 'n', 0}));
  // The edited first byte is 0x61 again, and 0x63 at offset 2 shows that no default, which would
  // be 0x55, came in with it.
  EXPECT_EQ(EntryBytes(gVariableCache, plain), (Bytes{0x61, 0x62, 0x63, 0x64}));
  EXPECT_EQ(ChangesPending, 0);
}

// A form set parsed later brings its recorded defaults into both caches, and
// into the working cache for a variable it added.
TEST_F(DefaultsLayering, PageDefaultsOfAddedVariables) {
  ASSERT_EQ(PrepareDefaults(), EFI_SUCCESS);
  ASSERT_EQ(BuildVariableCache(&gVariableCache, gStdDefaultsCache), EFI_SUCCESS);
  const UINT8 edited[2] = {1, 1};
  ASSERT_EQ(WriteCachedValue(board, 0, 2, edited), EFI_SUCCESS);
  ASSERT_EQ(WriteCachedValue(plain, 2, 1, edited), EFI_SUCCESS);
  // Buffer and size are cleared together, which leaves an empty standard entry for the page's
  // defaults to fill.
  FreeAndClear(&gStdDefaultsCache[board].Buffer);
  gStdDefaultsCache[board].Size = 0;
  std::vector<PAGE_RECORD *> pages = PagesOf(handle);
  // Variables with an index above the second argument of ApplyPageDefaults count as added, so
  // "Plain" has to come after "Board".
  ASSERT_LT(board, plain);
  ApplyPageDefaults(pages[0], board);  // "Plain" counts as added
  // The emptied entry grows just far enough for the questions at offsets 0 and 1: two bytes,
  // without the store's other six.
  EXPECT_EQ(EntryBytes(gStdDefaultsCache, board), (Bytes{0x22, 0x44}));
  // "Board" was there before, so its edits survive in the working cache; the edit in "Plain" gives
  // way to the default 0x55.
  EXPECT_EQ(EntryBytes(gVariableCache, board), (Bytes{0x01, 0x01, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18}));
  EXPECT_EQ(EntryBytes(gVariableCache, plain), (Bytes{0x61, 0x62, 0x55, 0x64}));
}

}  // namespace
}  // namespace pmtest
