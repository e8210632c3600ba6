// The memory readout items of the advanced pages: the memory controller's
// timing and termination fields per channel, read from the controller's
// configuration registers (platform type 1), through the system management
// network (types 2 and 3), and the voltage rails.
#include "gui/pages/board/board_info.h"

#include "gui/pages/board/board_access.h"
#include "interfaces/board/board_info.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/format.h"
#include "support/hardware.h"
#include "support/pool.h"

namespace {

// One field of a 32-bit register. The mask is applied after the shift, so it gives the field's
// width from bit 0: for key 1983 a register value of 0x00000E00 is shifted by 8 and yields 14.
struct REGISTER_ROW {
  UINT16 Key;
  UINT32 Register;
  UINT32 Mask;
  UINT32 Shift;
};

// Marks the rows 1993 and 2151, whose field lies at a different position for each channel. It is
// not a usable shift count, so every reader must handle it before shifting.
constexpr UINT32 NO_SHIFT = 0xFFFFFFFF;

// Platform type 1: the DCT registers of bus 0, device 24, function 2.
const REGISTER_ROW DctTable[] = {
    {1981, 0x200, 0x1F, 0},     {1983, 0x200, 0x3F, 8},    {1985, 0x200, 0x1F, 16},   {1987, 0x200, 0x1F, 24},
    {2027, 0x94, 1, 20},        {1989, 0x204, 0x3F, 0},    {2066, 0x204, 0x0F, 8},    {2068, 0x204, 0x0F, 16},
    {2074, 0x204, 0x0F, 24},    {1991, 0x208, 0x0F, 24},   {2076, 0x20C, 0x0F, 0},    {2064, 0x20C, 0x1F, 8},
    {2070, 0x20C, 0x0F, 16},    {2072, 0x20C, 0x0F, 24},   {1993, 0x2A0, 0x7FF, NO_SHIFT}, {2086, 0x210, 0x0F, 0},
    {2088, 0x210, 0x0F, 8},     {2090, 0x210, 0x0F, 16},   {2092, 0x210, 0x0F, 24},   {2094, 0x214, 0x0F, 0},
    {2096, 0x214, 0x0F, 8},     {2098, 0x214, 0x0F, 16},   {2100, 0x214, 0x0F, 24},   {2102, 0x218, 0x0F, 0},
    {2129, 0x218, 0x0F, 8},     {2131, 0x218, 0x0F, 16},   {2133, 0x218, 0x0F, 24},   {2135, 0x21C, 0x0F, 0},
    {2127, 0x21C, 0x0F, 8},     {2137, 0x21C, 0x0F, 16},   {2139, 0x208, 0xFFFF, 0},  {2141, 0x220, 0x0F, 0},
    {2143, 0x220, 0x0F, 8},     {2145, 0x220, 0x0F, 16},   {2147, 0x220, 0x0F, 24},   {2149, 0x224, 0x0F, 0},
    {2151, 0x228, 0xFF, NO_SHIFT}, {2155, 0x224, 0x0F, 8},
};
// Platform type 1: fields behind the DCT's additional-data index and port.
const REGISTER_ROW IndirectTable[] = {
    {2029, 0x3041, 0x3F, 0},  {2030, 0x209041, 0x3F, 0}, {2031, 0x4041, 0x3F, 0},  {2032, 0x102041, 0x3F, 0},
    {2033, 0x10041, 0x7F, 0}, {2034, 0x18041, 0x7F, 0},  {2035, 0x1B04D, 0x0F, 0},
};
// Platform types 2 and 3: offsets within a memory controller's SMN window.
const REGISTER_ROW SmnTable[] = {
    {1981, 0x204, 0x3F, 0},  {1985, 0x204, 0x3F, 16}, {1987, 0x204, 0x3F, 24}, {2104, 0x200, 0x3F, 8},
    {2106, 0x200, 0x3F, 16}, {2074, 0x208, 0x1F, 0},  {2068, 0x208, 0x1F, 8},  {2157, 0x208, 0x1F, 16},
    {2159, 0x208, 0x1F, 24}, {2161, 0x20C, 0x1F, 0},  {2163, 0x20C, 0x1F, 8},  {2165, 0x20C, 0x1F, 16},
    {2167, 0x20C, 0x1F, 24}, {2169, 0x210, 0x3F, 0},  {2171, 0x21C, 0xFFF, 20}, {2173, 0x214, 0x3F, 0},
    {2175, 0x214, 0x3F, 8},  {2177, 0x260, 0x7FF, 0}, {2179, 0x218, 0x0F, 0},  {2181, 0x218, 0x0F, 8},
    {2183, 0x218, 0x0F, 16}, {2185, 0x218, 0x0F, 24}, {2187, 0x21C, 0x3F, 0},  {2189, 0x220, 0x0F, 0},
    {2191, 0x220, 0x0F, 8},  {2193, 0x220, 0x0F, 16}, {2195, 0x220, 0x0F, 24}, {2197, 0x224, 0x3F, 0},
    {2199, 0x224, 0x3F, 8},  {2201, 0x228, 0xFF, 0},  {2203, 0x228, 0xFF, 8},
};

// Ties a readout key to the protocol that reports its rail; the protocols all share the
// VOLTAGE_RAIL_PROTOCOL interface.
struct VOLTAGE_ROW {
  UINT16 Key;
  EFI_GUID Protocol;
};
const VOLTAGE_ROW VoltageTable[] = {
    {1814, {0x2ae82c66, 0x56f0, 0x47cc, {0xac, 0x88, 0x64, 0x13, 0xdf, 0x3d, 0x2b, 0x13}}},
    {1840, {0x6afc9097, 0x9a43, 0x4bdc, {0x80, 0xbf, 0x48, 0x71, 0x67, 0x96, 0x7d, 0xb8}}},
    {1913, DRAM_VOLTAGE_PROTOCOL_GUID},
    {1916, {0xd9e31335, 0x3eae, 0x43a0, {0x92, 0x7d, 0x35, 0x3e, 0x73, 0x0e, 0x9c, 0x02}}},
    {1919, {0x7a820971, 0x026c, 0x4413, {0x85, 0x09, 0xd1, 0x28, 0x27, 0x4a, 0x2b, 0x7b}}},
    {1922, {0x100b7135, 0x7e0d, 0x4f78, {0xa0, 0x11, 0x5c, 0xbd, 0x68, 0x39, 0xe9, 0x2a}}},
    {1922, {0x100b7135, 0x7e0d, 0x4f78, {0xa0, 0x11, 0x5c, 0xbd, 0x68, 0x39, 0xe9, 0x2a}}},
    {1926, {0x9655d846, 0x8f47, 0x4c1c, {0xbc, 0x18, 0x97, 0xc1, 0x83, 0x73, 0x93, 0xae}}},
    {1934, {0xba096440, 0x09fb, 0x4703, {0xa9, 0xfb, 0x10, 0xef, 0x9c, 0xa4, 0x07, 0x78}}},
    {1936, {0xb5c460ec, 0xf065, 0x4b46, {0xa4, 0x6c, 0x57, 0xa5, 0x79, 0xb0, 0xbd, 0xa3}}},
};

// Returns a pointer into the table, or null for an unknown key. Key 1922 has two identical rows,
// so which of them is found makes no difference.
template <class T, UINTN N>
const T *FindRow(const T (&Table)[N], UINT16 Key) {
  const T *found = nullptr;
  for (const T &row : Table)
    if (row.Key == Key) found = &row;  // the last row with the key wins
  return found;
}

// PCI configuration space through the memory-mapped window.
constexpr UINT64 PCI_CONFIG_BASE = 0xF8000000ull;
// The address of a register on bus 0, with 32 KB per device and 4 KB per function. Device 24,
// function 2, register 0x200 gives 0xF8000000 + 0xC0000 + 0x2000 + 0x200 = 0xF80C2200.
UINT64 PciConfig(UINT32 Device, UINT32 Function, UINT32 Register) {
  return PCI_CONFIG_BASE + (static_cast<UINT64>(Device) << 15) + (static_cast<UINT64>(Function) << 12) + Register;
}
constexpr UINT32 DCT_DEVICE = 24;
constexpr UINT32 DCT_SELECT = 0x10C;        // function 1
constexpr UINT32 DCT_ADDITIONAL_INDEX = 0x98;  // function 2
constexpr UINT32 DCT_ADDITIONAL_DATA = 0x9C;
constexpr UINT32 DCT_INDEX_READY = 0x80000000u;
// How many times the index's ready bit is read before the field is given up.
constexpr UINT32 READY_POLLS = 1000;
constexpr UINT32 SMN_INDEX = 0xB8;  // bus 0 device 0 function 0
constexpr UINT32 SMN_DATA = 0xBC;
constexpr UINT32 SMN_WINDOW_A = 0x50000;
constexpr UINT32 SMN_WINDOW_B = 0x150000;

// MatchMemReadoutItem refreshes these flags and the format routines read them. Both start as
// present, so formatting before any match still reads the registers.
UINT8 ChannelPresent[2] = {1, 1};  // index 1 channel A, 0 channel B

// Points the function 2 registers at one DCT by rewriting the low three bits of the select
// register: 0 for DCT 0, 1 for DCT 1. The other bits are written back as read. The choice stays in
// force until the next call, so each reader selects its DCT first.
VOID SelectDct(UINT32 Dct) {
  const UINT64 at = PciConfig(DCT_DEVICE, 1, DCT_SELECT);
  UINT32 value = MmioRead32(at);
  value = Dct == 0 ? (value & ~7u) : ((value & ~6u) | 1u);
  MmioWrite32(at, value);
}
UINT32 DctRegister(UINT32 Register) { return MmioRead32(PciConfig(DCT_DEVICE, 2, Register)); }

// The index register chooses what the data register returns, so the write has to come directly
// before the read. Another use of the pair in between would make this return a different register.
UINT32 SmnRead(UINT32 Address) {
  MmioWrite32(PciConfig(0, 0, SMN_INDEX), Address);
  return MmioRead32(PciConfig(0, 0, SMN_DATA));
}

// Type 0 stands for a failed read here, and the callers take neither register path for it.
UINT8 PlatformType() {
  UINT8 type = 0;
  (VOID)GetPlatformType(&type, nullptr);  // without the protocol no readout is a register item
  return type;
}

// A register field of a DCT row for a channel (0 channel B on DCT 0, 1
// channel A on DCT 1); 0 when no row has the key.
UINT32 ReadMemRegisterField(UINT16 Key, UINT8 Channel, UINT8 *Found) {
  // Found is set on a match but never cleared, so the caller has to start it at 0. It is set even
  // when the channel is absent, which lets the caller tell an empty channel from a key of another
  // table.
  UINT32 value = 0;
  for (const REGISTER_ROW &row : DctTable) {
    if (row.Key != Key) continue;
    *Found = 1;
    if (Channel == 0 && ChannelPresent[0] != 0) {
      SelectDct(0);
      const UINT32 reg = DctRegister(row.Register);
      // For channel B the two NO_SHIFT fields start at bit 0 and need the mask alone.
      value = row.Shift == NO_SHIFT ? reg & row.Mask : (reg >> row.Shift) & row.Mask;
    }
    if (Channel == 1 && ChannelPresent[1] != 0) {
      SelectDct(1);
      const UINT32 reg = DctRegister(row.Register);
      // For channel A the same two fields lie higher: key 1993 in bits 16 to 26 and key 2151 in
      // bits 8 to 15. A new NO_SHIFT row needs its own case here, or the last branch would shift
      // by 0xFFFFFFFF, which is undefined.
      if (Key == 1993) value = (reg >> 16) & row.Mask;
      else if (Key == 2151) value = (reg >> 8) & row.Mask;
      else value = (reg >> row.Shift) & row.Mask;
    }
    // This one-bit field is shown as 1 or 2.
    if (Key == 2027) value += 1;
  }
  return value;
}

struct TIMING_TEXT {
  UINT32 Value;
  const CHAR16 *Text;
};
// Register codes and their texts, padded to five characters like the "%5d" of the plain fields so
// that the columns line up. The codes have gaps, hence a search by value instead of an index.
const TIMING_TEXT DriveStrengths[] = {{0, u"    0"}, {1, u"  120"}, {3, u"   60"}, {7, u"   40"},
                                      {15, u"   30"}, {31, u"   24"}, {63, u"   20"}};
const TIMING_TEXT Terminations[] = {
    {0, u"    0"},   {1, u"  480"},   {4, u"  240"},   {5, u"  160"},   {12, u"  120"}, {13, u"   96"}, {15, u"   80"},
    {21, u"   68"},  {48, u"   60"},  {49, u" 53.3"},  {52, u"   48"},  {53, u" 43.6"}, {112, u"   40"}, {113, u" 36.9"},
    {116, u" 34.3"}, {117, u"   32"}, {124, u"   30"}, {125, u" 28.2"}, {127, u" 26.7"},
};
// A code that is not in the table shows as 0: in the termination table 48 gives "60", while 2
// gives "0".
template <UINTN N>
const CHAR16 *TimingText(const TIMING_TEXT (&Table)[N], UINT32 Value) {
  for (const TIMING_TEXT &t : Table)
    if (t.Value == Value) return t.Text;
  return u"    0";
}

// An indirect field's text, written into Text (BOARD_TEXT_CHARS room).
VOID FormatMemTimingText(UINT16 Key, UINT8 Channel, CHAR16 *Text) {
  const REGISTER_ROW *row = FindRow(IndirectTable, Key);
  // Reached with a key that neither the DCT table nor this one knows; the text is then a visible
  // filler.
  if (row == nullptr) {
    (VOID)FormatText(Text, BOARD_TEXT_CHARS, u"xxxxx");  // fits
    return;
  }
  // An absent channel leaves the text as it came, which is empty from the zeroed pool.
  if (Channel > 1 || ChannelPresent[Channel] == 0) return;
  // The order matters: the DCT is selected, the index written, the ready bit awaited, and only
  // then does the data port hold the wanted field.
  SelectDct(Channel);
  MmioWrite32(PciConfig(DCT_DEVICE, 2, DCT_ADDITIONAL_INDEX), row->Register);
  UINT32 polls = 0;
  while ((MmioRead32(PciConfig(DCT_DEVICE, 2, DCT_ADDITIONAL_INDEX)) & DCT_INDEX_READY) == 0) {
    // The wait is bounded, so a controller that never reports ready costs 1000 reads and an "N/A"
    // instead of hanging setup.
    if (++polls == READY_POLLS) {
      DebugPrint(0, "memory readout: the DCT's additional-data index did not become ready for field %d\n", (UINT32)Key);
      (VOID)FormatText(Text, BOARD_TEXT_CHARS, u"  N/A");
      return;
    }
  }
  const UINT32 value = (DctRegister(DCT_ADDITIONAL_DATA) >> row->Shift) & row->Mask;
  // Keys 2029 to 2032 use the first table and 2033 to 2035 the second, so a new indirect row has
  // to fall on the right side of 2032.
  const CHAR16 *shown = Key <= 2032 ? TimingText(DriveStrengths, value) : TimingText(Terminations, value);
  (VOID)FormatText(Text, BOARD_TEXT_CHARS, u"%s", shown);
}

VOID FormatVoltage(UINT16 Key, CHAR16 *Text) {
  const VOLTAGE_ROW *row = FindRow(VoltageTable, Key);
  UINT64 mv = 0;
  if (row != nullptr) {
    auto *rail = LocateBoardProtocol<VOLTAGE_RAIL_PROTOCOL>(row->Protocol);
    // A failed call may have left something in mv, so it is reset. A missing rail, a failed read
    // and a true 0 all end as "0.000V".
    if (rail == nullptr || rail->GetVoltage == nullptr || EFI_ERROR(rail->GetVoltage(&mv))) mv = 0;
  }
  if (mv == 0) {
    (VOID)FormatText(Text, BOARD_TEXT_CHARS, u"0.000V");
    return;
  }
  const INT32 whole = static_cast<INT32>(mv / 1000), r = static_cast<INT32>(mv % 1000);
  // The zeros after the point are written out according to the size of the remainder, because a
  // plain width would pad with spaces: 1005 gives "1.005V", 1050 gives "1.050V" and 1205 gives
  // "1.205V".
  if (r < 10) (VOID)FormatText(Text, BOARD_TEXT_CHARS, u"%d.00%1dV", whole, r);
  else if (r < 100) (VOID)FormatText(Text, BOARD_TEXT_CHARS, u"%d.0%2dV", whole, r);
  else (VOID)FormatText(Text, BOARD_TEXT_CHARS, u"%d.%3dV", whole, r);
}

// The channel counts as populated when either of these two registers is nonzero. The DCT asked
// about stays selected afterwards.
BOOLEAN ChannelHasDimms(UINT32 Dct) {
  SelectDct(Dct);
  return DctRegister(0x40) != 0 || DctRegister(0x48) != 0;
}

}  // namespace

// Tells whether a key is a readout item on this platform and of which kind. It also probes the
// channels again at each call on types 1 to 3, and FormatMemReadoutItem relies on that result, so
// a match should come before the formatting.
BOOLEAN MatchMemReadoutItem(UINT16 Key, UINT8 *Kind) {
  const UINT8 type = PlatformType();
  BOOLEAN registerItem = FALSE;
  if (type == 1) {
    ChannelPresent[0] = ChannelPresent[1] = 0;
    ChannelPresent[0] = ChannelHasDimms(0) ? 1 : 0;
    ChannelPresent[1] = ChannelHasDimms(1) ? 1 : 0;
    registerItem = FindRow(DctTable, Key) != nullptr || FindRow(IndirectTable, Key) != nullptr;
  } else if (type == 2 || type == 3) {
    ChannelPresent[0] = ChannelPresent[1] = 0;
    // A channel counts as present when the low seven bits of the register at offset 0x200 in its
    // window are not all zero.
    const UINT8 first = (SmnRead(SMN_WINDOW_A + 0x200) & 0x7F) != 0 ? 1 : 0;
    const UINT8 second = (SmnRead(SMN_WINDOW_B + 0x200) & 0x7F) != 0 ? 1 : 0;
    // Type 2 has channel A behind window A, type 3 behind window B. FormatMemReadoutItem picks its
    // window by the same rule, and the two must stay in step.
    ChannelPresent[1] = type == 2 ? first : second;  // channel A
    ChannelPresent[0] = type == 2 ? second : first;  // channel B
    registerItem = FindRow(SmnTable, Key) != nullptr;
  }
  if (registerItem) {
    if (Kind != nullptr) *Kind = 1;
    return TRUE;
  }
  // The voltage rails do not depend on the platform type, so they match even when the type could
  // not be read. Kind 255 is also the Column value that makes FormatMemReadoutItem print a
  // voltage.
  if (FindRow(VoltageTable, Key) != nullptr) {
    if (Kind != nullptr) *Kind = 255;
    return TRUE;
  }
  return FALSE;
}

VOID FormatMemReadoutItem(UINT16 Key, UINT8 Column, CHAR16 **Text) {
  if (Text == nullptr) return;
  // The previous string is released first, so *Text must be null or a pool string. After a failed
  // allocation it is null.
  FreeAndClear(Text);
  CHAR16 *text = static_cast<CHAR16 *>(AllocZeroPool(BOARD_TEXT_CHARS * sizeof(CHAR16)));
  *Text = text;
  if (text == nullptr) return;
  if (Column == 255) {
    FormatVoltage(Key, text);
    return;
  }
  if (Column == 4) {
    (VOID)FormatText(text, BOARD_TEXT_CHARS, u"%3d", 0);
    return;
  }
  if (Column > 1) return;  // columns 2 and 3 stay empty
  const UINT8 type = PlatformType();
  if (type == 1) {
    UINT8 found = 0;
    const UINT32 value = ReadMemRegisterField(Key, Column, &found);
    // A key outside the DCT table is tried as an indirect field, which writes its own text.
    if (found == 0) {
      FormatMemTimingText(Key, Column, text);
      return;
    }
    if (ChannelPresent[Column] == 0) return;
    (VOID)FormatText(text, BOARD_TEXT_CHARS, u"%5d", value);
    return;
  }
  if (type != 2 && type != 3) return;
  const REGISTER_ROW *row = FindRow(SmnTable, Key);
  // An unknown key or an absent channel leaves an empty string, not a null one.
  if (row == nullptr || ChannelPresent[Column] == 0) return;
  const BOOLEAN channelA = Column == 1;
  // The two conditions are compared with each other: channel A on type 2 and channel B on type 3
  // read window A, the other two combinations window B.
  const UINT32 window = (channelA == (type == 2)) ? SMN_WINDOW_A : SMN_WINDOW_B;
  const UINT32 value = (SmnRead(row->Register + window) >> row->Shift) & row->Mask;
  (VOID)FormatText(text, BOARD_TEXT_CHARS, u"%5d", value);
}
