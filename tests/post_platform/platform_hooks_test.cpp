// The CSM policy at save, the faults the handlers guard against (a short
// "Setup", a revision-0 RSDP, a directory name that fills its field, a form
// package too short for its FORM_SET tokens) and the setup services' members.
#include <cstring>

#include "driver/hook_handlers.h"
#include "engine/forms/page_model.h"
#include "engine/forms/save_changes.h"
#include "engine/session/setup_data_init.h"
#include "engine/store/setup_data.h"
#include "engine/strings/engine_strings.h"
#include "interfaces/driver/post_manager.h"
#include "post/services/post_manager.h"
#include "support/base_lib.h"
#include "tests/post_platform/platform_fixture.h"

namespace platform_test {
namespace {

// ---- CSM policy at save ----

struct CsmCase {
  const char *name;
  // Planted before the driver starts, so this is the state the policy remembers for the whole
  // stay.
  uint8_t at_setup;  // byte 427 in NVRAM when setup starts
  // Written into the working cache after setup has started, as a user's change would be. 0 leaves
  // the decision to the policy.
  uint8_t choice;    // byte 426 at the save
  bool secure_boot;
  bool force_csm;
  uint8_t state;     // byte 427 saved
  bool defaults;     // bytes 432-436 set to 0, 5, 5, 2, 5
  // Expected only when the CSM was off at the start of setup and is on at the save.
  bool orders_deleted;
};
void PrintTo(const CsmCase &c, std::ostream *os) { *os << c.name; }

// With choice 0 the state is worked out: secure boot turns the CSM off unless the force variable
// is there, and the five default bytes are rewritten. With any other choice in the table the state
// becomes that choice and the default bytes stay as they were.
const CsmCase kCsmCases[] = {
    {"AutomaticWithSecureBootTurnsTheCsmOff", CSM_ON, 0, true, false, CSM_OFF, true, false},
    {"AutomaticWithoutSecureBootKeepsItOn", CSM_ON, 0, false, false, CSM_ON, true, false},
    {"ForceCsmEnableWinsOverSecureBoot", CSM_ON, 0, true, true, CSM_ON, true, false},
    {"AChoiceIsTakenAsItStands", CSM_ON, CSM_OFF, false, true, CSM_OFF, false, false},
    {"OffAtSetupAndOnAtTheSaveDeletesTheDefaultOrders", CSM_OFF, CSM_ON, false, false, CSM_ON, false, true},
    {"OffAtSetupAndOffAtTheSaveKeepsThem", CSM_OFF, CSM_OFF, false, false, CSM_OFF, false, false},
};

class CsmPolicy : public PlatformTest, public ::testing::WithParamInterface<CsmCase> {};

TEST_P(CsmPolicy, IsAppliedToTheSavedSetup) {
  const CsmCase &c = GetParam();
  // The 9 sits in the second of the five default bytes. It is neither the 5 that the policy writes
  // there nor the 0 of an untouched buffer, so the check can tell rewritten from kept.
  Plant(u"Setup", BOARD_SETUP_GUID, SetupBytes({{SETUP_CSM_STATE_BYTE, c.at_setup}, {SETUP_CSM_DEFAULTS_BYTE + 1, 9}}));
  Plant(u"SecureBootSetup", SECURE_BOOT_SETUP_GUID, {static_cast<uint8_t>(c.secure_boot ? 1 : 0)});
  if (c.force_csm) Plant(u"ForceCsmEnable", BOARD_SETUP_GUID, {1});
  Plant(u"VgaNotFoundFlag", BOARD_SETUP_GUID, {1});
  // Both orders are planted in every case, so that the cases that must keep them are tested as
  // well.
  Plant(u"DefaultBootOrder", DEFAULT_BOOT_ORDER_GUID, {1, 0});
  Plant(u"DefaultLegacyDevOrder", DEFAULT_LEGACY_DEV_ORDER_GUID, {2, 0});
  // The deletions must pass a firmware's attribute rule as well.
  store().RefuseNonVolatileWithoutBootAccess(true);
  // Has to follow the planting, because the working cache is built from the variables here.
  StartBoard();
  // Remembers the CSM state of this moment and deletes the VGA flag. The choice is changed after
  // it, so that state at setup and choice at save can differ.
  RunAfterSetupStartHook();
  EXPECT_FALSE(Read(u"VgaNotFoundFlag", BOARD_SETUP_GUID).has_value());
  static_cast<uint8_t *>(gVariableCache[0].Buffer)[SETUP_CSM_CHOICE_BYTE] = c.choice;
  ASSERT_EQ(SaveChangesQuiet(), EFI_SUCCESS);

  const std::optional<Bytes> saved = Read(u"Setup", BOARD_SETUP_GUID);
  ASSERT_TRUE(saved.has_value());
  ASSERT_EQ(saved->size(), BOARD_SETUP_SIZE);
  EXPECT_EQ((*saved)[SETUP_CSM_STATE_BYTE], c.state);
  // Five bytes from 432 on: 0, 5, 5, 2, 5 where the policy rewrote them, or 0, 9, 0, 0, 0 as
  // planted.
  const Bytes defaults(saved->begin() + SETUP_CSM_DEFAULTS_BYTE, saved->begin() + SETUP_CSM_DEFAULTS_BYTE + 5);
  EXPECT_EQ(defaults, c.defaults ? (Bytes{0, 5, 5, 2, 5}) : (Bytes{0, 9, 0, 0, 0}));
  EXPECT_EQ(Read(u"DefaultBootOrder", DEFAULT_BOOT_ORDER_GUID).has_value(), !c.orders_deleted);
  EXPECT_EQ(Read(u"DefaultLegacyDevOrder", DEFAULT_LEGACY_DEV_ORDER_GUID).has_value(), !c.orders_deleted);

  // The policy runs once per stay: a second save leaves a changed choice alone.
  static_cast<uint8_t *>(gVariableCache[0].Buffer)[SETUP_CSM_CHOICE_BYTE] = 0;
  // With choice 0 a second run of the policy would work out the state anew and replace this 7, so
  // finding it in the saved variable proves that the policy did not run.
  static_cast<uint8_t *>(gVariableCache[0].Buffer)[SETUP_CSM_STATE_BYTE] = 7;
  ASSERT_EQ(SaveChangesQuiet(), EFI_SUCCESS);
  EXPECT_EQ((*Read(u"Setup", BOARD_SETUP_GUID))[SETUP_CSM_STATE_BYTE], 7);
}

INSTANTIATE_TEST_SUITE_P(Saves, CsmPolicy, ::testing::ValuesIn(kCsmCases),
                         [](const ::testing::TestParamInfo<CsmCase> &row) { return std::string(row.param.name); });

// ---- faults ----

TEST_F(PlatformTest, AShortSetupLeavesTheHandlersDefaults) {
  // 436 bytes: byte 427 is there, but not every byte the handlers index.
  Plant(u"Setup", BOARD_SETUP_GUID, SetupBytes({{SETUP_CSM_STATE_BYTE, CSM_OFF}}, BOARD_SETUP_INDEXED_SIZE - 1));
  StartBoard();
  // Cleared first, so that the value checked below must come from the call and not from the start.
  CsmStateAtSetup = 0;
  CsmPolicySetup();
  EXPECT_EQ(CsmStateAtSetup, CSM_ON) << "unreadable: the CSM counts as on";

  UINT8 buffer[BOARD_SETUP_SIZE];
  // A fill pattern that the variable does not hold: after the refused read it must still be there,
  // and after the accepted one the zeros at the end must have replaced it.
  std::memset(buffer, 0xEE, sizeof(buffer));
  EXPECT_FALSE(ReadBoardSetup(buffer));
  EXPECT_EQ(buffer[0], 0xEE) << "nothing was copied";
  // One byte longer than before, which is the shortest length that is accepted. The buffer still
  // has 444 bytes, so the last seven have no source in the variable.
  Plant(u"Setup", BOARD_SETUP_GUID, SetupBytes({{SETUP_CSM_STATE_BYTE, CSM_ON}}, BOARD_SETUP_INDEXED_SIZE));
  EXPECT_TRUE(ReadBoardSetup(buffer));
  EXPECT_EQ(buffer[SETUP_CSM_STATE_BYTE], CSM_ON);
  EXPECT_EQ(buffer[BOARD_SETUP_SIZE - 1], 0) << "the bytes past a 437-byte variable read as 0";
}

TEST_F(PlatformTest, AShortSetupKeepsTheLegacyRsdpCopy) {
  host::LegacyRegion region;
  host::BootTables tables;
  ASSERT_EQ(tables.InstallRsdp(bs(), 2), EFI_SUCCESS);
  ASSERT_EQ(region.Install(bs()), EFI_SUCCESS);
  // The state byte is present and says on, so the missing last byte is the one thing that can hold
  // back the clear.
  Bytes shortSetup = SetupBytes({{SETUP_CSM_STATE_BYTE, CSM_ON}}, BOARD_SETUP_INDEXED_SIZE - 1);
  Plant(u"Setup", BOARD_SETUP_GUID, shortSetup);
  StartBoard();
  CopyBootTablesToLegacyRegion();
  ClearLegacyRsdpCopy();
  ASSERT_FALSE(region.Copies().empty());
  // When "Setup" cannot be read the copy stays whole. The clear thus needs a readable state that
  // says on, although the policy takes an unreadable one for on.
  EXPECT_EQ(region.Bytes(region.Copies()[0].address, 36), tables.Rsdp());
  EXPECT_TRUE(hw().MsrWrites().empty());
}

TEST_F(PlatformTest, ARevisionZeroRsdpIsCopiedAsItsTwentyBytes) {
  host::LegacyRegion region;
  host::BootTables tables;
  // An RSDP of revision 0 ends after 20 bytes and has no length field, so the size must follow
  // from the revision.
  ASSERT_EQ(tables.InstallRsdp(bs(), 0), EFI_SUCCESS);
  ASSERT_EQ(region.Install(bs()), EFI_SUCCESS);
  Plant(u"Setup", BOARD_SETUP_GUID, SetupBytes({{SETUP_CSM_STATE_BYTE, CSM_ON}}));
  StartBoard();
  CopyBootTablesToLegacyRegion();
  ASSERT_EQ(region.Copies().size(), 2u) << "the RSDP and the marker; no SMBIOS table";
  EXPECT_EQ(region.Copies()[0].bytes, tables.Rsdp());
  // The copy takes 20 bytes, and 20 rounded up to a multiple of 16 is 32.
  EXPECT_EQ(region.Copies()[1].address, region.Copies()[0].address + 32) << "the marker follows at the next 16-byte boundary";
  EXPECT_EQ(LegacyRsdpCopySize, 20u);
  // Compares addresses: the pointer refers to the table itself, not to its copy in the region.
  EXPECT_EQ(RsdpTable, static_cast<const void *>(tables.Rsdp().data())) << "the ACPI 1.0 table when there is no 2.0 one";

  // Clearing wipes exactly the copy, not the marker behind it.
  ClearLegacyRsdpCopy();
  // Exactly 20 bytes are wiped here. The marker starts 32 bytes after the RSDP, so a clear with a
  // size fixed at 36 would cut into its first four bytes.
  EXPECT_EQ(region.Bytes(region.Copies()[0].address, 20), Bytes(20, 0));
  EXPECT_EQ(region.Bytes(region.Copies()[1].address, 5), region.Copies()[1].bytes);
}

// A revision-2 RSDP is copied by its length field, never past the 36 bytes
// of the table.
TEST_F(PlatformTest, ARevisionTwoRsdpIsCopiedAsAtMostItsThirtySixBytes) {
  host::LegacyRegion region;
  host::BootTables tables;
  // The length field claims 65536 bytes. A copy that followed it would read far past the end of
  // the table.
  ASSERT_EQ(tables.InstallRsdp(bs(), 2, 0x10000), EFI_SUCCESS);
  ASSERT_EQ(region.Install(bs()), EFI_SUCCESS);
  Plant(u"Setup", BOARD_SETUP_GUID, SetupBytes({{SETUP_CSM_STATE_BYTE, CSM_ON}}));
  StartBoard();
  CopyBootTablesToLegacyRegion();
  ASSERT_FALSE(region.Copies().empty());
  EXPECT_EQ(LegacyRsdpCopySize, 36u);
  EXPECT_EQ(region.Copies()[0].bytes, tables.Rsdp());
}

TEST_F(PlatformTest, ADirectoryNameThatFillsItsFieldStaysInside) {
  host::PlatformSetupHooks hooks;
  hooks.boot_manager_enable = 1;
  // The name takes every character of the field and leaves no room for a terminating zero, so its
  // end must come from the field's size.
  std::u16string name(VENDOR_BOOT_MANAGER_DIRECTORY_CHARS, u'D');
  hooks.boot_manager_directory.assign(name.begin(), name.end());
  ASSERT_EQ(hooks.Install(bs()), EFI_SUCCESS);
  StartBoard();
  host::HostImage image;
  image.name = "vendor boot manager";
  image.entry = [](EFI_HANDLE, EFI_SYSTEM_TABLE *) EFIAPI -> EFI_STATUS { return EFI_SUCCESS; };
  // The path holds the name at its exact length. A name read too long or cut short would lead to
  // another path, and the image would not be started.
  FixedDisk().PutImage(0, u"EFI\\" + name + u"\\Boot\\bootmgfw.efi", image);
  StartVendorBootManager();
  std::vector<std::string> started;
  for (const auto &c : machine->platform().images().StartCalls()) started.push_back(c.name);
  ASSERT_FALSE(started.empty());
  EXPECT_EQ(started.back(), "vendor boot manager");
}

TEST_F(PlatformTest, TheBootManagerIsNotStartedFromRemovableMediaOrWhenRefused) {
  host::PlatformSetupHooks hooks;
  hooks.boot_manager_enable = 1;
  hooks.boot_manager_directory = {u'V'};
  // The first call has the enable value that starts the image elsewhere, so the platform's refusal
  // alone must stop it.
  hooks.boot_manager_allowed = false;
  ASSERT_EQ(hooks.Install(bs()), EFI_SUCCESS);
  StartBoard();
  host::HostImage image;
  image.name = "vendor boot manager";
  image.entry = [](EFI_HANDLE, EFI_SYSTEM_TABLE *) EFIAPI -> EFI_STATUS { return EFI_SUCCESS; };
  FixedDisk().PutImage(0, u"EFI\\V\\Boot\\bootmgfw.efi", image);
  StartVendorBootManager();
  hooks.boot_manager_allowed = true;
  // Now the platform agrees and the enable value is 2 instead of 1, which must be enough to
  // prevent the start.
  hooks.boot_manager_enable = 2;
  StartVendorBootManager();
  for (const auto &c : machine->platform().images().StartCalls()) EXPECT_NE(c.name, "vendor boot manager");
}

TEST_F(PlatformTest, FormSetTitleAndHelpComeOnlyFromInsideTheRecord) {
  StartBoard();
  // Package header (length 0x1A = 26: exactly up to the help token), then FORM_SET.
  uint8_t whole[26] = {0x1A, 0, 0, 0x02, 0x0E, 0x80};
  // The title token lies at offset 22, after the 4-byte package header, the 2-byte opcode header
  // and the 16-byte GUID, and the help token follows at 24. Both are stored low byte first, so
  // 0x34, 0x12 reads as 0x1234.
  whole[22] = 0x34;
  whole[23] = 0x12;
  whole[24] = 0x78;
  whole[25] = 0x56;
  uint8_t cut[26] = {};
  std::memcpy(cut, whole, sizeof(cut));
  // A length of 25 covers offsets 0 to 24, while the help token needs offset 25. The array itself
  // keeps all 26 bytes, so the refusal must come from the length field.
  cut[0] = 25;  // the help token's last byte lies outside
  EFI_HII_HANDLE handleA = reinterpret_cast<EFI_HII_HANDLE>(0xA0), handleB = reinterpret_cast<EFI_HII_HANDLE>(0xB0);
  FORMSET_ENTRY entries[3] = {};
  entries[0].HiiHandle = handleB;
  entries[0].FormPackage = cut;
  // Handle A has two entries, the complete package before the cut one. The lookup succeeds because
  // it takes the first.
  entries[1].HiiHandle = handleA;
  entries[1].FormPackage = whole;
  entries[2].HiiHandle = handleA;
  entries[2].FormPackage = cut;
  // The engine's list is replaced by an array on this stack, so the old pointer and count must be
  // put back before the test ends.
  FORMSET_ENTRY *savedEntries = FormSetEntries;
  UINTN savedCount = FormSetEntryCount;
  FormSetEntries = entries;
  FormSetEntryCount = 3;
  UINT16 title = 0, help = 0;
  EXPECT_EQ(GetFormSetTitleHelp(handleA, &title, &help), EFI_SUCCESS) << "the first entry of the handle";
  EXPECT_EQ(title, 0x1234);
  EXPECT_EQ(help, 0x5678);
  title = help = 0;
  EXPECT_EQ(GetFormSetTitleHelp(handleB, &title, &help), EFI_INVALID_PARAMETER);
  // The title lies inside the record, yet it is not handed out when the help token cannot be read.
  EXPECT_EQ(title, 0);
  EXPECT_EQ(GetFormSetTitleHelp(reinterpret_cast<EFI_HII_HANDLE>(0xC0), &title, &help), EFI_INVALID_PARAMETER);
  FormSetEntries = savedEntries;
  FormSetEntryCount = savedCount;
}

// ---- setup services ----

struct BoxCall {
  // Copies of both texts, so the checks do not depend on how long the caller keeps its buffers.
  std::u16string title, message;
  UINT8 type;
};
// At namespace scope because the protocol member is a plain function pointer and has no context
// argument to carry a list.
std::vector<BoxCall> gBoxes;
EFI_STATUS gBoxStatus = EFI_SUCCESS;
EFI_STATUS EFIAPI RecordBox(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Result) {
  gBoxes.push_back({Title, Message, Type});
  // The answer is written even when the call is about to fail, so a caller that looked at it
  // without the status would return 1.
  if (Result != nullptr) *Result = 1;
  return gBoxStatus;
}

class SetupServices : public PlatformTest {
 public:
  // The protocol is put on the driver's image handle by the hook that runs after setup has
  // started, so a test must run that hook before it calls this.
  SETUP_SERVICES_PROTOCOL *Services() {
    VOID *interface = nullptr;
    EXPECT_EQ(bs()->HandleProtocol(machine->DriverImage(), &SETUP_SERVICES_PROTOCOL_GUID, &interface), EFI_SUCCESS);
    return static_cast<SETUP_SERVICES_PROTOCOL *>(interface);
  }
};

TEST_F(SetupServices, VariablesAreTheEnginesCache) {
  Plant(u"Setup", BOARD_SETUP_GUID, SetupBytes({{5, 0x55}}));
  StartBoard();
  RunAfterSetupStartHook();
  SETUP_SERVICES_PROTOCOL *s = Services();
  ASSERT_NE(s, nullptr);

  SETUP_VARIABLE_TABLES tables{};
  ASSERT_EQ(s->GetVariableTables(&tables), EFI_SUCCESS);
  EXPECT_EQ(tables.Cache, gVariableCache);
  EXPECT_EQ(tables.Variables, gVariableTable);

  VOID *buffer = nullptr;
  UINTN size = 0;
  ASSERT_EQ(s->FindCachedVariable(u"Setup", &BOARD_SETUP_GUID, &buffer, &size), EFI_SUCCESS);
  // The service hands out the address of the cache entry itself, not of a copy, so a write through
  // it changes the engine's data.
  EXPECT_EQ(buffer, gVariableCache[0].Buffer);
  EXPECT_EQ(size, BOARD_SETUP_SIZE);
  EXPECT_EQ(static_cast<uint8_t *>(buffer)[5], 0x55);
  EXPECT_EQ(s->FindCachedVariable(u"Setup", &SECURE_BOOT_SETUP_GUID, &buffer, &size), EFI_NOT_FOUND) << "the wrong GUID";
  EXPECT_EQ(s->FindCachedVariable(u"Setu", &BOARD_SETUP_GUID, &buffer, &size), EFI_NOT_FOUND) << "a prefix is not the name";
  EXPECT_EQ(s->FindCachedVariable(u"SetupX", &BOARD_SETUP_GUID, &buffer, &size), EFI_NOT_FOUND);

  const UINT16 timeout = 9;
  ASSERT_EQ(s->SetVariableByIndex(VAR_INDEX_POST_TIMEOUT, &timeout, sizeof(timeout)), EFI_SUCCESS);
  // Read back from the variable store: setting by index reaches the stored variable at once,
  // without a save.
  EXPECT_EQ(Read(u"Timeout", entry_test::kVendor), (Bytes{9, 0}));
  UINTN got = 0;
  VOID *value = s->GetVariableByIndex(VAR_INDEX_POST_TIMEOUT, &got);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(got, 2u);
  EXPECT_EQ(*static_cast<UINT16 *>(value), 9);
  EXPECT_EQ(s->ReturnZero(nullptr), EFI_SUCCESS);
}

VOID EFIAPI CountLoads(EFI_EVENT, VOID *Context) { ++*static_cast<int *>(Context); }

TEST_F(SetupServices, LoadStandardDefaultsLoadsTheStandardCache) {
  // The TPM sync after the load shows it ran with the hooks.
  Plant(u"Setup", BOARD_SETUP_GUID, SetupBytes({{SETUP_TPM_DEVICE_BYTE, 1}}));
  // Every byte is 0x11, so whatever the sync takes from the record is known. "Setup" byte 17 comes
  // from record byte 3.
  host::PlatformRecord tpm(TPM_STATE_RECORD_GUID, Bytes(TPM_STATE_RECORD_SIZE, 0x11));
  ASSERT_EQ(tpm.Install(bs()), EFI_SUCCESS);
  StartBoard();
  // Builds the cache of standard defaults, which the service loads from and which must exist
  // before the call.
  ASSERT_EQ(InitializeSetupData(), EFI_SUCCESS);  // the stay's defaults
  ASSERT_NE(gStdDefaultsCache, nullptr);
  RunAfterSetupStartHook();
  int loads = 0;
  EFI_EVENT event = nullptr;
  VOID *registration = nullptr;
  ASSERT_EQ(bs()->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountLoads, &loads, &event), EFI_SUCCESS);
  ASSERT_EQ(bs()->RegisterProtocolNotify(&DEFAULTS_LOADED_EVENT_GUID, event, &registration), EFI_SUCCESS);
  // Cleared here so that the 1 found afterwards must come from the load.
  ChangesPending = 0;
  Services()->LoadStandardDefaults();
  EXPECT_EQ(loads, 1);
  EXPECT_EQ(ChangesPending, 1);
  EXPECT_EQ(CachedSetup()[17], 0x11) << "the hooks after loading ran";
  bs()->CloseEvent(event);
}

TEST_F(SetupServices, TheMessageBoxReadsBothTextsAndAsksThePostManager) {
  StartBoard();
  RunAfterSetupStartHook();
  // Puts the recorder in place of the real box, so that the call returns at once and its arguments
  // can be checked.
  PostManagerProtocol.ShowPostMessageBox = RecordBox;
  SETUP_SERVICES_MESSAGE_REQUEST request{};
  request.HiiHandle = EngineHiiHandle;
  request.TitleToken = STR_SAVE_AND_RESET;
  request.MessageToken = STR_SAVE_AND_RESET_PROMPT;
  EXPECT_EQ(Services()->ShowServiceMessageBox(&request, 1), 1);
  ASSERT_EQ(gBoxes.size(), 1u);
  EXPECT_FALSE(gBoxes[0].title.empty());
  EXPECT_FALSE(gBoxes[0].message.empty());
  // Different texts show that each token was looked up for itself.
  EXPECT_NE(gBoxes[0].title, gBoxes[0].message);
  EXPECT_EQ(gBoxes[0].type, 1);

  gBoxStatus = EFI_ABORTED;
  // The recorder still writes 1 as its answer, so 255 shows that the status decides.
  EXPECT_EQ(Services()->ShowServiceMessageBox(&request, 1), 255) << "a failing box";
  gBoxStatus = EFI_SUCCESS;
  request.TitleToken = 0x7FF0;  // no such string
  EXPECT_EQ(Services()->ShowServiceMessageBox(&request, 1), 255);
  // One box from the successful call and one from the failing call; the request with the unknown
  // token never got as far as the box.
  EXPECT_EQ(gBoxes.size(), 2u) << "a text that cannot be read shows nothing";
}

TEST_F(SetupServices, WithoutTheFrontEndTheProfileAndTextInputAreRefused) {
  StartBoard();
  RunAfterSetupStartHook();
  EXPECT_EQ(Services()->LaunchUserProfile(nullptr), EFI_LOAD_ERROR);
  CHAR16 text[8] = {};
  EXPECT_EQ(Services()->RequestTextInput(nullptr, 1, 2, text, 7), nullptr);
  // Set directly, since the service just reports the engine's flags.
  SetupInputModeFlags = 3;
  EXPECT_EQ(Services()->GetInputModeFlags(), 3u);
}

}  // namespace
}  // namespace platform_test

namespace platform_test {
namespace {

VOID EFIAPI CountAnnouncements(EFI_EVENT, VOID *Context) { ++*static_cast<int *>(Context); }

TEST_F(PlatformTest, WithoutAConsoleInputTheAnnouncementWaitsForOne) {
  // The fixture has already built a machine with its default options. It is dropped and built
  // again without text input, and the language must be planted anew because the variable store
  // belongs to the machine.
  machine.reset();
  host::MachineOptions options;
  options.text_input = false;
  Build(options);
  Plant(u"PlatformLang", EFI_GLOBAL_VARIABLE, {'e', 'n', '-', 'U', 'S', 0});
  StartBoard();
  int announced = 0;
  EFI_EVENT group = nullptr;
  ASSERT_EQ(bs()->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountAnnouncements, &announced, &CONSOLE_INPUT_READY_GROUP_GUID, &group),
            EFI_SUCCESS);
  SignalConsoleInputReady();
  // The second call, made while still waiting, must not lead to a second announcement when the
  // input appears.
  SignalConsoleInputReady();
  EXPECT_EQ(announced, 0) << "no console input yet";
  machine->AttachTextInput(true);
  // Attaching the input is enough; no further call into the driver is needed.
  EXPECT_EQ(announced, 1);
  machine->AttachTextInput(false);  // a second keyboard
  SignalConsoleInputReady();
  EXPECT_EQ(announced, 1) << "announced once";
  // The event's context is a local counter, so it is closed before the test returns.
  bs()->CloseEvent(group);
}

}  // namespace
}  // namespace platform_test
