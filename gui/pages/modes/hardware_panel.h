// Around the advanced frame and the KIV page: the hardware information
// panel whose values are refreshed one at a time, the shortcut buttons with
// their balloons, and the string
// setter every page uses to put a formatted text under a string id in
// every language.
#pragma once

#include "gui/pages/page_tree.h"
#include "uefi/hii.h"

// Formats the text (at most 1,024 characters) and sets it under the string
// id in every language of the package; the status of the last HII call.
EFI_STATUS SetHiiStringAllLanguages(EFI_HII_HANDLE Package, UINT16 StringId, const CHAR16 *Format, ...);

VOID BuildHardwareInfoPanel();
// Takes the panel's nodes out of the frame and frees them.
VOID ReleaseHardwareInfoPanel();
// One value of the panel per call (the advanced page's timer).
EFI_STATUS RotateHardwareInfo(NodeItem *Item);
extern UINT64 HardwareInfoPosition;

// The icon buttons.
VOID OnSearchIcon(NodeItem *Item);
VOID OnKivLanguageIcon(NodeItem *Item);
VOID OnKivLedIcon(NodeItem *Item);
