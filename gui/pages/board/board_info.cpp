/*
 * Turns sensor readings, protocol fields and cached variables into the numbers and pool texts that
 * the pages show. For a summary line, the item number picks a value index, GetBoardInfoValue
 * fetches the raw integer, and the formatter scales it, checks its limits and appends it behind an
 * optional warning colour. The information protocols are located again for each value, so a
 * missing one makes that value read as 0. InitBoardData prepares the data at setup entry, and the
 * callback table at the end publishes the routines.
 */
#include "gui/pages/board/board_info.h"

#include <stdarg.h>

#include "gui/pages/board/board_access.h"
#include "gui/pages/board/oc_preset.h"
#include "gui/pages/features/fan_records.h"
#include "interfaces/board/board_info.h"
#include "support/base_lib.h"
#include "support/format.h"
#include "support/hardware.h"
#include "support/pool.h"

namespace {

// Sensor ids of the hardware monitor.
constexpr UINT16 SENSOR_CPU_TEMPERATURE = 0x0931;
constexpr UINT16 SENSOR_BOARD_TEMPERATURE = 0x0933;
constexpr UINT16 SENSOR_CORE_VOLTAGE = 0x093F;
constexpr UINT16 SENSOR_12V = 0x0945;
constexpr UINT16 SENSOR_5V = 0x0943;
constexpr UINT16 SENSOR_3V3 = 0x0941;
// Fan ids 14 to 20 and their speed sensors (fan ids 18 and 19 read sensor 0).
constexpr UINT16 FAN_SENSORS[7] = {0x0935, 0x0937, 0x0939, 0x093B, 0, 0, 0x093D};

// A fan's Wirl slot: 18 bytes per slot, byte 4 the lower speed limit in
// hundreds of RPM minus one.
constexpr UINTN WIRL_SLOT_SIZE = 18;
constexpr UINTN WIRL_LIMIT_AT = 4;

constexpr const CHAR16 *DIMM_NAMES[4] = {u"DIMM_A1", u"DIMM_A2", u"DIMM_B1", u"DIMM_B2"};

BOARD_DATA_PROTOCOL *BoardData = nullptr;

// A sensor member's reading, sign-extended; 0 without the protocol.
UINT64 SensorReading(UINT32 Member, UINT16 Sensor) {
  auto *hwm = LocateBoardProtocol<HWM_SENSOR_PROTOCOL>(HWM_SENSOR_PROTOCOL_GUID);
  if (hwm == nullptr) return 0;
  // Member picks the reader by position: 0 temperature, 1 voltage, 2 fan speed. The calls in
  // GetBoardInfoValue rely on this order.
  INT32(EFIAPI *const read[3])(UINT16) = {hwm->ReadTemperature, hwm->ReadVoltage, hwm->ReadFanSpeed};
  if (Member >= 3 || read[Member] == nullptr) return 0;
  return static_cast<UINT64>(static_cast<INT64>(read[Member](Sensor)));
}

// Appends formatted text at the end of a board text, never past its room.
VOID AppendText(CHAR16 *Text, const CHAR16 *Format, ...) {
  // The count stops at 80, so a full text leaves no room beyond its null and the call returns
  // without formatting. Appending therefore needs a text that is already terminated, which the
  // zeroed pool of NewText provides.
  const UINTN used = StrLengthMax(Text, BOARD_TEXT_CHARS - 1);
  if (used + 1 >= BOARD_TEXT_CHARS) return;
  va_list args;
  va_start(args, Format);
  (VOID)FormatTextV(Text + used, BOARD_TEXT_CHARS - used, Format, args);  // a cut text is what the room allows
  va_end(args);
}

// Releases the caller's previous text and makes a new empty one.
CHAR16 *NewText(CHAR16 **Text) {
  // The old string goes back to the pool here, so *Text must be null or a pool string. When the
  // allocation fails the caller is left with null.
  FreeAndClear(Text);
  *Text = static_cast<CHAR16 *>(AllocZeroPool(BOARD_TEXT_CHARS * sizeof(CHAR16)));
  return *Text;
}

// Millivolts become volts with three padded decimals: 1050 gives "1.050 V". The colour has to come
// first, as it applies to the text after it.
VOID AppendVolts(CHAR16 *Text, UINT64 Millivolts, BOOLEAN Warn) {
  if (Warn) AppendText(Text, BOARD_WARNING_COLOUR);
  AppendText(Text, u"%d.%03d V", static_cast<INT32>(Millivolts / 1000), static_cast<INT32>(Millivolts % 1000));
}

// Both limits count as inside the range.
BOOLEAN Outside(UINT64 Value, UINT64 Low, UINT64 High) { return Value < Low || Value > High; }

// The lower speed limit of a fan item from its Wirl slot (0: no limit).
UINT64 FanLowerLimit(INT32 Item, const UINT8 *Wirl, UINTN WirlSize) {
  // Items 16 to 19 use slots 0 to 3 and item 21 shares slot 0; item 22 has no limit. Slot 3 has
  // its byte at 3 * 18 + 4 = 58, so a shorter variable gives no limit instead of a read past its
  // end.
  UINTN slot;
  if (Item >= 16 && Item <= 19) slot = static_cast<UINTN>(Item - 16);
  else if (Item == 21) slot = 0;
  else return 0;
  const UINTN at = slot * WIRL_SLOT_SIZE + WIRL_LIMIT_AT;
  if (Wirl == nullptr || at >= WirlSize) return 0;
  // A byte of 5 gives (5 + 1) * 100 = 600 RPM. A byte of 0 gives 100, which the next line turns
  // into "no limit".
  const UINT64 limit = (static_cast<UINT64>(Wirl[at]) + 1) * 100;
  return limit == 100 ? 0 : limit;  // a limit byte of 0 never warns
}

// The CPU name, its last space among the first 38 characters a line break
// when the name is 38 characters or longer.
VOID AppendCpuName(CHAR16 *Text) {
  auto *names = LocateBoardProtocol<CPU_NAME_PROTOCOL>(CPU_NAME_PROTOCOL_GUID);
  CPU_NAME_RECORD *record = nullptr;
  if (names == nullptr || names->GetRecord == nullptr || EFI_ERROR(names->GetRecord(names, 0, &record)) || record == nullptr ||
      record->Name == nullptr) {
    AppendText(Text, u" ");
    return;
  }
  AppendText(Text, u"%a", record->Name);
  // The length is that of the whole text, so the name must be the first thing appended for the
  // break position to be right.
  const UINTN length = StrLength(Text);
  if (length < 38) return;
  // The search runs from index 37 down to 0; a name without a space there stays on one line.
  for (UINTN i = 38; i-- > 0;) {
    if (Text[i] != u' ') continue;
    Text[i] = u'\n';
    return;
  }
}

// The ratio in thousandths: "36x", "36.25x", "36.125x".
VOID AppendRatio(CHAR16 *Text, UINT64 Ratio) {
  UINT64 fraction = Ratio % 1000;
  if (fraction == 0) {
    AppendText(Text, u"%dx", static_cast<INT32>(Ratio / 1000));
    return;
  }
  // Trailing zeros are dropped while the digit count keeps the leading ones: 36050 leaves fraction
  // 50, then 5 with two digits, and prints "36.05x". The loop ends because a zero fraction has
  // already returned above.
  INT32 digits = 3;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --digits;
  }
  AppendText(Text, u"%d.%0*dx", static_cast<INT32>(Ratio / 1000), digits, static_cast<INT32>(fraction));
}

}  // namespace

EFI_STATUS GetBoardInfoValue(INT32 Index, UINT64 *Value) {
  // A null Value is accepted and nothing is read. Otherwise the result starts at 0, which is what
  // indexes 6, 9 and those outside 0 to 20 return.
  if (Value == nullptr) return EFI_SUCCESS;
  *Value = 0;
  auto *cpu = LocateBoardProtocol<CPU_INFO_PROTOCOL>(CPU_INFO_PROTOCOL_GUID);
  switch (Index) {
    case 0: *Value = cpu != nullptr ? cpu->CpuFrequencyMhz : 0; break;
    case 1: *Value = cpu != nullptr ? cpu->ReferenceClock : 0; break;
    case 2: *Value = cpu != nullptr ? cpu->CpuRatio : 0; break;
    case 3: *Value = SensorReading(1, SENSOR_CORE_VOLTAGE); break;
    // The reading is in tenths of a degree. The division is done on the signed value, so that a
    // reading below zero keeps its sign: 452 gives 45 and -52 gives -5.
    case 4: *Value = static_cast<UINT64>(static_cast<INT64>(SensorReading(0, SENSOR_CPU_TEMPERATURE)) / 10); break;
    case 5: *Value = static_cast<UINT64>(static_cast<INT64>(SensorReading(0, SENSOR_BOARD_TEMPERATURE)) / 10); break;
    case 7: *Value = cpu != nullptr ? cpu->MemoryFrequencyMhz : 0; break;
    case 8: {
      auto *dram = LocateBoardProtocol<VOLTAGE_RAIL_PROTOCOL>(DRAM_VOLTAGE_PROTOCOL_GUID);
      // A local receives the voltage, so whatever a failing call leaves in it does not reach the
      // caller.
      UINT64 mv = 0;
      if (dram != nullptr && dram->GetVoltage != nullptr && !EFI_ERROR(dram->GetVoltage(&mv))) *Value = mv;
      break;
    }
    case 10: *Value = cpu != nullptr ? cpu->MemorySizeMb : 0; break;
    case 11: *Value = SensorReading(1, SENSOR_12V); break;
    case 12: *Value = SensorReading(1, SENSOR_5V); break;
    case 13: *Value = SensorReading(1, SENSOR_3V3); break;
    default:
      if (Index >= 14 && Index <= 20) *Value = SensorReading(2, FAN_SENSORS[Index - 14]);
      break;
  }
  return EFI_SUCCESS;
}

EFI_STATUS FormatSystemSummaryText(INT32 Item, CHAR16 **Text, UINT64 *Raw) {
  if (Text == nullptr) return EFI_SUCCESS;
  VOID *setup = nullptr, *wirl = nullptr;
  UINTN setupSize = 0, wirlSize = 0;
  // Both variables are required for every item, even those that use neither, such as the CPU name.
  // The status is success in any case, so a caller has to look at *Text to learn whether there is
  // a text.
  if (EFI_ERROR(FindBoardCachedVariable(u"Setup", &BOARD_SETUP_GUID, &setup, &setupSize)) ||
      EFI_ERROR(FindBoardCachedVariable(u"Wirl", &BOARD_SETUP_GUID, &wirl, &wirlSize)) || setup == nullptr || setupSize == 0 ||
      wirl == nullptr || wirlSize == 0)
    return EFI_SUCCESS;  // an empty entry is no variable
  // This check comes before NewText, so an item without a text leaves the caller's previous string
  // alone.
  if (Item < 0 || Item > 22 || Item == 20) return EFI_SUCCESS;
  UINT64 v = 0;
  CHAR16 *text = NewText(Text);
  if (text == nullptr) return EFI_SUCCESS;
  switch (Item) {
    case 0: AppendText(text, u"%a    BIOS Ver. %a%a", BOARD_MODEL_NAME, BOARD_VERSION_MAJOR, BOARD_VERSION_MINOR); break;
    case 1: AppendCpuName(text); break;
    case 2:
      (VOID)GetBoardInfoValue(0, &v);  // always succeeds
      AppendText(text, u"%d MHz", static_cast<INT32>(v));
      break;
    // The clock is in tenths of a MHz: 1000 prints "100.0 MHz".
    case 3:
      (VOID)GetBoardInfoValue(1, &v);
      AppendText(text, u"%d.%d MHz", static_cast<INT32>(v / 10), static_cast<INT32>(v % 10));
      break;
    case 4:
      (VOID)GetBoardInfoValue(2, &v);
      AppendRatio(text, v);
      break;
    case 5:
      (VOID)GetBoardInfoValue(3, &v);
      AppendVolts(text, v, v > 1630);
      break;
    case 6:
    case 7:
      (VOID)GetBoardInfoValue(Item == 6 ? 4 : 5, &v);
      // The comparison is signed; as an unsigned number a temperature below zero would be huge and
      // would always warn. The limits of 85 for the CPU and 60 for the board already warn
      // themselves.
      if (static_cast<INT64>(v) >= (Item == 6 ? 85 : 60)) AppendText(text, BOARD_WARNING_COLOUR);
      AppendText(text, u"%d\u00b0C", static_cast<INT32>(v));
      break;
    case 8: {
      UINT64 size = 0;
      (VOID)GetBoardInfoValue(10, &size);
      (VOID)GetBoardInfoValue(7, &v);
      AppendText(text, u"%d MB (DDR4 %dMHz)", static_cast<INT32>(size), static_cast<INT32>(v));
      break;
    }
    case 9:
      (VOID)GetBoardInfoValue(7, &v);
      AppendText(text, u"%d MHz", static_cast<INT32>(v));
      break;
    case 10:
      (VOID)GetBoardInfoValue(8, &v);
      AppendVolts(text, v, v > 2000);
      break;
    case 11: AppendVolts(text, 0, FALSE); break;
    case 12:
      (VOID)GetBoardInfoValue(10, &v);
      AppendText(text, u"%d MB", static_cast<INT32>(v));
      break;
    // The three rails warn when they are more than 10 percent off: 3300 mV allows 2970 to 3630,
    // 5000 mV allows 4500 to 5500, and 12000 mV allows 10800 to 13200.
    case 13:
      (VOID)GetBoardInfoValue(13, &v);
      AppendVolts(text, v, Outside(v, 2970, 3630));
      break;
    case 14:
      (VOID)GetBoardInfoValue(12, &v);
      AppendVolts(text, v, Outside(v, 4500, 5500));
      break;
    case 15:
      (VOID)GetBoardInfoValue(11, &v);
      AppendVolts(text, v, Outside(v, 10800, 13200));
      break;
    default: {  // the fans: items 16-19, 21 and 22 are fan ids 14-17, 19 and 20
      (VOID)GetBoardInfoValue(Item - 2, &v);
      // Raw is written for the fan items alone, and before the "N/A" case, so a fan without a
      // reading reports 0.
      if (Raw != nullptr) *Raw = v;
      if (v == 0) {
        AppendText(text, BOARD_LABEL_COLOUR u"N/A");
        break;
      }
      const UINT64 limit = FanLowerLimit(Item, static_cast<const UINT8 *>(wirl), wirlSize);
      // A speed equal to the limit warns too.
      if (limit != 0 && v <= limit) AppendText(text, BOARD_WARNING_COLOUR);
      AppendText(text, u"%d RPM", static_cast<INT32>(v));
      break;
    }
  }
  return EFI_SUCCESS;
}

VOID FormatDimmSlotText(UINT8 Slot, CHAR16 **Text) {
  // A slot's text is made once and then kept; the caller must release and clear it to have the
  // module read again.
  if (Text == nullptr || *Text != nullptr || Slot >= 4) return;
  CHAR16 *text = NewText(Text);
  if (text == nullptr) return;
  AppendText(text, BOARD_LABEL_COLOUR u"%s: " BOARD_VALUE_COLOUR, DIMM_NAMES[Slot]);
  auto *spd = LocateBoardProtocol<SPD_INFO_PROTOCOL>(SPD_INFO_PROTOCOL_GUID);
  // Without the protocol the line stays a bare label, whereas a module that cannot be read shows
  // "N/A".
  if (spd == nullptr || spd->GetModuleInfo == nullptr) return;
  SPD_INFO_RECORD record = {};
  if (EFI_ERROR(spd->GetModuleInfo(Slot, &record))) {
    AppendText(text, u"N/A");
    return;
  }
  // The part name need not end within its field.
  CHAR16 name[53] = {};
  CopyBytes(name, record.PartName, sizeof record.PartName);
  AppendText(text, u"%s %dMB %dMHz", name, static_cast<INT32>(record.SizeMb), static_cast<INT32>(record.SpeedMhz));
}

EFI_STATUS GetPlatformType(UINT8 *Type, UINT8 *Flag) {
  VOID *interface = nullptr;
  EFI_STATUS status = gSupportBS->LocateProtocol(const_cast<EFI_GUID *>(&PLATFORM_CONFIG_PROTOCOL_GUID), nullptr, &interface);
  if (EFI_ERROR(status)) return status;
  auto *config = static_cast<PLATFORM_CONFIG_PROTOCOL *>(interface);
  if (config == nullptr || config->ReadConfigByte == nullptr) return EFI_NOT_FOUND;
  UINT8 byte = 0;
  status = config->ReadConfigByte(config, PLATFORM_CONFIG_TYPE_AT, &byte);
  if (EFI_ERROR(status)) return status;
  // A byte of 0x83 gives type 3 and flag 1. The outputs are written only after a successful read.
  if (Type != nullptr) *Type = byte & 0x0F;
  if (Flag != nullptr) *Flag = (byte & 0x80) != 0 ? 1 : 0;
  return EFI_SUCCESS;
}

BOOLEAN IsFamily17Model08Cpu() {
  UINT32 eax = 0;
  Cpuid(0x80000001, 0, &eax, nullptr, nullptr, nullptr);
  // The mask keeps the family and model fields and drops the stepping in bits 0 to 3, so
  // 0x00800F82 matches as well as 0x00800F80.
  return (eax & 0x00FF0FF0) == 0x00800F80;
}

BOOLEAN IsSetupByte442Set() {
  VOID *setup = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(FindBoardCachedVariable(u"Setup", &BOARD_SETUP_GUID, &setup, &size)) || setup == nullptr || size <= 442) return FALSE;
  return static_cast<const UINT8 *>(setup)[442] == 0;
}

BOARD_DATA_PROTOCOL *BoardDataProtocol() { return BoardData; }

VOID InitBoardData() {
  // Without the setup services nothing below runs, and BoardData keeps its earlier value.
  if (BoardSetupServices() == nullptr) return;
  BoardData = LocateBoardProtocol<BOARD_DATA_PROTOCOL>(BOARD_DATA_PROTOCOL_GUID);
  LoadFanData();
  BuildStoragePortTable();
  UINT64 unused = 0;
  (VOID)GetBoardInfoValue(1, &unused);  // read once at entry; the values are read again when shown
  (VOID)GetBoardInfoValue(2, &unused);
}

namespace {
BOOLEAN AnswerFalse() { return FALSE; }
EFI_STATUS AnswerSuccess() { return EFI_SUCCESS; }
}  // namespace

// The entries are matched to the structure by position, so a member added or moved there has to be
// added or moved here too. The null is the icon callback, which a user must test before calling.
const BOARD_CALLBACK_TABLE BoardCallbackTable = {
    FormatDimmSlotText, FormatSystemSummaryText, 5, GetOcPreset, SetOcPreset, STORAGE_PORT_COUNT, GetStoragePortEntry, nullptr,
    AnswerFalse,        AnswerSuccess,           MatchMemReadoutItem, FormatMemReadoutItem,
};
