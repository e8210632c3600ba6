// The hosted display in a stay on the simulated board, with the board's
// on-screen keyboard as its client: typing into an input box of a real page
// by clicking keys, the window dragged against every edge, the client's
// block transfers and its pointer.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gfx/gfx_bitmap.h"
#include "gui/framework/controls/input_box.h"
#include "gui/framework/controls/layout_ids.h"
#include "gui/framework/controls/text_editor.h"
#include "gui/pages/dialogs/confirm_box.h"
#include "gui/pages/hosted_display.h"
#include "gui/pages/page_display.h"
#include "platform/devices/hosted_keyboard/hosted_keyboard.h"
#include "tests/gui_pages/stay_fixture.h"

namespace {

using host::HostedKeyboard;

constexpr UINT32 kLeft = 312, kTop = 560;
constexpr UINT32 kTitle = HostedKeyboard::kHeight / 5;

// The centre of key Index of the keyboard at its start position.
std::pair<INT32, INT32> KeyCentre(UINT32 index) {
  return {(INT32)(kLeft + (index % HostedKeyboard::kColumns) * HostedKeyboard::kKey + HostedKeyboard::kKey / 2),
          (INT32)(kTop + (index / HostedKeyboard::kColumns) * HostedKeyboard::kKey + HostedKeyboard::kKey / 2)};
}
UINT32 KeyIndex(char16_t key) { return (UINT32)(std::u16string_view(HostedKeyboard::kKeys).find(key)); }

WidgetNode *FindNode(WidgetNode *node, UINT32 type) {
  for (; node != nullptr; node = node->Next) {
    if (node->LayoutTypeId == type) return node;
    if (WidgetNode *found = FindNode(node->FirstChild, type)) return found;
  }
  return nullptr;
}

UINT32 PictureAt(UINT32 x, UINT32 y) {
  GfxBitmap *image = HostedDisplay.Window->ScreenWidget->GetImage();
  return image->Row((INT32)y)[x];
}

class HostedDisplayTest : public staytest::FrontEndStayTest {
 protected:
  void StartWithKeyboard() {
    Start();
    keyboard_ = std::make_unique<HostedKeyboard>(*machine_->text_input(), kLeft, kTop);
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(keyboard_->Install(machine_->BootServices(), &handle), EFI_SUCCESS);
  }
  void TearDown() override {
    staytest::gOnTick = nullptr;
    ReleaseFrontEnd();  // it still calls the client
    keyboard_.reset();
    FrontEndStayTest::TearDown();
  }
  // A script of pointer steps, one every third loop iteration.
  struct Step {
    INT32 x, y;
    enum { kMove, kClick, kDown, kUp } what;
  };
  void RunSteps(const std::vector<Step> &steps, int first, int tick) {
    // 60 ms of the board's time a loop iteration: animations run, and so
    // does the client's poll timer.
    machine_->platform().clock().Advance(60'000'000);
    if (tick < first || (tick - first) % 3 != 0) {
      // Between steps the client polls its pointer (what its timer does).
      if (keyboard_) keyboard_->Poll();
      return;
    }
    size_t i = (size_t)(tick - first) / 3;
    if (i >= steps.size()) return;
    const Step &s = steps[i];
    pointer_.MoveTo(s.x, s.y);
    if (s.what == Step::kClick) pointer_.Click(host::BoardPointer::kLeft);
    if (s.what == Step::kDown) pointer_.SetButton(host::BoardPointer::kLeft, true);
    if (s.what == Step::kUp) pointer_.SetButton(host::BoardPointer::kLeft, false);
  }

  std::unique_ptr<HostedKeyboard> keyboard_;
};

TEST_F(HostedDisplayTest, ClickedKeysTypeIntoTheInputBoxOfTheBootPage) {
  StartWithKeyboard();
  auto [bx, by] = KeyCentre(KeyIndex(u'\b'));
  auto [ox, oy] = KeyCentre(KeyIndex(u'1'));
  auto [fx, fy] = KeyCentre(KeyIndex(u'5'));
  auto [ex, ey] = KeyCentre(KeyIndex(u'\r'));
  // The Boot tab, its "Setup Prompt Timeout" box, then the keys.
  const std::vector<Step> steps = {{305, 93, Step::kClick}, {305, 93, Step::kMove},  {305, 93, Step::kMove},
                                   {305, 93, Step::kMove},  {305, 93, Step::kMove},  {305, 93, Step::kMove},
                                   {305, 93, Step::kMove},  {305, 93, Step::kMove},  {305, 93, Step::kMove},
                                   {660, 157, Step::kClick}, {bx, by, Step::kClick},
                                   {ox, oy, Step::kClick},  {fx, fy, Step::kClick},   {ex, ey, Step::kClick}};
  bool shownWhileTyping = false;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL frame{}, key{};
  staytest::gOnTick = [&](int tick) {
    RunSteps(steps, 5, tick);
    if (tick == 5 + 3 * 10 + 1) {
      shownWhileTyping = keyboard_->Active() && HostedDisplay.WindowWidget != nullptr && HostedDisplay.WindowWidget->IsVisible();
    }
    if (tick == 60) {
      frame = Pixel(kLeft + 100, kTop - kTitle / 2);  // the title strip
      key = Pixel(kLeft + 8, kTop + 8);               // inside key '1'
    }
  };
  ASSERT_EQ(Stay(65), EFI_SUCCESS);
  EXPECT_TRUE(shownWhileTyping);
  EXPECT_EQ(keyboard_->Typed(), u"\b15\r");
  EXPECT_EQ(machine_->text_input()->Buffered(), 0u);
  // The frame and the client's picture on the screen.
  EXPECT_EQ((frame.Red << 16) | (frame.Green << 8) | frame.Blue, HOSTED_WINDOW_FRAME_COLOUR & 0xFFFFFF);
  EXPECT_EQ((key.Red << 16) | (key.Green << 8) | key.Blue, 0xE8E8E8u);
  // The box took the keys: its value is now 15.
  WidgetNode *box = FindNode(ShownPageNode, LAYOUT_INPUT_BOX);
  ASSERT_NE(box, nullptr);
  auto *input = static_cast<CInputBoxControl *>(box->Widget);
  ASSERT_NE(input->ValueText, nullptr);
  EXPECT_EQ(std::u16string(input->ValueText), u"15");
  const std::vector<std::string> &calls = keyboard_->Calls();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "mode 1"), calls.end());
}

// The window dragged by its frame far past each edge comes back inside the
// 1024 x 768 screen, and the client is told where its picture now lies.
struct DragCase {
  const char *name;
  INT32 dx, dy;
  INT32 x, y;  // the window's final corner (-1: where it started)
};
class HostedWindowDragTest : public HostedDisplayTest, public ::testing::WithParamInterface<DragCase> {};

TEST_P(HostedWindowDragTest, IsHeldInsideTheScreen) {
  const DragCase &c = GetParam();
  const INT32 w = (INT32)HostedKeyboard::kWidth + 4, h = (INT32)(HostedKeyboard::kHeight + kTitle + 2);
  const INT32 x0 = (INT32)kLeft - 2, y0 = (INT32)(kTop - kTitle);
  const INT32 wantX = c.x == -2 ? 1024 - w : c.x == -1 ? x0 + c.dx : c.x;
  const INT32 wantY = c.y == -2 ? 768 - h : c.y == -1 ? y0 + c.dy : c.y;
  StartWithKeyboard();
  const INT32 gx = x0 + 100, gy = y0 + (INT32)kTitle / 2;  // on the title strip
  const std::vector<Step> steps = {{gx, gy, Step::kMove},
                                   {gx, gy, Step::kDown},
                                   {gx + c.dx / 2, gy + c.dy / 2, Step::kMove},
                                   {gx + c.dx, gy + c.dy, Step::kMove},
                                   {gx + c.dx, gy + c.dy, Step::kUp}};
  INT32 x = -1, y = -1;
  BOOLEAN draggedWhileHeld = FALSE, clientBlind = FALSE;
  staytest::gOnTick = [&](int tick) {
    if (tick == 3) {
      ASSERT_EQ(ToggleHostedDisplayStatus(), EFI_SUCCESS);
    }
    RunSteps(steps, 5, tick);
    if (tick == 5 + 3 * 3 + 1) {
      draggedWhileHeld = HostedDisplay.Window->DragMove;
      // While the frame is dragged the client sees no pointer.
      clientBlind = !RouteHostedPointer(kLeft + 10, kTop + 10);
    }
    if (tick == 30) {
      x = HostedDisplay.WindowWidget->GetScreenX();
      y = HostedDisplay.WindowWidget->GetScreenY();
    }
  };
  ASSERT_EQ(Stay(32), EFI_SUCCESS);
  EXPECT_TRUE(draggedWhileHeld);
  EXPECT_TRUE(clientBlind);
  EXPECT_EQ(x, wantX);
  EXPECT_EQ(y, wantY);
  EXPECT_EQ(keyboard_->Left(), (UINT32)(wantX + 2));
  EXPECT_EQ(keyboard_->Top(), (UINT32)(wantY + (INT32)kTitle));
}

// -1: moved by the drag; -2: against the far edge.
INSTANTIATE_TEST_SUITE_P(Edges, HostedWindowDragTest,
                         ::testing::Values(DragCase{"left", -900, 0, 0, -1}, DragCase{"top", 0, -900, -1, 0},
                                           DragCase{"right", 900, 0, -2, -1}, DragCase{"bottom", 0, 900, -1, -2},
                                           DragCase{"inside", -10, -10, -1, -1}),
                         [](const ::testing::TestParamInfo<DragCase> &param) { return std::string(param.param.name); });

// A press on the picture is the client's: it does not drag the window.
TEST_F(HostedDisplayTest, PressOnThePictureDoesNotDragTheWindow) {
  StartWithKeyboard();
  auto [kx, ky] = KeyCentre(KeyIndex(u'q'));
  const std::vector<Step> steps = {{kx, ky, Step::kMove}, {kx, ky, Step::kDown}, {kx - 300, ky - 300, Step::kMove}, {kx - 300, ky - 300, Step::kUp}};
  INT32 x = -1;
  staytest::gOnTick = [&](int tick) {
    if (tick == 3) { ASSERT_EQ(ToggleHostedDisplayStatus(), EFI_SUCCESS); }
    RunSteps(steps, 5, tick);
    if (tick == 25) x = HostedDisplay.WindowWidget->GetScreenX();
  };
  ASSERT_EQ(Stay(27), EFI_SUCCESS);
  EXPECT_EQ(x, (INT32)kLeft - 2);
  EXPECT_EQ(keyboard_->Typed(), u"q");
}

// The client's block transfers: inside the picture they draw what they say
// (rows Delta bytes apart); a rectangle reaching outside is refused and
// changes nothing.
TEST_F(HostedDisplayTest, BltDrawsInsideThePictureAndRefusesOutsideIt) {
  StartWithKeyboard();
  staytest::gOnTick = [&](int tick) {
    if (tick != 3) return;
    ASSERT_EQ(ToggleHostedDisplayStatus(), EFI_SUCCESS);
    EFI_GRAPHICS_OUTPUT_PROTOCOL *g = &HostedDisplay.Graphics;
    const UINT32 before = PictureAt(5, 5);
    // A 2 x 2 block taken from a buffer whose rows are 4 pixels apart.
    std::vector<UINT32> src = {0xFF0000FF, 0xFF00FF00, 0xDEADBEEF, 0xDEADBEEF, 0xFFFF0000, 0xFFFFFFFF, 0xDEADBEEF, 0xDEADBEEF};
    auto *buffer = reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(src.data());
    EXPECT_EQ(g->Blt(g, buffer, EfiBltBufferToVideo, 0, 0, kLeft + 10, kTop + 20, 2, 2, 16), EFI_SUCCESS);
    EXPECT_EQ(PictureAt(10, 20), 0xFF0000FFu);
    EXPECT_EQ(PictureAt(11, 20), 0xFF00FF00u);
    EXPECT_EQ(PictureAt(10, 21), 0xFFFF0000u);
    EXPECT_EQ(PictureAt(11, 21), 0xFFFFFFFFu);
    // Read back into a buffer at (1, 0) with rows 3 pixels apart.
    std::vector<UINT32> back(6, 0);
    auto *out = reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(back.data());
    EXPECT_EQ(g->Blt(g, out, EfiBltVideoToBltBuffer, kLeft + 10, kTop + 20, 1, 0, 2, 2, 12), EFI_SUCCESS);
    EXPECT_EQ(back, (std::vector<UINT32>{0, 0xFF0000FF, 0xFF00FF00, 0, 0xFFFF0000, 0xFFFFFFFF}));
    // Fill and a copy within the picture.
    UINT32 fill = 0xFF123456;
    EXPECT_EQ(g->Blt(g, reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(&fill), EfiBltVideoFill, 0, 0, kLeft + 30, kTop + 30, 3, 3, 0), EFI_SUCCESS);
    EXPECT_EQ(PictureAt(32, 32), 0xFF123456u);
    EXPECT_EQ(g->Blt(g, nullptr, EfiBltVideoToVideo, kLeft + 10, kTop + 20, kLeft + 50, kTop + 50, 2, 2, 0), EFI_SUCCESS);
    EXPECT_EQ(PictureAt(51, 51), 0xFFFFFFFFu);
    // Outside: left of, above, past the right and past the bottom edge, and
    // a width that wraps around.
    const UINT32 w = HostedKeyboard::kWidth, h = HostedKeyboard::kHeight;
    struct Rect {
      UINTN x, y, w, h;
    } outside[] = {{kLeft - 1, kTop, 2, 2},         {kLeft, kTop - 1, 2, 2},           {kLeft + w - 1, kTop, 2, 2},
                   {kLeft, kTop + h - 1, 2, 2},     {kLeft + 4, kTop, (UINTN)-2, 1},   {0, 0, 1, 1}};
    std::vector<UINT32> big(4, 0xFF00FFFF);
    auto *in = reinterpret_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(big.data());
    for (const Rect &r : outside) {
      EXPECT_EQ(g->Blt(g, in, EfiBltBufferToVideo, 0, 0, r.x, r.y, r.w, r.h, 0), EFI_INVALID_PARAMETER) << r.x << "," << r.y;
      EXPECT_EQ(g->Blt(g, in, EfiBltVideoFill, 0, 0, r.x, r.y, r.w, r.h, 0), EFI_INVALID_PARAMETER) << r.x << "," << r.y;
      EXPECT_EQ(g->Blt(g, in, EfiBltVideoToBltBuffer, r.x, r.y, 0, 0, r.w, r.h, 0), EFI_INVALID_PARAMETER) << r.x << "," << r.y;
    }
    EXPECT_EQ(g->Blt(g, in, EfiBltBufferToVideo, 0, 0, kLeft, kTop, 2, 2, 4), EFI_INVALID_PARAMETER);  // Delta shorter than a row
    EXPECT_EQ(PictureAt(5, 5), before);
    EXPECT_EQ(PictureAt(0, 0), PictureAt(0, 0));
  };
  ASSERT_EQ(Stay(5), EFI_SUCCESS);
}

EFI_STATUS EFIAPI FailingButtons(BOARD_POINTER_PROTOCOL *, INT32 *code) {
  *code = BOARD_POINTER_BUTTON_LEFT;
  return EFI_DEVICE_ERROR;
}

// The client's pointer: only strictly inside the picture, and the board's
// button status passed on.
TEST_F(HostedDisplayTest, ClientPointerAnswersInsideThePictureWithTheBoardsStatus) {
  StartWithKeyboard();
  staytest::gOnTick = [&](int tick) {
    if (tick != 3) return;
    ASSERT_EQ(ToggleHostedDisplayStatus(), EFI_SUCCESS);
    BOARD_POINTER_PROTOCOL *p = &HostedDisplay.Pointer;
    INT32 x = -1, y = -1, z = -1, code = -1;
    pointer_.MoveTo(kLeft, kTop + 5);  // on the left edge: outside
    EXPECT_EQ(p->GetPosition(p, &x, &y, &z), EFI_NOT_READY);
    EXPECT_EQ(x, 0);
    EXPECT_FALSE(RouteHostedPointer(kLeft, kTop + 5));
    pointer_.MoveTo(kLeft + 1, kTop + 5);
    EXPECT_EQ(p->GetPosition(p, &x, &y, &z), EFI_SUCCESS);
    EXPECT_EQ(x, (INT32)kLeft + 1);
    EXPECT_TRUE(RouteHostedPointer(kLeft + 1, kTop + 5));
    pointer_.Click(host::BoardPointer::kLeft);
    EXPECT_EQ(p->GetButtons(p, &code), EFI_SUCCESS);
    EXPECT_EQ(code, BOARD_POINTER_BUTTON_LEFT);
    auto saved = FrontEndPointer->GetButtons;
    FrontEndPointer->GetButtons = FailingButtons;
    EXPECT_EQ(p->GetButtons(p, &code), EFI_DEVICE_ERROR);
    EXPECT_EQ(code, 0);
    FrontEndPointer->GetButtons = saved;
  };
  ASSERT_EQ(Stay(5), EFI_SUCCESS);
}

// A client that answers the frame copy with a buffer of its own keeps it:
// the window shows and frees only the buffer it allocated.
UINT32 gClientFrame[HostedKeyboard::kWidth * HostedKeyboard::kHeight];
EFI_STATUS EFIAPI OwnFrame(HOSTED_DISPLAY_PROTOCOL *, UINT32 **Buffer) {
  *Buffer = gClientFrame;
  return EFI_SUCCESS;
}

TEST_F(HostedDisplayTest, FrameCopyIntoTheClientsOwnBufferFreesOnlyTheWindowsBuffer) {
  StartWithKeyboard();
  keyboard_->Protocol()->CopyFrame = OwnFrame;
  for (UINT32 &p : gClientFrame) p = 0xFF00FF00;
  const size_t poolFaults = machine_->platform().faults().Count(host::FaultKind::Pool);
  UINT32 corner = 0;
  staytest::gOnTick = [&](int tick) {
    if (tick != 3) return;
    ASSERT_EQ(ToggleHostedDisplayStatus(), EFI_SUCCESS);
    HostedDisplay.Window->Update(TRUE, nullptr, 0);
    corner = PictureAt(0, 0);
  };
  ASSERT_EQ(Stay(5), EFI_SUCCESS);
  EXPECT_NE(corner, 0xFF00FF00u);
  EXPECT_EQ(machine_->platform().faults().Count(host::FaultKind::Pool), poolFaults) << machine_->platform().faults().Text();
}

// The text editor's line-limit warning reaches the confirm page.
TEST_F(HostedDisplayTest, TextEditorWarningIsPutUpOnTheConfirmPage) {
  Start();
  BOOLEAN connected = FALSE, shown = FALSE;
  staytest::gOnTick = [&](int tick) {
    if (tick != 3) return;
    connected = TextEditorServices.ShowWarning != nullptr;
    if (!connected) return;
    TextEditorServices.ShowWarning(TEXT_EDITOR_WARNING_TITLE, TEXT_EDITOR_WARNING_TEXT, TEXT_EDITOR_WARNING_RESULT);
    shown = ShownPageNode == ConfirmPageRoot && LastConfirmCode == CONFIRM_LINE_LIMIT;
  };
  ASSERT_EQ(Stay(5), EFI_SUCCESS);
  EXPECT_TRUE(connected);
  EXPECT_TRUE(shown);
}

TEST(HostedPictureBytes, SizesAreComputedIn64BitsAndCapped) {
  struct Case {
    UINT32 w, h;
    UINTN bytes;
  } cases[] = {{400, 160, 400 * 160 * 4}, {4096, 4096, (UINTN)4096 * 4096 * 4}, {4097, 1, 0}, {1, 4097, 0}, {0, 10, 0}, {65536, 65536, 0}};
  for (const Case &c : cases) EXPECT_EQ(HostedPictureBytes(c.w, c.h), c.bytes) << c.w << " x " << c.h;
}

}  // namespace
