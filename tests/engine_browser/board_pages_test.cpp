// The text browser on the board's own form sets: a page of six frames drawn
// on the 100 x 31 screen, keys moving the focus, opening a sub-page, editing
// a setting and going back.
#include "browser_fixture.h"
#include "engine/session/entry.h"
#include "post/boot/boot_flow.h"
#include "engine/browser/page_history.h"
#include "engine/hii_strings.h"
#include "engine/forms/package_notify.h"
#include "tools/ifrbuilder/ifrbuilder.h"
#include "uefi/protocols/form_browser2.h"
#include "sim/board/board_layout.h"

namespace browser_test {
namespace {

TEST_F(BoardBrowser, APageDrawsItsSixFrames) {
  Show(0x10);
  const std::string screen = Screen();
  // Main area: the submenus with their arrows, from row 3.
  const int cpu = RowOf("> CPU Configuration");
  ASSERT_EQ(cpu, 3) << screen;
  EXPECT_EQ(Row(4).find("> Onboard Devices Configuration"), 1u) << screen;  // the arrow stands in the indent
  // The help frame shows the focused control's help; the navigation help the
  // key legend; the bottom line the version line.
  EXPECT_NE(Row(3).find("Processor settings"), std::string::npos) << screen;
  EXPECT_GE(RowOf("F1: General Help"), 16) << screen;
  EXPECT_EQ(RowOf("Version"), 30) << screen;
  // The tab strip lists the top pages on row 1 and marks the current one.
  EXPECT_NE(Row(1).find("Main"), std::string::npos) << screen;
  EXPECT_NE(Row(1).find("Advanced"), std::string::npos) << screen;
  // Frame colours: main area 0x01 on 0x70, the focused entry 0x0F on 0x70.
  EXPECT_EQ(AttributeAt(10, 10), 0x71);
  EXPECT_EQ(AttributeAt(5, cpu), 0x7F);
}

TEST_F(BoardBrowser, DownMovesTheFocusAndTheHelpFollows) {
  Show(0x10);
  ASSERT_EQ(Main()->FocusIndex, 0);
  EXPECT_EQ(Press(SCAN_DOWN, 0), EFI_SUCCESS);
  EXPECT_EQ(Main()->FocusIndex, 1);
  EXPECT_NE(Row(3).find("Audio, LAN and serial port"), std::string::npos) << Screen();
  // Up from the first entry wraps to the last.
  Press(SCAN_UP, 0);
  Press(SCAN_UP, 0);
  EXPECT_EQ(Main()->FocusIndex, static_cast<INT32>(Main()->ControlCount - 1));
}

TEST_F(BoardBrowser, EnterOpensTheSubPageAPlusEditsAndEscGoesBack) {
  Show(0x10);
  const UINT32 advanced = app->CurrentPage;
  EXPECT_EQ(Press(0, CHAR_CARRIAGE_RETURN), EFI_SUCCESS);
  ASSERT_EQ(app->CurrentPage, PageOfForm(0x11)) << Screen();
  EXPECT_EQ(app->NavigationKind, NAVIGATION_NONE);  // the page was drawn
  EXPECT_NE(RowOf("SVM Mode"), -1) << Screen();
  const UINT8 before = SetupByte(sim::setup::kSvmMode);
  EXPECT_EQ(Press(0, u'+'), EFI_SUCCESS);
  EXPECT_NE(SetupByte(sim::setup::kSvmMode), before);
  EXPECT_EQ(Press(SCAN_ESC, 0), EFI_SUCCESS);
  EXPECT_EQ(app->CurrentPage, advanced) << Screen();
  EXPECT_NE(RowOf("> CPU Configuration"), -1) << Screen();
}

TEST_F(BoardBrowser, LockKeysAloneAreSwallowedAndOtherKeysPassOn) {
  Show(0x10);
  INPUT_ACTION caps = Key(0, 0);
  caps.Data[12] = 31;  // the physical key code of Caps Lock
  EXPECT_EQ(BrowserApplicationMethods.HandleAction(app, &caps), EFI_SUCCESS);
  INPUT_ACTION letter = Key(0, u'q');
  EXPECT_EQ(BrowserApplicationMethods.HandleAction(app, &letter), EFI_UNSUPPORTED);
  // F1 to F12 and Esc are the application's hotkeys.
  INPUT_ACTION f9 = Key(SCAN_F9, 0);
  EXPECT_TRUE(IsBrowserHotkey(&f9));
  // The hotkeys are the front end's table: its 13 rows and no other key.
  const FRONT_END_HOTKEY_ROW *rows = UpcallFrontEndHotkeys();
  for (UINTN i = 0; i < FRONT_END_HOTKEY_COUNT; ++i) {
    INPUT_ACTION key = Key(rows[i].ScanCode, rows[i].UnicodeChar);
    EXPECT_TRUE(IsBrowserHotkey(&key)) << i;
  }
  for (UINT16 scan : {SCAN_UP, SCAN_DELETE, static_cast<UINT16>(0x18), static_cast<UINT16>(0x48)}) {
    INPUT_ACTION key = Key(scan, 0);
    EXPECT_FALSE(IsBrowserHotkey(&key)) << scan;
  }
  EXPECT_EQ(BrowserApplicationMethods.HandleAction(app, &f9), EFI_SUCCESS);
  EXPECT_EQ(f9.Kind, INPUT_ACTION_NONE);
}

TEST_F(BoardBrowser, OnTheWideScreenOnlyTheWideHotClickAreasTakeClicks) {
  Show(0x10);
  // Column 66 of row 15 lies in the 80 x 24 navigation-help area only;
  // (70, 20) in the 100 x 31 one. A plain click maps to no row of the legend
  // there.
  INPUT_ACTION narrow = Pointer(15, 66, 0);
  EXPECT_EQ(BrowserApplicationMethods.HandleAction(app, &narrow), EFI_UNSUPPORTED);
  INPUT_ACTION wide = Pointer(20, 70, 0);
  EXPECT_EQ(BrowserApplicationMethods.HandleAction(app, &wide), EFI_SUCCESS);
}

TEST_F(BoardBrowser, TheTabStripSwitchesTopPagesAndEmptiesTheHistory) {
  Show(0x10);
  Press(0, CHAR_CARRIAGE_RETURN);
  ASSERT_NE(PageHistoryCount, 0u);
  // The strip is the tab-strip frame's control; Right selects the next top
  // page.
  BROWSER_FRAME *strip = PageFrameOfType(BrowserPageAt(app->CurrentPage), FRAME_TAB_STRIP);
  ASSERT_NE(strip, nullptr);
  ASSERT_EQ(strip->ControlCount, 1u);
  Show(0x10);
  INPUT_ACTION right = Key(SCAN_RIGHT, 0);
  BROWSER_FRAME *advancedStrip = PageFrameOfType(BrowserPageAt(app->CurrentPage), FRAME_TAB_STRIP);
  EXPECT_EQ(BrowserFrameMethods.HandleAction(advancedStrip, &right), EFI_SUCCESS);
  EXPECT_NE(app->CurrentPage, PageOfForm(0x10));
  EXPECT_EQ(app->NavigationKind, NAVIGATION_TAB);
  EXPECT_EQ(PageHistoryCount, 0u);
  EXPECT_EQ(PageHistory, nullptr);
}

TEST_F(BoardBrowser, ClicksOnTheKeyLegendAndARightClickInTheMainArea) {
  Show(0x10);
  const UINT32 advanced = app->CurrentPage;
  Press(0, CHAR_CARRIAGE_RETURN);
  ASSERT_EQ(app->CurrentPage, PageOfForm(0x11));
  // The navigation help starts on row 16: its ninth line (top + 8) goes one
  // page level back, as Esc does. Event 2 is a click.
  INPUT_ACTION back = Pointer(16 + 8, 70, 2);
  EXPECT_EQ(Turn(&back), EFI_SUCCESS);
  EXPECT_EQ(back.Kind, INPUT_ACTION_NONE);  // used
  EXPECT_EQ(app->CurrentPage, advanced);
  // A line without command does nothing.
  INPUT_ACTION first = Pointer(16, 70, 2);
  EXPECT_EQ(Turn(&first), EFI_SUCCESS);
  EXPECT_EQ(app->CurrentPage, advanced);
  // A right click is Esc to the page first; the main area's hot-click, when
  // the application gets it, asks the exit question, and No keeps the
  // browser running.
  board_->Keyboard().PushKey(SCAN_RIGHT, 0, machine_.platform().clock().Now() + 100 * kMs);
  board_->Keyboard().PushKey(0, CHAR_CARRIAGE_RETURN, machine_.platform().clock().Now() + 200 * kMs);
  std::string box;
  machine_.platform().events().AddIdleHandler([&] {
    std::string now = machine_.text_output()->ScreenText();
    if (now.find("Quit without saving?") != std::string::npos) box = now;
    return false;
  });
  INPUT_ACTION right = Pointer(10, 10, 1);
  EXPECT_EQ(BrowserPageMethods.HandleAction(BrowserPageAt(app->CurrentPage), &right), EFI_SUCCESS);
  // (The history makes Esc on the top page return to the page it was
  // reached from: the sub-page, since going back was a move too.)
  EXPECT_EQ(app->CurrentPage, PageOfForm(0x11));
  EXPECT_TRUE(box.empty());
  EXPECT_EQ(BrowserApplicationMethods.HandleAction(app, &right), EFI_SUCCESS);
  EXPECT_NE(box.find("Exit Without Saving"), std::string::npos) << box;
  // The box read its keys through the application's reader.
  EXPECT_EQ(SharedInputAction, app->Input);
  EXPECT_EQ(app->ExitRequest, 0);
}

TEST_F(BoardBrowser, SendFormIsRefusedWhileATextBrowserRunsAndTheCleanUpEndsIt) {
  EFI_FORM_BROWSER2_PROTOCOL *browser = nullptr;
  ASSERT_EQ(machine_.BootServices()->LocateProtocol(const_cast<EFI_GUID *>(&EFI_FORM_BROWSER2_PROTOCOL_GUID), nullptr,
                                                    reinterpret_cast<VOID **>(&browser)),
            EFI_SUCCESS);
  // The refusal box waits for a key.
  board_->Keyboard().PushKey(0, CHAR_CARRIAGE_RETURN, machine_.platform().clock().Now() + 100 * kMs);
  std::string box;
  machine_.platform().events().AddIdleHandler([&] {
    std::string now = machine_.text_output()->ScreenText();
    if (now.find("SendForm Unsupported") != std::string::npos) box = now;
    return false;
  });
  EFI_HII_HANDLE handle = reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(app->Pages[PageOfForm(0x10)]->Record.HiiHandle));
  EXPECT_EQ(browser->SendForm(browser, &handle, 1, nullptr, 0, nullptr, nullptr), EFI_UNSUPPORTED);
  EXPECT_NE(box.find("SendForm Not suppored Nestedly or from"), std::string::npos) << box;  // wrapped over two lines
  EXPECT_EQ(SharedInputAction, app->Input);
  // Deeper than twice in the boot flow the application stays and only its
  // exit request is cleared.
  app->ExitRequest = 1;
  BootFlowNesting = 3;
  (VOID)CleanupSetupEngine(EFI_SUCCESS);
  EXPECT_EQ(BrowserApplication, app);
  EXPECT_EQ(app->ExitRequest, 0);
  BootFlowNesting = 0;
  (VOID)CleanupSetupEngine(EFI_SUCCESS);
  EXPECT_EQ(BrowserApplication, nullptr);
  EXPECT_EQ(SharedInputAction, nullptr);
  app = nullptr;
}

}  // namespace
}  // namespace browser_test

namespace browser_test {
namespace {

// A driver publishes a form set while the page runs: the next action the
// page handles applies the queued change, and the form set's page joins the
// model with the dynamic page count.
TEST_F(BoardBrowser, AFormSetPublishedWhileThePageRunsJoinsTheModel) {
  Show(0x10);
  const UINT64 dynamic = DynamicPageCount;
  const UINT32 pages = gPageTable->Count;
  ifr::Builder b;
  const EFI_GUID guid = {0x5e7a11c0, 0x2b3c, 0x4d5e, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0xf7}};
  b.FormSet(guid, b.Str(u"Late driver"), b.Str(u"Help"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID},
            [&] { b.Form(1, b.Str(u"Late"), [&] { b.Text(b.Str(u"T"), 0, b.Str(u"V")); }); });
  const std::vector<uint8_t> list = b.PackageList();
  EFI_HII_HANDLE handle = nullptr;
  ASSERT_EQ(gHiiDatabase->NewPackageList(gHiiDatabase, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(list.data()), nullptr,
                                         &handle),
            EFI_SUCCESS);
  ASSERT_TRUE(HiiChangesPending);
  (VOID)Press(SCAN_DOWN, 0);
  EXPECT_FALSE(HiiChangesPending);
  EXPECT_EQ(DynamicPageCount, dynamic + 1);
  EXPECT_EQ(gPageTable->Count, pages + 1);
  PAGE_RECORD *added = nullptr;
  ASSERT_EQ(GetPageRecord(pages, &added), EFI_SUCCESS);
  EXPECT_EQ(added->HiiHandle, reinterpret_cast<UINTN>(handle));
}

}  // namespace
}  // namespace browser_test
