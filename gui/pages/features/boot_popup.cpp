#include "gui/pages/features/boot_popup.h"

#include "engine/strings/engine_strings.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/controls/layout_ids.h"
#include "gui/framework/property_ids.h"
#include "gui/pages/dialogs/confirm_box.h"
#include "gui/pages/dialogs/dialog_look.h"
#include "gui/pages/dialogs/dialogs.h"
#include "gui/pages/dialogs/exit_page.h"
#include "gui/pages/engine/item_events.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/page_display.h"
#include "post/boot/boot_options.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"

WidgetNode *BootPopupRoot = nullptr;

const PageLayoutRecord BootPopupRecords[BOOT_POPUP_RECORDS] = {
    {nullptr, 0, 0, LAYOUT_SLIDING_PAGE, 0, BOOT_POPUP_KEY_ROOT, BOOT_POPUP_NODE_ROOT},
    {nullptr, 0, 0, LAYOUT_IMAGE, BOOT_POPUP_KEY_ROOT, BOOT_POPUP_KEY_BACKDROP, BOOT_POPUP_NODE_BACKDROP},
    {nullptr, 0, 0, LAYOUT_IMAGE, BOOT_POPUP_KEY_ROOT, BOOT_POPUP_KEY_BAND, BOOT_POPUP_NODE_BAND},
    {nullptr, 0, 0, LAYOUT_FLOW_CONTAINER, BOOT_POPUP_KEY_ROOT, BOOT_POPUP_KEY_FLOW, BOOT_POPUP_NODE_FLOW},
    {nullptr, STR_BOOT_POPUP_TITLE, BOUND_TEXT, LAYOUT_TEXT, BOOT_POPUP_KEY_FLOW, BOOT_POPUP_KEY_TITLE, BOOT_POPUP_NODE_TITLE},
    {nullptr, 0, 0, LAYOUT_SEPARATOR, BOOT_POPUP_KEY_FLOW, BOOT_POPUP_KEY_SEPARATOR, BOOT_POPUP_NODE_SEPARATOR},
    {nullptr, 0, BOUND_OPTION_TEXT, LAYOUT_OPTION_LIST, BOOT_POPUP_KEY_FLOW, BOOT_POPUP_KEY_LIST, BOOT_POPUP_NODE_LIST},
    {BackToPreviousPage, STR_BUTTON_CANCEL, BOUND_TEXT, LAYOUT_BUTTON, BOOT_POPUP_KEY_ROOT, BOOT_POPUP_KEY_CANCEL,
     BOOT_POPUP_NODE_CANCEL},
};

const LayoutPropertyRecord BootPopupProperties[] = {
    LIST_PAGE_PROPERTIES(BOOT_POPUP_NODE_ROOT, BOOT_POPUP_NODE_BACKDROP, BOOT_POPUP_NODE_BAND, BOOT_POPUP_NODE_FLOW,
                         BOOT_POPUP_NODE_TITLE, BOOT_POPUP_NODE_SEPARATOR, BOOT_POPUP_NODE_LIST, BOOT_POPUP_NODE_CANCEL),
    END_TABLE(),
};
const UINT32 BootPopupPropertyCount = sizeof(BootPopupProperties) / sizeof(BootPopupProperties[0]);

namespace {

WidgetNode *BootPopupNodes = nullptr;

UINT32 BootPopupKind(const PageLayoutRecord *Record) {
  switch (Record->Key) {
    case BOOT_POPUP_KEY_ROOT: return ITEM_KIND_DIALOG_ROOT;
    case BOOT_POPUP_KEY_TITLE:
    case BOOT_POPUP_KEY_CANCEL: return ITEM_KIND_FRONT_PAGE_TEXT;
    case BOOT_POPUP_KEY_LIST: return ITEM_KIND_CALLBACK_LIST;
    default: return 0;
  }
}

// One byte per item, 1 for an item the post manager reports as disabled:
// as many bytes as there are items (null when there are none or memory
// runs out).
UINT8 *DisabledFlags(UINT16 Count) {
  if (Count == 0) return nullptr;
  auto *flags = static_cast<UINT8 *>(AllocZeroPool(Count));
  for (UINT16 i = 0; flags != nullptr && i < Count; ++i) flags[i] = IsBootMenuItemDisabled(i, 0, 0, 0) ? 1 : 0;
  return flags;
}

VOID FreeBootPopup() {
  if (BootPopupRoot != nullptr && ShownPageNode == BootPopupRoot) ShownPageNode = nullptr;
  FreeListPage(&BootPopupRoot, &BootPopupNodes);
}

}  // namespace

UINT16 BootPopupItemOfRow(UINT16 Row, UINT16 Count) {
  UINT8 *flags = DisabledFlags(Count);
  if (flags == nullptr) return Count;
  UINT16 item = Count;
  for (UINT16 i = 0, shown = 0; i < Count; ++i) {
    if (flags[i] != 0) continue;
    if (shown++ == Row) {
      item = i;
      break;
    }
  }
  FreeAndClear(&flags);
  return item;
}

VOID BuildBootMenuPopup() {
  FreeBootPopup();
  BootPopupRoot = BuildListPage(BootPopupRecords, BOOT_POPUP_RECORDS, BootPopupProperties, BootPopupKind, OnBootMenuPopupItem,
                                &BootPopupNodes);
  if (BootPopupRoot == nullptr) return;
  for (UINT32 i = 0; i < BOOT_POPUP_RECORDS; ++i) {
    WidgetNode &n = BootPopupNodes[i];
    if (n.LayoutKey != (INT32)BOOT_POPUP_KEY_LIST) n.SubStyle = 202;
    if (BootPopupRecords[i].Handler != nullptr) n.Clickable = 1;
  }
}

VOID OpenBootMenuPopup(NodeItem *Item) {
  (VOID)Item;
  if (CountBootMenuItems() == 0) {
    UINT8 answer = 0;
    TraceFailure("the boot menu's message",
                 ShowMessageBoxText(const_cast<CHAR16 *>(u"Boot Menu"), const_cast<CHAR16 *>(u"The system cannot find any bootable devices."),
                                    MESSAGE_BOX_OK, &answer));
    return;
  }
  BuildBootMenuPopup();
  if (BootPopupRoot != nullptr) ShowPage(BootPopupRoot, nullptr);
}

VOID OnBootMenuPopupItem(NodeItem *Item, INT32 *Code) {
  if (Code == nullptr) return;
  const UINT16 count = CountBootMenuItems();
  if (*Code == -1) {
    UINT8 *flags = DisabledFlags(count);
    UINT16 shown = 0;
    for (UINT16 i = 0; flags != nullptr && i < count; ++i) shown += flags[i] == 0 ? 1 : 0;
    CHAR16 **rows = shown != 0 ? static_cast<CHAR16 **>(AllocZeroPool(shown * sizeof(CHAR16 *))) : nullptr;
    UINT16 kept = 0;
    for (UINT16 i = 0; rows != nullptr && i < count; ++i) {
      if (flags[i] != 0) continue;
      const CHAR16 *name = GetBootMenuItemName(i, 0, 0);
      const UINTN length = name != nullptr ? StrLength(name) : 0;
      auto *copy = static_cast<CHAR16 *>(AllocZeroPool((length + 1) * sizeof(CHAR16)));
      if (copy == nullptr) break;  // out of memory: the rows before it (a row left out would shift the choice)
      if (length != 0) CopyBytes(copy, name, length * sizeof(CHAR16));
      rows[kept++] = copy;
    }
    FreeAndClear(&flags);
    SetListRows(CallbackListOf(Item), rows, kept, nullptr);
    return;
  }
  if (*Code < 0 || *Code > 0xFFFF) return;
  const UINT16 item = BootPopupItemOfRow(static_cast<UINT16>(*Code), count);
  if (item >= count) return;
  BootMenuItemFromSetup(item);
}

VOID ReleaseBootMenuPopup() { FreeBootPopup(); }
