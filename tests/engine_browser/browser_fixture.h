// The driver started on the simulated board, its page model built, and a
// text browser application made of it on the console's 100 x 31 screen: the
// test hands the application key actions turn by turn and reads the screen
// image it drew.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/browser/browser_app.h"
#include "engine/session/enter_setup.h"
#include "engine/forms/page_model.h"
#include "engine/screen.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "post/services/post_keys.h"
#include "sim/board/board.h"
#include "uefi/protocols/simple_text_in.h"

namespace browser_test {

constexpr uint64_t kMs = 1'000'000;  // virtual nanoseconds

// A key action as the input reader makes it.
inline INPUT_ACTION Key(UINT16 scan, CHAR16 ch) {
  INPUT_ACTION a = {};
  a.Kind = INPUT_ACTION_KEY;
  a.Data[0] = static_cast<UINT8>(scan);
  a.Data[1] = static_cast<UINT8>(scan >> 8);
  a.Data[2] = static_cast<UINT8>(ch);
  a.Data[3] = static_cast<UINT8>(ch >> 8);
  return a;
}
inline INPUT_ACTION Pointer(UINT32 row, UINT32 column, UINT32 event) {
  INPUT_ACTION a = {};
  a.Kind = INPUT_ACTION_POINTER;
  for (int i = 0; i < 4; ++i) {
    a.Data[i] = static_cast<UINT8>(row >> (8 * i));
    a.Data[4 + i] = static_cast<UINT8>(column >> (8 * i));
    a.Data[8 + i] = static_cast<UINT8>(event >> (8 * i));
  }
  return a;
}
inline INPUT_ACTION Ticks(UINT32 n) {
  INPUT_ACTION a = {};
  a.Kind = INPUT_ACTION_TICKS;
  a.Data[0] = static_cast<UINT8>(n);
  return a;
}

class BoardBrowser : public ::testing::Test {
 protected:
  void SetUp() override {
    state_ = std::filesystem::temp_directory_path() /
             ("engine-browser-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
              std::to_string(::getpid()));
    std::filesystem::remove_all(state_);
    board_ = std::make_unique<sim::Board>(machine_, sim::BoardOptions{state_, {}});
    board_->Install();
    board_->WriteMissingDefaults(machine_.runtime()->Variables());
    ASSERT_EQ(board_->StartDriver(), EFI_SUCCESS);
    // The post hotkey poll would read the test's keys as hotkeys.
    StopPostKeyTimer();
    ScreenRows = 31;
    ScreenColumns = 100;
    (VOID)SetTextLayoutMetrics();
    ASSERT_EQ(ScreenColumns, 100);
    ASSERT_EQ(ActiveFrameLayout, FrameLayout100);
    UpdateVersionStrings();
    BeforeModel();
    if (HasFatalFailure()) return;
    ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
    if (gVariableCache == nullptr) {
      ASSERT_EQ(BuildVariableCache(nullptr, nullptr), EFI_SUCCESS);
    }
    ClearScreenBuffer();
    VOID *object = nullptr;
    ASSERT_EQ(BrowserApplicationMethods.Create(&object), EFI_SUCCESS);
    app = static_cast<BROWSER_APPLICATION *>(object);
    BrowserApplication = app;
    ASSERT_EQ(BrowserApplicationMethods.Initialize(app, nullptr), EFI_SUCCESS);
  }
  void TearDown() override {
    if (app != nullptr) BrowserApplicationMethods.Destroy(app, TRUE);
    EXPECT_EQ(BrowserApplication, nullptr);
    ResetPageModel();
    board_.reset();
    std::filesystem::remove_all(state_);
  }

  // Runs before the page model is built (more form sets may be published).
  virtual void BeforeModel() {}

  // The page index of the board's form with that id.
  UINT32 PageOfForm(UINT16 formId) {
    for (UINT32 i = 0; i < app->PageCount; ++i)
      if (app->Pages[i] != nullptr && app->Pages[i]->Record.FormId == formId) return i;
    ADD_FAILURE() << "no page of form " << formId;
    return 0;
  }
  void Show(UINT16 formId) {
    app->CurrentPage = PageOfForm(formId);
    Turn(nullptr);
  }
  // One turn: draw, then the action (when given).
  EFI_STATUS Turn(INPUT_ACTION *action) { return RunBrowserTurn(app, action); }
  EFI_STATUS Press(UINT16 scan, CHAR16 ch) {
    INPUT_ACTION a = Key(scan, ch);
    EFI_STATUS status = Turn(&a);
    Turn(nullptr);
    return status;
  }

  static std::string Row(UINTN row) {
    std::string s;
    for (UINTN c = 0; c < ScreenColumns; ++c) {
      CHAR16 ch = ActiveScreenBuffer->Characters[row * ScreenColumns + c];
      s += ch == 0x25BA ? '>' : ch < 128 && ch >= 32 ? static_cast<char>(ch) : '?';
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  static std::string Screen() {
    std::string s;
    for (UINTN r = 0; r < ScreenRows; ++r) s += Row(r) + "\n";
    return s;
  }
  // The row showing Text (-1: none).
  static int RowOf(const std::string &text) {
    for (UINTN r = 0; r < ScreenRows; ++r)
      if (Row(r).find(text) != std::string::npos) return static_cast<int>(r);
    return -1;
  }
  static UINT8 AttributeAt(UINTN column, UINTN row) { return ActiveScreenBuffer->Attributes[row * ScreenColumns + column]; }
  // The text of the main frame's focused control's first row.
  BROWSER_FRAME *Main() { return PageFrameOfType(BrowserPageAt(app->CurrentPage), FRAME_MAIN); }
  // The control of the current page's main frame whose first row shows Text.
  BROWSER_CONTROL *ControlShowing(const std::string &text) {
    const int row = RowOf(text);
    for (UINT32 i = 0; row >= 0 && i < Main()->ControlCount; ++i)
      if (Main()->Controls[i]->Row == row) return Main()->Controls[i];
    ADD_FAILURE() << "no control shows " << text << "\n" << Screen();
    return nullptr;
  }
  BOOLEAN Focus(BROWSER_CONTROL *c) {
    for (UINT32 i = 0; i < Main()->ControlCount; ++i)
      if (Main()->Controls[i] == c) return SetFocusIndex(Main(), i);
    return FALSE;
  }
  UINT8 SetupByte(UINTN offset) {
    UINT8 v = 0xEE;
    EXPECT_EQ(ReadCachedValue(0, offset, 1, &v, 0), EFI_SUCCESS);
    return v;
  }

  std::filesystem::path state_;
  host::Machine machine_;
  std::unique_ptr<sim::Board> board_;
  BROWSER_APPLICATION *app = nullptr;
};

}  // namespace browser_test
