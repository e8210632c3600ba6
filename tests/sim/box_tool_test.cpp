// The post manager's boxes and menus as a board tool calls them when the first
// boot loader starts: each is on the text screen, and scripted keys answer it.
#include "tests/sim/boardsim_run.h"

namespace simtest {
namespace {

TEST_F(BoardsimTest, TheBoxesAndMenusShowOnTheTextScreenAndTakeTheScriptsKeys) {
  const std::string script =
      "wait 3500\n"
      "expect \"The board tool has finished its checks.\"\n"
      "press Enter\n"
      "wait 300\n"
      "expect \"Keep the new settings?\"\n"
      "press Right\n"
      "press Enter\n"
      "wait 300\n"
      "expect \"F5: continue\"\n"
      "press x\n"
      "press F5\n"
      "wait 500\n"
      "expect \"Reading the drives...\"\n"
      "wait 3000\n"
      "expect \"Checking block\"\n"
      "wait 2000\n"
      "expect \"Choose an action\"\n"
      "press Down\n"
      "press Down\n"
      "press Enter\n"
      "wait 300\n"
      "expect \"Board Tool Settings\"\n"
      "type x\n"
      "press Down\n"
      "type 12a4\n"
      "wait 200\n"
      "expect \"[**\"\n"
      "press Enter\n"
      "wait 500\n";
  SimRun r = Boardsim(script, "--box-tool message,yesno,messageex,info,progress,popup,entry --run-for 40000");
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(r.HasEvent("box message EFI_SUCCESS result 0")) << r.out;
  EXPECT_TRUE(r.HasEvent("box yesno EFI_SUCCESS result 1")) << r.out;
  EXPECT_TRUE(r.HasEvent("box messageex EFI_SUCCESS key 15")) << r.out;  // F5, not the x before it
  EXPECT_TRUE(r.HasEvent("box info EFI_SUCCESS")) << r.out;
  EXPECT_TRUE(r.HasEvent("box progress EFI_SUCCESS")) << r.out;
  EXPECT_TRUE(r.HasEvent("box popup EFI_SUCCESS selection 3")) << r.out;  // past the grey row
  EXPECT_TRUE(r.HasEvent("box entry EFI_SUCCESS name boardx pin 3 digits")) << r.out;  // the PIN takes digits only
}

TEST_F(BoardsimTest, AnUnknownBoxIsABadOption) {
  SimRun r = Boardsim("wait 1\n", "--box-tool message,dialog");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("unknown box \"dialog\""), std::string::npos) << r.err;
}

}  // namespace
}  // namespace simtest
