// The boot-flow table: what a boot-flow value asks of the engine before the
// post wait (RunBootFlowEntry) and after every boot option failed
// (RunBootFailureFlow), the rows' callbacks, the setup page a row names, and
// the page fix-ups when setup starts.
#pragma once

#include "engine/browser/nav_controls.h"
#include "uefi/base.h"

struct BOOT_FLOW_ENTRY;
using BOOT_FLOW_CALLBACK = EFI_STATUS (*)(BOOT_FLOW_ENTRY *Row);

struct BOOT_FLOW_ENTRY {
  UINT32 Value;  // BOOT_FLOW_TABLE_END ends the table
  UINT16 Class;  // the setup page to open: form-set class (0 none), subclass, form id
  UINT16 SubClass;
  UINT16 FormId;
  UINT16 MessageToken;    // an engine string shown in a message box, 0 none
  UINT16 MessageTimeout;  // seconds until that box closes, 0 never
  UINT8 GoToPage;
  UINT8 ReturnStatus;    // the callback's status is returned (else setup is forced)
  UINT8 Retry;           // after every option failed, try them again
  UINT8 RemovableMedia;  // after every option failed, the removable-media path
  UINT8 BootAtOnce;      // no setup and no post wait
  BOOT_FLOW_CALLBACK Callback;
};

// The rows' values (BOOT_FLOW_*).
#include "post/boot_flow_values.h"

// The table (writable: the platform-key row's callback is set at run time).
extern BOOT_FLOW_ENTRY BootFlowTable[];

// The index in the page list of the page that setup opens first.
extern UINT32 BootFlowStartPage;

// The tab order (TAB_ORDER_LIST) is the tab strip's: engine/browser/nav_controls.h.

// The effective boot-flow value: TPMBootFlow when it exists and is non-zero,
// else BootFlow, else 0.
UINT32 EffectiveBootFlowValue();
// The row of a value (null when none).
BOOT_FLOW_ENTRY *FindBootFlowEntry(UINT32 Value);

// EFI_SUCCESS without a row; EFI_UNSUPPORTED forces setup, EFI_NOT_STARTED
// boots without a wait; otherwise the callback's status.
EFI_STATUS RunBootFlowEntry();
// EFI_SUCCESS without a row; EFI_NOT_STARTED (retry, or a page was selected)
// or EFI_UNSUPPORTED (go to setup).
EFI_STATUS RunBootFailureFlow();
// Selects the first page whose form set's class and subclass and whose form
// id are the row's: setup is requested and opens on it.
VOID SelectBootFlowPage(BOOT_FLOW_ENTRY *Row);

// Row callbacks.
EFI_STATUS RequestBootMenu(BOOT_FLOW_ENTRY *Row);
EFI_STATUS BootHotkeyOption(BOOT_FLOW_ENTRY *Row);
EFI_STATUS AdoptBootFlow7(BOOT_FLOW_ENTRY *Row);
EFI_STATUS DrawProtocolBitmap(BOOT_FLOW_ENTRY *Row);

// The setup-start hook's default: makes the built-in top-level pages top
// level, sets the flags of the built-in flag pages and builds the tab order.
VOID AdjustSetupPages();

// The event signalled between the removable-media path and the built-in
// application.
constexpr EFI_GUID REMOVABLE_MEDIA_TRIED_EVENT_GUID = {0x06449bc5, 0x4494, 0x4f8c, {0x87, 0x73, 0x1d, 0x24, 0x64, 0xc0, 0xe7, 0xec}};
// The firmware's built-in application.
constexpr EFI_GUID BUILT_IN_APPLICATION_FILE_GUID = {0xc57ad6b7, 0x0515, 0x40a8, {0x9d, 0x21, 0x55, 0x16, 0x52, 0x85, 0x4e, 0x37}};
constexpr EFI_GUID TPM_BOOT_FLOW_VARIABLE_GUID = {0xb6460a49, 0x0ac1, 0x484f, {0xae, 0x58, 0xf1, 0x6e, 0xb2, 0x39, 0xdb, 0x3d}};
