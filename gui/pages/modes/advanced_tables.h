// The advanced mode's tables: the frame (top bar, tab row, page area with
// its help line, the hardware information panel's place, bottom bar), the
// look of the tabs and the look of the engine pages' rows.
#pragma once

#include "gui/pages/page_tree.h"

// Layout keys of the frame.
enum : UINT32 {
  FRAME_KEY_ROOT = 28672,
  FRAME_KEY_BACKGROUND = 28673,
  FRAME_KEY_VERSION = 28678,
  FRAME_KEY_TOP_BAR = 28679,
  FRAME_KEY_TOP_BUTTONS = 28684,
  FRAME_KEY_SETUP_PAGE = 28695,
  FRAME_KEY_TABS = 28696,
  FRAME_KEY_TAB = 28697,
  FRAME_KEY_PAGES = 28698,
  FRAME_KEY_ROW_LIST = 28700,
  FRAME_KEY_HELP_ICON = 28702,
  FRAME_KEY_HELP = 28703,
  FRAME_KEY_HARDWARE_INFO = 28704,
  FRAME_KEY_BOTTOM_BAR = 28712,
  FRAME_KEY_TITLE = 28676,  // left out while the board hides its item
};

// Node ids of the frame, the tabs and the engine pages.
enum : INT32 {
  FRAME_NODE_ROOT = 30720,
  FRAME_NODE_VERSION = 30726,
  FRAME_NODE_TOP_BAR = 30727,
  FRAME_NODE_TOP_BUTTON_FIRST = 30734,
  FRAME_NODE_TOP_BUTTON_LAST = 30742,
  FRAME_NODE_SETUP_PAGE = 30743,
  FRAME_NODE_TABS = 30744,
  FRAME_NODE_TAB = 30745,
  FRAME_NODE_BACK_BUTTON = 30746,
  FRAME_NODE_PAGES = 30747,
  FRAME_NODE_PAGE = 30748,
  FRAME_NODE_PAGE_IMAGE = 30749,
  FRAME_NODE_ROW_LIST = 30750,
  FRAME_NODE_HELP = 30753,
  FRAME_NODE_HARDWARE_INFO = 30754,
  FRAME_NODE_BOTTOM_BAR = 30767,
  FRAME_NODE_SEPARATOR_ROW = 30789,
  ROW_NODE_HEADER_MARK = 65553,
  ROW_NODE_SUBTITLE_ROW = 65568,
  ROW_NODE_DATE_TIME_ROW = 65569,
  ROW_NODE_REF_ROW = 65570,
  ROW_NODE_REF_MARK = 65571,
  // The page with the special look: its subtitles, its text prompts and
  // their values.
  ROW_NODE_SPECIAL_SUBTITLE = 65565,
  ROW_NODE_SPECIAL_TEXT_PROMPT = 65566,
  ROW_NODE_SPECIAL_TEXT_VALUE = 65567,
};

// Item kinds of the frame's nodes.
enum : UINT32 {
  ITEM_KIND_FRAME_TEXT = 65555,
  ITEM_KIND_FRAME_BUTTON = 65557,
  ITEM_KIND_TAB_ROW = 65551,
  ITEM_KIND_HARDWARE_INFO = 65561,
  ITEM_KIND_TOP_BUTTON = 65576,
  ITEM_KIND_SUB_PAGE_HEADER = 65554,
};

#define ADVANCED_FRAME_RECORDS 36
extern const PageLayoutRecord AdvancedFrameRecords[ADVANCED_FRAME_RECORDS];
extern const LayoutPropertyRecord AdvancedFrameProperties[];
extern const UINT32 AdvancedFramePropertyCount;
// The tabs' look.
extern const LayoutPropertyRecord AdvancedTabProperties[];
extern const UINT32 AdvancedTabPropertyCount;
// The engine pages' look: the page, its row list, its header and every
// row node id.
extern const LayoutPropertyRecord AdvancedPageProperties[];
extern const UINT32 AdvancedPagePropertyCount;

// The bottom bar's "Hot Keys" button: a click shows the general help, as F1
// does (the pointer's balloon over it is not built).
VOID OnHelpIcon(NodeItem *Item);
