// What the control tests share: the board with keyboard, pointer and an
// image-resource protocol whose test images have the id as their width (so
// a widget's image width tells which image it shows), a log of the item
// events a control reports, and property lists built in place.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "engine/engine_globals.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/controls/control.h"
#include "gui/framework/label.h"
#include "platform/devices/image_resource/image_resource.h"
#include "tests/gui_framework/input_fixture.h"

namespace ctltest {

// The item callback's reports: "event" or "event:argument".
inline std::vector<std::string> &ItemLog() {
  static std::vector<std::string> log;
  return log;
}

inline VOID RecordItem(UINT64 Cookie, UINT32 *Event, VOID *Argument) {
  std::string entry = std::to_string(*Event);
  if (Argument != nullptr) entry += ":" + std::to_string(*static_cast<UINT32 *>(Argument));
  ItemLog().push_back(entry);
}

using Events = std::vector<std::string>;

// A property list: numbers are stored as four little-endian bytes, GUIDs as
// their 16 bytes; Head() links the nodes in the order they were added.
class Props {
 public:
  Props &Set(UINT32 id, UINT32 value) {
    values_.emplace_back(4);
    for (int i = 0; i < 4; ++i) values_.back()[i] = (UINT8)(value >> (8 * i));
    nodes_.push_back({id, PROPERTY_TYPE_DWORD, 4, values_.back().data(), nullptr});
    return *this;
  }
  Props &Byte(UINT32 id, UINT8 value) {
    values_.emplace_back(1, value);
    nodes_.push_back({id, PROPERTY_TYPE_BYTE, 1, values_.back().data(), nullptr});
    return *this;
  }
  Props &Guid(UINT32 id, const EFI_GUID &guid) {
    const UINT8 *b = reinterpret_cast<const UINT8 *>(&guid);
    values_.emplace_back(b, b + sizeof(EFI_GUID));
    nodes_.push_back({id, PROPERTY_TYPE_GUID, (UINT16)sizeof(EFI_GUID), values_.back().data(), nullptr});
    return *this;
  }
  LayoutPropertyNode *Head() {
    for (size_t i = 0; i + 1 < nodes_.size(); ++i) nodes_[i].Next = &nodes_[i + 1];
    if (!nodes_.empty()) nodes_.back().Next = nullptr;
    return nodes_.empty() ? nullptr : &nodes_.front();
  }

 private:
  std::deque<std::vector<UINT8>> values_;
  std::deque<LayoutPropertyNode> nodes_;
};

// A new pool copy of a text for SetBoundData (the control owns it then).
inline VOID *PoolText(const char16_t *text) {
  UINTN n = 0;
  while (text[n] != 0) ++n;
  CHAR16 *copy = static_cast<CHAR16 *>(HeapAllocArray(n + 1, sizeof(CHAR16)));
  for (UINTN i = 0; i <= n; ++i) copy[i] = text[i];
  return copy;
}

class ControlTest : public fwtest::InputTest {
 protected:
  ControlTest() {
    EFI_HANDLE handle = nullptr;
    EXPECT_EQ(resources_.Install(platform_.BootServices(), &handle), EFI_SUCCESS);
    gEngineBS = platform_.BootServices();
    ItemLog().clear();
  }
  ~ControlTest() override { gEngineBS = nullptr; }

 public:
  // The keyboard (with the key-code protocol) and the pointer over the
  // desktop; images 1 to 60 of the front end's package, each id pixels wide.
  CWidget *Scene() {
    AttachKeyboard(true);
    for (UINT16 id = 1; id <= 60; ++id)
      resources_.AddImage(FRONT_END_IMAGE_PACKAGE, id, host::MakeBmp32(id, 1, std::vector<uint32_t>(id, 0xFF808080u)));
    return BuildScene();
  }
  // The control's widget placed on the desktop.
  static void Place(CControl *control, INT32 x, INT32 y, INT32 w, INT32 h) {
    CWidget *widget = control->GetWidget();
    widget->SetX(x);
    widget->SetY(y);
    widget->SetWidth(w);
    widget->SetHeight(h);
  }
  // The item callback with a valid cookie.
  static void Bind(CControl *control) {
    control->SetActionCookie(0x1234);
    control->SetItemCallback(RecordItem);
  }
  // Pointer moves and clicks in screen coordinates.
  void MoveTo(INT32 x, INT32 y) {
    pointer_.MoveTo(x, y);
    PollPointerUntilIdle();
  }
  void ClickAt(INT32 x, INT32 y, host::BoardPointer::Button button = host::BoardPointer::kLeft) {
    pointer_.MoveTo(x, y);
    pointer_.Click(button);
    PollPointerUntilIdle();
  }
  void PressKey(UINT16 scan, CHAR16 ch) {
    keyboard_.PushKey(scan, ch);
    GetInputManager()->PollKeyboard();
  }
  void Focus(CControl *control) {
    GetInputManager()->AddFocusableToLists(control->GetWidget(), TRUE);
    GetInputManager()->SetFocusInLists(control->GetWidget());
  }


 protected:
  host::ImageResource resources_;
};

}  // namespace ctltest
