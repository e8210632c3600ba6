// The boot scenarios of the simulated board run through boardsim: the keys
// a person presses during the post wait, NVRAM that asks for one boot, and a
// board with a disk taken out, each read from boardsim's event lines.
#include <cstdint>
#include <sstream>
#include <string>

#include "tests/sim/boardsim_run.h"

namespace simtest {
namespace {

constexpr const char *kGlobal = "8BE4DF61-93CA-11D2-AA0D-00E098032B8C";

// The standard CRC-32 that CalculateCrc32 gives.
uint32_t Crc32(const std::string &bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    crc ^= b;
    for (int i = 0; i < 8; ++i) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string Hex(const std::string &bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}


std::string Le(uint64_t v, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

class BootScenarios : public BoardsimTest {
 protected:
  // The board's default NVRAM, written by a first short run.
  void Defaults() {
    SimRun r = Boardsim("wait 1\n");
    ASSERT_EQ(r.status, 0) << r.err;
  }
  void AddVariable(const std::string &name, const std::string &data) {
    std::ofstream(dir / "nvram.txt", std::ios::app) << kGlobal << " 00000007 \"" << name << "\" " << Hex(data) << "\n";
  }
  // Boots with the script after the defaults; the run ends with the boot.
  SimRun Run(const std::string &script, const std::string &args = "") { return Boardsim(script, "--max-boots 1 " + args); }
};

// The graphical setup opens and stays until the user leaves it: nothing
// boots while it waits.
TEST_F(BootScenarios, SetupKeysOpenTheGraphicalSetup) {
  for (const char *key : {"F2", "Delete", "."}) {
    SimRun r = Run(std::string("wait 500\npress ") + key + "\nwait 5000\n");
    EXPECT_EQ(r.status, 0) << key << r.err;
    EXPECT_NE(r.out.find("@0.503 setup entered"), std::string::npos) << key << r.out;
    EXPECT_FALSE(r.HasEvent("boot-menu")) << key << r.out;
    EXPECT_FALSE(r.HasEvent("boot ")) << key << r.out;
    EXPECT_TRUE(r.HasEvent("end 0 the script has ended and setup waits for the user")) << key << r.out;
  }
}

// An operating system's request to boot to setup (OsIndications bit 0) opens
// setup at once on the board's main page (the page the boot flow selects),
// and the request is consumed.
TEST_F(BootScenarios, AnOsRequestToBootToSetupOpensTheMainPage) {
  Defaults();
  // The defaults hold OsIndications already: its line is replaced.
  std::istringstream lines(Slurp(dir / "nvram.txt"));
  std::string kept;
  for (std::string line; std::getline(lines, line);)
    if (line.find("\"OsIndications\" ") == std::string::npos) kept += line + "\n";
  WriteFile("nvram.txt", kept);
  AddVariable("OsIndications", Le(1, 8));
  SimRun r = Run("wait 1000\n");
  EXPECT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_NE(r.out.find("@0.003 setup entered"), std::string::npos) << r.out;
  EXPECT_EQ(NvramData("OsIndications"), Le(0, 8));
}

// The boot menu's last row, "Enter Setup", opens the graphical setup and
// boots nothing.
TEST_F(BootScenarios, TheBootMenusEnterSetupRowOpensSetup) {
  // The pop-up is the front end's: its rows are pictures, not text. Enter
  // Setup stands after the three UEFI options and the four legacy devices
  // (keys a little apart: the front end takes one key a loop turn).
  std::string downs;
  for (int i = 0; i < 7; ++i) downs += "press Down\nwait 100\n";
  SimRun r = Run("wait 500\npress F8\nwait 1500\n" + downs + "press Enter\nwait 2000\n");
  EXPECT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_TRUE(r.HasEvent("boot-menu entered")) << r.out;
  EXPECT_TRUE(r.HasEvent("setup entered")) << r.out;
  EXPECT_FALSE(r.HasEvent("boot ")) << r.out;
  EXPECT_TRUE(r.HasEvent("end 0 the script has ended and setup waits for the user")) << r.out;
}

TEST_F(BootScenarios, TheBootMenuNamesTheDrivesByTheirControllers) {
  // The hard-disk options name their partitions; the controllers' drivers
  // give the models and the SATA disk's connector (port 0 of the controller
  // at device 0x11: connector 5). The pop-up draws them (the names are
  // checked where the options are decorated); Down and Enter boot the SATA
  // disk's option.
  SimRun r = Run("wait 500\npress F8\nwait 1500\npress Down\npress Enter\nwait 5000\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The stored options keep their own descriptions and their short-form paths.
  EXPECT_TRUE(r.HasEvent("boot 0002 \"UEFI OS (SATA HDD)\" HD(1,GPT,")) << r.out;
  EXPECT_TRUE(r.HasEvent("end 0 operating system started from Boot0002")) << r.out;
}

TEST_F(BootScenarios, LegacyDevicesAreBootMenuItemsAndTheirBootIsRecorded) {
  // The Legacy BIOS's BBS table gives four groups after the UEFI options;
  // each device is an item of its own. The legacy disk returns (the board has
  // no real-mode code) and the other items boot in turn.
  SimRun r = Run("wait 500\npress F8\nwait 1500\npress Down\npress Down\npress Down\npress Down\npress Enter\nwait 3000\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  // The four groups are stored (32 bytes); already stored so, they are not
  // written again.
  EXPECT_EQ(NvramData("LegacyDevOrder").size(), 32u) << r.out;
  EXPECT_FALSE(r.HasEvent("variable \"LegacyDevOrder\"")) << r.out;
  EXPECT_TRUE(r.HasEvent("legacy-boot 0005 \"P0: SimStor H7 1TB\" BBS(HD,")) << r.out;
  size_t legacy = r.out.find("legacy-boot 0005");
  size_t uefi = r.out.find("boot 0001 \"UEFI OS (NVMe SSD)\"");
  ASSERT_NE(uefi, std::string::npos) << r.out;
  EXPECT_LT(legacy, uefi) << r.out;
  EXPECT_TRUE(r.HasEvent("end 0 operating system started from Boot0001")) << r.out;
  // BootOrder keeps the groups after the UEFI options.
  std::string order;
  for (uint16_t n = 1; n <= 7; ++n) order += Le(n, 2);
  EXPECT_EQ(NvramData("BootOrder"), order);
}

// A power-on that changes nothing writes nothing to the board's flash: the
// second boot in a row (the first may settle the defaults) leaves the boot
// and device orders, OsIndications and the missing DriverOrder alone.
TEST_F(BootScenarios, ABootWhereNothingChangedWritesNoOrder) {
  for (int boot = 0; boot < 2; ++boot) {
    SimRun r = Run("wait 5000\n");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    ASSERT_TRUE(r.HasEvent("end 0 operating system started from Boot0001")) << r.out;
    if (boot == 0) continue;
    for (const char *name : {"BootOrder", "LegacyDevOrder", "OsIndications", "DriverOrder"}) {
      EXPECT_FALSE(r.HasEvent(std::string("variable \"") + name + "\"")) << name << "\n" << r.out;
      EXPECT_FALSE(r.HasEvent(std::string("variable-deleted \"") + name + "\"")) << name << "\n" << r.out;
    }
  }
}

TEST_F(BootScenarios, F8OpensTheBootMenu) {
  // The boot menu pop-up (the front end's, drawn, so the text screen keeps
  // only the post's line) lists the drives' options and "Enter Setup"; Down
  // and Enter choose the second, which boots.
  SimRun r = Run("wait 500\npress F8\nwait 1500\nexpect Entering Boot Menu\npress Down\npress Enter\nwait 5000\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.HasEvent("boot-menu entered")) << r.out;
  EXPECT_FALSE(r.HasEvent("setup entered")) << r.out;
  EXPECT_TRUE(r.HasEvent("variable \"BootFlow\" EF152FB4-7B2F-427D-BDB4-7E0A05826E64 4")) << r.out;
  EXPECT_TRUE(r.HasEvent("variable \"BbsPopupCalled\" B540A530-6978-4DA7-91CB-7207D764D262 4")) << r.out;
  EXPECT_NE(r.out.find("boot 0002 \"UEFI OS (SATA HDD)\""), std::string::npos) << r.out;
  EXPECT_TRUE(r.HasEvent("end 0 operating system started from Boot0002")) << r.out;
  EXPECT_EQ(r.out.find("boot 0001"), std::string::npos) << r.out;
}

TEST_F(BootScenarios, AKeyOptionHotkeyBootsItsOption) {
  Defaults();
  std::string target = NvramData("Boot0002");
  ASSERT_FALSE(target.empty());
  // One key (F5, no shift state) for Boot0002 with the option's CRC.
  AddVariable("Key0000", Le(1u << 30, 4) + Le(Crc32(target), 4) + Le(2, 2) + Le(0x0F, 2) + Le(0, 2));
  SimRun r = Run("wait 500\npress F5\nwait 5000\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("@0.502 boot 0002 \"UEFI OS (SATA HDD)\""), std::string::npos) << r.out;
  EXPECT_TRUE(r.HasEvent("end 0 operating system started from Boot0002")) << r.out;

  // Without the key the board boots as its BootOrder says.
  r = Run("wait 5000\n");
  EXPECT_TRUE(r.HasEvent("end 0 operating system started from Boot0001")) << r.out;
}

TEST_F(BootScenarios, BootNextBootsOnceAndIsDeleted) {
  Defaults();
  AddVariable("BootNext", Le(2, 2));
  SimRun r = Run("wait 5000\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.HasEvent("variable-deleted \"BootNext\"")) << r.out;
  EXPECT_TRUE(r.HasEvent("end 0 operating system started from Boot0002")) << r.out;
  EXPECT_EQ(Slurp(dir / "nvram.txt").find("\"BootNext\""), std::string::npos);

  r = Run("wait 5000\n");
  EXPECT_TRUE(r.HasEvent("end 0 operating system started from Boot0001")) << r.out;
}

TEST_F(BootScenarios, ARemovedDiskMakesTheBootFlowFallBack) {
  SimRun r = Run("wait 5000\n", "--remove-drive nvme");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(r.HasEvent("boot 0001")) << r.out;
  EXPECT_TRUE(r.HasEvent("boot 0002 \"UEFI OS (SATA HDD)\"")) << r.out;
  EXPECT_TRUE(r.HasEvent("end 0 operating system started from Boot0002")) << r.out;
}

TEST_F(BootScenarios, ARefusedLoaderShowsTheSecurityBoxAndOkTriesTheNextOption) {
  const std::string shot = (dir / "security.txt").string();
  SimRun r = Run("wait 4000\nexpect Secure Boot Violation\nscreentext " + shot + "\npress Enter\nwait 3000\n", "--refuse-loader nvme");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(r.HasEvent("expect \"Secure Boot Violation\" found")) << r.out;
  const std::string screen = Slurp(shot);
  EXPECT_NE(screen.find("did not start it"), std::string::npos) << screen;
  EXPECT_NE(screen.find("Ok"), std::string::npos) << screen;
  // The refused option never started; Ok goes on to the next one.
  EXPECT_FALSE(r.HasEvent("boot 0001")) << r.out;
  EXPECT_TRUE(r.HasEvent("end 0 operating system started from Boot0002")) << r.out;
  // A drive the board does not have is refused.
  EXPECT_EQ(Boardsim("wait 1\n", "--refuse-loader floppy").status, 2);
}

// With only a tool that returns, the boot flow ends in setup, which waits
// for the user.
TEST_F(BootScenarios, WithOnlyAToolThatReturnsTheBoardEndsInSetup) {
  SimRun r = Run("wait 5000\n", "--remove-drive nvme --remove-drive sata");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(r.HasEvent("boot 0003")) << r.out;
  EXPECT_TRUE(r.HasEvent("setup entered")) << r.out;
  EXPECT_TRUE(r.HasEvent("end 0 the script has ended and setup waits for the user")) << r.out;
}

}  // namespace
}  // namespace simtest
