// The board's hardware information, the performance preset and the KIV page
// over the simulated board: the texts as tables over the board's readings
// (set through the board's devices, as its drivers would report them), the
// preset's round trip through the working cache, the KIV page's tables and
// its profile stepping.
#include <string>
#include <vector>

#include "engine/engine_globals.h"
#include "engine/forms/changes_pending.h"
#include "engine/hii_strings.h"
#include "engine/store/variable_cache.h"
#include "gui/pages/features/fan_records.h"
#include "support/tables.h"
#include "gui/pages/board/board_info.h"
#include "gui/pages/board/oc_preset.h"
#include "gui/pages/modes/hardware_panel.h"
#include "gui/pages/modes/kiv_page.h"
#include "gui/pages/page_display.h"
#include "post/boot/boot_options.h"
#include "support/pool.h"
#include "sim/board/board_layout.h"
#include "tests/gui_pages/stay_fixture.h"

namespace staytest {
namespace {

const std::u16string ESC = u"\x1b";
const std::u16string LABEL = ESC + u"[;37;m", VALUE = ESC + u"[;45;m", WARN = ESC + u"[;42;m";

std::u16string Summary(INT32 item, UINT64 *raw = nullptr) {
  CHAR16 *text = nullptr;
  UINT64 r = 0;
  EXPECT_EQ(FormatSystemSummaryText(item, &text, &r), EFI_SUCCESS);
  if (raw != nullptr) *raw = r;
  std::u16string s = text != nullptr ? std::u16string(text) : u"(none)";
  FreeAndClear(&text);
  return s;
}

std::u16string Dimm(UINT8 slot) {
  CHAR16 *text = nullptr;
  FormatDimmSlotText(slot, &text);
  std::u16string s = text != nullptr ? std::u16string(text) : u"(none)";
  FreeAndClear(&text);
  return s;
}

std::u16string Readout(UINT16 key, UINT8 column) {
  CHAR16 *text = nullptr;
  FormatMemReadoutItem(key, column, &text);
  std::u16string s = text != nullptr ? std::u16string(text) : u"(none)";
  FreeAndClear(&text);
  return s;
}

std::string Narrow(const std::u16string &s) { return std::string(s.begin(), s.end()); }

class BoardInfoTest : public FrontEndStayTest {
 protected:
  host::BoardInfoDevices &Devices() { return *board_->BoardInformation(); }
  UINT8 *SetupBytes() { return static_cast<UINT8 *>(gVariableCache[sim::var::kSetup].Buffer); }
  UINT8 *OcBytes() { return static_cast<UINT8 *>(gVariableCache[sim::var::kOcSettings].Buffer); }
  UINT8 *WirlBytes() { return static_cast<UINT8 *>(gVariableCache[sim::var::kWirl].Buffer); }
  // Runs the check inside a stay, once setup is prepared.
  void InStay(const std::function<void()> &check) {
    Start();
    gOnTick = [&](int tick) {
      if (tick == 1) check();
    };
    EXPECT_EQ(Stay(2), EFI_SUCCESS);
  }
};

struct SummaryCase {
  const char *what;
  std::function<void(host::BoardInfoDevices &, UINT8 *wirl)> set;
  INT32 item;
  std::u16string expected;
};

TEST_F(BoardInfoTest, SummaryTextsFollowTheBoardsReadings) {
  const std::vector<SummaryCase> cases = {
      {"board line", [](auto &, auto) {}, 0, u"SIM B550-PLUS    BIOS Ver. 0409"},
      {"CPU name", [](auto &, auto) {}, 1, u"Simulated 8-Core Processor"},
      {"CPU clock", [](auto &, auto) {}, 2, u"3600 MHz"},
      {"reference clock", [](auto &d, auto) { d.SetClocks(36000, 1003); }, 3, u"100.3 MHz"},
      {"whole ratio", [](auto &d, auto) { d.SetClocks(36000, 1000); }, 4, u"36x"},
      {"ratio .25", [](auto &d, auto) { d.SetClocks(36250, 1000); }, 4, u"36.25x"},
      {"ratio .5", [](auto &d, auto) { d.SetClocks(36500, 1000); }, 4, u"36.5x"},
      {"ratio .125", [](auto &d, auto) { d.SetClocks(36125, 1000); }, 4, u"36.125x"},
      {"ratio .05", [](auto &d, auto) { d.SetClocks(36050, 1000); }, 4, u"36.05x"},
      {"core voltage at its limit", [](auto &d, auto) { d.SetVoltage(0x093F, 1630); }, 5, u"1.630 V"},
      {"core voltage above it", [](auto &d, auto) { d.SetVoltage(0x093F, 1631); }, 5, WARN + u"1.631 V"},
      {"CPU at 84", [](auto &d, auto) { d.SetTemperature(0x0931, 849); }, 6, u"84\u00b0C"},
      {"CPU at 85", [](auto &d, auto) { d.SetTemperature(0x0931, 850); }, 6, WARN + u"85\u00b0C"},
      {"board at 59", [](auto &d, auto) { d.SetTemperature(0x0933, 590); }, 7, u"59\u00b0C"},
      {"board at 60", [](auto &d, auto) { d.SetTemperature(0x0933, 600); }, 7, WARN + u"60\u00b0C"},
      {"memory", [](auto &, auto) {}, 8, u"16384 MB (DDR4 3200MHz)"},
      {"memory clock", [](auto &, auto) {}, 9, u"3200 MHz"},
      {"DRAM voltage", [](auto &, auto) {}, 10, u"1.350 V"},
      {"DRAM above 2 V", [](auto &d, auto) { d.SetRail(DRAM_VOLTAGE_PROTOCOL_GUID, 2001); }, 10, WARN + u"2.001 V"},
      {"no voltage", [](auto &, auto) {}, 11, u"0.000 V"},
      {"capacity", [](auto &, auto) {}, 12, u"16384 MB"},
      {"3.3 V inside", [](auto &d, auto) { d.SetVoltage(0x0941, 3630); }, 13, u"3.630 V"},
      {"3.3 V below", [](auto &d, auto) { d.SetVoltage(0x0941, 2969); }, 13, WARN + u"2.969 V"},
      {"5 V above", [](auto &d, auto) { d.SetVoltage(0x0943, 5501); }, 14, WARN + u"5.501 V"},
      {"12 V at its limit", [](auto &d, auto) { d.SetVoltage(0x0945, 13200); }, 15, u"13.200 V"},
      {"12 V above it", [](auto &d, auto) { d.SetVoltage(0x0945, 13201); }, 15, WARN + u"13.201 V"},
      {"stopped fan", [](auto &d, auto) { d.SetFanSpeed(0x0935, 0); }, 16, LABEL + u"N/A"},
      {"fan without a limit", [](auto &d, auto w) { d.SetFanSpeed(0x0935, 50), w[4] = 0; }, 16, u"50 RPM"},
      {"fan at its limit", [](auto &d, auto w) { d.SetFanSpeed(0x0937, 300), w[18 + 4] = 2; }, 17, WARN + u"300 RPM"},
      {"fan above its limit", [](auto &d, auto w) { d.SetFanSpeed(0x0937, 301), w[18 + 4] = 2; }, 17, u"301 RPM"},
      {"pump never warns", [](auto &d, auto w) { d.SetFanSpeed(0x093D, 100), w[4] = 9; }, 22, u"100 RPM"},
      {"item 20", [](auto &, auto) {}, 20, u"(none)"},
      {"item 23", [](auto &, auto) {}, 23, u"(none)"},
  };
  InStay([&] {
    for (const SummaryCase &c : cases) {
      c.set(Devices(), WirlBytes());
      EXPECT_EQ(Narrow(Summary(c.item)), Narrow(c.expected)) << c.what;
    }
    UINT64 raw = 0;
    Devices().SetFanSpeed(0x0939, 999);
    (VOID)Summary(18, &raw);
    EXPECT_EQ(raw, 999u) << "the fan items give the raw speed";
  });
}

TEST_F(BoardInfoTest, WithoutWirlOrSetupInTheCacheNoSummaryIsMade) {
  InStay([&] {
    const UINT64 size = gVariableCache[sim::var::kWirl].Size;
    gVariableCache[sim::var::kWirl].Size = 0;
    EXPECT_EQ(Narrow(Summary(2)), "(none)");
    gVariableCache[sim::var::kWirl].Size = size;
    EXPECT_EQ(Narrow(Summary(2)), "3600 MHz");
  });
}

// Entering setup loads the fan records and publishes them to other drivers,
// before any fan page is opened.
TEST_F(BoardInfoTest, EnteringSetupPublishesTheFanRecords) {
  InStay([&] {
    VOID *records = nullptr;
    ASSERT_EQ(gSupportBS->LocateProtocol(const_cast<EFI_GUID *>(&FAN_DATA_PROTOCOL_GUID), nullptr, &records), EFI_SUCCESS);
    EXPECT_EQ(records, FanLiveRecords);
    EXPECT_EQ(FanLiveRecord(14)->FanId, 14u);
  });
}

// A name of 37 characters stays on one line; from 38 on, the last space
// among the first 38 breaks it; a name longer than a text holds is cut at
// 80 characters.
TEST_F(BoardInfoTest, TheCpuNameIsBrokenAndCut) {
  struct Case {
    std::string name, expected;
  };
  const std::string long_name(120, 'X');
  const std::vector<Case> cases = {
      {"Simulated 16-Core Processor Edition X", "Simulated 16-Core Processor Edition X"},
      {"Simulated 16-Core Processor Edition XY", "Simulated 16-Core Processor Edition\nXY"},
      {"Simulated 16-Core Processor with Radeon Graphics", "Simulated 16-Core Processor with\nRadeon Graphics"},
      {long_name, std::string(80, 'X')},
  };
  InStay([&] {
    for (const Case &c : cases) {
      Devices().SetProcessor(c.name, 3600, 100);
      Devices().Refresh();
      EXPECT_EQ(Narrow(Summary(1)), c.expected) << c.name;
    }
  });
}

// The slots: an empty slot, a module, and modules whose data is short, says
// it holds fewer bytes than its fields need, or has a wrong CRC.
TEST_F(BoardInfoTest, MemorySlotTextsReadTheModulesWithinTheirLengths) {
  InStay([&] {
    EXPECT_EQ(Narrow(Dimm(0)), Narrow(LABEL + u"DIMM_A1: " + VALUE + u"N/A"));
    EXPECT_EQ(Narrow(Dimm(1)), Narrow(LABEL + u"DIMM_A2: " + VALUE + u"SIM4U3200C16-8G 8192MB 3200MHz"));
    std::vector<uint8_t> good = host::MakeDdr4Spd("SIM4U2666-16G", 16384, 2666);
    Devices().SetSpd(2, good);
    EXPECT_EQ(Narrow(Dimm(2)), Narrow(LABEL + u"DIMM_B1: " + VALUE + u"SIM4U2666-16G 16384MB 2666MHz"));
    Devices().SetSpd(2, std::vector<uint8_t>(good.begin(), good.begin() + 200));
    EXPECT_EQ(Narrow(Dimm(2)), Narrow(LABEL + u"DIMM_B1: " + VALUE + u"N/A")) << "a short record";
    std::vector<uint8_t> lying = good;
    lying[0] = 0x21;  // 128 bytes in use: no part number
    Devices().SetSpd(2, lying);
    EXPECT_EQ(Narrow(Dimm(2)), Narrow(LABEL + u"DIMM_B1: " + VALUE + u"N/A")) << "a record that claims too few bytes";
    std::vector<uint8_t> corrupt = good;
    corrupt[18] ^= 1;
    Devices().SetSpd(2, corrupt);
    EXPECT_EQ(Narrow(Dimm(2)), Narrow(LABEL + u"DIMM_B1: " + VALUE + u"N/A")) << "a wrong CRC";
    // A text already made is left alone.
    CHAR16 *kept = static_cast<CHAR16 *>(AllocZeroPool(4));
    kept[0] = u'k';
    FormatDimmSlotText(1, &kept);
    EXPECT_EQ(kept[0], u'k');
    FreeAndClear(&kept);
  });
}

TEST_F(BoardInfoTest, StoragePortsNameTheSataDiskOnItsPort) {
  InStay([&] {
    std::vector<std::string> entries;
    for (UINT8 i = 0; i < STORAGE_PORT_COUNT; ++i) {
      CHAR16 *entry = nullptr;
      EXPECT_EQ(GetStoragePortEntry(i, &entry), EFI_SUCCESS);
      ASSERT_NE(entry, nullptr);
      entries.push_back(Narrow(entry));
    }
    EXPECT_EQ(entries[0], Narrow(LABEL + u"SATA6G_1: " + VALUE + u"N/A"));
    EXPECT_EQ(entries[4].rfind(Narrow(LABEL + u"SATA6G_5: " + VALUE + u"SimStor H7 1TB ("), 0), 0u) << entries[4];
    EXPECT_EQ(entries[6], Narrow(LABEL + u"M.2: " + VALUE + u"N/A"));
    CHAR16 *none = reinterpret_cast<CHAR16 *>(1);
    EXPECT_EQ(GetStoragePortEntry(7, &none), EFI_SUCCESS);
    EXPECT_EQ(none, nullptr) << "an index outside the table";
  });
}

// Platform type 1: the DCT's registers through the configuration window; a
// field behind the additional-data index whose ready bit never comes gives
// up with a text instead of waiting for ever; the voltage items.
TEST_F(BoardInfoTest, MemoryReadoutsOfTheControllerAndTheRails) {
  InStay([&] {
    host::SimulatedHardware &hw = *machine_->hardware();
    UINT8 kind = 0;
    EXPECT_FALSE(MatchMemReadoutItem(1981, &kind)) << "platform type 0 has no register items";
    EXPECT_TRUE(MatchMemReadoutItem(1913, &kind));
    EXPECT_EQ(kind, 255);
    EXPECT_EQ(Narrow(Readout(1913, 255)), "1.350V");
    Devices().SetRail(DRAM_VOLTAGE_PROTOCOL_GUID, 1205);
    EXPECT_EQ(Narrow(Readout(1913, 255)), "1.205V");
    Devices().SetRail(DRAM_VOLTAGE_PROTOCOL_GUID, 1050);
    EXPECT_EQ(Narrow(Readout(1913, 255)), "1.050V");
    EXPECT_EQ(Narrow(Readout(1814, 255)), "0.000V") << "a rail without its protocol";
    EXPECT_FALSE(MatchMemReadoutItem(1234, &kind));

    Devices().SetPlatformType(1);
    const uint64_t f2 = 0xF8000000ull + (24ull << 15) + (2ull << 12);
    hw.SetMmio(f2 + 0x40, 1, 4);  // DIMMs on both channels
    hw.SetMmio(f2 + 0x200, 0x16, 4);
    ASSERT_TRUE(MatchMemReadoutItem(1981, &kind));
    EXPECT_EQ(kind, 1);
    EXPECT_EQ(Narrow(Readout(1981, 1)), "   22");
    EXPECT_EQ(Narrow(Readout(1981, 0)), "   22");
    EXPECT_EQ(Narrow(Readout(1981, 2)), "");
    EXPECT_EQ(Narrow(Readout(1981, 4)), "  0");
    ASSERT_TRUE(MatchMemReadoutItem(2029, &kind));
    EXPECT_EQ(Narrow(Readout(2029, 1)), "  N/A") << "the index never became ready";
    hw.SetMmio(f2 + 0x40, 0, 4);
    ASSERT_TRUE(MatchMemReadoutItem(1981, &kind));
    EXPECT_EQ(Narrow(Readout(1981, 1)), "") << "a channel without DIMMs";
  });
}

// The preset's round trip through the working cache.
TEST_F(BoardInfoTest, ThePresetFollowsTheOverclockingSettings) {
  InStay([&] {
    UINT8 value = 0xEE, count = 0;
    ASSERT_EQ(GetOcPreset(&value, &count), EFI_SUCCESS);
    EXPECT_EQ(value, 1);
    EXPECT_EQ(count, 4);
    ChangesPending = 0;
    SetOcPreset(1);
    EXPECT_EQ(ChangesPending, 0) << "the preset already set changes nothing";
    SetOcPreset(2);
    EXPECT_EQ(SetupBytes()[441], 2);
    EXPECT_EQ(OcBytes()[13], 0);
    EXPECT_EQ(OcBytes()[8], 1);
    EXPECT_EQ(ChangesPending, 1);
    OcBytes()[8] = 0;  // a hand edit in the advanced pages
    SyncOcPresetToManual();
    EXPECT_EQ(SetupBytes()[441], 3);
    SetOcPreset(1);
    EXPECT_EQ(OcBytes()[13], 0);
    EXPECT_EQ(OcBytes()[8], 0);
    SetOcPreset(0);
    EXPECT_EQ(OcBytes()[13], 1);
    EXPECT_EQ(OcBytes()[8], 0);
    OcBytes()[5] = 0x5A;
    SetOcPreset(3);
    EXPECT_EQ(OcBytes()[13], 1) << "manual writes nothing";
    EXPECT_EQ(OcBytes()[8], 0);
    EXPECT_EQ(OcBytes()[5], 0x5A);
    // A "Setup" too short for the preset byte: nothing is read or written.
    const UINT64 size = gVariableCache[sim::var::kSetup].Size;
    gVariableCache[sim::var::kSetup].Size = 441;
    value = 0xEE;
    EXPECT_NE(GetOcPreset(&value, &count), EFI_SUCCESS);
    EXPECT_EQ(value, 0xEE);
    SetOcPreset(2);
    gVariableCache[sim::var::kSetup].Size = size;
    EXPECT_EQ(SetupBytes()[441], 3);
    ChangesPending = 0;  // the stay ends without the reset that a change asks for
  });
}

// The page's rows against its description: the keys, the telling rows'
// node ids and types, the item kinds of the buttons.
TEST_F(BoardInfoTest, TheKivPagesTableHoldsItsTellingRows) {
  struct Row {
    UINT32 key, node, type;
  };
  const Row telling[] = {{45056, 47104, 2001}, {45066, 47114, 1015}, {45074, 47122, 1002}, {45078, 47126, 1002},
                         {45079, 47127, 1002}, {45083, 47131, 2004}, {45089, 47137, 2004}, {45091, 47139, 1016},
                         {45093, 47141, 2004}, {45100, 47148, 2004}, {45115, 47164, 2004}, {45116, 47165, 2002},
                         {45111, 47161, 2004}, {45113, 47162, 1008}, {45133, 47177, 2001}, {45136, 47180, 2004},
                         {45141, 47185, 1001}, {45143, 47187, 1016}, {45144, 47188, 1002}, {45146, 47190, 2001},
                         {45148, 47192, 2001}, {45165, 47209, 1002}, {45166, 47210, 1002}, {45167, 47211, 1002},
                         {45168, 47212, 2001}, {45171, 47215, 1002}, {45172, 47216, 2007}, {45175, 47219, 1002},
                         {45176, 47238, 2004}, {45178, 47240, 1002}, {45179, 47241, 1002}, {45180, 47242, 1002},
                         {45181, 47243, 1002}};
  for (const Row &r : telling) {
    const PageLayoutRecord *found = nullptr;
    for (const PageLayoutRecord &rec : KivPageRecords)
      if (rec.Key == r.key) found = &rec;
    ASSERT_NE(found, nullptr) << r.key;
    EXPECT_EQ(found->NodeId, r.node) << r.key;
    EXPECT_EQ(found->LayoutTypeId, r.type) << r.key;
  }
  for (const PageLayoutRecord &rec : KivPageRecords) {
    EXPECT_GE(rec.Key, 45056u);
    EXPECT_LE(rec.Key, 45181u);
    EXPECT_GE(rec.NodeId, 47104u);
    EXPECT_LE(rec.NodeId, 47243u);
  }
  const UINT32 button_kinds[][2] = {{45074, 65576}, {45078, 65576}, {45144, 65576}, {45181, 65576}, {45166, 65574},
                                    {45171, 65557}, {45178, 65557}, {45180, 65557}, {45172, 65619}, {45091, 65561}};
  for (const auto &k : button_kinds) {
    for (const PageLayoutRecord &rec : KivPageRecords) {
      if (rec.Key == k[0]) {
        EXPECT_EQ(KivPageKind(&rec), k[1]) << k[0];
      }
    }
  }
  EXPECT_EQ(KivSensorTable[4].Item, 22);
  EXPECT_EQ(KivSensorTable[5].ValueId, 289);
  EXPECT_EQ(KivSensorTable[6].ValueId, 291);
}

// "Setup" byte 246 empties the SATA list; a "Setup" too short for the byte
// keeps it; the board's hide flag takes the board image out.
TEST_F(BoardInfoTest, TheKivPageLeavesOutWhatTheBoardAsks) {
  InStay([&] {
    auto ports = [] {
      WidgetNode *list = FindNodeById(KivRoot, KIV_NODE_PORT_LIST);
      size_t n = 0;
      for (WidgetNode *c = list != nullptr ? list->FirstChild : nullptr; c != nullptr; c = c->Next) ++n;
      return n;
    };
    ASSERT_NE(KivRoot, nullptr);
    EXPECT_EQ(ports(), 7u);
    SetupBytes()[246] = 1;
    BuildKivPage();
    EXPECT_EQ(ports(), 0u);
    const UINT64 size = gVariableCache[sim::var::kSetup].Size;
    gVariableCache[sim::var::kSetup].Size = 246;
    BuildKivPage();
    EXPECT_EQ(ports(), 7u) << "the byte is past the variable's end";
    gVariableCache[sim::var::kSetup].Size = size;
    SetupBytes()[246] = 0;
    auto image = [] {
      for (WidgetNode *c = KivRoot->FirstChild; c != nullptr; c = c->Next)
        if (FindNodeById(c, 47108) != nullptr || c->NodeId == 47108) return true;
      return false;
    };
    EXPECT_TRUE(image());
    Session.BoardItemHideFlag = 1;
    BuildKivPage();
    EXPECT_FALSE(image());
    Session.BoardItemHideFlag = 0;
    BuildKivPage();
    BuildKivSensorRows();
  });
}

// Stepping the profile: "Customized" is never reached; platform type 3 skips
// "Power Saving"; with fewer than two presets the index stays.
TEST_F(BoardInfoTest, StepsOfThePerformanceProfile) {
  InStay([&] {
    EnterKivMode(0);
    ASSERT_EQ(Kiv.ProfileIndex, 1);
    std::vector<int> forward, backward;
    for (int i = 0; i < 4; ++i) {
      OnKivProfileNext(nullptr);
      forward.push_back(Kiv.ProfileIndex);
    }
    EXPECT_EQ(forward, (std::vector<int>{2, 0, 1, 2}));
    for (int i = 0; i < 4; ++i) {
      OnKivProfilePrevious(nullptr);
      backward.push_back(Kiv.ProfileIndex);
    }
    EXPECT_EQ(backward, (std::vector<int>{1, 0, 2, 1}));
    Devices().SetPlatformType(3);
    forward.clear();
    for (int i = 0; i < 4; ++i) {
      OnKivProfileNext(nullptr);
      forward.push_back(Kiv.ProfileIndex);
    }
    EXPECT_EQ(forward, (std::vector<int>{2, 1, 2, 1}));
    for (int i = 0; i < 3; ++i) {
      OnKivProfilePrevious(nullptr);
      EXPECT_NE(Kiv.ProfileIndex, 0);
    }
    Devices().SetPlatformType(0);
    const UINT8 count = Kiv.ProfileCount, index = Kiv.ProfileIndex;
    for (UINT8 c : {UINT8{0}, UINT8{1}}) {
      Kiv.ProfileCount = c;
      OnKivProfileNext(nullptr);
      OnKivProfilePrevious(nullptr);
      EXPECT_EQ(Kiv.ProfileIndex, index) << "count " << int(c);
    }
    Kiv.ProfileCount = count;
    // The name button shows the profile's name.
    WidgetNode *name = FindNodeById(KivRoot, KIV_NODE_PROFILE_NAME);
    ASSERT_NE(ItemOf(name), nullptr);
    OnKivProfileNext(nullptr);
    EXPECT_EQ(static_cast<BoardItemData *>(ItemOf(name)->Payload)->StringId, 370 + Kiv.ProfileIndex);
  });
}

// The boot list: a hidden option in BootOrder gets no row and keeps its
// place when the shown rows are reordered; the new order reaches the cached
// BootOrder, but not when the cached one has changed its size.
TEST_F(BoardInfoTest, TheBootListTakesANewOrderAroundHiddenOptions) {
  InStay([&] {
    // The boot options as the post manager's boot flow reads them.
    ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
    BOOT_OPTION *hidden = FindBootOption(3);
    ASSERT_NE(hidden, nullptr);
    hidden->Attributes |= LOAD_OPTION_HIDDEN;
    EnterKivMode(0);  // the rows are made anew at every entry
    std::vector<UINT16> rows;
    for (WidgetNode *r = FindNodeById(KivRoot, KIV_NODE_BOOT_LIST)->FirstChild; r != nullptr; r = r->Next)
      rows.push_back(static_cast<BoardItemData *>(ItemOf(r)->Payload)->StringId);
    EXPECT_EQ(rows, (std::vector<UINT16>{1, 2, 4, 5, 6, 7}));
    const UINT16 bad[] = {2, 2, 4, 5, 6, 7};
    EXPECT_FALSE(TakeKivBootOrder(bad)) << "not a permutation of the rows";
    const UINT16 order[] = {7, 1, 2, 4, 5, 6};
    ASSERT_TRUE(TakeKivBootOrder(order));
    CommitKivBootOrder();
    VARIABLE_CACHE_ENTRY &cached = gVariableCache[sim::var::kBootOrder];
    ASSERT_EQ(cached.Size, 14u);
    std::vector<UINT16> after(static_cast<UINT16 *>(cached.Buffer), static_cast<UINT16 *>(cached.Buffer) + 7);
    EXPECT_EQ(after, (std::vector<UINT16>{7, 1, 3, 2, 4, 5, 6})) << "option 3 keeps its place";
    const UINT16 again[] = {1, 2, 4, 5, 6, 7};
    ASSERT_TRUE(TakeKivBootOrder(again));
    cached.Size = 12;  // the cached BootOrder changed meanwhile
    CommitKivBootOrder();
    cached.Size = 14;
    EXPECT_EQ(static_cast<UINT16 *>(cached.Buffer)[0], 7) << "a pending order of another size is not copied";
    // F7 leaves the KIV page: the pending order goes into the cache.
    ASSERT_EQ(ShownPageNode, KivRoot);
    OnF7Switch();
    EXPECT_EQ(ShownPageNode, AdvancedMode.AdvancedRoot);
    EXPECT_EQ(static_cast<UINT16 *>(cached.Buffer)[0], 1);
    EXPECT_EQ(static_cast<UINT16 *>(cached.Buffer)[2], 3);
    hidden->Attributes &= ~LOAD_OPTION_HIDDEN;
  });
}

// "Switch all": the boot area takes the whole column and gives it back.
TEST_F(BoardInfoTest, SwitchAllTwiceGivesTheColumnItsFirstLayout) {
  InStay([&] {
    EnterKivMode(0);
    auto widget = [](INT32 id) {
      WidgetNode *n = FindNodeById(KivRoot, id);
      return n != nullptr && n->Widget != nullptr ? n->Widget->GetWidget() : nullptr;
    };
    CWidget *boot = widget(KIV_NODE_BOOT_AREA), *profile = widget(KIV_NODE_PROFILE_AREA), *list = widget(KIV_NODE_BOOT_LIST);
    ASSERT_NE(boot, nullptr);
    ASSERT_NE(profile, nullptr);
    ASSERT_NE(list, nullptr);
    const INT32 y = boot->GetY(), height = boot->GetHeight(), listHeight = list->GetHeight();
    EXPECT_EQ(y, 230);
    OnKivSwitchAll(nullptr);
    EXPECT_EQ(boot->GetY(), 0);
    EXPECT_EQ(boot->GetHeight(), 541);
    EXPECT_EQ(list->GetHeight(), 473);
    EXPECT_FALSE(profile->IsVisible());
    OnKivSwitchAll(nullptr);
    EXPECT_EQ(boot->GetY(), y);
    EXPECT_EQ(boot->GetHeight(), height);
    EXPECT_EQ(list->GetHeight(), listHeight);
    EXPECT_TRUE(profile->IsVisible());
  });
}

// The string set under its id in every language of the package.
TEST_F(BoardInfoTest, ATextIsSetInEveryLanguage) {
  InStay([&] {
    ASSERT_EQ(SetHiiStringAllLanguages(EngineHiiHandle, 286, u"%d%s", 42, u" deg"), EFI_SUCCESS);
    for (const CHAR16 *language : {u"en-US", u"fr-FR", u"de-DE", u"ko-KR"}) {
      CHAR16 *text = GetHiiString(EngineHiiHandle, 286, language);
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(Narrow(text), "42 deg");
      FreeAndClear(&text);
    }
    std::u16string long_text(1500, u'y');
    ASSERT_EQ(SetHiiStringAllLanguages(EngineHiiHandle, 286, u"%s", long_text.c_str()), EFI_SUCCESS);
    CHAR16 *text = GetHiiString(EngineHiiHandle, 286, u"en-US");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u16string(text).size(), 1023u) << "cut to the buffer";
    FreeAndClear(&text);
  });
}

// The hardware panel: three groups; the CPU group's fifth row spans the
// line; one value per rotation step, shown after the whole cycle.
TEST_F(BoardInfoTest, TheHardwarePanelRotatesItsValues) {
  InStay([&] {
    WidgetNode *panel = FindNodeById(AdvancedMode.AdvancedRoot, 30755);
    ASSERT_NE(panel, nullptr);
    std::vector<INT32> ids;
    for (WidgetNode *c = panel->FirstChild; c != nullptr; c = c->Next) ids.push_back(c->NodeId);
    const std::vector<INT32> expected = {30756, 30756, 30760, 30760, 30760, 30760, 30761, 30766, 30756, 30760,
                                         30760, 30761, 30766, 30756, 30760, 30760, 30761};
    EXPECT_EQ(ids, expected);
    HardwareInfoPosition = 0;
    // While the pointer's device is busy the rotation waits.
    pointer_.Protocol()->IsBusy = [](BOARD_POINTER_PROTOCOL *) EFIAPI -> BOOLEAN { return TRUE; };
    EXPECT_EQ(RotateHardwareInfo(nullptr), EFI_SUCCESS);
    EXPECT_EQ(HardwareInfoPosition, 0u);
    pointer_.Protocol()->IsBusy = [](BOARD_POINTER_PROTOCOL *) EFIAPI -> BOOLEAN { return FALSE; };
    for (int i = 0; i < 11; ++i) EXPECT_EQ(RotateHardwareInfo(nullptr), EFI_SUCCESS);
    CHAR16 *text = GetHiiString(EngineHiiHandle, 209, u"en-US");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Narrow(text), "3600 MHz") << "the first entry: the CPU clock";
    FreeAndClear(&text);
  });
}

}  // namespace
}  // namespace staytest

