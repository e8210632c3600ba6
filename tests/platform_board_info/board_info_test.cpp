// The simulated board's information readers: SMBIOS structures and DDR4
// serial presence data are read within their stated lengths; a short or
// lying record gives nothing rather than bytes from past it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/devices/board_info/board_info.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Structure(uint8_t type, uint8_t length, const std::vector<std::string> &strings) {
  Bytes b(length, 0);
  b[0] = type;
  b[1] = length;
  for (const std::string &s : strings) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
  }
  if (strings.empty()) b.push_back(0);
  b.push_back(0);
  return b;
}

Bytes Join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes &p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(SmbiosReader, StructuresAreReadWithinTheTable) {
  Bytes t4 = Structure(4, 0x2A, {"AM4", "Sim", "Simulated 8-Core Processor"});
  t4[0x10] = 3;
  const Bytes end = Structure(127, 4, {});
  struct Case {
    const char *what;
    Bytes table;
    size_t structures;
  };
  Bytes long_area = t4;
  long_area[1] = 0xFF;  // claims more than the table holds
  Bytes tiny = t4;
  tiny[1] = 2;  // shorter than a header
  Bytes unended = t4;
  unended.resize(unended.size() - 2);  // the last string runs to the table's end
  const std::vector<Case> cases = {
      {"a table", Join({t4, Structure(2, 8, {"Maker", "Board"}), end, t4}), 3},
      {"a formatted area past the end", long_area, 0},
      {"a formatted area shorter than its header", Join({tiny, end}), 0},
      {"a string without its end", unended, 0},
      {"an empty table", {}, 0},
      {"a header cut short", Bytes{4, 0x2A}, 0},
  };
  for (const Case &c : cases) {
    std::vector<host::SmbiosStructure> s = host::ParseSmbiosTable(c.table.data(), c.table.size());
    EXPECT_EQ(s.size(), c.structures) << c.what;
  }
  std::vector<host::SmbiosStructure> s = host::ParseSmbiosTable(cases[0].table.data(), cases[0].table.size());
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].String(static_cast<uint8_t>(s[0].Field(0x10, 1))), "Simulated 8-Core Processor");
  EXPECT_EQ(s[0].String(9), "") << "a string number the structure lacks";
  EXPECT_EQ(s[1].Field(0x20, 2), 0u) << "a field past the formatted area";
  EXPECT_EQ(s[2].type, 127);
}

TEST(SmbiosReader, TheBoardReadsItsProcessorAndMemoryBack) {
  host::BoardInfoDevices d;
  d.SetProcessor("Simulated 12-Core Processor", 3800, 100);
  d.SetMemoryDevices({{"DIMM_A1", 0, 0, ""}, {"DIMM_A2", 16384, 3600, "P1"}, {"DIMM_B2", 40000, 3600, "P2"}});
  d.Refresh();
  CPU_NAME_RECORD *record = nullptr;
  ASSERT_EQ(d.CpuName(&record), EFI_SUCCESS);
  EXPECT_STREQ(reinterpret_cast<const char *>(record->Name), "Simulated 12-Core Processor");
  // A broken table gives no name rather than bytes from past it.
  Bytes broken = d.SmbiosTable();
  broken[1] = 0xF0;
  d.SetRawSmbiosTable(broken);
  d.Refresh();
  EXPECT_EQ(d.CpuName(&record), EFI_NOT_FOUND);
}

TEST(SpdReader, ModulesAreReadWithinTheirStatedLengths) {
  const Bytes good = host::MakeDdr4Spd("SIM4U3200C16-8G", 8192, 3200);
  struct Case {
    const char *what;
    Bytes data;
    bool module;
  };
  Bytes lying = good;
  lying[0] = 0x21;  // 128 bytes in use
  Bytes bad_crc = good;
  bad_crc[4] ^= 1;
  Bytes not_ddr4 = good;
  not_ddr4[2] = 0x0B;
  Bytes too_many = good;
  too_many[0] = 0x2F;  // a byte count the format has not
  const std::vector<Case> cases = {
      {"a module", good, true},
      {"a record cut at 383 bytes", Bytes(good.begin(), good.begin() + 383), false},
      {"a record that claims too few bytes", lying, false},
      {"a wrong CRC", bad_crc, false},
      {"not DDR4", not_ddr4, false},
      {"an unknown byte count", too_many, false},
      {"nothing", {}, false},
  };
  for (const Case &c : cases) EXPECT_EQ(host::ParseDdr4Spd(c.data.data(), c.data.size()).has_value(), c.module) << c.what;
  std::optional<host::SpdModule> m = host::ParseDdr4Spd(good.data(), good.size());
  ASSERT_TRUE(m);
  EXPECT_EQ(m->part_number, "SIM4U3200C16-8G");
  EXPECT_EQ(m->size_mb, 8192u);
  EXPECT_EQ(m->speed_mts, 3200u);
  for (auto [size, speed] : {std::pair<uint64_t, uint64_t>{4096, 2400}, {16384, 2666}, {32768, 3200}}) {
    Bytes b = host::MakeDdr4Spd("X", size, speed);
    std::optional<host::SpdModule> n = host::ParseDdr4Spd(b.data(), b.size());
    ASSERT_TRUE(n);
    EXPECT_EQ(n->size_mb, size);
    EXPECT_EQ(n->speed_mts, speed);
  }
}

TEST(SpdReader, TheSpdProtocolAnswersBySlot) {
  host::BoardInfoDevices d;
  d.SetSpd(1, host::MakeDdr4Spd("SIM4U3200C16-8G", 8192, 3200));
  d.SetSpd(2, Bytes(100, 0x23));
  SPD_INFO_RECORD r = {};
  EXPECT_EQ(d.SpdInfo(0, &r), EFI_NOT_FOUND) << "an empty slot";
  ASSERT_EQ(d.SpdInfo(1, &r), EFI_SUCCESS);
  EXPECT_EQ(std::u16string(r.PartName), u"SIM4U3200C16-8G");
  EXPECT_EQ(d.SpdInfo(2, &r), EFI_DEVICE_ERROR) << "a short record";
}

}  // namespace
