// The fan records built from the five setup variables, the curves applied to
// "Wirl" and to the hardware monitor, and the fan header mode registers,
// against the simulated chip behind the register map.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "gui/pages/features/fan_records.h"
#include "interfaces/driver/setup_services.h"
#include "platform/devices/hwm_chip.h"
#include "platform/platform.h"
#include "platform/runtime/runtime_services.h"
#include "sim/board/fan_settings.h"
#include "support/hardware.h"
#include "support/tables.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The engine's working cache as the fan code sees it: two variables.
std::map<std::u16string, Bytes> g_cache;

// The caller gets a pointer into the map's own bytes, not a copy. What the fan code writes to a
// variable therefore lands in g_cache, where the tests read it back. The GUID is ignored, and an
// unknown name leaves both outputs untouched.
EFI_STATUS EFIAPI FindCached(const CHAR16 *Name, const EFI_GUID *, VOID **Buffer, UINTN *Size) {
  auto it = g_cache.find(std::u16string(Name));
  if (it == g_cache.end()) return EFI_NOT_FOUND;
  *Buffer = it->second.data();
  *Size = it->second.size();
  return EFI_SUCCESS;
}

class FanRecords : public ::testing::Test {
 protected:
  // The steps build on each other: the runtime services are in place before the support library
  // gets the system table, and the simulated hardware is installed before the access layer is
  // started. The cache is refilled for each test, so changes to a variable don't carry over.
  FanRecords() {
    platform_.SetRuntimeServices(runtime_.Table());
    SupportLibraryInit(platform_.FirmwareImage(), platform_.SystemTable());
    EXPECT_EQ(hardware_.Install(platform_.BootServices(), &hardware_handle_), EFI_SUCCESS);
    EXPECT_EQ(HardwareAccessInit(platform_.SystemTable()), EFI_SUCCESS);
    EXPECT_EQ(chip_.Install(platform_.BootServices(), &chip_handle_), EFI_SUCCESS);
    services_.FindCachedVariable = FindCached;
    EFI_HANDLE handle = nullptr;
    EXPECT_EQ(platform_.BootServices()->InstallProtocolInterface(&handle, const_cast<EFI_GUID *>(&SETUP_SERVICES_PROTOCOL_GUID),
                                                                 EFI_NATIVE_INTERFACE, &services_),
              EFI_SUCCESS);
    g_cache = {{u"Wirl", sim::WirlDefaults()}, {u"WirlConfig", sim::WirlConfigDefaults()}};
  }
  ~FanRecords() override {
    // The records are released in the destructor's body, while the simulated platform still
    // exists; the members are destroyed only after it.
    ReleaseFanData();
    g_cache.clear();
  }

  // Indexing the map creates an empty entry when the name is absent, so a test that has erased the
  // variable mustn't call this if it has to stay missing.
  Bytes &Wirl() { return g_cache[u"Wirl"]; }
  void SetVariable(const char16_t *name, const EFI_GUID &guid, const Bytes &data) {
    runtime_.Variables().SetRaw(name, guid, 7, data);
  }
  uint8_t Reg(uint8_t bank, uint8_t reg) { return chip_.Read(bank, reg); }
  // The Manual curve of points 1-3 with the usual ends.
  static FanCurve Manual(uint32_t t1, uint32_t d1, uint32_t t2, uint32_t d2, uint32_t t3, uint32_t d3) {
    // The fixed ends are 0 degrees at duty 51 and 75 degrees at duty 255; the caller chooses only
    // the three points between.
    return FanCurve{{0, t1, t2, t3, 75}, {51, d1, d2, d3, 255}};
  }

  // The order of these members counts, as C++ constructs them in the order declared: the clock
  // comes from platform_, and chip_ is built on hardware_.
  host::Platform platform_;
  host::RuntimeServices runtime_{platform_.clock()};
  host::SimulatedHardware hardware_{platform_.clock()};
  EFI_HANDLE hardware_handle_ = nullptr;
  host::SimulatedHwmChip chip_{hardware_};
  EFI_HANDLE chip_handle_ = nullptr;
  SETUP_SERVICES_PROTOCOL services_{};
};

// The points keep 5 degrees between them and the top one is held at 75. Three points at 60 are
// spread downwards to 50, 55 and 60. With base 20, temperatures 10 and 18 are raised to 20 and 25,
// and 80 comes down to 75.
TEST(FanCurveClamp, KeepsManualPointsApartAndBelowTheLastTemperature) {
  struct Case {
    uint8_t base;
    uint32_t in[5], out[5];
  } cases[] = {
      {20, {99, 10, 18, 80, 90}, {20, 20, 25, 75, 75}},
      {0, {0, 30, 50, 70, 75}, {0, 30, 50, 70, 75}},
      {0, {0, 60, 60, 60, 75}, {0, 50, 55, 60, 75}},
  };
  for (const Case &c : cases) {
    uint32_t t[5];
    // ClampFanCurve changes the array in place, so it works on a copy and the table's input stays
    // as written.
    std::memcpy(t, c.in, sizeof t);
    ClampFanCurve(t, c.base);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(t[i], c.out[i]) << "base " << int(c.base) << " point " << i;
  }
}

// The slope is the duty difference times 8 over the temperature difference, rounded down: 51 to
// 153 over 30 degrees is 816 / 30 = 27, or 0x1B, and 100 to 230 over 30 degrees is 1040 / 30 = 34,
// or 0x22.
TEST(FanCurveSlope, EighthsPerDegreeAndTheStepForEqualTemperatures) {
  struct Case {
    int dA, dB, tA, tB;
    uint8_t slope;
  } cases[] = {
      {51, 153, 30, 60, 0x1B}, {100, 200, 40, 50, 0x50}, {200, 230, 50, 70, 0x0C}, {100, 230, 40, 70, 0x22},
      {51, 153, 60, 60, 0x7F},  // equal temperatures: a step, never a division by zero
      {51, 153, 60, 40, 0x7F},  // falling temperatures: the same
  };
  for (const Case &c : cases) EXPECT_EQ(FanSlope(c.dA, c.dB, c.tA, c.tB), c.slope) << c.dA << " " << c.dB << " " << c.tA << " " << c.tB;
}

TEST_F(FanRecords, BuiltFromTheFiveVariables) {
  const Bytes wirl = sim::WirlDefaults();
  const Bytes config = sim::WirlConfigDefaults();
  Bytes dcWirl = wirl;
  dcWirl[0] = 2;  // the CPU fan in DC mode
  Bytes offWirl = wirl;
  offWirl[0] = 0;  // fan control off: full speed whatever the profile
  offWirl[1] = 3;
  const uint8_t calibration[4] = {30, 40, 50, 60};
  // Bytes 0 and 4 belong to the CPU fan and the first chassis fan. Only a 2 lets the calibrated
  // duty in, so the calibrated row expects 30 percent for the CPU fan while the chassis fan, with
  // a 1, keeps 51.
  const uint8_t flagPwm[16] = {2, 0, 0, 0, 1, 0, 0, 0};
  const uint8_t features[7] = {1, 0, 0, 0, 0, 0, 0};
  // The sizes stand apart from the data, so a short variable is tested by giving the full bytes
  // with a smaller size; the builder must go by the size. Where the Manual temperatures can't be
  // read they count as 0, and the 5 degree spacing then puts point 3 at 10.
  struct Case {
    const char *name;
    const Bytes *wirl;
    size_t wirlSize;
    const Bytes *config;
    size_t configSize;
    bool calibrated, featuresRead;
    uint32_t cpuProfile, cpuSet, cpuMinimum, cha1Minimum, cpuStandardT0, cpuManualT3;
  } cases[] = {
      {"defaults", &wirl, 90, &config, 110, false, false, 0, FAN_SET_PWM, 51, 51, 30, 70},
      {"calibrated", &wirl, 90, &config, 110, true, false, 0, FAN_SET_PWM, FanPercentToPwm(30), 51, 30, 70},
      {"automatic treated as DC", &wirl, 90, &config, 110, false, true, 0, FAN_SET_DC, 153, 51, 35, 70},
      {"DC mode", &dcWirl, 90, &config, 110, false, false, 0, FAN_SET_DC, 153, 51, 35, 70},
      {"control off", &offWirl, 90, &config, 110, false, false, 4, FAN_SET_PWM, 51, 51, 30, 70},
      {"Wirl missing", nullptr, 0, &config, 110, false, false, 4, FAN_SET_PWM, 51, 51, 30, 10},
      {"Wirl short", &wirl, 4, &config, 110, false, false, 0, FAN_SET_PWM, 51, 51, 30, 10},
      {"WirlConfig short", &wirl, 90, &config, 3, false, false, 0, FAN_SET_PWM, 51, 51, 30, 70},
      {"WirlConfig missing", &wirl, 90, nullptr, 0, false, false, 0, FAN_SET_PWM, 51, 51, 0, 70},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The records are global, so those of the previous row are dropped first; otherwise a value
    // the builder failed to set could pass by being left over.
    ReleaseFanData();
    // Everything starts as null with size 0, which is how the builder is told that a variable is
    // absent.
    FAN_VARIABLES v{};
    v.Wirl = c.wirl != nullptr ? c.wirl->data() : nullptr;
    v.WirlSize = c.wirlSize;
    v.WirlConfig = c.config != nullptr ? c.config->data() : nullptr;
    v.WirlConfigSize = c.configSize;
    if (c.calibrated) {
      v.CalibrateData = calibration;
      v.CalibrateDataSize = sizeof calibration;
      v.CalibrateFlag = flagPwm;
      v.CalibrateFlagSize = sizeof flagPwm;
    }
    if (c.featuresRead) {
      v.Features = features;
      v.FeaturesSize = sizeof features;
    }
    BuildFanRecords(&v);
    const FanRecord *cpu = FanLiveRecord(14);
    const FanRecord *cha1 = FanLiveRecord(15);
    EXPECT_EQ(cpu->FanId, 14u);
    EXPECT_EQ(cpu->Profile, c.cpuProfile);
    EXPECT_EQ(cpu->ControlSet, c.cpuSet);
    EXPECT_EQ(cpu->MinimumDuty, c.cpuMinimum);
    EXPECT_EQ(cha1->MinimumDuty, c.cha1Minimum);
    EXPECT_EQ(cpu->Standard.Temperature[0], c.cpuStandardT0);
    EXPECT_EQ(cpu->Manual.Temperature[3], c.cpuManualT3);
    // Whatever the variables said, the Manual curve starts at the fan's minimum duty, which may be
    // a calibrated one, and ends at 255.
    EXPECT_EQ(cpu->Manual.Duty[0], cpu->MinimumDuty);
    EXPECT_EQ(cpu->Manual.Duty[4], 255u);
    EXPECT_EQ(cpu->FullSpeed.Duty[0], 255u);
    EXPECT_EQ(FanLiveRecord(18)->FanId, 0u) << "fan 18's records never reach the live array";
    EXPECT_EQ(FanPresetRecord(18, FAN_SET_PWM)->ControlSet, 2u);
    EXPECT_EQ(FanLiveRecord(20)->FanId, 20u);
    EXPECT_EQ(FanLiveRecord(20)->MinimumDuty, 51u) << "fan 20 never takes a calibrated duty";
    EXPECT_EQ(FanTuningFanCount, 4u);
    // The Manual temperatures stay in order whatever the variables held.
    for (int i = 1; i < 5; ++i) EXPECT_LE(cpu->Manual.Temperature[i - 1], cpu->Manual.Temperature[i]);
  }
}

TEST_F(FanRecords, ProfileCurvesAndTheCpuFanOffset) {
  const Bytes wirl = sim::WirlDefaults();
  Bytes config = sim::WirlConfigDefaults();
  config[90] = 40;  // a Turbo offset larger than the temperature: 0 degrees, no wrap
  FAN_VARIABLES v{};
  v.Wirl = wirl.data();
  v.WirlSize = wirl.size();
  v.WirlConfig = config.data();
  v.WirlConfigSize = config.size();
  // The offset is taken from points 1 and 2 of the CPU fan's curve: 60 - 10 = 50 and 70 - 10 = 60,
  // with point 3 left at 75. The Turbo start of 25 less its own offset of 40 would wrap as an
  // unsigned number, so it is held at 0.
  v.CpuFanOffset = 10;
  BuildFanRecords(&v);
  const FanRecord *cpu = FanLiveRecord(14);
  EXPECT_EQ(cpu->Standard.Temperature[1], 50u);  // 60 less the offset
  EXPECT_EQ(cpu->Standard.Temperature[2], 60u);
  EXPECT_EQ(cpu->Standard.Temperature[3], 75u);  // only points 1 and 2
  EXPECT_EQ(cpu->Turbo.Temperature[0], 0u);
  EXPECT_EQ(cpu->Silent.Temperature[0], 35u);
  EXPECT_EQ(FanLiveRecord(15)->Standard.Temperature[1], 60u) << "only the CPU fan has the offset";
  EXPECT_EQ(FanLiveRecord(15)->Turbo.Temperature[1], 55u);
}

TEST_F(FanRecords, LoadReadsTheVariablesAndPublishesTheRecords) {
  // Unlike "Wirl", these go into the runtime variables and not the cache, so LoadFanData has to
  // gather its input from both places.
  SetVariable(u"FanCalibrateData", FAN_CALIBRATE_DATA_GUID, {30, 40, 50, 60});
  SetVariable(u"FanCalibrateFlag", FAN_SETUP_VARIABLE_GUID, Bytes{2, 0, 0, 0, 2, 0, 0, 0});  // short: the rest count as 0
  LoadFanData();
  EXPECT_EQ(FanLiveRecord(14)->MinimumDuty, FanPercentToPwm(30));
  EXPECT_EQ(FanLiveRecord(15)->MinimumDuty, FanPercentToPwm(40));
  // The flag variable ends before this fan's entry, so the missing flag counts as 0 and the
  // default duty stays.
  EXPECT_EQ(FanLiveRecord(16)->MinimumDuty, 51u);
  VOID *records = nullptr;
  ASSERT_EQ(platform_.BootServices()->LocateProtocol(const_cast<EFI_GUID *>(&FAN_DATA_PROTOCOL_GUID), nullptr, &records), EFI_SUCCESS);
  // The published interface is the live array itself. Anyone who located it sees later changes
  // without another lookup.
  EXPECT_EQ(records, FanLiveRecords);
}

TEST_F(FanRecords, RegistersWrittenForEachProfile) {
  LoadFanData();
  struct Case {
    uint32_t profile;
    uint8_t r60, r61, r62, r63, r64, segment10, segment11;
    bool commits;
  } cases[] = {
      // Standard (30, 51), (60, 153), full at 70: the first slope 0x1B, the change to the second 0x36.
      {FAN_PROFILE_STANDARD, 0x80, 30, 70, 51, 0x1B, 60, 0xB6, true},
      {FAN_PROFILE_SILENT, 0x80, 35, 75, 51, 0x1B, 65, 0xB6, true},
      {FAN_PROFILE_TURBO, 0x80, 25, 65, 51, 0x1B, 55, 0xB6, true},
      {FAN_PROFILE_FULL_SPEED, 0x80, 25, 65, 0xFF, 0x1B, 55, 0x00, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.profile);
    // The commit counter runs on through the whole test, so each row compares with the count taken
    // just before it.
    const uint32_t commits = chip_.Commits(1);
    FanRecord *cpu = FanLiveRecord(14);
    ApplyFanSettings(14, c.profile, FanProfileCurve(cpu, c.profile), FAN_SET_PWM, 0);
    EXPECT_EQ(Reg(0, 0x60), c.r60);
    EXPECT_EQ(Reg(0, 0x61), c.r61);
    EXPECT_EQ(Reg(0, 0x62), c.r62);
    EXPECT_EQ(Reg(0, 0x63), c.r63);
    EXPECT_EQ(Reg(0, 0x64), c.r64);
    EXPECT_EQ(Reg(2, 0x10), c.segment10);
    EXPECT_EQ(Reg(2, 0x11), c.segment11);
    EXPECT_EQ(chip_.Commits(1), commits + (c.commits ? 1 : 0));
    EXPECT_EQ(Wirl()[0], c.profile == FAN_PROFILE_FULL_SPEED ? 0 : 3);
  }
  EXPECT_EQ(Wirl()[1], FAN_PROFILE_TURBO) << "Full Speed keeps the profile byte";
  EXPECT_EQ(chip_.Duty(1), 0xFF);
}

TEST_F(FanRecords, ManualCurveReachesWirlAndTheChip) {
  LoadFanData();
  // The second slope is flatter than the first: one slope from point 1 to 3.
  FanCurve curve = Manual(40, 100, 50, 200, 70, 230);
  ApplyFanSettings(15, FAN_PROFILE_MANUAL, &curve, FAN_SET_PWM, 0);
  // Each fan has 18 bytes in "Wirl": fan 15 starts at 18, fan 16 at 36 and fan 20 at 72. The
  // pointer stays good through both calls because the variable isn't resized.
  const uint8_t *slot = Wirl().data() + 18;
  EXPECT_EQ(slot[0], 3);
  EXPECT_EQ(slot[1], 3);
  EXPECT_EQ(slot[11], 40);
  EXPECT_EQ(slot[7], 50);
  EXPECT_EQ(slot[5], 70);
  EXPECT_EQ(slot[13], FanPwmToPercent(100));
  EXPECT_EQ(slot[9], FanPwmToPercent(200));
  EXPECT_EQ(slot[6], FanPwmToPercent(230));
  EXPECT_EQ(Reg(0, 0x69), 40);
  EXPECT_EQ(Reg(0, 0x6A), 70);
  EXPECT_EQ(Reg(0, 0x6B), 100);
  // The first slope would be 0x50 and the second 30 * 8 / 20 = 12. As the second is flatter, one
  // slope covers points 1 to 3: 130 * 8 / 30 = 34, or 0x22. The change at the middle point is then
  // 0, which leaves only the top bit, 0x80, in the segment register.
  EXPECT_EQ(Reg(0, 0x6C), 0x22);
  EXPECT_EQ(Reg(2, 0x20), 50);
  EXPECT_EQ(Reg(2, 0x21), 0x80);
  EXPECT_EQ(Reg(0, 0x68), 0x80);
  // The curve goes into the live record and also into the preset of the set in use, so both have
  // to be checked.
  EXPECT_EQ(FanLiveRecord(15)->Manual.Temperature[1], 40u);
  EXPECT_EQ(FanPresetRecord(15, FAN_SET_PWM)->Manual.Duty[2], 200u);

  // A maximum duty below the minimum is kept as 100 percent; an upper
  // temperature above 75 as 75; equal temperatures give the step slope.
  curve = Manual(60, 120, 60, 150, 90, 20);
  ApplyFanSettings(15, FAN_PROFILE_MANUAL, &curve, FAN_SET_PWM, 0);
  EXPECT_EQ(slot[6], 100);
  EXPECT_EQ(slot[5], 75);
  EXPECT_EQ(Reg(0, 0x6C) & 0x7F, 0x7F);
}

TEST_F(FanRecords, FanStopOnTheDcSetOfAChassisFan) {
  LoadFanData();
  // The header is switched to DC before the curve is applied, so that the live record and the set
  // passed with the curve agree.
  SetFanHeaderMode(16, FAN_SET_DC);
  FanCurve curve = Manual(40, 160, 55, 200, 70, 230);
  ApplyFanSettings(16, FAN_PROFILE_MANUAL, &curve, FAN_SET_DC, 1);
  const uint8_t *slot = Wirl().data() + 36;
  EXPECT_EQ(slot[0], 2);
  EXPECT_EQ(slot[15], 1);
  EXPECT_EQ(slot[12], 40);  // the DC set's lower temperature
  EXPECT_EQ(Reg(0, 0x70), 40) << "the fan stops below point 1";
  EXPECT_EQ(FanLiveRecord(16)->FanStopEnabled, 1);
  // With fan stop on, 30 degrees is below point 1 at 40, so the fan must stand still instead of
  // running at the minimum duty; at 75 it runs at full speed.
  chip_.SetTemperature(1, 30);
  EXPECT_EQ(chip_.Rpm(3), 0);
  chip_.SetTemperature(1, 75);
  EXPECT_EQ(chip_.Rpm(3), 1800);
}

TEST_F(FanRecords, FanTwentyChangesWirlButNeverTheChip) {
  LoadFanData();
  const Bytes before = chip_.ControlRegisters();
  FanCurve curve = Manual(40, 100, 50, 150, 60, 200);
  ApplyFanSettings(20, FAN_PROFILE_MANUAL, &curve, FAN_SET_PWM, 0);
  EXPECT_EQ(Wirl()[72 + 11], 40);
  EXPECT_EQ(chip_.ControlRegisters(), before);
  // The Manual call left 3 in the profile byte. Applying Turbo must leave it there.
  ApplyFanSettings(20, FAN_PROFILE_TURBO, &curve, FAN_SET_PWM, 0);
  EXPECT_EQ(Wirl()[72 + 1], 3) << "only Manual does anything for fan 20";
}

TEST_F(FanRecords, ShortOrMissingWirlIsNeitherWrittenNorApplied) {
  LoadFanData();
  const Bytes before = chip_.ControlRegisters();
  FanCurve curve = Manual(40, 100, 50, 150, 60, 200);
  // 40 bytes end before fan 17's slot at 54, so writing it would run past the variable. The
  // records were loaded from the full variable first, so only the apply step meets the short one.
  Wirl().resize(40);
  const Bytes shortWirl = Wirl();
  ApplyFanSettings(17, FAN_PROFILE_MANUAL, &curve, FAN_SET_PWM, 0);
  EXPECT_EQ(Wirl(), shortWirl);
  g_cache.erase(u"Wirl");
  ApplyFanSettings(17, FAN_PROFILE_STANDARD, &curve, FAN_SET_PWM, 0);
  EXPECT_EQ(chip_.ControlRegisters(), before);
}

TEST_F(FanRecords, EqualStandardTemperaturesProgramAStep) {
  Bytes &config = g_cache[u"WirlConfig"];
  config[0] = 60;  // t0 = t1 = 60 in the CPU fan's PWM set
  config[2] = 60;  // t2 = t1
  // The two temperatures are changed in the cache before the load, since the records take their
  // values from it at that moment.
  LoadFanData();
  ApplyFanSettings(14, FAN_PROFILE_STANDARD, &FanLiveRecord(14)->Standard, FAN_SET_PWM, 0);
  EXPECT_EQ(Reg(0, 0x64), 0x7F);
  // Both slopes are the step value 0x7F, so their difference is 0 and just the top bit remains.
  EXPECT_EQ(Reg(2, 0x11), ((0x7F - 0x7F) & 0xFF) | 0x80);
}

TEST_F(FanRecords, HeaderModeBitsAndTheLiveRecord) {
  LoadFanData();
  // Each fan has one bit, at the same place in both registers. Register A's bit is set for either
  // mode, while register B's is set for PWM and clear for DC.
  struct Case {
    uint32_t fan, set, bit;
    bool inB;
  } cases[] = {{14, FAN_SET_DC, 2, false}, {15, FAN_SET_PWM, 3, true}, {17, FAN_SET_DC, 5, false}, {20, FAN_SET_PWM, 6, true}};
  for (const Case &c : cases) {
    SetFanHeaderMode(c.fan, c.set);
    EXPECT_NE(hardware_.Mmio(FAN_HEADER_MODE_REGISTER_A, 4) & (1u << c.bit), 0u) << c.fan;
    EXPECT_EQ((hardware_.Mmio(FAN_HEADER_MODE_REGISTER_B, 4) & (1u << c.bit)) != 0, c.inB) << c.fan;
    EXPECT_EQ(FanLiveRecord(c.fan)->ControlSet, c.set);
  }
  // Register A is kept to show that the next two calls, an unknown header and an unknown set,
  // change none of its bits.
  const uint64_t a = hardware_.Mmio(FAN_HEADER_MODE_REGISTER_A, 4);
  SetFanHeaderMode(18, FAN_SET_DC);
  SetFanHeaderMode(15, 2);
  EXPECT_EQ(hardware_.Mmio(FAN_HEADER_MODE_REGISTER_A, 4), a) << "no header for fan 18, no bits for set 2";
}

}  // namespace
