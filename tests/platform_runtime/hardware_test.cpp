// The hardware seam end to end: a driver-side call goes through the located
// protocol into the simulated register map.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/devices/register_map.h"
#include "platform/platform.h"
#include "platform/run_end.h"
#include "support/hardware.h"

namespace {

class HardwareSeam : public ::testing::Test {
 protected:
  void SetUp() override {
    EFI_HANDLE h = nullptr;
    ASSERT_EQ(hw_.Install(platform_.BootServices(), &h), EFI_SUCCESS);
    ASSERT_EQ(HardwareAccessInit(platform_.SystemTable()), EFI_SUCCESS);
  }

  host::Platform platform_;
  host::VirtualClock &clock_ = platform_.clock();
  host::SimulatedHardware hw_{clock_, 1'000'000'000};
};

TEST_F(HardwareSeam, PortWritesReachTheLogAndReadsTheLatchOrHook) {
  clock_.Advance(500);
  IoWrite8(0x80, 0x55);
  IoWrite16(0x72, 0x1284);  // index 0x84 at 0x72, 0x12 at 0x73
  EXPECT_EQ(hw_.PortWritesTo(0x80), std::vector<uint32_t>{0x55});
  ASSERT_EQ(hw_.PortWrites().size(), 2u);
  EXPECT_EQ(hw_.PortWrites()[0].at_ns, 500u);
  EXPECT_EQ(hw_.PortWrites()[1].width, 2);
  EXPECT_EQ(IoRead8(0x73), 0x12);
  EXPECT_EQ(IoRead16(0x72), 0x1284);
  EXPECT_EQ(IoRead8(0x64), 0x00) << "untouched ports read 0";

  hw_.SetPortReadHook(0x64, [](uint16_t, uint8_t) { return 0x1FFu; });
  EXPECT_EQ(IoRead8(0x64), 0xFF) << "a hook's value is cut to the access width";
  std::vector<uint32_t> seen;
  hw_.SetPortWriteHook(0x73, [&](uint16_t, uint8_t, uint32_t v) { seen.push_back(v); });
  IoWrite8(0x73, 0x02);
  EXPECT_EQ(seen, std::vector<uint32_t>{0x02});
  EXPECT_EQ(hw_.Cmos(0x84), 0x12) << "a write hook replaces the CMOS byte";
}

TEST_F(HardwareSeam, MemoryMsrCpuidAndTheCounter) {
  hw_.SetMmio(0xFED81676, 0x81, 1);
  EXPECT_EQ(MmioRead8(0xFED81676), 0x81);
  MmioWrite32(0xFED50000, 0xA1B2C3D4);
  EXPECT_EQ(MmioRead8(0xFED50000), 0xD4);
  EXPECT_EQ(MmioRead64(0xFED50000), 0xA1B2C3D4ULL);

  hw_.SetMsr(0xC0010010, 0x1000);
  WriteMsr(0x26C, 0x1818181818181818ULL);
  EXPECT_EQ(ReadMsr(0xC0010010), 0x1000u);
  EXPECT_EQ(hw_.Msr(0x26C), 0x1818181818181818ULL);
  EXPECT_TRUE(hw_.UnknownMsrReads().empty());
  EXPECT_EQ(ReadMsr(0x1234), 0u);
  EXPECT_EQ(hw_.UnknownMsrReads(), std::vector<uint32_t>{0x1234});

  hw_.SetCpuid(0x80000001, {0x00810F10, 0x20000000, 0, 0});
  UINT32 eax = 0, ebx = 0, edx = 1;
  Cpuid(0x80000001, 0, &eax, &ebx, nullptr, &edx);
  EXPECT_EQ(eax, 0x00810F10u);
  EXPECT_EQ(ebx, 0x20000000u);
  EXPECT_EQ(edx, 0u);

  EXPECT_EQ(TimeStampCounterFrequency(), 1'000'000'000u);
  clock_.Advance(2'500'000'000ULL);
  EXPECT_EQ(ReadTimeStampCounter(), 2'500'000'000ULL);
  hw_.SetTscFrequency(3'000'000'000ULL);
  EXPECT_EQ(ReadTimeStampCounter(), 7'500'000'000ULL);
}

TEST_F(HardwareSeam, TheResetControlPortEndsTheRun) {
  hw_.SetPort(0xCF9, 0x08);
  EXPECT_EQ(IoRead8(0xCF9), 0x08);
  try {
    IoWrite8(0xCF9, 0x0E);
    FAIL() << "a reset through port 0xCF9 returned";
  } catch (const host::RunEnded &end) {
    EXPECT_EQ(end.type, EfiResetCold);
  }
  EXPECT_EQ(hw_.ResetRequests(), std::vector<uint8_t>{0x0E});
  EXPECT_EQ(hw_.PortWritesTo(0xCF9), std::vector<uint32_t>{0x0E});
  IoWrite8(0xCF9, 0x02);  // no reset bit: only latched
  EXPECT_EQ(hw_.ResetRequests().size(), 1u);
}

TEST_F(HardwareSeam, TheExtendedCmosBankKeepsItsBytesAcrossAReset) {
  IoWrite8(0x72, 0x84);
  IoWrite8(0x73, 0x5A);
  IoWrite8(0x72, 0x85);
  IoWrite8(0x73, 0xA5);
  IoWrite8(0x72, 0x84);
  EXPECT_EQ(IoRead8(0x73), 0x5A) << "the index selects the byte";
  EXPECT_EQ(hw_.Cmos(0x85), 0xA5);
  EXPECT_THROW(IoWrite8(0xCF9, 0x06), host::RunEnded);
  EXPECT_EQ(hw_.Cmos(0x84), 0x5A) << "a reset keeps the bank";
  std::vector<uint8_t> bank = hw_.CmosBank();
  ASSERT_EQ(bank.size(), 256u);
  host::SimulatedHardware next{clock_};
  next.LoadCmosBank(bank);
  EXPECT_EQ(next.Cmos(0x85), 0xA5) << "a restarted board takes the bank along";
  EXPECT_THROW(next.LoadCmosBank({1, 2}), std::invalid_argument);
}

TEST_F(HardwareSeam, TheTpmBlockReadsAllOnesWithoutATpmAndAnswersWithOne) {
  EXPECT_EQ(MmioRead8(0xFED40000), 0xFF);
  EXPECT_EQ(MmioRead32(0xFED40018), 0xFFFFFFFFu);
  MmioWrite8(0xFED40000, 0x02);
  EXPECT_EQ(MmioRead8(0xFED40000), 0xFF) << "nothing answers the write";
  hw_.SetTpmPresent(true);
  EXPECT_EQ(MmioRead8(0xFED40000), 0x81);
  EXPECT_EQ(MmioRead8(0xFED40018), 0x80);
  MmioWrite8(0xFED40000, 0x02);  // request locality 0
  EXPECT_EQ(MmioRead8(0xFED40000), 0xA1);
  EXPECT_EQ(MmioRead8(0xFED40018), 0xC0) << "ready for a command while active";
  MmioWrite8(0xFED40000, 0x20);  // give it up
  EXPECT_FALSE(hw_.TpmLocalityActive());
  ASSERT_EQ(hw_.TpmWrites().size(), 3u);
  EXPECT_EQ(hw_.TpmWrites()[2].value, 0x20u);
  EXPECT_EQ(MmioRead8(0xFED41000), 0x00) << "past the block is plain memory";
}

TEST_F(HardwareSeam, MsrWritesAreLoggedInOrder) {
  WriteMsr(0xC0010010, 0xC0000);
  WriteMsr(0x26E, 1);
  WriteMsr(0xC0010010, 0);
  const std::vector<std::pair<uint32_t, uint64_t>> writes = {{0xC0010010, 0xC0000}, {0x26E, 1}, {0xC0010010, 0}};
  EXPECT_EQ(hw_.MsrWrites(), writes);
  EXPECT_EQ(ReadMsr(0xC0010010), 0u);
}

TEST(HardwareSeamWithoutProtocol, ReadsAreAllOnesAndWritesGoNowhere) {
  host::Platform platform;
  EXPECT_EQ(HardwareAccessInit(platform.SystemTable()), EFI_NOT_FOUND);
  EXPECT_FALSE(HardwareAccessReady());
  IoWrite8(0x80, 1);
  EXPECT_EQ(IoRead8(0x80), 0xFF);
  EXPECT_EQ(IoRead32(0x80), 0xFFFFFFFFu);
  EXPECT_EQ(MmioRead16(0xFED40000), 0xFFFF);
  EXPECT_EQ(ReadMsr(0x10), 0u);
  EXPECT_EQ(ReadTimeStampCounter(), 0u);
}

}  // namespace
