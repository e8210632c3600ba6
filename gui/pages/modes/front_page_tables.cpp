// The layout and property tables of the front page and the boot pages.
#include "engine/strings/engine_strings.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/controls/layout_ids.h"
#include "gui/pages/front_end_main.h"
#include "gui/pages/modes/front_page.h"
#include "interfaces/board/front_end_pictures.h"

const PageLayoutRecord FrontPageRecords[FRONT_PAGE_RECORDS] = {
    {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, 0, FRONT_PAGE_KEY_ROOT, FRONT_PAGE_NODE_ROOT},
    {nullptr, 0, 0, LAYOUT_IMAGE, FRONT_PAGE_KEY_ROOT, 41, 257},
    {OnReorderListChosen, 0, BOUND_DATA_OPTIONS, LAYOUT_REORDER_LIST, FRONT_PAGE_KEY_ROOT, FRONT_PAGE_KEY_LIST, FRONT_PAGE_NODE_LIST},
    {nullptr, STR_FRONT_PAGE_NOTICE, BOUND_TEXT, LAYOUT_TEXT, FRONT_PAGE_KEY_ROOT, 43, 259},
    {nullptr, STR_FRONT_PAGE_START, BOUND_TEXT, LAYOUT_TEXT, FRONT_PAGE_KEY_ROOT, 44, 260},
    {OnFrontPageEnterSetup, 0, 0, LAYOUT_BUTTON, FRONT_PAGE_KEY_LIST, 45, 261},
    {OnFrontPageLeave, 0, 0, LAYOUT_BUTTON, FRONT_PAGE_KEY_LIST, 46, 262},
    {OnFrontPageShell, 0, 0, LAYOUT_BUTTON, FRONT_PAGE_KEY_LIST, 47, 263},
    {OnFrontPageBootPriority, 0, 0, LAYOUT_BUTTON, FRONT_PAGE_KEY_LIST, 48, 264},
    {OnFrontPageBootMenu, 0, 0, LAYOUT_BUTTON, FRONT_PAGE_KEY_LIST, 49, 265},
};

const PageLayoutRecord BootPriorityRecords[BOOT_PRIORITY_RECORDS] = {
    {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, 0, BOOT_PRIORITY_KEY_ROOT, BOOT_PRIORITY_NODE_ROOT},
    {nullptr, 0, 0, LAYOUT_IMAGE, BOOT_PRIORITY_KEY_ROOT, 51, 65537},
    {ConfirmBootPriorityExit, 0, 0, LAYOUT_BUTTON, BOOT_PRIORITY_KEY_ROOT, 52, 65538},
    {nullptr, STR_BOOT_PAGE_TITLE, BOUND_TEXT, LAYOUT_TEXT, BOOT_PRIORITY_KEY_ROOT, 53, 65539},
    {nullptr, 0, 0, LAYOUT_VERTICAL_LIST, BOOT_PRIORITY_KEY_ROOT, 54, 65540},
    {nullptr, STR_BOOT_ORDER_TAB, BOUND_TEXT, LAYOUT_BUTTON, 54, 55, 65541},
    {OnReorderListChosen, 0, BOUND_DATA_OPTIONS, LAYOUT_REORDER_LIST, BOOT_PRIORITY_KEY_ROOT, BOOT_PRIORITY_KEY_LIST,
     BOOT_PRIORITY_NODE_LIST},
};

const PageLayoutRecord BootMenuRecords[BOOT_MENU_RECORDS] = {
    {nullptr, 0, 0, LAYOUT_PAGE_CONTAINER, 0, BOOT_MENU_KEY_ROOT, 16},
    {nullptr, 0, 0, LAYOUT_IMAGE, BOOT_MENU_KEY_ROOT, 58, 17},
    {ConfirmBootMenuExit, 0, 0, LAYOUT_BUTTON, BOOT_MENU_KEY_ROOT, 59, 18},
    {nullptr, STR_BBS_MENU, BOUND_TEXT, LAYOUT_TEXT, BOOT_MENU_KEY_ROOT, 60, 19},
    {nullptr, 0, BOUND_DATA_OPTIONS, LAYOUT_VERTICAL_LIST, BOOT_MENU_KEY_ROOT, BOOT_MENU_KEY_LIST, 22},
};

namespace {

constexpr UINT32 WHITE = 0xFFFFFFFF;
constexpr UINT32 DARK_TEXT = 0xFF404040;
constexpr UINT32 TITLE_ORANGE = 0xFFF08040;

}  // namespace

#define AT(N, X, Y, W, H) PROPERTY(N, 301, X), PROPERTY(N, 302, Y), PROPERTY(N, 303, W), PROPERTY(N, 304, H)
#define FONT(N, SIZE) PROPERTY(N, 310, SIZE), PROPERTY_GUID(N, 309, FRONT_END_FONT_FILES[0])
// A picture set: normal, hover and focused pictures of the front end's
// image package from the set's first id on.
#define PICTURES(N, FIRST)                                                                                       \
  PROPERTY(N, 372, (FIRST) + PICTURE_SET_NORMAL), PROPERTY(N, 375, (FIRST) + PICTURE_SET_HOVER),                \
      PROPERTY(N, 373, (FIRST) + PICTURE_SET_FOCUSED)
#define FRONT_BUTTON(N, I) AT(N, 0, 450, 195, 122), PICTURES(N, PICTURE_FRONT_PAGE_BUTTONS + (I) * PICTURE_SET_SIZE), END_BLOCK(N)
// The row look of a boot device: text beside its picture.
#define DEVICE_ROW(N, I)                                                                                                             \
  PROPERTY(N, 303, 530), PROPERTY(N, 304, 50), FONT(N, 20), PROPERTY(N, 328, 1), PROPERTY(N, 333, 110), PROPERTY(N, 305, DARK_TEXT), \
      PROPERTY(N, 314, WHITE), PICTURES(N, PICTURE_BOOT_DEVICE_ROWS + (I) * PICTURE_SET_SIZE), END_BLOCK(N)

const LayoutPropertyRecord FrontPageProperties[] = {
    AT(FRONT_PAGE_NODE_ROOT, 0, 0, 1024, 768), END_BLOCK(FRONT_PAGE_NODE_ROOT),
    AT(257, 0, 0, 1024, 768), PROPERTY(257, 372, PICTURE_FRONT_PAGE_BACKGROUND), END_BLOCK(257),
    AT(FRONT_PAGE_NODE_LIST, 90, 105, 844, 508), PROPERTY(FRONT_PAGE_NODE_LIST, 340, 1), PROPERTY(FRONT_PAGE_NODE_LIST, 341, 100),
    PROPERTY(FRONT_PAGE_NODE_LIST, 342, 10), PROPERTY(FRONT_PAGE_NODE_LIST, 343, 10), PROPERTY(FRONT_PAGE_NODE_LIST, 344, 10),
    PROPERTY(FRONT_PAGE_NODE_LIST, 345, 10), END_BLOCK(FRONT_PAGE_NODE_LIST),
    PROPERTY(259, 301, 90), PROPERTY(259, 302, 705), PROPERTY(259, 303, 400), PROPERTY(259, 330, 1), FONT(259, 14),
    PROPERTY(259, 305, DARK_TEXT), END_BLOCK(259),
    PROPERTY(260, 301, 90), PROPERTY(260, 302, 50), PROPERTY(260, 303, 240), PROPERTY(260, 330, 1), FONT(260, 50),
    PROPERTY(260, 305, WHITE), END_BLOCK(260),
    FRONT_BUTTON(261, 0), FRONT_BUTTON(262, 1), FRONT_BUTTON(263, 2), FRONT_BUTTON(264, 3), FRONT_BUTTON(265, 4),
    END_TABLE(),
};
const UINT32 FrontPagePropertyCount = sizeof(FrontPageProperties) / sizeof(FrontPageProperties[0]);

// The blocks both boot pages share, by the boot priority page's node ids
// and the boot menu page's.
#define BOOT_PAGE_ROOT(N) AT(N, 0, 0, 1024, 768), END_BLOCK(N)
#define BOOT_PAGE_BACKGROUND(N) AT(N, 0, 0, 1024, 768), PROPERTY(N, 372, PICTURE_BOOT_PAGE_BACKGROUND), END_BLOCK(N)
#define BOOT_PAGE_EXIT(N) AT(N, 40, 80, 48, 48), PICTURES(N, PICTURE_BOOT_PAGE_EXIT), END_BLOCK(N)
#define BOOT_PAGE_TITLE(N) \
  PROPERTY(N, 301, 100), PROPERTY(N, 302, 80), PROPERTY(N, 303, 120), PROPERTY(N, 330, 1), FONT(N, 40), PROPERTY(N, 305, TITLE_ORANGE), END_BLOCK(N)
#define BOOT_PAGE_LIST(N) \
  AT(N, 340, 130, 580, 568), PROPERTY(N, 340, 0), PROPERTY(N, 341, 100), PROPERTY(N, 346, 10), PROPERTY(N, 347, 10), END_BLOCK(N)

const LayoutPropertyRecord BootPriorityProperties[] = {
    BOOT_PAGE_ROOT(BOOT_PRIORITY_NODE_ROOT),
    BOOT_PAGE_BACKGROUND(65537),
    BOOT_PAGE_EXIT(65538),
    BOOT_PAGE_TITLE(65539),
    AT(65540, 0, 140, 320, 568), END_BLOCK(65540),
    PROPERTY(65541, 303, 320), PROPERTY(65541, 304, 40), FONT(65541, 20), PROPERTY(65541, 328, 1), PROPERTY(65541, 333, 100),
    PROPERTY(65541, 305, DARK_TEXT), PROPERTY(65541, 314, WHITE), PICTURES(65541, PICTURE_BOOT_ORDER_TAB), END_BLOCK(65541),
    BOOT_PAGE_LIST(BOOT_PRIORITY_NODE_LIST),
    DEVICE_ROW(BOOT_ROW_NODE_HARD_DISK, 0),
    DEVICE_ROW(BOOT_ROW_NODE_USB, 1),
    DEVICE_ROW(BOOT_ROW_NODE_SPARE, 2),
    DEVICE_ROW(BOOT_ROW_NODE_CD, 3),
    DEVICE_ROW(BOOT_ROW_NODE_FLOPPY, 4),
    END_TABLE(),
};
const UINT32 BootPriorityPropertyCount = sizeof(BootPriorityProperties) / sizeof(BootPriorityProperties[0]);

const LayoutPropertyRecord BootMenuProperties[] = {
    BOOT_PAGE_ROOT(16),
    BOOT_PAGE_BACKGROUND(17),
    BOOT_PAGE_EXIT(18),
    BOOT_PAGE_TITLE(19),
    BOOT_PAGE_LIST(22),
    DEVICE_ROW(BOOT_MENU_NODE_ENTRY, 0),
    END_TABLE(),
};
const UINT32 BootMenuPropertyCount = sizeof(BootMenuProperties) / sizeof(BootMenuProperties[0]);
