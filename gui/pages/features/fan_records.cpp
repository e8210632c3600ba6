/*
 * Turns the stored fan settings into records in memory and carries a changed setting back to the
 * store and the chip. LoadFanData collects the variables and BuildFanRecords decodes them into a
 * PWM and a DC preset per fan, then copies the chosen one into FanLiveRecords, the array handed
 * out as the protocol interface. ApplyFanSettings works the other way: it edits the cached "Wirl"
 * bytes and the records, then ProgramFanCurves picks the register writer for the profile. The
 * preset and live arrays, PresetsReady and HwmChip are shared state, and register writes reach the
 * chip only after ApplyFanSettings has located its protocol.
 */
#include "gui/pages/features/fan_records.h"

#include "interfaces/board/hwm_chip.h"
#include "interfaces/driver/setup_services.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/hardware.h"
#include "support/tables.h"
#include "uefi/system_table.h"

FanRecord FanPresetTable[FAN_PRESET_RECORDS];
FanRecord FanLiveRecords[FAN_LIVE_RECORDS];
// Stays 0 until BuildFanRecords has run, and returns to 0 in ReleaseFanData.
UINT32 FanTuningFanCount = 0;

namespace {

// The fan ids of the preset table (two records each) and of the "Wirl" slots
// with their byte in "SetupHWMFeatures".
constexpr UINT32 PRESET_FAN_IDS[FAN_PRESET_RECORDS / 2] = {14, 15, 16, 17, 18, 20};
// A fan's position here is also its slot number in "Wirl" and "WirlConfig" and its index into the
// calibration data, so reordering the list would make fans read each other's stored bytes.
constexpr UINT32 SLOT_FAN_IDS[FAN_SLOTS] = {14, 15, 16, 17, 20};
// Runs parallel to SLOT_FAN_IDS. The highest offset is 6, which is why LoadFanData reads seven
// bytes of this variable.
constexpr UINT32 SLOT_FEATURE_BYTES[FAN_SLOTS] = {0, 2, 3, 4, 6};
constexpr UINT32 FAN_ID_CPU = 14;
constexpr UINT32 FAN_ID_FIXED = 18;
constexpr UINT32 FAN_ID_SPARE = 20;
// Minimum duties are on the 0 to 255 scale: 51 is 20 percent and 153 is 60 percent.
constexpr UINT32 DEFAULT_MINIMUM_PWM = 51;
constexpr UINT32 DEFAULT_MINIMUM_DC = 153;
// Both the fixed temperature of a Manual curve's last point and the upper limit that ClampFanCurve
// and ApplyFanSettings enforce.
constexpr UINT32 MANUAL_LAST_TEMPERATURE = 75;
constexpr UINT32 FULL_DUTY = 255;
constexpr UINT32 CALIBRATED_DC = 1;
constexpr UINT32 CALIBRATED_PWM = 2;

// Register banks of the chip.
constexpr UINT8 BANK_CURVE = 0;
constexpr UINT8 BANK_SEGMENT = 2;
constexpr UINT8 COMMIT_REGISTER = 0x0A;
constexpr UINT8 COMMIT_BIT = 0x80;

// Lets FanPresetRecord and BuildFanRecords fill the table on first use, whichever runs first. A
// second fill would wipe curves already decoded.
BOOLEAN PresetsReady = FALSE;
// Looked up anew by each ApplyFanSettings call that gets past its argument checks. While it is
// null the register helpers do nothing, so the curve writers need no test of their own.
HWM_CHIP_ACCESS_PROTOCOL *HwmChip = nullptr;

// Even indexes are PWM records and odd ones DC, an order FanPresetRecord depends on. Only values
// that don't come from a variable, or that need a default, are set; the other curves stay zero
// until BuildFanRecords fills them.
VOID InitPresetTable() {
  ZeroBytes(FanPresetTable, sizeof FanPresetTable);
  for (UINT32 i = 0; i < FAN_PRESET_RECORDS; ++i) {
    FanRecord &r = FanPresetTable[i];
    const BOOLEAN dc = (i & 1) != 0;
    r.FanId = PRESET_FAN_IDS[i / 2];
    r.ControlSet = dc ? FAN_SET_DC : FAN_SET_PWM;
    r.FanStopAvailable = dc && r.FanId != FAN_ID_CPU ? 1 : 0;
    // The duty is 255 at each point, so this curve gives full speed whatever its temperatures are.
    r.FullSpeed = {{0, 100, 100, 100, 100}, {FULL_DUTY, FULL_DUTY, FULL_DUTY, FULL_DUTY, FULL_DUTY}};
    r.BaseTemperature = r.FanId == FAN_ID_SPARE ? 20 : 0;
    r.MinimumDuty = dc ? DEFAULT_MINIMUM_DC : DEFAULT_MINIMUM_PWM;
  }
  PresetsReady = TRUE;
}

// A byte of outside data; 0 past its end (or without data).
UINT8 ByteAt(const UINT8 *Data, UINTN Size, UINTN Offset) { return Data != nullptr && Offset < Size ? Data[Offset] : 0; }
// Assembles a little-endian word byte by byte, so alignment doesn't matter and a truncated word is
// completed with zeros: 02 00 00 00 gives 2, and so does a lone 02.
UINT32 WordAt(const UINT8 *Data, UINTN Size, UINTN Offset) {
  UINT32 value = 0;
  for (UINTN i = 0; i < 4; ++i) value |= (UINT32)ByteAt(Data, Size, Offset + i) << (8 * i);
  return value;
}

UINT32 Max(UINT32 A, UINT32 B) { return A > B ? A : B; }
UINT32 Min(UINT32 A, UINT32 B) { return A < B ? A : B; }
// A lowered temperature stops at 0 degrees rather than wrapping round.
UINT32 Lowered(UINT32 Temperature, UINT32 By) { return Temperature > By ? Temperature - By : 0; }

// The Standard, Turbo and Silent curves of one record from "WirlConfig"
// (Base: the record's first byte in it; the offsets' first bytes).
VOID FillProfileCurves(FanRecord *Record, const FAN_VARIABLES *V, UINTN Base, UINTN TurboAt, UINTN SilentAt) {
  // One control set takes nine bytes from Base: five temperatures, then four duties. The fifth
  // duty isn't stored and is fixed at 255. Turbo and Silent share the Standard duties and only
  // shift the temperatures, Turbo down so the fan speeds up earlier, Silent up so it does so
  // later.
  const UINT8 *cfg = V->WirlConfig;
  const UINTN size = V->WirlConfigSize;
  for (UINT32 i = 0; i < FAN_POINTS; ++i) {
    const UINT32 t = ByteAt(cfg, size, Base + i);
    const UINT32 d = i + 1 < FAN_POINTS ? ByteAt(cfg, size, Base + FAN_POINTS + i) : FULL_DUTY;
    Record->Standard.Temperature[i] = t;
    Record->Standard.Duty[i] = d;
    Record->Turbo.Temperature[i] = Lowered(t, ByteAt(cfg, size, TurboAt + i));
    Record->Turbo.Duty[i] = d;
    Record->Silent.Temperature[i] = t + ByteAt(cfg, size, SilentAt + i);
    Record->Silent.Duty[i] = d;
  }
}

// Points 0 and 4 are fixed ends and points 1 to 3 come from the slot. MinimumDuty and
// BaseTemperature must be set before the call because point 0 copies them. The temperatures are
// raw here; BuildFanRecords clamps them afterwards.
VOID FillManualCurve(FanRecord *Record, const UINT8 *Slot, UINTN SlotSize, BOOLEAN Dc) {
  // The lower and middle values are stored as PWM and DC neighbours, so side selects the byte. The
  // upper temperature and maximum duty have a single byte that both sets share.
  const UINTN side = Dc ? 1 : 0;
  FanCurve &m = Record->Manual;
  m.Temperature[0] = Record->BaseTemperature;
  m.Temperature[1] = ByteAt(Slot, SlotSize, WIRL_LOWER_TEMPERATURE + side);
  m.Temperature[2] = ByteAt(Slot, SlotSize, WIRL_MIDDLE_TEMPERATURE + side);
  m.Temperature[3] = ByteAt(Slot, SlotSize, WIRL_UPPER_TEMPERATURE);
  m.Temperature[4] = MANUAL_LAST_TEMPERATURE;
  m.Duty[0] = Record->MinimumDuty;
  m.Duty[1] = FanPercentToPwm(ByteAt(Slot, SlotSize, WIRL_LOWER_DUTY + side));
  m.Duty[2] = FanPercentToPwm(ByteAt(Slot, SlotSize, WIRL_MIDDLE_DUTY + side));
  m.Duty[3] = FanPercentToPwm(ByteAt(Slot, SlotSize, WIRL_MAXIMUM_DUTY));
  m.Duty[4] = FULL_DUTY;
}

// FAN_SLOTS means "no slot"; callers must test for it before using the result as an index.
UINT32 SlotOfFan(UINT32 FanId) {
  for (UINT32 k = 0; k < FAN_SLOTS; ++k)
    if (SLOT_FAN_IDS[k] == FanId) return k;
  return FAN_SLOTS;
}

// Register access; without the chip's protocol nothing is written and reads
// give 0. The chip's driver reports no errors that could be acted on.
UINT8 HwmRead(UINT8 Bank, UINT8 Register) {
  UINT8 value = 0;
  if (HwmChip != nullptr && HwmChip->ReadRegister != nullptr) (VOID)HwmChip->ReadRegister(Bank, Register, &value);  // no error to act on
  return value;
}
VOID HwmWrite(UINT8 Bank, UINT8 Register, UINT8 Value) {
  if (HwmChip != nullptr && HwmChip->WriteRegister != nullptr) (VOID)HwmChip->WriteRegister(Bank, Register, Value);  // no error to act on
}
// Read-modify-write, so the register's other bits keep their values.
VOID HwmSetBits(UINT8 Bank, UINT8 Register, UINT8 Bits) { HwmWrite(Bank, Register, (UINT8)(HwmRead(Bank, Register) | Bits)); }

// Fan counts from 1, and each fan's curve registers lie 8 apart: First 0x60 gives 0x60 for fan 1
// and 0x68 for fan 2.
UINT8 CurveRegister(UINT8 Fan, UINT8 First) { return (UINT8)(First + 8 * (Fan - 1)); }
// The segment registers lie 16 apart instead: First 0x11 gives 0x31 for fan 3.
UINT8 SegmentRegister(UINT8 Fan, UINT8 First) { return (UINT8)(First + 16 * (Fan - 1)); }

// The chip takes a fan's new curve registers when its control register and
// then the global commit bit are pulsed.
VOID CommitFanCurve(UINT8 Fan) {
  // The control registers aren't contiguous: fans 1 to 3 use 0x15 to 0x17, but fan 4 uses 0x1E.
  HwmSetBits(BANK_CURVE, (UINT8)(Fan < 4 ? 0x14 + Fan : 0x1A + Fan), 0x80);
  HwmSetBits(BANK_CURVE, COMMIT_REGISTER, COMMIT_BIT);
  HwmWrite(BANK_CURVE, COMMIT_REGISTER, (UINT8)(HwmRead(BANK_CURVE, COMMIT_REGISTER) & ~COMMIT_BIT));
}

VOID ClearSegments(UINT8 Fan) {
  HwmWrite(BANK_SEGMENT, SegmentRegister(Fan, 0x15), 0);
  HwmWrite(BANK_SEGMENT, SegmentRegister(Fan, 0x19), 0);
}

// Keeps a slope in seven bits so that WriteHwmFanCurveC can combine it with the preserved top bit
// of register 0x64.
UINT8 AtMost7F(UINT8 Slope) { return Slope > 0x7F ? 0x7F : Slope; }

}  // namespace

// Adding 0.5 before the cast rounds to the nearest value: 50 percent is 127.5 and becomes 128,
// which FanPwmToPercent turns back into 50.
UINT32 FanPercentToPwm(UINT32 Percent) { return (UINT32)(INT32)((float)Percent * 255.0f / 100.0f + 0.5f); }
UINT32 FanPwmToPercent(UINT32 Pwm) { return (UINT32)(INT32)((float)Pwm * 100.0f / 255.0f + 0.5f); }

const FanCurve *FanProfileCurve(const FanRecord *Record, UINT32 Profile) {
  if (Record == nullptr) return nullptr;
  switch (Profile) {
    case FAN_PROFILE_STANDARD: return &Record->Standard;
    case FAN_PROFILE_SILENT: return &Record->Silent;
    case FAN_PROFILE_TURBO: return &Record->Turbo;
    case FAN_PROFILE_MANUAL: return &Record->Manual;
    case FAN_PROFILE_FULL_SPEED: return &Record->FullSpeed;
    default: return nullptr;
  }
}

// Picks by position, not by the record's ControlSet field, so fan 18 is still found after its
// records are marked FAN_SET_FIXED. Fan 16 with DC is entry 2 * 2 + 1 = 5.
FanRecord *FanPresetRecord(UINT32 FanId, UINT32 ControlSet) {
  if (!PresetsReady) InitPresetTable();
  for (UINT32 i = 0; i < FAN_PRESET_RECORDS / 2; ++i)
    if (PRESET_FAN_IDS[i] == FanId) return &FanPresetTable[2 * i + (ControlSet == FAN_SET_PWM ? 0 : 1)];
  return nullptr;
}

FanRecord *FanLiveRecord(UINT32 FanId) {
  return FanId >= FAN_ID_FIRST && FanId < FAN_ID_FIRST + FAN_LIVE_RECORDS ? &FanLiveRecords[FanId - FAN_ID_FIRST] : nullptr;
}

// A first pass upwards sets minimums, then a pass down from the last point sets maximums, leaving
// points 1 to 3 at least 5 degrees apart. With Base 0, {0, 70, 60, 50, 75} becomes {0, 40, 45, 50,
// 75}. The minimums must come first: they keep t[3] - 5 and t[2] - 5 from wrapping below zero in
// unsigned arithmetic.
VOID ClampFanCurve(UINT32 Temperatures[FAN_POINTS], UINT8 Base) {
  UINT32 *t = Temperatures;
  t[0] = Base;
  for (UINT32 i = 1; i < FAN_POINTS; ++i) t[i] = Max(t[i], Base + 5 * (i - 1));
  t[4] = Min(t[4], MANUAL_LAST_TEMPERATURE);
  t[3] = Min(t[3], t[4]);
  t[2] = Min(t[2], t[3] - 5);
  t[1] = Min(t[1], t[2] - 5);
}

VOID BuildFanRecords(const FAN_VARIABLES *V) {
  if (V == nullptr) return;
  if (!PresetsReady) InitPresetTable();
  // Tracing doesn't stop the build. A missing "Wirl" reads as zeros, so each slot gets mode 0 and
  // with it the Full Speed profile.
  if (V->Wirl == nullptr || V->WirlSize < WIRL_SIZE) TraceFailure("the fan settings variable is missing or short", EFI_BAD_BUFFER_SIZE);
  if (V->WirlConfig == nullptr || V->WirlConfigSize < WIRL_CONFIG_SIZE)
    TraceFailure("the fan curve variable is missing or short", EFI_BAD_BUFFER_SIZE);
  ZeroBytes(FanLiveRecord(FAN_ID_CPU), sizeof(FanRecord));
  FanTuningFanCount = 4;
  BOOLEAN dcChosen[FAN_SLOTS] = {};
  for (UINT32 k = 0; k < FAN_SLOTS; ++k) {
    const UINT32 fan = SLOT_FAN_IDS[k];
    FanRecord *pwm = FanPresetRecord(fan, FAN_SET_PWM);
    FanRecord *dc = FanPresetRecord(fan, FAN_SET_DC);
    // The slot's bytes (a short variable reads as zeros past its end).
    const UINTN slotAt = WIRL_SLOT_SIZE * k;
    const UINTN slotSize = V->Wirl != nullptr && V->WirlSize > slotAt ? V->WirlSize - slotAt : 0;
    const UINT8 *slot = slotSize != 0 ? V->Wirl + slotAt : nullptr;
    const UINT8 mode = ByteAt(slot, slotSize, WIRL_MODE);
    const BOOLEAN automatic = mode == 0 || mode == 1;
    // An explicit mode decides by itself. Modes 0 and 1 leave the choice to the fan's feature
    // byte, where 1 selects DC; a missing byte means PWM.
    dcChosen[k] = mode == 2 || (automatic && V->Features != nullptr && ByteAt(V->Features, V->FeaturesSize, SLOT_FEATURE_BYTES[k]) == 1);
    // Mode 0 overrides the stored profile byte.
    const UINT32 profile = mode == 0 ? (UINT32)FAN_PROFILE_FULL_SPEED : (UINT32)ByteAt(slot, slotSize, WIRL_PROFILE);
    pwm->Profile = profile;
    dc->Profile = profile;
    pwm->FanStopEnabled = 0;
    dc->FanStopEnabled = fan == FAN_ID_CPU ? 0 : ByteAt(slot, slotSize, WIRL_FAN_STOP);
    // The chosen set's minimum duty: the calibrated one when the flag says
    // it belongs to that set.
    const UINT32 flag = k < 4 ? WordAt(V->CalibrateFlag, V->CalibrateFlagSize, 4 * k) : 0;
    const BOOLEAN calibrated = fan != FAN_ID_SPARE && V->CalibrateData != nullptr && k < V->CalibrateDataSize;
    // Calibration data is in percent while records hold PWM values: a stored 30 becomes 77.
    const UINT32 calibratedDuty = calibrated ? FanPercentToPwm(V->CalibrateData[k]) : 0;
    // Only the chosen set's minimum is updated; the other set keeps the one it has. This has to
    // precede FillManualCurve, which copies the minimum into point 0.
    if (dcChosen[k])
      dc->MinimumDuty = calibrated && flag == CALIBRATED_DC ? calibratedDuty : DEFAULT_MINIMUM_DC;
    else
      pwm->MinimumDuty = calibrated && flag == CALIBRATED_PWM ? calibratedDuty : DEFAULT_MINIMUM_PWM;
    // Each slot has 18 bytes of curves, PWM first and DC nine bytes later, so the DC curve of slot
    // 2 starts at 45. After the five slots, at 90, come four groups of five offsets: Turbo PWM,
    // Turbo DC, Silent PWM, Silent DC, ending at 110.
    FillProfileCurves(pwm, V, 18 * k, 90, 100);
    FillProfileCurves(dc, V, 18 * k + 9, 95, 105);
    if (fan == FAN_ID_CPU) {
      FanCurve *pwmCurves[3] = {&pwm->Standard, &pwm->Turbo, &pwm->Silent};
      FanCurve *dcCurves[3] = {&dc->Standard, &dc->Turbo, &dc->Silent};
      for (UINT32 i = 0; i < 3; ++i) {
        // The offset is applied after Turbo and Silent have been derived, so each curve is lowered
        // once. It touches just the points above the first that the chip writers use: 1 and 2 for
        // PWM, 1 for DC.
        pwmCurves[i]->Temperature[1] = Lowered(pwmCurves[i]->Temperature[1], V->CpuFanOffset);
        pwmCurves[i]->Temperature[2] = Lowered(pwmCurves[i]->Temperature[2], V->CpuFanOffset);
        dcCurves[i]->Temperature[1] = Lowered(dcCurves[i]->Temperature[1], V->CpuFanOffset);
      }
    }
    FillManualCurve(pwm, slot, slotSize, FALSE);
    FillManualCurve(dc, slot, slotSize, TRUE);
  }
  FanPresetRecord(FAN_ID_FIXED, FAN_SET_PWM)->ControlSet = FAN_SET_FIXED;
  FanPresetRecord(FAN_ID_FIXED, FAN_SET_DC)->ControlSet = FAN_SET_FIXED;
  // The Manual temperatures must be clamped before the copy, or the live records would keep raw
  // values. Fan 18 has no slot, so its live record isn't filled here.
  for (UINT32 k = 0; k < FAN_SLOTS; ++k) {
    const UINT32 fan = SLOT_FAN_IDS[k];
    FanRecord *pwm = FanPresetRecord(fan, FAN_SET_PWM);
    FanRecord *dc = FanPresetRecord(fan, FAN_SET_DC);
    ClampFanCurve(pwm->Manual.Temperature, (UINT8)pwm->BaseTemperature);
    ClampFanCurve(dc->Manual.Temperature, (UINT8)dc->BaseTemperature);
    CopyBytes(FanLiveRecord(fan), dcChosen[k] ? dc : pwm, sizeof(FanRecord));
  }
}

VOID LoadFanData() {
  // These buffers live only for this call, which is enough because BuildFanRecords copies the
  // values out and keeps no pointer.
  FAN_VARIABLES v = {};
  UINT8 calibrateData[4] = {};
  UINT8 calibrateFlag[16] = {};
  UINT8 features[7] = {};
  EFI_GUID setupGuid = FAN_SETUP_VARIABLE_GUID;
  EFI_GUID calibrateGuid = FAN_CALIBRATE_DATA_GUID;
  // A variable that cannot be read counts as absent (no calibration, or
  // automatic control on the PWM set).
  if (gSupportRT != nullptr) {
    // GetVariable takes the buffer's capacity in size and returns the length read, so size is
    // reset before each call. A variable larger than its buffer fails and counts as absent.
    UINTN size = sizeof calibrateData;
    if (!EFI_ERROR(gSupportRT->GetVariable(u"FanCalibrateData", &calibrateGuid, nullptr, &size, calibrateData))) {
      v.CalibrateData = calibrateData;
      v.CalibrateDataSize = size;
    }
    size = sizeof calibrateFlag;
    if (!EFI_ERROR(gSupportRT->GetVariable(u"FanCalibrateFlag", &setupGuid, nullptr, &size, calibrateFlag))) {
      v.CalibrateFlag = calibrateFlag;
      v.CalibrateFlagSize = size;
    }
    size = sizeof features;
    if (!EFI_ERROR(gSupportRT->GetVariable(u"SetupHWMFeatures", &setupGuid, nullptr, &size, features))) {
      v.Features = features;
      v.FeaturesSize = size;
    }
  }
  VOID *interface = nullptr;
  if (gSupportBS != nullptr && !EFI_ERROR(gSupportBS->LocateProtocol(&SETUP_SERVICES_PROTOCOL_GUID, nullptr, &interface)) &&
      interface != nullptr) {
    auto *services = static_cast<SETUP_SERVICES_PROTOCOL *>(interface);
    VOID *buffer = nullptr;
    UINTN size = 0;
    if (!EFI_ERROR(services->FindCachedVariable(u"Wirl", &setupGuid, &buffer, &size))) {
      v.Wirl = static_cast<const UINT8 *>(buffer);
      v.WirlSize = buffer != nullptr ? size : 0;
    }
    buffer = nullptr;
    size = 0;
    if (!EFI_ERROR(services->FindCachedVariable(u"WirlConfig", &setupGuid, &buffer, &size))) {
      v.WirlConfig = static_cast<const UINT8 *>(buffer);
      v.WirlConfigSize = buffer != nullptr ? size : 0;
    }
  }
  interface = nullptr;
  if (gSupportBS != nullptr && !EFI_ERROR(gSupportBS->LocateProtocol(&PLATFORM_CONFIG_PROTOCOL_GUID, nullptr, &interface)) &&
      interface != nullptr) {
    auto *config = static_cast<PLATFORM_CONFIG_PROTOCOL *>(interface);
    VOID *data = nullptr;
    UINT8 offset = 0;
    if (config->QueryReady != nullptr && !EFI_ERROR(config->QueryReady(config, &data)) && config->ReadConfigByte != nullptr) {
      EFI_STATUS status = config->ReadConfigByte(config, PLATFORM_CONFIG_CPU_FAN_OFFSET, &offset);
      if (EFI_ERROR(status)) {
        TraceFailure("reading the CPU fan temperature offset", status);
        offset = 0;
      }
    }
    v.CpuFanOffset = offset;
  }
  BuildFanRecords(&v);
  if (gSupportBS == nullptr) return;
  EFI_HANDLE handle = nullptr;
  // A null handle asks the firmware to create one. The interface is the live array itself, not a
  // copy, so users of the protocol see later changes by ApplyFanSettings and SetFanHeaderMode.
  EFI_STATUS status = gSupportBS->InstallProtocolInterface(&handle, &FAN_DATA_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, FanLiveRecords);
  if (EFI_ERROR(status)) TraceFailure("installing the fan data protocol", status);
}

VOID ReleaseFanData() {
  ZeroBytes(FanLiveRecords, sizeof FanLiveRecords);
  // The next lookup fills the preset table with defaults again, dropping the decoded curves.
  PresetsReady = FALSE;
  HwmChip = nullptr;
  FanTuningFanCount = 0;
}

// Without the setup services or a full-sized "Wirl" it returns before changing any record or
// register. A missing chip protocol doesn't stop it: the settings are stored and only the register
// writes drop out.
VOID ApplyFanSettings(UINT32 FanId, UINT32 Profile, const FanCurve *Curve, UINT32 ControlSet, UINT8 FanStop) {
  if (Curve == nullptr || gSupportBS == nullptr) return;
  VOID *interface = nullptr;
  HwmChip = nullptr;
  if (!EFI_ERROR(gSupportBS->LocateProtocol(&HWM_CHIP_ACCESS_PROTOCOL_GUID, nullptr, &interface)))
    HwmChip = static_cast<HWM_CHIP_ACCESS_PROTOCOL *>(interface);
  interface = nullptr;
  if (EFI_ERROR(gSupportBS->LocateProtocol(&SETUP_SERVICES_PROTOCOL_GUID, nullptr, &interface)) || interface == nullptr) return;
  auto *services = static_cast<SETUP_SERVICES_PROTOCOL *>(interface);
  EFI_GUID setupGuid = FAN_SETUP_VARIABLE_GUID;
  VOID *buffer = nullptr;
  UINTN size = 0;
  EFI_STATUS status = services->FindCachedVariable(u"Wirl", &setupGuid, &buffer, &size);
  // The size test covers all five slots (5 * 18 = 90), so the slot writes below need no bounds
  // checks.
  if (EFI_ERROR(status) || buffer == nullptr || size < WIRL_SIZE) {
    TraceFailure("the fan settings variable is missing or short", EFI_ERROR(status) ? status : EFI_BAD_BUFFER_SIZE);
    return;
  }
  const UINT32 k = SlotOfFan(FanId);
  if (k == FAN_SLOTS) return;
  // Fan 20 accepts only the Manual profile.
  if (FanId == FAN_ID_SPARE && Profile != FAN_PROFILE_MANUAL) return;
  FanRecord *live = FanLiveRecord(FanId);
  FanRecord *preset = FanPresetRecord(FanId, ControlSet);
  UINT8 *slot = static_cast<UINT8 *>(buffer) + WIRL_SLOT_SIZE * k;
  const BOOLEAN dc = ControlSet == FAN_SET_DC;
  const UINTN side = dc ? 1 : 0;
  // Full Speed is expressed by mode 0 further down and leaves the profile byte alone, so the slot
  // still holds the last profile chosen.
  if (Profile != FAN_PROFILE_FULL_SPEED) slot[WIRL_MODE] = dc ? 2 : 3;
  live->Profile = Profile;
  if (Profile == FAN_PROFILE_MANUAL) {
    // The fan stop exists only for DC control and not for the CPU fan; otherwise the stored
    // setting is left as it is.
    if (FanId != FAN_ID_CPU && dc) {
      slot[WIRL_FAN_STOP] = FanStop;
      live->FanStopEnabled = FanStop;
    }
    // The records take the curve as passed, in PWM values; the limits and the conversion to
    // percent below apply to the stored bytes.
    CopyBytes(&preset->Manual, Curve, sizeof(FanCurve));
    CopyBytes(&live->Manual, Curve, sizeof(FanCurve));
    slot[WIRL_PROFILE] = FAN_PROFILE_MANUAL;
    slot[WIRL_LOWER_TEMPERATURE + side] = (UINT8)Curve->Temperature[1];
    slot[WIRL_MIDDLE_TEMPERATURE + side] = (UINT8)Curve->Temperature[2];
    slot[WIRL_UPPER_TEMPERATURE] = (UINT8)Min(Curve->Temperature[3], MANUAL_LAST_TEMPERATURE);
    // The lower duty is raised to the live record's minimum: 40 with a minimum of 51 is stored as
    // 20 percent.
    slot[WIRL_LOWER_DUTY + side] = (UINT8)FanPwmToPercent(Max(Curve->Duty[1], live->MinimumDuty));
    slot[WIRL_MIDDLE_DUTY + side] = (UINT8)FanPwmToPercent(Curve->Duty[2]);
    const UINT32 maximum = FanPwmToPercent(Curve->Duty[3]);
    // A maximum below the fan's minimum duty, or above 100 percent, is stored as 100.
    slot[WIRL_MAXIMUM_DUTY] = (UINT8)(Curve->Duty[3] >= live->MinimumDuty && maximum <= 100 ? maximum : 100);
  } else if (Profile == FAN_PROFILE_FULL_SPEED) {
    slot[WIRL_MODE] = 0;
  } else if (Profile <= FAN_PROFILE_TURBO) {
    slot[WIRL_PROFILE] = (UINT8)Profile;
  }
  // Fan ids 14 to 17 become hardware fans 1 to 4. The preset already holds the new Manual curve
  // here, so the copy above must come first.
  if (FanId >= 14 && FanId <= 17) ProgramFanCurves(FanId - 13, preset, Profile, dc ? FanStop : 0);
}

VOID SetFanHeaderMode(UINT32 FanId, UINT32 ControlSet) {
  if (ControlSet != FAN_SET_PWM && ControlSet != FAN_SET_DC) return;
  UINT32 header;
  switch (FanId) {
    case 14: header = 0; break;
    case 15: header = 1; break;
    case 16: header = 2; break;
    case 17: header = 3; break;
    case 20: header = 5; break;
    default: return;
  }
  SetFanHeaderModeBits(header, ControlSet == FAN_SET_DC ? 2 : 3);
  // The whole live record is replaced, including its profile and minimum duty, which
  // ApplyFanSettings reads afterwards.
  CopyBytes(FanLiveRecord(FanId), FanPresetRecord(FanId, ControlSet), sizeof(FanRecord));
}

VOID SetFanHeaderModeBits(UINT32 Header, UINT8 BitsMode) {
  UINT32 bit;
  switch (Header) {
    case 0: bit = 1u << 2; break;
    case 1: bit = 1u << 3; break;
    case 2: bit = 1u << 4; break;
    case 3: bit = 1u << 5; break;
    case 5: bit = 1u << 6; break;
    default: return;
  }
  if (BitsMode != 2 && BitsMode != 3) return;
  // Both registers are shared by the headers, so each write changes one bit and keeps the rest.
  // For header 1 the bit is 0x08: set in A in either mode, set in B for PWM and cleared for DC.
  MmioWrite32(FAN_HEADER_MODE_REGISTER_A, MmioRead32(FAN_HEADER_MODE_REGISTER_A) | bit);
  const UINT32 b = MmioRead32(FAN_HEADER_MODE_REGISTER_B);
  MmioWrite32(FAN_HEADER_MODE_REGISTER_B, BitsMode == 3 ? (b | bit) : (b & ~bit));
}

UINT8 FanSlope(INT32 DutyA, INT32 DutyB, INT32 TemperatureA, INT32 TemperatureB) {
  // Equal (or falling) temperatures would divide by zero: the rise is then
  // a step, the steepest slope the chip takes.
  if (TemperatureB <= TemperatureA) return 0x7F;
  const INT32 rise = DutyB - DutyA;
  const INT32 span = TemperatureB - TemperatureA;
  // The whole part sits above three fraction bits. From 51 at 20 degrees to 153 at 50 degrees the
  // rise is 102 / 30 = 3.4: 3 << 3 is 24, and 400 / 125 adds 3, giving 27, or 3.375 per degree.
  return (UINT8)(((UINT32)(rise / span) << 3) | (UINT32)(((rise * 1000 / span) % 1000) / 125));
}

// Programs two segments, T0 to T1 and T1 to T2, with the second ending at a duty of 255.
VOID WriteHwmFanCurveA(UINT8 Fan, UINT8 T0, UINT8 T1, UINT8 T2, UINT8 D0, UINT8 D1) {
  HwmWrite(BANK_SEGMENT, SegmentRegister(Fan, 0x11), 0);
  HwmWrite(BANK_CURVE, CurveRegister(Fan, 0x60), 0x80);
  HwmWrite(BANK_CURVE, CurveRegister(Fan, 0x61), T0);
  HwmWrite(BANK_CURVE, CurveRegister(Fan, 0x62), T2);
  HwmWrite(BANK_CURVE, CurveRegister(Fan, 0x63), D0);
  const UINT8 s1 = FanSlope(D0, D1, T0, T1);
  HwmWrite(BANK_CURVE, CurveRegister(Fan, 0x64), (UINT8)(s1 & 0x7F));
  HwmWrite(BANK_CURVE, CurveRegister(Fan, 0x65), 0);
  HwmWrite(BANK_SEGMENT, SegmentRegister(Fan, 0x10), T1);
  HwmWrite(BANK_SEGMENT, SegmentRegister(Fan, 0x13), 0);
  const UINT8 s2 = FanSlope(D1, 255, T1, T2);
  // Register 0x11 takes the change of slope at T1, not the second slope itself: with s1 = 27 and
  // s2 = 40 the difference 13 is written as 0x8D.
  HwmWrite(BANK_SEGMENT, SegmentRegister(Fan, 0x11), (UINT8)(((s2 - s1) & 0xFF) | 0x80));
  ClearSegments(Fan);
  CommitFanCurve(Fan);
}

// Programs one segment from D0 at T0 to 255 at T1, so the slope change in register 0x11 is zero.
VOID WriteHwmFanCurveB(UINT8 Fan, UINT8 T0, UINT8 T1, UINT8 D0) {
  HwmWrite(BANK_CURVE, CurveRegister(Fan, 0x60), 0x80);
  HwmWrite(BANK_CURVE, CurveRegister(Fan, 0x61), T0);
  HwmWrite(BANK_CURVE, CurveRegister(Fan, 0x62), T1);
  HwmWrite(BANK_CURVE, CurveRegister(Fan, 0x63), D0);
  HwmWrite(BANK_CURVE, CurveRegister(Fan, 0x64), (UINT8)(FanSlope(D0, 255, T0, T1) & 0x7F));
  HwmWrite(BANK_CURVE, CurveRegister(Fan, 0x65), 0);
  HwmWrite(BANK_SEGMENT, SegmentRegister(Fan, 0x11), 0);
  ClearSegments(Fan);
  CommitFanCurve(Fan);
}

// The points are passed from the highest down, unlike in the other two writers. Register 0x60
// isn't set here; ProgramFanCurves writes it after this call because its value depends on the fan
// stop.
VOID WriteHwmFanCurveC(UINT8 Fan, UINT8 D3, UINT8 T3, UINT8 D2, UINT8 T2, UINT8 D1, UINT8 T1) {
  UINT8 s1 = AtMost7F(FanSlope(D1, D2, T1, T2));
  const UINT8 s2 = AtMost7F(FanSlope(D2, D3, T2, T3));
  UINT8 change;
  if (s1 > s2 && T3 > T1) {
    // The curve would bend downwards: one slope from point 1 to point 3.
    s1 = AtMost7F(FanSlope(D1, D3, T1, T3));
    change = 0;
  } else {
    change = (UINT8)(s2 - s1);
  }
  HwmWrite(BANK_SEGMENT, SegmentRegister(Fan, 0x11), 0);
  HwmWrite(BANK_CURVE, CurveRegister(Fan, 0x61), T1);
  HwmWrite(BANK_CURVE, CurveRegister(Fan, 0x62), T3);
  HwmWrite(BANK_CURVE, CurveRegister(Fan, 0x63), D1);
  HwmWrite(BANK_CURVE, CurveRegister(Fan, 0x64), (UINT8)((HwmRead(BANK_CURVE, CurveRegister(Fan, 0x64)) & 0x80) | s1));
  HwmWrite(BANK_SEGMENT, SegmentRegister(Fan, 0x10), T2);
  HwmWrite(BANK_SEGMENT, SegmentRegister(Fan, 0x13), 0);
  HwmWrite(BANK_SEGMENT, SegmentRegister(Fan, 0x11), (UINT8)(change | 0x80));
  ClearSegments(Fan);
  CommitFanCurve(Fan);
}

// Sets the starting duty to 255 and clears the second segment's slope change.
VOID SetHwmFanFullSpeed(UINT8 Fan) {
  HwmWrite(BANK_CURVE, CurveRegister(Fan, 0x60), 0x80);
  HwmWrite(BANK_CURVE, CurveRegister(Fan, 0x63), 0xFF);
  HwmWrite(BANK_SEGMENT, SegmentRegister(Fan, 0x11), 0);
  ClearSegments(Fan);
}

VOID ProgramFanCurves(UINT32 HardwareFan, const FanRecord *Record, UINT32 Profile, UINT8 FanStop) {
  if (Record == nullptr || HardwareFan < 1 || HardwareFan > 4) return;
  const UINT8 n = (UINT8)HardwareFan;
  if (Profile <= FAN_PROFILE_TURBO) {
    // The curve is used without a null test, so each value up to FAN_PROFILE_TURBO must be one
    // that FanProfileCurve knows.
    const FanCurve *c = FanProfileCurve(Record, Profile);
    if (Record->ControlSet == FAN_SET_PWM)
      WriteHwmFanCurveA(n, (UINT8)c->Temperature[0], (UINT8)c->Temperature[1], (UINT8)c->Temperature[2], (UINT8)c->Duty[0],
                        (UINT8)c->Duty[1]);
    else
      WriteHwmFanCurveB(n, (UINT8)c->Temperature[0], (UINT8)c->Temperature[1], (UINT8)c->Duty[0]);
  } else if (Profile == FAN_PROFILE_MANUAL) {
    const FanCurve &m = Record->Manual;
    WriteHwmFanCurveC(n, (UINT8)m.Duty[3], (UINT8)m.Temperature[3], (UINT8)m.Duty[2], (UINT8)m.Temperature[2], (UINT8)m.Duty[1],
                      (UINT8)m.Temperature[1]);
    // With the fan stop on, register 0x60 gets the temperature of the lower Manual point instead
    // of 0x80. Hardware fan 1, the CPU fan, is excluded whatever the caller passes.
    HwmWrite(BANK_CURVE, CurveRegister(n, 0x60), n >= 2 && FanStop == 1 ? (UINT8)m.Temperature[1] : 0x80);
  } else if (Profile == FAN_PROFILE_FULL_SPEED) {
    SetHwmFanFullSpeed(n);
  }
}
