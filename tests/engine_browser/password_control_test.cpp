// The text browser's password control: setting, changing and clearing the
// board's setup passwords through its three masked prompts (the field in
// KELLUMSetup holds a salted hash, never the text), the refusals (a wrong
// current password, a confirmation that differs, a length outside the
// question's range, an empty new password with nothing to clear), a
// driver's own password question, and a drive password question over a
// simulated ATA drive.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "browser_fixture.h"
#include "engine/forms/control_values.h"
#include "engine/hii_strings.h"
#include "engine/browser/password_control.h"
#include "engine/store/password_store.h"
#include "engine/strings/engine_strings.h"
#include "platform/devices/hdd_security/ata_security.h"
#include "post/services/hdd_security.h"
#include "sim/board/board_layout.h"
#include "support/password_hash.h"
#include "support/pool.h"
#include "tests/common/test_config_driver.h"
#include "tools/ifrbuilder/ifrbuilder.h"
#include "uefi/device_path.h"
#include "uefi/ifr.h"

namespace browser_test {
namespace {

constexpr EFI_GUID kDrives = {0x5A1C0F6E, 0x7B21, 0x4D3A, {0x9E, 0x11, 0x42, 0x6D, 0x0B, 0x83, 0xC5, 0x27}};
constexpr EFI_FORM_ID kSecurityForm = 0x30;
constexpr EFI_FORM_ID kDriveForm = 0x7100;
constexpr EFI_QUESTION_ID kDriveUserQuestion = 0x601;
constexpr EFI_QUESTION_ID kPinQuestion = 0x602;
constexpr EFI_QUESTION_ID kLockedQuestion = 0x603;
// A driver's form with the administrator password of KELLUMSetup, whose
// changes the driver hears of.
constexpr EFI_GUID kWatched = {0x5A1C0F6F, 0x7B21, 0x4D3A, {0x9E, 0x11, 0x42, 0x6D, 0x0B, 0x83, 0xC5, 0x28}};
constexpr EFI_FORM_ID kWatchedForm = 0x7200;
constexpr EFI_QUESTION_ID kWatchedQuestion = 0x701;
constexpr EFI_QUESTION_ID kShortQuestion = 0x702;
const std::vector<uint8_t> kWatcherPath = {0x01, 0x04, 20, 0, 0x10, 0x32, 0x54, 0x76, 0x98, 0xba, 0xdc, 0xfe,
                                           0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef, 0x7f, 0xff, 0x04, 0x00};
// A device path with a PCI node, as a drive behind a SATA controller has.
const uint8_t kDrivePath[] = {0x01, 0x01, 0x06, 0x00, 0x00, 0x1F, 0x7F, 0xFF, 0x04, 0x00};

class PasswordControl : public BoardBrowser {
 protected:
  void BeforeModel() override {
    // A drive with a user password, unlocked at post.
    drive_ = std::make_unique<host::AtaSecurityDrive>("MASTER", true);
    model_ = "SIMDISK 2000" + std::string(28, ' ');
    drive_->Protocol()->DeviceRecord = model_.data();
    drive_->SetUserPassword("DISK");
    drive_->PowerOn();
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(drive_->Install(machine_.BootServices(), &handle), EFI_SUCCESS);
    ASSERT_EQ(machine_.BootServices()->InstallProtocolInterface(&handle, const_cast<EFI_GUID *>(&EFI_DEVICE_PATH_PROTOCOL_GUID),
                                                                EFI_NATIVE_INTERFACE, const_cast<uint8_t *>(kDrivePath)),
              EFI_SUCCESS);
    ASSERT_NE(GetHddSecurityDrive(0), nullptr);
    ASSERT_EQ(UnlockHddWithPassword(u"disk", GetHddSecurityDrive(0), TRUE), EFI_SUCCESS);
    // What post leaves for setup: IDESecDev, cached as engine variable 6.
    machine_.runtime()->Variables().SetRaw(u"IDESecDev", sim::kHddSecurityGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS,
                                           std::vector<uint8_t>(IDE_SECURITY_CONFIG_SIZE, 0));
    FreeVariableCache();
    // A driver's own PIN, kept as text in its variable: "1234".
    std::vector<uint8_t> pin(16, 0);
    for (int i = 0; i < 4; ++i) pin[2 * i] = static_cast<uint8_t>('1' + i);
    machine_.runtime()->Variables().SetRaw(u"Pin", kDrives, 7, pin);
    ifr::Builder b;
    b.FormSet(kDrives, b.Str(u"Drives"), b.Str(u"Drive passwords"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}, [&] {
      b.DefaultStore(b.Str(u"Standard"), EFI_HII_DEFAULT_CLASS_STANDARD);
      b.VarStoreEfi(1, sim::kHddSecurityGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS, sim::kHddSecuritySize, "IDESecDev");
      b.VarStoreEfi(2, kDrives, 7, 16, "Pin");
      b.Form(kDriveForm, b.Str(u"Drive Security"), [&] {
        b.Password({.prompt = b.Str(u"Drive User Password"), .help = b.Str(u"The drive's own password"), .id = kDriveUserQuestion,
                    .varStore = 1, .varOffset = IDE_SECURITY_USER_PASSWORD_OFFSET},
                   0, 32);
        b.Password({.prompt = b.Str(u"Service PIN"), .help = b.Str(u"Four to eight characters"), .id = kPinQuestion, .varStore = 2,
                    .varOffset = 0},
                   4, 8);
        b.GrayOutIf([&] {
          b.Expr(EFI_IFR_TRUE_OP);
          b.Password({.prompt = b.Str(u"Locked PIN"), .help = b.Str(u"Not for this user"), .id = kLockedQuestion, .varStore = 2,
                      .varOffset = 0},
                     4, 8);
        });
      });
    });
    list_ = b.PackageList();
    ASSERT_EQ(machine_.hii_database()->NewPackageList(reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(list_.data()), nullptr, &own_),
              EFI_SUCCESS);
    watcher_ = std::make_unique<host::TestConfigDriver>(machine_.BootServices(), kWatcherPath);
    EFI_HANDLE watcher = nullptr;
    ASSERT_EQ(watcher_->Install(machine_.BootServices(), &watcher), EFI_SUCCESS);
    ifr::Builder w;
    w.FormSet(kWatched, w.Str(u"Watched"), w.Str(u"A driver that hears of password changes"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}, [&] {
      w.DefaultStore(w.Str(u"Standard"), EFI_HII_DEFAULT_CLASS_STANDARD);
      w.VarStoreEfi(1, sim::kEngineRecordGuid, 7, sim::kEngineRecordSize, "KELLUMSetup");
      w.Form(kWatchedForm, w.Str(u"Watched Security"), [&] {
        w.Password({.prompt = w.Str(u"Watched Password"), .help = w.Str(u"The administrator password"), .id = kWatchedQuestion,
                    .varStore = 1, .varOffset = PASSWORD_ADMINISTRATOR_OFFSET, .flags = EFI_IFR_FLAG_CALLBACK},
                   0, PASSWORD_MAX_CHARS);
        // The user password's field taken as 20 bytes: too small for a hash.
        w.Password({.prompt = w.Str(u"Short Password"), .help = w.Str(u"Ten characters"), .id = kShortQuestion, .varStore = 1,
                    .varOffset = PASSWORD_USER_OFFSET},
                   0, 10);
      });
    });
    watched_list_ = w.PackageList();
    ASSERT_EQ(machine_.hii_database()->NewPackageList(reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(watched_list_.data()),
                                                      watcher, &watched_),
              EFI_SUCCESS);
  }
  void TearDown() override {
    BoardBrowser::TearDown();
    drive_.reset();
  }

  // Lines typed on the board's keyboard, a key each 100 ms from now on;
  // "\r" is Enter, "\x1b" Esc.
  void Typed(std::initializer_list<std::u16string> lines) {
    uint64_t at = machine_.platform().clock().Now();
    for (const std::u16string &line : lines)
      for (char16_t ch : line) {
        if (ch == u'\x1b')
          board_->Keyboard().PushKey(SCAN_ESC, 0, at += 100 * kMs);
        else
          board_->Keyboard().PushKey(0, ch, at += 100 * kMs);
      }
  }
  // Enter on the control with the keys typed before, watching the console:
  // every screen seen while a box waited for a key.
  std::string Edit(const std::string &prompt) {
    Turn(nullptr);
    BROWSER_CONTROL *c = ControlShowing(prompt);
    if (c == nullptr || !Focus(c)) return "";
    std::string seen;
    if (!watching_) {
      watching_ = true;
      machine_.platform().events().AddIdleHandler([this] {
        if (seen_ != nullptr) *seen_ += machine_.text_output()->ScreenText() + "\n";
        return false;
      });
    }
    seen_ = &seen;
    EXPECT_EQ(Press(0, CHAR_CARRIAGE_RETURN), EFI_SUCCESS);
    seen_ = nullptr;
    EXPECT_EQ(board_->Keyboard().Scheduled() + board_->Keyboard().Buffered(), 0u) << "keys left unread\n" << seen;
    return seen;
  }
  std::vector<uint8_t> Field(UINTN offset) {
    std::vector<uint8_t> field(PASSWORD_FIELD_SIZE, 0xEE);
    EXPECT_EQ(ReadCachedValue(VAR_INDEX_ENGINE_SETUP, offset, field.size(), field.data(), 0), EFI_SUCCESS);
    return field;
  }
  static bool Holds(const std::vector<uint8_t> &bytes, const std::u16string &text) {
    std::vector<uint8_t> needle;
    for (char16_t ch : text) needle.insert(needle.end(), {static_cast<uint8_t>(ch), static_cast<uint8_t>(ch >> 8)});
    return std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end()) != bytes.end();
  }
  bool Verifies(UINTN offset, const CHAR16 *text) {
    std::vector<uint8_t> field = Field(offset);
    return VerifyPassword(field.data(), field.size(), text, PASSWORD_MAX_CHARS) != FALSE;
  }
  // Sets the administrator password through the control.
  void SetAdministrator(const std::u16string &text) {
    Show(kSecurityForm);
    Typed({text + u"\r", text + u"\r"});
    Edit("Administrator Password");
  }

  std::unique_ptr<host::AtaSecurityDrive> drive_;
  std::string model_;
  hiipack::Bytes list_;
  EFI_HII_HANDLE own_ = nullptr;
  std::unique_ptr<host::TestConfigDriver> watcher_;
  hiipack::Bytes watched_list_;
  EFI_HII_HANDLE watched_ = nullptr;
  bool watching_ = false;
  std::string *seen_ = nullptr;
};

TEST_F(PasswordControl, ANewSetupPasswordIsStoredAsASaltedHash) {
  Show(kSecurityForm);
  BROWSER_CONTROL *admin = ControlShowing("Administrator Password");
  ASSERT_NE(admin, nullptr);
  EXPECT_EQ(MethodsOf(admin), &PasswordControlMethods);
  EXPECT_FALSE(HasPasswordValue(admin));
  // No password yet: no current-password prompt; the new one and its
  // confirmation, each shown masked.
  Typed({u"Secret\r", u"secret\r"});
  const std::string seen = Edit("Administrator Password");
  EXPECT_EQ(seen.find("Enter Current Password"), std::string::npos) << seen;
  EXPECT_NE(seen.find("Create New Password"), std::string::npos) << seen;
  EXPECT_NE(seen.find("Confirm New Password"), std::string::npos) << seen;
  EXPECT_NE(seen.find("******"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("ecret"), std::string::npos) << seen;
  // The field: the hash (upper-cased text, so both spellings match), never
  // the text; the user's field is untouched.
  const std::vector<uint8_t> field = Field(PASSWORD_ADMINISTRATOR_OFFSET);
  EXPECT_TRUE(IsHashedPasswordField(field.data(), field.size()));
  EXPECT_FALSE(Holds(field, u"SECRET"));
  EXPECT_FALSE(Holds(field, u"Secret"));
  EXPECT_TRUE(Verifies(PASSWORD_ADMINISTRATOR_OFFSET, u"secret"));
  EXPECT_TRUE(Verifies(PASSWORD_ADMINISTRATOR_OFFSET, u"SECRET"));
  EXPECT_FALSE(Verifies(PASSWORD_ADMINISTRATOR_OFFSET, u"secre"));
  EXPECT_EQ(Field(PASSWORD_USER_OFFSET), std::vector<uint8_t>(PASSWORD_FIELD_SIZE, 0));
  EXPECT_TRUE(HasPasswordValue(ControlShowing("Administrator Password")));
  // The page still shows only the prompt.
  EXPECT_EQ(Screen().find("*"), std::string::npos) << Screen();
}

// A setup password with the callback flag: the driver is told the typed
// text, and the field keeps the salted hash whatever the driver answers
// (its own text, an answer of its own, a refusal).
TEST_F(PasswordControl, ASetupPasswordWithACallbackKeepsItsHash) {
  using Script = host::TestConfigDriver::Script;
  struct Case {
    const char *name;
    EFI_STATUS answer;
    bool replaces;  // the driver answers with a text of its own
  };
  const Case cases[] = {
      {"accepted", EFI_SUCCESS, false},
      {"answered with another text", EFI_SUCCESS, true},
      {"refused", EFI_ACCESS_DENIED, false},
  };
  const std::u16string typed[] = {u"SECRET", u"SECOND", u"THIRD"};  // setup passwords are upper-cased
  size_t n = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::u16string text = typed[n++];
    std::optional<std::u16string> told;
    Script script{c.answer};
    if (c.replaces) {
      const EFI_STRING_ID other = SetHiiString(watched_, 0, u"en-US", u"OTHER");
      script.new_value = std::vector<uint8_t>{static_cast<uint8_t>(other), static_cast<uint8_t>(other >> 8)};
    }
    script.hook = [&](const host::TestConfigDriver::Call &call) {
      EFI_STRING_ID token = 0;
      std::memcpy(&token, call.value.data(), sizeof(token));
      CHAR16 *s = GetHiiString(watched_, token, nullptr);
      if (s != nullptr) told = std::u16string(s);
      FreeAndClear(&s);
    };
    watcher_->ScriptCallback(kWatchedQuestion, EFI_BROWSER_ACTION_CHANGING, script);
    Show(kWatchedForm);
    if (n == 1)
      Typed({text + u"\r", text + u"\r"});
    else
      Typed({typed[n - 2] + u"\r", text + u"\r", text + u"\r"});
    Edit("Watched Password");
    EXPECT_EQ(told, std::optional<std::u16string>(text));
    const std::vector<uint8_t> field = Field(PASSWORD_ADMINISTRATOR_OFFSET);
    EXPECT_TRUE(IsHashedPasswordField(field.data(), field.size()));
    EXPECT_FALSE(Holds(field, text));
    EXPECT_FALSE(Holds(field, u"OTHER"));
    EXPECT_TRUE(Verifies(PASSWORD_ADMINISTRATOR_OFFSET, text.c_str()));
  }
}

// A password whose field cannot hold the salted hash is refused with the
// "Invalid Password" box; the field keeps what it held (no password), and
// is never filled with a value that reads as a password nothing verifies.
TEST_F(PasswordControl, APasswordThatCannotBeEncodedIsRefused) {
  Show(kWatchedForm);
  Typed({u"short\r", u"short\r", u"\r"});
  const std::string seen = Edit("Short Password");
  EXPECT_NE(seen.find("Confirm New Password"), std::string::npos) << seen;
  EXPECT_NE(seen.find("Invalid Password"), std::string::npos) << seen;
  EXPECT_EQ(Field(PASSWORD_USER_OFFSET), std::vector<uint8_t>(PASSWORD_FIELD_SIZE, 0));
  EXPECT_FALSE(HasPasswordValue(ControlShowing("Short Password")));
  // The encoder's refusal is never handed out as a field.
  CHAR16 text[10] = u"SHORT";
  EXPECT_EQ(CopyEncodedPassword(text, sizeof(text)), nullptr);
  CHAR16 empty[10] = {};
  EXPECT_EQ(CopyEncodedPassword(empty, sizeof(empty)), empty);
}

TEST_F(PasswordControl, AStoredPasswordIsChangedOnlyWithTheRightCurrentOne) {
  SetAdministrator(u"first");
  ASSERT_TRUE(Verifies(PASSWORD_ADMINISTRATOR_OFFSET, u"first"));
  const std::vector<uint8_t> before = Field(PASSWORD_ADMINISTRATOR_OFFSET);
  // A wrong current password: the "Invalid Password" box, nothing changes.
  Typed({u"wrong\r", u"\r"});
  std::string seen = Edit("Administrator Password");
  EXPECT_NE(seen.find("Enter Current Password"), std::string::npos) << seen;
  EXPECT_NE(seen.find("Invalid Password"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("Create New Password"), std::string::npos) << seen;
  EXPECT_EQ(Field(PASSWORD_ADMINISTRATOR_OFFSET), before);
  // Esc at the current-password prompt ends the edit.
  Typed({u"fir\x1b"});
  seen = Edit("Administrator Password");
  EXPECT_EQ(seen.find("Create New Password"), std::string::npos) << seen;
  EXPECT_EQ(Field(PASSWORD_ADMINISTRATOR_OFFSET), before);
  // The right one (in another case) lets the new one in.
  Typed({u"FIRST\r", u"second\r", u"second\r"});
  seen = Edit("Administrator Password");
  EXPECT_EQ(seen.find("Invalid Password"), std::string::npos) << seen;
  EXPECT_TRUE(Verifies(PASSWORD_ADMINISTRATOR_OFFSET, u"second"));
  EXPECT_FALSE(Verifies(PASSWORD_ADMINISTRATOR_OFFSET, u"first"));
}

TEST_F(PasswordControl, AConfirmationThatDiffersIsRefused) {
  SetAdministrator(u"first");
  const std::vector<uint8_t> before = Field(PASSWORD_ADMINISTRATOR_OFFSET);
  Typed({u"first\r", u"second\r", u"secong\r", u"\r"});
  const std::string seen = Edit("Administrator Password");
  EXPECT_NE(seen.find("Confirm New Password"), std::string::npos) << seen;
  EXPECT_NE(seen.find("Invalid Password"), std::string::npos) << seen;
  EXPECT_EQ(Field(PASSWORD_ADMINISTRATOR_OFFSET), before);
  // A first password whose confirmation differs is not set either.
  Show(kSecurityForm);
  Typed({u"user\r", u"usr\r", u"\r"});
  Edit("User Password");
  EXPECT_EQ(Field(PASSWORD_USER_OFFSET), std::vector<uint8_t>(PASSWORD_FIELD_SIZE, 0));
}

TEST_F(PasswordControl, AnEmptyNewPasswordClearsAStoredOneAfterTheWarning) {
  SetAdministrator(u"first");
  const std::vector<uint8_t> before = Field(PASSWORD_ADMINISTRATOR_OFFSET);
  // "No" (Right, Enter) asks for a new password again; Esc there ends it.
  Typed({u"first\r", u"\r"});
  board_->Keyboard().PushKey(SCAN_RIGHT, 0, machine_.platform().clock().Now() + 1000 * kMs);
  board_->Keyboard().PushKey(0, CHAR_CARRIAGE_RETURN, machine_.platform().clock().Now() + 1100 * kMs);
  board_->Keyboard().PushKey(SCAN_ESC, 0, machine_.platform().clock().Now() + 1200 * kMs);
  std::string seen = Edit("Administrator Password");
  EXPECT_NE(seen.find("Clear Old Password. Continue?"), std::string::npos) << seen;
  EXPECT_NE(seen.find("WARNING"), std::string::npos) << seen;
  EXPECT_EQ(Field(PASSWORD_ADMINISTRATOR_OFFSET), before);
  // "Yes" clears the field without a confirmation prompt.
  Typed({u"first\r", u"\r", u"\r"});
  seen = Edit("Administrator Password");
  EXPECT_EQ(seen.find("Confirm New Password"), std::string::npos) << seen;
  EXPECT_EQ(Field(PASSWORD_ADMINISTRATOR_OFFSET), std::vector<uint8_t>(PASSWORD_FIELD_SIZE, 0));
  EXPECT_FALSE(HasPasswordValue(ControlShowing("Administrator Password")));
  // With nothing stored an empty password is refused.
  Typed({u"\r", u"\r"});
  seen = Edit("User Password");
  EXPECT_NE(seen.find("Invalid Password"), std::string::npos) << seen;
  EXPECT_EQ(Field(PASSWORD_USER_OFFSET), std::vector<uint8_t>(PASSWORD_FIELD_SIZE, 0));
}

TEST_F(PasswordControl, ADriversOwnPasswordKeepsItsFormAndItsLengthRange) {
  Show(kDriveForm);
  BROWSER_CONTROL *pin = ControlShowing("Service PIN");
  ASSERT_NE(pin, nullptr);
  ASSERT_FALSE(IsEncodedPassword(&pin->Control));
  auto stored = [&] {
    CHAR16 text[9] = {};
    EXPECT_EQ(ReadCachedValue(pin->Control.VariableIndex, 0, 16, text, 0), EFI_SUCCESS);
    return std::u16string(text);
  };
  // The stored text is checked as the driver keeps it, in its own case.
  EXPECT_TRUE(CheckCurrentPassword(pin, u"1234"));
  EXPECT_FALSE(CheckCurrentPassword(pin, u"123"));
  EXPECT_FALSE(CheckCurrentPassword(pin, u"12345"));
  // Three characters are below the question's minimum of four.
  Typed({u"1234\r", u"987\r", u"\r"});
  std::string seen = Edit("Service PIN");
  EXPECT_NE(seen.find("Invalid Input Range"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("Confirm New Password"), std::string::npos) << seen;
  EXPECT_EQ(stored(), u"1234");
  Typed({u"1234\r", u"abcde\r", u"abcde\r"});
  seen = Edit("Service PIN");
  EXPECT_EQ(stored(), u"abcde");  // not upper-cased: not a setup password
}

TEST_F(PasswordControl, AGreyedPasswordIsDrawnGreyAndNotEdited) {
  Show(kDriveForm);
  BROWSER_CONTROL *locked = ControlShowing("Locked PIN");
  ASSERT_NE(locked, nullptr);
  EXPECT_EQ(MethodsOf(locked)->Draw(locked), EFI_STATUS(3));
  EXPECT_EQ(AttributeAt(locked->Column, locked->Row) & 0x0F, 0x08);
  EXPECT_EQ(MethodsOf(locked)->SetFocus(locked, FocusArgument(TRUE)), EFI_UNSUPPORTED);
  // Even handed Enter directly, it opens no prompt.
  Typed({u"1234\r"});
  INPUT_ACTION enter = Key(0, CHAR_CARRIAGE_RETURN);
  EXPECT_EQ(MethodsOf(locked)->HandleAction(locked, &enter), EFI_UNSUPPORTED);
  EXPECT_NE(board_->Keyboard().Scheduled() + board_->Keyboard().Buffered(), 0u);
  // A tick is never the control's.
  BROWSER_CONTROL *pin = ControlShowing("Service PIN");
  ASSERT_NE(pin, nullptr);
  INPUT_ACTION tick = Ticks(1);
  EXPECT_EQ(MethodsOf(pin)->HandleAction(pin, &tick), EFI_UNSUPPORTED);
}

TEST_F(PasswordControl, ADrivePasswordGoesToTheDriveWithoutACurrentPrompt) {
  Show(kDriveForm);
  BROWSER_CONTROL *user = ControlShowing("Drive User Password");
  ASSERT_NE(user, nullptr);
  ASSERT_EQ(user->Control.VariableIndex, VAR_INDEX_HDD_SECURITY);
  // The page's record for the drive: security enabled.
  RefreshHddSecurityPage();
  UINT16 enabled = 0;
  ASSERT_EQ(ReadCachedValue(VAR_INDEX_HDD_SECURITY, 4, 2, &enabled, 0), EFI_SUCCESS);
  ASSERT_EQ(enabled, 1);
  // A new user password: the drive checks its own, so no current prompt;
  // the text reaches the drive upper-cased and never the cache.
  Typed({u"fresh\r", u"fresh\r"});
  std::string seen = Edit("Drive User Password");
  EXPECT_EQ(seen.find("Enter Current Password"), std::string::npos) << seen;
  EXPECT_NE(seen.find("Confirm New Password"), std::string::npos) << seen;
  UINTN size = 0;
  const auto *record = static_cast<const UINT8 *>(GetCachedVariable(VAR_INDEX_HDD_SECURITY, &size));
  ASSERT_NE(record, nullptr);
  EXPECT_FALSE(Holds(std::vector<uint8_t>(record, record + size), u"FRESH"));
  drive_->PowerOn();
  ASSERT_TRUE(drive_->Locked());
  UINT8 fresh[HDD_PASSWORD_BUFFER] = {'F', 'R', 'E', 'S', 'H'};
  EXPECT_EQ(drive_->Protocol()->Unlock(drive_->Protocol(), FALSE, fresh), EFI_SUCCESS);
  // Refused confirmations leave the drive alone.
  ASSERT_EQ(UnlockHddWithPassword(u"fresh", GetHddSecurityDrive(0), TRUE), EFI_SUCCESS);
  Typed({u"other\r", u"othr\r", u"\r"});
  seen = Edit("Drive User Password");
  EXPECT_NE(seen.find("Invalid Password"), std::string::npos) << seen;
  EXPECT_TRUE(drive_->HasUserPassword());
  drive_->PowerOn();
  EXPECT_EQ(drive_->Protocol()->Unlock(drive_->Protocol(), FALSE, fresh), EFI_SUCCESS);
  // An empty password and its empty confirmation clear it (with the
  // password that unlocked the drive).
  ASSERT_EQ(UnlockHddWithPassword(u"fresh", GetHddSecurityDrive(0), TRUE), EFI_SUCCESS);
  Typed({u"\r", u"\r"});
  seen = Edit("Drive User Password");
  EXPECT_NE(seen.find("Confirm New Password"), std::string::npos) << seen;
  EXPECT_FALSE(drive_->HasUserPassword());
  ASSERT_EQ(ReadCachedValue(VAR_INDEX_HDD_SECURITY, 4, 2, &enabled, 0), EFI_SUCCESS);
  EXPECT_EQ(enabled, 0);  // the page was refilled
}

}  // namespace
}  // namespace browser_test
