// Settings saved on the simulated board through boardsim: what is saved is in
// the NVRAM file and comes back at the next power-on (a reset restarts
// boardsim with the same file), and loading the standard or manufacturing
// defaults and saving gives the values of the board's default images.
#include <sstream>
#include <string>
#include <vector>

#include "sim/board/board.h"
#include "sim/board/board_layout.h"
#include "tests/sim/boardsim_run.h"

namespace simtest {
namespace {

constexpr const char *kSetupGuid = "EC87D643-EBA4-4BB5-A1E5-3F3E36B20DA9";

class SavedSettings : public BoardsimTest {
 protected:
  // The script in the post wait, then the boot that ends the run.
  void PowerOn(const std::string &actions) {
    SimRun r = Boardsim("wait 500\n" + actions + "wait 5000\n", "--max-boots 1");
    ASSERT_EQ(r.status, 0) << r.err << r.out;
    // Every setup action of the script succeeded.
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.find(" setup ") != std::string::npos) {
        EXPECT_TRUE(line.ends_with(" EFI_SUCCESS")) << line;
      }
    }
  }
  // "Setup" as the NVRAM file holds it.
  std::vector<uint8_t> StoredSetup() {
    const std::string nvram = Slurp(dir / "nvram.txt");
    const std::string key = std::string(kSetupGuid) + " 00000007 \"Setup\" ";
    size_t at = nvram.find(key);
    EXPECT_NE(at, std::string::npos) << nvram;
    if (at == std::string::npos) return {};
    at += key.size();
    const std::string hex = nvram.substr(at, nvram.find('\n', at) - at);
    std::vector<uint8_t> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return out;
  }
};

TEST_F(SavedSettings, ASavedSettingIsInTheFileAndComesBackAfterTheReset) {
  PowerOn("");
  ASSERT_EQ(StoredSetup(), sim::SetupDefaults(false));
  PowerOn("setup-write 0 50 01\nsetup-write 0 81 00\nsetup-save\n");
  std::vector<uint8_t> expected = sim::SetupDefaults(false);
  expected[sim::setup::kSerialPort] = 1;
  expected[sim::setup::kNumLock] = 0;
  EXPECT_EQ(StoredSetup(), expected);
  // The next power-on reads the settings back: saving again keeps them, and
  // a further change goes on top of them.
  PowerOn("setup-write 0 57 01\nsetup-save\n");
  expected[sim::setup::kSataHotPlug] = 1;
  EXPECT_EQ(StoredSetup(), expected);
  // An unsaved change does not reach the file.
  PowerOn("setup-write 0 50 00\n");
  EXPECT_EQ(StoredSetup(), expected);
}

TEST_F(SavedSettings, LoadedDefaultsAreTheImagesValuesOnceSaved) {
  PowerOn("setup-write 0 50 01\nsetup-write 0 1 00\nsetup-save\n");
  PowerOn("setup-defaults standard\nsetup-save\n");
  EXPECT_EQ(StoredSetup(), sim::SetupImageDefaults(false));
  PowerOn("setup-defaults manufacturing\nsetup-save\n");
  const std::vector<uint8_t> manufacturing = StoredSetup();
  const std::vector<uint8_t> standard = sim::SetupImageDefaults(false);
  ASSERT_EQ(manufacturing.size(), standard.size());
  // Where the manufacturing image holds its own values the two differ; and
  // the manufacturing defaults are the manufacturing image's values.
  for (const sim::DefaultsImageSetting &s : sim::DefaultsImageSettings()) {
    if (!s.manufacturing) continue;
    EXPECT_EQ(manufacturing[s.offset], s.value) << s.offset;
    EXPECT_NE(manufacturing[s.offset], standard[s.offset]) << s.offset;
  }
  const std::vector<uint8_t> image = sim::SetupImageDefaults(true);
  EXPECT_EQ(manufacturing[sim::setup::kSerialPort], image[sim::setup::kSerialPort]);
}

}  // namespace
}  // namespace simtest
