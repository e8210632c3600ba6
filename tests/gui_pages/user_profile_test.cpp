// The user profile page on the simulated board with its USB stick and the
// board's profile module: a profile saved, a setting changed and the
// profile loaded gives the setting back; a damaged or foreign file changes
// nothing and says why; a typed name never becomes a path; the export lists
// the board's settings and replaces its file; without a USB drive the page
// does not open.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/hii_strings.h"
#include "engine/store/variable_cache.h"
#include "gui/framework/input_manager.h"
#include "gui/pages/dialogs/dialogs.h"
#include "gui/pages/features/usb_files.h"
#include "gui/pages/features/user_profile.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/page_display.h"
#include "platform/devices/user_profile/user_profile.h"
#include "post/setup_services.h"
#include "sim/board/board_layout.h"
#include "support/pool.h"
#include "support/tables.h"
#include "tests/gui_pages/stay_fixture.h"

namespace {

using staytest::FrontEndStayTest;
using staytest::gOnTick;

std::string Slurp(const std::filesystem::path &p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
std::u16string U(const CHAR16 *s) { return s == nullptr ? std::u16string() : std::u16string(reinterpret_cast<const char16_t *>(s)); }
std::u16string LastMessage() {
  CHAR16 *text = GetHiiString(ENGINE_STRING_HANDLE, DialogMessageRecord(1)->TextToken, nullptr);
  std::u16string s = U(text);
  FreeAndClear(&text);
  return s;
}

class UserProfileTest : public FrontEndStayTest {
 protected:
  void TearDown() override {
    ReleaseProfilePage();
    (VOID)FreeVolumeList();
    module_.reset();
    FrontEndStayTest::TearDown();
  }
  // The page's state as LaunchUserProfile makes it, without its loop.
  void OpenPage() {
    module_ = std::make_unique<host::UserProfileModule>(gSupportBS, std::vector<host::UserProfileModule::Variable>{
                                                                        {u"Setup", BOARD_SETUP_VARIABLE_GUID}});
    ASSERT_EQ(ListVolumes(), EFI_SUCCESS);
    ProfileSerializer = module_->Serializer();
    BuildProfilePage();
    ASSERT_NE(ProfilePageRoot, nullptr);
  }
  UINT8 &SetupByte(UINTN offset) { return static_cast<UINT8 *>(gVariableCache[sim::var::kSetup].Buffer)[offset]; }
  std::filesystem::path Usb() { return dir_ / "usb"; }
  std::unique_ptr<host::UserProfileModule> module_;
};

// Save, change, load: the setting is back, and the box says so.
TEST_F(UserProfileTest, ASavedProfileBringsASettingBack) {
  Start();
  gOnTick = [&](int tick) {
    if (tick != 2) return;
    OpenPage();
    const UINT8 before = SetupByte(0);
    ModalSinglePass = 1;  // the boxes: one pass of their loop
    EXPECT_TRUE(SaveProfileAs(u"a"));
    EXPECT_EQ(LastMessage().rfind(u"BIOS settings saved: fs", 0), 0u) << std::string(LastMessage().begin(), LastMessage().end());
    ASSERT_TRUE(std::filesystem::exists(Usb() / "a.CMO"));
    SetupByte(0) = static_cast<UINT8>(before ^ 0x5A);  // a setting changed
    CHAR16 path[DIRECTORY_PATH_CHARS];
    ASSERT_EQ(JoinFilePath(path, ProfileDirectory, u"a.CMO"), EFI_SUCCESS);
    EXPECT_EQ(LoadProfileFile(path), EFI_SUCCESS);
    ModalSinglePass = 0;
    EXPECT_EQ(SetupByte(0), before) << "the profile's value is back";
  };
  EXPECT_EQ(Stay(3), EFI_SUCCESS);
}

// Files that are not sound profiles of this board change nothing and the
// box gives the reason; a second save of a name replaces the whole file.
TEST_F(UserProfileTest, ADamagedOrForeignFileChangesNothing) {
  Start();
  gOnTick = [&](int tick) {
    if (tick != 2) return;
    OpenPage();
    ModalSinglePass = 1;
    ASSERT_TRUE(SaveProfileAs(u"good"));
    const std::string good = Slurp(Usb() / "good.CMO");
    ASSERT_GT(good.size(), host::kProfileHeaderSize);
    host::ProfileIdentity other;
    other.cpu_family ^= 1;
    std::vector<host::ProfileRecord> records;
    ASSERT_EQ(host::ReadProfileImage(reinterpret_cast<const uint8_t *>(good.data()), good.size(), {}, &records), host::kProfileLoaded);
    for (auto &r : records) r.data[0] ^= 0x5A;  // values unlike the cache's, so a taken file shows
    std::vector<uint8_t> foreign = host::MakeProfileImage(other, records);
    std::string truncated = good.substr(0, good.size() - 1);
    std::string longer = good + std::string(1, '\0');
    std::string badRecord = good;
    badRecord[host::kProfileHeaderSize] = '\x7F';  // a name longer than the file
    struct Case {
      const char *name;
      std::string bytes;
      std::u16string message;
    } cases[] = {
        {"truncated", truncated, u"ZORV User Profile failed to load the profile. \n(File has been damaged)"},
        {"trailing bytes", longer, u"ZORV User Profile failed to load the profile. \n(File has been damaged)"},
        {"a record past the end", badRecord, u"ZORV User Profile failed to load the profile. \n(File has been damaged)"},
        {"another CPU family", std::string(foreign.begin(), foreign.end()),
         u"ZORV User Profile failed to load the profile. \n(File is not for this CPU family)"},
    };
    const std::vector<uint8_t> cache(static_cast<UINT8 *>(gVariableCache[sim::var::kSetup].Buffer),
                                     static_cast<UINT8 *>(gVariableCache[sim::var::kSetup].Buffer) + gVariableCache[sim::var::kSetup].Size);
    for (const Case &c : cases) {
      SCOPED_TRACE(c.name);
      std::ofstream(Usb() / "bad.CMO", std::ios::binary | std::ios::trunc) << c.bytes;
      CHAR16 path[DIRECTORY_PATH_CHARS];
      ASSERT_EQ(JoinFilePath(path, ProfileDirectory, u"bad.CMO"), EFI_SUCCESS);
      EXPECT_EQ(LoadProfileFile(path), EFI_SUCCESS);
      EXPECT_EQ(LastMessage(), c.message);
      EXPECT_EQ(std::vector<uint8_t>(static_cast<UINT8 *>(gVariableCache[sim::var::kSetup].Buffer),
                                     static_cast<UINT8 *>(gVariableCache[sim::var::kSetup].Buffer) + cache.size()),
                cache)
          << "nothing taken";
    }
    // A longer file of the name first: the save leaves none of its tail.
    std::ofstream(Usb() / "good.CMO", std::ios::binary | std::ios::trunc) << std::string(good.size() * 3, 'x');
    ASSERT_TRUE(SaveProfileAs(u"good"));
    EXPECT_EQ(Slurp(Usb() / "good.CMO"), good);
    ModalSinglePass = 0;
  };
  EXPECT_EQ(Stay(3), EFI_SUCCESS);
}

// A typed name is a file name: the ones that would be a path or hold
// control characters are refused, and nothing is written for them.
TEST_F(UserProfileTest, ATypedNameNeverBecomesAPath) {
  struct Case {
    std::u16string name;
    bool taken;
  } cases[] = {
      {u"a", true},
      {std::u16string(20, u'n'), true},
      {std::u16string(21, u'n'), false},
      {u"", false},
      {u"..\\a", false},
      {u"sub/a", false},
      {u"fs0:a", false},
      {u"a\tb", false},
      {std::u16string(u"a") + char16_t(0x7F), false},
  };
  Start();
  gOnTick = [&](int tick) {
    if (tick != 2) return;
    OpenPage();
    ModalSinglePass = 1;
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(c.name.begin(), c.name.end()));
      EXPECT_EQ(IsProfileFileName(reinterpret_cast<const CHAR16 *>(c.name.c_str())), c.taken);
      if (!c.taken) {
        EXPECT_FALSE(SaveProfileAs(reinterpret_cast<const CHAR16 *>(c.name.c_str())));
      }
    }
    ModalSinglePass = 0;
  };
  EXPECT_EQ(Stay(3), EFI_SUCCESS);
  size_t files = 0;
  for (const auto &e : std::filesystem::recursive_directory_iterator(Usb()))
    files += e.path().extension() == ".CMO" ? 1 : 0;
  EXPECT_EQ(files, 0u) << "no refused name wrote a file";
  EXPECT_FALSE(std::filesystem::exists(dir_ / "a.CMO"));
}

// The export: the byte-order mark, the time stamp and one line per listed
// setting of the board's pages; a second export replaces the file.
TEST_F(UserProfileTest, TheExportListsTheBoardsSettings) {
  machine_->runtime()->Rtc().Set(EFI_TIME{2018, 8, 24, 9, 5, 7, 0, 0, 0, 0, 0});
  Start();
  gOnTick = [&](int tick) {
    if (tick != 2) return;
    OpenPage();
    ModalSinglePass = 1;
    std::ofstream(Usb() / "a_setting.txt", std::ios::binary) << std::string(5000, 'x');
    EXPECT_TRUE(ExportSettingsAs(u"a"));
    ModalSinglePass = 0;
  };
  EXPECT_EQ(Stay(3), EFI_SUCCESS);
  const std::string file = Slurp(Usb() / "a_setting.txt");
  std::u16string text;
  for (size_t i = 0; i + 1 < file.size(); i += 2) text.push_back(char16_t(uint8_t(file[i]) | uint8_t(file[i + 1]) << 8));
  EXPECT_EQ(file.size() % 2, 0u);
  EXPECT_EQ(text.rfind(u"\xFEFF[2018/08/24 09:05:07]\r\nSystem Language [English]\r\n", 0), 0u);
  for (const std::u16string line : {u"\r\nSetup Prompt Timeout [3]\r\n", u"\r\nFast Boot [Disabled]\r\n",
                                    u"\r\nBoot Option #1 [UEFI OS (NVMe SSD)]\r\n", u"\r\nTPM Device Selection [Firmware TPM]\r\n"})
    EXPECT_NE(text.find(line), std::u16string::npos) << std::string(line.begin(), line.end());
  EXPECT_EQ(text.find(u"SVM Mode"), std::u16string::npos) << "the advanced form set is not the board's";
  EXPECT_EQ(text.substr(text.size() - 2), u"\r\n");
  EXPECT_LT(file.size(), 5000u) << "the old file's bytes are gone";
}

// Through the setup services: without a USB drive the message and
// EFI_LOAD_ERROR; with one the page runs and the page before is back.
class UserProfileWithoutUsbTest : public UserProfileTest {
 protected:
  std::set<std::string> RemovedDrives() const override { return {"usb"}; }
};

TEST_F(UserProfileWithoutUsbTest, LaunchRefusesWithoutAUsbDrive) {
  Start();
  gOnTick = [&](int tick) {
    if (tick != 2) return;
    host::UserProfileModule module(gSupportBS, {{u"Setup", BOARD_SETUP_VARIABLE_GUID}});
    ModalSinglePass = 1;
    EXPECT_EQ(module.Launch(), EFI_LOAD_ERROR);
    ModalSinglePass = 0;
    EXPECT_EQ(ProfilePageRoot, nullptr);
  };
  EXPECT_EQ(Stay(3), EFI_SUCCESS);
}

TEST_F(UserProfileTest, LaunchRunsThePageAndComesBack) {
  Start();
  gOnTick = [&](int tick) {
    if (tick != 2) return;
    WidgetNode *before = ShownPageNode;
    host::UserProfileModule module(gSupportBS, {{u"Setup", BOARD_SETUP_VARIABLE_GUID}});
    ModalSinglePass = 1;
    EXPECT_EQ(module.Launch(), EFI_SUCCESS);
    ModalSinglePass = 0;
    EXPECT_EQ(ShownPageNode, before);
    EXPECT_EQ(ProfilePageRoot, nullptr) << "built anew at each launch";
  };
  EXPECT_EQ(Stay(3), EFI_SUCCESS);
}

}  // namespace
