// The input reader, the base classes' shared methods and the alternate UI's
// password levels.
#include "box_fixture.h"
#include "engine/browser/browser_object.h"
#include "engine/hii_strings.h"
#include "engine/browser/popup_window.h"
#include "platform/devices/platform_protocols/platform_protocols.h"
#include "post/services/alternate_ui.h"

namespace box_test {
namespace {

class ReaderTest : public BoxTest {
 protected:
  void SetUp() override {
    BoxTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_EQ(InputActionMethods.Create(&reader), EFI_SUCCESS);
  }
  void TearDown() override { InputActionMethods.Destroy(reader, TRUE); }
  INPUT_ACTION *reader = nullptr;
};

TEST_F(ReaderTest, APendingKeyComesBackUntilItIsCleared) {
  keyboard->PushKey(0, u'a');
  ASSERT_EQ(InputActionMethods.GetAction(reader), EFI_SUCCESS);
  ASSERT_EQ(reader->Kind, INPUT_ACTION_KEY);
  keyboard->PushKey(0, u'b', NextKeyTime());
  EXPECT_EQ(InputActionMethods.GetAction(reader), EFI_SUCCESS);
  EXPECT_EQ(ActionChar(reader), u'a');
  EXPECT_EQ(MapAction(reader), ACTION_LETTER);
  InputActionMethods.ClearAction(reader);
  EXPECT_EQ(reader->Kind, INPUT_ACTION_NONE);
  EXPECT_EQ(ActionChar(reader), 0);
}

TEST_F(ReaderTest, TicksAccumulateWhileNobodyAsks) {
  machine->BootServices()->Stall(350'000);
  ASSERT_EQ(InputActionMethods.GetAction(reader), EFI_SUCCESS);
  EXPECT_EQ(reader->Kind, INPUT_ACTION_TICKS);
  EXPECT_EQ(reader->Data[0], 3u);
  InputActionMethods.ClearAction(reader);
  // No key within 0.05 s and no tick yet: nothing.
  EXPECT_EQ(InputActionMethods.GetAction(reader), EFI_UNSUPPORTED);
  EXPECT_EQ(reader->Kind, INPUT_ACTION_NONE);
}

TEST_F(ReaderTest, KeysTypedAheadOfTheReadAreDropped) {
  keyboard->PushKey(0, u'a');
  keyboard->PushKey(0, u'b');
  ASSERT_EQ(InputActionMethods.GetAction(reader), EFI_SUCCESS);
  EXPECT_EQ(ActionChar(reader), u'a');
  EXPECT_EQ(keyboard->Buffered(), 0u);
}

TEST_F(BoxTest, TheControlBaseKeepsWhatItIsGiven) {
  VOID *object = nullptr;
  ASSERT_EQ(BrowserControlMethods.Create(&object), EFI_SUCCESS);
  auto *c = static_cast<BROWSER_CONTROL *>(object);
  EXPECT_EQ(c->Object.Methods, &BrowserControlMethods);
  c->Foreground = 0x0F;
  c->Background = 0x70;
  BrowserControlMethods.SetAttributes(object, 0, 0x10);
  EXPECT_EQ(c->Foreground, 0x0F);
  EXPECT_EQ(c->Background, 0x10);
  // A record not in use, or without opcode, cannot be initialised.
  UINT8 opcode[2] = {0x02, 0x02};
  CONTROL_RECORD unused = PopupRecord(ENGINE_STRING_HANDLE, opcode, 8);
  unused.Flags = 0;
  CONTROL_RECORD noOpcode = PopupRecord(ENGINE_STRING_HANDLE, nullptr, 8);
  EXPECT_EQ(BrowserControlMethods.Initialize(object, &unused), EFI_UNSUPPORTED);
  EXPECT_EQ(BrowserControlMethods.Initialize(object, &noOpcode), EFI_UNSUPPORTED);
  EXPECT_EQ(BrowserControlMethods.HandleAction(object, nullptr), EFI_UNSUPPORTED);
  EXPECT_EQ(BrowserControlMethods.GetHeight(object, nullptr, nullptr), EFI_UNSUPPORTED);
  // A pop-up window stores a focus it is given without keeping it.
  EXPECT_EQ(PopupWindowMethods.SetFocus(object, FocusArgument(TRUE)), EFI_SUCCESS);
  EXPECT_EQ(c->Focused, 0u);
  EXPECT_EQ(SetFocusFlag(object, FocusArgument(TRUE)), EFI_SUCCESS);
  EXPECT_EQ(c->Focused, 1u);
  BrowserControlMethods.Destroy(object, TRUE);
}

TEST_F(BoxTest, TheAlternateUiSignsInOnlyWithTheLevelsTheEngineKnows) {
  UINT32 level = 7, attempts = 0;
  EXPECT_FALSE(AltUiCheckPassword(1, &attempts, &level));
  host::AlternateUi ui;
  ASSERT_EQ(ui.Install(machine->BootServices()), EFI_SUCCESS);
  for (auto [answer, expected] : {std::pair<UINT32, UINT32>{0, 0}, {1, 1}, {2, 2}, {3, 0}, {0xFFFFFFFF, 0}}) {
    ui.access_level = answer;
    ASSERT_TRUE(AltUiCheckPassword(1, &attempts, &level));
    EXPECT_EQ(level, expected) << answer;
  }
}

}  // namespace
}  // namespace box_test
