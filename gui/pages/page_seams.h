// What the engine's rows, item values and item events need of pages that are
// not built yet: the advanced mode's frame and pages, the dialogs in place of
// the engine's boxes, the confirm boxes, the hotkeys and the static pages.
// Until those pages exist each entry has the least behaviour written next to
// it; the page globals live here so that every page reads the same ones.
#pragma once

#include "engine/message_text.h"
#include "gui/pages/advanced_mode.h"
#include "gui/pages/confirm_box.h"
#include "gui/pages/dialogs.h"
#include "gui/pages/front_page.h"
#include "gui/pages/hotkeys.h"
#include "gui/framework/controls/option_list.h"
#include "gui/pages/page_tree.h"
#include "uefi/hii.h"

struct PAGE_RECORD;
struct KEY_CODE_RECORD;

// The page and item shown again when a dialog or popup closes.
extern WidgetNode *ReturnPage;
extern NodeItem *ReturnItem;

// 1 while the rows being rebuilt belong to a delete-option list; the
// rebuild marks the form once anything was rebuilt.
extern UINT8 RebuiltListPage;
extern UINT8 RowsRebuilt;
// The form id of the page shown now (readout rows compare with it).
extern UINT16 CurrentPageKey;
// The property table of the advanced mode's rows (null: no properties).
extern const LayoutPropertyRecord *AdvancedRowProperties;

// The date and time page that the clocks of the frames open (nothing yet).
VOID OpenDateTimePage(NodeItem *Item);
// The flash tool (nothing yet). The exit page is in exit_page.h.
VOID OpenFlashTool();

// The static pages the confirm actions show (null until they are built):
// the KIV page, the fan tuning page and the favourites. The front page and
// the boot pages are in front_page.h.
extern WidgetNode *KivPageRoot;
extern WidgetNode *FanTuningRoot;
extern WidgetNode *FavouritesRoot;
// The KIV page: its performance profile applied, its boot order taken into
// the cached BootOrder, and its switches, profile and boot list shown again
// after the defaults were loaded (nothing yet).
VOID ApplyKivPerformanceProfile();
VOID CommitKivBootOrder();
VOID ReloadKivPageDefaults();
// The performance preset's state kept before defaults are loaded (nothing yet).
VOID RememberOcPresetState();
// The password dialog: the item of the question its current field edits
// (null: none; set up by SetupPasswordDialog), and the dialog shown again
// for another try, the typed text of the current field freed (dialogs.cpp).
extern NodeItem *PasswordFieldItem;
VOID ReopenPasswordDialog();

// The hotkeys of the pages not built yet (nothing yet).
VOID OnF3Favourites(VOID *Owner, VOID *Object, VOID *Data);
VOID OnF4LedPopup(VOID *Owner, VOID *Object, VOID *Data);
VOID OnF6FanTuning(VOID *Owner, VOID *Object, VOID *Data);
VOID OnF7Switch(VOID *Owner, VOID *Object, VOID *Data);
VOID OnF8BootMenu(VOID *Owner, VOID *Object, VOID *Data);
VOID OnF9Search(VOID *Owner, VOID *Object, VOID *Data);
VOID OnF12ScreenCapture(VOID *Owner, VOID *Object, VOID *Data);
