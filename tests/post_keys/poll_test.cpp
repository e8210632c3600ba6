// The post key poll over scripted key records, the Key#### hotkeys and the
// OsIndications hand-over, on the host machine with the driver started.
#include <ostream>

#include "post_fixture.h"

namespace post_test {
namespace {

constexpr EFI_GUID kBootFlowGuid = {0xef152fb4, 0x7b2f, 0x427d, {0xbd, 0xb4, 0x7e, 0x0a, 0x05, 0x82, 0x6e, 0x64}};

struct ScriptedKey {
  UINT16 scan;
  CHAR16 character;
  UINT32 shift = 0;
  UINT8 toggle = 0;
};

struct PollCase {
  const char *name;
  std::vector<ScriptedKey> keys;
  UINT8 setup;
  UINT32 flow;
  UINT64 hotkey_option;
  EFI_STATUS status;
};
void PrintTo(const PollCase &c, std::ostream *os) { *os << c.name; }

constexpr UINT64 kNone = ~UINT64(0);
constexpr UINT32 kCtrl = 0x80000008;
constexpr UINT32 kAlt = 0x80000020;

const PollCase kPolls[] = {
    {"NoKey", {}, 0, 0, kNone, EFI_NOT_READY},
    {"Delete", {{SCAN_DELETE, 0}}, 1, 0, kNone, EFI_NOT_READY},
    {"F2", {{SCAN_F2, 0}}, 1, 0, kNone, EFI_NOT_READY},
    {"F2WithValidShiftState", {{SCAN_F2, 0, 0x80000000}}, 1, 0, kNone, EFI_NOT_READY},
    {"Dot", {{0, u'.'}}, 1, 0, kNone, EFI_NOT_READY},
    {"CtrlF2DoesNothing", {{SCAN_F2, 0, kCtrl}}, 0, 0, kNone, EFI_NOT_READY},
    {"ShiftDeleteDoesNothing", {{SCAN_DELETE, 0, 0x80000002}}, 0, 0, kNone, EFI_NOT_READY},
    {"F8AsksForTheBootMenu", {{SCAN_F8, 0}}, 0, 6, kNone, EFI_NOT_READY},
    {"FirstHotkey", {{0, u'x', kAlt}}, 0, 0xA, 3, EFI_NOT_READY},
    {"SecondHotkeyWins", {{SCAN_F5, 0}}, 0, 0xA, 7, EFI_NOT_READY},
    {"HotkeyWithoutItsModifier", {{0, u'x'}}, 0, 0, kNone, EFI_NOT_READY},
    {"EmptyPartialKeyEndsThePoll", {{0, 0, 0x80000002, 0x80}, {SCAN_DELETE, 0}}, 0, 0, kNone, EFI_NOT_READY},
    {"KeysOfOnePressAfterTheFirstAreDropped", {{SCAN_F8, 0}, {SCAN_DELETE, 0}}, 0, 6, kNone, EFI_NOT_READY},
    {"OtherKeyDoesNothing", {{0, u'q'}}, 0, 0, kNone, EFI_NOT_READY},
};

class Poll : public PostTest, public ::testing::WithParamInterface<PollCase> {};

TEST_P(Poll, DecidesOnTheFirstKeyRecord) {
  const PollCase &c = GetParam();
  // Two hotkeys: Alt+x boots 3, F5 boots 7.
  BootHotkeyList = static_cast<BOOT_HOTKEY *>(AllocZeroPool(2 * sizeof(BOOT_HOTKEY)));
  BootHotkeyList[0] = {0, u'x', 0x80000030, 3, 0x1234};
  BootHotkeyList[1] = {SCAN_F5, 0, 0x80000000, 7, 0x5678};
  BootHotkeyCount = BootHotkeyCapacity = 2;
  for (const ScriptedKey &k : c.keys) keyboard->PushKey(k.scan, k.character, 0, k.shift, k.toggle);

  EXPECT_EQ(PollPostKeysStatus(), c.status);
  EXPECT_EQ(EnterSetupRequest, c.setup);
  EXPECT_EQ(BootFlowCopy, c.flow);
  EXPECT_EQ(HotkeyBootOption, c.hotkey_option);
}

INSTANTIATE_TEST_SUITE_P(Keys, Poll, ::testing::ValuesIn(kPolls),
                         [](const ::testing::TestParamInfo<PollCase> &p) { return std::string(p.param.name); });

TEST_F(PostTest, TheBootMenuMessageIsShownOnlyOnce) {
  keyboard->PushKey(SCAN_F8, 0);
  PollPostKeysStatus();
  EXPECT_EQ(ScreenCount(u"Entering Boot Menu..."), 1u);
  EXPECT_NE(machine->text_output()->ScreenText().find("Entering Boot Menu..."), std::string::npos);
  BootFlowCopy = 0;  // the boot flow consumed it
  keyboard->PushKey(SCAN_F8, 0);
  PollPostKeysStatus();
  EXPECT_EQ(BootFlowCopy, 6u);
  EXPECT_EQ(ScreenCount(u"Entering Boot Menu..."), 1u);
}

TEST_F(PostTest, TheBootMenuMessageKeepsThePostManagersRefusals) {
  // With post output switched off the message is not written, but F8 still
  // asks for the boot menu.
  PostOutputEnabled = 0;
  keyboard->PushKey(SCAN_F8, 0);
  PollPostKeysStatus();
  EXPECT_EQ(BootFlowCopy, 6u);
  EXPECT_EQ(ScreenCount(u"Entering Boot Menu..."), 0u);
  EXPECT_EQ(machine->text_output()->ScreenText().find("Entering Boot Menu..."), std::string::npos);
}

TEST_F(PostTest, APendingDecisionLeavesTheKeysWaiting) {
  EnterSetupRequest = 1;
  keyboard->PushKey(SCAN_F8, 0);
  EXPECT_EQ(PollPostKeysStatus(), EFI_SUCCESS);
  EXPECT_EQ(keyboard->Buffered(), 1u);
  EnterSetupRequest = 0;
  BootFlowCopy = 0xA;
  EXPECT_EQ(PollPostKeysStatus(), EFI_SUCCESS);
  EXPECT_EQ(keyboard->Buffered(), 1u);
}

TEST_F(PostTest, AReadErrorEndsThePollWithItsStatus) {
  keys.on_input->FailReads(EFI_DEVICE_ERROR);
  keyboard->PushKey(SCAN_DELETE, 0);
  EXPECT_EQ(PollPostKeysStatus(), EFI_DEVICE_ERROR);
  EXPECT_EQ(EnterSetupRequest, 0);
}

TEST_F(PostTest, WithoutTheKeyCodeProtocolNothingIsRead) {
  keys.on_input->Uninstall();
  keyboard->PushKey(SCAN_DELETE, 0);
  EXPECT_TRUE(EFI_ERROR(PollPostKeysStatus()));
  EXPECT_EQ(keyboard->Buffered(), 1u);
}

TEST_F(PostTest, TheKeyTimerPollsAtOnceAndEveryHalfSecond) {
  ASSERT_NE(PostKeyTimerEvent, nullptr);
  keyboard->PushKey(SCAN_F8, 0, 400'000'000);
  machine->platform().clock().Advance(400'000'000);
  EXPECT_EQ(BootFlowCopy, 0u);
  machine->platform().clock().Advance(100'000'000);
  EXPECT_EQ(BootFlowCopy, 6u);
}

TEST_F(PostTest, TabLeavesTheQuietBootLogoForTheTextPostScreen) {
  QuietBootActive = 1;
  keyboard->PushKey(0, u'\t');
  PollPostKeysStatus();
  EXPECT_EQ(QuietBootActive, 0);
  EXPECT_EQ(PostStatus, POST_STATUS_TEXT_SCREEN);
  // Without quiet boot Tab does nothing.
  size_t clears = ClearScreens();
  keyboard->PushKey(0, u'\t');
  PollPostKeysStatus();
  EXPECT_EQ(ClearScreens(), clears);
}

// --- Key#### options -----------------------------------------------------

std::vector<uint8_t> BootOption(const std::u16string &description) {
  std::vector<uint8_t> data = Le32(1);
  std::vector<uint8_t> len = Le16(4);
  data.insert(data.end(), len.begin(), len.end());
  for (char16_t c : description) {
    data.push_back(uint8_t(c));
    data.push_back(uint8_t(c >> 8));
  }
  data.insert(data.end(), {0, 0, 0x7F, 0xFF, 4, 0});
  return data;
}

uint32_t Crc(const std::vector<uint8_t> &data, EFI_BOOT_SERVICES *bs) {
  UINT32 crc = 0;
  bs->CalculateCrc32(data.data(), data.size(), &crc);
  return crc;
}

std::vector<uint8_t> KeyOption(uint32_t key_data, uint32_t crc, uint16_t option, std::vector<std::pair<uint16_t, uint16_t>> keys) {
  std::vector<uint8_t> out = Le32(key_data);
  for (auto part : {Le32(crc), Le16(option)}) out.insert(out.end(), part.begin(), part.end());
  for (auto [scan, ch] : keys)
    for (auto part : {Le16(scan), Le16(ch)}) out.insert(out.end(), part.begin(), part.end());
  return out;
}

class KeyOptions : public PostTest {
 protected:
  void SetUp() override {
    PostTest::SetUp();
    boot1 = BootOption(u"Disk");
    boot2 = BootOption(u"Network");
    Plant(u"Boot0001", EFI_GLOBAL_VARIABLE, 7, boot1);
    Plant(u"Boot00A2", EFI_GLOBAL_VARIABLE, 7, boot2);
  }
  uint32_t crc1() { return Crc(boot1, machine->BootServices()); }
  uint32_t crc2() { return Crc(boot2, machine->BootServices()); }
  std::vector<uint8_t> boot1, boot2;
};

TEST_F(KeyOptions, EachValidKeyOptionBecomesAHotkey) {
  // Ctrl+Alt+F3 boots 1; 'n' (no modifier) boots 0xA2.
  Plant(u"Key0000", EFI_GLOBAL_VARIABLE, 7, KeyOption((1u << 30) | (1u << 9) | (1u << 10), crc1(), 1, {{SCAN_F3, 0}}));
  Plant(u"Key00a1", EFI_GLOBAL_VARIABLE, 7, KeyOption(1u << 30, crc2(), 0xA2, {{0, u'n'}}));
  PostHotkeysFromKeyOptions();
  ASSERT_EQ(BootHotkeyCount, 2u);
  EXPECT_EQ(BootHotkeyCapacity, 2u);
  const BOOT_HOTKEY *f3 = BootHotkeyList[0].BootOption == 1 ? &BootHotkeyList[0] : &BootHotkeyList[1];
  const BOOT_HOTKEY *n = f3 == &BootHotkeyList[0] ? &BootHotkeyList[1] : &BootHotkeyList[0];
  EXPECT_EQ(f3->ScanCode, SCAN_F3);
  EXPECT_EQ(f3->ShiftState, 0x8000003Cu);
  EXPECT_EQ(f3->BootOptionCrc, crc1());
  EXPECT_EQ(n->UnicodeChar, u'n');
  EXPECT_EQ(n->ShiftState, 0x80000000u);
  EXPECT_EQ(n->BootOption, 0xA2);

  keyboard->PushKey(SCAN_F3, 0, 0, 0x80000000 | 0x04 | 0x20);
  PollPostKeysStatus();
  EXPECT_EQ(BootFlowCopy, 0xAu);
  EXPECT_EQ(HotkeyBootOption, 1u);
}

TEST_F(KeyOptions, BrokenKeyOptionsAreSkipped) {
  struct {
    const char16_t *name;
    std::vector<uint8_t> data;
  } broken[] = {
      {u"Key0001", KeyOption(1u << 30, crc1() ^ 1, 1, {{SCAN_F3, 0}})},           // wrong CRC
      {u"Key0002", KeyOption(1u << 30, 0, 5, {{SCAN_F4, 0}})},                     // no Boot0005
      {u"Key0003", KeyOption(2u << 30, crc1(), 1, {{SCAN_F6, 0}})},                // two keys counted, one there
      {u"Key0004", {1, 0, 0, 0x40, 0, 0, 0, 0}},                                    // shorter than its header
      {u"Key000G", KeyOption(1u << 30, crc1(), 1, {{SCAN_F7, 0}})},                // not a Key#### name
      {u"Key00001", KeyOption(1u << 30, crc1(), 1, {{SCAN_F9, 0}})},               // too long a name
  };
  for (auto &b : broken) Plant(b.name, EFI_GLOBAL_VARIABLE, 7, b.data);
  PostHotkeysFromKeyOptions();
  EXPECT_EQ(BootHotkeyCount, 0u);
  EXPECT_EQ(BootHotkeyList, nullptr);
}

TEST_F(KeyOptions, KeysOfAnOptionAreCombinedAndAnOptionWithoutKeysGivesZero) {
  Plant(u"Key0005", EFI_GLOBAL_VARIABLE, 7, KeyOption((2u << 30) | (1u << 8), crc1(), 1, {{0x01, 0}, {0x02, u'a'}}));
  Plant(u"Key0006", EFI_GLOBAL_VARIABLE, 7, KeyOption(1u << 11, crc2(), 0xA2, {}));
  PostHotkeysFromKeyOptions();
  ASSERT_EQ(BootHotkeyCount, 2u);
  for (UINTN i = 0; i < 2; ++i) {
    const BOOT_HOTKEY &h = BootHotkeyList[i];
    if (h.BootOption == 1) {
      EXPECT_EQ(h.ScanCode, 0x03);
      EXPECT_EQ(h.UnicodeChar, u'a');
      EXPECT_EQ(h.ShiftState, 0x80000003u);
    } else {
      EXPECT_EQ(h.ScanCode, 0);
      EXPECT_EQ(h.UnicodeChar, 0);
      EXPECT_EQ(h.ShiftState, 0x800000C0u);
    }
  }
}

TEST_F(KeyOptions, ManyOptionsGrowTheList) {
  for (int i = 0; i < 23; ++i) {
    char16_t name[8] = u"Key0000";
    name[5] = u"0123456789abcdef"[i / 16];
    name[6] = u"0123456789abcdef"[i % 16];
    Plant(std::u16string(name, 7), EFI_GLOBAL_VARIABLE, 7, KeyOption(1u << 30, crc1(), 1, {{SCAN_F3, static_cast<uint16_t>(u'a' + i)}}));
  }
  PostHotkeysFromKeyOptions();
  EXPECT_EQ(BootHotkeyCount, 23u);
  EXPECT_EQ(BootHotkeyCapacity, 23u);
}

TEST_F(KeyOptions, BootOptionSupportGetsTheKeyBit) {
  store().RemoveRaw(u"BootOptionSupport", EFI_GLOBAL_VARIABLE);
  PostHotkeysFromKeyOptions();
  const host::Variable *v = store().Find(u"BootOptionSupport", EFI_GLOBAL_VARIABLE);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->attributes, 6u);
  EXPECT_EQ(Read(u"BootOptionSupport"), Le32(1));

  Plant(u"BootOptionSupport", EFI_GLOBAL_VARIABLE, 7, Le32(0x30));
  PostHotkeysFromKeyOptions();
  EXPECT_EQ(Read(u"BootOptionSupport"), Le32(0x31));
  EXPECT_EQ(store().Find(u"BootOptionSupport", EFI_GLOBAL_VARIABLE)->attributes, 7u);

  // A value of the wrong size is left alone.
  Plant(u"BootOptionSupport", EFI_GLOBAL_VARIABLE, 7, {0x30, 0});
  PostHotkeysFromKeyOptions();
  EXPECT_EQ(Read(u"BootOptionSupport"), (std::vector<uint8_t>{0x30, 0}));
}

// --- OsIndications --------------------------------------------------------

TEST_F(PostTest, OsIndicationsAbsentIsCreatedAsZero) {
  store().RemoveRaw(u"OsIndications", EFI_GLOBAL_VARIABLE);
  store().RemoveRaw(u"BootFlow", kBootFlowGuid);
  EXPECT_EQ(SetOsIndicationsSupport(), EFI_SUCCESS);
  const host::Variable *v = store().Find(u"OsIndications", EFI_GLOBAL_VARIABLE);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->attributes, 7u);
  EXPECT_EQ(Read(u"OsIndications"), Le64(0));
  EXPECT_FALSE(Read(u"BootFlow", kBootFlowGuid).has_value());
  EXPECT_EQ(Read(u"OsIndicationsSupported"), Le64(1));
  EXPECT_EQ(store().Find(u"OsIndicationsSupported", EFI_GLOBAL_VARIABLE)->attributes, 6u);
}

TEST_F(PostTest, BootToFirmwareUiBecomesBootFlow4) {
  Plant(u"OsIndications", EFI_GLOBAL_VARIABLE, 7, Le64(0x41));
  EXPECT_EQ(SetOsIndicationsSupport(), EFI_SUCCESS);
  EXPECT_EQ(Read(u"BootFlow", kBootFlowGuid), Le32(4));
  EXPECT_EQ(store().Find(u"BootFlow", kBootFlowGuid)->attributes, 2u);
  EXPECT_EQ(Read(u"OsIndications"), Le64(0x40));
  EXPECT_EQ(store().Find(u"OsIndications", EFI_GLOBAL_VARIABLE)->attributes, 7u);
}

TEST_F(PostTest, OsIndicationsOfAnotherSizeIsNotARequest) {
  store().RemoveRaw(u"BootFlow", kBootFlowGuid);
  Plant(u"OsIndications", EFI_GLOBAL_VARIABLE, 7, Le32(1));
  EXPECT_EQ(SetOsIndicationsSupport(), EFI_SUCCESS);
  EXPECT_FALSE(Read(u"BootFlow", kBootFlowGuid).has_value());
  EXPECT_EQ(Read(u"OsIndications"), Le32(1));
}

TEST_F(PostTest, AFailedSupportWriteIsReturned) {
  store().RemoveRaw(u"OsIndicationsSupported", EFI_GLOBAL_VARIABLE);
  store().FailSetVariable(u"OsIndicationsSupported", EFI_WRITE_PROTECTED);
  Plant(u"OsIndications", EFI_GLOBAL_VARIABLE, 7, Le64(1));
  EXPECT_EQ(SetOsIndicationsSupport(), EFI_WRITE_PROTECTED);
  EXPECT_EQ(Read(u"OsIndications"), Le64(1));
}

// A firmware that publishes the supported bits itself keeps them read-only
// (its variable services answer EFI_WRITE_PROTECTED): bits it already has
// are not written again, so its value stays whole and the requests are
// still read.
TEST_F(KeyOptions, SupportBitsTheFirmwarePublishedAreNotWrittenAgain) {
  Plant(u"OsIndicationsSupported", EFI_GLOBAL_VARIABLE, 6, Le64(0x41));
  Plant(u"BootOptionSupport", EFI_GLOBAL_VARIABLE, 6, Le32(0x313));
  store().FailSetVariable(u"OsIndicationsSupported", EFI_WRITE_PROTECTED);
  store().FailSetVariable(u"BootOptionSupport", EFI_WRITE_PROTECTED);
  Plant(u"OsIndications", EFI_GLOBAL_VARIABLE, 7, Le64(1));
  EXPECT_EQ(SetOsIndicationsSupport(), EFI_SUCCESS);
  EXPECT_EQ(Read(u"BootFlow", kBootFlowGuid), Le32(4));
  PostHotkeysFromKeyOptions();
  EXPECT_EQ(Read(u"OsIndicationsSupported"), Le64(0x41));
  EXPECT_EQ(Read(u"BootOptionSupport"), Le32(0x313));
  for (const std::string &t : machine->status_code()->DebugTexts()) EXPECT_EQ(t.find("SetVariable failed"), std::string::npos) << t;
}

TEST_F(PostTest, EngineEntryDefaultsOfThePostArea) {
  PostAreaRows = 31;
  PostAreaColumns = 100;
  PostCursorRow = 5;
  InitPostDefaults();
  EXPECT_EQ(PostAreaRows, 24u);
  EXPECT_EQ(PostAreaColumns, 80u);
  EXPECT_EQ(PostCursorRow, 0u);
  EXPECT_EQ(InitPostDefaultsStatus, EFI_SUCCESS);
}

TEST_F(PostTest, CancelPostTimeoutClosesTheTimer) {
  CancelPostTimeout();  // none: nothing happens
  ASSERT_EQ(machine->BootServices()->CreateEvent(EVT_TIMER, TPL_CALLBACK, nullptr, nullptr, &PostTimeoutEvent), EFI_SUCCESS);
  machine->BootServices()->SetTimer(PostTimeoutEvent, TimerRelative, 10'000'000);
  size_t open = machine->platform().events().OpenCount();
  CancelPostTimeout();
  EXPECT_EQ(PostTimeoutEvent, nullptr);
  EXPECT_EQ(machine->platform().events().OpenCount(), open - 1);
}

}  // namespace
}  // namespace post_test
