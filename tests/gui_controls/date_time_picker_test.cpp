// The date and time pickers: the closed text, opening and closing with their
// reports, the column keys, the steps at each column's ends, what Set and
// Cancel report, the pointer on the arrows and elsewhere, and records that
// hold fields out of range or are too short.
#include <string>
#include <vector>

#include "gui/framework/controls/control_types.h"
#include "gui/framework/controls/date_time_picker.h"
#include "gui/framework/pointer_dispatcher.h"
#include "support/base_lib.h"
#include "tests/gui_controls/control_fixture.h"

namespace {

using ctltest::ControlTest;
using ctltest::Events;
using ctltest::Props;

struct Fields {
  UINT16 year;
  UINT8 month, day, hour, minute, second;
};

// The reports: "event", "event:value" for 32-bit values, and
// "9:YYYY-MM-DD hh:mm:ss" for a record.
std::vector<std::string> &Log() {
  static std::vector<std::string> log;
  return log;
}

VOID RecordPicker(UINT64 Cookie, UINT32 *Event, VOID *Argument) {
  std::string entry = std::to_string(*Event);
  if (Argument != nullptr && *Event == PICKER_EVENT_VALUE) {
    const EFI_TIME *t = static_cast<const EFI_TIME *>(Argument);
    char text[40];
    snprintf(text, sizeof text, ":%04u-%02u-%02u %02u:%02u:%02u", t->Year, t->Month, t->Day, t->Hour, t->Minute, t->Second);
    entry += text;
  } else if (Argument != nullptr) {
    entry += ":" + std::to_string(*static_cast<UINT32 *>(Argument));
  }
  Log().push_back(entry);
}

std::u16string TextOf(const CLabel *label) { return label != nullptr && label->Text != nullptr ? label->Text : u""; }

class PickerTest : public ControlTest {
 protected:
  void SetUp() override {
    ScreenScaleFactors[0] = ScreenScaleFactors[1] = 1.0f;
    desktop_ = Scene();
    Log().clear();
  }
  void TearDown() override {
    LastFocusedWidget = nullptr;
    ControlTest::TearDown();
  }

  // A picker of the layout type at (100, 100), 300 wide, in the focus lists,
  // with the page's text colours, fitting its height; its buttons and values
  // are 100 x 20 so that the popup forms rows of three: arrows, values,
  // arrows, then the commands.
  CDateTimePickerControl *Make(UINT32 layout, const Fields &f, UINT32 length = sizeof(EFI_TIME)) {
    const CONTROL_CLASS *type = FindControlType(layout);
    EXPECT_NE(type, nullptr);
    auto *picker = static_cast<CDateTimePickerControl *>(type->Construct(desktop_));
    picker->Release();
    Place(picker, 100, 100, 300, 25);
    for (UINT32 c = 0; c < PICKER_COLUMNS; ++c) {
      for (CButtonControl *b : {picker->UpButtons[c], picker->DownButtons[c], picker->SetButton, picker->CancelButton}) {
        b->GetWidget()->SetWidth(100);
        b->GetWidget()->SetHeight(20);
      }
    }
    Props props;
    props.Set(305, 0xFFFFFFFF).Set(314, 0xFF1CECFE).Set(310, 14).Set(527, 100).Set(528, 20).Byte(330, 1);
    picker->ApplyProperties(props.Head());
    props_.push_back(std::move(props));
    picker->SetActionCookie(0x1234);
    picker->SetItemCallback(RecordPicker);
    picker->SetValueStyle((INT32)picker->Kind.ValueStyle);
    picker->SetBoundData(NewRecord(f, length), length);
    GetInputManager()->AddFocusableToLists(picker->GetWidget(), TRUE);
    GetInputManager()->SetFocusInLists(picker->GetWidget());
    return picker;
  }
  static VOID *NewRecord(const Fields &f, UINT32 length) {
    EFI_TIME t = {};
    t.Year = f.year, t.Month = f.month, t.Day = f.day, t.Hour = f.hour, t.Minute = f.minute, t.Second = f.second;
    t.Nanosecond = 0x11223344;
    UINT8 *copy = static_cast<UINT8 *>(HeapAllocZero(length));
    CopyBytes(copy, &t, length < sizeof t ? length : sizeof t);
    return copy;
  }
  static EFI_TIME *RecordOf(CDateTimePickerControl *p) { return static_cast<EFI_TIME *>(p->ValueData); }
  // A key through the focus lists, as the main loop hands it on.
  BOOLEAN Key(UINT32 action) {
    CWidget *focused = Focused();
    if (focused == nullptr) return FALSE;
    GetPointerDispatcher()->Focus->OnKeyAction(action);
    RunDeferredCalls(GetDeferredCallList());  // as the main loop does after a key
    return TRUE;
  }
  CWidget *Focused() { return GetPointerDispatcher()->Focus->GetFocused(); }
  static std::u16string Column(CDateTimePickerControl *p, UINT32 c) { return TextOf(p->Values[c]); }
  static void ClickCentre(ControlTest *t, CWidget *w) {
    static_cast<PickerTest *>(t)->ClickAt(w->GetScreenX() + w->GetWidth() / 2, w->GetScreenY() + w->GetHeight() / 2);
  }

  // The picker leaves the focus lists and the screen.
  void Drop(CControl *p) {
    GetInputManager()->ClearFocusLists();
    desktop_->RemoveChild(p->GetWidget());
  }

  CWidget *desktop_ = nullptr;
  std::vector<Props> props_;
};

TEST_F(PickerTest, ClosedPickersShowTheirRecordAsOneLine) {
  CDateTimePickerControl *date = Make(LAYOUT_DATE_PICKER, {2024, 3, 7, 9, 5, 3});
  CDateTimePickerControl *time = Make(LAYOUT_TIME_PICKER, {2024, 3, 7, 9, 5, 3});
  EXPECT_EQ(TextOf(date->Display), u"03/07/2024");
  EXPECT_EQ(TextOf(time->Display), u"09:05:03");
  for (CDateTimePickerControl *p : {date, time}) {
    EXPECT_FALSE(p->Open);
    EXPECT_TRUE(p->DisplayWidget()->IsVisible());
    EXPECT_FALSE(p->Popup->IsVisible());
    // The view is as high as its one line of text.
    EXPECT_EQ(p->GetWidget()->GetHeight(), p->DisplayWidget()->GetHeight());
    EXPECT_GT(p->GetWidget()->GetHeight(), 0);
  }
  // The display colours the two classes start with.
  CDatePickerControl fresh_date(desktop_);
  CTimePickerControl fresh_time(desktop_);
  EXPECT_EQ(fresh_date.DisplayWidget()->GetForegroundColor(), 0xFFFFFFFFu);
  EXPECT_EQ(fresh_time.DisplayWidget()->GetForegroundColor(), 0xFF404040u);
  desktop_->RemoveChild(fresh_date.GetWidget());
  desktop_->RemoveChild(fresh_time.GetWidget());
}

TEST_F(PickerTest, EnterOpensTheColumnsAtTheRecordsValues) {
  struct Case {
    UINT32 layout;
    std::u16string columns[3];
  };
  const Case cases[] = {
      {LAYOUT_DATE_PICKER, {u" 07 ", u" 03 ", u"2024"}},
      {LAYOUT_TIME_PICKER, {u" 09 ", u" 05 ", u"03"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.layout);
    Log().clear();
    CDateTimePickerControl *p = Make(c.layout, {2024, 3, 7, 9, 5, 3});
    ASSERT_TRUE(Key(KEY_ACTION_ENTER));
    EXPECT_TRUE(p->Open);
    EXPECT_EQ(Log(), (std::vector<std::string>{"23:3001"}));
    EXPECT_FALSE(p->DisplayWidget()->IsVisible());
    EXPECT_TRUE(p->Popup->IsVisible());
    for (UINT32 i = 0; i < 3; ++i) {
      EXPECT_EQ(Column(p, i), c.columns[i]) << i;
      EXPECT_TRUE(p->ValueWidget(i)->IsVisible());
      EXPECT_EQ(p->UpButtons[i]->State, CONTROL_NORMAL);
    }
    EXPECT_EQ(TextOf(p->SetButton->Label), u"Set");
    EXPECT_EQ(TextOf(p->CancelButton->Label), u"Cancel");
    EXPECT_EQ(p->SetButton->LabelWidget()->GetX(), 30);
    EXPECT_EQ(p->CancelButton->LabelWidget()->GetX(), 15);
    // Column 1 is marked and has the focus; the arrows form rows of three.
    EXPECT_EQ(Focused(), p->ValueWidget(0));
    EXPECT_TRUE(p->ValueWidget(0)->GetShadow());
    EXPECT_EQ(p->ValueWidget(0)->GetForegroundColor(), 0xFF1CECFEu);
    EXPECT_FALSE(p->ValueWidget(1)->GetShadow());
    EXPECT_EQ(p->ValueWidget(1)->GetForegroundColor(), 0xFFFFFFFFu);
    EXPECT_EQ(p->UpButtons[2]->GetWidget()->GetX(), 200);
    EXPECT_EQ(p->ValueWidget(0)->GetY(), 20);
    EXPECT_EQ(p->DownButtons[1]->GetWidget()->GetY(), 40);
    EXPECT_EQ(p->GetWidget()->GetHeight(), p->Popup->GetHeight());
    ASSERT_TRUE(Key(KEY_ACTION_ESCAPE));
    Drop(p);
  }
}

TEST_F(PickerTest, EnterOnADisabledOrHiddenPickerOpensNothing) {
  for (INT32 state : {CONTROL_DISABLED, CONTROL_HIDDEN}) {
    CDateTimePickerControl *p = Make(LAYOUT_DATE_PICKER, {2024, 3, 7, 0, 0, 0});
    p->SetControlState(state);
    EXPECT_FALSE(p->OnKey(KEY_ACTION_ENTER)) << state;
    EXPECT_FALSE(p->Open);
    EXPECT_FALSE(p->Popup->IsVisible());
    EXPECT_TRUE(Log().empty());
    Drop(p);
  }
  // Closed, Esc is not the picker's.
  CDateTimePickerControl *p = Make(LAYOUT_TIME_PICKER, {2024, 3, 7, 0, 0, 0});
  EXPECT_FALSE(p->OnKey(KEY_ACTION_ESCAPE));
}

TEST_F(PickerTest, LeftAndRightChooseTheColumnRound) {
  CDateTimePickerControl *p = Make(LAYOUT_DATE_PICKER, {2024, 3, 7, 0, 0, 0});
  ASSERT_TRUE(Key(KEY_ACTION_ENTER));
  struct Step {
    UINT32 action;
    UINT32 column;
  };
  const Step steps[] = {
      {KEY_ACTION_LEFT, 2}, {KEY_ACTION_LEFT, 1}, {KEY_ACTION_LEFT, 0},
      {KEY_ACTION_RIGHT, 1}, {KEY_ACTION_RIGHT, 2}, {KEY_ACTION_RIGHT, 0},
  };
  for (const Step &s : steps) {
    ASSERT_TRUE(Key(s.action));
    EXPECT_EQ(Focused(), p->ValueWidget(s.column)) << s.action << " " << s.column;
    for (UINT32 c = 0; c < 3; ++c) {
      EXPECT_EQ(p->ValueWidget(c)->GetShadow() != 0, c == s.column) << c;
      EXPECT_EQ(p->ValueWidget(c)->GetForegroundColor(), c == s.column ? 0xFF1CECFEu : 0xFFFFFFFFu) << c;
    }
  }
  // Up and Down step the focused column; the others stay.
  ASSERT_TRUE(Key(KEY_ACTION_RIGHT));
  ASSERT_TRUE(Key(KEY_ACTION_UP));
  EXPECT_EQ(Column(p, 0), u" 07 ");
  EXPECT_EQ(Column(p, 1), u" 04 ");
  EXPECT_EQ(Column(p, 2), u"2024");
  EXPECT_TRUE(Log().size() == 1);  // only the opening
}

struct StepCase {
  UINT32 layout;
  Fields record;
  UINT32 column;
  std::vector<bool> ups;  // the steps, true up
  std::u16string shown;
};

TEST_F(PickerTest, UpAndDownWrapAtEachColumnsEnds) {
  const StepCase cases[] = {
      // Days follow the month and the year.
      {LAYOUT_DATE_PICKER, {2024, 1, 31}, 0, {true}, u" 01 "},
      {LAYOUT_DATE_PICKER, {2024, 3, 1}, 0, {false}, u" 31 "},
      {LAYOUT_DATE_PICKER, {2024, 4, 1}, 0, {false}, u" 30 "},
      {LAYOUT_DATE_PICKER, {2023, 2, 28}, 0, {true}, u" 01 "},
      {LAYOUT_DATE_PICKER, {2024, 2, 28}, 0, {true}, u" 29 "},
      {LAYOUT_DATE_PICKER, {2024, 2, 29}, 0, {true}, u" 01 "},
      {LAYOUT_DATE_PICKER, {2000, 2, 1}, 0, {false}, u" 29 "},
      {LAYOUT_DATE_PICKER, {2100, 2, 1}, 0, {false}, u" 28 "},
      {LAYOUT_DATE_PICKER, {2024, 5, 15}, 0, {true, true, false}, u" 16 "},
      // Months and years.
      {LAYOUT_DATE_PICKER, {2024, 12, 1}, 1, {true}, u" 01 "},
      {LAYOUT_DATE_PICKER, {2024, 1, 1}, 1, {false}, u" 12 "},
      {LAYOUT_DATE_PICKER, {2100, 1, 1}, 2, {true}, u"1990"},
      {LAYOUT_DATE_PICKER, {1990, 1, 1}, 2, {false}, u"2100"},
      {LAYOUT_DATE_PICKER, {2050, 1, 1}, 2, {true}, u"2051"},
      // A year the record holds outside the range steps by one.
      {LAYOUT_DATE_PICKER, {2200, 1, 1}, 2, {true}, u"2201"},
      {LAYOUT_DATE_PICKER, {1980, 1, 1}, 2, {false}, u"1979"},
      // Time columns.
      {LAYOUT_TIME_PICKER, {2024, 1, 1, 23, 59, 59}, 0, {true}, u" 00 "},
      {LAYOUT_TIME_PICKER, {2024, 1, 1, 23, 59, 59}, 1, {true}, u" 00 "},
      {LAYOUT_TIME_PICKER, {2024, 1, 1, 23, 59, 59}, 2, {true}, u"00"},
      {LAYOUT_TIME_PICKER, {2024, 1, 1, 0, 0, 0}, 0, {false}, u" 23 "},
      {LAYOUT_TIME_PICKER, {2024, 1, 1, 0, 0, 0}, 1, {false}, u" 59 "},
      {LAYOUT_TIME_PICKER, {2024, 1, 1, 0, 0, 0}, 2, {false}, u"59"},
      {LAYOUT_TIME_PICKER, {2024, 1, 1, 12, 30, 30}, 2, {false, false}, u"28"},
  };
  for (const StepCase &c : cases) {
    SCOPED_TRACE(testing::Message() << c.layout << " " << c.record.year << "-" << (int)c.record.month << "-" << (int)c.record.day
                                    << " column " << c.column);
    CDateTimePickerControl *p = Make(c.layout, c.record);
    ASSERT_TRUE(Key(KEY_ACTION_ENTER));
    for (UINT32 i = 0; i < c.column; ++i) ASSERT_TRUE(Key(KEY_ACTION_RIGHT));
    for (bool up : c.ups) ASSERT_TRUE(Key(up ? KEY_ACTION_UP : KEY_ACTION_DOWN));
    EXPECT_EQ(Column(p, c.column), c.shown);
    ASSERT_TRUE(Key(KEY_ACTION_ESCAPE));
    Drop(p);
  }
}

TEST_F(PickerTest, TheDayIsNotCorrectedWhenTheMonthChanges) {
  // 31 March, month up: 31 April stays; day up starts again at 1, day down
  // gives 30.
  for (bool up : {true, false}) {
    CDateTimePickerControl *p = Make(LAYOUT_DATE_PICKER, {2024, 3, 31});
    ASSERT_TRUE(Key(KEY_ACTION_ENTER));
    ASSERT_TRUE(Key(KEY_ACTION_RIGHT));
    ASSERT_TRUE(Key(KEY_ACTION_UP));
    EXPECT_EQ(Column(p, 1), u" 04 ");
    EXPECT_EQ(Column(p, 0), u" 31 ");
    ASSERT_TRUE(Key(KEY_ACTION_LEFT));
    ASSERT_TRUE(Key(up ? KEY_ACTION_UP : KEY_ACTION_DOWN));
    EXPECT_EQ(Column(p, 0), up ? u" 01 " : u" 30 ");
    ASSERT_TRUE(Key(KEY_ACTION_ESCAPE));
    Drop(p);
  }
}

TEST_F(PickerTest, EnterWritesTheRecordAndReportsIt) {
  struct Case {
    UINT32 layout;
    std::string reported;
  };
  // Each column one step up from 2024-03-07 09:05:03; the other picker's
  // fields stay as they were.
  const Case cases[] = {
      {LAYOUT_DATE_PICKER, "9:2025-04-08 09:05:03"},
      {LAYOUT_TIME_PICKER, "9:2024-03-07 10:06:04"},
  };
  for (const Case &c : cases) {
    Log().clear();
    CDateTimePickerControl *p = Make(c.layout, {2024, 3, 7, 9, 5, 3});
    ASSERT_TRUE(Key(KEY_ACTION_ENTER));
    for (int i = 0; i < 3; ++i) {
      ASSERT_TRUE(Key(KEY_ACTION_UP));
      ASSERT_TRUE(Key(KEY_ACTION_RIGHT));
    }
    ASSERT_TRUE(Key(KEY_ACTION_ENTER));
    EXPECT_EQ(Log(), (std::vector<std::string>{"23:3001", c.reported, "23:3002"}));
    EXPECT_EQ(RecordOf(p)->Nanosecond, 0x11223344u);
    EXPECT_FALSE(p->Open);
    EXPECT_FALSE(p->Popup->IsVisible());
    EXPECT_TRUE(p->DisplayWidget()->IsVisible());
    // The focus is the picker's again and the columns are out of the lists.
    EXPECT_EQ(Focused(), p->GetWidget());
    EXPECT_EQ(GetPointerDispatcher()->Focus->FindEntry(p->ValueWidget(0)), nullptr);
    for (UINT32 i = 0; i < 3; ++i) EXPECT_EQ(p->UpButtons[i]->State, CONTROL_HIDDEN);
    Drop(p);
  }
}

TEST_F(PickerTest, EscAndCancelCloseWithoutAValue) {
  CDateTimePickerControl *p = Make(LAYOUT_DATE_PICKER, {2024, 3, 7});
  ASSERT_TRUE(Key(KEY_ACTION_ENTER));
  ASSERT_TRUE(Key(KEY_ACTION_UP));
  ASSERT_TRUE(Key(KEY_ACTION_ESCAPE));
  EXPECT_EQ(Log(), (std::vector<std::string>{"23:3001", "23:3002"}));
  EXPECT_EQ(RecordOf(p)->Day, 7);
  EXPECT_FALSE(p->Open);
  // "Cancel" reports event 9 without a value, then the close.
  Log().clear();
  ASSERT_TRUE(Key(KEY_ACTION_ENTER));
  ASSERT_TRUE(Key(KEY_ACTION_UP));
  ClickCentre(this, p->CancelButton->GetWidget());
  EXPECT_EQ(Log(), (std::vector<std::string>{"23:3001", "9", "23:3002"}));
  EXPECT_EQ(RecordOf(p)->Day, 7);
  EXPECT_FALSE(p->Open);
  // Event 13 on the commands only closes.
  Log().clear();
  ASSERT_TRUE(Key(KEY_ACTION_ENTER));
  p->ConfirmPicker(PICKER_EVENT_CLOSE);
  EXPECT_EQ(Log(), (std::vector<std::string>{"23:3001", "23:3002"}));
  Log().clear();
  ASSERT_TRUE(Key(KEY_ACTION_ENTER));
  p->CancelPicker(PICKER_EVENT_CLOSE);
  EXPECT_EQ(Log(), (std::vector<std::string>{"23:3001", "23:3002"}));
}

TEST_F(PickerTest, PointerClicksOnTheArrowsStepWithoutClosing) {
  CDateTimePickerControl *p = Make(LAYOUT_DATE_PICKER, {2024, 3, 7});
  ASSERT_TRUE(Key(KEY_ACTION_ENTER));
  ClickCentre(this, p->UpButtons[1]->GetWidget());
  ClickCentre(this, p->UpButtons[1]->GetWidget());
  ClickCentre(this, p->DownButtons[2]->GetWidget());
  ClickCentre(this, p->DownButtons[0]->GetWidget());
  EXPECT_TRUE(p->Open);
  EXPECT_EQ(Column(p, 0), u" 06 ");
  EXPECT_EQ(Column(p, 1), u" 05 ");
  EXPECT_EQ(Column(p, 2), u"2023");
  // A click on a value does nothing either.
  ClickCentre(this, p->ValueWidget(1));
  EXPECT_TRUE(p->Open);
  EXPECT_EQ(Log(), (std::vector<std::string>{"23:3001"}));
  ClickCentre(this, p->SetButton->GetWidget());
  EXPECT_EQ(Log(), (std::vector<std::string>{"23:3001", "9:2023-05-06 00:00:00", "23:3002"}));
  EXPECT_FALSE(p->Open);
}

TEST_F(PickerTest, AClickElsewhereClosesTheOpenPicker) {
  CDateTimePickerControl *p = Make(LAYOUT_TIME_PICKER, {2024, 3, 7, 9, 5, 3});
  CWidget *other = new CWidget(desktop_);
  other->SetX(600);
  other->SetY(600);
  other->SetWidth(50);
  other->SetHeight(50);
  other->SetAcceptsPointer(1);
  // Closed, a click on the picker opens nothing.
  ClickCentre(this, p->GetWidget());
  EXPECT_FALSE(p->Open);
  ASSERT_TRUE(Key(KEY_ACTION_ENTER));
  ClickAt(625, 625);
  EXPECT_FALSE(p->Open);
  EXPECT_EQ(Log(), (std::vector<std::string>{"23:3001", "23:3002"}));
  EXPECT_EQ(RecordOf(p)->Hour, 9);
}

TEST_F(PickerTest, FieldsOutOfRangeAreBroughtIntoTheColumns) {
  struct Case {
    UINT32 layout;
    Fields record;
    std::u16string columns[3];
  };
  const Case cases[] = {
      {LAYOUT_DATE_PICKER, {2024, 13, 0}, {u" 01 ", u" 12 ", u"2024"}},
      {LAYOUT_DATE_PICKER, {2024, 0, 32}, {u" 31 ", u" 01 ", u"2024"}},
      {LAYOUT_DATE_PICKER, {2023, 2, 31}, {u" 28 ", u" 02 ", u"2023"}},
      {LAYOUT_DATE_PICKER, {2024, 255, 255}, {u" 31 ", u" 12 ", u"2024"}},
      {LAYOUT_DATE_PICKER, {65535, 1, 1}, {u" 01 ", u" 01 ", u"65535"}},
      {LAYOUT_TIME_PICKER, {2024, 1, 1, 25, 60, 255}, {u" 23 ", u" 59 ", u"59"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.layout << " " << c.record.year << "-" << (int)c.record.month << "-" << (int)c.record.day);
    Log().clear();
    CDateTimePickerControl *p = Make(c.layout, c.record);
    ASSERT_TRUE(Key(KEY_ACTION_ENTER));
    for (UINT32 i = 0; i < 3; ++i) EXPECT_EQ(Column(p, i), c.columns[i]) << i;
    // Stepping from there stays in the columns' ranges.
    ASSERT_TRUE(Key(KEY_ACTION_UP));
    ASSERT_TRUE(Key(KEY_ACTION_ENTER));
    ASSERT_EQ(Log().size(), 3u);
    Drop(p);
  }
  // A year at the field's end does not step past it.
  CDateTimePickerControl *p = Make(LAYOUT_DATE_PICKER, {65535, 1, 1});
  ASSERT_TRUE(Key(KEY_ACTION_ENTER));
  ASSERT_TRUE(Key(KEY_ACTION_LEFT));
  ASSERT_TRUE(Key(KEY_ACTION_UP));
  ASSERT_TRUE(Key(KEY_ACTION_ENTER));
  EXPECT_EQ(RecordOf(p)->Year, 65535);
}

TEST_F(PickerTest, AShortRecordIsNeitherReadNorWritten) {
  for (UINT32 length : {0u, 4u, 7u, (UINT32)sizeof(EFI_TIME) - 1}) {
    SCOPED_TRACE(length);
    Log().clear();
    CDateTimePickerControl *p = Make(LAYOUT_TIME_PICKER, {2024, 3, 7, 9, 5, 3}, length);
    // Nothing shown from it; the columns start at their first values.
    EXPECT_EQ(TextOf(p->Display), u"");
    EXPECT_EQ(p->GetWidget()->GetHeight(), 0);
    ASSERT_TRUE(Key(KEY_ACTION_ENTER));
    EXPECT_EQ(Column(p, 0), u" 00 ");
    EXPECT_EQ(Column(p, 2), u"00");
    ASSERT_TRUE(Key(KEY_ACTION_UP));
    ASSERT_TRUE(Key(KEY_ACTION_ENTER));
    // Set reports no record, and the short buffer is left as it was.
    EXPECT_EQ(Log(), (std::vector<std::string>{"23:3001", "9", "23:3002"}));
    if (length > 4) {
      EXPECT_EQ(static_cast<UINT8 *>(p->ValueData)[4], 9);
    }
    Drop(p);
  }
}

TEST_F(PickerTest, ImagePropertiesReachEveryButtonOfTheirGroup) {
  CDateTimePickerControl *p = Make(LAYOUT_DATE_PICKER, {2024, 3, 7});
  const EFI_GUID package = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
  Props props;
  props.Set(582, 21).Guid(565, package)  // up arrows, normal: id first, then the GUID
      .Guid(571, package).Set(588, 22)   // down arrows, hover
      .Set(593, 23);                     // "Set", focused: the front end's package
  p->ApplyProperties(props.Head());
  for (UINT32 c = 0; c < 3; ++c) {
    EXPECT_EQ(p->UpButtons[c]->Images[0].Id, 21);
    EXPECT_TRUE(SameGuid(p->UpButtons[c]->Images[0].Package, &package));
    EXPECT_EQ(p->DownButtons[c]->Images[3].Id, 22);
    EXPECT_TRUE(p->DownButtons[c]->HasHoverImage);
  }
  EXPECT_EQ(p->SetButton->Images[1].Id, 23);
  EXPECT_TRUE(SameGuid(p->SetButton->Images[1].Package, &FRONT_END_IMAGE_PACKAGE));
  EXPECT_EQ(p->CancelButton->Images[1].Id, 0);
}

}  // namespace
