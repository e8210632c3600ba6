// The dialogs' state, one record per dialog, for the dialogs and for the
// engine's rows that fill and read them (the modal flag and the option
// list's choice are the option list control's: DialogModal,
// OptionPopupChoice, OptionPopupChosen).
#pragma once

#include "gui/pages/page_tree.h"
#include "uefi/hii.h"

// The option list popup: its tree, the visible rows' tokens of OptionPopupHii
// and the engine item bound to the list (the row chosen and whether one was
// are the option list's, OptionPopupChoice and OptionPopupChosen).
struct OPTION_POPUP_STATE {
  WidgetNode *OptionPopupRoot;
  UINT16 *OptionPopupValues;
  UINT16 OptionPopupCount;
  EFI_HII_HANDLE OptionPopupHii;
  NodeItem *OptionPopupBoundItem;
};
extern OPTION_POPUP_STATE OptionPopupDialog;
// The progress dialog: its tree, the last percentage (freed with the dialog)
// and the dots after 100 %.
struct PROGRESS_STATE {
  WidgetNode *ProgressRoot;
  UINT32 *ProgressValue;
  UINT8 ProgressDots;
};
extern PROGRESS_STATE ProgressDialog;
// The text entry popup: its tree and the caller's buffer with its limit in
// characters.
struct TEXT_POPUP_STATE {
  WidgetNode *TextPopupRoot;
  CHAR16 *TextPopupBuffer;
  UINT16 TextPopupMaxLength;
};
extern TEXT_POPUP_STATE TextPopupDialog;
// The password dialog: its tree, whether the edited question has a password,
// the last check's result, and the item of the question its current field
// edits (null: none).
struct PASSWORD_STATE {
  WidgetNode *PasswordRoot;
  UINT8 PasswordStored;
  UINT64 PasswordResult;
  NodeItem *PasswordFieldItem;
};
extern PASSWORD_STATE PasswordDialog;
