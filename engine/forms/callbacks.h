// Driver callbacks of questions through the form set's Config Access
// protocol: the only road from the engine to a driver's Callback. The
// question's value goes from the variable cache to the driver packed by its
// opcode, the old value stands in the cache while the driver decides, the
// value the driver accepts (or changes) is written back, a successful
// CHANGING is followed by CHANGED, and the driver's action request is handed
// on. The flags below tell the browser a driver call is running.
#pragma once

#include "uefi/base.h"
#include "uefi/hii.h"
#include "uefi/ifr.h"

struct CONTROL_RECORD;

// Set for the time of one call into a driver that the engine makes.
extern BOOLEAN BrowserCallingDriver;
// Set for the time of a callback (or a whole broadcast of callbacks).
extern BOOLEAN CallbackRunning;
// The question's cached value before a change (SaveControlOldValue), and a
// password question's newly typed text (SetControlOldValue); null when none.
extern UINT8 *SavedOldValue;
extern UINTN SavedOldValueSize;
extern UINT8 *PendingPasswordValue;
extern UINTN PendingPasswordValueSize;
// Set by the action-request processing for FORM_DISCARD and
// FORM_DISCARD_EXIT: the value the driver answered is not written back.
extern BOOLEAN DiscardRequested;
// Entries of the ordered list being changed, set by the ordered-list control
// before it reports a change; 0 stands for the list's maximum.
extern UINT16 OrderedListEntryCount;

// Engine action codes.
constexpr UINTN ENGINE_ACTION_CHANGING = 1;
constexpr UINTN ENGINE_ACTION_RETRIEVE = 2;
constexpr UINTN ENGINE_ACTION_FORM_OPEN = 3;
constexpr UINTN ENGINE_ACTION_FORM_CLOSE = 4;
constexpr UINTN ENGINE_ACTION_STANDARD_DEFAULTS = 0x1000;
constexpr UINTN ENGINE_ACTION_MANUFACTURING_DEFAULTS = 0x1001;

// The value type sent for ACTION questions.
constexpr UINT8 CALLBACK_TYPE_ACTION = 8;
// The HII handle of the engine's own pages: no driver stands behind them.
constexpr UINT64 ENGINE_PAGE_HII_HANDLE = ~0ull;

// Sets BrowserCallingDriver for the time of one driver call; afterwards the
// flag keeps its value only when it was set before.
struct DRIVER_CALL_SCOPE {
  BOOLEAN Was;
  DRIVER_CALL_SCOPE() : Was(BrowserCallingDriver) { BrowserCallingDriver = TRUE; }
  ~DRIVER_CALL_SCOPE() {
    if (!Was) BrowserCallingDriver = FALSE;
  }
  DRIVER_CALL_SCOPE(const DRIVER_CALL_SCOPE &) = delete;
  DRIVER_CALL_SCOPE &operator=(const DRIVER_CALL_SCOPE &) = delete;
};

// Calls the Callback of the Config Access of the driver behind HiiHandle,
// then ends the batch of HII changes it made and carries out its action
// request (ProcessActionRequest).
EFI_STATUS CallConfigAccessCallback(EFI_HII_HANDLE HiiHandle, UINT16 QuestionId, UINT8 Type, EFI_IFR_TYPE_VALUE *Value,
                                    EFI_BROWSER_ACTION Action);
// Sends the engine action for Control to its driver (see the codes above).
EFI_STATUS InvokeControlCallback(CONTROL_RECORD *Control, UINT16 QuestionId, UINTN Unused, UINTN Action);
// Sends CHANGING with the ACTION type and the opcode's prompt token; the
// cache is neither read nor written and no CHANGED follows.
EFI_STATUS InvokeActionCallback(CONTROL_RECORD *Control, UINT16 QuestionId);
// Keeps a copy of the question's cached value for the next callback; NULL
// only releases the copy.
VOID SaveControlOldValue(CONTROL_RECORD *Control);
// Keeps a password question's new text (a UCS-2 string) for the next
// callback; NULL only releases the copy.
VOID SetControlOldValue(CONTROL_RECORD *Control, const VOID *Data);
// Sends one engine action to every callback question of every page of a
// form set.
VOID BroadcastCallbackAction(UINTN Action);

// The engine page the front end shows; the action requests submit and
// discard its form.
extern UINT16 CurrentEnginePage;

// Carries out a driver's action request: the front end's confirm boxes for
// reset, submit and exit, the submit or discard of the current form for the
// form requests; the visited-forms list is emptied after every request.
// Always EFI_SUCCESS.
EFI_STATUS ProcessActionRequest(UINT64 Request);
