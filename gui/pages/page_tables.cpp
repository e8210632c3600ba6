#include "gui/pages/page_tables.h"

#include "gui/pages/advanced_mode.h"
#include "gui/pages/dialogs.h"
#include "gui/pages/front_end_main.h"

const PAGE_TABLES AllPageTables[] = {
    {"blank page", nullptr, 0, BlankPageProperties, BlankPagePropertyCount},
    {"advanced frame", AdvancedFrameRecords, ADVANCED_FRAME_RECORDS, AdvancedFrameProperties, AdvancedFramePropertyCount},
    {"option list popup", OptionPopupRecords, OPTION_POPUP_RECORDS, OptionPopupProperties, OptionPopupPropertyCount},
    {"progress dialog", ProgressRecords, PROGRESS_RECORDS, ProgressProperties, ProgressPropertyCount},
    {"text entry popup", TextPopupRecords, TEXT_POPUP_RECORDS, TextPopupProperties, TextPopupPropertyCount},
    {"password dialog", PasswordRecords, PASSWORD_RECORDS, PasswordProperties, PasswordPropertyCount},
};

const UINT32 AllPageTableCount = sizeof(AllPageTables) / sizeof(AllPageTables[0]);
