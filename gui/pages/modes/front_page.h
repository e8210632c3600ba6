// The front page and the two boot pages, built once when the front end
// starts and kept until the reset:
// - the front page: a title, a notice line and five large buttons (enter
//   setup, leave, shell, boot priority, boot menu) in a list the user can
//   reorder; the order is kept in the NVRAM variable FPLayoutOrder;
// - the boot priority page: the entries of BootOrder as a reorderable list
//   with a device picture per entry; the new order is written when the user
//   confirms it;
// - the boot menu page: one button per boot menu item; choosing one boots it.
#pragma once

#include "gui/framework/bound_value.h"
#include "gui/pages/page_tree.h"
#include "uefi/base.h"

// Layout keys and node ids of the front page.
enum : UINT32 {
  FRONT_PAGE_KEY_ROOT = 40,
  FRONT_PAGE_KEY_LIST = 42,
  FRONT_PAGE_NODE_ROOT = 256,
  FRONT_PAGE_NODE_LIST = 258,
  FRONT_PAGE_NODE_FIRST_BUTTON = 261,
};
#define FRONT_PAGE_RECORDS 10
// The records of the buttons: the indexes 5 to 9 of the table.
constexpr UINT16 FRONT_PAGE_FIRST_BUTTON_RECORD = 5;
constexpr UINT16 FRONT_PAGE_BUTTON_COUNT = 5;

// Layout keys and node ids of the boot pages.
enum : UINT32 {
  BOOT_PRIORITY_KEY_ROOT = 50,
  BOOT_PRIORITY_KEY_LIST = 56,
  BOOT_PRIORITY_NODE_ROOT = 65536,
  BOOT_PRIORITY_NODE_LIST = 65542,
  BOOT_MENU_KEY_ROOT = 57,
  BOOT_MENU_KEY_LIST = 61,
  BOOT_MENU_NODE_ENTRY = 23,
};
#define BOOT_PRIORITY_RECORDS 7
#define BOOT_MENU_RECORDS 5

// Device icon types of a boot option and the node ids of their row looks.
enum : UINT16 {
  BOOT_ICON_FLOPPY = 1,
  BOOT_ICON_HARD_DISK = 2,
  BOOT_ICON_CD = 3,
  BOOT_ICON_USB = 5,
};
enum : UINT32 {
  BOOT_ROW_NODE_HARD_DISK = 65543,
  BOOT_ROW_NODE_USB = 65544,
  BOOT_ROW_NODE_SPARE = 65545,
  BOOT_ROW_NODE_CD = 65546,
  BOOT_ROW_NODE_FLOPPY = 65547,
};
// A reorder list holds at most this many rows: the boot priority page
// shows the first entries of a longer BootOrder and keeps the others
// behind them.
constexpr UINTN BOOT_PRIORITY_MAX_ROWS = 10;

// FPLayoutOrder: UINT16 record indexes of the front page's buttons in
// display order (non-volatile, boot-service and runtime access).
constexpr EFI_GUID FP_LAYOUT_ORDER_GUID = {0x4db88a62, 0x6721, 0x47a0, {0x90, 0x82, 0x28, 0x0b, 0x00, 0x32, 0x35, 0x94}};
#define FP_LAYOUT_ORDER_NAME u"FPLayoutOrder"

extern WidgetNode *FrontPageRoot;
extern WidgetNode *BootPriorityRoot;
extern WidgetNode *BootMenuRoot;
// The front page's button order (pool; null once saved) and its count (0
// once saved).
extern UINT16 *FPLayoutOrder;
extern UINT16 FPLayoutOrderCount;

extern const PageLayoutRecord FrontPageRecords[FRONT_PAGE_RECORDS];
extern const LayoutPropertyRecord FrontPageProperties[];
extern const UINT32 FrontPagePropertyCount;
extern const PageLayoutRecord BootPriorityRecords[BOOT_PRIORITY_RECORDS];
extern const PageLayoutRecord BootMenuRecords[BOOT_MENU_RECORDS];
extern const LayoutPropertyRecord BootPriorityProperties[];
extern const UINT32 BootPriorityPropertyCount;
extern const LayoutPropertyRecord BootMenuProperties[];
extern const UINT32 BootMenuPropertyCount;

// Build the trees and set the roots (the front end's start).
VOID BuildFrontPage();
VOID BuildBootPriorityPage();
VOID BuildBootMenuPage();
// Adds the BootOrder entries under the boot priority list: EFI_NOT_FOUND
// without BootOrder, EFI_OUT_OF_RESOURCES when the rows cannot be made.
EFI_STATUS FillBootPriorityList();
// The device icon type of a boot option (hard disk for an unknown number).
UINT16 GetBootDeviceIconType(UINTN OptionNumber);
// The node id of the row look of an icon type.
UINT32 BootRowNodeId(UINT16 IconType);
// Writes FPLayoutOrder and drops the buffer; nothing without a buffer.
VOID SaveLayoutOrder();
// Frees the three pages (the end of a stay; tests).
VOID ReleaseFrontPages();

// What the values and events of the pages' lists need.
// The value data of the front page's list and of the boot priority list: a
// new heap ordered value list over the order itself (not copied; the reorder
// list reads it when it is bound); null when there is nothing to order.
BOUND_ORDERED_VALUES *FrontPageOrderValue();
BOUND_ORDERED_VALUES *BootPriorityOrderValue();
// A new order from a reorder list: Values holds the list's rows in their new
// order. TRUE when it was taken (a permutation of the rows shown).
BOOLEAN TakeFrontPageOrder(const UINT16 *Values);
BOOLEAN TakeBootPriorityOrder(const UINT16 *Values);

// The button handlers.
VOID OnFrontPageEnterSetup(NodeItem *Item);
VOID OnFrontPageLeave(NodeItem *Item);
VOID OnFrontPageShell(NodeItem *Item);
VOID OnFrontPageBootPriority(NodeItem *Item);
VOID OnFrontPageBootMenu(NodeItem *Item);
VOID ConfirmBootPriorityExit(NodeItem *Item);
VOID ConfirmBootMenuExit(NodeItem *Item);
// The reorder lists' handler: nothing to do.
VOID OnReorderListChosen(NodeItem *Item);
