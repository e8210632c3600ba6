// The front end's entry: the mode and scale factors, the pointer device, the
// faces, and whole stays in setup on the simulated board (the session on
// its first engine page, the post manager's members, the reset after a
// save, the size checks of the fixed offsets it reads).
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine_globals.h"
#include "engine/session/enter_setup.h"
#include "engine/hii_strings.h"
#include "engine/forms/package_notify.h"
#include "engine/forms/page_model.h"
#include "engine/forms/save_changes.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "gfx/port/gfx_file.h"
#include "gui/framework/label.h"
#include "gui/pages/modes/advanced_mode.h"
#include "gui/pages/front_end_main.h"
#include "gui/pages/page_descriptor.h"
#include "gui/pages/page_display.h"
#include "platform/devices/board_pointer/board_pointer.h"
#include "platform/fv/firmware_volume.h"
#include "platform/hob.h"
#include "platform/machine.h"
#include "platform/run_end.h"
#include "post/boot/boot_menu.h"
#include "post/services/post_keys.h"
#include "post/services/post_manager.h"
#include "post/setup_services.h"
#include "gui/pages/dialogs/dialog_state.h"
#include "gui/framework/input_manager.h"
#include "support/tables.h"
#include "sim/board/board.h"
#include "sim/board/board_layout.h"
#include "support/base_lib.h"
#include "tests/gui_framework/framework_fixture.h"
#include "platform/devices/image_resource/image_resource.h"
#include "tests/gui_pages/stay_fixture.h"
#include "tools/ifrbuilder/ifrbuilder.h"

namespace {

using staytest::FrontEndStayTest;
using staytest::gOnTick;

// ---- the screen and the pointer, without the driver --------------------------------

class FrontEndScreenTest : public fwtest::FrameworkTest {
 protected:
  void TearDown() override {
    ScreenScaleFactors[0] = ScreenScaleFactors[1] = 1.0f;
    ReleaseFrontEndFonts();
    GfxTextShutdown();
    FrontEndGop = nullptr;
    gEngineBS = nullptr;
    FrameworkTest::TearDown();
  }
};

// The first 1024-wide mode is set (its height not tested); without one the
// mode stays. The factors map the 1024 x 768 design onto the mode; without
// a pointer device nothing is built.
TEST_F(FrontEndScreenTest, TheModeAndTheScaleFactors) {
  struct Case {
    std::vector<host::GraphicsMode> modes;
    UINT32 current;
    UINT32 width, height;
    float x, y;
  };
  const Case cases[] = {
      {{{640, 480}, {1024, 768}}, 0, 1024, 768, 1.0f, 1.0f},
      {{{800, 600}, {1024, 600}, {1024, 768}}, 0, 1024, 600, 1.0f, 0.78125f},
      {{{800, 600}}, 0, 800, 600, 0.78125f, 0.78125f},
      {{{1280, 1024}, {1920, 1080}}, 1, 1920, 1080, 1.875f, 1.40625f},
      {{{1024, 768}}, 0, 1024, 768, 1.0f, 1.0f},  // after another mode: back to the design
  };
  for (const Case &c : cases) {
    gop_.SetModes(c.modes, c.current);
    EXPECT_EQ(FrontEndMain(nullptr, nullptr), EFI_NOT_FOUND) << "no pointer device";
    EXPECT_EQ(gop_.Width(), c.width);
    EXPECT_EQ(gop_.Height(), c.height);
    EXPECT_EQ(ScreenWidth, c.width);
    EXPECT_EQ(ScreenHeight, c.height);
    EXPECT_FLOAT_EQ(ScreenScaleFactors[0], c.x) << c.width << "x" << c.height;
    EXPECT_FLOAT_EQ(ScreenScaleFactors[1], c.y) << c.width << "x" << c.height;
    EXPECT_EQ(FindScreen(), nullptr) << "nothing built";
    EXPECT_EQ(FrontEndPointer, nullptr);
  }
}

// One state per change: the same position and button code again is
// nothing new; a wheel code at the same position is a change when the last
// code differed; without a device the read fails.
TEST_F(FrontEndScreenTest, PointerReadsReportChangesOnly) {
  host::BoardPointer pointer;
  PointerDeviceWrapper wrapper(pointer.Protocol(), 1024, 768);
  POINTER_STATE s = {};
  pointer.MoveTo(10, 20);
  ASSERT_EQ(wrapper.ReadPointerState(&s), EFI_SUCCESS);
  EXPECT_EQ(s.X, 10);
  EXPECT_EQ(s.Y, 20);
  EXPECT_EQ(wrapper.ReadPointerState(&s), EFI_NOT_READY);
  pointer.SetButton(host::BoardPointer::kLeft, true);
  ASSERT_EQ(wrapper.ReadPointerState(&s), EFI_SUCCESS);
  EXPECT_EQ(s.Left, 1);
  EXPECT_EQ(s.Right + s.Third + s.WheelUp + s.WheelDown, 0);
  EXPECT_EQ(wrapper.ReadPointerState(&s), EFI_NOT_READY) << "held, not moved";
  pointer.SetButton(host::BoardPointer::kLeft, false);
  ASSERT_EQ(wrapper.ReadPointerState(&s), EFI_SUCCESS);
  EXPECT_EQ(s.Left, 0);
  pointer.Wheel(1);
  ASSERT_EQ(wrapper.ReadPointerState(&s), EFI_SUCCESS);
  EXPECT_EQ(s.WheelUp, 1);
  ASSERT_EQ(wrapper.ReadPointerState(&s), EFI_SUCCESS) << "the wheel's end is a change too";
  EXPECT_EQ(s.WheelUp, 0);
  pointer.SetButton(host::BoardPointer::kRight, true);
  ASSERT_EQ(wrapper.ReadPointerState(&s), EFI_SUCCESS);
  EXPECT_EQ(s.Right, 1);
  PointerDeviceWrapper none(nullptr, 1024, 768);
  EXPECT_EQ(none.ReadPointerState(&s), (EFI_STATUS)~(UINTN)0);
}

// The faces are packed: with only the second font file present the table
// holds one face, that file's.
TEST_F(FrontEndScreenTest, AMissingFontFileLeavesNoGap) {
  gEngineBS = platform_.BootServices();
  ASSERT_GT(gGfxBuiltinFileCount, 0u);
  const GFX_BUILTIN_FILE &font = gGfxBuiltinFiles[0];
  host::FvFile file;
  file.Name = FRONT_END_FONT_FILES[1];
  file.Sections = {host::RawSection(std::vector<uint8_t>(font.Data, font.Data + font.Size))};
  host::FirmwareVolume volume(host::BuildFirmwareVolume({file}));
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(volume.Install(platform_.BootServices(), &handle), EFI_SUCCESS);
  ASSERT_EQ(LoadFrontEndFonts(), EFI_SUCCESS);
  ASSERT_EQ(FrontEndFaceCount, 1u);
  EXPECT_TRUE(SameGuid(&FrontEndFaces[0].Key, &FRONT_END_FONT_FILES[1]));
  EXPECT_NE(FrontEndFaces[0].Typeface, nullptr);
  ReleaseFrontEndFonts();
  EXPECT_EQ(FrontEndFaceCount, 0u);
  EXPECT_EQ(FrontEndFaces, nullptr);
}

// A session that ends unsaved takes the language it started with back; an
// unchanged language is left as it is.
TEST_F(FrontEndScreenTest, AnUnsavedSessionTakesItsLanguageBack) {
  CopyBytes(Session.SavedLanguage, "en-US", 6);
  ZeroBytes(PlatformLangCache, sizeof(PlatformLangCache));
  CopyBytes(PlatformLangCache, "fr-FR", 6);
  PlatformLangCache[30] = 'x';  // beyond the 20 bytes compared and copied
  EndFrontEndSession();
  EXPECT_STREQ(PlatformLangCache, "en-US");
  EXPECT_EQ(PlatformLangCache[30], 'x');
  EndFrontEndSession();
  EXPECT_STREQ(PlatformLangCache, "en-US");
  ZeroBytes(Session.SavedLanguage, sizeof(Session.SavedLanguage));
  ZeroBytes(PlatformLangCache, sizeof(PlatformLangCache));
}

// ---- stays in setup on the simulated board ------------------------------------------


// A stay: the pointer set up and released, the post manager's five members
// replaced while the loop runs and given back, the session on the first
// engine page with the snapshot of every variable, the screen black after,
// no reset without a save.
TEST_F(FrontEndStayTest, ASessionOpensOnTheFirstEnginePageAndTheStayEndsWithoutAReset) {
  Start();
  bool replaced = false, onAdvanced = false, drawn = false;
  UINT16 faces = 0;
  gOnTick = [&](int tick) {
    if (tick != 20) return;
    faces = FrontEndFaceCount;
    replaced = PostManagerProtocol.ShowPostMessageBox == ShowMessageBoxText &&
               PostManagerProtocol.ShowPostPopupMenu == ShowOptionListPopup &&
               PostManagerProtocol.RunPostProgressBox == PostManagerProgressHook &&
               PostManagerProtocol.StartProgressBar != StartProgressBar && PostManagerProtocol.StepProgressBar != StepProgressBar;
    onAdvanced = AdvancedMode.AdvancedRoot != nullptr && ShownPageNode == AdvancedMode.AdvancedRoot &&
                 Session.ReturnPage == AdvancedMode.AdvancedRoot;
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL p = Pixel(600, 600);
    drawn = p.Red == 0x14 && p.Green == 0x20 && p.Blue == 0x2E;
  };
  EXPECT_EQ(Stay(40), EFI_SUCCESS);
  EXPECT_TRUE(replaced);
  EXPECT_TRUE(onAdvanced);
  EXPECT_TRUE(drawn) << "the page's background reached the screen";
  EXPECT_EQ(faces, 3u) << "the board's three font files";
  EXPECT_EQ(FrontEndFaceCount, 0u) << "released at the end of the stay";
  EXPECT_EQ(PostStatus, POST_STATUS_FRONT_END);
  EXPECT_EQ(PostManagerProtocol.ShowPostMessageBox, ShowPostMessageBox);
  EXPECT_EQ(PostManagerProtocol.StartProgressBar, StartProgressBar);
  EXPECT_EQ(PostManagerProtocol.StepProgressBar, StepProgressBar);
  EXPECT_EQ(PostManagerProtocol.ShowPostPopupMenu, ShowPostPopupMenu);
  EXPECT_EQ(PostManagerProtocol.RunPostProgressBox, RunPostProgressBox);
  EXPECT_EQ(pointer_.Calls(), (std::vector<std::string>{"range 0 0 1024 768", "pointer-mode 3", "input-mode 2", "release"}));
  EXPECT_EQ(Session.SessionPrepared, 0) << "cleared with the engine's cleanup";
  ASSERT_NE(Session.SessionStartCache, nullptr);
  EXPECT_EQ(Session.SessionStartCacheCount, GetVariableCount());
  EXPECT_EQ(Session.SessionStartCache[sim::var::kSetup].Size, 444u);
  EXPECT_NE(AdvancedMode.AdvancedPageIndex, 0xFFFF);
  EXPECT_EQ(CurrentEnginePage, AdvancedMode.AdvancedPageIndex);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL p = Pixel(600, 600);
  EXPECT_EQ(p.Red | p.Green | p.Blue, 0) << "the screen is cleared at the end";

  // A second stay keeps the snapshot of the first.
  VARIABLE_CACHE_ENTRY *first = Session.SessionStartCache;
  EXPECT_EQ(Stay(5), EFI_SUCCESS);
  EXPECT_EQ(Session.SessionStartCache, first);
}

// The front end's image package is activated for the run of the front end
// and deactivated when it ends, once each, in that order.
TEST_F(FrontEndStayTest, ThePicturesPackageIsActiveWhileTheFrontEndRuns) {
  host::ImageResource pictures;
  EFI_HANDLE handle = nullptr;
  ASSERT_EQ(pictures.Install(machine_->BootServices(), &handle), EFI_SUCCESS);
  Start();
  size_t duringRun = 0;
  gOnTick = [&](int tick) {
    if (tick == 3) duringRun = pictures.Activations().size();
  };
  EXPECT_EQ(Stay(6), EFI_SUCCESS);
  EXPECT_EQ(duringRun, 1u) << "activated before the run";
  ASSERT_EQ(pictures.Activations().size(), 2u);
  EXPECT_TRUE(SameGuid(pictures.Activations()[0].package, FRONT_END_IMAGE_PACKAGE));
  EXPECT_TRUE(pictures.Activations()[0].active);
  EXPECT_TRUE(SameGuid(pictures.Activations()[1].package, FRONT_END_IMAGE_PACKAGE));
  EXPECT_FALSE(pictures.Activations()[1].active);
}

// The static pages of the page list are built once for the stay, each with
// its tree (and its widgets where the list asks for them); the pages to come
// have none, and a second stay builds nothing again.
TEST_F(FrontEndStayTest, EveryStaticPageOfTheListIsBuiltOnceForTheStay) {
  Start();
  std::vector<WidgetNode *> roots(PAGE_COUNT, nullptr);
  gOnTick = [&](int tick) {
    if (tick != 10) return;
    for (const PAGE_DESCRIPTOR &page : FrontEndPages) roots[page.Id] = PageRoot(page.Id);
  };
  ASSERT_EQ(Stay(20), EFI_SUCCESS);
  for (const PAGE_DESCRIPTOR &page : FrontEndPages) {
    if ((page.Flags & PAGE_STATIC) != 0) {
      ASSERT_NE(roots[page.Id], nullptr) << page.Name;
      if ((page.Flags & PAGE_GIVE_WIDGETS) != 0) {
        EXPECT_NE(roots[page.Id]->Widget, nullptr) << page.Name;
      }
    }
    if (page.Build == nullptr) {
      EXPECT_EQ(roots[page.Id], nullptr) << page.Name;
    }
  }
  EXPECT_EQ(roots[PAGE_ADVANCED], AdvancedMode.AdvancedRoot);
  gOnTick = nullptr;
  ASSERT_EQ(Stay(10), EFI_SUCCESS);
  for (const PAGE_DESCRIPTOR &page : FrontEndPages) {
    if ((page.Flags & PAGE_STATIC) != 0) {
      EXPECT_EQ(PageRoot(page.Id), roots[page.Id]) << page.Name << " is built once";
    }
  }
}

// After a save the stay ends in a reset.
// A form set that a driver publishes while setup runs joins the model at
// the main loop's next package-change step.
TEST_F(FrontEndStayTest, AFormSetPublishedDuringTheStayJoinsTheModel) {
  Start();
  static UINT64 dynamicBefore, dynamicAfter;
  static UINT32 pagesBefore, pagesAfter;
  static bool pending;
  gOnTick = [](int tick) {
    if (tick == 2) {
      dynamicBefore = DynamicPageCount;
      pagesBefore = gPageTable != nullptr ? gPageTable->Count : 0;
      ifr::Builder b;
      const EFI_GUID guid = {0x5e7a11c1, 0x2b3c, 0x4d5e, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0xf8}};
      b.FormSet(guid, b.Str(u"Late driver"), b.Str(u"Help"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID},
                [&] { b.Form(1, b.Str(u"Late"), [&] { b.Text(b.Str(u"T"), 0, b.Str(u"V")); }); });
      const std::vector<uint8_t> list = b.PackageList();
      EFI_HII_HANDLE handle = nullptr;
      EXPECT_EQ(gHiiDatabase->NewPackageList(gHiiDatabase, reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(list.data()), nullptr,
                                             &handle),
                EFI_SUCCESS);
    }
    if (tick == 4) {
      pending = HiiChangesPending;
      dynamicAfter = DynamicPageCount;
      pagesAfter = gPageTable != nullptr ? gPageTable->Count : 0;
    }
  };
  Stay(5);
  EXPECT_FALSE(pending);
  EXPECT_EQ(dynamicAfter, dynamicBefore + 1);
  EXPECT_EQ(pagesAfter, pagesBefore + 1);
}

TEST_F(FrontEndStayTest, AStayAfterASaveResets) {
  Start();
  gOnTick = [](int) { ChangesPending = 1; };
  bool reset = false;
  try {
    Stay(3);
  } catch (const host::RunEnded &e) {
    reset = true;
    EXPECT_EQ(e.type, EfiResetCold);
  }
  EXPECT_TRUE(reset);
}

// Fixed offsets are read and written only where the variables hold them:
// a short SIBoardItemControl keeps the hide flag, a one-byte setup-state
// variable is neither written nor grown, a short "Setup" does not ask for
// the KIV page.
TEST_F(FrontEndStayTest, FixedOffsetsAreSizeChecked) {
  const EFI_GUID marker = sim::kBoardVariableGuid;
  Start([&](host::VariableStore &store) {
    store.SetRaw(u"SIBoardItemControl", SI_BOARD_ITEM_CONTROL_GUID, 7, std::vector<uint8_t>(5, 0x55));
    store.SetRaw(u"SetupChanged", marker, 7, {0x77});
  });
  Session.BoardItemHideFlag = 3;
  EXPECT_EQ(Stay(3), EFI_SUCCESS);
  EXPECT_EQ(Session.BoardItemHideFlag, 3) << "five bytes have no byte 9";
  ASSERT_NE(Session.SessionStartCache, nullptr);
  const VARIABLE_CACHE_ENTRY &changed = Session.SessionStartCache[sim::var::kChangeMarker];
  ASSERT_EQ(changed.Size, 1u) << "not grown to two bytes";
  EXPECT_EQ(*static_cast<UINT8 *>(changed.Buffer), 0x77);
}

TEST_F(FrontEndStayTest, TheBoardItemFlagAndTheSetupStateAreReadWhereTheyAre) {
  std::vector<uint8_t> control(29, 0);
  control[9] = 7;
  Start([&](host::VariableStore &store) {
    store.SetRaw(u"SIBoardItemControl", SI_BOARD_ITEM_CONTROL_GUID, 7, control);
    store.SetRaw(u"SetupChanged", sim::kBoardVariableGuid, 7, {0x34, 0x12});
  });
  EXPECT_EQ(Stay(3), EFI_SUCCESS);
  EXPECT_EQ(Session.BoardItemHideFlag, 7);
  const VARIABLE_CACHE_ENTRY &changed = Session.SessionStartCache[sim::var::kChangeMarker];
  ASSERT_EQ(changed.Size, 2u);
  EXPECT_EQ(static_cast<UINT8 *>(changed.Buffer)[0] | static_cast<UINT8 *>(changed.Buffer)[1], 0) << "cleared at the start";
}

TEST_F(FrontEndStayTest, TheKivByteOfSetupIsReadOnlyWhenSetupHoldsIt) {
  Start();
  gOnTick = [](int tick) {
    if (tick != 1) return;
    VARIABLE_CACHE_ENTRY &setup = gVariableCache[sim::var::kSetup];
    ASSERT_GT(setup.Size, BOARD_SETUP_KIV_OFFSET);
    static_cast<UINT8 *>(setup.Buffer)[BOARD_SETUP_KIV_OFFSET] = 1;
    EXPECT_TRUE(SetupOpensOnKiv());
    setup.Size = BOARD_SETUP_KIV_OFFSET;  // as a shorter variable would be
    EXPECT_FALSE(SetupOpensOnKiv());
    setup.Size = 444;
  };
  EXPECT_EQ(Stay(2), EFI_SUCCESS);
}

// The boot-menu pop-up without boot items has the one "Enter Setup" row;
// choosing it asks for setup.
TEST_F(FrontEndStayTest, TheBootPopupWithoutItemsOffersSetup) {
  Start();
  gOnTick = [&](int tick) {
    if (tick != 1) return;
    FreeBootMenuList();
    EnterSetupRequest = 0;
    board_->Keyboard().PushKey(0, u'\r', machine_->platform().clock().Now());
    EXPECT_EQ(ShowBootOverridePopup(), EFI_SUCCESS);
    EXPECT_EQ(EnterSetupRequest, 1);
    EXPECT_EQ(BootMenuSelection, 0u);
  };
  EXPECT_EQ(Stay(2), EFI_SUCCESS);
}

// The flash-update boot mode opens the flash tool instead of a session, and
// EnterKivUpdate opens it once more after the first has returned.
TEST_F(FrontEndStayTest, TheFlashUpdateBootModeAndEnterKivUpdateOpenTheFlashToolTwice) {
  host::HobList hobs(BOOT_ON_FLASH_UPDATE);
  ASSERT_EQ(hobs.InstallInto(machine_->platform()), EFI_SUCCESS);
  Start([](host::VariableStore &store) { store.SetRaw(u"EnterKivUpdate", ENTER_KIV_UPDATE_GUID, 7, {1}); });
  machine_->status_code()->Clear();
  EXPECT_EQ(Stay(3), EFI_SUCCESS);
  size_t opened = 0;
  for (const std::string &t : machine_->status_code()->DebugTexts()) opened += t == "front end: the flash tool is not part of this build\n";
  EXPECT_EQ(opened, 2u);
  EXPECT_EQ(Session.SessionStartCache, nullptr) << "no session was started";
  EXPECT_EQ(AdvancedMode.AdvancedRoot, nullptr);
}

// A boot menu asked for before setup: the pop-up, "Enter Setup" chosen, the
// selection boots nothing, the pointer suspended and resumed around it, and
// the session starts.
TEST_F(FrontEndStayTest, EnterSetupInTheBootMenuStartsTheSession) {
  Start();
  PostStatus = POST_STATUS_BOOT_MENU;
  host::TextInput &keys = board_->Keyboard();
  const uint64_t now = machine_->platform().clock().Now();
  for (int i = 0; i < 3; ++i) keys.PushKey(SCAN_DOWN, 0, now + 1'000'000ull * (i + 1));
  keys.PushKey(0, u'\r', now + 5'000'000ull);
  bool menuAsked = false;
  gOnTick = [&](int tick) {
    if (tick == 1) menuAsked = EnterSetupRequest == 0;  // cleared by the session start
  };
  EXPECT_EQ(Stay(3), EFI_SUCCESS);
  EXPECT_TRUE(menuAsked);
  EXPECT_EQ(PostStatus, POST_STATUS_FRONT_END);
  EXPECT_NE(Session.SessionStartCache, nullptr) << "the session started";
  EXPECT_EQ(pointer_.Calls(), (std::vector<std::string>{"range 0 0 1024 768", "pointer-mode 3", "input-mode 2", "suspend", "hide",
                                                        "pointer-mode 3", "resume", "release"}));
}

}  // namespace

namespace {

// The setup services' text input reaches the front end's text entry popup
// while the front end runs (the caller's buffer forgotten once it is closed),
// and answers nothing again once the front end has ended.
TEST_F(FrontEndStayTest, TheServicesTextInputIsTheFrontEndsWhileItRuns) {
  Start();
  CHAR16 text[8] = {};
  gOnTick = [&](int tick) {
    if (tick != 2) return;
    ASSERT_NE(SetupFrontEndEntries.ShowTextInputDialog, nullptr);
    SETUP_SERVICES_PROTOCOL *services = nullptr;
    ASSERT_EQ(gSupportBS->LocateProtocol(const_cast<EFI_GUID *>(&SETUP_SERVICES_PROTOCOL_GUID), nullptr,
                                         reinterpret_cast<VOID **>(&services)),
              EFI_SUCCESS);
    ModalSinglePass = 1;  // the popup: one pass of its loop
    EXPECT_EQ(services->RequestTextInput(nullptr, 0, 0, text, 7), nullptr);
    ModalSinglePass = 0;
    EXPECT_EQ(TextPopupDialog.TextPopupBuffer, nullptr) << "the caller's buffer is not kept";
  };
  EXPECT_EQ(Stay(3), EFI_SUCCESS);
  EXPECT_EQ(SetupFrontEndEntries.ShowTextInputDialog, nullptr);
}

}  // namespace
