#include "gui/pages/page_tables.h"

#include "gui/pages/modes/advanced_mode.h"
#include "gui/pages/dialogs/confirm_box.h"
#include "gui/pages/dialogs/exit_page.h"
#include "gui/pages/dialogs/dialogs.h"
#include "gui/pages/front_end_main.h"
#include "gui/pages/modes/front_page.h"

namespace {

const UINT32 BootPriorityRowBlocks[] = {BOOT_ROW_NODE_HARD_DISK, BOOT_ROW_NODE_USB, BOOT_ROW_NODE_SPARE, BOOT_ROW_NODE_CD,
                                        BOOT_ROW_NODE_FLOPPY};
const UINT32 BootMenuRowBlocks[] = {BOOT_MENU_NODE_ENTRY};

}  // namespace

const PAGE_TABLES AllPageTables[] = {
    {"blank page", nullptr, 0, BlankPageProperties, BlankPagePropertyCount},
    {"advanced frame", AdvancedFrameRecords, ADVANCED_FRAME_RECORDS, AdvancedFrameProperties, AdvancedFramePropertyCount},
    {"advanced tabs", nullptr, 0, AdvancedTabProperties, AdvancedTabPropertyCount},
    {"advanced pages", nullptr, 0, AdvancedPageProperties, AdvancedPagePropertyCount},
    {"exit page", ExitPageRecords, EXIT_PAGE_RECORDS, ExitPageProperties, ExitPagePropertyCount},
    {"last modified page", EventLogPageRecords, EVENT_LOG_PAGE_RECORDS, EventLogPageProperties, EventLogPagePropertyCount},
    {"confirm page", ConfirmPageRecords, CONFIRM_PAGE_RECORDS, ConfirmPageProperties, ConfirmPagePropertyCount},
    {"option list popup", OptionPopupRecords, OPTION_POPUP_RECORDS, OptionPopupProperties, OptionPopupPropertyCount},
    {"progress dialog", ProgressRecords, PROGRESS_RECORDS, ProgressProperties, ProgressPropertyCount},
    {"text entry popup", TextPopupRecords, TEXT_POPUP_RECORDS, TextPopupProperties, TextPopupPropertyCount},
    {"password dialog", PasswordRecords, PASSWORD_RECORDS, PasswordProperties, PasswordPropertyCount},
    {"front page", FrontPageRecords, FRONT_PAGE_RECORDS, FrontPageProperties, FrontPagePropertyCount},
    {"boot priority page", BootPriorityRecords, BOOT_PRIORITY_RECORDS, BootPriorityProperties, BootPriorityPropertyCount,
     BootPriorityRowBlocks, sizeof(BootPriorityRowBlocks) / sizeof(BootPriorityRowBlocks[0])},
    {"boot menu page", BootMenuRecords, BOOT_MENU_RECORDS, BootMenuProperties, BootMenuPropertyCount, BootMenuRowBlocks, 1},
};

const UINT32 AllPageTableCount = sizeof(AllPageTables) / sizeof(AllPageTables[0]);
