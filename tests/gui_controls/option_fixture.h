// What the option list and combo box tests share: option vectors and
// one-of values in pool memory (the controls own them once bound), the
// binding order of the page engine, the item events a control reports,
// property lists, and the texts and colours its rows show.
#pragma once

#include <deque>
#include <initializer_list>
#include <string>
#include <vector>

#include "gui/framework/controls/option_list.h"
#include "gui/framework/heap.h"
#include "tests/gui_framework/input_fixture.h"

namespace optiontest {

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

// A property list of 32-bit values, linked in the order they were added.
class Props {
 public:
  Props &Set(UINT32 id, UINT32 value) {
    values_.emplace_back(4);
    for (int i = 0; i < 4; ++i) values_.back()[i] = (UINT8)(value >> (8 * i));
    nodes_.push_back({id, PROPERTY_TYPE_DWORD, 4, values_.back().data(), nullptr});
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

inline CHAR16 *PoolText(const std::u16string &text) {
  CHAR16 *copy = static_cast<CHAR16 *>(HeapAllocArray(text.size() + 1, sizeof(CHAR16)));
  for (size_t i = 0; i < text.size(); ++i) copy[i] = text[i];
  return copy;
}

// An option vector as the page engine builds it: every text and the title
// in pool memory of their own.
inline BOUND_OPTIONS *Vector(const std::vector<std::u16string> &texts, const char16_t *title = nullptr) {
  BOUND_OPTIONS *v = static_cast<BOUND_OPTIONS *>(HeapAllocZero(sizeof(BOUND_OPTIONS)));
  v->SubStyle = BOUND_DATA_OPTIONS;
  v->Count = (UINT8)texts.size();
  v->Options = static_cast<BOUND_OPTION *>(HeapAllocArray(texts.size(), sizeof(BOUND_OPTION)));
  for (size_t i = 0; i < texts.size(); ++i) v->Options[i] = {BOUND_DATA_OPTION, 0, BOUND_TEXT, PoolText(texts[i])};
  if (title != nullptr) v->Title = PoolText(title);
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

class OptionTest : public fwtest::InputTest {
 protected:
  OptionTest() {
    ItemLog().clear();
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

  // Shows one frame and lets the pointer device's queued events through.
  void Click(INT32 x, INT32 y) {
    pointer_.MoveTo(x, y);
    pointer_.Click(host::BoardPointer::kLeft);
    PollPointerUntilIdle();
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
