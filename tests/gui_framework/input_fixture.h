// The framework's board with its input devices: a keyboard with Simple Text
// Input Ex on the console-input handle (and the key-code protocol there when
// asked), the board pointer, the pointer dispatcher over a desktop, and
// probe widgets that log the events they receive.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "framework_fixture.h"
#include "gui/framework/pointer_dispatcher.h"
#include "platform/console/text_input.h"
#include "platform/devices/board_pointer/board_pointer.h"
#include "platform/devices/key_code/key_code.h"
#include "post/services/post_keys.h"

namespace fwtest {

// Events, one string each: "press Name x,y", "key Name action", ...
using EventLog = std::vector<std::string>;

class EventProbe : public CElement {
 public:
  EventProbe(EventLog *Log, std::string Name, BOOLEAN HandlesKeys = FALSE) : log_(Log), name_(std::move(Name)), keys_(HandlesKeys) {}
  void Add(const char *what, INT32 x, INT32 y) { log_->push_back(std::string(what) + " " + name_ + " " + std::to_string(x) + "," + std::to_string(y)); }
  VOID OnPointerPress(INT32 X, INT32 Y, UINT32, CWidget *) override { Add("press", X, Y); }
  VOID OnPointerRelease(INT32 X, INT32 Y, UINT32, CWidget *) override { Add("release", X, Y); }
  VOID OnClick(INT32 X, INT32 Y, UINT32, CWidget *) override { Add("click", X, Y); }
  VOID OnClickElsewhere(INT32 X, INT32 Y, UINT32, CWidget *) override { Add("elsewhere", X, Y); }
  VOID OnDrag(INT32 X, INT32 Y, UINT32, CWidget *) override { Add("drag", X, Y); }
  VOID OnPointerEnter(INT32 X, INT32 Y, UINT32, CWidget *) override { Add("enter", X, Y); }
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32, CWidget *) override { Add("leave", X, Y); }
  VOID OnFocusGained() override { log_->push_back("gained " + name_); }
  VOID OnFocusLost() override { log_->push_back("lost " + name_); }
  BOOLEAN OnKey(UINT32 Action) override {
    log_->push_back("key " + name_ + " " + std::to_string(Action));
    return keys_;
  }

 private:
  EventLog *log_;
  std::string name_;
  BOOLEAN keys_;
};

// Right-button events reach the widget itself: a widget that logs them.
class RightProbeWidget : public CWidget {
 public:
  RightProbeWidget(CWidget *Parent, EventLog *Log) : CWidget(Parent), log_(Log) {}
  VOID OnRightPress(INT32 X, INT32 Y, UINT32, CWidget *) override { log_->push_back("rpress " + std::to_string(X) + "," + std::to_string(Y)); }
  VOID OnRightRelease(INT32 X, INT32 Y, UINT32, CWidget *) override { log_->push_back("rrelease " + std::to_string(X) + "," + std::to_string(Y)); }

 private:
  EventLog *log_;
};

class InputTest : public FrameworkTest {
 protected:
  InputTest() : keyboard_(platform_.clock()) {}
  void TearDown() override {
    FreePointerDispatcher();
    delete device_;
    FrameworkTest::TearDown();
  }

  // The keyboard on a console-input handle of its own; with_key_code adds
  // the key-code protocol there.
  void AttachKeyboard(bool with_key_code) {
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(keyboard_.Install(platform_.BootServices(), &handle), EFI_SUCCESS);
    platform_.SetConsoleIn(handle, keyboard_.Protocol());
    if (with_key_code) {
      key_code_ = std::make_unique<host::KeyCode>(keyboard_);
      ASSERT_EQ(key_code_->Install(platform_.BootServices(), &handle), EFI_SUCCESS);
    }
  }
  // The desktop as the dispatcher's root and the board pointer as the
  // input manager's pointer device.
  CWidget *BuildScene() {
    CWidget *desktop = BuildScreen();
    EFI_HANDLE handle = nullptr;
    EXPECT_EQ(pointer_.Install(platform_.BootServices(), &handle), EFI_SUCCESS);
    device_ = new CBoardPointerDevice(pointer_.Protocol());
    GetInputManager()->PointerDevice = device_;
    GetPointerDispatcher()->SetRoot(desktop);
    return desktop;
  }
  // A probe widget at (x, y) that takes pointer input.
  CWidget *Probe(CWidget *parent, const char *name, INT32 x, INT32 y, INT32 w, INT32 h, BOOLEAN handles_keys = FALSE) {
    CWidget *widget = new CWidget(parent);
    EventProbe *probe = new EventProbe(&log_, name, handles_keys);
    widget->SetOwner(probe);
    probe->Release();
    widget->SetX(x);
    widget->SetY(y);
    widget->SetWidth(w);
    widget->SetHeight(h);
    widget->SetAcceptsPointer(1);
    return widget;
  }
  // Pointer iterations until the device has nothing new.
  void PollPointerUntilIdle() {
    for (int i = 0; i < 16; ++i) GetInputManager()->PollPointer();
  }
  static UINT32 ActionOf(UINT16 scan, CHAR16 ch) {
    HOOK_KEY_RECORD record = {};
    record.Bytes[0] = (UINT8)scan;
    record.Bytes[1] = (UINT8)(scan >> 8);
    record.Bytes[2] = (UINT8)ch;
    record.Bytes[3] = (UINT8)(ch >> 8);
    return MapKeyToAction(&record);
  }

  host::TextInput keyboard_;
  std::unique_ptr<host::KeyCode> key_code_;
  host::BoardPointer pointer_;
  CBoardPointerDevice *device_ = nullptr;
  EventLog log_;
};

}  // namespace fwtest
