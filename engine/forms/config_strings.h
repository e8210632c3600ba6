// Config strings and HII configuration routing: the headers, requests and
// responses of the UEFI configuration syntax for the varstores of other
// drivers, the reads and writes of those varstores, the callback context that
// tells BrowserCallback which form set a driver call concerns, the walks that
// submit or discard the values of a form and the forms it links to, and the
// control type of a check box.
//
// Text in these strings comes from other drivers, so nothing here trusts it:
// an answer is checked for its keys before it is parsed, hex runs end at the
// first non-hex character, and every copy into a caller's buffer is cut to
// that buffer.
#pragma once

#include "uefi/hii.h"

struct CONTROL_RECORD;
struct VARIABLE_RECORD;

// The GUID opcode inside a CHECKBOX that makes it control type 31.
constexpr EFI_GUID CHECKBOX_GUIDED_TYPE_GUID = {0x7FDE1BF0, 0xD936, 0x4E50, {0xAE, 0xF6, 0x56, 0xA1, 0x6D, 0x46, 0x1C, 0xB6}};

// The varstore that is never written.
constexpr EFI_GUID UNDI_NV_DATA_GUID = {0xA31ABB16, 0xC627, 0x475B, {0x98, 0x8E, 0x7E, 0xE0, 0x77, 0x67, 0x40, 0xF3}};
inline constexpr const CHAR16 *UNDI_NV_DATA_NAME = u"UndiNVData";

// Control type of a CHECKBOX: 31 when its scope holds the GUID opcode above,
// otherwise 10.
UINT16 GetCheckboxControlType(const CONTROL_RECORD *Control);

// ---- Configuration strings ----

// Bytes the first header attempt of GetConfigHeader offers.
constexpr UINTN CONFIG_HEADER_FIRST_SIZE = 50;

// Writes "GUID=...&NAME=...&PATH=..." for Guid, Name and the device path on
// DriverHandle into Buffer (*Size bytes). EFI_BUFFER_TOO_SMALL with the
// needed size in *Size when it does not fit; the HandleProtocol failure when
// the handle has no device path.
EFI_STATUS FormatConfigHeader(CHAR16 *Buffer, UINTN *Size, const EFI_GUID *Guid, const CHAR16 *Name, EFI_HANDLE DriverHandle);
// A new header string for the variable's varstore (its driver found through
// its HII handle) in *String, replacing (and freeing) the string there;
// *Size (when given) receives its size in bytes with the terminator.
EFI_STATUS GetConfigHeader(const VARIABLE_RECORD *Record, CHAR16 **String, UINTN *Size);
// Appends "&OFFSET=<hex>&WIDTH=<hex>" to *String, which is reallocated;
// *Size (when given) receives the new size in bytes.
EFI_STATUS AppendOffsetWidth(CHAR16 **String, UINTN *Size, UINTN Offset, UINTN Width);

// EFI_SUCCESS when Config begins with "GUID=" and holds "&NAME=", "&PATH="
// and, for a buffer varstore, "&OFFSET=", "&WIDTH=", "&VALUE=", each after the
// one before; EFI_NOT_FOUND otherwise.
EFI_STATUS CheckConfigResponse(const CHAR16 *Config, BOOLEAN NameValue);

// Converts the hex digits at Hex (up to the first non-hex character) into
// bytes, the last digits giving byte 0. *Buffer (a pool buffer of *Size
// bytes, or null) is replaced by a new one when it is too small; *Size is
// the number of bytes the digits give. The bytes past them are zero.
EFI_STATUS HexToBufferGrow(UINT8 **Buffer, UINTN *Size, const CHAR16 *Hex);
// A name/value value: up to 8 bytes as above; a wider one as groups of 4
// digits, one UCS-2 unit each, into a buffer of at least Width bytes.
EFI_STATUS HexToValue(UINT8 **Buffer, UINTN *Size, const CHAR16 *Hex, UINTN Width);

// ---- Varstores of other drivers ----

// The handle of the driver that installed the package list HiiHandle.
EFI_STATUS GetHiiDriverHandle(EFI_HII_HANDLE HiiHandle, EFI_HANDLE *DriverHandle);

// ReadHiiVarStore and WriteHiiVarStore, which the variable cache calls.
#include "engine/store/variable_cache_links.h"
// Writes the bytes of Buffer that differ from Original (both Size bytes) in
// one configuration string, a block per changed run; nothing is routed when
// nothing changed. A name/value varstore is written whole.
EFI_STATUS WriteHiiVarStoreChanges(UINT32 Index, const UINT8 *Buffer, const UINT8 *Original, UINTN Size);

// ---- Callback context ----

constexpr UINTN CALLBACK_CONTEXT_DEPTH = 10;
// The form set and variable (0 when none) of the driver call in progress.
extern EFI_HII_HANDLE CallbackContextHandle;
extern UINT32 CallbackContextValue;
extern UINTN CallbackContextDepth;

// A non-null Handle pushes (Handle, Value) and makes it current; a push onto
// a full stack is refused with EFI_OUT_OF_RESOURCES and changes nothing, and
// its caller must not pop. A null Handle pops: the pair below becomes
// current, (null, 0) at the bottom.
EFI_STATUS SetCallbackContext(EFI_HII_HANDLE Handle, UINT32 Value);

// Pushes a context for one driver call and pops it at the end of the scope,
// only when the push was taken. Status tells whether the call may go ahead
// (a null handle cannot be pushed: it would pop instead).
struct CALLBACK_CONTEXT_SCOPE {
  EFI_STATUS Status;
  CALLBACK_CONTEXT_SCOPE(EFI_HII_HANDLE Handle, UINT32 Value)
      : Status(Handle == nullptr ? EFI_INVALID_PARAMETER : SetCallbackContext(Handle, Value)) {}
  ~CALLBACK_CONTEXT_SCOPE() {
    if (!EFI_ERROR(Status)) (VOID)SetCallbackContext(nullptr, 0);  // a pop cannot fail
  }
  CALLBACK_CONTEXT_SCOPE(const CALLBACK_CONTEXT_SCOPE &) = delete;
  CALLBACK_CONTEXT_SCOPE &operator=(const CALLBACK_CONTEXT_SCOPE &) = delete;
};

// ---- Forms ----

EFI_STATUS GetPageControl(UINTN PageIndex, UINTN Position, CONTROL_RECORD **Control);
EFI_STATUS GetPageControlCount(UINTN PageIndex, UINTN *Count);

// Pages a submit or discard walk has met; the action-request processing
// empties it after each request.
constexpr UINTN VISITED_FORMS_GROWTH = 50;
extern UINT16 *VisitedForms;
extern UINTN VisitedFormCount;
extern UINTN VisitedFormCapacity;
VOID ResetVisitedForms();
VOID FreeVisitedForms();
BOOLEAN IsFormVisited(UINT16 PageIndex);

// Writes the working cache's values of the page's questions (and of the pages
// its references lead to, each once) into their stores. The last status.
EFI_STATUS SubmitFormValues(UINT16 PageIndex);
// Puts the stored values of the page's questions (and of the linked pages)
// back into the working cache.
EFI_STATUS DiscardFormValues(UINT16 PageIndex);
