#include "gui/pages/page_seams.h"

WidgetNode *ReturnPage = nullptr;
NodeItem *ReturnItem = nullptr;
UINT8 DialogModal = 0;
WidgetNode *AdvancedRoot = nullptr;
WidgetNode *CurrentAdvancedPage = nullptr;
UINT8 PageDepthTracking = 0;
UINT8 PageDepth = 0;
UINT8 PageGoingBack = 0;
UINT8 RebuiltListPage = 0;
UINT8 RowsRebuilt = 0;
UINT16 CurrentPageKey = 0;
UINT8 OptionPopupChosen = 0;
UINT16 OptionPopupChoice = 0;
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
WidgetNode *FindOpenAdvancedPage(UINT16 PageIndex) { return nullptr; }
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

namespace {
// The confirm boxes of the key actions, by their title and text tokens.
VOID ConfirmSaveAndExit() { ShowConfirmBox(40, 42, 1); }
VOID ConfirmExitWithoutSaving() { ShowConfirmBox(48, 49, 2); }
VOID ConfirmResetWithoutSaving() { ShowConfirmBox(50, 51, 10); }
VOID ConfirmSaveSetupValues() { ShowConfirmBox(46, 47, 3); }
VOID ConfirmLoadPreviousValues() { ShowConfirmBox(32, 33, 4); }
VOID ConfirmLoadOptimizedDefaults() { ShowConfirmBox(37, 39, 5); }
VOID ConfirmSaveUserDefaults() { ShowConfirmBox(52, 47, 6); }
VOID ConfirmRestoreUserDefaults() { ShowConfirmBox(53, 54, 7); }
}  // namespace

const OEM_ACTION_ROW OemActionTable[] = {
    {39, OpenFlashTool},
    {1, ConfirmSaveAndExit},
    {2, ConfirmExitWithoutSaving},
    {9, OpenExitPage},
    {10, ConfirmResetWithoutSaving},
    {3, ConfirmSaveSetupValues},
    {4, ConfirmLoadPreviousValues},
    {5, ConfirmLoadOptimizedDefaults},
    {6, ConfirmSaveUserDefaults},
    {7, ConfirmRestoreUserDefaults},
    {0xFF, nullptr},
};
