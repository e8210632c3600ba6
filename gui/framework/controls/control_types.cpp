// One row per control class, kept in type id order.
#include "gui/framework/controls/control_types.h"

#include "gui/framework/containers/flow_container.h"
#include "gui/framework/containers/horizontal_list.h"
#include "gui/framework/containers/page_container.h"
#include "gui/framework/containers/reorder_grid.h"
#include "gui/framework/containers/reorder_list.h"
#include "gui/framework/containers/slide_out.h"
#include "gui/framework/containers/sliding_page.h"
#include "gui/framework/containers/tree_node.h"
#include "gui/framework/containers/vertical_list.h"
#include "gui/framework/controls/animated_image_control.h"
#include "gui/framework/controls/button.h"
#include "gui/framework/controls/clock_control.h"
#include "gui/framework/controls/combo_box.h"
#include "gui/framework/controls/cross_fade_image_control.h"
#include "gui/framework/controls/date_time_picker.h"
#include "gui/framework/controls/dial_gauge.h"
#include "gui/framework/controls/fan_curve_chart.h"
#include "gui/framework/controls/image_button_control.h"
#include "gui/framework/controls/image_control.h"
#include "gui/framework/controls/input_box.h"
#include "gui/framework/controls/link_row.h"
#include "gui/framework/controls/option_list.h"
#include "gui/framework/controls/progress_bar_control.h"
#include "gui/framework/controls/separator.h"
#include "gui/framework/controls/switch_control.h"
#include "gui/framework/controls/text_editor.h"
#include "gui/framework/controls/text_control.h"

namespace {

const CONTROL_CLASS ControlTypes[] = {
    {LAYOUT_TEXT, ConstructControl<CTextControl>},
    {LAYOUT_BUTTON, ConstructControl<CButtonControl>},
    {LAYOUT_SWITCH, ConstructControl<CSwitchControl>},
    {LAYOUT_OPTION_LIST, ConstructControl<COptionListControl>},
    {LAYOUT_IMAGE, ConstructControl<CImageControl>},
    {LAYOUT_INPUT_BOX, ConstructControl<CInputBoxControl>},
    {LAYOUT_COMBO_BOX, ConstructControl<CComboBoxControl>},
    {LAYOUT_DATE_PICKER, ConstructControl<CDatePickerControl>},
    {LAYOUT_TIME_PICKER, ConstructControl<CTimePickerControl>},
    {LAYOUT_TEXT_EDITOR, ConstructControl<CTextEditorControl>},
    {LAYOUT_SLIDER, ConstructControl<CSliderControl>},
    {LAYOUT_PROGRESS_BAR, ConstructControl<CProgressBarControl>},
    {LAYOUT_CLOCK, ConstructControl<CClockControl>},
    {LAYOUT_SEPARATOR, ConstructControl<CSeparatorControl>},
    {LAYOUT_ANIMATED_IMAGE, ConstructControl<CAnimatedImageControl>},
    {LAYOUT_CROSS_FADE_IMAGE, ConstructControl<CCrossFadeImageControl>},
    {LAYOUT_IMAGE_BUTTON, ConstructControl<CImageButtonControl>},
    {LAYOUT_LINK_ROW, ConstructControl<CLinkRowControl>},
    {LAYOUT_PAGE_CONTAINER, ConstructControl<CPageContainer>},
    {LAYOUT_VERTICAL_LIST, ConstructControl<CVerticalListContainer>},
    {LAYOUT_HORIZONTAL_LIST, ConstructControl<CHorizontalListContainer>},
    {LAYOUT_FLOW_CONTAINER, ConstructControl<CFlowContainer>},
    {LAYOUT_SLIDE_OUT, ConstructControl<CSlideOutContainer>},
    {LAYOUT_REORDER_GRID, ConstructControl<CReorderGridContainer>},
    {LAYOUT_REORDER_LIST, ConstructControl<CReorderListContainer>},
    {LAYOUT_TREE_NODE, ConstructControl<CTreeNodeContainer>},
    {LAYOUT_FAN_CURVE_CHART, ConstructControl<CFanCurveChart>},
    {LAYOUT_SLIDING_PAGE, ConstructControl<CSlidingPageContainer>},
    {LAYOUT_SETUP_PAGE_CONTAINER, ConstructControl<CZorvSetupPageContainer>},
};

}  // namespace

const CONTROL_CLASS *FindControlType(UINT32 TypeId) {
  for (const CONTROL_CLASS &Row : ControlTypes) {
    if (Row.TypeId == TypeId) return &Row;
  }
  return nullptr;
}
