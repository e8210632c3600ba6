// The user profile page: the setup services' LaunchUserProfile opens it
// modally for a platform module, whose serializer owns the profile format.
// The page browses the USB drives and their folders, lists the *.CMO files,
// loads one after asking (Enter), saves the settings under a typed name (F2)
// and exports the board's settings as a UTF-16 text file (Ctrl+F2); Esc and
// Exit leave after asking.
//
// A typed name is a file name, never a path: names with '\', '/', ':' or a
// control character are refused and nothing is written.
#pragma once

#include "gui/pages/page_tree.h"
#include "interfaces/driver/setup_services.h"

enum : UINT32 {
  PROFILE_KEY_ROOT = 700416,
  PROFILE_NODE_ROOT = 702464,
  PROFILE_NODE_DRIVES = 702479,
  PROFILE_NODE_FILES = 702480,
  PROFILE_NODE_EXIT = 702486,
};
constexpr UINT32 ITEM_KIND_PROFILE_PAGE = 266247;
// The longest name the user can type.
constexpr UINT16 PROFILE_NAME_CHARS = 20;

#define PROFILE_PAGE_RECORDS 23
extern const PageLayoutRecord ProfilePageRecords[PROFILE_PAGE_RECORDS];
extern const LayoutPropertyRecord ProfilePageProperties[];
extern const UINT32 ProfilePagePropertyCount;

extern WidgetNode *ProfilePageRoot;
// The platform module's serializer while the page runs.
extern SETUP_PROFILE_SERIALIZER ProfileSerializer;
// The folder the file list shows (a DIRECTORY_PATH_CHARS buffer).
extern CHAR16 ProfileDirectory[];

// The setup services' member: without a USB volume a message and
// EFI_LOAD_ERROR; otherwise the page runs until the user leaves it.
EFI_STATUS LaunchUserProfilePage(SETUP_PROFILE_SERIALIZER Serializer);
VOID BuildProfilePage();
VOID FillProfileFileList();
VOID OnProfileDriveChosen(NodeItem *Item, INT32 *Code);
VOID OnProfileLoad(NodeItem *Item, INT32 *Code);
VOID OnProfileSaveKey(NodeItem *Item);
VOID OnProfilePageExit(NodeItem *Item);
VOID ConfirmLeaveProfilePage();

// Whether a typed name may name a file: 1 to PROFILE_NAME_CHARS characters,
// none of them '\', '/', ':' or a control character.
BOOLEAN IsProfileFileName(const CHAR16 *Name);
// The steps after their questions: a profile file loaded (the result box
// shown; EFI_LOAD_ERROR when the file cannot be opened), the settings saved
// or exported under a typed name (FALSE when nothing was written).
EFI_STATUS LoadProfileFile(const CHAR16 *Path);
BOOLEAN SaveProfileAs(const CHAR16 *Name);
BOOLEAN ExportSettingsAs(const CHAR16 *Name);
// The export's text (UTF-16LE, the byte-order mark first): a pool buffer of
// *Chars characters, null when no question is listed.
CHAR16 *BuildSettingsText(UINTN *Chars);

VOID ReleaseProfilePage();
