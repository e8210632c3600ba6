#include "engine/hii_strings.h"

#include "engine/engine_globals.h"
#include "engine/screen.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/hii_lang.h"
#include "support/pool.h"
#include "support/variable.h"
#include "uefi/protocols/hii_config_routing.h"
#include "uefi/protocols/hii_database.h"
#include "uefi/protocols/hii_font.h"
#include "uefi/protocols/hii_string.h"
#include "uefi/protocols/unicode_collation.h"
#include "uefi/runtime_services.h"

EFI_HII_FONT_PROTOCOL *gHiiFont = nullptr;
EFI_HII_DATABASE_PROTOCOL *gHiiDatabase = nullptr;
EFI_HII_STRING_PROTOCOL *gHiiString = nullptr;
EFI_HII_CONFIG_ROUTING_PROTOCOL *gHiiConfigRouting = nullptr;
BOOLEAN gHiiConfigRoutingFound = FALSE;

CHAR8 PlatformLangCache[PLATFORM_LANG_CACHE_SIZE] = {};
INT8 *GlyphWidthCache = nullptr;

LANGUAGE_ENTRY *LanguageList = nullptr;
UINTN LanguageCount = 0;

namespace {

constexpr UINTN GLYPH_CACHE_ENTRIES = 0x10000;
constexpr UINTN NARROW_GLYPH_PIXELS = 8;
constexpr UINTN LANGUAGES_FIRST_SIZE = 4096;
const CHAR8 kEnglish[] = "en-US";

template <typename T>
EFI_STATUS Locate(const EFI_GUID &guid, T **where) {
  if (gEngineBS == nullptr) return EFI_NOT_FOUND;
  VOID *iface = nullptr;
  EFI_STATUS status = gEngineBS->LocateProtocol(&guid, nullptr, &iface);
  if (!EFI_ERROR(status) && iface == nullptr) status = EFI_NOT_FOUND;
  if (!EFI_ERROR(status)) *where = static_cast<T *>(iface);
  return status;
}

EFI_HII_HANDLE Resolve(EFI_HII_HANDLE handle) { return handle == ENGINE_STRING_HANDLE ? EngineHiiHandle : handle; }


CHAR8 *AsciiCopy(const CHAR8 *s, UINTN length) {
  CHAR8 *copy = static_cast<CHAR8 *>(AllocPool(length + 1));
  if (copy == nullptr) return nullptr;
  for (UINTN i = 0; i < length; ++i) copy[i] = s[i];
  copy[length] = 0;
  return copy;
}

// The language GetHiiString asks for: the given one, the cached platform
// language, or the variable (which then fills the cache).
CHAR8 *RequestLanguage(const CHAR16 *language) {
  if (language != nullptr) return UnicodeToAsciiDup(language);
  if (PlatformLangCache[0] != 0) {
    PlatformLangCache[PLATFORM_LANG_CACHE_SIZE - 1] = 0;
    return AsciiCopy(PlatformLangCache, AsciiStrLength(PlatformLangCache));
  }
  UINTN size = 0;
  VOID *value = nullptr;
  EFI_STATUS status = ReadVariableGrow(u"PlatformLang", &EFI_GLOBAL_VARIABLE, nullptr, &size, &value);
  CHAR8 *result = nullptr;
  if (!EFI_ERROR(status) && value != nullptr) {
    // Only the variable's own bytes count; the copy is terminated here.
    result = AsciiCopy(static_cast<const CHAR8 *>(value), size);
  }
  FreeAndClear(&value);
  if (result != nullptr) {
    for (UINTN i = 0; i < PLATFORM_LANG_CACHE_SIZE; ++i) PlatformLangCache[i] = 0;
    const UINTN length = AsciiStrLength(result);
    if (length < PLATFORM_LANG_CACHE_SIZE)
      for (UINTN i = 0; i < length; ++i) PlatformLangCache[i] = result[i];
  }
  return result;
}

CHAR8 ToLower(CHAR8 c) { return c >= 'A' && c <= 'Z' ? CHAR8(c - 'A' + 'a') : c; }

// TRUE when the first Length characters of Code equal the list entry at Entry.
BOOLEAN EntryEquals(const CHAR8 *entry, const CHAR8 *code, UINTN length) {
  for (UINTN i = 0; i < length; ++i)
    if (entry[i] == 0 || entry[i] == ';' || ToLower(entry[i]) != ToLower(code[i])) return FALSE;
  return entry[length] == 0 || entry[length] == ';';
}

// The RFC 4646 lookup: the code as given, then shortened by its last subtag,
// until it equals an entry of the list; failing that, the first entry that
// the code is a range of ("en" for "en-US", as a platform whose language
// list names the primary languages gives them). Returns the entry and its
// length, null for none.
const CHAR8 *BestPackageLanguage(const CHAR8 *list, const CHAR8 *code, UINTN *entryLength) {
  const UINTN given = AsciiStrLength(code);
  UINTN length = given;
  while (length > 0) {
    for (const CHAR8 *entry = list; *entry != 0;) {
      if (EntryEquals(entry, code, length)) {
        UINTN n = 0;
        while (entry[n] != 0 && entry[n] != ';') ++n;
        *entryLength = n;
        return entry;
      }
      while (*entry != 0 && *entry != ';') ++entry;
      if (*entry == ';') ++entry;
    }
    while (length > 0 && code[length - 1] != '-') --length;
    if (length > 0) --length;  // drop the '-' too
  }
  for (const CHAR8 *entry = list; given > 0 && *entry != 0;) {
    UINTN n = 0;
    while (entry[n] != 0 && entry[n] != ';') ++n;
    BOOLEAN range = n > given && entry[given] == '-';
    for (UINTN i = 0; range && i < given; ++i) range = ToLower(entry[i]) == ToLower(code[i]);
    if (range) {
      *entryLength = n;
      return entry;
    }
    entry += n;
    if (*entry == ';') ++entry;
  }
  return nullptr;
}

// The package's language list, read with a 4,096-byte buffer first; null on
// failure or for an empty list.
CHAR8 *ReadLanguages(EFI_HII_HANDLE handle) {
  UINTN size = LANGUAGES_FIRST_SIZE;
  CHAR8 *list = static_cast<CHAR8 *>(AllocZeroPool(size + 1));
  if (list == nullptr) return nullptr;
  EFI_STATUS status = gHiiString->GetLanguages(gHiiString, handle, list, &size);
  if (status == EFI_BUFFER_TOO_SMALL) {
    FreeAndClear(&list);
    list = static_cast<CHAR8 *>(AllocZeroPool(size + 1));
    if (list == nullptr) return nullptr;
    status = gHiiString->GetLanguages(gHiiString, handle, list, &size);
  }
  if (EFI_ERROR(status) || list[0] == 0) FreeAndClear(&list);
  return list;
}

// Width in pixels of one character, measured through the HII font and cached.
// Returns false when the font fails and the measurement is to end.
BOOLEAN GlyphPixels(CHAR16 c, UINTN *pixels) {
  if (GlyphWidthCache[c] != 0) {
    *pixels = UINT8(GlyphWidthCache[c]);
    return TRUE;
  }
  if (gHiiFont == nullptr || gHiiFont->GetGlyph == nullptr) {
    // Without a font every character is taken as narrow; nothing is cached so
    // a font that arrives later is still asked.
    *pixels = NARROW_GLYPH_PIXELS;
    return TRUE;
  }
  EFI_IMAGE_OUTPUT *image = nullptr;
  UINTN baseline = 0;
  EFI_STATUS status = gHiiFont->GetGlyph(gHiiFont, c, nullptr, &image, &baseline);
  if (status != EFI_SUCCESS && status != EFI_WARN_UNKNOWN_GLYPH) return FALSE;
  UINTN width = 0;
  if (image == nullptr) {
    status = gHiiFont->GetGlyph(gHiiFont, u' ', nullptr, &image, &baseline);
    if ((status == EFI_SUCCESS || status == EFI_WARN_UNKNOWN_GLYPH) && image != nullptr) {
      GlyphWidthCache[u' '] = INT8(image->Width & 0xFF);
    }
  }
  if (image != nullptr) {
    width = image->Width & 0xFF;
    FreeAndClear(&image->Image.Bitmap);
    FreeAndClear(&image);
  }
  GlyphWidthCache[c] = INT8(width);
  *pixels = width;
  return TRUE;
}

}  // namespace

EFI_STATUS LocateHiiProtocols() {
  EFI_STATUS status = Locate(EFI_HII_FONT_PROTOCOL_GUID, &gHiiFont);
  if (EFI_ERROR(status)) return status;
  status = Locate(EFI_HII_DATABASE_PROTOCOL_GUID, &gHiiDatabase);
  if (EFI_ERROR(status)) return status;
  status = Locate(EFI_HII_STRING_PROTOCOL_GUID, &gHiiString);
  if (EFI_ERROR(status)) return status;
  if (!gHiiConfigRoutingFound) {
    status = Locate(EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID, &gHiiConfigRouting);
    if (EFI_ERROR(status)) return status;
    gHiiConfigRoutingFound = TRUE;
  }
  return EFI_SUCCESS;
}

CHAR16 *GetHiiString(EFI_HII_HANDLE Handle, UINT16 Token, const CHAR16 *Language) {
  if (EFI_ERROR(LocateHiiProtocols())) return nullptr;
  CHAR8 *language = RequestLanguage(Language);
  if (language == nullptr) return nullptr;
  EFI_HII_HANDLE handle = Resolve(Handle);

  CHAR16 *fallback = nullptr;
  const CHAR8 *asked = language;
  UINTN size = 0;
  EFI_STATUS status = GetHiiStringInLanguage(handle, Token, language, &size, nullptr);
  if (status == EFI_INVALID_PARAMETER) {
    fallback = static_cast<CHAR16 *>(AllocZeroPool(sizeof(CHAR16)));
    size = 0;
    status = GetHiiStringInLanguage(handle, Token, language, &size, fallback);
  }
  if (EFI_ERROR(status) && size == 0) {
    status = gHiiString->GetString(gHiiString, kEnglish, handle, Token, fallback, &size, nullptr);
    if (status != EFI_SUCCESS && size == 0) {
      FreeAndClear(&language);
      return fallback;
    }
    asked = kEnglish;
  }
  // One spare zeroed character keeps the copy terminated.
  CHAR16 *text = static_cast<CHAR16 *>(AllocZeroPool(size + sizeof(CHAR16)));
  if (text != nullptr) {
    status = GetHiiStringInLanguage(handle, Token, asked, &size, text);
    if (EFI_ERROR(status)) FreeAndClear(&text);
  }
  FreeAndClear(&fallback);
  FreeAndClear(&language);
  return text;
}

EFI_STATUS GetHiiStringGrow(EFI_HII_HANDLE Handle, UINT16 Token, UINTN *Size, CHAR16 **Buffer) {
  if (Size == nullptr || Buffer == nullptr) return EFI_INVALID_PARAMETER;
  if (*Buffer == nullptr) *Size = 0;
  EFI_HII_HANDLE handle = Resolve(Handle);
  EFI_STATUS status = GetHiiStringFallback(handle, Token, Size, *Buffer);
  if (status != EFI_BUFFER_TOO_SMALL) return status;
  FreeAndClear(Buffer);
  *Buffer = static_cast<CHAR16 *>(AllocZeroPool(*Size));
  if (*Buffer == nullptr) return EFI_OUT_OF_RESOURCES;
  return GetHiiStringFallback(handle, Token, Size, *Buffer);
}

UINT16 SetHiiString(EFI_HII_HANDLE Handle, UINT16 Token, const CHAR16 *Language, const CHAR16 *Text) {
  if (EFI_ERROR(LocateHiiProtocols()) || Text == nullptr || Language == nullptr) return INVALID_STRING_TOKEN;
  EFI_HII_HANDLE handle = Resolve(Handle);
  CHAR8 *language = UnicodeToAsciiDup(Language);
  CHAR8 *list = language != nullptr ? ReadLanguages(handle) : nullptr;
  UINT16 result = INVALID_STRING_TOKEN;
  UINTN length = 0;
  const CHAR8 *entry = list != nullptr ? BestPackageLanguage(list, language, &length) : nullptr;
  CHAR8 *best = entry != nullptr ? AsciiCopy(entry, length) : nullptr;
  if (best != nullptr) {
    if (Token != 0) {
      if (!EFI_ERROR(gHiiString->SetString(gHiiString, handle, Token, best, Text, nullptr))) result = Token;
    } else {
      EFI_STRING_ID id = 0;
      if (!EFI_ERROR(gHiiString->NewString(gHiiString, handle, &id, best, nullptr, Text, nullptr))) result = id;
    }
  }
  FreeAndClear(&best);
  FreeAndClear(&list);
  FreeAndClear(&language);
  return result;
}

VOID ResetStringAllLanguages(EFI_HII_HANDLE Handle, UINT16 Token) {
  if (Token == 0 || EFI_ERROR(LocateHiiProtocols())) return;
  EFI_HII_HANDLE handle = Resolve(Handle);
  // Every language the package itself has, so no copy of the text survives in
  // a language the engine's list does not name.
  CHAR8 *list = ReadLanguages(handle);
  if (list == nullptr) return;
  for (CHAR8 *entry = list; *entry != 0;) {
    CHAR8 *end = entry;
    while (*end != 0 && *end != ';') ++end;
    const BOOLEAN more = *end == ';';
    *end = 0;
    // A language whose copy cannot be cleared keeps the text: that is worth
    // knowing, and the other languages are cleared all the same.
    TraceFailure("Clearing a string", gHiiString->SetString(gHiiString, handle, Token, entry, u"", nullptr));
    if (!more) break;
    entry = end + 1;
  }
  FreeAndClear(&list);
}

EFI_STATUS LocateUnicodeCollation(EFI_UNICODE_COLLATION_PROTOCOL **Interface) {
  if (Interface == nullptr) return EFI_INVALID_PARAMETER;
  EFI_STATUS status = Locate(EFI_UNICODE_COLLATION_PROTOCOL2_GUID, Interface);
  if (EFI_ERROR(status)) status = Locate(EFI_UNICODE_COLLATION_PROTOCOL_GUID, Interface);
  return status;
}

VOID FreeGlyphWidthCache() { FreeAndClear(&GlyphWidthCache); }

UINTN GetStringDisplayWidth(const CHAR16 *String) {
  if (String == nullptr) return 0;
  if (GlyphWidthCache == nullptr) {
    GlyphWidthCache = static_cast<INT8 *>(AllocZeroPool(GLYPH_CACHE_ENTRIES));
    if (GlyphWidthCache == nullptr) return 0;
  }
  UINTN sum = 0;
  for (const CHAR16 *p = String; *p != 0; ++p) {
    UINTN pixels = 0;
    if (!GlyphPixels(*p, &pixels)) break;
    sum += pixels;
  }
  return (sum / NARROW_GLYPH_PIXELS) * DISPLAY_WIDTH_UNIT;
}
