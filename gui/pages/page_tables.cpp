// The front end's pages, one descriptor each, in the order of FRONT_END_PAGE. The
// static pages are built in the order they stand here (the front end's
// start: the front page, the confirm page, the boot priority page, the
// password dialog, the boot menu, then the other dialogs).
#include "gui/pages/dialogs/confirm_box.h"
#include "gui/pages/dialogs/dialogs.h"
#include "gui/pages/dialogs/exit_page.h"
#include "gui/pages/features/fan_page.h"
#include "gui/pages/features/boot_popup.h"
#include "gui/pages/features/date_time.h"
#include "gui/pages/features/screen_capture.h"
#include "gui/pages/features/search.h"
#include "gui/pages/front_end_main.h"
#include "gui/pages/modes/advanced_mode.h"
#include "gui/pages/modes/advanced_tables.h"
#include "gui/pages/modes/front_page.h"
#include "gui/pages/engine/item_events.h"
#include "gui/pages/engine/item_values.h"
#include "gui/pages/page_descriptor.h"
#include "gui/pages/page_upcalls.h"

namespace {

// Takes the array by reference so that its length is kept. The argument must be a real array: a
// pointer would also compile, but would give the pointer's size divided by the element's size.
constexpr UINT32 COUNT(const auto &Array) { return sizeof(Array) / sizeof(Array[0]); }

// Listed together with COUNT in BootPriorityTables, so a block added here is counted without
// another edit.
const UINT32 BootPriorityRowBlocks[] = {BOOT_ROW_NODE_HARD_DISK, BOOT_ROW_NODE_USB, BOOT_ROW_NODE_SPARE, BOOT_ROW_NODE_CD,
                                        BOOT_ROW_NODE_FLOPPY};
const UINT32 BootMenuRowBlocks[] = {BOOT_MENU_NODE_ENTRY};

// Has properties but no records, hence the null pointer with a count of 0.
const PAGE_TABLES BlankTables[] = {{"blank page", nullptr, 0, BlankPageProperties, BlankPagePropertyCount}};
// The record and property counts are separate names, not derived from the arrays, so each must be
// kept in step with its array. The row block list and its count are left out here and take their
// defaults.
const PAGE_TABLES FrontTables[] = {
    {"front page", FrontPageRecords, FRONT_PAGE_RECORDS, FrontPageProperties, FrontPagePropertyCount}};
const PAGE_TABLES ConfirmTables[] = {
    {"confirm page", ConfirmPageRecords, CONFIRM_PAGE_RECORDS, ConfirmPageProperties, ConfirmPagePropertyCount}};
// This page has row blocks, so the two last members are given as well: the list and its length,
// here 5.
const PAGE_TABLES BootPriorityTables[] = {{"boot priority page", BootPriorityRecords, BOOT_PRIORITY_RECORDS,
                                           BootPriorityProperties, BootPriorityPropertyCount, BootPriorityRowBlocks,
                                           COUNT(BootPriorityRowBlocks)}};
const PAGE_TABLES PasswordTables[] = {
    {"password dialog", PasswordRecords, PASSWORD_RECORDS, PasswordProperties, PasswordPropertyCount}};
const PAGE_TABLES BootMenuTables[] = {{"boot menu page", BootMenuRecords, BOOT_MENU_RECORDS, BootMenuProperties,
                                       BootMenuPropertyCount, BootMenuRowBlocks, COUNT(BootMenuRowBlocks)}};
const PAGE_TABLES OptionPopupTables[] = {
    {"option list popup", OptionPopupRecords, OPTION_POPUP_RECORDS, OptionPopupProperties, OptionPopupPropertyCount}};
const PAGE_TABLES ProgressTables[] = {
    {"progress dialog", ProgressRecords, PROGRESS_RECORDS, ProgressProperties, ProgressPropertyCount}};
const PAGE_TABLES TextPopupTables[] = {
    {"text entry popup", TextPopupRecords, TEXT_POPUP_RECORDS, TextPopupProperties, TextPopupPropertyCount}};
// The one page here with several tables. Only the frame has records; the tabs and the pages
// contribute properties alone. COUNT gives 3 for this array, and the PAGE macro puts that into the
// descriptor.
const PAGE_TABLES AdvancedTables[] = {
    {"advanced frame", AdvancedFrameRecords, ADVANCED_FRAME_RECORDS, AdvancedFrameProperties, AdvancedFramePropertyCount},
    {"advanced tabs", nullptr, 0, AdvancedTabProperties, AdvancedTabPropertyCount},
    {"advanced pages", nullptr, 0, AdvancedPageProperties, AdvancedPagePropertyCount},
};
const PAGE_TABLES ExitTables[] = {{"exit page", ExitPageRecords, EXIT_PAGE_RECORDS, ExitPageProperties, ExitPagePropertyCount}};
// The row block list comes from a header, and COUNT compiles only while the declaration there
// shows the array's bound.
const PAGE_TABLES FanTuningTables[] = {{"fan tuning page", FanPageRecords, FAN_PAGE_RECORDS, FanPageProperties, FanPagePropertyCount,
                                        FanPageRowBlocks, COUNT(FanPageRowBlocks)}};
const PAGE_TABLES CaptureTables[] = {
    {"screen capture page", CapturePageRecords, CAPTURE_PAGE_RECORDS, CapturePageProperties, CapturePagePropertyCount}};
const PAGE_TABLES SearchTables[] = {
    {"search page", SearchPageRecords, SEARCH_PAGE_RECORDS, SearchPageProperties, SearchPagePropertyCount}};
const PAGE_TABLES DateTimeTables[] = {
    {"date and time page", DateTimePageRecords, DATE_TIME_PAGE_RECORDS, DateTimePageProperties, DateTimePagePropertyCount}};
const PAGE_TABLES BootPopupTables[] = {
    {"boot menu popup", BootPopupRecords, BOOT_POPUP_RECORDS, BootPopupProperties, BootPopupPropertyCount}};
// The page goes by two names: the identifiers say event log, while the table and the descriptor
// say last modified page.
const PAGE_TABLES EventLogTables[] = {
    {"last modified page", EventLogPageRecords, EVENT_LOG_PAGE_RECORDS, EventLogPageProperties, EventLogPagePropertyCount}};

// The confirm page's build reports its own failure; its questions then show
// nothing.
VOID BuildConfirmPage() { (VOID)BuildConfirmBoxPage(); }
// Adapts OpenExitPage, which takes no argument, to the show routine's signature with an item.
VOID ShowExitPage(NodeItem *Item) {
  (VOID)Item;  // the exit page focuses its own first button
  OpenExitPage();
}

// A page of its own tables with the given routines.
#define PAGE(Id, Name, Tables, Build, Free, Show, Root, Flags) \
  { Id, Name, Tables, COUNT(Tables), Build, Free, Show, Root, Flags, nullptr, nullptr, nullptr, nullptr }
// A page that is not built yet.
#define PAGE_TO_COME(Id, Name) \
  { Id, Name, nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0, nullptr, nullptr, nullptr, nullptr }

}  // namespace

// Entries are positional, so their order must follow the page ids, and a page still to come keeps
// its place with an empty entry so that later ones do not shift. Moving a static page also changes
// when it is built. Roots are given by address, because the build routines fill the pointers later
// and a copy taken here would stay null. The front page is written out in full because it needs
// SaveLayoutOrder in a member that the PAGE macro sets to null. Too many entries fail to compile,
// but missing ones at the end would silently become empty descriptors.
const PAGE_DESCRIPTOR FrontEndPages[PAGE_COUNT] = {
    PAGE(PAGE_BLANK, "blank page", BlankTables, nullptr, nullptr, nullptr, nullptr, 0),
    {PAGE_FRONT, "front page", FrontTables, COUNT(FrontTables), BuildFrontPage, ReleaseFrontPages, nullptr, &FrontPageRoot,
     PAGE_STATIC | PAGE_GIVE_WIDGETS, nullptr, SaveLayoutOrder, nullptr, nullptr},
    PAGE(PAGE_CONFIRM, "confirm page", ConfirmTables, BuildConfirmPage, ReleaseConfirmBoxPage, nullptr, &ConfirmPageRoot,
         PAGE_STATIC),
    PAGE(PAGE_BOOT_PRIORITY, "boot priority page", BootPriorityTables, BuildBootPriorityPage, nullptr, nullptr, &BootPriorityRoot,
         PAGE_STATIC | PAGE_GIVE_WIDGETS),
    PAGE(PAGE_PASSWORD, "password dialog", PasswordTables, BuildPasswordDialog, ReleaseDialogs, OpenPasswordDialog,
         &PasswordDialog.PasswordRoot, PAGE_STATIC),
    PAGE(PAGE_BOOT_MENU, "boot menu page", BootMenuTables, BuildBootMenuPage, nullptr, nullptr, &BootMenuRoot,
         PAGE_STATIC | PAGE_GIVE_WIDGETS),
    PAGE(PAGE_OPTION_POPUP, "option list popup", OptionPopupTables, BuildOptionListPopup, nullptr, nullptr,
         &OptionPopupDialog.OptionPopupRoot, PAGE_STATIC),
    PAGE(PAGE_PROGRESS, "progress dialog", ProgressTables, BuildProgressPage, nullptr, nullptr, &ProgressDialog.ProgressRoot,
         PAGE_STATIC),
    PAGE(PAGE_TEXT_POPUP, "text entry popup", TextPopupTables, BuildTextInputPage, nullptr, nullptr,
         &TextPopupDialog.TextPopupRoot, PAGE_STATIC),
    PAGE(PAGE_ADVANCED, "advanced mode", AdvancedTables, BuildAdvancedMode, ReleaseAdvancedMode, nullptr,
         &AdvancedMode.AdvancedRoot, 0),
    PAGE(PAGE_EXIT, "exit page", ExitTables, BuildExitPage, ReleaseExitPages, ShowExitPage, &ExitPageRoot, 0),
    PAGE(PAGE_EVENT_LOG, "last modified page", EventLogTables, BuildEventLogPage, nullptr, OpenEventLogPage, &EventLogPageRoot,
         0),
    PAGE_TO_COME(PAGE_KIV, "KIV page"),
    PAGE(PAGE_FAN_TUNING, "fan tuning page", FanTuningTables, BuildFanTuningPage, ReleaseFanTuningPage, OpenFanTuningPage,
         &FanPageRoot, 0),
    PAGE_TO_COME(PAGE_FAVOURITES, "favourites page"),
    PAGE(PAGE_SEARCH, "search page", SearchTables, BuildSearchPage, ReleaseSearchPage, OnF9Search, &SearchPageRoot, 0),
    PAGE_TO_COME(PAGE_LED_POPUP, "LED popup"),
    // Opened by the KIV page (OpenBootMenuPopup), whose F8 decides when: no
    // show routine, so that F8 does nothing over the other pages.
    PAGE(PAGE_BOOT_POPUP, "boot menu popup", BootPopupTables, BuildBootMenuPopup, ReleaseBootMenuPopup, nullptr, &BootPopupRoot, 0),
    PAGE(PAGE_SCREEN_CAPTURE, "screen capture page", CaptureTables, BuildCapturePage, ReleaseCapturePage, OnF12ScreenCapture,
         &CapturePageRoot, 0),
    PAGE(PAGE_DATE_TIME, "date and time page", DateTimeTables, BuildDateTimePage, ReleaseDateTimePage, OpenDateTimePageNow,
         &DateTimePageRoot, 0),
    PAGE_TO_COME(PAGE_FLASH_TOOL, "flash tool"),
    PAGE_TO_COME(PAGE_INTERNET_UPDATE, "internet update page"),
};

// Lets the display code reach the item and mode code through one table: UpdateNodeValue, for
// example, calls GetNodeItemText through its first member. The entries are positional and must
// follow the order of the members in PAGE_UPCALLS; two neighbours of the same type could be
// swapped without a compile error, and calls would then go to the wrong routine.
// AdvancedPageProperties is the one entry that is data and not a routine. A const object is local
// to its source file by default, so the declaration in page_upcalls.h must stay included for other
// files to link to it.
const PAGE_UPCALLS PageUpcalls = {
    GetNodeItemText,         BuildNodeOptions,       GetItemConditionState,   OnItemEvent,
    UpdateRowConditionStates, MarkOptionNodesDirty,
    OpenAdvancedPage,        FindOpenAdvancedPage,   AdvancedFormNode,        ShowHelpText,
    ShowRowHelp,             AdvancedPageProperties, FrontPageOrderValue,     BootPriorityOrderValue,
    ActionExitWithoutSaving, ReopenPasswordDialog,   StartFrontEndSession,    EndFrontEndSession,
};
