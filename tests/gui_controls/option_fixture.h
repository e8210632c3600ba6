// What the option list and combo box tests add to the controls' fixture:
// option vectors and one-of values in pool memory (the controls own them
// once bound), the binding order of the page engine and the text a label
// shows.
#pragma once

#include <string>
#include <vector>

#include "gfx/port/heap.h"
#include "gui/framework/controls/option_list.h"
#include "tests/gui_controls/control_fixture.h"

namespace optiontest {

using ctltest::Events;
using ctltest::ItemLog;
using ctltest::Props;
using ctltest::RecordItem;

// An option vector as the page engine builds it: every text and the title
// in pool memory of their own.
inline BOUND_OPTIONS *Vector(const std::vector<std::u16string> &texts, const char16_t *title = nullptr) {
  BOUND_OPTIONS *v = static_cast<BOUND_OPTIONS *>(HeapAllocZero(sizeof(BOUND_OPTIONS)));
  v->SubStyle = BOUND_DATA_OPTIONS;
  v->Count = (UINT8)texts.size();
  v->Options = static_cast<BOUND_OPTION *>(HeapAllocArray(texts.size(), sizeof(BOUND_OPTION)));
  for (size_t i = 0; i < texts.size(); ++i) v->Options[i] = {BOUND_DATA_OPTION, 0, BOUND_TEXT, static_cast<CHAR16 *>(ctltest::PoolText(texts[i].c_str()))};
  if (title != nullptr) v->Title = static_cast<CHAR16 *>(ctltest::PoolText(title));
  return v;
}

inline std::vector<std::u16string> Numbered(int count) {
  std::vector<std::u16string> texts;
  for (int i = 0; i < count; ++i) {
    std::string s = "Option " + std::to_string(i);
    texts.emplace_back(s.begin(), s.end());
  }
  return texts;
}

// A one-of value: the option's 16-bit index.
inline VOID *Index(UINT16 value) {
  UINT16 *v = static_cast<UINT16 *>(HeapAllocZero(8));
  *v = value;
  return v;
}

inline std::u16string LabelText(const CLabel *label) {
  if (label == nullptr || label->Text == nullptr) return u"";
  return std::u16string(label->Text);
}

class OptionTest : public ctltest::ControlTest {
 protected:
  OptionTest() {
    DialogModal = 0;
    OptionPopupChoice = 0;
    OptionPopupChosen = 0;
  }

  // The page engine's order: cookie, properties, callback, sub-style and
  // vector, value style and value, interactive, state.
  void Bind(CControl *control, BOUND_OPTIONS *vector, UINT16 index, LayoutPropertyNode *properties = nullptr, bool interactive = true) {
    control->SetActionCookie(0x1234);
    control->ApplyProperties(properties);
    control->SetItemCallback(RecordItem);
    control->SetSubStyle(BOUND_DATA_OPTIONS);
    control->SetBoundValue(vector);
    control->SetValueStyle(BOUND_OPTION_TEXT);
    control->SetBoundData(Index(index), 2);
    control->SetControlInteractive(interactive);
    control->SetControlState(CONTROL_NORMAL);
  }

  // Lets the move animations run out.
  void Settle() {
    for (int i = 0; i < 40; ++i) {
      AdvanceMs(20);
      RunFrame();
    }
  }
};

}  // namespace optiontest
