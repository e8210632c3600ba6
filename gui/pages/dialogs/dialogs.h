// The front end's dialogs in place of the engine's text-mode boxes: the
// message box with literal or HII texts, the popup list of options, the
// progress dialog, the one-line text entry popup and the password dialog of
// an engine password question. While the front end runs, the post manager's
// message box, popup list and progress box members point at the functions
// here. Each dialog is a small static page built from its tables; the modal
// ones run the input manager's modal loop until a button or the list ends it.
#pragma once

#include "engine/message_text.h"
#include "gui/pages/dialogs/dialog_state.h"
#include "gui/pages/page_tree.h"
#include "interfaces/driver/post_manager.h"

struct CONTROL_RECORD;

// ---- module state ------------------------------------------------------------------

// 1 while a modal dialog runs its loop (defined with the option list).
extern UINT8 DialogModal;
// The state of each dialog is its record in dialog_state.h.
// The password dialog shown again for another try at the question its
// current field edits (PasswordDialog.PasswordFieldItem), the typed text of
// that field freed; without one, the return page.
VOID ReopenPasswordDialog();

// ---- layout --------------------------------------------------------------------------

// Layout keys and node ids the dialogs' code looks for.
enum : UINT32 {
  OPTION_POPUP_KEY_ROOT = 17,
  OPTION_POPUP_KEY_FLOW = 24,
  OPTION_POPUP_KEY_TITLE = 20,
  OPTION_POPUP_KEY_TEXT = 27,
  OPTION_POPUP_KEY_OK = 22,
  OPTION_POPUP_KEY_CANCEL = 23,
  PROGRESS_KEY_TITLE = 72,
  PROGRESS_KEY_TEXT = 73,
  PROGRESS_KEY_LINE = 74,
  PROGRESS_KEY_BAR = 75,
  TEXT_POPUP_NODE_ENTRY = 40966,
  PASSWORD_KEY_CURRENT = 31,
  PASSWORD_KEY_NEW = 34,
  PASSWORD_KEY_CONFIRM = 37,
  PASSWORD_KEY_OK = 38,
  PASSWORD_KEY_CANCEL = 39,
};
// Item kinds of the dialogs' roots and fields.
enum : UINT32 {
  ITEM_KIND_OPTION_POPUP_ROOT = 65888,
  ITEM_KIND_PROGRESS_ROOT = 65824,
  ITEM_KIND_PASSWORD_ROOT = 65856,
  ITEM_KIND_PASSWORD_FIELD = 65857,  // not bound yet
  ITEM_KIND_BOARD_TEXT = 65584,
  ITEM_KIND_TEXT_POPUP_LABEL = 65555,
  ITEM_KIND_TEXT_POPUP_BUTTON = 65557,
};

#define OPTION_POPUP_RECORDS 11
#define PROGRESS_RECORDS 7
#define TEXT_POPUP_RECORDS 8
#define PASSWORD_RECORDS 16
extern const PageLayoutRecord OptionPopupRecords[OPTION_POPUP_RECORDS];
extern const LayoutPropertyRecord OptionPopupProperties[];
extern const UINT32 OptionPopupPropertyCount;
extern const PageLayoutRecord ProgressRecords[PROGRESS_RECORDS];
extern const LayoutPropertyRecord ProgressProperties[];
extern const UINT32 ProgressPropertyCount;
extern const PageLayoutRecord TextPopupRecords[TEXT_POPUP_RECORDS];
extern const LayoutPropertyRecord TextPopupProperties[];
extern const UINT32 TextPopupPropertyCount;
extern const PageLayoutRecord PasswordRecords[PASSWORD_RECORDS];
extern const LayoutPropertyRecord PasswordProperties[];
extern const UINT32 PasswordPropertyCount;

// The dialogs' pages live for the whole stay (each is built at the front
// end's start by its Build routine below); ReleaseDialogs frees them and
// every buffer the dialogs keep.
VOID ReleaseDialogs();

// ---- the post manager's boxes ----------------------------------------------------------

EFI_STATUS EFIAPI ShowMessageBoxText(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Result);
EFI_STATUS EFIAPI ShowOptionListPopup(EFI_HII_HANDLE Handle, UINT16 TitleToken, UINT16 HelpToken, POST_MENU_ITEM *Items, UINT16 Count,
                                      UINT16 *Selection);
EFI_STATUS EFIAPI PostManagerProgressHook(UINT8 Action, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINTN Percent, VOID **Box,
                                          POST_BOX_KEY *PressedKey);

// ---- message boxes -----------------------------------------------------------------------

// A message titled by an engine string id with a literal text, and one with
// both as engine string ids; the result byte gets 0 for Ok or Yes, 1 for
// Cancel or No. Always EFI_SUCCESS.
EFI_STATUS ShowMessageBoxWithText(UINT16 TitleId, const CHAR16 *Text, UINT8 Type, UINT8 *Result);
EFI_STATUS ShowMessageBoxById(UINT16 TitleId, UINT16 TextId, UINT8 Type, UINT8 *Result);
// The records the three message functions fill (their tokens stay for the
// stay): 0 ShowMessageBoxText, 1 ShowMessageBoxWithText, 2 ShowMessageBoxById.
const MESSAGE_TEXT *DialogMessageRecord(UINTN Which);

// ---- the option list popup ---------------------------------------------------------------

struct OPTION_POPUP_REQUEST {
  UINT16 TitleToken;
  UINT16 ItemCount;
  POST_MENU_ITEM *Items;  // visible rows first, then the hidden ones
  UINT16 TextToken;
  UINT16 HiddenCount;
};
// Runs the popup; the index of the chosen row among the visible rows.
UINT16 RunOptionListPopup(EFI_HII_HANDLE HiiHandle, OPTION_POPUP_REQUEST *Request);
VOID BuildOptionListPopup();
// Binds a copy of the item (as an engine value) to the list node under Node.
VOID BindOptionListRow(WidgetNode *Node, NodeItem *Item);
VOID SetOptionListTexts(UINT16 TitleToken, UINT16 TextToken);
// The popup rebuilt and bound to an engine question's item.
VOID RebuildOptionListPopup(NodeItem *Item);
// TRUE when the option list popup is the page shown now.
BOOLEAN OptionPopupShown();
VOID OnOptionListOk(NodeItem *Item);
VOID OnOptionListCancel(NodeItem *Item);

// ---- the progress dialog -----------------------------------------------------------------

enum : UINT8 { PROGRESS_OPEN = 1, PROGRESS_UPDATE = 2, PROGRESS_CLOSE = 3 };
EFI_STATUS ShowProgressDialog(UINT8 Action, const CHAR16 *Title, const CHAR16 *Text, VOID *Reserved, UINT64 Percent, POST_BOX_KEY *Key);
VOID BuildProgressPage();
VOID SetProgressTexts(const MESSAGE_TEXT *Record, UINT16 ValueToken);
// The line the progress dialog shows for a percentage (Dots dots after
// 100 %), into Buffer of Size characters.
VOID FormatProgressLine(UINT64 Percent, UINT8 Dots, CHAR16 *Buffer, UINTN Size);

// ---- the text entry popup ----------------------------------------------------------------

// Asks for a line of text into Buffer (at most MaxLength characters); the
// title and prompt are strings of HiiHandle, or the popup's own without one.
VOID *ShowTextInputDialog(EFI_HII_HANDLE HiiHandle, UINT16 TitleId, UINT16 PromptId, CHAR16 *Buffer, UINT16 MaxLength);
VOID BuildTextInputPage();
VOID OnTextInputDone(NodeItem *Item);
VOID OnTextInputEnter(NodeItem *Item);

// ---- the password dialog -----------------------------------------------------------------

// The results of CheckPasswordFields.
enum : UINT64 {
  PASSWORD_STORED = 1,
  PASSWORD_CLEAR_ASKED = 2,
  PASSWORD_INVALID = 3,
  PASSWORD_CURRENT_WRONG = 4,
};
VOID BuildPasswordDialog();
// Gives the input box its error box and page display (the front end's start).
VOID ConnectInputBox();
VOID SetupPasswordDialog(WidgetNode *Root, NodeItem *Item);
BOOLEAN HasStoredPassword(NodeItem *Item);
// One key for the field bound to Item: a character 0x20-0x7E is appended
// below the question's maximum size, Backspace (action 12) takes the last off.
VOID EditPasswordField(WidgetNode *Root, NodeItem *Item, UINT16 Key, UINT32 Action);
// The key the item events hand on, for the focused field of the dialog.
VOID EditPasswordField(UINT16 *Character);
UINT64 CheckPasswordFields(WidgetNode *Root);
// Zeroes and frees the typed texts of the three fields.
VOID ClearPasswordFields(WidgetNode *Root);
// Builds and shows the password dialog for an engine password question.
VOID OpenPasswordDialog(NodeItem *Item);
VOID OnPasswordDialogOk(NodeItem *Item);
VOID OnPasswordDialogCancel(NodeItem *Item);
// The typed text of a field (key 31, 34 or 37) and its length, for the
// confirm box's retry; null when nothing was typed.
const CHAR16 *PasswordFieldText(UINT32 Key, UINTN *Length);
// Zeroes and frees the typed text of one field.
VOID FreePasswordFieldText(UINT32 Key);
