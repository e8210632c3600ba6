// Hands a variable's new content to the form browser's copy of it, so that
// pages show the change at once.
#pragma once

#include "uefi/base.h"

// BrowserCallback of Form Browser 2 with the data (RetrieveData FALSE). The
// locate or the callback's status.
EFI_STATUS SetBrowserData(const CHAR16 *Name, const EFI_GUID *Guid, UINTN Size, VOID *Data);
