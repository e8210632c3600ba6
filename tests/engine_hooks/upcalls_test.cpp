#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "driver/driver_entry.h"
#include "driver/upcalls.h"
#include "engine/browser/browser_app.h"
#include "engine/browser/input_action.h"
#include "gui/pages/features/hotkeys.h"
#include "post/services/post_manager.h"
#include "uefi/protocols/simple_text_in.h"

namespace {

INPUT_ACTION Key(UINT16 scan, CHAR16 ch) {
  INPUT_ACTION a = {};
  a.Kind = INPUT_ACTION_KEY;
  a.Data[0] = static_cast<UINT8>(scan);
  a.Data[1] = static_cast<UINT8>(scan >> 8);
  a.Data[2] = static_cast<UINT8>(ch);
  a.Data[3] = static_cast<UINT8>(ch >> 8);
  return a;
}

// What the one filled member of a test's table saw.
struct EditCall {
  int count = 0;
  UINT32 index = 0;
  const UINT16 *value = nullptr;
  UINT32 *offset = nullptr;
  UINTN *size = nullptr;
  VOID **buffer = nullptr;
} edit;

EFI_STATUS RecordEdit(UINT32 Index, const UINT16 *Value, UINT32 *Offset, UINTN *Size, VOID **NewBuffer) {
  edit = {edit.count + 1, Index, Value, Offset, Size, NewBuffer};
  return EFI_WARN_BUFFER_TOO_SMALL;  // a status no neutral result has
}

const FRONT_END_HOTKEY_ROW kOneHotkey[FRONT_END_HOTKEY_COUNT] = {{SCAN_F7, 0, 0, nullptr, 0}};
const FRONT_END_HOTKEY_ROW *OneHotkey() { return kOneHotkey; }

class EngineUpcalls : public ::testing::Test {
 protected:
  void SetUp() override { edit = {}; }
  // The host programs register the driver's table before main.
  void TearDown() override { RegisterDriverUpcalls(); }
};

// Every routine of the post manager's table once, checking the result of
// those that give one.
void ExpectPostNeutral(const char *what) {
  SCOPED_TRACE(what);
  UINT32 offset = 0, attributes = 0x5A;
  UINTN size = 4, written = 0;
  VOID *buffer = nullptr;
  const UINT16 value[2] = {1, 2};
  UpcallInitPostScreen();
  UpcallPreparePostInput();
  UpcallUndoEngineEntryHook();
  UpcallPatchVersionString();
  UpcallRunBootMenuFlow();
  UpcallSaveLegacyDevOrder(nullptr);
  UpcallResumePostKeys(1);
  UpcallRefreshHddSecurityPage();
  EXPECT_EQ(UpcallGopWatchNotify(), nullptr);
  EXPECT_EQ(UpcallBootFlowNesting(), 0u);
  EXPECT_EQ(UpcallPostManagerInterface(), nullptr);
  EXPECT_EQ(UpcallBootLogoInterface(), nullptr);
  for (BOOLEAN driver : {FALSE, TRUE}) {
    EXPECT_FALSE(UpcallLoadOptionsListed(driver));
    EXPECT_EQ(UpcallLoadOptionCount(driver), 0u);
    EXPECT_EQ(UpcallLoadOptionDisabledMarker(driver), 0xFFFF);  // Boot0000 stays an option
    EXPECT_FALSE(UpcallLoadOptionAttributes(driver, 0, &attributes));
    EXPECT_EQ(UpcallSaveLoadOptionOrder(driver, reinterpret_cast<const UINT8 *>(value), sizeof(value), &written), EFI_UNSUPPORTED);
  }
  EXPECT_EQ(attributes, 0x5Au);
  EXPECT_EQ(UpcallEditOrder(7, value, &offset, &size, &buffer), EFI_UNSUPPORTED);
  EXPECT_EQ(buffer, nullptr);
  EXPECT_EQ(UpcallArrangeDefaultLegacyDevOrder(value, sizeof(value)), nullptr);
  EXPECT_EQ(UpcallSuspendPostKeys(), 0);
  EXPECT_FALSE(UpcallRefindShownLegacyGroup());
  EXPECT_EQ(UpcallHandleSpecialControl(nullptr), 0);
  EXPECT_EQ(UpcallVerifyHddPassword(nullptr, u"pw", TRUE), EFI_UNSUPPORTED);
  EXPECT_EQ(UpcallSetHddPassword(nullptr, u"pw"), EFI_UNSUPPORTED);
  EXPECT_EQ(UpcallDevicePathToStr(nullptr), nullptr);
  EXPECT_EQ(edit.count, 0);
}

// Every routine of the front end's table once, the same way.
void ExpectFrontEndNeutral(const char *what) {
  SCOPED_TRACE(what);
  UpcallFrontEndAction(FRONT_END_CONFIRM_SAVE_AND_EXIT);
  UpcallSelectGopMode1024();
  UpcallRebuildDynamicRows();
  UpcallBuildAdvancedPage(0, 1);
  UpcallOpenAdvancedPage(0);
  UpcallForgetRemovedAdvancedPage(0, 1, 2);
  EXPECT_EQ(UpcallFrontEndMain(nullptr, nullptr), EFI_UNSUPPORTED);
  // The text browser walks the hotkey rows: they are there, and empty.
  const FRONT_END_HOTKEY_ROW *rows = UpcallFrontEndHotkeys();
  ASSERT_NE(rows, nullptr);
  for (UINTN i = 0; i < FRONT_END_HOTKEY_COUNT; ++i) EXPECT_EQ(rows[i].Handler, nullptr) << i;
  const INPUT_ACTION f1 = Key(SCAN_F1, 0);
  EXPECT_FALSE(IsBrowserHotkey(&f1));
}

// The post manager's calls that reach the driver's table: a live answer.
void ExpectDriverPostTable() {
  EXPECT_EQ(UpcallPostManagerInterface(), &PostManagerProtocol);
  EXPECT_NE(UpcallGopWatchNotify(), nullptr);
}
// The front end's.
void ExpectDriverFrontEndTable() {
  EXPECT_EQ(UpcallFrontEndHotkeys(), FrontEndHotkey);
  const INPUT_ACTION f1 = Key(SCAN_F1, 0);
  EXPECT_TRUE(IsBrowserHotkey(&f1));
}

TEST_F(EngineUpcalls, WithoutATableOrAMemberEveryCallGivesItsNeutralResult) {
  RegisterEnginePostUpcalls(nullptr);
  RegisterEngineFrontEndUpcalls(nullptr);
  ExpectPostNeutral("nothing registered");
  ExpectFrontEndNeutral("nothing registered");
  const ENGINE_POST_UPCALLS emptyPost = {};
  const ENGINE_FRONT_END_UPCALLS emptyFrontEnd = {};
  RegisterEnginePostUpcalls(&emptyPost);
  RegisterEngineFrontEndUpcalls(&emptyFrontEnd);
  ExpectPostNeutral("tables without members");
  ExpectFrontEndNeutral("tables without members");
}

TEST_F(EngineUpcalls, EachTableStandsAloneWhileTheOtherIsNotRegistered) {
  // Only the front end's: the post manager's calls are neutral, the front
  // end's still reach the driver.
  RegisterEnginePostUpcalls(nullptr);
  ExpectPostNeutral("post manager's table not registered");
  ExpectDriverFrontEndTable();

  // Only the post manager's: the other way round.
  RegisterDriverUpcalls();
  RegisterEngineFrontEndUpcalls(nullptr);
  ExpectFrontEndNeutral("front end's table not registered");
  ExpectDriverPostTable();
}

TEST_F(EngineUpcalls, TheRegisteredTablesAreWhatTheEngineReaches) {
  const ENGINE_POST_UPCALLS post = {.EditOrder = RecordEdit};
  const ENGINE_FRONT_END_UPCALLS frontEnd = {.FrontEndHotkeys = OneHotkey};
  RegisterEnginePostUpcalls(&post);
  RegisterEngineFrontEndUpcalls(&frontEnd);
  const UINT16 value[1] = {3};
  UINT32 offset = 0;
  UINTN size = 2;
  VOID *buffer = nullptr;
  EXPECT_EQ(UpcallEditOrder(23, value, &offset, &size, &buffer), EFI_WARN_BUFFER_TOO_SMALL);
  EXPECT_EQ(edit.count, 1);
  EXPECT_EQ(edit.index, 23u);
  EXPECT_EQ(edit.value, value);
  EXPECT_EQ(edit.offset, &offset);
  EXPECT_EQ(edit.size, &size);
  EXPECT_EQ(edit.buffer, &buffer);
  // The browser's hotkeys are the registered table's rows, and only those.
  const INPUT_ACTION f7 = Key(SCAN_F7, 0), f1 = Key(SCAN_F1, 0);
  EXPECT_TRUE(IsBrowserHotkey(&f7));
  EXPECT_FALSE(IsBrowserHotkey(&f1));
  // The members left out stay neutral.
  EXPECT_EQ(UpcallPostManagerInterface(), nullptr);
  EXPECT_EQ(UpcallFrontEndMain(nullptr, nullptr), EFI_UNSUPPORTED);

  // Taking one table back leaves the other where it was.
  RegisterEnginePostUpcalls(nullptr);
  EXPECT_EQ(UpcallEditOrder(23, value, &offset, &size, &buffer), EFI_UNSUPPORTED);
  EXPECT_EQ(edit.count, 1);
  EXPECT_TRUE(IsBrowserHotkey(&f7));
  RegisterEngineFrontEndUpcalls(nullptr);
  EXPECT_FALSE(IsBrowserHotkey(&f7));
}

// Every member of a table is a function pointer: none may be left null.
template <typename Table>
void ExpectEveryMemberFilled(const Table &table, const char *what) {
  SCOPED_TRACE(what);
  using Routine = void (*)();
  static_assert(sizeof(Table) % sizeof(Routine) == 0);
  constexpr size_t count = sizeof(Table) / sizeof(Routine);
  std::uintptr_t members[count];
  std::memcpy(members, &table, sizeof(members));
  for (size_t i = 0; i < count; ++i) EXPECT_NE(members[i], 0u) << "member " << i;
}

TEST_F(EngineUpcalls, TheDriverFillsEveryMemberOfBothTablesAndItsEntryRegistersThemFirst) {
  ExpectEveryMemberFilled(DriverPostUpcalls, "the post manager's table");
  ExpectEveryMemberFilled(DriverFrontEndUpcalls, "the front end's table");

  // The entry registers both tables before it looks at its arguments.
  RegisterEnginePostUpcalls(nullptr);
  RegisterEngineFrontEndUpcalls(nullptr);
  EXPECT_EQ(SetupDriverEntry(nullptr, nullptr), EFI_INVALID_PARAMETER);
  ExpectDriverPostTable();
  ExpectDriverFrontEndTable();
}

}  // namespace
