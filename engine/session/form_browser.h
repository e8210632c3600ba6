// The engine's Form Browser 2 protocol, and the removal of the one another
// driver installed before the engine's own took its place.
#pragma once

#include "uefi/protocols/form_browser2.h"

// The engine's instance (SendForm, BrowserCallback).
extern EFI_FORM_BROWSER2_PROTOCOL EngineFormBrowser2;

EFI_STATUS EFIAPI SendForm(const EFI_FORM_BROWSER2_PROTOCOL *This, EFI_HII_HANDLE *Handles, UINTN HandleCount, EFI_GUID *FormSetGuid,
                           EFI_FORM_ID FormId, const EFI_SCREEN_DESCRIPTOR *ScreenDimensions, EFI_BROWSER_ACTION_REQUEST *ActionRequest);
EFI_STATUS EFIAPI BrowserCallback(const EFI_FORM_BROWSER2_PROTOCOL *This, UINTN *ResultsDataSize, EFI_STRING ResultsData,
                                  BOOLEAN RetrieveData, const EFI_GUID *VariableGuid, const CHAR16 *VariableName);

struct VARIABLE_RECORD;

// Decodes the first block of a configuration string: its WIDTH, the VALUE
// behind it and the OFFSET in front of it (0 when the block has none). Each
// field is preceded by '&' and ends at the next '&' or the string's end.
// *Value receives a new pool buffer with the value's bytes (the last digits
// give byte 0), *Size their count. EFI_INVALID_PARAMETER when a field is
// missing or not hexadecimal, WIDTH is 0 or VALUE is longer than WIDTH bytes.
EFI_STATUS ParseWidthValue(UINT8 **Value, UINTN *Size, const CHAR16 *Config, UINTN *Offset, UINTN *Width);

// Puts the first block of Fields ("OFFSET=..&WIDTH=..&VALUE=..", as a
// driver passes it to BrowserCallback) into Variable (Size bytes): WIDTH
// bytes at OFFSET, the value zero-filled to WIDTH. EFI_INVALID_PARAMETER,
// with Variable untouched, when the block is malformed or does not lie
// inside the variable.
EFI_STATUS ApplyBrowserBlock(UINT8 *Variable, UINTN Size, const CHAR16 *Fields);

// The configuration of a whole buffer varstore (Buffer of BufferSize bytes)
// behind Header: a new pool string from HII Config Routing's BlockToConfig,
// which begins with Header and '&'. EFI_UNSUPPORTED for a name/value
// varstore.
EFI_STATUS BuildBrowserResponse(const VARIABLE_RECORD *Record, const UINT8 *Buffer, UINTN BufferSize, const CHAR16 *Header,
                                CHAR16 **Response);

// Uninstalls the Form Browser 2 interface of the first handle that carries
// one. Any failure ends it silently. What it removed is remembered.
VOID UninstallForeignFormBrowser();
// Puts the interface that UninstallForeignFormBrowser removed back (on its
// handle, or on a new one when that handle is gone) and forgets it.
VOID RestoreForeignFormBrowser();
