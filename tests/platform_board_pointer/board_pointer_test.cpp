// The board pointer: position and button codes through the protocol's
// members, every change seen by one read, the reserved slots harmless.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/devices/board_pointer/board_pointer.h"
#include "platform/platform.h"

namespace {

using host::BoardPointer;

// Drives the simulated pointer device and checks what its protocol members report back. Every test
// gets its own platform, and SetUp installs the device on a new handle there before the body runs.
// Test bodies change the device from the host side, through calls such as MoveTo or Click, and
// read the result through the protocol pointer as a client would. The button test is the
// exception: it builds a separate device for each case and never installs it, so no queued code
// can carry over.
class BoardPointerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    EFI_HANDLE h = nullptr;
    ASSERT_EQ(pointer.Install(platform.BootServices(), &h), EFI_SUCCESS);
  }
  host::Platform platform;
  BoardPointer pointer;
  // Members are built in declaration order, so this must stay below pointer; above it, Protocol()
  // would run on an object not yet constructed.
  BOARD_POINTER_PROTOCOL *p = pointer.Protocol();
};

TEST_F(BoardPointerTest, TheProtocolIsFoundAndReportsThePosition) {
  VOID *found = nullptr;
  EFI_GUID guid = BOARD_POINTER_PROTOCOL_GUID;
  ASSERT_EQ(platform.BootServices()->LocateProtocol(&guid, nullptr, &found), EFI_SUCCESS);
  EXPECT_EQ(found, p);
  pointer.MoveTo(512, 300);
  // None of the expected values is -1, so a call that succeeds without writing x or y is noticed.
  INT32 x = -1, y = -1, z = -1;
  EXPECT_EQ(p->GetPosition(p, &x, &y, &z), EFI_SUCCESS);
  EXPECT_EQ(x, 512);
  EXPECT_EQ(y, 300);
  EXPECT_EQ(p->GetPosition(p, nullptr, &y, &z), EFI_INVALID_PARAMETER);
  EXPECT_EQ(p->GetButtons(p, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(BoardPointerTest, EveryPressReleaseAndNotchIsSeenByOneRead) {
  struct Case {
    const char *what;
    void (*act)(BoardPointer &);
    // Must not be empty, because the last code is taken with back() as the value that later reads
    // repeat.
    std::vector<INT32> codes;  // what successive reads report
  } cases[] = {
      {"nothing", [](BoardPointer &) {}, {0}},
      {"a left click", [](BoardPointer &b) { b.Click(BoardPointer::kLeft); }, {6, 0}},
      {"a right click", [](BoardPointer &b) { b.Click(BoardPointer::kRight); }, {1, 0}},
      {"the third button held", [](BoardPointer &b) { b.SetButton(BoardPointer::kThird, true); }, {4}},
      {"two notches up", [](BoardPointer &b) { b.Wheel(2); }, {7, 0, 7, 0}},
      {"one notch down", [](BoardPointer &b) { b.Wheel(-1); }, {10, 0}},
      {"left held over right", [](BoardPointer &b) {
         // Three changes happen before the first read. Right down gives 1, left down gives 6, and
         // left up gives 1 again because right is still held.
         b.SetButton(BoardPointer::kRight, true);
         b.SetButton(BoardPointer::kLeft, true);
         b.SetButton(BoardPointer::kLeft, false);
       }, {1, 6, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    BoardPointer fresh;
    BOARD_POINTER_PROTOCOL *q = fresh.Protocol();
    c.act(fresh);
    std::vector<INT32> codes;
    // Reads once more than the list is long: two notches up must give 7, 0, 7, 0 and then another
    // 0, while the held third button gives 4 and then 4 again.
    for (size_t i = 0; i < c.codes.size() + 1; ++i) {
      INT32 code = -1;
      ASSERT_EQ(q->GetButtons(q, &code), EFI_SUCCESS);
      codes.push_back(code);
    }
    std::vector<INT32> want = c.codes;
    want.push_back(c.codes.back());  // then it stays
    EXPECT_EQ(codes, want);
  }
}

TEST_F(BoardPointerTest, TheLoopMemberIsCountedAndReservedSlotsAnswerUnsupported) {
  char device[16] = {};
  EXPECT_EQ(p->LoopTick(device), EFI_SUCCESS);
  EXPECT_EQ(p->LoopTick(device), EFI_SUCCESS);
  EXPECT_EQ(pointer.LoopTicks(), 2u);
  using Member = EFI_STATUS(EFIAPI *)(BOARD_POINTER_PROTOCOL *, UINTN, UINTN, UINTN, UINTN);
  for (VOID *slot : {p->Reserved5, p->Reserved7, p->Reserved10[0], p->Reserved10[1], p->Reserved13[0], p->Reserved13[2], p->Reserved17[1]}) {
    ASSERT_NE(slot, nullptr);
    // The slots are plain VOID pointers, so they are cast to a callable type first; the EFIAPI in
    // Member keeps the calling convention right.
    EXPECT_EQ(reinterpret_cast<Member>(slot)(p, 0, 0, 1024, 768), EFI_UNSUPPORTED);
  }
}

// The members that set the device up and down are answered and recorded in
// order; the busy member says the provider tracks nothing.
TEST_F(BoardPointerTest, TheSetUpMembersAreRecorded) {
  EXPECT_EQ(p->SetRange(p, 0, 0, 1024, 768), EFI_SUCCESS);
  EXPECT_EQ(p->SetPointerMode(p, 3), EFI_SUCCESS);
  EXPECT_EQ(p->SetInputMode(p, 2), EFI_SUCCESS);
  EXPECT_EQ(p->Refresh(p), EFI_SUCCESS);
  EXPECT_EQ(p->Suspend(p), EFI_SUCCESS);
  EXPECT_EQ(p->Hide(p), EFI_SUCCESS);
  EXPECT_EQ(p->Resume(p), EFI_SUCCESS);
  EXPECT_EQ(p->Release(p), EFI_SUCCESS);
  EXPECT_FALSE(p->IsBusy(p));
  // Nine members were called but seven entries are expected: Refresh and IsBusy leave no record.
  EXPECT_EQ(pointer.Calls(), (std::vector<std::string>{"range 0 0 1024 768", "pointer-mode 3", "input-mode 2", "suspend", "hide",
                                                       "resume", "release"}));
}

}  // namespace
