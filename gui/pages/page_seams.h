// What the engine's rows, item values and item events need of pages that are
// not built yet: the advanced mode's frame and pages, the dialogs in place of
// the engine's boxes, the confirm boxes, the hotkeys and the static pages.
// Until those pages exist each entry has the least behaviour written next to
// it; the page globals live here so that every page reads the same ones.
#pragma once

#include "gui/pages/advanced_mode.h"
#include "gui/pages/page_tree.h"
#include "uefi/hii.h"

struct PAGE_RECORD;
struct KEY_CODE_RECORD;

// The page and item shown again when a dialog or popup closes.
extern WidgetNode *ReturnPage;
extern NodeItem *ReturnItem;
// 1 while a modal dialog runs its loop.
extern UINT8 DialogModal;

// 1 while the rows being rebuilt belong to a delete-option list; the
// rebuild marks the form once anything was rebuilt.
extern UINT8 RebuiltListPage;
extern UINT8 RowsRebuilt;
// The form id of the page shown now (readout rows compare with it).
extern UINT16 CurrentPageKey;
// The option list popup: the row chosen, and the token list it offers.
extern UINT8 OptionPopupChosen;
extern UINT16 OptionPopupChoice;
extern UINT16 OptionPopupCount;
extern UINT16 *OptionPopupValues;
extern EFI_HII_HANDLE OptionPopupHii;
// The text popup's buffer and its maximum length in characters.
extern CHAR16 *TextPopupBuffer;
extern UINT16 TextPopupMaxLength;

// The property table of the advanced mode's rows (null: no properties).
extern const LayoutPropertyRecord *AdvancedRowProperties;

// A confirm box: its title and text tokens of the engine's package and the
// code its result is handled with. Until the confirm page exists the last
// request is only remembered.
VOID ShowConfirmBox(UINT16 TitleToken, UINT16 TextToken, UINT8 Code);
extern UINT8 LastConfirmCode;

// The flash tool (nothing yet). The exit page is in exit_page.h.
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
