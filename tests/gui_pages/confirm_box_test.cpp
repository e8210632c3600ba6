// The confirm page and its actions, the setup actions' table, the front
// end's answers to action requests and its hotkeys: on stays in setup over
// the simulated board, what each answer leaves in the working cache and in
// NVRAM, a save whose SetVariable fails, and each hotkey from a page.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

#include "engine/forms/config_strings.h"
#include "engine/engine_globals.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/page_tables.h"
#include "engine/store/setup_data.h"
#include "engine/hii_strings.h"
#include "engine/forms/save_changes.h"
#include "engine/strings/engine_strings.h"
#include "engine/upcalls.h"
#include "engine/store/variable_cache.h"
#include "gui/framework/controls/button.h"
#include "gui/framework/input_manager.h"
#include "gui/pages/modes/advanced_mode.h"
#include "gui/pages/dialogs/confirm_box.h"
#include "gui/pages/dialogs/exit_page.h"
#include "gui/pages/engine/engine_rows.h"
#include "gui/pages/front_end_main.h"
#include "gui/pages/features/hotkeys.h"
#include "gui/pages/engine/item_events.h"
#include "gui/pages/page_display.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/page_descriptor.h"
#include "gui/framework/controls/option_list.h"
#include "gui/pages/dialogs/dialogs.h"
#include "gui/pages/modes/front_page.h"
#include "post/boot/special_controls.h"
#include "sim/board/board_layout.h"
#include "support/base_lib.h"
#include "support/pool.h"
#include "tests/gui_pages/stay_fixture.h"
#include "uefi/protocols/simple_text_in.h"

namespace {

using staytest::FrontEndStayTest;
using staytest::gOnTick;

WidgetNode *ConfirmNodeOf(UINT32 NodeId) { return ConfirmPageRoot != nullptr ? FindNodeById(ConfirmPageRoot, (INT32)NodeId) : nullptr; }
const BoardItemData *PayloadOf(UINT32 NodeId) {
  NodeItem *item = ItemOf(ConfirmNodeOf(NodeId));
  return item != nullptr ? static_cast<const BoardItemData *>(item->Payload) : nullptr;
}
// A button pressed as its control reports it: an activation of its item.
void Press(UINT32 NodeId) {
  UINT32 event = ITEM_EVENT_VALUE;
  OnItemEvent(reinterpret_cast<UINTN>(ItemOf(ConfirmNodeOf(NodeId))), &event, nullptr);
}
UINT8 CachedSetup(UINTN Offset) { return static_cast<const UINT8 *>(gVariableCache[sim::var::kSetup].Buffer)[Offset]; }
void WriteSetup(UINTN Offset, UINT8 Value) { ASSERT_EQ(WriteCachedValue(sim::var::kSetup, Offset, 1, &Value), EFI_SUCCESS); }

class ConfirmStayTest : public FrontEndStayTest {
 protected:
  void TearDown() override {
    ChangesPending = 0;
    ChangesSaved = 0;
    LastConfirmCode = 0;
    ModalSinglePass = 0;
    FreeAndClear(&PendingBootOrder);
    PendingBootOrderSize = 0;
    ReleaseFrontEnd();
    FrontEndStayTest::TearDown();
  }
  host::VariableStore &Store() { return machine_->runtime()->Variables(); }
  UINT8 StoredSetup(UINTN Offset) {
    std::optional<std::vector<uint8_t>> data = Store().Data(u"Setup", sim::kSetupGuid);
    return data && data->size() > Offset ? (*data)[Offset] : 0xEE;
  }
  // The stay's steps run at its second iteration, on the advanced page.
  EFI_STATUS StayWith(const std::function<void()> &steps, int iterations = 4) {
    staytest::gTicks = 0;
    gOnTick = [steps](int tick) {
      if (tick != 2) return;
      ASSERT_NE(ConfirmPageRoot, nullptr);
      ASSERT_EQ(ShownPageNode, AdvancedMode.AdvancedRoot);
      steps();
    };
    return Stay(iterations);
  }
};

// ---- the page ---------------------------------------------------------------------

const MESSAGE_TEXT kWarning = {0, STR_WARNING, 0, ENGINE_STRING_HANDLE, STR_SHELL_REFUSED, {}};

// A question fills the title, the text and both buttons with its code and
// shows the page with no focus; Cancel goes back to the page it came from.
TEST_F(ConfirmStayTest, AQuestionFillsThePageAndCancelGoesBack) {
  Start();
  EXPECT_EQ(StayWith([] {
              ConfirmSaveSetupValues();
              EXPECT_EQ(ShownPageNode, ConfirmPageRoot);
              EXPECT_EQ(LastConfirmCode, CONFIRM_SAVE_SETUP_VALUES);
              EXPECT_EQ(PayloadOf(CONFIRM_NODE_TITLE)->StringId, STR_SAVE_SETUP_VALUES);
              EXPECT_EQ(PayloadOf(CONFIRM_NODE_TEXT)->StringId, STR_SAVE_SETUP_VALUES_PROMPT);
              EXPECT_EQ(PayloadOf(CONFIRM_NODE_OK)->StringId, STR_OK);
              EXPECT_EQ(PayloadOf(CONFIRM_NODE_OK)->Value, CONFIRM_SAVE_SETUP_VALUES);
              EXPECT_EQ(PayloadOf(CONFIRM_NODE_CANCEL)->StringId, STR_CANCEL);
              EXPECT_EQ(PayloadOf(CONFIRM_NODE_CANCEL)->Value, CONFIRM_SAVE_SETUP_VALUES);
              Press(CONFIRM_NODE_CANCEL);
              EXPECT_EQ(ShownPageNode, AdvancedMode.AdvancedRoot);
              EXPECT_EQ(ChangesSaved, 0);
            }),
            EFI_SUCCESS);
}

// The page reaches the screen: the band across the middle, the page below
// dimmed by the backdrop, the title drawn in white on the band.
TEST_F(ConfirmStayTest, ThePageOnTheScreen) {
  Start();
  staytest::gTicks = 0;
  gOnTick = [&](int tick) {
    if (tick == 2) ConfirmSaveAndExit();
    if (tick != 6) return;
    if (const char *png = std::getenv("CONFIRM_PAGE_PNG")) machine_->graphics_output()->WritePng(png);
    const EFI_GRAPHICS_OUTPUT_BLT_PIXEL band = Pixel(100, 400);
    EXPECT_EQ(band.Red, 0x2B);
    EXPECT_EQ(band.Green, 0x2C);
    EXPECT_EQ(band.Blue, 0x2D);
    const EFI_GRAPHICS_OUTPUT_BLT_PIXEL dimmed = Pixel(600, 700);
    EXPECT_LT(dimmed.Blue, 0x2E) << "the advanced page's background, dimmed";
    UINT32 white = 0;
    for (UINT32 x = 225; x < 500; ++x)
      for (UINT32 y = 239; y < 265; ++y) white += Pixel(x, y).Red > 0xC0 ? 1 : 0;
    EXPECT_GT(white, 50u) << "the title's text";
    // The buttons' labels stand in the middle of their frames.
    for (INT32 id : {CONFIRM_NODE_OK, CONFIRM_NODE_CANCEL}) {
      auto *button = static_cast<CButtonControl *>(FindNodeById(ConfirmPageRoot, id)->Widget);
      CWidget *label = button->Label->GetWidget(), *view = button->GetWidget();
      EXPECT_NEAR(label->GetX() + label->GetWidth() / 2, view->GetWidth() / 2, 1) << id;
      EXPECT_NEAR(label->GetY() + label->GetHeight() / 2, view->GetHeight() / 2, 1) << id;
    }
    ShowPage(AdvancedMode.AdvancedRoot, nullptr);
  };
  EXPECT_EQ(Stay(8), EFI_SUCCESS);
}

// An OK-only message shows one button at x 480 (Cancel cut out); the yes/no
// message after it shows Yes and No at 520 and 660 again. Each ends in the
// page it came from, Cancel (no answer) as its result unless Ok is pressed.
TEST_F(ConfirmStayTest, TheMessageBoxes) {
  Start();
  EXPECT_EQ(StayWith([] {
              PrepareMessageBox(&kWarning, MESSAGE_BOX_OK);
              WidgetNode *ok = ConfirmNodeOf(CONFIRM_NODE_OK);
              ASSERT_NE(ok, nullptr);
              EXPECT_EQ(ReadU32(ok->Properties->Value), CONFIRM_OK_ALONE_X);
              EXPECT_EQ(ok->Next, nullptr);
              EXPECT_EQ(ConfirmNodeOf(CONFIRM_NODE_CANCEL), nullptr) << "cut out of the tree";
              EXPECT_EQ(PayloadOf(CONFIRM_NODE_OK)->Value, CONFIRM_MODAL_MESSAGE);
              EXPECT_EQ(PayloadOf(CONFIRM_NODE_TITLE)->StringId, STR_WARNING);

              ModalSinglePass = 1;
              EXPECT_EQ(ShowMessageBox(&kWarning, MESSAGE_BOX_OK), 1u);
              EXPECT_EQ(DialogModal, 0);
              EXPECT_EQ(ShownPageNode, AdvancedMode.AdvancedRoot);
              ok = ConfirmNodeOf(CONFIRM_NODE_OK);
              ASSERT_NE(ConfirmNodeOf(CONFIRM_NODE_CANCEL), nullptr) << "both buttons again";
              EXPECT_EQ(ReadU32(ok->Properties->Value), CONFIRM_OK_X);

              PrepareMessageBox(&kWarning, MESSAGE_BOX_YES_NO);
              EXPECT_EQ(PayloadOf(CONFIRM_NODE_OK)->StringId, STR_YES);
              EXPECT_EQ(PayloadOf(CONFIRM_NODE_CANCEL)->StringId, STR_NO);
              EXPECT_EQ(PayloadOf(CONFIRM_NODE_CANCEL)->Value, CONFIRM_MODAL_MESSAGE);
              EXPECT_EQ(ReadU32(ConfirmNodeOf(CONFIRM_NODE_CANCEL)->Properties->Value), 660u);
              EXPECT_EQ(ShowMessageBox(&kWarning, MESSAGE_BOX_YES_NO), 1u);
              ModalSinglePass = 0;

              // Yes ends the modal loop with answer 0, No with 1.
              GetInputManager()->QuitModalLoop = 0;
              Press(CONFIRM_NODE_OK);
              EXPECT_EQ(MessageBoxAnswer, 0u);
              EXPECT_EQ(GetInputManager()->QuitModalLoop, 1);
              GetInputManager()->QuitModalLoop = 0;
              Press(CONFIRM_NODE_CANCEL);
              EXPECT_EQ(MessageBoxAnswer, 1u);
              EXPECT_EQ(GetInputManager()->QuitModalLoop, 1);
              GetInputManager()->QuitModalLoop = 0;
            }),
            EFI_SUCCESS);
}

// ---- the answers, in the cache and in NVRAM -------------------------------------------

// Save setup values, load previous values, optimized defaults, user defaults
// saved and restored: what each Ok leaves in the working cache and NVRAM.
TEST_F(ConfirmStayTest, EachAnswerInTheCacheAndInNvram) {
  Start();
  const UINT8 serial = StoredSetup(sim::setup::kSerialPort);
  const UINT8 numLock = StoredSetup(sim::setup::kNumLock);
  const UINT8 hotPlug = StoredSetup(sim::setup::kSataHotPlug);
  host::VariableStore &store = Store();
  EXPECT_EQ(StayWith([&] {
              // Save: the change reaches NVRAM, the stay goes on.
              WriteSetup(sim::setup::kSerialPort, serial ^ 1);
              ConfirmSaveSetupValues();
              Press(CONFIRM_NODE_OK);
              EXPECT_EQ(StoredSetup(sim::setup::kSerialPort), serial ^ 1);
              EXPECT_EQ(ChangesSaved, 1);
              EXPECT_EQ(GetInputManager()->QuitMainLoop, 0);
              EXPECT_EQ(ShownPageNode, AdvancedMode.AdvancedRoot);

              // Load previous values: the unsaved change is gone from the cache.
              WriteSetup(sim::setup::kNumLock, numLock ^ 1);
              ConfirmLoadPreviousValues();
              Press(CONFIRM_NODE_OK);
              EXPECT_EQ(CachedSetup(sim::setup::kNumLock), numLock);
              EXPECT_EQ(CachedSetup(sim::setup::kSerialPort), serial ^ 1) << "the saved one stays";

              // Optimized defaults: the standard image's values in the cache only.
              ConfirmLoadOptimizedDefaults();
              Press(CONFIRM_NODE_OK);
              const std::vector<uint8_t> standard = sim::SetupImageDefaults(false);
              const VARIABLE_CACHE_ENTRY &setup = gVariableCache[sim::var::kSetup];
              ASSERT_EQ(setup.Size, standard.size());
              EXPECT_EQ(std::vector<uint8_t>(static_cast<UINT8 *>(setup.Buffer), static_cast<UINT8 *>(setup.Buffer) + setup.Size), standard);
              EXPECT_EQ(StoredSetup(sim::setup::kSerialPort), serial ^ 1) << "NVRAM untouched";
              for (const sim::DefaultsImageSetting &d : sim::DefaultsImageSettings()) {
                if (d.manufacturing) {
                  EXPECT_NE(CachedSetup(d.offset), d.value) << "not the fail-safe image: " << d.offset;
                }
              }

              // User defaults: saved to NVRAM, then restored over a later change.
              WriteSetup(sim::setup::kSataHotPlug, hotPlug ^ 1);
              ConfirmSaveUserDefaults();
              EXPECT_EQ(PayloadOf(CONFIRM_NODE_TITLE)->StringId, STR_SAVE_USER_DEFAULTS);
              Press(CONFIRM_NODE_OK);
              EXPECT_TRUE(store.Data(u"UserDefaults", sim::kBoardVariableGuid).has_value());
              WriteSetup(sim::setup::kSataHotPlug, hotPlug);
              ConfirmRestoreUserDefaults();
              Press(CONFIRM_NODE_OK);
              EXPECT_EQ(CachedSetup(sim::setup::kSataHotPlug), hotPlug ^ 1);
              EXPECT_EQ(StoredSetup(sim::setup::kSataHotPlug), hotPlug) << "restored into the cache only";
              EXPECT_EQ(ChangesPending, 1) << "loaded defaults reset the system when setup ends";
              ChangesPending = 0;  // this stay ends without that reset
            }),
            EFI_SUCCESS);
}

// Save and exit writes the cache and ends the loop (no reset without a
// change that needs one); save and reset ends in a reset.
TEST_F(ConfirmStayTest, SaveAndExitAndSaveAndReset) {
  Start();
  const UINT8 serial = StoredSetup(sim::setup::kSerialPort);
  int quitAt = 0;
  gOnTick = [&](int tick) {
    if (tick == 2) {
      WriteSetup(sim::setup::kSerialPort, serial ^ 1);
      ConfirmSaveAndExit();
      EXPECT_EQ(PayloadOf(CONFIRM_NODE_TITLE)->StringId, STR_SAVE_AND_EXIT);
      Press(CONFIRM_NODE_OK);
      EXPECT_EQ(ChangesPending, 0);
    }
    if (GetInputManager()->QuitMainLoop && quitAt == 0) quitAt = tick;
  };
  EXPECT_EQ(Stay(10), EFI_SUCCESS);
  EXPECT_EQ(quitAt, 2) << "the loop ended at once";
  EXPECT_EQ(StoredSetup(sim::setup::kSerialPort), serial ^ 1);

  bool reset = false;
  staytest::gTicks = 0;
  gOnTick = [&](int tick) {
    if (tick != 2) return;
    WriteSetup(sim::setup::kSerialPort, serial);
    FillConfirmBox(&kWarning, CONFIRM_SAVE_AND_RESET);
    Press(CONFIRM_NODE_OK);
    EXPECT_EQ(ChangesPending, 1);
  };
  try {
    Stay(10);
  } catch (const host::RunEnded &e) {
    reset = e.type == EfiResetCold;
  }
  EXPECT_TRUE(reset);
  EXPECT_EQ(StoredSetup(sim::setup::kSerialPort), serial);
}

// Exit without saving discards and ends the loop without a reset; after an
// earlier save in the same stay it keeps ChangesPending, so the system
// still resets; reset without saving resets.
TEST_F(ConfirmStayTest, LeavingWithoutSaving) {
  Start();
  const UINT8 serial = StoredSetup(sim::setup::kSerialPort);
  EXPECT_EQ(StayWith([&] {
              WriteSetup(sim::setup::kSerialPort, serial ^ 1);
              ChangesPending = 1;  // as a change that needs a reset sets it
              ConfirmExitWithoutSaving();
              Press(CONFIRM_NODE_OK);
              EXPECT_EQ(CachedSetup(sim::setup::kSerialPort), serial);
              EXPECT_EQ(ChangesPending, 0);
              EXPECT_EQ(GetInputManager()->QuitMainLoop, 1);
            }),
            EFI_SUCCESS);
  EXPECT_EQ(StoredSetup(sim::setup::kSerialPort), serial);

  for (const bool savedBefore : {true, false}) {
    SCOPED_TRACE(savedBefore ? "exit after a save" : "reset without saving");
    bool reset = false;
    try {
      StayWith([&] {
        if (savedBefore) {
          ChangesPending = 1;
          ConfirmSaveSetupValues();
          Press(CONFIRM_NODE_OK);
          ConfirmExitWithoutSaving();
        } else {
          ConfirmResetWithoutSaving();
        }
        Press(CONFIRM_NODE_OK);
        EXPECT_EQ(ChangesPending, 1);
      });
    } catch (const host::RunEnded &) {
      reset = true;
    }
    EXPECT_TRUE(reset);
    ChangesPending = 0;
    ChangesSaved = 0;
  }
}

// ESC on the advanced page asks to leave the advanced mode: Ok discards the
// changes and the front end keeps running.
TEST_F(ConfirmStayTest, EscAndOkDiscardsAndKeepsRunning) {
  Start();
  const UINT8 serial = StoredSetup(sim::setup::kSerialPort);
  EXPECT_EQ(StayWith([&] {
              WriteSetup(sim::setup::kSerialPort, serial ^ 1);
              const KEY_CODE_RECORD esc = {SCAN_ESC, 0, 0, 0, {}};
              DispatchHotkey(&esc);
              EXPECT_EQ(LastConfirmCode, CONFIRM_LEAVE_ADVANCED_MODE);
              EXPECT_EQ(PayloadOf(CONFIRM_NODE_TITLE)->StringId, STR_EXIT_WITHOUT_SAVING);
              Press(CONFIRM_NODE_OK);
              EXPECT_EQ(CachedSetup(sim::setup::kSerialPort), serial);
              EXPECT_EQ(GetInputManager()->QuitMainLoop, 0);
              EXPECT_NE(ShownPageNode, ConfirmPageRoot);
            }),
            EFI_SUCCESS);
}

// A save whose SetVariable fails is reported in a message box; the loop does
// not end, no reset follows, and the save is not marked as done.
TEST_F(ConfirmStayTest, ASaveWhoseSetVariableFails) {
  Start();
  const UINT8 serial = StoredSetup(sim::setup::kSerialPort);
  Store().FailSetVariable(u"Setup", EFI_DEVICE_ERROR);
  EXPECT_EQ(StayWith([&] {
              const UINT32 codes[] = {CONFIRM_SAVE_AND_EXIT, CONFIRM_SAVE_AND_RESET, CONFIRM_SAVE_SETUP_VALUES};
              for (UINT32 code : codes) {
                SCOPED_TRACE(code);
                WriteSetup(sim::setup::kSerialPort, serial ^ 1);
                FillConfirmBox(&kWarning, code);
                ShowPage(ConfirmPageRoot, nullptr);
                ModalSinglePass = 1;  // the message's loop makes one pass
                Press(CONFIRM_NODE_OK);
                ModalSinglePass = 0;
                EXPECT_EQ(PayloadOf(CONFIRM_NODE_TITLE)->StringId, STR_ERROR) << "the failure was shown";
                EXPECT_EQ(PayloadOf(CONFIRM_NODE_TEXT)->StringId, STR_SAVE_FAILED);
                EXPECT_EQ(DialogModal, 0);
                EXPECT_EQ(ShownPageNode, AdvancedMode.AdvancedRoot);
                EXPECT_EQ(GetInputManager()->QuitMainLoop, 0);
                EXPECT_EQ(ChangesPending, 0);
                EXPECT_EQ(ChangesSaved, 0);
                EXPECT_EQ(StoredSetup(sim::setup::kSerialPort), serial);
              }
            }),
            EFI_SUCCESS)
      << "no reset";
}

// A code without an action goes back to the page the box came from (never
// the shell); its Cancel goes to the front page (while there is none, the
// page it came from).
TEST_F(ConfirmStayTest, UnknownCodesGoBack) {
  Start();
  EXPECT_EQ(StayWith([] {
              for (UINT32 code : {0u, 8u, 30u, 99u, 0xFFFFFFFFu}) {
                SCOPED_TRACE(code);
                for (UINT32 button : {CONFIRM_NODE_OK, CONFIRM_NODE_CANCEL}) {
                  FillConfirmBox(&kWarning, code);
                  ShowPage(ConfirmPageRoot, nullptr);
                  Press(button);
                  // Ok goes back; Cancel shows the front page, which becomes
                  // the page to go back to.
                  EXPECT_EQ(ShownPageNode, button == CONFIRM_NODE_OK ? AdvancedMode.AdvancedRoot : FrontPageRoot);
                  Session.ReturnPage = AdvancedMode.AdvancedRoot;
                  Session.ReturnItem = ItemOf(AdvancedMode.AdvancedRoot);
                  EXPECT_EQ(GetInputManager()->QuitMainLoop, 0);
                  EXPECT_EQ(GetInputManager()->QuitModalLoop, 0);
                }
              }
              // An item of all ones is no button.
              OnConfirmBoxResult(NO_NODE_ITEM);
              OnDialogResult(NO_NODE_ITEM);
              OnConfirmBoxResult(nullptr);
            }),
            EFI_SUCCESS);
}

// The pending boot order: Ok writes it to NVRAM and frees it; Cancel leaves
// it pending; without one Ok writes nothing.
TEST_F(ConfirmStayTest, ThePendingBootOrder) {
  Start();
  EXPECT_EQ(StayWith([&] {
              auto pend = [] {
                PendingBootOrder = static_cast<UINT16 *>(AllocZeroPool(2 * sizeof(UINT16)));
                PendingBootOrder[0] = 2;
                PendingBootOrder[1] = 1;
                PendingBootOrderSize = 2 * sizeof(UINT16);
              };
              pend();
              FillConfirmBox(&kWarning, CONFIRM_SAVE_BOOT_ORDER);
              Press(CONFIRM_NODE_CANCEL);
              EXPECT_NE(PendingBootOrder, nullptr);
              Press(CONFIRM_NODE_OK);
              EXPECT_EQ(PendingBootOrder, nullptr);
              EXPECT_EQ(PendingBootOrderSize, 0u);
              const host::Variable *order = Store().Find(u"BootOrder", EFI_GLOBAL_VARIABLE);
              ASSERT_NE(order, nullptr);
              EXPECT_EQ(order->data, (std::vector<uint8_t>{2, 0, 1, 0}));
              EXPECT_EQ(order->attributes, 7u);
              Store().ClearCalls();
              Press(CONFIRM_NODE_OK);
              for (const host::VariableCall &c : Store().Calls()) EXPECT_NE(c.op, host::VariableCall::kSet);
            }),
            EFI_SUCCESS);
}

// Clearing a password: the question of the dialog's field gets zero bytes
// of its width in the cache (not an HDD question: written by the page), and
// the page the dialog returns to is shown.
TEST_F(ConfirmStayTest, ClearingAPassword) {
  Start();
  EXPECT_EQ(StayWith([] {
              CONTROL_RECORD *password = nullptr;
              for (UINT32 p = 0; password == nullptr && gPageTable != nullptr && p < gPageTable->Count; ++p) {
                UINTN count = 0;
                if (EFI_ERROR(GetPageControlCount(p, &count))) continue;
                for (UINTN i = 0; i < count && password == nullptr; ++i) {
                  CONTROL_RECORD *c = nullptr;
                  if (!EFI_ERROR(GetPageControl(p, i, &c)) && c != nullptr && c->Type == CONTROL_TYPE_PASSWORD) password = c;
                }
              }
              ASSERT_NE(password, nullptr) << "the board has a password question";
              const UINT8 *op = ControlOpcode(password);
              const UINTN width = GetIfrStorageWidth(op), offset = GetIfrVarOffset(op);
              const std::vector<UINT8> set(width, 0x5A);
              ASSERT_EQ(WriteCachedValue(password->VariableIndex, offset, width, set.data()), EFI_SUCCESS);
              NodeItem field = {};
              field.Class = ITEM_CLASS_ENGINE;
              field.Payload = password;
              PasswordDialog.PasswordFieldItem = &field;
              FillConfirmBox(&kWarning, CONFIRM_CLEAR_PASSWORD);
              ShowPage(ConfirmPageRoot, nullptr);
              Press(CONFIRM_NODE_OK);
              PasswordDialog.PasswordFieldItem = nullptr;
              std::vector<UINT8> now(width, 0xEE);
              ReadCachedValue(password->VariableIndex, offset, width, now.data(), FALSE);
              EXPECT_EQ(now, std::vector<UINT8>(width, 0));
              EXPECT_EQ(ShownPageNode, AdvancedMode.AdvancedRoot);
            }),
            EFI_SUCCESS);
}

// ---- the hotkeys ------------------------------------------------------------------

// The table: 13 rows in dispatch order, no character, no modifier; the flag
// on F2, F5 and F1; the text browser reads the same rows.
TEST(FrontEndHotkeys, TheTable) {
  const UINT16 scans[] = {SCAN_F3, SCAN_F4, SCAN_F7, SCAN_F8, SCAN_F9, SCAN_F12, SCAN_F6,
                          SCAN_F10, SCAN_F2, SCAN_F5, SCAN_F1, SCAN_ESC, SCAN_F11};
  static_assert(sizeof(FRONT_END_HOTKEY_ROW) == 24);
  ASSERT_EQ(FRONT_END_HOTKEY_COUNT, 13u);
  for (UINTN i = 0; i < FRONT_END_HOTKEY_COUNT; ++i) {
    EXPECT_EQ(FrontEndHotkey[i].ScanCode, scans[i]) << i;
    EXPECT_EQ(FrontEndHotkey[i].UnicodeChar, 0) << i;
    EXPECT_EQ(FrontEndHotkey[i].ShiftState, 0u) << i;
    EXPECT_NE(FrontEndHotkey[i].Handler, nullptr) << i;
    const bool flagged = scans[i] == SCAN_F2 || scans[i] == SCAN_F5 || scans[i] == SCAN_F1;
    EXPECT_EQ(FrontEndHotkey[i].Flag, flagged ? 1u : 0u) << i;
  }
  EXPECT_EQ(UpcallFrontEndHotkeys(), FrontEndHotkey);
}

// Each hotkey from a page: what it puts up or shows. The advanced page's
// keys ask their questions; elsewhere only ESC acts (the page a dialog
// returns to); keys with a modifier (the valid bit aside) or a character
// match no row; DispatchHotkey is always FALSE.
TEST_F(ConfirmStayTest, EachHotkeyFromAPage) {
  Start();
  EXPECT_EQ(StayWith([] {
              enum Page { kAdvanced, kBlank, kConfirm, kExit };
              const struct Case {
                const char *name;
                Page page;
                UINT16 scan;
                CHAR16 character;
                UINT32 shift;
                UINT8 code;     // the question put up (0: none)
                Page shownAfter;
              } cases[] = {
                  {"ESC on the advanced page", kAdvanced, SCAN_ESC, 0, 0, CONFIRM_LEAVE_ADVANCED_MODE, kConfirm},
                  {"F1 on the advanced page", kAdvanced, SCAN_F1, 0, 0, CONFIRM_MESSAGE, kConfirm},
                  {"F2 on the advanced page", kAdvanced, SCAN_F2, 0, 0, CONFIRM_LOAD_PREVIOUS_VALUES, kConfirm},
                  {"F5 on the advanced page", kAdvanced, SCAN_F5, 0, 0, CONFIRM_LOAD_OPTIMIZED_DEFAULTS, kConfirm},
                  {"F2 with only the valid bit", kAdvanced, SCAN_F2, 0, 0x80000000u, CONFIRM_LOAD_PREVIOUS_VALUES, kConfirm},
                  {"left shift + F2", kAdvanced, SCAN_F2, 0, 0x80000002u, 0, kAdvanced},
                  {"right control + F5", kAdvanced, SCAN_F5, 0, 0x04, 0, kAdvanced},
                  {"F2 with a character", kAdvanced, SCAN_F2, u'x', 0, 0, kAdvanced},
                  {"a printable key", kAdvanced, 0, u'a', 0, 0, kAdvanced},
                  {"F10 on the advanced page", kAdvanced, SCAN_F10, 0, 0, 0, kExit},
                  {"F11 does nothing", kAdvanced, SCAN_F11, 0, 0, 0, kAdvanced},
                  {"F3 (favourites not built)", kAdvanced, SCAN_F3, 0, 0, 0, kAdvanced},
                  {"ESC elsewhere", kBlank, SCAN_ESC, 0, 0, 0, kAdvanced},
                  {"F1 elsewhere", kBlank, SCAN_F1, 0, 0, 0, kBlank},
                  {"F2 elsewhere", kBlank, SCAN_F2, 0, 0, 0, kBlank},
                  {"F5 elsewhere", kBlank, SCAN_F5, 0, 0, 0, kBlank},
                  {"F10 elsewhere", kBlank, SCAN_F10, 0, 0, 0, kBlank},
                  {"ESC on the confirm page", kConfirm, SCAN_ESC, 0, 0, 0, kAdvanced},
              };
              auto root = [](Page p) {
                return p == kAdvanced ? AdvancedMode.AdvancedRoot
                       : p == kBlank  ? &BlankPage
                       : p == kExit   ? ExitPageRoot
                                      : ConfirmPageRoot;
              };
              for (const Case &c : cases) {
                SCOPED_TRACE(c.name);
                Session.ReturnPage = AdvancedMode.AdvancedRoot;
                Session.ReturnItem = nullptr;
                ShowPage(root(c.page), nullptr);
                ASSERT_EQ(ShownPageNode, root(c.page));
                LastConfirmCode = 0;
                const KEY_CODE_RECORD key = {c.scan, c.character, c.shift, 0, {}};
                EXPECT_FALSE(DispatchHotkey(&key));
                EXPECT_EQ(LastConfirmCode, c.code);
                EXPECT_EQ(ShownPageNode, root(c.shownAfter));
                if (c.scan == SCAN_F1 && c.code != 0) {
                  EXPECT_EQ(PayloadOf(CONFIRM_NODE_TITLE)->StringId, STR_FRONT_END_HELP);
                  EXPECT_EQ(PayloadOf(CONFIRM_NODE_TEXT)->StringId, STR_FRONT_END_HELP_TEXT);
                }
              }
              ShowPage(AdvancedMode.AdvancedRoot, nullptr);
            }),
            EFI_SUCCESS);
}

// ---- the setup actions and the action requests ------------------------------------------

// The front end's table of setup actions runs, for every code of the
// engine's table, what the engine's request for that code runs; it ends with
// 0xFF and knows no other code.
TEST(OemActions, TheTableAnswersTheEnginesCodes) {
  const struct {
    UINT64 code;
    UINT8 question;
  } rows[] = {{39, 0}, {1, 1}, {2, 2}, {9, 0}, {10, 10}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}};
  UINTN n = 0;
  for (; OemActionTable[n].Code != OEM_ACTION_END; ++n) {
    ASSERT_LT(n, sizeof(rows) / sizeof(rows[0]));
    EXPECT_EQ(OemActionTable[n].Code, rows[n].code);
    // The exit page (code 9) is built on a running front end: the stay
    // tests open it.
    if (rows[n].code == 9) continue;
    LastConfirmCode = 0;
    EXPECT_TRUE(RunOemAction(rows[n].code));
    EXPECT_EQ(LastConfirmCode, rows[n].question) << rows[n].code;
  }
  EXPECT_EQ(n, sizeof(rows) / sizeof(rows[0]));
  for (UINT64 code : {0ull, 8ull, 0xFFull, 0x127ull}) EXPECT_FALSE(RunOemAction(code)) << code;
  // Every engine row's request does what the front end's row of its code does.
  for (const SPECIAL_ACTION_ROW *row = SpecialActionTable; row->Code != SPECIAL_ACTION_END; ++row) {
    if (row->Code == 9) continue;
    LastConfirmCode = 0xEE;
    RunOemAction(row->Code);
    const UINT8 viaTable = LastConfirmCode;
    LastConfirmCode = 0xEE;
    FrontEndAction(row->Action);
    EXPECT_EQ(LastConfirmCode, viaTable) << static_cast<UINT32>(row->Code);
  }
  LastConfirmCode = 0;
}

// The drivers' requests: reset, submit and exit put up their questions.
TEST(OemActions, ActionRequestsPutUpTheirQuestions) {
  const struct {
    FRONT_END_ACTION action;
    UINT8 question;
  } cases[] = {{FRONT_END_CONFIRM_RESET_WITHOUT_SAVING, CONFIRM_RESET_WITHOUT_SAVING},
               {FRONT_END_CONFIRM_SAVE_AND_EXIT, CONFIRM_SAVE_AND_EXIT},
               {FRONT_END_CONFIRM_EXIT_WITHOUT_SAVING, CONFIRM_EXIT_WITHOUT_SAVING}};
  for (const auto &c : cases) {
    LastConfirmCode = 0;
    UpcallFrontEndAction(c.action);
    EXPECT_EQ(LastConfirmCode, c.question);
  }
  LastConfirmCode = 0;
}

// ---- the board option of "Setup" byte 442 --------------------------------------------

// Byte 442 not 0 turns the page slides off; a "Setup" too short for the
// byte leaves them on.
TEST_F(ConfirmStayTest, SetupByte442IsReadOnlyWhenSetupHoldsIt) {
  Start();
  EXPECT_EQ(StayWith([] {
              VARIABLE_CACHE_ENTRY &setup = gVariableCache[sim::var::kSetup];
              ASSERT_GT(setup.Size, BOARD_SETUP_NO_SLIDES_OFFSET);
              auto *bytes = static_cast<UINT8 *>(setup.Buffer);
              const UINT8 kept = bytes[BOARD_SETUP_NO_SLIDES_OFFSET];
              const UINT64 size = setup.Size;
              bytes[BOARD_SETUP_NO_SLIDES_OFFSET] = 0;
              EXPECT_FALSE(SetupSuppressesPageSlides());
              bytes[BOARD_SETUP_NO_SLIDES_OFFSET] = 1;
              EXPECT_TRUE(SetupSuppressesPageSlides());
              setup.Size = BOARD_SETUP_NO_SLIDES_OFFSET;  // as a shorter variable would be
              EXPECT_FALSE(SetupSuppressesPageSlides());
              setup.Size = size;
              bytes[BOARD_SETUP_NO_SLIDES_OFFSET] = kept;
            }),
            EFI_SUCCESS);
}

}  // namespace
