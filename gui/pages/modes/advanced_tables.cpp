#include "gui/pages/modes/advanced_tables.h"

#include "gui/framework/bound_value.h"
#include "gui/framework/controls/layout_ids.h"
#include "gui/framework/property_ids.h"
#include "gui/pages/dialogs/confirm_box.h"
#include "gui/pages/engine/engine_rows.h"
#include "gui/pages/dialogs/exit_page.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/page_descriptor.h"
#include "interfaces/board/front_end_pictures.h"

namespace {

// The clocks of the frames open the date and time page (once it is built).
VOID OpenDateTimePage(NodeItem *Item) { (VOID)OpenPage(PAGE_DATE_TIME, Item); }
// The top bar's fan button opens the fan tuning page.
VOID OpenFanTuning(NodeItem *Item) { (VOID)OpenPage(PAGE_FAN_TUNING, Item); }

constexpr UINT32 WHITE = 0xFFFFFFFF;
constexpr UINT32 FOCUS = 0xFF1CECFE;
constexpr UINT32 PAGE_BACKGROUND = 0xFF14202E;
constexpr UINT32 BAR_BACKGROUND = 0xFF0C141E;
constexpr UINT32 SEPARATOR = 0xFF9FA0A0;
constexpr UINT32 CHOICE_BAR = 0xFF1C6E8C;
constexpr UINT32 CHOICE_HOVER = 0xFF3C5570;

}  // namespace

// Key 28716 (the bottom bar's separators) stands three times; no record
// names it as parent.
const PageLayoutRecord AdvancedFrameRecords[ADVANCED_FRAME_RECORDS] = {
    {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, 0, FRAME_KEY_ROOT, FRAME_NODE_ROOT},
    {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, FRAME_KEY_ROOT, FRAME_KEY_BACKGROUND, 30721},
    {nullptr, 16384, 0, LAYOUT_IMAGE, FRAME_KEY_ROOT, 28674, 30722},
    {nullptr, 1, 0, LAYOUT_IMAGE, FRAME_KEY_ROOT, 28675, 30723},
    {nullptr, 4, 0, LAYOUT_IMAGE, FRAME_KEY_ROOT, FRAME_KEY_TITLE, 30724},
    {nullptr, 5, 0, LAYOUT_IMAGE, FRAME_KEY_ROOT, 28677, 30725},
    {nullptr, 4, BOUND_TEXT, LAYOUT_TEXT, FRAME_KEY_ROOT, FRAME_KEY_VERSION, FRAME_NODE_VERSION},
    {nullptr, 0, 0, LAYOUT_SETUP_PAGE_CONTAINER, FRAME_KEY_ROOT, FRAME_KEY_SETUP_PAGE, FRAME_NODE_SETUP_PAGE},
    {nullptr, 0, 0, LAYOUT_HORIZONTAL_LIST, FRAME_KEY_SETUP_PAGE, FRAME_KEY_TABS, FRAME_NODE_TABS},
    {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, FRAME_KEY_SETUP_PAGE, FRAME_KEY_PAGES, FRAME_NODE_PAGES},
    {nullptr, 6, 0, LAYOUT_IMAGE, FRAME_KEY_SETUP_PAGE, FRAME_KEY_HELP_ICON, 30752},
    {nullptr, 0, BOUND_TEXT, LAYOUT_TEXT, FRAME_KEY_SETUP_PAGE, FRAME_KEY_HELP, FRAME_NODE_HELP},
    {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, FRAME_KEY_ROOT, FRAME_KEY_TOP_BAR, FRAME_NODE_TOP_BAR},
    {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, FRAME_KEY_TOP_BAR, 28680, 30728},
    {OpenDateTimePage, 0, 0, LAYOUT_CLOCK, 28680, 28681, 30729},
    {nullptr, 768, 0, LAYOUT_IMAGE, FRAME_KEY_TOP_BAR, 28682, 30730},
    {nullptr, 2563, 0, LAYOUT_IMAGE, FRAME_KEY_TOP_BAR, 28683, 30731},
    {nullptr, 0, 0, LAYOUT_HORIZONTAL_LIST, FRAME_KEY_TOP_BAR, FRAME_KEY_TOP_BUTTONS, 30732},
    {nullptr, 199, BOUND_TEXT, LAYOUT_BUTTON, FRAME_KEY_TOP_BUTTONS, 28690, 30738},
    {nullptr, 200, BOUND_TEXT, LAYOUT_BUTTON, FRAME_KEY_TOP_BUTTONS, 28687, 30735},
    {OpenFanTuning, 204, BOUND_TEXT, LAYOUT_BUTTON, FRAME_KEY_TOP_BUTTONS, 28691, 30739},
    {nullptr, 195, BOUND_TEXT, LAYOUT_BUTTON, FRAME_KEY_TOP_BUTTONS, 28686, 30734},
    {nullptr, 549, BOUND_TEXT, LAYOUT_BUTTON, FRAME_KEY_TOP_BUTTONS, 28694, 30742},
    {nullptr, 0, 0, LAYOUT_FLOW_CONTAINER, FRAME_KEY_ROOT, FRAME_KEY_BOTTOM_BAR, FRAME_NODE_BOTTOM_BAR},
    {OpenEventLogPage, 275, BOUND_TEXT, LAYOUT_BUTTON, FRAME_KEY_BOTTOM_BAR, 28715, 30770},
    {nullptr, 768, 0, LAYOUT_IMAGE, FRAME_KEY_BOTTOM_BAR, 28716, 30771},
    {nullptr, 276, BOUND_TEXT, LAYOUT_BUTTON, FRAME_KEY_BOTTOM_BAR, 28717, 30772},
    {nullptr, 768, 0, LAYOUT_IMAGE, FRAME_KEY_BOTTOM_BAR, 28716, 30771},
    {OnHelpIcon, 203, BOUND_TEXT, LAYOUT_BUTTON, FRAME_KEY_BOTTOM_BAR, 28685, 30733},
    {nullptr, 768, 0, LAYOUT_IMAGE, FRAME_KEY_BOTTOM_BAR, 28716, 30771},
    {nullptr, 529, BOUND_TEXT, LAYOUT_BUTTON, FRAME_KEY_BOTTOM_BAR, 28718, 30773},
    {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, FRAME_KEY_ROOT, FRAME_KEY_HARDWARE_INFO, FRAME_NODE_HARDWARE_INFO},
    {nullptr, 0, 0, LAYOUT_FLOW_CONTAINER, FRAME_KEY_HARDWARE_INFO, 28705, 30755},
    {nullptr, 0, 0, LAYOUT_FLOW_CONTAINER, 28705, 28706, 30756},
    {nullptr, 769, 0, LAYOUT_IMAGE, 28706, 28707, 30757},
    {nullptr, 206, BOUND_TEXT, LAYOUT_TEXT, 28706, 28708, 30758},
};

#define AT(node, x, y, w, h)                                                                                          \
  PROPERTY(node, PROP_X, x), PROPERTY(node, PROP_Y, y), PROPERTY(node, PROP_WIDTH, w), PROPERTY(node, PROP_HEIGHT, h)
#define TEXT_LOOK(node, size)                                                                   \
  PROPERTY(node, PROP_FOREGROUND_COLOR, WHITE), PROPERTY(node, PROP_FOCUSED_TEXT_COLOR, FOCUS), \
      PROPERTY(node, PROP_FONT_SIZE, size)
#define BUTTON(node, w, h, size)                                                                        \
  PROPERTY(node, PROP_WIDTH, w), PROPERTY(node, PROP_HEIGHT, h), TEXT_LOOK(node, size), END_BLOCK(node)

const LayoutPropertyRecord AdvancedFrameProperties[] = {
    AT(FRAME_NODE_ROOT, 0, 0, 1024, 768), PROPERTY(FRAME_NODE_ROOT, PROP_BACKGROUND_COLOR, PAGE_BACKGROUND),
    PROPERTY(FRAME_NODE_ROOT, PROP_FILL, 1),
    END_BLOCK(FRAME_NODE_ROOT),
    AT(30721, 0, 0, 1024, 768), END_BLOCK(30721),
    AT(30722, 0, 0, 1024, 768), PROPERTY(30722, PROP_SLOT_0_ID, 16384), END_BLOCK(30722),
    AT(30723, 0, 0, 1024, 768), PROPERTY(30723, PROP_SLOT_0_ID, 1), END_BLOCK(30723),
    AT(30724, 19, 15, 67, 14), PROPERTY(30724, PROP_SLOT_0_ID, 4), END_BLOCK(30724),
    AT(30725, 105, 14, 360, 19), PROPERTY(30725, PROP_SLOT_0_ID, 5), END_BLOCK(30725),
    AT(FRAME_NODE_VERSION, 0, 738, 1024, 25), PROPERTY(FRAME_NODE_VERSION, PROP_FOREGROUND_COLOR, 0xFFB0B0B0),
    PROPERTY(FRAME_NODE_VERSION, PROP_FONT_SIZE, 13),
    PROPERTY(FRAME_NODE_VERSION, PROP_TEXT_ALIGN, 1), END_BLOCK(FRAME_NODE_VERSION),
    AT(FRAME_NODE_SETUP_PAGE, 0, 81, 1024, 607), END_BLOCK(FRAME_NODE_SETUP_PAGE),
    AT(FRAME_NODE_TABS, 44, 0, 749, 29), PROPERTY(FRAME_NODE_TABS, PROP_LIST_ACTIVATE_ON_FOCUS, 1), END_BLOCK(FRAME_NODE_TABS),
    AT(FRAME_NODE_PAGES, 0, 30, 837, 466), END_BLOCK(FRAME_NODE_PAGES),
    AT(30752, 11, 518, 32, 32), PROPERTY(30752, PROP_SLOT_0_ID, 6), END_BLOCK(30752),
    AT(FRAME_NODE_HELP, 50, 514, 777, 80), PROPERTY(FRAME_NODE_HELP, PROP_FOREGROUND_COLOR, WHITE),
    PROPERTY(FRAME_NODE_HELP, PROP_FONT_SIZE, 13),
    END_BLOCK(FRAME_NODE_HELP),
    AT(FRAME_NODE_TOP_BAR, 0, 0, 1024, 75), END_BLOCK(FRAME_NODE_TOP_BAR),
    AT(30728, 18, 43, 170, 36), END_BLOCK(30728),
    AT(30729, 0, 0, 170, 36), TEXT_LOOK(30729, 16), END_BLOCK(30729),
    PROPERTY(30730, PROP_SLOT_0_ID, 768), END_BLOCK(30730),
    PROPERTY(30731, PROP_SLOT_0_ID, 2563), END_BLOCK(30731),
    AT(30732, 208, 46, 816, 20), END_BLOCK(30732),
    BUTTON(30738, 120, 18, 13),
    BUTTON(30735, 120, 18, 13),
    BUTTON(30739, 120, 18, 13),
    BUTTON(30734, 120, 18, 13),
    BUTTON(30742, 120, 18, 13),
    AT(FRAME_NODE_BOTTOM_BAR, 0, 708, 1024, 29), PROPERTY(FRAME_NODE_BOTTOM_BAR, PROP_BACKGROUND_COLOR, BAR_BACKGROUND),
    PROPERTY(FRAME_NODE_BOTTOM_BAR, PROP_FILL, 1), END_BLOCK(FRAME_NODE_BOTTOM_BAR),
    BUTTON(30770, 150, 26, 14),
    PROPERTY(30771, PROP_WIDTH, 2), PROPERTY(30771, PROP_HEIGHT, 26), PROPERTY(30771, PROP_SLOT_0_ID, 768), END_BLOCK(30771),
    BUTTON(30772, 150, 26, 14),
    BUTTON(30733, 150, 26, 14),
    BUTTON(30773, 150, 26, 14),
    AT(FRAME_NODE_HARDWARE_INFO, 844, 80, 180, 608), END_BLOCK(FRAME_NODE_HARDWARE_INFO),
    AT(30755, 0, 0, 180, 608), END_BLOCK(30755),
    AT(30756, 0, 0, 180, 30), END_BLOCK(30756),
    PROPERTY(30757, PROP_SLOT_0_ID, 769), END_BLOCK(30757),
    PROPERTY(30758, PROP_WIDTH, 180), PROPERTY(30758, PROP_HEIGHT, 25), TEXT_LOOK(30758, 16), END_BLOCK(30758),
    END_TABLE(),
};
const UINT32 AdvancedFramePropertyCount = sizeof(AdvancedFrameProperties) / sizeof(AdvancedFrameProperties[0]);

const LayoutPropertyRecord AdvancedTabProperties[] = {
    PROPERTY(FRAME_NODE_TAB, PROP_WIDTH, 120), PROPERTY(FRAME_NODE_TAB, PROP_HEIGHT, 29), TEXT_LOOK(FRAME_NODE_TAB, 18),
    END_BLOCK(FRAME_NODE_TAB),
    END_TABLE(),
};
const UINT32 AdvancedTabPropertyCount = sizeof(AdvancedTabProperties) / sizeof(AdvancedTabProperties[0]);

#define ROW(node) PROPERTY(node, PROP_WIDTH, 816), PROPERTY(node, PROP_HEIGHT, 25), END_BLOCK(node)
#define PROMPT(node, w) PROPERTY(node, PROP_WIDTH, w), PROPERTY(node, PROP_HEIGHT, 25), TEXT_LOOK(node, 14), END_BLOCK(node)
#define VALUE(node) PROPERTY(node, PROP_WIDTH, 300), PROPERTY(node, PROP_HEIGHT, 25), TEXT_LOOK(node, 14), END_BLOCK(node)
// The switch shows its value by the board's pictures: the half of the value
// shown filled, a frame while focused, grey while disabled or pressed.
#define SWITCH(node)                                                                            \
  PROPERTY(node, PROP_WIDTH, 300), PROPERTY(node, PROP_HEIGHT, 25), TEXT_LOOK(node, 14),        \
      PROPERTY(node, PROP_SWITCH_NORMAL_ON_ID, PICTURE_SWITCH_NORMAL_ON),                       \
      PROPERTY(node, PROP_SWITCH_NORMAL_OFF_ID, PICTURE_SWITCH_NORMAL_OFF),                     \
      PROPERTY(node, PROP_SWITCH_FOCUSED_ON_ID, PICTURE_SWITCH_FOCUSED_ON),                     \
      PROPERTY(node, PROP_SWITCH_FOCUSED_OFF_ID, PICTURE_SWITCH_FOCUSED_OFF),                   \
      PROPERTY(node, PROP_SWITCH_DISABLED_ON_ID, PICTURE_SWITCH_DISABLED_ON),                   \
      PROPERTY(node, PROP_SWITCH_DISABLED_OFF_ID, PICTURE_SWITCH_DISABLED_OFF), END_BLOCK(node)
// The entry boxes (numbers, strings, passwords) show their text centred on
// the row's height and clear of the box's frame.
#define ENTRY(node)                                                                        \
  PROPERTY(node, PROP_WIDTH, 300), PROPERTY(node, PROP_HEIGHT, 25), TEXT_LOOK(node, 14),   \
      PROPERTY(node, PROP_TEXT_ALIGN, 1), PROPERTY(node, PROP_LABEL_X, 6), END_BLOCK(node)
// The drop-down list of a one-of marks the row the arrows are on with a bar
// of its own colour, from the chosen row on as the list opens (a focused
// text colour of the list's own lights the chosen row at the opening; the
// rows' normal background, the list's black, puts out a row left behind).
#define CHOICE(node)                                                                                                   \
  PROPERTY(node, PROP_WIDTH, 300), PROPERTY(node, PROP_HEIGHT, 25), TEXT_LOOK(node, 14),                               \
      PROPERTY(node, PROP_LIST_FOCUSED_TEXT_COLOR, WHITE), PROPERTY(node, PROP_ROW_TEXT_COLOR, WHITE),                 \
      PROPERTY(node, PROP_ROW_BACKGROUND_COLOR, 0xFF000000), PROPERTY(node, PROP_ROW_FOCUSED_TEXT_COLOR, WHITE),       \
      PROPERTY(node, PROP_ROW_FOCUSED_BACKGROUND_COLOR, CHOICE_BAR), PROPERTY(node, PROP_ROW_HOVER_TEXT_COLOR, WHITE), \
      PROPERTY(node, PROP_ROW_HOVER_BACKGROUND_COLOR, CHOICE_HOVER),                                                   \
      PROPERTY(node, PROP_ROW_HOVER_FOCUSED_TEXT_COLOR, WHITE),                                                        \
      PROPERTY(node, PROP_ROW_HOVER_FOCUSED_BACKGROUND_COLOR, CHOICE_BAR), END_BLOCK(node)
// The pickers open in the row: their three values side by side, each 60 x 25.
#define PICKER(node)                                                                                           \
  PROPERTY(node, PROP_WIDTH, 300), PROPERTY(node, PROP_HEIGHT, 25), TEXT_LOOK(node, 14),                       \
      PROPERTY(node, PROP_VALUE_LABEL_WIDTH, 60), PROPERTY(node, PROP_VALUE_LABEL_HEIGHT, 25), END_BLOCK(node)

// The texts of the page with the special look: the second font file at 12.
#define SPECIAL_TEXT(node, w)                                                                      \
  PROPERTY(node, PROP_WIDTH, w), PROPERTY(node, PROP_HEIGHT, 25), TEXT_LOOK(node, 12),             \
      PROPERTY_GUID(node, PROP_FONT, FRONT_END_FONT_FILES[2]), END_BLOCK(node)

const LayoutPropertyRecord AdvancedPageProperties[] = {
    AT(FRAME_NODE_PAGE, 0, 0, 837, 466), END_BLOCK(FRAME_NODE_PAGE),
    AT(FRAME_NODE_PAGE_IMAGE, 0, 0, 837, 466), PROPERTY(FRAME_NODE_PAGE_IMAGE, PROP_SLOT_0_ID, 2), END_BLOCK(FRAME_NODE_PAGE_IMAGE),
    AT(FRAME_NODE_ROW_LIST, 10, 10, 827, 456), END_BLOCK(FRAME_NODE_ROW_LIST),
    ROW(ROW_NODE_HEADER_MARK),
    PROPERTY(FRAME_NODE_BACK_BUTTON, PROP_WIDTH, 816), PROPERTY(FRAME_NODE_BACK_BUTTON, PROP_HEIGHT, 25),
    TEXT_LOOK(FRAME_NODE_BACK_BUTTON, 14),
    END_BLOCK(FRAME_NODE_BACK_BUTTON),
    ROW(ROW_NODE_CONTAINER),
    ROW(ROW_NODE_SUBTITLE_ROW),
    ROW(ROW_NODE_DATE_TIME_ROW),
    ROW(ROW_NODE_REF_ROW),
    PROMPT(ROW_NODE_TEXT, 500),
    PROMPT(ROW_NODE_BUTTON, 500),
    PROPERTY(ROW_NODE_SUBTITLE, PROP_WIDTH, 500), PROPERTY(ROW_NODE_SUBTITLE, PROP_HEIGHT, 25),
    PROPERTY(ROW_NODE_SUBTITLE, PROP_FOREGROUND_COLOR, FOCUS),
    PROPERTY(ROW_NODE_SUBTITLE, PROP_FONT_SIZE, 14), END_BLOCK(ROW_NODE_SUBTITLE),
    PROMPT(ROW_NODE_TEXT_PROMPT, 500),
    PROMPT(ROW_NODE_CHECKBOX_PROMPT, 500),
    PROMPT(ROW_NODE_ONE_OF_PROMPT, 500),
    PROMPT(65549, 500),
    SWITCH(ROW_NODE_SWITCH),
    VALUE(ROW_NODE_TEXT_VALUE),
    CHOICE(ROW_NODE_COMBO_BOX),
    ENTRY(ROW_NODE_PASSWORD),
    PICKER(ROW_NODE_DATE),
    PICKER(ROW_NODE_TIME),
    ENTRY(ROW_NODE_INPUT_BOX),
    SPECIAL_TEXT(ROW_NODE_SPECIAL_SUBTITLE, 500),
    SPECIAL_TEXT(ROW_NODE_SPECIAL_TEXT_PROMPT, 500),
    SPECIAL_TEXT(ROW_NODE_SPECIAL_TEXT_VALUE, 300),
    PROPERTY(FRAME_NODE_SEPARATOR_ROW, PROP_WIDTH, 750), PROPERTY(FRAME_NODE_SEPARATOR_ROW, PROP_HEIGHT, 10),
    PROPERTY(FRAME_NODE_SEPARATOR_ROW, PROP_BACKGROUND_COLOR, SEPARATOR), END_BLOCK(FRAME_NODE_SEPARATOR_ROW),
    END_TABLE(),
};
const UINT32 AdvancedPagePropertyCount = sizeof(AdvancedPageProperties) / sizeof(AdvancedPageProperties[0]);

VOID OnHelpIcon(NodeItem *Item) {
  (VOID)Item;
  ShowGeneralHelp(nullptr, nullptr, nullptr);
}
