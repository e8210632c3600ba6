/*
 * Holds the single shared state record of each dialog, initially zeroed.
 */
#include "gui/pages/dialogs/dialog_state.h"

OPTION_POPUP_STATE OptionPopupDialog = {};
PROGRESS_STATE ProgressDialog = {};
TEXT_POPUP_STATE TextPopupDialog = {};
PASSWORD_STATE PasswordDialog = {};
