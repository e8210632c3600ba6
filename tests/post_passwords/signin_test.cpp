// The boot and setup sign-ins: which prompt runs, the access level and
// SystemAccess they leave, the three attempts, Esc, the key loop after a
// failure and the alternate UI's delegation.
#include <ostream>

#include "engine/screen.h"
#include "password_fixture.h"
#include "platform/run_end.h"
#include "post/services/alternate_ui.h"

namespace password_test {
namespace {

// Selects the entry point under test. Only the boot one returns whether it asked, so the prompted
// column is compared for kBoot rows alone.
enum class Gate { kBoot, kSetup };

// The typed strings reach the prompt in order as key presses: \r is Enter, \b Backspace and \x1b
// Esc.
struct SignInCase {
  const char *name;
  Gate gate;
  std::u16string user;
  std::u16string admin;
  std::vector<std::u16string> typed;
  UINT32 level;  // the access level after it; kHalted when it stops at the key loop
  int access;    // SystemAccess, -1 when not written
  bool prompted;
};
void PrintTo(const SignInCase &c, std::ostream *os) { *os << c.name; }

// Lies outside the levels 0 to 2 used in the table, so it can't be confused with a real result.
constexpr UINT32 kHalted = 0xFF;

// A wrong password costs one more Enter to dismiss the error, hence the lone "\r" entries. In
// SetupOnlyAdministratorRefusesOtherText, walk fails, Enter dismisses the error, a second Enter
// submits empty text as attempt two, a third dismisses again, and x is the last attempt. In the
// Esc row two attempts are gone before x and Esc, and walk still succeeds. The numbers for
// SystemAccess run opposite to the level: administrator is level 2 with access 0, user is level 1
// with access 1.
const SignInCase kSignIns[] = {
    {"BootWithoutPasswords", Gate::kBoot, u"", u"", {}, 0, -1, false},
    {"BootWithOnlyAnAdministratorPasswordDoesNotAsk", Gate::kBoot, u"", u"Boss", {}, 0, -1, false},
    {"BootUserOnlyGivesAdministrator", Gate::kBoot, u"Walk", u"", {u"walk\r"}, 2, 0, true},
    {"BootBothUserPasswordGivesUser", Gate::kBoot, u"Walk", u"Boss", {u"WALK\r"}, 1, 1, true},
    {"BootBothAdministratorPasswordGivesAdministrator", Gate::kBoot, u"Walk", u"Boss", {u"boss\r"}, 2, 0, true},
    {"BootTwoWrongThenRight", Gate::kBoot, u"Walk", u"", {u"run\r", u"\r", u"jog\r", u"\r", u"walk\r"}, 2, 0, true},
    {"BootEscDoesNotUseAnAttempt", Gate::kBoot, u"Walk", u"", {u"a\r", u"\r", u"b\r", u"\r", u"x\x1b", u"walk\r"}, 2, 0, true},
    {"BootThreeWrongStopsAtTheKeyLoop", Gate::kBoot, u"Walk", u"", {u"a\r", u"\r", u"b\r", u"\r", u"c\r"}, kHalted, -1, true},
    {"BackspaceRemovesTheLastCharacter", Gate::kBoot, u"Walk", u"", {u"walkk\b\r"}, 2, 0, true},
    {"SetupWithoutAdministratorPassword", Gate::kSetup, u"Walk", u"", {}, 2, 0, false},
    {"SetupAdministratorPassword", Gate::kSetup, u"Walk", u"Boss", {u"Boss\r"}, 2, 0, true},
    {"SetupUserPasswordGivesUser", Gate::kSetup, u"Walk", u"Boss", {u"walk\r"}, 1, 1, true},
    {"SetupOnlyAdministratorRefusesOtherText", Gate::kSetup, u"", u"Boss", {u"walk\r", u"\r", u"\r", u"\r", u"x\r"}, kHalted, -1, true},
    {"SetupThreeWrongStopsAtTheKeyLoop", Gate::kSetup, u"", u"Boss", {u"a\r", u"\r", u"b\r", u"\r", u"c\r"}, kHalted, -1, true},
};

class SignIn : public PasswordTest, public ::testing::WithParamInterface<SignInCase> {};

TEST_P(SignIn, LeavesTheAccessLevelAndSystemAccess) {
  const SignInCase &c = GetParam();
  PlantPasswords(c.user, c.admin);
  // A level left over from an earlier sign-in would make both gates return without asking.
  AccessLevel = ACCESS_LEVEL_NONE;
  // The keys have to be queued before the call, since the prompt reads them while it runs and
  // control does not come back here in between.
  TypeLines(c.typed);
  bool halted = false;
  try {
    if (c.gate == Gate::kBoot) {
      EXPECT_EQ(CheckUserPasswordPolicy(), c.prompted ? TRUE : FALSE);
    } else {
      CheckSetupPassword();
    }
  } catch (const host::RunStuck &) {
    // The simulated host throws in place of waiting for ever, which brings control back from a
    // loop that would not return.
    halted = true;
  }
  EXPECT_EQ(halted, c.level == kHalted);
  if (!halted) {
    EXPECT_EQ(AccessLevel, c.level);
  }
  auto access = SystemAccess();
  // -1 requires that the variable does not exist at all. A stored 0 is a different outcome: it is
  // what an administrator sign-in writes.
  if (c.access < 0) {
    EXPECT_FALSE(access.has_value());
  } else {
    ASSERT_TRUE(access.has_value());
    EXPECT_EQ(*access, std::vector<uint8_t>{uint8_t(c.access)});
  }
  // Every typed key was used: none is left for the boot to misread.
  if (!halted) {
    EXPECT_EQ(keyboard->Scheduled(), 0u);
  }
}

std::string SignInName(const ::testing::TestParamInfo<SignInCase> &Info) { return Info.param.name; }
INSTANTIATE_TEST_SUITE_P(Cases, SignIn, ::testing::ValuesIn(kSignIns), SignInName);

TEST_F(PasswordTest, ThePromptShowsOnlyStarsAndTheErrorLine) {
  PlantPasswords(u"Walk", u"");
  // Two characters, then nothing more arrives: the prompt waits for ever.
  TypeLines({u"wa"});
  // No Enter was queued, so a normal return means that the prompt accepted unfinished input.
  try {
    CheckBootPassword();
    FAIL() << "the prompt returned";
  } catch (const host::RunStuck &) {
  }
  EXPECT_EQ(ScreenCount(u"Enter Password"), 1u);
  // One star for each of the two keys. The typed and the upper-cased form are both searched for
  // below, as either would reveal the password.
  EXPECT_EQ(ScreenCount(u"**"), 1u);
  EXPECT_EQ(ScreenCount(u"wa"), 0u);
  EXPECT_EQ(ScreenCount(u"WA"), 0u);
}

TEST_F(PasswordTest, AWrongPasswordShowsInvalidPasswordUntilEnter) {
  PlantPasswords(u"Walk", u"");
  // Only one Enter is sent. A second would dismiss the error line before the screen is examined.
  TypeLines({u"nope\r"});
  try {
    CheckBootPassword();
    FAIL() << "the prompt returned";
  } catch (const host::RunStuck &) {
  }
  EXPECT_EQ(ScreenCount(u"Invalid Password"), 1u);
}

TEST_F(PasswordTest, AnAlreadySignedInUserIsNotAskedAgain) {
  PlantPasswords(u"Walk", u"Boss");
  AccessLevel = ACCESS_LEVEL_USER;
  // No keys are queued in this test, so a prompt at either gate would throw RunStuck and fail it.
  EXPECT_EQ(CheckBootPassword(), FALSE);
  CheckSetupPassword();
  EXPECT_EQ(AccessLevel, ACCESS_LEVEL_USER);
  EXPECT_FALSE(SystemAccess().has_value());
}

// A policy that says no check is needed, and CheckUserPSW that asks anyway.
TEST_F(PasswordTest, ThePolicyAndCheckUserPswDecideWhenAPolicyIsInstalled) {
  PlantPasswords(u"Walk", u"");
  // Static because the firmware keeps the pointer it is given, not a copy of the bytes.
  static UINT8 policy[BOOT_PASSWORD_POLICY_SIZE] = {};
  policy[0] = 1;
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(machine->BootServices()->InstallProtocolInterface(&handle, const_cast<EFI_GUID *>(&BOOT_PASSWORD_POLICY_GUID),
                                                              EFI_NATIVE_INTERFACE, policy),
            EFI_SUCCESS);
  EXPECT_EQ(CheckUserPasswordPolicy(), FALSE);
  EXPECT_EQ(AccessLevel, ACCESS_LEVEL_NONE);
  // The policy stays installed, so the change from FALSE to TRUE comes from this variable alone.
  // The keys are queued only now because the first call must not read any.
  Plant(u"CheckUserPSW", CHECK_USER_PASSWORD_GUID, 7, {1});
  TypeLines({u"walk\r"});
  EXPECT_EQ(CheckUserPasswordPolicy(), TRUE);
  EXPECT_EQ(AccessLevel, ACCESS_LEVEL_ADMINISTRATOR);
}

// A record that is not 81 bytes holds no password: nothing is asked.
TEST_F(PasswordTest, AShortRecordInstallsNoPassword) {
  // Both fields are valid hashes, so the length of 80 bytes in place of 81 is what rules the
  // record out. It is planted directly because PlantRecord asserts that the cache took the record
  // at full size.
  std::vector<uint8_t> record = Record(Field(u"Walk"), Field(u"Boss"));
  record.pop_back();
  Plant(u"KELLUMSetup", entry_test::kVendor, 3, record);
  // Drops any cached record, so the answer can't come from an earlier read.
  if (gVariableCache != nullptr) FreeCache(&gVariableCache, gVariableCacheCount);
  EXPECT_EQ(GetInstalledPasswords(), 0u);
  EXPECT_EQ(CheckUserPasswordPolicy(), FALSE);
}

UINT32 gAltLevel = 0;
// Starts at a value that neither gate passes (boot gives 0, setup 1), so a check that was never
// called is not taken for a boot prompt.
UINT8 gAltPromptType = 0xFF;
EFI_STATUS EFIAPI AltShare(UINT32, UINT8, VOID *, VOID *) { return EFI_SUCCESS; }
EFI_STATUS EFIAPI AltInit(EFI_HANDLE, EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; }
// A plain function has to fit the protocol's member and can't capture, so the answer and the
// prompt type travel through the globals above. The attempt counter must arrive as 3 and is left
// unchanged.
UINT32 EFIAPI AltCheck(UINT8 Type, UINT32 *Attempts, UINTN) {
  gAltPromptType = Type;
  EXPECT_EQ(*Attempts, 3u);
  return gAltLevel;
}

TEST_F(PasswordTest, TheAlternateUiRunsTheSignInWhenPresent) {
  static ALTERNATE_UI_PROTOCOL ui{};
  ui.AltShareEngineData = AltShare;
  ui.AltInitialize = AltInit;
  ui.AltCheckPassword = AltCheck;
  EFI_HANDLE handle = nullptr;
  EFI_GUID guid = ALTERNATE_UI_PROTOCOL_GUID;
  ASSERT_EQ(machine->BootServices()->InstallProtocolInterface(&handle, &guid, EFI_NATIVE_INTERFACE, &ui), EFI_SUCCESS);
  PlantPasswords(u"Walk", u"Boss");
  gAltLevel = ACCESS_LEVEL_USER;
  EXPECT_EQ(CheckBootPassword(), TRUE);
  EXPECT_EQ(gAltPromptType, 0);
  EXPECT_EQ(AccessLevel, ACCESS_LEVEL_USER);
  AccessLevel = ACCESS_LEVEL_NONE;
  gAltLevel = 0;
  // Level 0 from the alternate UI counts as a failed sign-in, not as permission to go on without
  // one.
  EXPECT_THROW(CheckSetupPassword(), host::RunStuck);
  EXPECT_EQ(gAltPromptType, 1);
}

// Only the levels the engine knows sign anybody in: an alternate UI that
// answers another number leaves the machine at the key loop; one without a
// password check leaves the sign-in to the engine's own prompt.
TEST_F(PasswordTest, TheAlternateUiSignsInOnlyWithAKnownLevel) {
  static ALTERNATE_UI_PROTOCOL ui{};
  ui.AltShareEngineData = AltShare;
  ui.AltInitialize = AltInit;
  ui.AltCheckPassword = AltCheck;
  EFI_HANDLE handle = nullptr;
  EFI_GUID guid = ALTERNATE_UI_PROTOCOL_GUID;
  ASSERT_EQ(machine->BootServices()->InstallProtocolInterface(&handle, &guid, EFI_NATIVE_INTERFACE, &ui), EFI_SUCCESS);
  PlantPasswords(u"Walk", u"Boss");
  // 3 is the first number above the highest level. The two large values are negative when read as
  // signed, so a signed comparison with an upper limit would let them through.
  const struct {
    UINT32 answer;
    bool signedIn;
  } cases[] = {{ACCESS_LEVEL_USER, true}, {ACCESS_LEVEL_ADMINISTRATOR, true}, {3, false}, {0x80000000u, false}, {0xFFFFFFFFu, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.answer);
    for (int setup = 0; setup < 2; ++setup) {
      // Needed on each pass: the level set by the previous one would count as already signed in,
      // and the alternate UI would not be asked.
      AccessLevel = ACCESS_LEVEL_NONE;
      gAltLevel = c.answer;
      if (c.signedIn) {
        if (setup != 0)
          CheckSetupPassword();
        else
          EXPECT_EQ(CheckBootPassword(), TRUE);
        EXPECT_EQ(AccessLevel, c.answer);
      } else {
        if (setup != 0)
          EXPECT_THROW(CheckSetupPassword(), host::RunStuck);
        else
          EXPECT_THROW(CheckBootPassword(), host::RunStuck);
        // The refused number must not have been written to AccessLevel before the run stopped.
        EXPECT_EQ(AccessLevel, ACCESS_LEVEL_NONE);
      }
    }
  }
  // Without the member the engine asks itself.
  ui.AltCheckPassword = nullptr;
  // The protocol is still installed and points at the same ui object, so clearing the member takes
  // effect at once. From here the engine's prompt needs typed keys, which the passes above did
  // without.
  AccessLevel = ACCESS_LEVEL_NONE;
  TypeLines({u"boss\r"});
  CheckSetupPassword();
  EXPECT_EQ(AccessLevel, ACCESS_LEVEL_ADMINISTRATOR);
}

}  // namespace
}  // namespace password_test
