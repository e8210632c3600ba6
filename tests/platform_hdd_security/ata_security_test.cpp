// The simulated drives' ATA security state machine through
// HDD_SECURITY_PROTOCOL: passwords, locking at power-on, the freeze lock, the
// attempt counter and the master password capability.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "platform/devices/hdd_security/ata_security.h"

namespace {

using host::AtaSecurityDrive;

// The protocol takes a password as a fixed-size byte block, so the text is copied to the front and
// the remaining bytes stay zero.
struct Buffer {
  UINT8 bytes[HDD_PASSWORD_BUFFER] = {};
  // Text longer than HDD_PASSWORD_CHARS is cut there, so the copy length does not depend on the
  // caller's string alone.
  explicit Buffer(const std::string &text) { std::memcpy(bytes, text.data(), std::min(text.size(), HDD_PASSWORD_CHARS)); }
};

// The first six go through the protocol and return a status. kFreeze and kPowerOn act on the
// simulated drive itself, as firmware and the power supply would.
enum class Op { kUnlockUser, kUnlockMaster, kSetUser, kSetMaster, kDisableUser, kDisableMaster, kFreeze, kPowerOn };

struct Step {
  Op op;
  std::string password;
  // For kFreeze and kPowerOn this has to be EFI_SUCCESS, because the test leaves its result at
  // that starting value for them.
  EFI_STATUS status;
};

struct DriveCase {
  // Used as the gtest parameter name, so it must be unique in the table and hold only letters,
  // digits and underscores.
  const char *name;
  // True lets the master password unlock the drive. False is the maximum capability, where only
  // the user password unlocks it and a correct master password is denied.
  bool master_high;
  std::string user;  // empty: no user password
  std::vector<Step> steps;
  UINT16 status;     // GetSecurityStatus after the steps
};
// gtest finds this by argument-dependent lookup and prints the case name in failures instead of
// the raw bytes of the struct.
void PrintTo(const DriveCase &c, std::ostream *os) { *os << c.name; }

// Short names keep the expected masks readable: kSup | kEn | kLock is a drive with a user password
// that nobody has unlocked since power-on.
constexpr UINT16 kSup = HDD_SECURITY_SUPPORTED, kEn = HDD_SECURITY_ENABLED, kLock = HDD_SECURITY_LOCKED, kFrz = HDD_SECURITY_FROZEN,
                 kExp = HDD_SECURITY_COUNT_EXPIRED;

// Each case starts just after a power-on with the master password "MASTER". User and master
// failures share one attempt counter: in FiveWrongTriesExpireTheCounter the third miss is a master
// try, the fifth sets kExp, and then even the right password is denied until the next power-on.
// Freezing a locked drive has no effect, so that case ends without kFrz.
const DriveCase kDrives[] = {
    {"NoPasswordIsNotLocked", true, "", {}, kSup},
    {"UserPasswordLocksAtPowerOn", true, "DISK", {}, kSup | kEn | kLock},
    {"UserPasswordUnlocks", true, "DISK", {{Op::kUnlockUser, "DISK", EFI_SUCCESS}}, kSup | kEn},
    {"WrongUserPasswordKeepsItLocked", true, "DISK", {{Op::kUnlockUser, "disk", EFI_ACCESS_DENIED}}, kSup | kEn | kLock},
    {"MasterUnlocksWithHighCapability", true, "DISK", {{Op::kUnlockMaster, "MASTER", EFI_SUCCESS}}, kSup | kEn},
    {"MasterDoesNotUnlockWithMaximumCapability", false, "DISK", {{Op::kUnlockMaster, "MASTER", EFI_ACCESS_DENIED}}, kSup | kEn | kLock},
    {"FiveWrongTriesExpireTheCounter",
     true,
     "DISK",
     {{Op::kUnlockUser, "A", EFI_ACCESS_DENIED},
      {Op::kUnlockUser, "B", EFI_ACCESS_DENIED},
      {Op::kUnlockMaster, "C", EFI_ACCESS_DENIED},
      {Op::kUnlockUser, "D", EFI_ACCESS_DENIED},
      {Op::kUnlockUser, "E", EFI_ACCESS_DENIED},
      {Op::kUnlockUser, "DISK", EFI_ACCESS_DENIED}},
     kSup | kEn | kLock | kExp},
    {"FourWrongTriesThenTheRightOne",
     true,
     "DISK",
     {{Op::kUnlockUser, "A", EFI_ACCESS_DENIED},
      {Op::kUnlockUser, "B", EFI_ACCESS_DENIED},
      {Op::kUnlockUser, "C", EFI_ACCESS_DENIED},
      {Op::kUnlockUser, "D", EFI_ACCESS_DENIED},
      {Op::kUnlockUser, "DISK", EFI_SUCCESS}},
     kSup | kEn},
    {"APowerCycleResetsTheCounter",
     true,
     "DISK",
     {{Op::kUnlockUser, "A", EFI_ACCESS_DENIED}, {Op::kUnlockUser, "B", EFI_ACCESS_DENIED}, {Op::kUnlockUser, "C", EFI_ACCESS_DENIED},
      {Op::kUnlockUser, "D", EFI_ACCESS_DENIED}, {Op::kUnlockUser, "E", EFI_ACCESS_DENIED}, {Op::kPowerOn, "", EFI_SUCCESS},
      {Op::kUnlockUser, "DISK", EFI_SUCCESS}},
     kSup | kEn},
    {"ALockedDriveCannotBeFrozenOrChanged",
     true,
     "DISK",
     {{Op::kFreeze, "", EFI_SUCCESS}, {Op::kSetUser, "NEW", EFI_ACCESS_DENIED}, {Op::kDisableUser, "DISK", EFI_ACCESS_DENIED}},
     kSup | kEn | kLock},
    {"AFrozenDriveRefusesEveryChange",
     true,
     "",
     {{Op::kFreeze, "", EFI_SUCCESS}, {Op::kSetUser, "NEW", EFI_ACCESS_DENIED}, {Op::kSetMaster, "M2", EFI_ACCESS_DENIED}},
     kSup | kFrz},
    {"SettingAUserPasswordEnablesSecurityUnlocked", true, "", {{Op::kSetUser, "NEW", EFI_SUCCESS}}, kSup | kEn},
    {"TheNewPasswordLocksAtTheNextPowerOn",
     true,
     "",
     {{Op::kSetUser, "NEW", EFI_SUCCESS}, {Op::kPowerOn, "", EFI_SUCCESS}, {Op::kUnlockUser, "OLD", EFI_ACCESS_DENIED}},
     kSup | kEn | kLock},
    {"DisableWithTheUserPassword",
     true,
     "DISK",
     {{Op::kUnlockUser, "DISK", EFI_SUCCESS}, {Op::kDisableUser, "DISK", EFI_SUCCESS}, {Op::kPowerOn, "", EFI_SUCCESS}},
     kSup},
    {"DisableWithTheMasterPassword",
     true,
     "DISK",
     {{Op::kUnlockMaster, "MASTER", EFI_SUCCESS}, {Op::kDisableMaster, "MASTER", EFI_SUCCESS}},
     kSup},
    {"DisableWithAWrongPasswordKeepsIt",
     true,
     "DISK",
     {{Op::kUnlockUser, "DISK", EFI_SUCCESS}, {Op::kDisableUser, "NOPE", EFI_ACCESS_DENIED}},
     kSup | kEn},
    {"ANewMasterPasswordReplacesTheFactoryOne",
     true,
     "DISK",
     {{Op::kUnlockUser, "DISK", EFI_SUCCESS}, {Op::kSetMaster, "BOSS", EFI_SUCCESS}, {Op::kPowerOn, "", EFI_SUCCESS},
      {Op::kUnlockMaster, "MASTER", EFI_ACCESS_DENIED}, {Op::kUnlockMaster, "BOSS", EFI_SUCCESS}},
     kSup | kEn},
};

// No shared state lives in the fixture; each case builds its own drive, so passwords and counters
// cannot leak between cases.
class Drive : public ::testing::TestWithParam<DriveCase> {};

TEST_P(Drive, FollowsTheAtaSecurityStates) {
  const DriveCase &c = GetParam();
  AtaSecurityDrive drive("MASTER", c.master_high);
  // The password has to be set before PowerOn, since the drive locks only at power-on. Set
  // afterwards, it would leave security enabled but the drive unlocked, as
  // SettingAUserPasswordEnablesSecurityUnlocked shows.
  if (!c.user.empty()) drive.SetUserPassword(c.user);
  drive.PowerOn();
  HDD_SECURITY_PROTOCOL *p = drive.Protocol();
  int n = 0;
  for (const Step &s : c.steps) {
    Buffer b(s.password);
    EFI_STATUS got = EFI_SUCCESS;
    switch (s.op) {
      // The flag after the protocol pointer chooses the password: FALSE for user, TRUE for master.
      case Op::kUnlockUser: got = p->Unlock(p, FALSE, b.bytes); break;
      case Op::kUnlockMaster: got = p->Unlock(p, TRUE, b.bytes); break;
      case Op::kSetUser: got = p->SetPassword(p, FALSE, b.bytes, 0); break;
      case Op::kSetMaster: got = p->SetPassword(p, TRUE, b.bytes, 0); break;
      case Op::kDisableUser: got = p->DisablePassword(p, FALSE, b.bytes); break;
      case Op::kDisableMaster: got = p->DisablePassword(p, TRUE, b.bytes); break;
      // Freezing reports nothing here, so its effect shows in the steps after it and in the final
      // status.
      case Op::kFreeze: drive.FreezeLock(); break;
      case Op::kPowerOn: drive.PowerOn(); break;
    }
    // A mismatch does not stop the case. The later steps still run, and the zero-based step number
    // tells which one differed.
    EXPECT_EQ(got, s.status) << "step " << n;
    ++n;
  }
  UINT16 status = 0;
  ASSERT_EQ(p->GetSecurityStatus(p, &status), EFI_SUCCESS);
  // The whole word is compared, so an unexpected extra bit fails the case just as a missing one
  // does.
  EXPECT_EQ(status, c.status);
}

std::string DriveName(const ::testing::TestParamInfo<DriveCase> &Info) { return Info.param.name; }
// The name function replaces gtest's running index, so a case can be picked by filter as
// Cases/Drive.FollowsTheAtaSecurityStates/UserPasswordUnlocks.
INSTANTIATE_TEST_SUITE_P(Cases, Drive, ::testing::ValuesIn(kDrives), DriveName);

TEST(DriveFlags, TheMasterCapabilityIsReportedAndAnUnsupportedDriveRefusesAll) {
  // The two drives differ in the capability flag alone, so the difference in
  // HDD_PASSWORD_MASTER_USABLE can come only from it.
  AtaSecurityDrive high("M", true), maximum("M", false);
  UINT32 flags = 0;
  ASSERT_EQ(high.Protocol()->GetPasswordFlags(high.Protocol(), &flags), EFI_SUCCESS);
  EXPECT_EQ(flags & HDD_PASSWORD_MASTER_USABLE, HDD_PASSWORD_MASTER_USABLE);
  ASSERT_EQ(maximum.Protocol()->GetPasswordFlags(maximum.Protocol(), &flags), EFI_SUCCESS);
  EXPECT_EQ(flags & HDD_PASSWORD_MASTER_USABLE, 0u);
  AtaSecurityDrive none;
  none.SetSupported(false);
  Buffer b("X");
  // A nonzero start value proves that the call really writes the 0 expected below.
  UINT16 status = 0xFFFF;
  // The status query succeeds even without the security feature and reports no bits, whereas a
  // change is refused as unsupported.
  ASSERT_EQ(none.Protocol()->GetSecurityStatus(none.Protocol(), &status), EFI_SUCCESS);
  EXPECT_EQ(status, 0u);
  EXPECT_EQ(none.Protocol()->SetPassword(none.Protocol(), FALSE, b.bytes, 0), EFI_UNSUPPORTED);
  // The "no prompt needed" query is the board's answer for every drive.
  EXPECT_NE(high.Protocol()->PromptNotNeeded(), EFI_SUCCESS);
  // This setting is static and so shared by all drives in the process. It is put back to false
  // below, and no ASSERT stands in between that could return early and leave it set for later
  // tests.
  AtaSecurityDrive::SetPromptNotNeeded(true);
  EXPECT_EQ(high.Protocol()->PromptNotNeeded(), EFI_SUCCESS);
  AtaSecurityDrive::SetPromptNotNeeded(false);
}

}  // namespace
