#include "gui/pages/page_seams.h"

WidgetNode *CurrentAdvancedPage = nullptr;
UINT8 PageDepthTracking = 0;
UINT8 PageDepth = 0;
UINT8 PageGoingBack = 0;
UINT8 RebuiltListPage = 0;
UINT8 RowsRebuilt = 0;
const LayoutPropertyRecord *AdvancedRowProperties = nullptr;
UINT8 LastConfirmCode = 0;
MESSAGE_TEXT LastMessageRecord = {};
UINT8 LastMessageType = 0;
UINTN HotkeysDispatched = 0;

VOID ShowRowHelp(NodeItem *Item) {}
VOID OpenAdvancedPage(UINT16 PageIndex) {}
WidgetNode *FindOpenAdvancedPage(UINT16 PageIndex) { return nullptr; }
WidgetNode *AdvancedFormNode(UINTN Index) { return nullptr; }

VOID ShowConfirmBox(UINT16 TitleToken, UINT16 TextToken, UINT8 Code) { LastConfirmCode = Code; }

VOID OpenExitPage() {}
VOID OpenFlashTool() {}

UINT32 ShowMessageBox(const MESSAGE_TEXT *Record, UINT8 Type) {
  if (Record != nullptr) LastMessageRecord = *Record;
  LastMessageType = Type;
  return 1;
}

VOID RefreshAllPages() {}
VOID DispatchHotkey(const KEY_CODE_RECORD *Key) { ++HotkeysDispatched; }
