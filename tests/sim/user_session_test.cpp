// A user's session in the graphical setup, as a script works it: F2, the
// Advanced tab, a setting two pages deep changed, F10 shows the exit page
// with the change log, Ok saves and resets; after the reset the setting is
// in the NVRAM file and the change log is there. Then the defaults key and
// its question put the board's default back.
#include <gtest/gtest.h>

#include <string>

#include "sim/board/board_layout.h"
#include "tests/sim/boardsim_run.h"

namespace simtest {
namespace {

class UserSession : public BoardsimTest {
 protected:
  char SetupByte(uint16_t offset) {
    std::string setup = NvramData("Setup");
    return offset < setup.size() ? setup[offset] : '\xEE';
  }
};

// The Advanced tab (a click on its title), Down to "Onboard Devices
// Configuration", Enter into it, Down to "HD Audio Controller" and Enter
// to switch it.
constexpr const char *kToHdAudio =
    "wait 500\npress F2\nwait 2000\nmove 207 93\nwait 100\nclick left\nwait 500\n"
    "press Down\nwait 200\npress Enter\nwait 800\npress Down\nwait 200\n";

TEST_F(UserSession, AChangeTwoPagesDeepIsSavedThroughTheExitPageAndSurvivesTheReset) {
  SimRun first = Boardsim(std::string(kToHdAudio) + "press Enter\nwait 500\npress F10\nwait 800\nscreenshot exit.png\n"
                                                    "screentext exit.txt\npress Enter\nwait 3000\n",
                          "--reset-nvram --max-boots 2");
  ASSERT_EQ(first.status, 0) << first.err << first.out;
  EXPECT_TRUE(first.HasEvent("setup entered")) << first.out;
  EXPECT_TRUE(first.HasEvent("variable \"BiosEventLog\"")) << first.out;
  EXPECT_TRUE(first.HasEvent("reset cold")) << first.out;
  EXPECT_TRUE(first.HasEvent("power-on 2")) << first.out;
  EXPECT_EQ(SetupByte(sim::setup::kHdAudio), 0) << "the controller switched off";
  // The change log holds the one change, in UCS-2.
  std::string log = NvramData("BiosEventLog");
  std::u16string text;
  for (size_t i = 0; i + 1 < log.size(); i += 2) text += static_cast<char16_t>(static_cast<uint8_t>(log[i]) | static_cast<uint8_t>(log[i + 1]) << 8);
  EXPECT_NE(text.find(u"HD Audio Controller [Enabled]->[Disabled]"), std::u16string::npos);

  // F5 loads the optimized defaults after its question (the question
  // comes up with no button focused: a click on Ok answers it); F10 and Ok
  // save.
  SimRun second = Boardsim("wait 500\npress F2\nwait 2000\npress F5\nwait 500\nmove 584 551\nwait 100\nclick left\nwait 500\n"
                           "press F10\nwait 800\nscreenshot defaults.png\npress Enter\nwait 3000\n",
                           "--max-boots 2");
  ASSERT_EQ(second.status, 0) << second.err << second.out;
  EXPECT_TRUE(second.HasEvent("reset cold")) << second.out;
  EXPECT_EQ(SetupByte(sim::setup::kHdAudio), 1) << "the board's default is back";
}

// A number typed into "Setup Prompt Timeout" (0 to 65535 seconds) on the
// Boot tab is taken: Enter on the row, 7 after the present 3, Enter; F10
// lists it and Ok saves it: after the reset the Timeout variable holds 37
// and the change log has its line.
TEST_F(UserSession, ANumberTypedOnTheBootTabIsTakenAndSaved) {
  SimRun r = Boardsim("wait 500\npress F2\nwait 2000\nmove 304 93\nwait 100\nclick left\nwait 500\n"
                      "press Enter\nwait 300\npress 7\nwait 200\npress Enter\nwait 500\nscreenshot typed.png\n"
                      "press F10\nwait 800\npress Enter\nwait 3000\n",
                      "--reset-nvram --max-boots 2");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_TRUE(r.HasEvent("reset cold")) << r.out;
  const std::string timeout = NvramData("Timeout");
  ASSERT_EQ(timeout.size(), 2u);
  EXPECT_EQ(static_cast<uint8_t>(timeout[0]) | static_cast<uint8_t>(timeout[1]) << 8, 37);
  // The Boot tab's question is in the exit page's list and so in the log.
  std::string log = NvramData("BiosEventLog");
  std::u16string text;
  for (size_t i = 0; i + 1 < log.size(); i += 2) text += static_cast<char16_t>(static_cast<uint8_t>(log[i]) | static_cast<uint8_t>(log[i + 1]) << 8);
  EXPECT_NE(text.find(u"Setup Prompt Timeout [3]->[37]"), std::u16string::npos);
}

// The administrator password set in the graphical setup by the keyboard
// alone: Enter on the Security tab's "Administrator Password" row opens the
// password dialog; the password, Enter, its confirmation, Enter (on to Ok),
// Enter (Ok); F10 and Ok save and reset. The engine's record holds the
// password's salted hash (never the text), and at the next power-on F2
// asks for it and takes it.
TEST_F(UserSession, AnAdministratorPasswordTypedInSetupIsStoredAndAsked) {
  SimRun first = Boardsim("wait 500\npress F2\nwait 1500\nmove 440 93\nclick left\nwait 800\nmove 900 650\nwait 100\n"
                          "press Enter\nwait 500\ntype Secret12\nwait 1000\npress Enter\nwait 300\ntype Secret12\nwait 1000\n"
                          "press Enter\nwait 300\npress Enter\nwait 800\npress F10\nwait 800\npress Enter\nwait 3000\n",
                          "--reset-nvram --max-boots 2");
  ASSERT_EQ(first.status, 0) << first.err << first.out;
  EXPECT_TRUE(first.HasEvent("reset cold")) << first.out;
  const std::string record = NvramData("KELLUMSetup");
  ASSERT_GE(record.size(), size_t(sim::kAdminPasswordOffset + 40));
  const std::string admin = record.substr(sim::kAdminPasswordOffset, 40);
  EXPECT_NE(admin, std::string(40, '\0')) << "a password is installed";
  EXPECT_NE(admin, std::string(40, '\xFF'));
  EXPECT_EQ(admin.find("Secret12"), std::string::npos) << "not the text";
  SimRun second = Boardsim("wait 500\npress F2\nwait 1000\nexpect Enter Password\ntype Secret12\npress Enter\nwait 3000\n", "--max-boots 1");
  ASSERT_EQ(second.status, 0) << second.err << second.out;
  EXPECT_TRUE(second.HasEvent("expect \"Enter Password\" found")) << second.out;
  EXPECT_TRUE(second.HasEvent("setup entered")) << second.out;
}

// A form set that another driver publishes (the board's add-in network
// adapter's) is reached from the Advanced tab: its row after the board's
// pages opens its top page, where "Wake on LAN" is enabled, and its
// "Link Configuration" sub-page, where "Link Speed" becomes 100 Mbps; F10
// and Ok save both into the adapter's own variable.
TEST_F(UserSession, SettingsOfAnotherDriversFormSetAreReachedFromTheAdvancedTabAndSaved) {
  std::string keys = "wait 500\npress F2\nwait 2000\npress Right\nwait 500\n";
  for (int i = 0; i < 6; ++i) keys += "press Down\nwait 200\n";
  keys += "press Enter\nwait 800\n"                                    // the adapter's page
          "press Down\nwait 200\npress Enter\nwait 500\npress Down\nwait 200\npress Enter\nwait 500\n"  // Wake on LAN: Enabled
          "press Down\nwait 200\npress Enter\nwait 800\n"            // Link Configuration
          "press Down\nwait 200\npress Enter\nwait 500\npress Down\nwait 200\npress Down\nwait 200\npress Enter\nwait 500\n"
          "press F10\nwait 800\npress Enter\nwait 3000\n";
  SimRun r = Boardsim(keys, "--reset-nvram --max-boots 2");
  ASSERT_EQ(r.status, 0) << r.err << r.out;
  EXPECT_TRUE(r.HasEvent("reset cold")) << r.out;
  const std::string nic = NvramData("NicConfig");
  ASSERT_EQ(nic.size(), size_t(sim::kNicConfigSize));
  EXPECT_EQ(nic[sim::nic::kWakeOnLan], 1) << "Wake on LAN enabled";
  EXPECT_EQ(nic[sim::nic::kLinkSpeed], 2) << "100 Mbps";
}

}  // namespace
}  // namespace simtest
