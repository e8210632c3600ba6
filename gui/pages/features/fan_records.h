// The board's fan curves: one record of five curves per fan channel, built
// from the setup variables at every entry into setup, published to other
// drivers through FAN_DATA_PROTOCOL, and written into the hardware-monitor
// chip when the user applies a curve on the fan tuning page.
//
// Fan ids 14 to 17 are the chip's hardware fans 1 to 4 (CPU FAN, CHA1 FAN,
// CHA2 FAN, CHA3 FAN); ids 18 and 20 have records that the chip never gets.
//
// The variables are outside input: "Wirl" and "WirlConfig" are read from the
// engine's working cache and may be shorter than their layout (missing bytes
// read as 0, and a short "Wirl" is never written past its end);
// "FanCalibrateData", "FanCalibrateFlag" and "SetupHWMFeatures" are read with
// GetVariable, and only the bytes a read returned count.
#pragma once

#include "interfaces/driver/fan_data.h"

// {948343AC-A700-4FAB-91C1-AC27C16A0CC3}: the vendor of "FanCalibrateData".
constexpr EFI_GUID FAN_CALIBRATE_DATA_GUID = {0x948343AC, 0xA700, 0x4FAB, {0x91, 0xC1, 0xAC, 0x27, 0xC1, 0x6A, 0x0C, 0xC3}};
// {EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9}: the board's setup variables.
constexpr EFI_GUID FAN_SETUP_VARIABLE_GUID = {0xEC87D643, 0xEBA4, 0x4BB5, {0xA1, 0xE5, 0x3F, 0x3E, 0x36, 0xB2, 0x0D, 0xA9}};

constexpr UINT32 FAN_ID_FIRST = 14;  // the live array's first id
constexpr UINT32 FAN_LIVE_RECORDS = 7;
constexpr UINT32 FAN_PRESET_RECORDS = 12;
constexpr UINT32 FAN_SLOTS = 5;  // "Wirl" slots: fan ids 14, 15, 16, 17, 20

// Sizes of the two cached variables' layouts.
constexpr UINTN WIRL_SIZE = 90;
constexpr UINTN WIRL_SLOT_SIZE = 18;
constexpr UINTN WIRL_CONFIG_SIZE = 110;

// Offsets in a "Wirl" slot.
enum : UINT32 {
  WIRL_MODE = 0,  // 0 off (full speed), 1 automatic, 2 DC, 3 PWM
  WIRL_PROFILE = 1,
  WIRL_SPEED_LIMIT = 4,
  WIRL_UPPER_TEMPERATURE = 5,
  WIRL_MAXIMUM_DUTY = 6,
  WIRL_MIDDLE_TEMPERATURE = 7,  // PWM; DC one further
  WIRL_MIDDLE_DUTY = 9,
  WIRL_LOWER_TEMPERATURE = 11,
  WIRL_LOWER_DUTY = 13,
  WIRL_FAN_STOP = 15,
};

// The five variables as read (null or short data is allowed: see above).
struct FAN_VARIABLES {
  const UINT8 *CalibrateData;  // null: no calibration
  UINTN CalibrateDataSize;
  const UINT8 *CalibrateFlag;  // null: all flags 0
  UINTN CalibrateFlagSize;
  const UINT8 *Features;  // null: the read failed
  UINTN FeaturesSize;
  const UINT8 *Wirl;
  UINTN WirlSize;
  const UINT8 *WirlConfig;
  UINTN WirlConfigSize;
  UINT8 CpuFanOffset;  // degrees
};

// The preset table (ids 14, 15, 16, 17, 18, 20; PWM record then DC record),
// the live array (ids 14 to 20) and the fan tuning page's fan count.
extern FanRecord FanPresetTable[FAN_PRESET_RECORDS];
extern FanRecord FanLiveRecords[FAN_LIVE_RECORDS];
extern UINT32 FanTuningFanCount;

// The curve of a record that a profile names (null for an unknown profile).
const FanCurve *FanProfileCurve(const FanRecord *Record, UINT32 Profile);
// The preset record of a fan id and control set (0 PWM, else DC); null for
// an id without records.
FanRecord *FanPresetRecord(UINT32 FanId, UINT32 ControlSet);
// The live record of a fan id; null outside 14-20.
FanRecord *FanLiveRecord(UINT32 FanId);

UINT32 FanPercentToPwm(UINT32 Percent);
UINT32 FanPwmToPercent(UINT32 Pwm);

// Bounds a Manual curve's temperatures in place (unsigned comparisons).
VOID ClampFanCurve(UINT32 Temperatures[FAN_POINTS], UINT8 Base);

// Builds the preset table and the live array from the variables.
VOID BuildFanRecords(const FAN_VARIABLES *Variables);
// Reads the variables, builds the records and installs FAN_DATA_PROTOCOL
// on a new handle.
VOID LoadFanData();
// Frees what LoadFanData keeps (the end of a stay; tests).
VOID ReleaseFanData();

// Stores a chosen curve (degrees and PWM values) in "Wirl", the records and
// the chip.
VOID ApplyFanSettings(UINT32 FanId, UINT32 Profile, const FanCurve *Curve, UINT32 ControlSet, UINT8 FanStop);
// Switches a fan header's control set and resets its live record to the
// set's preset.
VOID SetFanHeaderMode(UINT32 FanId, UINT32 ControlSet);
VOID SetFanHeaderModeBits(UINT32 Header, UINT8 BitsMode);
// The two memory-mapped fan header mode registers.
constexpr UINT64 FAN_HEADER_MODE_REGISTER_A = 0xFEC30000;
constexpr UINT64 FAN_HEADER_MODE_REGISTER_B = 0xFEC30008;

// The chip's programming of hardware fan 1-4 with a record's curve.
VOID ProgramFanCurves(UINT32 HardwareFan, const FanRecord *Record, UINT32 Profile, UINT8 FanStop);
// The duty rise per degree in eighths from (tA, dA) to (tB, dB), in 8 bits;
// 0x7F (the steepest rise) when tB is not above tA.
UINT8 FanSlope(INT32 DutyA, INT32 DutyB, INT32 TemperatureA, INT32 TemperatureB);
VOID WriteHwmFanCurveA(UINT8 Fan, UINT8 T0, UINT8 T1, UINT8 T2, UINT8 D0, UINT8 D1);
VOID WriteHwmFanCurveB(UINT8 Fan, UINT8 T0, UINT8 T1, UINT8 D0);
VOID WriteHwmFanCurveC(UINT8 Fan, UINT8 D3, UINT8 T3, UINT8 D2, UINT8 T2, UINT8 D1, UINT8 T1);
VOID SetHwmFanFullSpeed(UINT8 Fan);
