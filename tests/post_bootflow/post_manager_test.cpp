// The post-manager members' refusals, the progress-bar record and the
// delegation to an alternate UI.
#include <functional>
#include <ostream>

#include "bootflow_fixture.h"
#include "engine/screen.h"
#include "post/screen/post_screen.h"
#include "post/screen/progress_bar.h"

namespace bootflow_test {
namespace {

CHAR16 kText[] = u"Hello";

struct Refusal {
  const char *name;
  bool con_out = true;
  std::function<void()> arrange;
  std::function<EFI_STATUS(POST_MANAGER_PROTOCOL &)> call;
  EFI_STATUS expected;
};

void PrintTo(const Refusal &r, std::ostream *os) { *os << r.name; }

POST_MANAGER_PROTOCOL &Pm() { return PostManagerProtocol; }

const Refusal kRefusals[] = {
    {"MessageWithoutConOut", false, nullptr, [](auto &pm) { return pm.ShowPostMessage(kText); }, EFI_NOT_READY},
    {"MessageWhilePostOutputIsClosed", true, [] { PostOutputEnabled = 0; }, [](auto &pm) { return pm.ShowPostMessage(kText); },
     EFI_UNSUPPORTED},
    {"MessageExInModeZero", true, nullptr, [](auto &pm) { return pm.ShowPostMessageEx(kText, 0); }, EFI_UNSUPPORTED},
    {"DrawTextWithoutConOut", false, nullptr, [](auto &pm) { return pm.DrawPostText(kText, 0, 0, 0, 0, 0); }, EFI_NOT_READY},
    {"DrawTextWithoutQuietBoot", true, [] { QuietBootActive = 0; }, [](auto &pm) { return pm.DrawPostText(kText, 0, 0, 0, 0, 0); },
     EFI_UNSUPPORTED},
    {"MessageBoxWithoutConOut", false, nullptr, [](auto &pm) { return pm.ShowPostMessageBox(kText, kText, 0, nullptr); }, EFI_NOT_READY},
    {"SwitchWithoutQuietBoot", true, [] { QuietBootActive = 0; }, [](auto &pm) { return pm.SwitchToPostScreen(); }, EFI_UNSUPPORTED},
    {"CursorColumnPastTheScreen", true, [] { ScreenColumns = 100; }, [](auto &pm) { return pm.SetPostCursor(100, 0); }, EFI_UNSUPPORTED},
    {"CursorRowPastTheScreen", true, [] { ScreenRows = 31; }, [](auto &pm) { return pm.SetPostCursor(0, 31); }, EFI_UNSUPPORTED},
    {"GetCursorWithoutRow", true, nullptr,
     [](auto &pm) {
       UINT64 column = 0;
       return pm.GetPostCursor(&column, nullptr);
     },
     EFI_INVALID_PARAMETER},
    {"ProgressBarOfZeroSteps", true, nullptr, [](auto &pm) { return pm.StartProgressBar(0, 0, 100, 10, 0); }, EFI_INVALID_PARAMETER},
    {"StepBeforeABarStarted", true, nullptr, [](auto &pm) { return pm.StepProgressBar(); }, EFI_UNSUPPORTED},
    {"InfoBoxWithoutConOut", false, nullptr, [](auto &pm) { return pm.ShowPostInfoBox(kText, kText, 1, nullptr); }, EFI_NOT_READY},
    {"PopupWhileTheLogoIsShown", true, [] { PostStatus = POST_STATUS_QUIET_LOGO; },
     [](auto &pm) { return pm.ShowPostPopupMenu(nullptr, 1, 2, nullptr, 0, nullptr); }, EFI_NOT_READY},
    {"MessageBoxExWithoutConOut", false, nullptr,
     [](auto &pm) { return pm.ShowPostMessageBoxEx(kText, kText, kText, 0, 0, nullptr, 0, nullptr, 0, nullptr, nullptr); }, EFI_NOT_READY},
    {"ProgressBoxWithoutConOut", false, nullptr, [](auto &pm) { return pm.RunPostProgressBox(1, kText, kText, kText, 0, nullptr, nullptr); },
     EFI_NOT_READY},
    {"AttributeWithoutOutput", true, nullptr, [](auto &pm) { return pm.GetPostTextAttribute(nullptr); }, EFI_INVALID_PARAMETER},
    {"CallbackMenuWithoutConOut", false, nullptr, [](auto &pm) { return pm.ShowPostCallbackMenu(nullptr, 1, nullptr, 0, nullptr); },
     EFI_NOT_READY},
};

class PostManagerRefusal : public BootFlowTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(PostManagerRefusal, RefusesWithoutDrawing) {
  const Refusal &r = GetParam();
  host::MachineOptions options;
  options.text_output = r.con_out;
  Build(options);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  if (r.arrange) r.arrange();
  size_t writes = r.con_out ? machine->text_output()->Calls().size() : 0;

  EXPECT_EQ(r.call(Pm()), r.expected);

  if (r.con_out) {
    EXPECT_EQ(machine->text_output()->Calls().size(), writes);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PostManagerRefusal, ::testing::ValuesIn(kRefusals),
                         [](const ::testing::TestParamInfo<Refusal> &param) { return std::string(param.param.name); });

TEST_F(BootFlowTest, TheCursorIsClampedToASmallerScreen) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  ScreenColumns = 100;
  ScreenRows = 31;
  ASSERT_EQ(Pm().SetPostCursor(99, 30), EFI_SUCCESS);
  ScreenColumns = 80;
  ScreenRows = 24;
  UINT64 column = 0, row = 0;
  ASSERT_EQ(Pm().GetPostCursor(&column, &row), EFI_SUCCESS);
  EXPECT_EQ(column, 79u);
  EXPECT_EQ(row, 23u);
}

TEST_F(BootFlowTest, ANewProgressBarIsAWholeNumberOfStepsAndStartsEmpty) {
  ASSERT_EQ(Start(), EFI_SUCCESS);
  POST_PROGRESS_BAR *bar = PostProgressBar();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(Pm().StartProgressBar(10, 20, 105, 8, 10), EFI_SUCCESS);
  ASSERT_EQ(Pm().StepProgressBar(), EFI_SUCCESS);
  ASSERT_EQ(Pm().StepProgressBar(), EFI_SUCCESS);
  EXPECT_EQ(bar->FilledWidth, 20u);

  ASSERT_EQ(Pm().StartProgressBar(10, 20, 105, 8, 10), EFI_SUCCESS);

  EXPECT_EQ(bar->Width, 100u);
  EXPECT_EQ(bar->StepWidth, 10u);
  EXPECT_EQ(bar->FilledWidth, 0u);
  EXPECT_EQ(bar->Started, 1);
  EXPECT_EQ(bar->DrawingAllowed, 0);
  ASSERT_NE(bar->Fill, nullptr);
  EXPECT_EQ(bar->Fill->Red, 0xC0);
  EXPECT_EQ(bar->Background->Red, 0);
}

TEST_F(BootFlowTest, AnAlternateUiTakesTheBoxesAndMayKeepThePostStatus) {
  Build();
  host::AlternateUi ui;
  ui.status = EFI_ABORTED;
  ui.post_status = 42;
  ASSERT_EQ(ui.Install(machine->BootServices()), EFI_SUCCESS);
  ASSERT_EQ(Start(), EFI_SUCCESS);
  PostStatus = POST_STATUS_RUNNING;

  EXPECT_EQ(Pm().ShowPostMessageBox(kText, kText, 0, nullptr), EFI_ABORTED);
  EXPECT_EQ(Pm().StartProgressBar(0, 0, 10, 10, 0), EFI_ABORTED);  // its own rules, not the engine's
  EXPECT_EQ(Pm().GetPostStatus(), 3u);
  EXPECT_EQ(ui.shared_ids, std::vector<UINT32>({0, 3, 4, 5, 6, 7, 8, 9, 12, 13, 0, 3, 4, 5, 6, 7, 8, 9, 12, 13}));

  ASSERT_NE(ui.engine_flags, nullptr);
  ui.engine_flags[3] = 1;  // the alternate UI keeps the post status itself
  ui.shared_ids.clear();
  EXPECT_EQ(Pm().GetPostStatus(), 42u);
  EXPECT_EQ(ui.shared_ids, std::vector<UINT32>({0, 3, 4, 6, 7, 8, 9, 12, 13}));

  // A failing hand-over of the last id: the engine does its own work.
  ui.share_status = EFI_DEVICE_ERROR;
  EXPECT_EQ(Pm().StartProgressBar(0, 0, 10, 10, 0), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Pm().GetPostStatus(), 3u);
}

}  // namespace
}  // namespace bootflow_test
