// Controls that their own item callback takes out of the tree: the page
// engine does that when an activation rebuilds the page (the focus lists
// are cleared and the old widgets go). The control must not be touched
// after it is gone; the event that removed it still reaches the callback
// once. Run under the sanitizers these cases catch any use of the freed
// control.
#include <functional>
#include <string>

#include "gui/framework/controls/button.h"
#include "gui/framework/controls/combo_box.h"
#include "gui/framework/controls/control_types.h"
#include "gui/framework/controls/date_time_picker.h"
#include "gui/framework/controls/link_row.h"
#include "gui/framework/pointer_dispatcher.h"
#include "tests/gui_controls/option_fixture.h"

namespace {

using namespace optiontest;

// The widget that the callback removes at the given event, as a page
// rebuild does.
struct Removal {
  CWidget *victim = nullptr;
  UINT32 event = 0;
};
Removal gRemoval;

VOID RemoveOnEvent(UINT64 Cookie, UINT32 *Event, VOID *Argument) {
  RecordItem(Cookie, Event, Argument);
  if (gRemoval.victim == nullptr || *Event != gRemoval.event) return;
  CWidget *victim = gRemoval.victim;
  gRemoval.victim = nullptr;
  GetInputManager()->ClearFocusLists();
  if (victim->GetParent() != nullptr) victim->GetParent()->RemoveChild(victim);
}

class LifetimeTest : public OptionTest {
 protected:
  void SetUp() override {
    ScreenScaleFactors[0] = ScreenScaleFactors[1] = 1.0f;
    desktop_ = Scene();
    gRemoval = {};
  }
  void TearDown() override {
    gRemoval = {};
    LastFocusedWidget = nullptr;
    OptionTest::TearDown();
  }
  // The control at (100, 100), 300 x 40, in the focus lists and focused;
  // its callback removes it at Event.
  void Arm(CControl *control, UINT32 event) {
    Place(control, 100, 100, 300, 40);
    control->SetActionCookie(0x1234);
    control->SetItemCallback(RemoveOnEvent);
    gRemoval = {control->GetWidget(), event};
  }
  void Key(UINT32 action) {
    GetPointerDispatcher()->Focus->OnKeyAction(action);
    RunDeferredCalls(GetDeferredCallList());
  }
  // Every child of the desktop but the cursor's and balloon's.
  bool OnDesktop(CWidget *w) {
    for (CWidget *c = desktop_->GetFirstChild(); c != nullptr; c = c->GetNextSibling())
      if (c == w) return true;
    return false;
  }

  CWidget *desktop_ = nullptr;
};

TEST_F(LifetimeTest, AControlRemovedByItsOwnCallbackIsNotTouchedAgain) {
  struct Case {
    const char *name;
    // Builds the control on the desktop and arms it; returns its widget.
    std::function<CWidget *()> make;
    std::function<void()> input;
    Events events;
  };
  const Case cases[] = {
      {"a button's Enter",
       [&] {
         CButtonControl *b = new CButtonControl(desktop_);
         b->Release();
         Arm(b, BUTTON_EVENT_ACTIVATED);
         Focus(b);
         return b->GetWidget();
       },
       [&] { PressKey(0, u'\r'); },
       {"9", "27:0"}},
      {"a button's click",
       [&] {
         CButtonControl *b = new CButtonControl(desktop_);
         b->Release();
         Arm(b, BUTTON_EVENT_ACTIVATED);
         return b->GetWidget();
       },
       [&] { ClickAt(150, 120); },
       {"9"}},
      {"a button that activates on gaining the focus",
       [&] {
         CButtonControl *b = new CButtonControl(desktop_);
         b->Release();
         Props p;
         p.Byte(392, 1);
         b->ApplyProperties(p.Head());
         Arm(b, BUTTON_EVENT_ACTIVATED);
         GetInputManager()->AddFocusableToLists(b->GetWidget(), TRUE);
         return b->GetWidget();
       },
       [&] { GetInputManager()->SetFocusInLists(gRemoval.victim); },
       {"9", "27:0"}},
      {"a closed combo box's '+'",
       [&] {
         CComboBoxControl *c = new CComboBoxControl(desktop_);
         c->Release();
         Props p;
         p.Set(513, 30).Set(512, 30);
         Bind(c, Vector({u"Enabled", u"Disabled", u"Auto"}), 0, p.Head());
         Arm(c, OPTION_EVENT_CHOSEN);
         Focus(c);
         return c->GetWidget();
       },
       [&] { Key(KEY_ACTION_PLUS); },
       {std::to_string(OPTION_EVENT_CHOSEN) + ":1"}},
      {"a closed combo box's '-'",
       [&] {
         CComboBoxControl *c = new CComboBoxControl(desktop_);
         c->Release();
         Props p;
         p.Set(513, 30).Set(512, 30);
         Bind(c, Vector({u"Enabled", u"Disabled", u"Auto"}), 1, p.Head());
         Arm(c, OPTION_EVENT_CHOSEN);
         Focus(c);
         return c->GetWidget();
       },
       [&] { Key(KEY_ACTION_MINUS); },
       {std::to_string(OPTION_EVENT_CHOSEN) + ":0"}},
      {"a link row's activation",
       [&] {
         CLinkRowControl *r = new CLinkRowControl(desktop_);
         r->Release();
         Arm(r, LINK_EVENT_ACTIVATE);
         Focus(r);
         return r->GetWidget();
       },
       [&] { static_cast<CLinkRowControl *>(gRemoval.victim->GetOwner())->Activate(); },
       {std::to_string(LINK_EVENT_ACTIVATE) + ":3"}},
      {"a link row's third button",
       [&] {
         CLinkRowControl *r = new CLinkRowControl(desktop_);
         r->Release();
         Arm(r, LINK_EVENT_ACTIVATE);
         return r->GetWidget();
       },
       [&] { ClickAt(150, 120, host::BoardPointer::kThird); },
       {std::to_string(LINK_EVENT_ACTIVATE) + ":3"}},
  };
  for (const Case &c : cases) {
    ItemLog().clear();
    MoveTo(10, 10);
    CWidget *w = c.make();
    ASSERT_TRUE(OnDesktop(w)) << c.name;
    ItemLog().clear();
    c.input();
    EXPECT_EQ(gRemoval.victim, nullptr) << c.name << ": the callback ran";
    EXPECT_FALSE(OnDesktop(w)) << c.name;
    EXPECT_EQ(ItemLog(), c.events) << c.name;
    EXPECT_EQ(GetPointerDispatcher()->Focus->GetFocused(), nullptr) << c.name;
  }
}

TEST_F(LifetimeTest, APickerRemovedByItsValueReportClosesAndIsNotTouchedAgain) {
  for (UINT32 layout : {(UINT32)LAYOUT_DATE_PICKER, (UINT32)LAYOUT_TIME_PICKER}) {
    const CONTROL_CLASS *type = FindControlType(layout);
    ASSERT_NE(type, nullptr);
    auto *picker = static_cast<CDateTimePickerControl *>(type->Construct(desktop_));
    picker->Release();
    Arm(picker, PICKER_EVENT_VALUE);
    EFI_TIME *record = static_cast<EFI_TIME *>(HeapAllocZero(sizeof(EFI_TIME)));
    record->Year = 2024, record->Month = 3, record->Day = 7;
    picker->SetValueStyle((INT32)picker->Kind.ValueStyle);
    picker->SetBoundData(record, sizeof(EFI_TIME));
    Focus(picker);
    CWidget *w = picker->GetWidget();
    ItemLog().clear();
    Key(KEY_ACTION_ENTER);  // opens
    Key(KEY_ACTION_ENTER);  // sets: the report removes the picker
    EXPECT_EQ(gRemoval.victim, nullptr) << layout;
    EXPECT_FALSE(OnDesktop(w)) << layout;
    ASSERT_GE(ItemLog().size(), 2u) << layout;
    EXPECT_EQ(ItemLog()[1].rfind(std::to_string(PICKER_EVENT_VALUE), 0), 0u) << layout;
  }
}

}  // namespace
