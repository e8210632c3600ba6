#include "gui/pages/page_seams.h"

#include "engine/setup_data.h"

WidgetNode *ReturnPage = nullptr;
NodeItem *ReturnItem = nullptr;
WidgetNode *AdvancedRoot = nullptr;
WidgetNode *CurrentAdvancedPage = nullptr;
UINT8 PageDepthTracking = 0;
UINT8 PageDepth = 0;
UINT8 PageGoingBack = 0;
UINT8 RebuiltListPage = 0;
UINT8 RowsRebuilt = 0;
UINT16 CurrentPageKey = 0;
UINT16 OptionPopupCount = 0;
UINT16 *OptionPopupValues = nullptr;
EFI_HII_HANDLE OptionPopupHii = nullptr;
CHAR16 *TextPopupBuffer = nullptr;
UINT16 TextPopupMaxLength = 0;
const LayoutPropertyRecord *AdvancedRowProperties = nullptr;
UINT8 LastConfirmCode = 0;
UINTN HotkeysDispatched = 0;

VOID ShowRowHelp(NodeItem *Item) {}
VOID OpenAdvancedPage(UINT16 PageIndex) {}
// The only page known to be open is the one shown.
WidgetNode *FindOpenAdvancedPage(UINT16 PageIndex) {
  NodeItem *item = ItemOf(CurrentAdvancedPage);
  if (item == nullptr || item->Kind != ITEM_KIND_PAGE_ITEM || item->Payload == nullptr) return nullptr;
  return static_cast<const PAGE_RECORD *>(item->Payload)->PageIndex == PageIndex ? CurrentAdvancedPage : nullptr;
}
WidgetNode *AdvancedFormNode(UINTN Index) { return nullptr; }

VOID ShowConfirmBox(UINT16 TitleToken, UINT16 TextToken, UINT8 Code) { LastConfirmCode = Code; }

VOID OpenExitPage() {}
VOID OpenFlashTool() {}

VOID RebuildOptionListPopup(NodeItem *Item) {}
VOID OpenPasswordDialog(NodeItem *Item) {}
VOID EditPasswordField(UINT16 *Character) {}
BOOLEAN OptionPopupShown() { return FALSE; }

VOID RefreshAllPages() {}
VOID DispatchHotkey(const KEY_CODE_RECORD *Key) { ++HotkeysDispatched; }
