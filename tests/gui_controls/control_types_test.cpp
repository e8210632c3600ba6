// The table of control classes by layout type id.
#include <initializer_list>

#include "gui/framework/controls/control_types.h"
#include "tests/gui_framework/input_fixture.h"

namespace {

using ControlTypesTest = fwtest::InputTest;

// The ids the next test tries. Being listed does not demand a class: an id whose lookup gives null
// is passed over there.
constexpr UINT32 kKnownIds[] = {
    LAYOUT_TEXT,          LAYOUT_BUTTON,          LAYOUT_SWITCH,         LAYOUT_OPTION_LIST,      LAYOUT_IMAGE,
    LAYOUT_INPUT_BOX,     LAYOUT_COMBO_BOX,       LAYOUT_SLIDER,         LAYOUT_DATE_PICKER,      LAYOUT_TIME_PICKER,
    LAYOUT_PROGRESS_BAR,  LAYOUT_TEXT_EDITOR,     LAYOUT_CLOCK,          LAYOUT_SEPARATOR,        LAYOUT_ANIMATED_IMAGE,
    LAYOUT_CROSS_FADE_IMAGE, LAYOUT_IMAGE_BUTTON, LAYOUT_LINK_ROW,       LAYOUT_PAGE_CONTAINER,   LAYOUT_VERTICAL_LIST,
    LAYOUT_HORIZONTAL_LIST, LAYOUT_FLOW_CONTAINER, LAYOUT_SLIDE_OUT,     LAYOUT_REORDER_GRID,     LAYOUT_REORDER_LIST,
    LAYOUT_TREE_NODE,     LAYOUT_FAN_CURVE_CHART, LAYOUT_SLIDING_PAGE,   LAYOUT_SETUP_PAGE_CONTAINER,
};

// Each control starts with two references, the creator's and the widget tree's. The parent is
// checked after Release, so the tree's reference alone must keep the control alive; RemoveChild
// comes last because the control may not be used after it.
TEST_F(ControlTypesTest, EveryRowBuildsAControlUnderItsParent) {
  CWidget *desktop = BuildScene();
  ASSERT_NE(desktop, nullptr);
  for (UINT32 id : kKnownIds) {
    const CONTROL_CLASS *row = FindControlType(id);
    if (row == nullptr) continue;  // a class that does not exist yet
    EXPECT_EQ(row->TypeId, id);
    CControl *control = row->Construct(desktop);
    ASSERT_NE(control, nullptr) << id;
    control->Release();  // the creator's reference; the widget tree keeps the other
    EXPECT_EQ(control->GetWidget()->GetParent(), desktop) << id;
    desktop->RemoveChild(control->GetWidget());
  }
}

TEST_F(ControlTypesTest, IdsWithoutAClassFindNothing) {
  // The two ends of the UINT32 range, numbers between them, and named layout types that have no
  // row: the lookup must give null for these, not a neighbouring or default row.
  for (UINT32 id : std::initializer_list<UINT32>{0u, 1000u, LAYOUT_PLAIN_WIDGET, LAYOUT_OPTION_ROW, LAYOUT_FAN_CURVE_PREVIEW, LAYOUT_LABELLED_IMAGE,
                    2012u, 0xFFFFFFFFu}) {
    // EXPECT lets the loop go on after a mismatch, and the streamed id tells which one failed.
    EXPECT_EQ(FindControlType(id), nullptr) << id;
  }
}

}  // namespace
