// The engine's HII strings: locating the HII protocols, fetching a string as a
// new pool copy in the user's language, adding or replacing a string in one
// language, the engine's language list, and the display width of text in
// screen cells.
#pragma once

#include "uefi/hii.h"

struct EFI_HII_FONT_PROTOCOL;
struct EFI_HII_DATABASE_PROTOCOL;
struct EFI_HII_STRING_PROTOCOL;
struct EFI_HII_CONFIG_ROUTING_PROTOCOL;
struct EFI_UNICODE_COLLATION_PROTOCOL;

// The HII protocols, filled by LocateHiiProtocols.
extern EFI_HII_FONT_PROTOCOL *gHiiFont;
extern EFI_HII_DATABASE_PROTOCOL *gHiiDatabase;
extern EFI_HII_STRING_PROTOCOL *gHiiString;
extern EFI_HII_CONFIG_ROUTING_PROTOCOL *gHiiConfigRouting;
extern BOOLEAN gHiiConfigRoutingFound;

// The ASCII platform language with its terminator; empty (first byte 0) until
// GetHiiString reads the variable. The front end rewrites it when the user
// picks another language.
constexpr UINTN PLATFORM_LANG_CACHE_SIZE = 40;
extern CHAR8 PlatformLangCache[PLATFORM_LANG_CACHE_SIZE];

// One glyph width in pixels per UCS-2 value, 0 while not measured. Allocated
// on first use; FreeGlyphWidthCache releases it.
extern INT8 *GlyphWidthCache;
VOID FreeGlyphWidthCache();

// One language of the engine's language list (built from the engine's own
// string package, in package order).
struct LANGUAGE_ENTRY {
  CHAR8 *AsciiCode;
  CHAR16 *UnicodeCode;
  CHAR16 *Name;
  UINT16 NameToken;
};
extern LANGUAGE_ENTRY *LanguageList;
extern UINTN LanguageCount;

constexpr UINT16 INVALID_STRING_TOKEN = 0xFFFF;
// The string handle that stands for EngineHiiHandle.
inline EFI_HII_HANDLE const ENGINE_STRING_HANDLE = reinterpret_cast<EFI_HII_HANDLE>(~UINTN(0));

// Locates HII Font, Database and String (the first failure is returned) and,
// until found once, Config Routing (its failure is returned too).
EFI_STATUS LocateHiiProtocols();

// A new pool copy of string Token of Handle (ENGINE_STRING_HANDLE for the
// engine's own) in Language (UCS-2, or null for the platform language), with
// the fallbacks of the support library. An empty string when the string does
// not exist but the lookup got as far as a buffer; null otherwise.
CHAR16 *GetHiiString(EFI_HII_HANDLE Handle, UINT16 Token, const CHAR16 *Language);

// Reads string Token of Handle into *Buffer (a pool buffer of *Size bytes, or
// null), replacing the buffer by a large enough one when needed. The caller
// keeps and frees the buffer.
EFI_STATUS GetHiiStringGrow(EFI_HII_HANDLE Handle, UINT16 Token, UINTN *Size, CHAR16 **Buffer);

// Sets Token to Text in the package language that best matches Language; a
// Token of 0 adds a new string. Returns the token, INVALID_STRING_TOKEN on
// failure or when Text is null.
UINT16 SetHiiString(EFI_HII_HANDLE Handle, UINT16 Token, const CHAR16 *Language, const CHAR16 *Text);

// Clears the text of Token in every language of the package (sets it to an
// empty string), so that a secret held in it is gone.
VOID ResetStringAllLanguages(EFI_HII_HANDLE Handle, UINT16 Token);

// Unicode Collation 2, else Unicode Collation.
EFI_STATUS LocateUnicodeCollation(EFI_UNICODE_COLLATION_PROTOCOL **Interface);

// Display width of String: cells x 19 (callers divide by 19).
constexpr UINTN DISPLAY_WIDTH_UNIT = 19;
UINTN GetStringDisplayWidth(const CHAR16 *String);
