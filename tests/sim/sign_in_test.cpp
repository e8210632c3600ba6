// The setup sign-in on the simulated board: an administrator password stored
// as the driver stores it, then F2 during the post wait.
#include <string>

#include "support/password_hash.h"
#include "tests/sim/boardsim_run.h"

namespace simtest {
namespace {

std::string Hex(const UINT8 *bytes, size_t n) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += digits[bytes[i] >> 4];
    out += digits[bytes[i] & 15];
  }
  return out;
}

class SignIn : public BoardsimTest {
 protected:
  // The board's defaults, then KELLUMSetup with an administrator password.
  void SetUp() override {
    BoardsimTest::SetUp();
    SimRun r = Boardsim("wait 1\n", "--max-boots 1");
    ASSERT_EQ(r.status, 0) << r.err;
    const UINT8 salt[PASSWORD_HASH_SALT_SIZE] = {9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6};
    UINT8 field[PASSWORD_FIELD_SIZE];
    ASSERT_EQ(HashPasswordFieldWithSalt(u"BOSS", 4, salt, field), EFI_SUCCESS);
    std::string nvram = Slurp(dir / "nvram.txt");
    size_t at = nvram.find("\"KELLUMSetup\"");
    ASSERT_NE(at, std::string::npos);
    size_t begin = nvram.rfind('\n', at) + 1, end = nvram.find('\n', at);
    nvram.replace(begin, end - begin,
                  "C811FA38-42C8-4579-A9BB-60E94EDDFB34 00000003 \"KELLUMSetup\" " + std::string(80, '0') + Hex(field, sizeof field) + "00");
    WriteFile("nvram.txt", nvram);
  }
};

TEST_F(SignIn, TheAdministratorPasswordOpensSetup) {
  SimRun r = Boardsim("wait 500\npress F2\nwait 1000\nexpect Enter Password\ntype boss\npress Enter\nwait 3000\n", "--max-boots 1");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(r.HasEvent("expect \"Enter Password\" found")) << r.out;
  EXPECT_TRUE(r.HasEvent("variable \"SystemAccess\" E770BB69-BCB4-4D04-9E97-23FF9456FEAC 1")) << r.out;
  EXPECT_TRUE(r.HasEvent("setup entered")) << r.out;
  EXPECT_TRUE(r.HasEvent("end 0 the script has ended and setup waits for the user")) << r.out;
  // The record never gained runtime access.
  EXPECT_NE(Slurp(dir / "nvram.txt").find("00000003 \"KELLUMSetup\""), std::string::npos);
}

TEST_F(SignIn, ThreeWrongPasswordsStopTheBoardAtTheKeyLoop) {
  // Each Enter empties what was typed ahead, so the script waits after each.
  // The last failure puts back the screen the prompt found, and the board
  // waits there for ever.
  SimRun r = Boardsim(
      "wait 500\npress F2\nwait 1000\ntype nope\npress Enter\nwait 300\nexpect Invalid Password\npress Enter\nwait 300\n"
      "type nada\npress Enter\nwait 300\npress Enter\nwait 300\ntype zero\npress Enter\nwait 1000\n",
      "--max-boots 1");
  EXPECT_TRUE(r.HasEvent("expect \"Invalid Password\" found")) << r.out;
  EXPECT_FALSE(r.HasEvent("boot ")) << r.out;
  EXPECT_FALSE(r.HasEvent("variable \"SystemAccess\"")) << r.out;
  EXPECT_NE(r.LastLine().find("the board waits for input"), std::string::npos) << r.out;
  // The wait that can never end is a fault of the run, not a normal end.
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.LastLine().find("end 1 "), std::string::npos) << r.out;
  EXPECT_NE(r.LastLine().find("host platform fault"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace simtest
