// Consoles that are there at the entry, that come later, that come without a
// device path, twice, or after setup has begun: when the post screen starts
// and the post input is prepared, and where the engine's graphics output
// points.
#include <functional>
#include <ostream>
#include <string>

#include "entry_fixture.h"
#include "post/services/post_keys.h"
#include "post/services/post_manager.h"
#include "post/screen/post_screen.h"

namespace entry_test {
namespace {

constexpr UINT32 kAll = CONSOLE_GRAPHICS_OUTPUT | CONSOLE_CONTROL | CONSOLE_TEXT_INPUT | CONSOLE_TEXT_OUTPUT;

struct ConsoleCase {
  const char *name;
  host::MachineOptions options;
  // What arrives after the entry returned.
  std::function<void(host::Machine &)> later;
  UINT32 present;
  bool screen_started;
  bool input_prepared;
  int gop;  // the engine's graphics output: index of the machine's, -1 none
};

host::MachineOptions Without(bool host::MachineOptions::*member) {
  host::MachineOptions o;
  o.*member = false;
  return o;
}

const ConsoleCase kCases[] = {
    {"AllPresentAtEntry", {}, nullptr, kAll, true, true, 0},
    {"GopWithoutDevicePathDoesNotCount", Without(&host::MachineOptions::graphics_output_device_path), nullptr,
     kAll & ~CONSOLE_GRAPHICS_OUTPUT, false, false, -1},
    {"GopWithDevicePathAfterAVirtualOne", Without(&host::MachineOptions::graphics_output_device_path),
     [](host::Machine &m) { m.AttachGraphicsOutput(true); }, kAll, true, true, 1},
    {"ConInArrivesLate", Without(&host::MachineOptions::text_input), [](host::Machine &m) { m.AttachTextInput(true); }, kAll, true, true,
     0},
    {"NoConInYet", Without(&host::MachineOptions::text_input), nullptr, kAll & ~CONSOLE_TEXT_INPUT, true, false, 0},
    {"KeyboardBeforeItIsConIn", Without(&host::MachineOptions::text_input), [](host::Machine &m) { m.AttachTextInput(false); },
     kAll & ~CONSOLE_TEXT_INPUT, true, false, 0},
    {"KeyboardThenConInThenAnother", Without(&host::MachineOptions::text_input),
     [](host::Machine &m) {
       host::TextInput &first = m.AttachTextInput(false);
       m.SetConsoleIn(first);
       m.AttachTextInput(false);
     },
     kAll, true, true, 0},
    {"TextOutputLast", Without(&host::MachineOptions::text_output), [](host::Machine &m) { m.AttachTextOutput(); }, kAll, true, true,
     0},
    {"ConsoleControlLast", Without(&host::MachineOptions::console_control), [](host::Machine &m) { m.AttachConsoleControl(); }, kAll,
     true, true, 0},
    {"SecondGopStartsNothingAgain", {}, [](host::Machine &m) { m.AttachGraphicsOutput(true); }, kAll, true, true, 0},
    {"SecondVirtualGopIsNotFollowed", {}, [](host::Machine &m) { m.AttachGraphicsOutput(false); }, kAll, true, true, 0},
    {"ConsoleAfterSetupBegan", Without(&host::MachineOptions::console_control),
     [](host::Machine &m) {
       PostStatus = POST_STATUS_SETUP;
       m.AttachConsoleControl();
     },
     kAll & ~CONSOLE_CONTROL, false, false, 0},
    {"GopAfterBootingBeganIsNotFollowed", {},
     [](host::Machine &m) {
       PostStatus = POST_STATUS_BOOTING;
       m.AttachGraphicsOutput(true);
     },
     kAll, true, true, 0},
};

void PrintTo(const ConsoleCase &c, std::ostream *os) { *os << c.name; }

class ConsoleScenario : public EntryTest, public ::testing::WithParamInterface<ConsoleCase> {};

TEST_P(ConsoleScenario, StartsThePostScreenAndInputOnceWhenTheirConsolesExist) {
  const ConsoleCase &c = GetParam();
  Build(c.options);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  if (c.later) c.later(*machine);

  EXPECT_EQ(ConsolesPresent, c.present);
  if (c.screen_started) {
    EXPECT_EQ(ConsoleControl, machine->console_control()->Protocol());
    // The text post screen was drawn once, on the first text output.
    EXPECT_EQ(ClearScreens(), kPostScreenClears);
  } else {
    EXPECT_EQ(ConsoleControl, nullptr);
    if (machine->text_output() != nullptr) {
      EXPECT_EQ(ClearScreens(), 0u);
    }
  }
  EXPECT_EQ(PostInputPrepared, c.input_prepared ? 1 : 0);
  EXPECT_EQ(PostKeyTimerEvent != nullptr, c.input_prepared);
  if (c.gop < 0) {
    EXPECT_EQ(GraphicsOutput, nullptr);
  } else {
    EXPECT_EQ(GraphicsOutput, machine->graphics_output(c.gop)->Protocol());
  }
}

INSTANTIATE_TEST_SUITE_P(Consoles, ConsoleScenario, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<ConsoleCase> &p) { return std::string(p.param.name); });

// The graphics-output record follows every new graphics output with a device
// path until setup begins; the engine's pointer is then located again, which
// keeps the first such device.
TEST_F(EntryTest, GraphicsOutputRecordFollowsTheLatestDeviceUntilSetup) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  host::GraphicsOutput &second = machine->AttachGraphicsOutput(true);
  EXPECT_EQ(GraphicsOutputNotify.Interface, second.Protocol());
  EXPECT_EQ(GraphicsOutputNotify.Handle, second.Handle());
  EXPECT_EQ(GraphicsOutput, machine->graphics_output(0)->Protocol());
  machine->AttachGraphicsOutput(false);
  EXPECT_EQ(GraphicsOutputNotify.Interface, second.Protocol());
  PostStatus = POST_STATUS_SETUP;
  machine->AttachGraphicsOutput(true);
  EXPECT_EQ(GraphicsOutputNotify.Interface, second.Protocol());
  EXPECT_EQ(ClearScreens(), kPostScreenClears);
}

TEST_F(EntryTest, SecondTextOutputDoesNotStartThePostScreenAgain) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  EFI_EVENT timer = PostKeyTimerEvent;
  host::TextOutput &second = machine->AttachTextOutput();
  EXPECT_EQ(ClearScreens(), kPostScreenClears);
  EXPECT_EQ(second.CountCalls(host::TextOutputCall::kClearScreen), 0u);
  EXPECT_EQ(PostKeyTimerEvent, timer);
  EXPECT_EQ(TextOutputNotify.Interface, second.Protocol());
}

}  // namespace
}  // namespace entry_test
