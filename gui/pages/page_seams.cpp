/*
 * Holds page globals that the row and event code shares, and gives a set of entry points empty
 * bodies, so a call to them returns with no effect.
 */
#include "gui/pages/page_seams.h"

UINT8 RebuiltListPage = 0;
UINT8 RowsRebuilt = 0;
WidgetNode *KivPageRoot = nullptr;
WidgetNode *FanTuningRoot = nullptr;
WidgetNode *FavouritesRoot = nullptr;
NodeItem *PasswordFieldItem = nullptr;


VOID OpenDateTimePage(NodeItem *Item) {}
VOID OpenFlashTool() {}

VOID ApplyKivPerformanceProfile() {}
VOID CommitKivBootOrder() {}
VOID ReloadKivPageDefaults() {}
VOID RememberOcPresetState() {}


// The handlers share one signature, and all three arguments are ignored.
VOID OnF3Favourites(VOID *Owner, VOID *Object, VOID *Data) {}
VOID OnF4LedPopup(VOID *Owner, VOID *Object, VOID *Data) {}
VOID OnF6FanTuning(VOID *Owner, VOID *Object, VOID *Data) {}
VOID OnF7Switch(VOID *Owner, VOID *Object, VOID *Data) {}
VOID OnF8BootMenu(VOID *Owner, VOID *Object, VOID *Data) {}
VOID OnF9Search(VOID *Owner, VOID *Object, VOID *Data) {}
VOID OnF12ScreenCapture(VOID *Owner, VOID *Object, VOID *Data) {}
