// HII strings in the best available language, the platform language, the
// choice of a language from a ';'-separated list, and writing a buffer into
// the form browser's copy of a varstore.
//
// Languages are ASCII RFC 4646 codes; lists of them are separated by ';' (the
// format of GetLanguages and PlatformLangCodes). String sizes are in bytes and
// follow GetString: on EFI_BUFFER_TOO_SMALL the size holds the needed size.
#pragma once

#include "uefi/hii.h"

struct EFI_HII_STRING_PROTOCOL;

// The platform language ("PlatformLang"), read on first use or when Force is
// set; "en-US" when the variable cannot be read. The text stays the library's.
const CHAR8 *GetPlatformLanguage(BOOLEAN Force);

// A new pool copy of the package's language list, or null.
CHAR8 *GetPackageLanguages(EFI_HII_HANDLE Handle);

// A new pool copy of the entry of Supported that best matches the first
// candidate that matches at all; the candidates end with a null argument.
// An entry matches a candidate that is a prefix of it (the walk stops there)
// or that shares its primary language (the last such entry is taken). null
// when nothing matches.
CHAR8 *PickBestLanguage(const CHAR8 *Supported, ...);

// GetString in each language of List in order while the answer is
// EFI_INVALID_LANGUAGE. The ';' behind each tried entry is overwritten with a
// zero. An empty list gives EFI_INVALID_LANGUAGE. Protocol is not used.
EFI_STATUS TryEachLanguage(CHAR8 *List, EFI_HII_STRING_PROTOCOL *Protocol, EFI_HII_HANDLE Handle, EFI_STRING_ID Id, UINTN *Size,
                           CHAR16 *Buffer);

// String Id of Handle in the best language for the platform language (read
// again), then "en-US", then any language of the package.
EFI_STATUS GetHiiStringFallback(EFI_HII_HANDLE Handle, EFI_STRING_ID Id, UINTN *Size, CHAR16 *Buffer);
// The same with Language (may be null) tried first and the cached platform
// language.
EFI_STATUS GetHiiStringInLanguage(EFI_HII_HANDLE Handle, EFI_STRING_ID Id, const CHAR8 *Language, UINTN *Size, CHAR16 *Buffer);

// Writes Size bytes of Buffer into the form browser's copy of the buffer
// varstore Guid/Name (through BrowserCallback, so only while the browser is
// calling the driver).
EFI_STATUS SetBrowserData(UINTN Size, const UINT8 *Buffer, const EFI_GUID *Guid, const CHAR16 *Name);

// Removes every "&VALUE=" field (from its '&' to the next '&' or the end) of
// a configuration string held in a buffer of Size bytes, in place.
VOID RemoveValueFields(CHAR16 *Config, UINTN Size);
