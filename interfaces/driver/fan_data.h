// FAN_DATA_PROTOCOL: the driver's live fan records, which other drivers of
// the board read. The interface pointer names an array of seven FanRecords,
// fan ids 14 to 20 in order (ids 18 and 19 stay zero); each record holds the
// fan's five curves and the profile that picks one of them.
#pragma once

#include "uefi/base.h"

// {668A01C6-3A88-4C0A-9152-A1B83FB84196}: the live record array.
constexpr EFI_GUID FAN_DATA_PROTOCOL_GUID = {0x668A01C6, 0x3A88, 0x4C0A, {0x91, 0x52, 0xA1, 0xB8, 0x3F, 0xB8, 0x41, 0x96}};
constexpr UINT32 FAN_POINTS = 5;

enum : UINT32 {
  FAN_PROFILE_STANDARD = 0,
  FAN_PROFILE_SILENT = 1,
  FAN_PROFILE_TURBO = 2,
  FAN_PROFILE_MANUAL = 3,
  FAN_PROFILE_FULL_SPEED = 4,
};
enum : UINT32 { FAN_SET_PWM = 0, FAN_SET_DC = 1, FAN_SET_FIXED = 2 };

// Five temperatures (degrees, rising) and five duties (PWM 0-255); a page
// keeps graph pixels in the same words.
struct FanCurve {
  UINT32 Temperature[FAN_POINTS];
  UINT32 Duty[FAN_POINTS];
};

struct FanRecord {
  UINT32 FanId;
  UINT32 Profile;
  UINT32 ControlSet;
  UINT8 FanStopAvailable;
  UINT8 FanStopEnabled;
  UINT8 Reserved[2];
  FanCurve Standard;
  FanCurve Turbo;
  FanCurve Silent;
  FanCurve FullSpeed;
  FanCurve Manual;
  UINT32 BaseTemperature;
  UINT32 MinimumDuty;
};
static_assert(sizeof(FanCurve) == 40);
static_assert(sizeof(FanRecord) == 224);
static_assert(offsetof(FanRecord, Standard) == 16 && offsetof(FanRecord, Turbo) == 56 && offsetof(FanRecord, Silent) == 96 &&
              offsetof(FanRecord, FullSpeed) == 136 && offsetof(FanRecord, Manual) == 176 &&
              offsetof(FanRecord, BaseTemperature) == 216 && offsetof(FanRecord, MinimumDuty) == 220);

