// What the engine's rows, item values and item events need of pages that are
// not built yet: the advanced mode's frame and pages, the dialogs in place of
// the engine's boxes, the confirm boxes, the hotkeys and the static pages.
// Until those pages exist each entry has the least behaviour written next to
// it; the page globals live here so that every page reads the same ones.
#pragma once

#include "gui/framework/controls/option_list.h"
#include "gui/pages/page_tree.h"
#include "uefi/hii.h"

struct PAGE_RECORD;
struct KEY_CODE_RECORD;

// The page and item shown again when a dialog or popup closes.
extern WidgetNode *ReturnPage;
extern NodeItem *ReturnItem;

// The advanced mode: its root and the engine page shown now.
extern WidgetNode *AdvancedRoot;
extern WidgetNode *CurrentAdvancedPage;
// The page depth kept while the board limits the breadcrumb's depth.
extern UINT8 PageDepthTracking;
extern UINT8 PageDepth;
extern UINT8 PageGoingBack;
// 1 while the rows being rebuilt belong to a delete-option list; the
// rebuild marks the form once anything was rebuilt.
extern UINT8 RebuiltListPage;
extern UINT8 RowsRebuilt;
// The form id of the page shown now (readout rows compare with it).
extern UINT16 CurrentPageKey;
// The option list popup's token list (its choice and DialogModal are the
// option list's).
extern UINT16 OptionPopupCount;
extern UINT16 *OptionPopupValues;
extern EFI_HII_HANDLE OptionPopupHii;
// The text popup's buffer and its maximum length in characters.
extern CHAR16 *TextPopupBuffer;
extern UINT16 TextPopupMaxLength;

// The property table of the advanced mode's rows (null: no properties).
extern const LayoutPropertyRecord *AdvancedRowProperties;

// The help text of an engine row that gained the focus (nothing yet).
VOID ShowRowHelp(NodeItem *Item);
// Opens an engine page of the advanced mode by its page index (nothing yet).
VOID OpenAdvancedPage(UINT16 PageIndex);
// The advanced mode's page node of an engine page (null: not open); for
// now only the page shown is known.
WidgetNode *FindOpenAdvancedPage(UINT16 PageIndex);
// The advanced mode's form nodes in order (Index from 0); null past the end.
WidgetNode *AdvancedFormNode(UINTN Index);

// A confirm box: its title and text tokens of the engine's package and the
// code its result is handled with. Until the confirm page exists the last
// request is only remembered.
VOID ShowConfirmBox(UINT16 TitleToken, UINT16 TextToken, UINT8 Code);
extern UINT8 LastConfirmCode;

// The exit page and the flash tool (nothing yet).
VOID OpenExitPage();
VOID OpenFlashTool();

// Rebuilds the option list popup for an item and binds it (nothing yet).
VOID RebuildOptionListPopup(NodeItem *Item);
// Builds and shows the password dialog for an item (nothing yet).
VOID OpenPasswordDialog(NodeItem *Item);
// A character for the password dialog's field (nothing yet).
VOID EditPasswordField(UINT16 *Character);
// TRUE when the option list popup is the page shown now.
BOOLEAN OptionPopupShown();

// Refreshes the front page, the boot pages and every other shown page.
VOID RefreshAllPages();
// A key that no control used, for the front end's hotkeys (nothing yet).
VOID DispatchHotkey(const KEY_CODE_RECORD *Key);
// Keys handed to the hotkeys so far.
extern UINTN HotkeysDispatched;
