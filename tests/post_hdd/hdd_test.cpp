// Hard-disk security at post with simulated ATA drives: the drive list, the
// unlock prompts with the user and master passwords, the expired attempt
// counter, IDESecDev, and setting and clearing drive passwords.
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/devices/hdd_security/ata_security.h"
#include "platform/devices/storage_controller/storage_controller.h"
#include "engine/forms/ifr_access.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "post/services/hdd_security.h"
#include "uefi/ifr.h"
#include "post/services/post_keys.h"
#include "tests/post_keys/post_fixture.h"
#include "uefi/device_path.h"
#include "uefi/protocols/disk_info.h"
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "support/pool.h"

namespace {

using host::AtaSecurityDrive;

// A device path with a PCI node, as a drive behind a SATA controller has.
const uint8_t kDrivePath[] = {0x01, 0x01, 0x06, 0x00, 0x00, 0x1F, 0x7F, 0xFF, 0x04, 0x00};

class Hdd : public post_test::PostTest {
 protected:
  void SetUp() override {
    PostTest::SetUp();
    StopPostKeyTimer();
  }

  AtaSecurityDrive &AddDrive(const std::string &user, bool master_high = true, const char *model = "SIMDISK 2000") {
    drives.push_back(std::make_unique<AtaSecurityDrive>("MASTER", master_high));
    AtaSecurityDrive &d = *drives.back();
    models.push_back(std::string(model) + std::string(40 - std::strlen(model), ' '));
    d.Protocol()->DeviceRecord = models.back().data();
    if (!user.empty()) d.SetUserPassword(user);
    d.PowerOn();
    EFI_HANDLE handle = nullptr;
    EXPECT_EQ(d.Install(machine->BootServices(), &handle), EFI_SUCCESS);
    EXPECT_EQ(machine->BootServices()->InstallProtocolInterface(&handle, const_cast<EFI_GUID *>(&EFI_DEVICE_PATH_PROTOCOL_GUID),
                                                                EFI_NATIVE_INTERFACE, const_cast<uint8_t *>(kDrivePath)),
              EFI_SUCCESS);
    return d;
  }


  std::vector<uint8_t> SecurityRecord() {
    auto v = Read(u"IDESecDev", IDE_SECURITY_CONFIG_GUID);
    return v ? *v : std::vector<uint8_t>{};
  }

  std::vector<std::unique_ptr<AtaSecurityDrive>> drives;
  std::vector<std::string> models;
};

TEST_F(Hdd, ALockedDriveIsUnlockedByItsUserPassword) {
  AtaSecurityDrive &d = AddDrive("DISK");
  TypeLines({u"disk\r"});
  UnlockHddsAtPost();
  EXPECT_FALSE(d.Locked());
  ASSERT_EQ(HddDriveCount, 1u);
  EXPECT_EQ(HddDrives[0].Locked, 0);
  EXPECT_EQ(HddDrives[0].MasterUnlocked, 0);
  EXPECT_EQ(HddDrives[0].Prompted, 1);
  std::vector<uint8_t> record = SecurityRecord();
  ASSERT_EQ(record.size(), IDE_SECURITY_CONFIG_SIZE);
  EXPECT_EQ(record[0], 1);
  // The record carries no password.
  EXPECT_EQ(std::vector<uint8_t>(record.begin() + 2, record.end()), std::vector<uint8_t>(IDE_SECURITY_CONFIG_SIZE - 2, 0));
  // A drive is asked once per boot.
  UnlockHddsAtPost();
  EXPECT_EQ(keyboard->Scheduled(), 0u);
}

TEST_F(Hdd, EscAtTheUserPromptGivesTheMasterPassword) {
  AtaSecurityDrive &d = AddDrive("DISK");
  TypeLines({u"\x1b", u"nope\r", u"\r", u"master\r"});
  UnlockHddsAtPost();
  EXPECT_FALSE(d.Locked());
  EXPECT_EQ(HddDrives[0].MasterUnlocked, 1);
  EXPECT_EQ(ScreenCount(u"Enter Master password:"), 1u);
  EXPECT_EQ(keyboard->Scheduled(), 0u);
}

TEST_F(Hdd, ThreeWrongUserAndTwoWrongMasterPasswordsLeaveItLocked) {
  AtaSecurityDrive &d = AddDrive("DISK");
  TypeLines({u"a\r", u"\r", u"b\r", u"\r", u"c\r", u"\r", u"d\r", u"\r", u"e\r", u"\r"});
  UnlockHddsAtPost();
  EXPECT_TRUE(d.Locked());
  EXPECT_EQ(d.FailedAttempts(), 5u);
  EXPECT_EQ(HddDrives[0].Locked, 1);
  EXPECT_EQ(keyboard->Scheduled(), 0u);
  // The boot goes on: the record is written all the same.
  EXPECT_EQ(SecurityRecord().size(), IDE_SECURITY_CONFIG_SIZE);
}

TEST_F(Hdd, AnExpiredAttemptCounterShowsThePowerOffMessageAndTakesNoInput) {
  AtaSecurityDrive &d = AddDrive("DISK");
  UINT8 wrong[HDD_PASSWORD_BUFFER] = {'X'};
  for (int i = 0; i < 5; ++i) d.Protocol()->Unlock(d.Protocol(), FALSE, wrong);
  TypeLines({u"\r"});
  UnlockHddsAtPost();
  EXPECT_TRUE(d.Locked());
  EXPECT_EQ(keyboard->Scheduled(), 0u);
}

TEST_F(Hdd, WithoutMasterCapabilityEscEndsThePrompt) {
  AtaSecurityDrive &d = AddDrive("DISK", false);
  TypeLines({u"\x1b"});
  UnlockHddsAtPost();
  EXPECT_TRUE(d.Locked());
  EXPECT_EQ(keyboard->Scheduled(), 0u);
}

TEST_F(Hdd, TheRecordShowsAFrozenDrive) {
  AtaSecurityDrive &d = AddDrive("");
  d.FreezeLock();
  ASSERT_EQ(ListHddSecurityDrives(), 1u);
  UINT8 record[IDE_SECURITY_CONFIG_SIZE] = {};
  FillHddSecurityRecord(record, 0);
  EXPECT_EQ(record[2], 1);  // supported
  EXPECT_EQ(record[4], 0);  // not enabled
  EXPECT_EQ(record[6], 0);  // not locked
  EXPECT_EQ(record[8], 1);  // frozen
  EXPECT_EQ(record[12], 1); // the master password may be used
  // A frozen drive takes no new password.
  EXPECT_FALSE(SetOrClearHddPassword(0, u"new", TRUE));
}

TEST_F(Hdd, ClearingTheUserPasswordUsesTheOneThatUnlockedTheDrive) {
  AtaSecurityDrive &d = AddDrive("DISK");
  TypeLines({u"disk\r"});
  UnlockHddsAtPost();
  ASSERT_FALSE(d.Locked());
  EXPECT_TRUE(SetOrClearHddPassword(0, u"", TRUE));
  EXPECT_FALSE(d.HasUserPassword());
  EXPECT_TRUE(SetOrClearHddPassword(0, u"again", TRUE));
  d.PowerOn();
  UINT8 upper[HDD_PASSWORD_BUFFER] = {'A', 'G', 'A', 'I', 'N'};
  EXPECT_EQ(d.Protocol()->Unlock(d.Protocol(), FALSE, upper), EFI_SUCCESS);
  TypeLines({u"\r"});  // the box that tells there is no such drive
  EXPECT_FALSE(SetOrClearHddPassword(3, u"x", TRUE));
}

// No drive at the index: the message box says so and waits for its key.
TEST_F(Hdd, ADriveThatIsNotThereTakesNoPasswordAndSaysSo) {
  AddDrive("");
  ASSERT_EQ(ListHddSecurityDrives(), 1u);
  TypeLines({u"\r"});
  EXPECT_FALSE(SetOrClearHddPassword(1, u"fresh", TRUE));
  std::u16string written;
  for (const host::TextOutputCall &c : machine->text_output()->Calls())
    if (c.kind == host::TextOutputCall::kOutputString) written += c.text;
  EXPECT_NE(written.find(u"Setting password is not supported"), std::u16string::npos);  // the box wraps its text
  EXPECT_EQ(keyboard->Scheduled(), 0u);
}

// The password that unlocked a drive at post stays only until the boot:
// ReadyToBoot and ExitBootServices each wipe it.
TEST_F(Hdd, TheUnlockPasswordLeavesMemoryAtTheBoot) {
  AddDrive("DISK");
  TypeLines({u"disk\r"});
  WatchHddSecurity();
  ASSERT_EQ(HddDriveCount, 1u);
  const UINT8 disk[HDD_PASSWORD_BUFFER] = {'D', 'I', 'S', 'K'};
  const UINT8 zero[HDD_PASSWORD_BUFFER] = {};
  for (const EFI_GUID &group : {EFI_EVENT_GROUP_READY_TO_BOOT, EFI_EVENT_GROUP_EXIT_BOOT_SERVICES}) {
    ASSERT_EQ(UnlockHddWithPassword(u"disk", GetHddSecurityDrive(0), TRUE), EFI_SUCCESS);
    ASSERT_EQ(std::memcmp(HddDrives[0].Password, disk, sizeof(disk)), 0);
    machine->platform().events().SignalGroup(group);
    EXPECT_EQ(std::memcmp(HddDrives[0].Password, zero, sizeof(zero)), 0);
  }
}

// Offset 16 of the record: the master-password flag again, when the board's
// SIBoardItemControl (29 bytes) has byte 21 set.
TEST_F(Hdd, TheBoardFlagOfTheRecordFollowsSiBoardItemControl) {
  AddDrive("");
  ASSERT_EQ(ListHddSecurityDrives(), 1u);
  const EFI_GUID board = {0x0024fd50, 0x3bc1, 0x436c, {0xbd, 0xdd, 0x2c, 0x92, 0x51, 0x5c, 0x12, 0x85}};
  const struct {
    const char *name;
    size_t size;
    uint8_t byte21;
    uint8_t flag;
  } cases[] = {{"no variable", 0, 0, 0}, {"byte 21 clear", 29, 0, 0}, {"byte 21 set", 29, 1, 1}, {"byte 21 other", 29, 2, 0},
               {"a variable of another size", 30, 1, 0}};
  for (const auto &c : cases) {
    if (c.size != 0) {
      std::vector<uint8_t> control(c.size, 0);
      control[21] = c.byte21;
      Plant(u"SIBoardItemControl", board, 3, control);
    }
    UINT8 record[IDE_SECURITY_CONFIG_SIZE] = {};
    FillHddSecurityRecord(record, 0);
    EXPECT_EQ(record[12], 1) << c.name;  // the master password may be used
    EXPECT_EQ(record[16], c.flag) << c.name;
    EXPECT_EQ(record[17], 0) << c.name;
  }
}

// The drive notification: IDESecDev of the wrong size is rebuilt whole, and a
// board with no locked drive asks nothing.
TEST_F(Hdd, TheNotificationRebuildsAnIdeSecDevOfTheWrongSize) {
  AddDrive("");
  for (size_t size : {10u, 200u}) {
    Plant(u"IDESecDev", IDE_SECURITY_CONFIG_GUID, EFI_VARIABLE_BOOTSERVICE_ACCESS, std::vector<uint8_t>(size, 0xAB));
    WatchHddSecurity();
    std::vector<uint8_t> record = SecurityRecord();
    ASSERT_EQ(record.size(), IDE_SECURITY_CONFIG_SIZE) << size;
    EXPECT_EQ(record[0], 1);
    EXPECT_EQ(record[5], 0);
  }
}

TEST_F(Hdd, TheSkipQueryOfAnyDriveSkipsThePrompts) {
  AtaSecurityDrive &d = AddDrive("DISK");
  AtaSecurityDrive::SetPromptNotNeeded(true);
  CheckHddSecuritySkip();
  AtaSecurityDrive::SetPromptNotNeeded(false);
  EXPECT_EQ(HddPromptSkip, 1);
  UnlockHddsAtPost();
  EXPECT_TRUE(d.Locked());
}

}  // namespace

// The hard-disk password page's members over engine variable 6.
class HddPage : public Hdd {
 protected:
  // Setup starts after post: the working cache holds what post left.
  void EnterSetupCache() {
    ASSERT_GT(GetVariableCount(), VAR_INDEX_HDD_SECURITY);
    // The test board's variable 6 has its own vendor: give it the record.
    VARIABLE_RECORD *v = GetVariableRecord(VAR_INDEX_HDD_SECURITY);
    Plant(std::u16string(reinterpret_cast<const char16_t *>(v->Name)), v->VendorGuid, EFI_VARIABLE_BOOTSERVICE_ACCESS,
          std::vector<uint8_t>(IDE_SECURITY_CONFIG_SIZE, 0));
    FreeVariableCache();
    ASSERT_EQ(BuildVariableCache(&gVariableCache, nullptr), EFI_SUCCESS);
    ASSERT_GT(GetVariableCount(), VAR_INDEX_HDD_SECURITY);
  }
  void TearDown() override {
    for (const std::vector<uint8_t> &op : opcodes_) UnregisterIfrRegion(op.data());
    FreeVariableCache();
    Hdd::TearDown();
  }
  // A password question of variable 6 at Offset, laid out as the parser
  // keeps it: the opcode in a buffer, its address in the record.
  CONTROL_RECORD PasswordControl(UINT16 offset) {
    std::vector<uint8_t> &bytes = opcodes_.emplace_back(sizeof(EFI_IFR_PASSWORD), 0);
    auto *op = reinterpret_cast<EFI_IFR_PASSWORD *>(bytes.data());
    op->Header.OpCode = EFI_IFR_PASSWORD_OP;
    op->Header.Length = sizeof(EFI_IFR_PASSWORD);
    op->Question.VarStoreInfo.VarOffset = offset;
    EXPECT_EQ(RegisterIfrRegion(bytes.data(), bytes.size(), nullptr), EFI_SUCCESS);
    CONTROL_RECORD c = {};
    c.VariableIndex = VAR_INDEX_HDD_SECURITY;
    c.Opcode = reinterpret_cast<UINTN>(bytes.data());
    return c;
  }
  std::deque<std::vector<uint8_t>> opcodes_;
};

TEST_F(HddPage, TheDriveChecksItsOwnPasswordQuestions) {
  AtaSecurityDrive &d = AddDrive("DISK");
  TypeLines({u"disk\r"});
  UnlockHddsAtPost();
  ASSERT_FALSE(d.Locked());
  ASSERT_NO_FATAL_FAILURE(EnterSetupCache());
  CONTROL_RECORD user = PasswordControl(IDE_SECURITY_USER_PASSWORD_OFFSET);
  CONTROL_RECORD master = PasswordControl(IDE_SECURITY_MASTER_PASSWORD_OFFSET);
  const UINT8 *userOp = reinterpret_cast<const UINT8 *>(static_cast<UINTN>(user.Opcode));
  // The page's variable before it is filled: security looks disabled.
  EXPECT_EQ(VerifyHddPassword(userOp, u"disk", FALSE), EFI_UNSUPPORTED);
  RefreshHddSecurityPage();
  UINT16 enabled = 0;
  ASSERT_EQ(ReadCachedValue(VAR_INDEX_HDD_SECURITY, 4, 2, &enabled, 0), EFI_SUCCESS);
  EXPECT_EQ(enabled, 1);
  EXPECT_EQ(VerifyHddPassword(userOp, u"disk", FALSE), EFI_SUCCESS);
  EXPECT_EQ(VerifyHddPassword(userOp, u"disk", TRUE), EFI_SUCCESS);
  EXPECT_EQ(VerifyHddPassword(userOp, u"wrong", TRUE), EFI_UNSUPPORTED);
  // A new user password through the page's member reaches the drive.
  EXPECT_EQ(SetHddPassword(&user, u"fresh"), EFI_SUCCESS);
  d.PowerOn();
  UINT8 fresh[HDD_PASSWORD_BUFFER] = {'F', 'R', 'E', 'S', 'H'};
  EXPECT_EQ(d.Protocol()->Unlock(d.Protocol(), FALSE, fresh), EFI_SUCCESS);
  // A control of another variable is not the page's; a frozen drive's
  // refusal is reported, not taken for success.
  CONTROL_RECORD other = user;
  other.VariableIndex = VAR_INDEX_ENGINE_SETUP;
  EXPECT_EQ(SetHddPassword(&other, u"x"), EFI_UNSUPPORTED);
  d.FreezeLock();
  EXPECT_EQ(SetHddPassword(&master, u"x"), EFI_DEVICE_ERROR);
}

TEST_F(HddPage, IdeSecDevIsRefilledForADrive) {
  AddDrive("");
  ASSERT_EQ(ListHddSecurityDrives(), 1u);
  Plant(u"IDESecDev", IDE_SECURITY_CONFIG_GUID, EFI_VARIABLE_BOOTSERVICE_ACCESS, std::vector<uint8_t>(IDE_SECURITY_CONFIG_SIZE, 0));
  EXPECT_EQ(UpdateHddSecurityVariable(0), HddDrives[0].PromptToken);
  std::vector<uint8_t> record = SecurityRecord();
  ASSERT_EQ(record.size(), IDE_SECURITY_CONFIG_SIZE);
  EXPECT_EQ(record[2], 1);  // supported
  EXPECT_EQ(UpdateHddSecurityVariable(5), 0);
  // A record too short for its fields is left as it is.
  Plant(u"IDESecDev", IDE_SECURITY_CONFIG_GUID, EFI_VARIABLE_BOOTSERVICE_ACCESS, std::vector<uint8_t>(4, 0));
  EXPECT_EQ(UpdateHddSecurityVariable(0), HddDrives[0].PromptToken);
  EXPECT_EQ(SecurityRecord(), std::vector<uint8_t>(4, 0));
}

// Prompt names by bus type: an AHCI drive by its model, an IDE-mode drive by
// its channel from Disk Info ("P" channel ":" model) once one gave it, and
// other drives by "HDD", their position and the model. An IDE-mode drive
// without Disk Info gets no record.
struct FakeDiskInfo {
  EFI_DISK_INFO_PROTOCOL proto{};
  UINT32 channel = 0;
};
EFI_STATUS EFIAPI FakeWhichIde(EFI_DISK_INFO_PROTOCOL *This, UINT32 *Channel, UINT32 *Device) {
  *Channel = reinterpret_cast<FakeDiskInfo *>(This)->channel;
  *Device = 0;
  return EFI_SUCCESS;
}

class HddNames : public Hdd {
 protected:
  void Add(uint32_t bus, const char *model, FakeDiskInfo *info) {
    owned.push_back(std::make_unique<AtaSecurityDrive>("MASTER", true, bus));
    AtaSecurityDrive &d = *owned.back();
    models.push_back(std::string(model) + std::string(40 - std::strlen(model), ' '));
    d.Protocol()->DeviceRecord = models.back().data();
    d.PowerOn();
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(d.Install(machine->BootServices(), &handle), EFI_SUCCESS);
    ASSERT_EQ(machine->BootServices()->InstallProtocolInterface(&handle, const_cast<EFI_GUID *>(&EFI_DEVICE_PATH_PROTOCOL_GUID),
                                                                EFI_NATIVE_INTERFACE, const_cast<uint8_t *>(kDrivePath)),
              EFI_SUCCESS);
    if (info != nullptr) {
      info->proto.WhichIde = FakeWhichIde;
      ASSERT_EQ(machine->BootServices()->InstallProtocolInterface(&handle, const_cast<EFI_GUID *>(&EFI_DISK_INFO_PROTOCOL_GUID),
                                                                  EFI_NATIVE_INTERFACE, &info->proto),
                EFI_SUCCESS);
    }
  }
  std::u16string Prompt(UINTN i) {
    CHAR16 *text = GetHiiString(EngineHiiHandle, HddDrives[i].PromptToken, nullptr);
    std::u16string out = text == nullptr ? u"(none)" : std::u16string(reinterpret_cast<char16_t *>(text));
    FreeAndClear(&text);
    return out;
  }
  void TearDown() override {
    HddIdeModeNames = 0;
    Hdd::TearDown();
  }
  std::vector<std::unique_ptr<AtaSecurityDrive>> owned;
  FakeDiskInfo channel1, channel3;
};

TEST_F(HddNames, IdeModeDrivesAreNamedByTheirChannel) {
  Add(3, "OTHER DISK", nullptr);
  EXPECT_EQ(ListHddSecurityDrives(), 1u);
  EXPECT_EQ(HddIdeModeNames, 0);
  EXPECT_EQ(Prompt(0), u"HDD0:OTHER DISK");

  channel1.channel = 1;
  Add(HDD_BUS_IDE, "IDE DISK ONE", &channel1);
  Add(HDD_BUS_IDE, "NO DISK INFO", nullptr);
  Add(HDD_BUS_AHCI, "AHCI DISK", nullptr);
  channel3.channel = 3;
  Add(HDD_BUS_IDE, "IDE DISK THREE", &channel3);
  ASSERT_EQ(ListHddSecurityDrives(), 4u) << "the IDE drive without Disk Info has no record";
  EXPECT_EQ(HddIdeModeNames, 1);
  std::vector<std::u16string> prompts;
  for (UINTN i = 0; i < HddDriveCount; ++i) prompts.push_back(Prompt(i));
  // The first drive keeps the record (and name) it had.
  EXPECT_EQ(prompts, (std::vector<std::u16string>{u"HDD0:OTHER DISK", u"P1:IDE DISK ONE", u"AHCI DISK", u"P3:IDE DISK THREE"}));
}

// The host's own IDE-mode controller: its Disk Info gives the drive's channel.
TEST_F(HddNames, TheHostControllerInIdeModeGivesTheChannel) {
  host::DriveOptions o;
  o.kind = host::DriveKind::Sata;
  o.port = 2;
  o.blocks = 4096;
  host::Drive drive(machine->platform(), o);
  host::DriveIdentity identity;
  identity.model = "IDE MODE DISK";
  identity.pci_id = 0x43B51022;
  identity.channel = 2;
  identity.ide_mode = true;
  host::StorageController controller(machine->platform(), drive, host::DriveKind::Sata, identity);
  AtaSecurityDrive security("MASTER", true, HDD_BUS_IDE);
  std::string model = identity.model + std::string(40 - identity.model.size(), ' ');
  security.Protocol()->DeviceRecord = model.data();
  EFI_HANDLE handle = drive.DiskHandle();
  ASSERT_EQ(security.Install(machine->BootServices(), &handle), EFI_SUCCESS);
  ASSERT_EQ(ListHddSecurityDrives(), 1u);
  EXPECT_EQ(Prompt(0), u"P2:IDE MODE DISK");
  EXPECT_EQ(HddDrives[0].Controller, drive.DiskHandle());
  (void)machine->BootServices()->UninstallProtocolInterface(handle, const_cast<EFI_GUID *>(&HDD_SECURITY_PROTOCOL_GUID), security.Protocol());
  ListHddSecurityDrives();
}
