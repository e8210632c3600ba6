// A locked SATA drive on the simulated board: its ATA security holds it
// locked at power-on, so it refuses every read and its loader cannot load,
// until the post prompt unlocks it with the user or the master password.
#include <string>

#include "tests/sim/boardsim_run.h"

namespace simtest {
namespace {

class LockedDrive : public BoardsimTest {
 protected:
  // Without the NVMe disk the SATA disk's option is the first that can boot.
  SimRun Run(const std::string &script) { return Boardsim(script, "--max-boots 1 --remove-drive nvme --lock-drive sata:Secret7"); }
};

TEST_F(LockedDrive, TheUserPasswordUnlocksItAndTheBootGoesOnFromIt) {
  // The prompt is framed by the drive's model; the typed text is upper-cased
  // as the drive takes it, so the case does not matter.
  SimRun r = Run("wait 100\nexpect SimStor H7 1TB\nexpect Enter User password:\nexpect Press ESC To Enter Master Password\n"
                 "type secret7\npress Enter\nwait 5000\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(r.HasEvent("boot 0002 \"UEFI OS (SATA HDD)\"")) << r.out;
  EXPECT_TRUE(r.HasEvent("end 0 operating system started from Boot0002")) << r.out;
  // IDESecDev keeps only the drive count, never the password.
  EXPECT_TRUE(r.HasEvent("variable \"IDESecDev\" 3DD0DE67-02D7-4129-914A-9F377CC34B0D 146")) << r.out;
  EXPECT_EQ(Slurp(dir / "nvram.txt").find("534543524554"), std::string::npos) << "the password in NVRAM";
}

TEST_F(LockedDrive, EscGivesTheMasterPromptAndTheMasterPasswordUnlocks) {
  SimRun r = Run("wait 100\npress Escape\nwait 200\nexpect Enter Master password:\ntype master\npress Enter\nwait 5000\n");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(r.HasEvent("end 0 operating system started from Boot0002")) << r.out;
}

TEST_F(LockedDrive, WrongPasswordsLeaveItLockedAndItsOptionNeverBoots) {
  // Three wrong user passwords, then two wrong master ones: the drive stays
  // locked ("Invalid Password. HDD is Locked") and the boot goes on without it.
  // (Typed keys come 50 ms apart: each wait lets a try's keys arrive.)
  std::string script = "wait 100\n";
  for (int i = 0; i < 4; ++i) script += "type wrong\npress Enter\nwait 600\nexpect Invalid Password\npress Enter\nwait 300\n";
  script += "type wrong\npress Enter\nwait 600\nexpect Invalid Password. HDD is Locked\npress Enter\nwait 5000\n";
  SimRun r = Run(script);
  EXPECT_TRUE(r.HasEvent("expect \"Invalid Password. HDD is Locked\" found")) << r.out;
  EXPECT_EQ(r.out.find("boot 0002"), std::string::npos) << r.out;
  // The stick's tool runs and returns; the legacy devices return too.
  EXPECT_TRUE(r.HasEvent("boot 0003 \"UEFI: USB Stick\"")) << r.out;
}

TEST_F(LockedDrive, OnlyTheSataDriveTakesAPassword) {
  for (const char *bad : {"nvme:pw", "sata", "sata:", "sata:has blank", "sata:123456789012345678901234567890123"}) {
    SimRun r = Boardsim("wait 1\n", std::string("--lock-drive '") + bad + "'");
    EXPECT_EQ(r.status, 2) << bad << r.out << r.err;
  }
}

}  // namespace
}  // namespace simtest
