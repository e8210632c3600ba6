/*
 * Simulates the board's information sources: an SMBIOS table, SPD contents of memory modules,
 * sensors, voltage rails and a few vendor protocols. Install builds the table, reads the processor
 * and memory figures back out of it, and then publishes the table and the protocols; Refresh
 * repeats the first two steps in place. Protocol calls that carry a This pointer reach their
 * object through it, while the others go through g_devices, which serves one installed object at a
 * time. Sensor, rail and SPD calls look up the stored values at each call, so changes to them show
 * without a Refresh.
 */
#include "platform/devices/board_info/board_info.h"

#include <array>
#include <cstring>
#include <utility>

#include "uefi/system_table.h"

namespace host {
namespace {

BoardInfoDevices *g_devices = nullptr;  // the members of the sensor and SPD protocols take no This

constexpr uint8_t kEndOfTable = 127;
constexpr size_t kSpdSize = 512;
constexpr size_t kSpdPartAt = 329, kSpdPartLength = 20;

// Bitwise CRC with polynomial 0x1021, start value 0 and the high bit first. A single byte 0x01
// enters as 0x0100, reaches 0x8000 after seven shifts, and the eighth shifts the bit out and
// leaves 0x1021.
uint16_t Crc16(const uint8_t *data, size_t length) {
  uint16_t crc = 0;
  for (size_t i = 0; i < length; ++i) {
    crc ^= static_cast<uint16_t>(data[i]) << 8;
    for (int b = 0; b < 8; ++b) crc = (crc & 0x8000) != 0 ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

// The structure's formatted bytes, then its strings, then the double null.
void AddStructure(std::vector<uint8_t> &table, std::vector<uint8_t> formatted, const std::vector<std::string> &strings) {
  // The length byte comes from the vector's size, so callers size the vector correctly and need
  // not fill in byte 1.
  formatted[1] = static_cast<uint8_t>(formatted.size());
  table.insert(table.end(), formatted.begin(), formatted.end());
  for (const std::string &s : strings) {
    table.insert(table.end(), s.begin(), s.end());
    table.push_back(0);
  }
  // With strings, the last one's null and the one below form the closing pair. Without any, both
  // nulls have to be added here.
  if (strings.empty()) table.push_back(0);
  table.push_back(0);
}

// Low byte first, as SMBIOS stores its numbers. Neither helper checks the range, so the vector
// must already reach past the last byte written.
void Put16(std::vector<uint8_t> &v, size_t at, uint16_t x) { v[at] = static_cast<uint8_t>(x), v[at + 1] = static_cast<uint8_t>(x >> 8); }
void Put32(std::vector<uint8_t> &v, size_t at, uint32_t x) {
  for (int i = 0; i < 4; ++i) v[at + i] = static_cast<uint8_t>(x >> (8 * i));
}

using NamesBound = BoundProtocol<CPU_NAME_PROTOCOL, BoardInfoDevices>;
using BoardBound = BoundProtocol<BOARD_DATA_PROTOCOL, BoardInfoDevices>;
using ConfigBound = BoundProtocol<PLATFORM_CONFIG_PROTOCOL, BoardInfoDevices>;

EFI_STATUS EFIAPI ReadConfigByteFn(PLATFORM_CONFIG_PROTOCOL *This, UINT32 Address, UINT8 *Value) {
  return ConfigBound::From(This).ConfigByte(Address, Value);
}
EFI_STATUS EFIAPI QueryReadyFn(PLATFORM_CONFIG_PROTOCOL *This, VOID **Data) {
  if (This == nullptr) return EFI_INVALID_PARAMETER;
  if (Data != nullptr) *Data = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI GetNameRecordFn(CPU_NAME_PROTOCOL *This, UINTN Index, CPU_NAME_RECORD **Record) {
  if (Index != 0) return EFI_NOT_FOUND;
  return NamesBound::From(This).CpuName(Record);
}
INT32 EFIAPI TemperatureFn(UINT16 Sensor) { return g_devices != nullptr ? g_devices->Temperature(Sensor) : 0; }
INT32 EFIAPI VoltageFn(UINT16 Sensor) { return g_devices != nullptr ? g_devices->Voltage(Sensor) : 0; }
INT32 EFIAPI FanFn(UINT16 Sensor) { return g_devices != nullptr ? g_devices->FanSpeed(Sensor) : 0; }
EFI_STATUS EFIAPI SpdFn(UINT8 Slot, SPD_INFO_RECORD *Record) {
  return g_devices != nullptr ? g_devices->SpdInfo(Slot, Record) : EFI_NOT_READY;
}
// GetVoltage receives nothing but the output pointer, so the slot number has to be part of the
// function itself: each slot gets its own instance.
template <size_t N>
EFI_STATUS EFIAPI RailFn(UINT64 *Millivolts) {
  return g_devices != nullptr ? g_devices->RailVoltage(N, Millivolts) : EFI_NOT_READY;
}
EFI_STATUS EFIAPI GetProfileFn(BOARD_DATA_PROTOCOL *This, UINT8 *State, UINT8 *Stored) {
  return BoardBound::From(This).GetMemoryProfile(State, Stored);
}
EFI_STATUS EFIAPI GetProfileNameFn(BOARD_DATA_PROTOCOL *This, CHAR16 *Name, UINTN Characters) {
  return BoardBound::From(This).GetMemoryProfileName(Name, Characters);
}
EFI_STATUS EFIAPI SetProfileFn(BOARD_DATA_PROTOCOL *This, UINT8 Index) { return BoardBound::From(This).SetMemoryProfileIndex(Index); }

// Expands the indices 0 to N-1 into a table whose entry i reads slot i.
template <size_t... I>
constexpr std::array<EFI_STATUS(EFIAPI *)(UINT64 *), sizeof...(I)> RailFns(std::index_sequence<I...>) {
  return {RailFn<I>...};
}

}  // namespace

// Reads a little-endian number of at most 8 bytes; the bytes 0x10 0x0E give 0x0E10, or 3600. A
// field that lies beyond the formatted area reads as 0, so structures of a shorter, older layout
// need no special handling.
uint64_t SmbiosStructure::Field(size_t offset, size_t width) const {
  if (offset + width > formatted.size()) return 0;
  uint64_t v = 0;
  for (size_t i = 0; i < width; ++i) v |= static_cast<uint64_t>(formatted[offset + i]) << (8 * i);
  return v;
}

// Returns the complete structures up to the first damaged one or the end marker, which is
// included. A structure whose strings run past the table is dropped, and those before it are kept.
// A null table gives an empty result.
std::vector<SmbiosStructure> ParseSmbiosTable(const uint8_t *table, size_t length) {
  std::vector<SmbiosStructure> out;
  size_t at = 0;
  while (table != nullptr && at + 4 <= length) {
    const uint8_t type = table[at], formatted = table[at + 1];
    // A formatted area shorter than its header, or running past the table,
    // ends the walk.
    if (formatted < 4 || at + formatted > length) break;
    SmbiosStructure s;
    s.type = type;
    s.handle = static_cast<uint16_t>(table[at + 2] | (table[at + 3] << 8));
    s.formatted.assign(table + at, table + at + formatted);
    size_t p = at + formatted;
    // The strings: each ends with a null, the set with a second one.
    bool ended = false;
    // A structure without strings has the two nulls right after its formatted area. The loop below
    // would take the first of them for an empty string.
    if (p + 1 < length && table[p] == 0 && table[p + 1] == 0) {
      p += 2;
      ended = true;
    }
    while (!ended && p < length) {
      size_t end = p;
      while (end < length && table[end] != 0) ++end;
      if (end >= length) break;  // a string without its null
      s.strings.emplace_back(reinterpret_cast<const char *>(table + p), end - p);
      p = end + 1;
      // A null right after a string's own null closes the set. For "A" and "B" the bytes are 41 00
      // 42 00 00: after "A" the next byte is 42, so the loop goes on, and after "B" it is 00, so p
      // ends one past it.
      if (p < length && table[p] == 0) {
        ++p;
        ended = true;
      }
    }
    if (!ended) break;
    out.push_back(std::move(s));
    if (type == kEndOfTable) break;
    // p now stands just behind the closing null, where the next structure begins.
    at = p;
  }
  return out;
}

// Decodes capacity, speed and part number, or returns nothing when the data is too short, is not
// DDR4, fails its checksum or holds a code outside the ranges handled here.
std::optional<SpdModule> ParseDdr4Spd(const uint8_t *data, size_t length) {
  if (data == nullptr || length < 384) return std::nullopt;
  const uint8_t used = data[0] & 0x0F;
  if (used < 3 || used > 4) return std::nullopt;  // fewer than 384 bytes in use: no part number
  // The code counts blocks of 128 bytes: 3 means 384 and 4 means 512. Both cover the part number,
  // which ends at byte 348.
  const size_t in_use = used * 128u;
  if (length < in_use || data[2] != 0x0C) return std::nullopt;
  const uint16_t crc = static_cast<uint16_t>(data[126] | (data[127] << 8));
  // The checksum covers bytes 0 to 125 and is stored behind them, low byte first.
  if (Crc16(data, 126) != crc) return std::nullopt;
  const uint8_t die = data[4] & 0x0F, width = data[12] & 0x07, ranks = ((data[12] >> 3) & 0x07) + 1, bus = data[13] & 0x07;
  if (die > 7 || width > 3 || bus > 3) return std::nullopt;
  // The codes are powers of two. Die code 5 gives 256 << 5 = 8192 Mbit, width code 1 gives 8 bits
  // and bus code 3 gives 64 bits, so one rank holds 8192 / 8 * (64 / 8) = 8192 MB.
  const uint64_t die_mbit = 256ull << die, device_bits = 4ull << width, bus_bits = 8ull << bus;
  SpdModule m;
  m.size_mb = die_mbit / 8 * (bus_bits / device_bits) * ranks;
  // The cycle time is a count of 125 ps units plus a signed correction in ps. Units of 5 with a
  // correction of -69 mean 625 - 69 = 556 ps. The check below also keeps the division from meeting
  // a zero.
  const int64_t tck_ps = static_cast<int64_t>(data[18]) * 125 + static_cast<int8_t>(data[125]);
  if (tck_ps <= 0) return std::nullopt;
  m.speed_mts = static_cast<uint64_t>(2000000 / tck_ps);  // the grade below, as 750 ps gives 2666
  m.part_number.assign(reinterpret_cast<const char *>(data + kSpdPartAt), kSpdPartLength);
  m.part_number = m.part_number.substr(0, m.part_number.find('\0'));
  while (!m.part_number.empty() && m.part_number.back() == ' ') m.part_number.pop_back();
  for (char &c : m.part_number)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) c = '?';
  return m;
}

std::vector<uint8_t> MakeDdr4Spd(const std::string &part_number, uint64_t size_mb, uint64_t speed_mts) {
  std::vector<uint8_t> d(kSpdSize, 0);
  d[0] = 0x23;  // 512 bytes total, 512 in use
  d[1] = 0x11;
  d[2] = 0x0C;  // DDR4
  d[3] = 0x02;  // UDIMM
  // 8 Gb dies of 8 bits on a 64-bit bus: 8 GB per rank (4 Gb dies below).
  const bool small = size_mb < 8192;
  d[4] = small ? 0x04 : 0x05;
  // Sizes are met by adding ranks: 16384 MB becomes two ranks of 8192, and byte 12 then holds 0x01
  // | (1 << 3) = 0x09. Anything below one rank is described as one full rank. The rank field has
  // three bits, so eight ranks, or 65536 MB, is the most it can express.
  const uint64_t per_rank = small ? 4096 : 8192;
  const uint64_t ranks = size_mb / per_rank == 0 ? 1 : size_mb / per_rank;
  d[12] = static_cast<uint8_t>(0x01 | ((ranks - 1) << 3));
  d[13] = 0x03;
  const int64_t tck_ps = speed_mts != 0 ? static_cast<int64_t>((2000000 + speed_mts / 2) / speed_mts) : 625;
  // Rounded up, so the correction lies between -124 and 0 and fits a signed byte. For 3600 the
  // cycle is 556 ps, which takes 5 units and a correction of -69. A speed of 0 is treated as 625
  // ps, or 3200.
  const int64_t mtb = (tck_ps + 124) / 125;
  d[18] = static_cast<uint8_t>(mtb);
  d[125] = static_cast<uint8_t>(static_cast<int8_t>(tck_ps - mtb * 125));
  // Has to follow the last change to bytes 0 to 125. The part number lies outside that range and
  // can be written afterwards.
  const uint16_t crc = Crc16(d.data(), 126);
  d[126] = static_cast<uint8_t>(crc), d[127] = static_cast<uint8_t>(crc >> 8);
  std::string part = part_number.substr(0, kSpdPartLength);
  part.resize(kSpdPartLength, ' ');
  std::memcpy(d.data() + kSpdPartAt, part.data(), kSpdPartLength);
  return d;
}

BoardInfoDevices::BoardInfoDevices() {
  names_.owner = this;
  names_.proto.GetRecord = GetNameRecordFn;
  board_data_.owner = this;
  board_data_.proto.GetMemoryProfile = GetProfileFn;
  board_data_.proto.GetMemoryProfileName = GetProfileNameFn;
  board_data_.proto.SetMemoryProfile = SetProfileFn;
  platform_config_protocol_.owner = this;
  platform_config_protocol_.proto.ReadConfigByte = ReadConfigByteFn;
  platform_config_protocol_.proto.QueryReady = QueryReadyFn;
  // These members carry no owner, because their functions find the object through g_devices.
  hwm_ = {TemperatureFn, VoltageFn, FanFn};
  spd_info_.GetModuleInfo = SpdFn;
  const auto fns = RailFns(std::make_index_sequence<kRailSlots>());
  for (size_t i = 0; i < kRailSlots; ++i) rail_protocols_[i].GetVoltage = fns[i];
  // The published word array holds the address of the record, so what SetChipset writes later is
  // seen through the same interface.
  chipset_words_[CHIPSET_INFO_RECORD_WORD] = chipset_record_;
  chipset_record_[CHIPSET_INFO_BRIDGE_INDEX_AT] = 0xFF;
}

// Clears the pointer only if it still names this object; another one installed since then keeps
// serving the calls.
BoardInfoDevices::~BoardInfoDevices() {
  if (g_devices == this) g_devices = nullptr;
}

// A rail's position in rails_ is also its slot number, which ties it to rail_protocols_ and to the
// RailFn instance of that number. Setting a known GUID again changes its value in place, while a
// new one is ignored once kRailSlots are taken. Install publishes the rails that exist at that
// moment.
void BoardInfoDevices::SetRail(const EFI_GUID &guid, uint64_t mv) {
  for (auto &r : rails_)
    if (std::memcmp(&r.first, &guid, sizeof guid) == 0) {
      r.second = mv;
      return;
    }
  if (rails_.size() < kRailSlots) rails_.push_back({guid, mv});
}

void BoardInfoDevices::SetChipset(uint8_t bridge_index, uint32_t device_id) {
  chipset_record_[CHIPSET_INFO_BRIDGE_INDEX_AT] = bridge_index;
  std::memcpy(chipset_record_ + CHIPSET_INFO_DEVICE_ID_AT, &device_id, 4);
}

void BoardInfoDevices::BuildSmbios() {
  table_.clear();
  // A raw table replaces the generated one as a whole, so the processor, board and memory settings
  // do not enter it.
  if (!raw_table_.empty()) {
    table_ = raw_table_;
  } else {
    std::vector<uint8_t> t0(0x18, 0);
    // Text fields hold the number of a string in the list passed to AddStructure, counting from 1;
    // 0 means no string. Reordering a list therefore means renumbering these bytes.
    t0[0] = 0, t0[4] = 1, t0[5] = 2, t0[8] = 3, t0[9] = 0xFF;
    AddStructure(table_, t0, {bios_vendor_, bios_version_, "12/01/2026"});
    std::vector<uint8_t> t2(0x08, 0);
    t2[0] = 2, t2[2] = 2, t2[4] = 1, t2[5] = 2, t2[6] = 3, t2[7] = 4;
    AddStructure(table_, t2, {board_maker_, board_product_, "Rev 1.xx", "SN0000BD01"});
    std::vector<uint8_t> t4(0x2A, 0);
    t4[0] = 4, t4[2] = 4, t4[4] = 1, t4[5] = 3, t4[6] = 0x6B, t4[7] = 2, t4[0x10] = 3;
    Put16(t4, 0x12, cpu_external_mhz_);
    Put16(t4, 0x14, cpu_mhz_);
    Put16(t4, 0x16, cpu_mhz_);
    AddStructure(table_, t4, {"AM4", "Sim Processors", cpu_version_});
    uint16_t handle = 0x11;
    for (const SmbiosMemoryDevice &m : memory_) {
      std::vector<uint8_t> t17(0x28, 0);
      t17[0] = 17;
      Put16(t17, 2, handle++);
      // The 16-bit field holds sizes below 0x7FFF MB. From there on it carries 0x7FFF as a marker
      // and the size goes to the 32-bit field at 0x1C: 16384 is stored directly, 65536 by way of
      // the marker.
      Put16(t17, 0x0C, m.size_mb >= 0x7FFF ? 0x7FFF : static_cast<uint16_t>(m.size_mb));
      if (m.size_mb >= 0x7FFF) Put32(t17, 0x1C, m.size_mb);
      t17[0x10] = 1, t17[0x11] = 2, t17[0x12] = 0x1A;
      Put16(t17, 0x15, m.speed_mts);
      Put16(t17, 0x20, m.speed_mts);
      std::vector<std::string> strings = {m.locator, "BANK 0"};
      // A size of 0 describes an empty slot, whose maker and part number stay at string number 0.
      if (m.size_mb != 0) {
        t17[0x17] = 3, t17[0x1A] = 4;
        strings.push_back("Sim Memory");
        strings.push_back(m.part_number);
      }
      AddStructure(table_, t17, strings);
    }
    AddStructure(table_, std::vector<uint8_t>{kEndOfTable, 4, 0xFE, 0xFF}, {});
  }
  // The size is the same every time, so a rebuild after Install reuses the storage whose address
  // was given to the configuration table.
  entry_.assign(24, 0);
  std::memcpy(entry_.data(), "_SM3_", 5);
  entry_[6] = 24, entry_[7] = 3, entry_[8] = 3, entry_[10] = 1;
  Put32(entry_, 12, static_cast<uint32_t>(table_.size()));
  // Taken only after the table is finished, since an append can move the vector's storage.
  const uint64_t address = reinterpret_cast<uintptr_t>(table_.data());
  std::memcpy(entry_.data() + 16, &address, 8);
  uint8_t sum = 0;
  for (uint8_t b : entry_) sum = static_cast<uint8_t>(sum + b);
  // The checksum byte was still 0 while summing, so this value brings the sum of all 24 bytes to 0
  // modulo 256. A sum of 0x3A gives 0xC6.
  entry_[5] = static_cast<uint8_t>(0x100 - sum);
}

// Works from the table rather than from the settings, so a raw table supplies these figures too.
// cpu_info_ is itself the published interface and is updated in place.
void BoardInfoDevices::ReadBackFromSmbios() {
  cpu_name_.clear();
  cpu_info_ = {};
  cpu_info_.CpuRatio = ratio_;
  cpu_info_.ReferenceClock = reference_;
  for (const SmbiosStructure &s : ParseSmbiosTable(table_.data(), table_.size())) {
    if (s.type == 4) {
      cpu_name_ = s.String(static_cast<uint8_t>(s.Field(0x10, 1)));
      cpu_info_.CpuFrequencyMhz = static_cast<uint32_t>(s.Field(0x16, 2));
    }
    if (s.type == 17) {
      uint64_t size = s.Field(0x0C, 2);
      if (size == 0x7FFF) size = s.Field(0x1C, 4);
      if ((size & 0x8000) != 0) size = (size & 0x7FFF) / 1024;  // given in KB
      cpu_info_.MemorySizeMb += static_cast<uint32_t>(size);
      // The first populated module sets the frequency; later ones only add to the size.
      if (size != 0 && cpu_info_.MemoryFrequencyMhz == 0) cpu_info_.MemoryFrequencyMhz = static_cast<uint32_t>(s.Field(0x20, 2));
    }
  }
}

void BoardInfoDevices::Refresh() {
  BuildSmbios();
  ReadBackFromSmbios();
}

EFI_STATUS BoardInfoDevices::ConfigByte(uint32_t address, uint8_t *value) const {
  if (value == nullptr) return EFI_INVALID_PARAMETER;
  if (address >= platform_config_.size()) return EFI_INVALID_PARAMETER;
  *value = platform_config_[address];
  return EFI_SUCCESS;
}

EFI_STATUS BoardInfoDevices::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  if (bs == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  if (bs_ != nullptr) return EFI_ALREADY_STARTED;
  // Must come before the table is published, because it allocates entry_ and fills in the address
  // passed on below.
  BuildSmbios();
  ReadBackFromSmbios();
  EFI_STATUS status = bs->InstallConfigurationTable(const_cast<EFI_GUID *>(&SMBIOS3_TABLE_GUID), entry_.data());
  if (EFI_ERROR(status)) return status;
  std::vector<std::pair<const EFI_GUID *, void *>> interfaces = {
      {&CPU_INFO_PROTOCOL_GUID, &cpu_info_},     {&HWM_SENSOR_PROTOCOL_GUID, &hwm_},
      {&CPU_NAME_PROTOCOL_GUID, &names_.proto},  {&SPD_INFO_PROTOCOL_GUID, &spd_info_},
      {&CHIPSET_INFO_PROTOCOL_GUID, chipset_words_}, {&BOARD_DATA_PROTOCOL_GUID, &board_data_.proto},
      {&PLATFORM_CONFIG_PROTOCOL_GUID, &platform_config_protocol_.proto},
  };
  for (size_t i = 0; i < rails_.size(); ++i) interfaces.push_back({&rails_[i].first, &rail_protocols_[i]});
  // Each on a handle of its own, as separate drivers produce them.
  for (auto &[guid, interface] : interfaces) {
    // A null handle asks the boot services to create a new one. The first handle created is the
    // one returned to the caller.
    EFI_HANDLE h = nullptr;
    status = bs->InstallProtocolInterface(&h, const_cast<EFI_GUID *>(guid), EFI_NATIVE_INTERFACE, interface);
    if (EFI_ERROR(status)) return status;
    if (handle_ == nullptr) handle_ = h;
  }
  bs_ = bs;
  // Set only once everything is installed. Until then the sensor functions answer 0 and the SPD
  // and rail functions EFI_NOT_READY, unless another object is already serving them.
  g_devices = this;
  *handle = handle_;
  return EFI_SUCCESS;
}

// Returns false for an unknown name and changes nothing. Sensor values are cut to 32 bits, the
// platform type and memory profile to their low byte, so 0x105 is stored as 5.
bool BoardInfoDevices::SetNamedValue(const std::string &name, int64_t value) {
  const auto v32 = static_cast<int32_t>(value);
  if (name == "cpu-temperature") temperatures_[0x0931] = v32;
  else if (name == "board-temperature") temperatures_[0x0933] = v32;
  else if (name == "core-voltage") voltages_[0x093F] = v32;
  else if (name == "12v") voltages_[0x0945] = v32;
  else if (name == "5v") voltages_[0x0943] = v32;
  else if (name == "3.3v") voltages_[0x0941] = v32;
  else if (name == "cpu-fan") fans_[0x0935] = v32;
  else if (name == "cha1-fan") fans_[0x0937] = v32;
  else if (name == "cha2-fan") fans_[0x0939] = v32;
  else if (name == "cha3-fan") fans_[0x093B] = v32;
  else if (name == "pump") fans_[0x093D] = v32;
  else if (name == "platform-type") platform_config_[PLATFORM_CONFIG_TYPE_AT] = static_cast<uint8_t>(value);
  else if (name == "memory-profile") profile_state_ = static_cast<uint8_t>(value);
  else return false;
  return true;
}

EFI_STATUS BoardInfoDevices::SpdInfo(uint8_t slot, SPD_INFO_RECORD *record) {
  if (record == nullptr) return EFI_INVALID_PARAMETER;
  auto it = spd_.find(slot);
  if (it == spd_.end() || it->second.empty()) return EFI_NOT_FOUND;
  // Decoded afresh at each call. An empty or unknown slot gives EFI_NOT_FOUND, and contents that
  // do not decode give EFI_DEVICE_ERROR.
  std::optional<SpdModule> m = ParseDdr4Spd(it->second.data(), it->second.size());
  if (!m) return EFI_DEVICE_ERROR;
  *record = {};
  // Stops one short of the array, so the last element keeps the zero written above and ends the
  // name.
  for (size_t i = 0; i < m->part_number.size() && i + 1 < sizeof record->PartName / sizeof record->PartName[0]; ++i)
    record->PartName[i] = static_cast<CHAR16>(static_cast<unsigned char>(m->part_number[i]));
  record->SizeMb = m->size_mb;
  record->SpeedMhz = m->speed_mts;
  return EFI_SUCCESS;
}

EFI_STATUS BoardInfoDevices::CpuName(CPU_NAME_RECORD **record) {
  if (record == nullptr) return EFI_INVALID_PARAMETER;
  if (cpu_name_.empty()) return EFI_NOT_FOUND;
  name_record_ = {};
  // Points into cpu_name_, so the name is good only until ReadBackFromSmbios next rewrites that
  // string.
  name_record_.Name = reinterpret_cast<const CHAR8 *>(cpu_name_.c_str());
  *record = &name_record_;
  return EFI_SUCCESS;
}

// An unknown sensor reads as 0, which callers cannot tell from a real 0; the voltage and fan
// lookups do the same.
int32_t BoardInfoDevices::Temperature(uint16_t sensor) const {
  auto it = temperatures_.find(sensor);
  return it != temperatures_.end() ? it->second : 0;
}
int32_t BoardInfoDevices::Voltage(uint16_t sensor) const {
  auto it = voltages_.find(sensor);
  return it != voltages_.end() ? it->second : 0;
}
int32_t BoardInfoDevices::FanSpeed(uint16_t sensor) const {
  auto it = fans_.find(sensor);
  return it != fans_.end() ? it->second : 0;
}

EFI_STATUS BoardInfoDevices::RailVoltage(size_t slot, uint64_t *mv) const {
  if (mv == nullptr) return EFI_INVALID_PARAMETER;
  if (slot >= rails_.size()) return EFI_NOT_FOUND;
  *mv = rails_[slot].second;
  return EFI_SUCCESS;
}

EFI_STATUS BoardInfoDevices::GetMemoryProfile(uint8_t *state, uint8_t *stored) const {
  if (state == nullptr || stored == nullptr) return EFI_INVALID_PARAMETER;
  *state = profile_state_;
  *stored = profile_stored_;
  return EFI_SUCCESS;
}

EFI_STATUS BoardInfoDevices::GetMemoryProfileName(CHAR16 *name, size_t characters) const {
  if (name == nullptr || characters == 0) return EFI_INVALID_PARAMETER;
  size_t n = 0;
  // Leaves room for the null: a buffer of 4 takes at most 3 characters, and a longer name is cut
  // and still reported as success.
  for (; n + 1 < characters && n < profile_name_.size(); ++n) name[n] = profile_name_[n];
  name[n] = 0;
  return EFI_SUCCESS;
}

// Changes only the stored index; the state that GetMemoryProfile reports beside it stays as it
// was.
EFI_STATUS BoardInfoDevices::SetMemoryProfileIndex(uint8_t index) {
  profile_stored_ = index;
  return EFI_SUCCESS;
}

}  // namespace host
