#include "gui/pages/page_tables.h"

#include "gui/pages/advanced_mode.h"
#include "gui/pages/confirm_box.h"
#include "gui/pages/exit_page.h"
#include "gui/pages/dialogs.h"
#include "gui/pages/front_end_main.h"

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
};

const UINT32 AllPageTableCount = sizeof(AllPageTables) / sizeof(AllPageTables[0]);
