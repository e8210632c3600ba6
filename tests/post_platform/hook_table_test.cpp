// One table drives the hook table on the host machine: for each hook point
// the handlers that run, and what they leave in the simulated hardware, the
// variable store, the working cache and the platform protocols' call log.
#include <functional>

#include "driver/hook_handlers.h"
#include "engine/forms/save_changes.h"
#include "engine/strings/engine_strings.h"
#include "platform/run_end.h"
#include "support/base_lib.h"
#include "tests/post_platform/platform_fixture.h"

namespace platform_test {
namespace {

using Log = std::vector<std::string>;

EFI_STATUS EFIAPI BootManagerEntry(EFI_HANDLE, EFI_SYSTEM_TABLE *) { return EFI_SUCCESS; }

// The entry point does nothing but succeed. The checks look for the image's name among the start
// calls the host records, so the name is what proves the start.
host::HostImage BootManager() {
  host::HostImage image;
  image.name = "vendor boot manager";
  image.entry = BootManagerEntry;
  return image;
}

// Context must point to an int that outlives the event; the rows pass the board's signal counter.
VOID EFIAPI CountSignal(EFI_EVENT, VOID *Context) { ++*static_cast<int *>(Context); }

// Everything a row may set up; each row's process starts fresh.
struct Board {
  host::PlatformPostPoll poll;
  host::PlatformSetupHooks setupHooks;
  host::PlatformEfiBoot efiBoot;
  host::LegacyRegion region;
  host::BootTables tables;
  // Built by a row's arrange step, and null in rows that need no record. The board owns them
  // because the reset record is read again in the check, after the hook has run.
  std::unique_ptr<host::PlatformRecord> tpm, reset;
  int signals = 0;
  // Set by the rows that count signals. The test body closes it before the board, and the counter
  // inside it, goes away.
  EFI_EVENT event = nullptr;
  VOID *registration = nullptr;
};

// The arrange step runs before the driver starts, the act step after it, and the check last. The
// first and the last may be null; the act step is called unconditionally and must be set.
struct HookCase {
  const char *name;
  std::function<void(PlatformTest &, Board &)> arrange;
  std::function<void(PlatformTest &, Board &)> act;
  // Compared in every row, so an empty list states that the hook makes none of the logged calls.
  Log log;  // the platform protocols' calls, in order
  std::function<void(PlatformTest &, Board &)> check;
};

// SYSCFG as it stands before the clear. The legacy boot row expects this exact value written back
// after each of its two rounds of MTRR writes.
constexpr uint64_t kSysCfg = 0x00740600;
// Four different patterns, so that a register restored from another one's saved value shows. Entry
// i belongs to MSR 0x26C + i, which covers the ranges from E0000, E8000, F0000 and F8000 in that
// order.
const uint64_t kMtrrs[4] = {0x0505050505050505ULL, 0x0606060606060606ULL, 0x0707070707070707ULL, 0x0808080808080808ULL};

// Supplies what the copy and the later clear work on: a revision 2 RSDP, an SMBIOS table, the
// region protocol and known register values to be put back. It returns void because ASSERT_EQ
// needs that.
void LegacyBoard(PlatformTest &t, Board &b) {
  ASSERT_EQ(b.tables.InstallRsdp(t.bs(), 2), EFI_SUCCESS);
  ASSERT_EQ(b.tables.InstallSmbios(t.bs()), EFI_SUCCESS);
  ASSERT_EQ(b.region.Install(t.bs()), EFI_SUCCESS);
  t.hw().SetMsr(MSR_SYSCFG, kSysCfg);
  for (uint32_t i = 0; i < 4; ++i) t.hw().SetMsr(MSR_FIXED_MTRR_E0000 + i, kMtrrs[i]);
}

// A TPM record whose byte k is 0x40 + k, byte 24 0x1B.
Bytes TpmRecord() {
  Bytes r(TPM_STATE_RECORD_SIZE);
  // Each byte tells its own offset, so a wrong source offset shows in the check: "Setup" byte 17
  // is expected to be 0x43, which is record byte 3.
  for (size_t k = 0; k < r.size(); ++k) r[k] = static_cast<uint8_t>(0x40 + k);
  // The loop alone would leave 0x58 here. 0x1B is 0x10 + 8 + 2 + 1, so bit 2 is clear and the
  // expected bytes include one that must read 0.
  r[24] = 0x1B;
  return r;
}

void TpmBoard(PlatformTest &t, Board &b) {
  t.Plant(u"Setup", BOARD_SETUP_GUID, PlatformTest::SetupBytes({{SETUP_TPM_DEVICE_BYTE, 1}}));
  // The first byte of the bitmap holds the same 0x1B as byte 24 of the record; the other 19 bytes
  // are 0.
  t.Plant(u"PCRBitmap", PCR_BITMAP_GUID, [] { Bytes p(20, 0); p[0] = 0x1B; return p; }());
  b.tpm = std::make_unique<host::PlatformRecord>(TPM_STATE_RECORD_GUID, TpmRecord());
  ASSERT_EQ(b.tpm->Install(t.bs()), EFI_SUCCESS);
}

// The TPM bytes of "Setup" after the sync, from the record above: bank bits
// of 0x1B (SHA-1, SHA-256, SHA-512, SM3) and byte 24's bits.
std::vector<std::pair<size_t, uint8_t>> SyncedTpmBytes(uint8_t flag) {
  // Pairs of an offset in "Setup" and its value. Bytes 28 to 32 and bytes 33 to 37 each split 0x1B
  // into its bits, and the third of each run is 0 because bit 2 is clear. The first run keeps the
  // masks 1, 2, 8 and 0x10, while the second ends in 1, not 0x10. Byte 18 is the one that depends
  // on the caller.
  return {{20, 0x40 + 19}, {17, 0x43}, {9, 0x44},  {16, 0x48}, {10, 0x49}, {11, 0x4A}, {12, 0x4B}, {14, 0x4C},
          {15, 0x4D},      {19, 0x4E}, {18, flag}, {28, 1},    {29, 2},    {30, 0},    {31, 8},    {32, 0x10},
          {25, 0x40 + 23}, {33, 1},    {34, 2},    {35, 0},    {36, 8},    {37, 1}};
}

// Each row becomes a test of its own, named by its first member, so the names must be unique and
// valid as test names.
const HookCase kHookCases[] = {
    {"DrawPostLogoRunsThePendingReset",
     [](PlatformTest &t, Board &b) {
       // Byte 0 is the request and byte 1 the reset type. Cold is 0 in the UEFI enumeration, so a
       // type left at zero would not pass for the warm reset asked for here.
       b.reset = std::make_unique<host::PlatformRecord>(PENDING_RESET_RECORD_GUID, Bytes{1, EfiResetWarm});
       ASSERT_EQ(b.reset->Install(t.bs()), EFI_SUCCESS);
     },
     [](PlatformTest &, Board &) { EXPECT_THROW(RunDrawPostLogoHook(), host::RunEnded); },
     {},
     [](PlatformTest &t, Board &b) {
       // Reached although the reset ends the run by throwing, because EXPECT_THROW in the act step
       // has caught the exception.
       ASSERT_EQ(t.machine->runtime()->Resets().size(), 1u);
       EXPECT_EQ(t.machine->runtime()->Resets()[0].type, EfiResetWarm);
       // With byte 0 at 0 a later call of the hook goes on without a reset, as the next row shows.
       EXPECT_EQ(b.reset->bytes()[0], 0) << "the request is taken";
     }},
    {"DrawPostLogoWithoutARequestGoesOn",
     [](PlatformTest &t, Board &b) {
       b.reset = std::make_unique<host::PlatformRecord>(PENDING_RESET_RECORD_GUID, Bytes{0, EfiResetCold});
       ASSERT_EQ(b.reset->Install(t.bs()), EFI_SUCCESS);
     },
     [](PlatformTest &, Board &) { RunDrawPostLogoHook(); },
     {},
     [](PlatformTest &t, Board &) { EXPECT_TRUE(t.machine->runtime()->Resets().empty()); }},
    {"BeforeSetupCallsThePlatform", [](PlatformTest &t, Board &b) { ASSERT_EQ(b.setupHooks.Install(t.bs()), EFI_SUCCESS); },
     [](PlatformTest &, Board &) { RunBeforeSetupHook(); }, {"platform.before_setup"}, nullptr},
    {"PostPollCallsThePlatformWithZero", [](PlatformTest &t, Board &b) { ASSERT_EQ(b.poll.Install(t.bs()), EFI_SUCCESS); },
     [](PlatformTest &, Board &) { RunPollPostKeysHook(nullptr, nullptr); }, {"platform.poll"},
     [](PlatformTest &, Board &b) {
       ASSERT_FALSE(b.poll.arguments.empty());
       EXPECT_EQ(b.poll.arguments.back(), 0u);
     }},
    {"BeforeEfiBootCopiesTheTablesAndStartsTheBootManager",
     [](PlatformTest &t, Board &b) {
       LegacyBoard(t, b);
       ASSERT_EQ(b.efiBoot.Install(t.bs()), EFI_SUCCESS);
       b.setupHooks.boot_manager_enable = 1;
       // The name becomes the middle of the path, EFI\Vendor\Boot\bootmgfw.efi, so it must match
       // the place where the image is put below.
       b.setupHooks.boot_manager_directory = {u'V', u'e', u'n', u'd', u'o', u'r'};
       ASSERT_EQ(b.setupHooks.Install(t.bs()), EFI_SUCCESS);
       t.FixedDisk().PutImage(0, u"EFI\\Vendor\\Boot\\bootmgfw.efi", BootManager());
     },
     [](PlatformTest &, Board &) { RunBeforeEfiBootHook(); },
     {"legacy.copy", "legacy.copy", "legacy.copy", "platform.before_efi_boot", "platform.boot_manager", "platform.boot_manager_allowed"},
     [](PlatformTest &t, Board &b) {
       const auto &copies = b.region.Copies();
       ASSERT_EQ(copies.size(), 3u);
       EXPECT_EQ(copies[0].bytes, b.tables.Rsdp());
       // The marker is copied between the two tables and takes five bytes with its closing zero.
       EXPECT_EQ(copies[1].bytes, (Bytes{'I', 'F', 'E', '$', 0}));
       EXPECT_EQ(copies[2].bytes, b.tables.Smbios());
       // ACPI and SMBIOS tables are searched for in low memory on 16-byte boundaries, so a copy at
       // any other address would not be found.
       for (const auto &c : copies) EXPECT_EQ(c.address % 16, 0u);
       EXPECT_EQ(b.region.AddressOf(LegacyRsdpCopy), copies[0].address);
       EXPECT_EQ(LegacyRsdpCopySize, 36u);
       std::vector<std::string> started;
       for (const auto &c : t.machine->platform().images().StartCalls()) started.push_back(c.name);
       EXPECT_EQ(started.back(), "vendor boot manager");
     }},
    {"BeforeEfiBootOnceTheTablesWereCopiedCopiesNothing",
     [](PlatformTest &t, Board &b) {
       LegacyBoard(t, b);
       // This flag alone stops the copies: the region and both tables are installed just as in the
       // row before.
       t.Plant(u"Exitflag", LEGACY_REGION_COPY_PROTOCOL_GUID, {1});
     },
     [](PlatformTest &, Board &) { RunBeforeEfiBootHook(); }, {},
     [](PlatformTest &, Board &b) { EXPECT_TRUE(b.region.Copies().empty()); }},
    {"BeforeLegacyBootClearsTheRsdpCopyWithTheRegionOpen",
     [](PlatformTest &t, Board &b) {
       LegacyBoard(t, b);
       t.Plant(u"Setup", BOARD_SETUP_GUID, PlatformTest::SetupBytes({{SETUP_CSM_STATE_BYTE, CSM_ON}}));
     },
     [](PlatformTest &, Board &) {
       // This hook must come first, since it makes the copy that the second one clears.
       RunBeforeEfiBootHook();
       RunBeforeLegacyBootHook();
     },
     {"legacy.copy", "legacy.copy", "legacy.copy"},
     [](PlatformTest &t, Board &b) {
       const auto &copies = b.region.Copies();
       ASSERT_EQ(copies.size(), 3u);
       EXPECT_EQ(b.region.Bytes(copies[0].address, 36), Bytes(36, 0));
       EXPECT_EQ(b.region.Bytes(copies[1].address, 5), copies[1].bytes) << "only the RSDP is cleared";
       const uint64_t open = kSysCfg | SYSCFG_FIXED_MTRR_DRAM_BITS;
       // Two rounds of six writes. The first sets the extra bits in SYSCFG, makes the four ranges
       // readable and writable, and puts SYSCFG back; the region is then open for the clear. The
       // second round restores the MTRRs in the same way. AMD processors let the DRAM bits of the
       // fixed MTRRs change only while SYSCFG permits it, so each group of MTRR writes must stand
       // between an opening and a closing SYSCFG write.
       const std::vector<std::pair<uint32_t, uint64_t>> writes = {
           {MSR_SYSCFG, open},  {0x26E, FIXED_MTRR_READ_WRITE}, {0x26F, FIXED_MTRR_READ_WRITE}, {0x26C, FIXED_MTRR_READ_WRITE},
           {0x26D, FIXED_MTRR_READ_WRITE}, {MSR_SYSCFG, kSysCfg},  {MSR_SYSCFG, open}, {0x26E, kMtrrs[2]}, {0x26F, kMtrrs[3]},
           {0x26C, kMtrrs[0]}, {0x26D, kMtrrs[1]}, {MSR_SYSCFG, kSysCfg}};
       EXPECT_EQ(t.hw().MsrWrites(), writes);
     }},
    {"BeforeLegacyBootWithTheCsmOffKeepsTheCopy",
     [](PlatformTest &t, Board &b) {
       LegacyBoard(t, b);
       t.Plant(u"Setup", BOARD_SETUP_GUID, PlatformTest::SetupBytes({{SETUP_CSM_STATE_BYTE, CSM_OFF}}));
     },
     [](PlatformTest &, Board &) {
       RunBeforeEfiBootHook();
       RunBeforeLegacyBootHook();
     }, {"legacy.copy", "legacy.copy", "legacy.copy"},
     [](PlatformTest &t, Board &b) {
       EXPECT_EQ(b.region.Bytes(b.region.Copies()[0].address, 36), b.tables.Rsdp());
       // An empty list also rules out a round that opens the region and closes it again without
       // clearing anything.
       EXPECT_TRUE(t.hw().MsrWrites().empty());
     }},
    {"AfterEfiBootCallsThePlatform", [](PlatformTest &t, Board &b) { ASSERT_EQ(b.efiBoot.Install(t.bs()), EFI_SUCCESS); },
     [](PlatformTest &, Board &) { RunAfterEfiBootHook(); }, {"platform.after_efi_boot"}, nullptr},
    {"TwoSavesCountTwo", nullptr,
     [](PlatformTest &, Board &) {
       RunAfterSetupStartHook();
       (VOID)SaveChangesQuiet();
       (VOID)SaveChangesQuiet();
     },
     {},
     [](PlatformTest &t, Board &) {
       // The counter is stored as four bytes, lowest first. No variable was planted, so two saves
       // bring it from nothing to 2.
       EXPECT_EQ(t.Read(u"SetUpdateCountVar", SETUP_UPDATE_COUNT_GUID), (Bytes{2, 0, 0, 0}));
       ASSERT_NE(t.store().Find(u"SetUpdateCountVar", SETUP_UPDATE_COUNT_GUID), nullptr);
       EXPECT_EQ(t.store().Find(u"SetUpdateCountVar", SETUP_UPDATE_COUNT_GUID)->attributes, kNvBsRt);
     }},
    {"LoadDefaultsSyncsTheTpmSettingsWithoutATpm", TpmBoard,
     [](PlatformTest &, Board &) {
       RunAfterSetupStartHook();
       RunAfterLoadDefaultsHook();
     },
     {},
     [](PlatformTest &t, Board &) {
       // Read from the working cache, not from the variable store, since nothing in this row
       // saves.
       const Bytes setup = t.CachedSetup();
       ASSERT_EQ(setup.size(), BOARD_SETUP_SIZE);
       for (auto [at, v] : SyncedTpmBytes(1)) EXPECT_EQ(setup[at], v) << "byte " << at;
       EXPECT_TRUE(t.hw().TpmWrites().empty());
     }},
    {"LoadDefaultsSyncsTheTpmSettingsWithATpm",
     [](PlatformTest &t, Board &b) {
       TpmBoard(t, b);
       // The one difference from the row before; it turns the expected byte 18 from 1 to 0.
       t.hw().SetTpmPresent(true);
     },
     [](PlatformTest &, Board &) {
       RunAfterSetupStartHook();
       RunAfterLoadDefaultsHook();
     },
     {},
     [](PlatformTest &t, Board &) {
       const Bytes setup = t.CachedSetup();
       ASSERT_EQ(setup.size(), BOARD_SETUP_SIZE);
       for (auto [at, v] : SyncedTpmBytes(0)) EXPECT_EQ(setup[at], v) << "byte " << at;
     }},
    {"BeforeResetClearsTheCmosFlag",
     [](PlatformTest &t, Board &) {
       t.hw().SetCmos(CMOS_RESET_FLAG_REGISTER, 0xFF);
       // A neighbouring register with the same start value, to show that the hook leaves it alone.
       t.hw().SetCmos(0x85, 0xFF);
     },
     [](PlatformTest &, Board &) { RunBeforeResetHook(); }, {},
     [](PlatformTest &t, Board &) {
       // From 0xFF to 0xFD: bit 1 is cleared and the other seven bits are kept.
       EXPECT_EQ(t.hw().Cmos(CMOS_RESET_FLAG_REGISTER), 0xFD);
       EXPECT_EQ(t.hw().Cmos(0x85), 0xFF);
       // The whole list is compared, so selecting another register, or this one twice, fails the
       // row.
       EXPECT_EQ(t.hw().PortWritesTo(EXTENDED_CMOS_INDEX_PORT), std::vector<uint32_t>{0x84});
     }},
    {"SetupStartSnapshotsForTheFirstProcessorKind",
     [](PlatformTest &t, Board &) {
       t.Plant(u"CpuTuning", CPU_SNAPSHOT_VENDOR_GUID, {1, 2, 3, 4});
       // These values lead to snapshot A. The next row changes the first two, to 0x00810F12 and
       // 0x10000000, and neither snapshot is taken.
       t.hw().SetCpuid(0x80000001, {0x00800F12, 0x20000000, 0, 0});
     },
     [](PlatformTest &, Board &) { RunSetupStartHook(); }, {},
     [](PlatformTest &, Board &) {
       // Must hold before the copy is read, as the next check takes four bytes through its
       // pointer.
       ASSERT_TRUE(CpuVariableSnapshotA.Taken);
       EXPECT_EQ(Bytes(static_cast<uint8_t *>(CpuVariableSnapshotA.Copy), static_cast<uint8_t *>(CpuVariableSnapshotA.Copy) + 4),
                 (Bytes{1, 2, 3, 4}));
       EXPECT_FALSE(CpuVariableSnapshotB.Taken);
     }},
    {"SetupStartSnapshotsNothingForAnotherPackage",
     [](PlatformTest &t, Board &) {
       t.Plant(u"CpuTuning", CPU_SNAPSHOT_VENDOR_GUID, {1, 2, 3, 4});
       t.hw().SetCpuid(0x80000001, {0x00810F12, 0x10000000, 0, 0});
     },
     [](PlatformTest &, Board &) { RunSetupStartHook(); }, {},
     [](PlatformTest &, Board &) {
       EXPECT_FALSE(CpuVariableSnapshotA.Taken);
       EXPECT_FALSE(CpuVariableSnapshotB.Taken);
     }},
    {"TextPostScreenAnnouncesTheConsoleInput",
     [](PlatformTest &t, Board &b) {
       // An event created in a group is notified when any event of that group is signalled, so the
       // row needs no access to the driver's own event.
       ASSERT_EQ(t.bs()->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountSignal, &b.signals, &CONSOLE_INPUT_READY_GROUP_GUID, &b.event),
                 EFI_SUCCESS);
     },
     [](PlatformTest &, Board &) {
       RunTextPostScreenHook();
       RunTextPostScreenHook();
     },
     {}, [](PlatformTest &, Board &b) { EXPECT_EQ(b.signals, 1); }},
    {"AfterSetupStartInstallsTheServicesOnce",
     [](PlatformTest &t, Board &b) {
       // Off is chosen because on is what the state falls back to when "Setup" cannot be read; the
       // check therefore proves that the byte was read.
       t.Plant(u"Setup", BOARD_SETUP_GUID, PlatformTest::SetupBytes({{SETUP_CSM_STATE_BYTE, CSM_OFF}}));
       ASSERT_EQ(t.bs()->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, CountSignal, &b.signals, &b.event), EFI_SUCCESS);
       // The event fires each time an interface with this GUID is installed, which is how the row
       // counts the announcements.
       ASSERT_EQ(t.bs()->RegisterProtocolNotify(&SETUP_SERVICES_READY_EVENT_GUID, b.event, &b.registration), EFI_SUCCESS);
     },
     [](PlatformTest &, Board &) {
       RunAfterSetupStartHook();
       RunAfterSetupStartHook();  // a second stay
     },
     {},
     [](PlatformTest &t, Board &b) {
       size_t installs = 0;
       // Goes through the whole protocol database, so a second copy installed on another handle
       // would be found too.
       for (const auto &i : entry_test::Snapshot(t.db()))
         if (SameGuid(i.protocol, SETUP_SERVICES_PROTOCOL_GUID)) {
           ++installs;
           EXPECT_EQ(i.handle, t.machine->DriverImage());
         }
       EXPECT_EQ(installs, 1u);
       EXPECT_EQ(b.signals, 2) << "each stay announces it";
       EXPECT_EQ(CsmStateAtSetup, CSM_OFF);
     }},
};

// GoogleTest calls this to print a row; without it a failure would show the raw bytes of the
// struct.
void PrintTo(const HookCase &c, std::ostream *os) { *os << c.name; }

class HookTable : public PlatformTest, public ::testing::WithParamInterface<HookCase> {};

TEST_P(HookTable, RunsItsHandlers) {
  const HookCase &c = GetParam();
  Board board;
  // Comes before the start, so that the driver finds the row's variables and protocols already in
  // place.
  if (c.arrange) c.arrange(*this, board);
  StartBoard();
  // Drops what the start itself logged, so that the comparison below sees the calls of the act
  // step alone. The port writes are cleared for the same reason.
  host::PlatformProtocolLog().clear();
  hw().ClearPortWrites();
  c.act(*this, board);
  EXPECT_EQ(host::PlatformProtocolLog(), c.log);
  if (c.check) c.check(*this, board);
  // The event's context points into the board, a local of this test, so it must be closed before
  // the function returns.
  if (board.event != nullptr) bs()->CloseEvent(board.event);
}

INSTANTIATE_TEST_SUITE_P(Hooks, HookTable, ::testing::ValuesIn(kHookCases), [](const ::testing::TestParamInfo<HookCase> &row) { return std::string(row.param.name); });

}  // namespace
}  // namespace platform_test
