#include "support/hii_lang.h"

#include <stdarg.h>

#include "support/pool.h"
#include "support/tables.h"
#include "support/variable.h"
#include "uefi/protocols/form_browser2.h"
#include "uefi/protocols/hii_config_routing.h"
#include "uefi/protocols/hii_string.h"
#include "uefi/runtime_services.h"

namespace {

const CHAR8 kEnglish[] = "en-US";

// The platform language: a pool string, or the constant kEnglish.
CHAR8 *gPlatformLang = nullptr;
EFI_HII_STRING_PROTOCOL *gLangHiiString = nullptr;
EFI_FORM_BROWSER2_PROTOCOL *gLangFormBrowser = nullptr;
EFI_HII_CONFIG_ROUTING_PROTOCOL *gLangConfigRouting = nullptr;

// The placeholder configuration header in front of the browser's results; the
// browser's set call takes only the fields behind it.
const CHAR16 kRequestHeader[] = u"GUID=00000000000000000000000000000000&NAME=0000&PATH=00&";
constexpr UINTN kRequestHeaderChars = sizeof(kRequestHeader) / sizeof(CHAR16) - 1;
static_assert(kRequestHeaderChars * sizeof(CHAR16) == 112);

BOOLEAN EndOfCode(CHAR8 c) { return c == 0 || c == ';'; }

EFI_STATUS LocateHiiString() {
  if (gLangHiiString != nullptr) return EFI_SUCCESS;
  if (gSupportBS == nullptr) return EFI_NOT_FOUND;
  VOID *iface = nullptr;
  if (EFI_ERROR(gSupportBS->LocateProtocol(&EFI_HII_STRING_PROTOCOL_GUID, nullptr, &iface)) || iface == nullptr) return EFI_NOT_FOUND;
  gLangHiiString = static_cast<EFI_HII_STRING_PROTOCOL *>(iface);
  return EFI_SUCCESS;
}

VOID FreePlatformLang() {
  if (gPlatformLang != nullptr && gPlatformLang != kEnglish) FreeAndClear(&gPlatformLang);
  gPlatformLang = nullptr;
}

// Compares Candidate with one entry of a list. Returns 0 for no match, 1 when
// the candidate is a prefix of (or equal to) the entry, 2 when both share the
// candidate's primary language.
int MatchEntry(const CHAR8 *candidate, const CHAR8 *entry) {
  UINTN k = 0;
  BOOLEAN dash = FALSE;
  while (!EndOfCode(candidate[k]) && !EndOfCode(entry[k]) && candidate[k] == entry[k]) {
    if (candidate[k] == '-') dash = TRUE;
    ++k;
  }
  if (candidate[k] == '-') dash = TRUE;  // the character the comparison stopped at
  if (k == 0) return 0;
  if (EndOfCode(candidate[k])) return 1;
  return dash ? 2 : 0;
}

// The entry of Supported that matches Candidate, or null; *Length receives
// the entry's length.
const CHAR8 *FindEntry(const CHAR8 *supported, const CHAR8 *candidate, UINTN *length) {
  const CHAR8 *remembered = nullptr;
  for (const CHAR8 *entry = supported; *entry != 0;) {
    const int match = MatchEntry(candidate, entry);
    if (match == 1) {
      remembered = entry;
      break;
    }
    if (match == 2) remembered = entry;
    while (!EndOfCode(*entry)) ++entry;
    if (*entry == ';') ++entry;
  }
  if (remembered != nullptr) {
    UINTN n = 0;
    while (!EndOfCode(remembered[n])) ++n;
    *length = n;
  }
  return remembered;
}

CHAR8 *CopyCode(const CHAR8 *code, UINTN length) {
  CHAR8 *copy = static_cast<CHAR8 *>(AllocPool(length + 1));
  if (copy == nullptr) return nullptr;
  for (UINTN i = 0; i < length; ++i) copy[i] = code[i];
  copy[length] = 0;
  return copy;
}

EFI_STATUS GetStringIn(const CHAR8 *language, EFI_HII_HANDLE handle, EFI_STRING_ID id, UINTN *size, CHAR16 *buffer) {
  return gLangHiiString->GetString(gLangHiiString, language, handle, id, buffer, size, nullptr);
}

// The lookup shared by the two fallbacks: the best language among the
// candidates (then "en-US" twice and the package's own list), then every
// language of the package while the answer is EFI_INVALID_LANGUAGE.
EFI_STATUS LookUp(EFI_HII_HANDLE handle, EFI_STRING_ID id, const CHAR8 *first, const CHAR8 *second, UINTN *size, CHAR16 *buffer) {
  if (LocateHiiString() != EFI_SUCCESS) return EFI_NOT_FOUND;
  CHAR8 *supported = GetPackageLanguages(handle);
  if (supported == nullptr) return EFI_NOT_FOUND;
  CHAR8 *language = first != nullptr ? PickBestLanguage(supported, first, second, kEnglish, kEnglish, supported, nullptr)
                                     : PickBestLanguage(supported, second, kEnglish, kEnglish, supported, nullptr);
  if (language == nullptr) {
    FreeAndClear(&supported);
    return EFI_NOT_FOUND;
  }
  const UINTN given = size != nullptr ? *size : 0;
  EFI_STATUS status = GetStringIn(language, handle, id, size, buffer);
  FreeAndClear(&language);
  if (status == EFI_INVALID_LANGUAGE) {
    if (size != nullptr) *size = given;
    status = TryEachLanguage(supported, gLangHiiString, handle, id, size, buffer);
  }
  FreeAndClear(&supported);
  return status;
}

}  // namespace

const CHAR8 *GetPlatformLanguage(BOOLEAN Force) {
  if (gPlatformLang != nullptr && !Force) return gPlatformLang;
  FreePlatformLang();
  UINTN size = 0;
  VOID *value = nullptr;
  EFI_STATUS status = gSupportRT != nullptr ? ReadVariableGrow(u"PlatformLang", &EFI_GLOBAL_VARIABLE, nullptr, &size, &value) : EFI_NOT_FOUND;
  if (!EFI_ERROR(status) && value != nullptr) {
    // The stored value need not carry its terminator: take exactly its bytes
    // and end them.
    gPlatformLang = CopyCode(static_cast<const CHAR8 *>(value), size);
  }
  FreeAndClear(&value);
  if (gPlatformLang == nullptr) gPlatformLang = const_cast<CHAR8 *>(kEnglish);
  return gPlatformLang;
}

CHAR8 *GetPackageLanguages(EFI_HII_HANDLE Handle) {
  if (Handle == nullptr || LocateHiiString() != EFI_SUCCESS) return nullptr;
  UINTN size = 0;
  if (gLangHiiString->GetLanguages(gLangHiiString, Handle, nullptr, &size) != EFI_BUFFER_TOO_SMALL) return nullptr;
  // One byte more than reported, so the list ends with a zero whatever the
  // protocol wrote.
  CHAR8 *list = static_cast<CHAR8 *>(AllocZeroPool(size + 1));
  if (list == nullptr) return nullptr;
  if (EFI_ERROR(gLangHiiString->GetLanguages(gLangHiiString, Handle, list, &size))) FreeAndClear(&list);
  return list;
}

CHAR8 *PickBestLanguage(const CHAR8 *Supported, ...) {
  if (Supported == nullptr) return nullptr;
  va_list args;
  va_start(args, Supported);
  CHAR8 *result = nullptr;
  for (const CHAR8 *candidate = va_arg(args, const CHAR8 *); candidate != nullptr; candidate = va_arg(args, const CHAR8 *)) {
    UINTN length = 0;
    const CHAR8 *entry = FindEntry(Supported, candidate, &length);
    if (entry != nullptr) {
      result = CopyCode(entry, length);
      break;
    }
  }
  va_end(args);
  return result;
}

EFI_STATUS TryEachLanguage(CHAR8 *List, EFI_HII_STRING_PROTOCOL *Protocol, EFI_HII_HANDLE Handle, EFI_STRING_ID Id, UINTN *Size,
                           CHAR16 *Buffer) {
  if (List == nullptr || *List == 0) return EFI_INVALID_LANGUAGE;
  if (LocateHiiString() != EFI_SUCCESS) return EFI_NOT_FOUND;
  const UINTN given = Size != nullptr ? *Size : 0;
  EFI_STATUS status = EFI_INVALID_LANGUAGE;
  for (CHAR8 *entry = List; *entry != 0;) {
    CHAR8 *end = entry;
    while (!EndOfCode(*end)) ++end;
    const BOOLEAN more = *end == ';' && end[1] != 0;
    *end = 0;
    if (Size != nullptr) *Size = given;
    status = GetStringIn(entry, Handle, Id, Size, Buffer);
    if (status != EFI_INVALID_LANGUAGE || !more) break;
    entry = end + 1;
  }
  return status;
}

EFI_STATUS GetHiiStringFallback(EFI_HII_HANDLE Handle, EFI_STRING_ID Id, UINTN *Size, CHAR16 *Buffer) {
  if (LocateHiiString() != EFI_SUCCESS) return EFI_NOT_FOUND;
  const CHAR8 *platform = GetPlatformLanguage(TRUE);
  return LookUp(Handle, Id, nullptr, platform, Size, Buffer);
}

EFI_STATUS GetHiiStringInLanguage(EFI_HII_HANDLE Handle, EFI_STRING_ID Id, const CHAR8 *Language, UINTN *Size, CHAR16 *Buffer) {
  if (LocateHiiString() != EFI_SUCCESS) return EFI_NOT_FOUND;
  const CHAR8 *platform = GetPlatformLanguage(FALSE);
  return LookUp(Handle, Id, Language, platform, Size, Buffer);
}

VOID RemoveValueFields(CHAR16 *Config, UINTN Size) {
  const UINTN capacity = Size / sizeof(CHAR16);
  if (Config == nullptr || capacity == 0) return;
  CHAR16 *kept = static_cast<CHAR16 *>(AllocZeroPool(capacity * sizeof(CHAR16)));
  if (kept == nullptr) return;
  static const CHAR16 kField[] = u"&VALUE=";
  UINTN out = 0;
  for (UINTN in = 0; in < capacity && Config[in] != 0;) {
    UINTN k = 0;
    while (kField[k] != 0 && in + k < capacity && Config[in + k] == kField[k]) ++k;
    if (kField[k] == 0) {
      in += k;
      while (in < capacity && Config[in] != 0 && Config[in] != u'&') ++in;
      continue;
    }
    kept[out++] = Config[in++];
  }
  if (out == capacity) --out;  // the terminator always fits
  kept[out] = 0;
  for (UINTN i = 0; i <= out; ++i) Config[i] = kept[i];
  FreeAndClear(&kept);
}

// Sizes here are in bytes, as BrowserCallback counts them (its retrieve
// reports the results' size in bytes including the terminator), so the
// request buffer is the 112-byte header plus the reported size.
EFI_STATUS SetBrowserData(UINTN Size, const UINT8 *Buffer, const EFI_GUID *Guid, const CHAR16 *Name) {
  if (gLangFormBrowser == nullptr || gLangConfigRouting == nullptr) {
    VOID *browser = nullptr;
    VOID *routing = nullptr;
    if (gSupportBS == nullptr || EFI_ERROR(gSupportBS->LocateProtocol(&EFI_FORM_BROWSER2_PROTOCOL_GUID, nullptr, &browser)) ||
        EFI_ERROR(gSupportBS->LocateProtocol(&EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID, nullptr, &routing)) || browser == nullptr ||
        routing == nullptr) {
      return EFI_NOT_FOUND;
    }
    gLangFormBrowser = static_cast<EFI_FORM_BROWSER2_PROTOCOL *>(browser);
    gLangConfigRouting = static_cast<EFI_HII_CONFIG_ROUTING_PROTOCOL *>(routing);
  }
  UINTN resultSize = 0;
  EFI_STATUS status = gLangFormBrowser->BrowserCallback(gLangFormBrowser, &resultSize, nullptr, TRUE, Guid, Name);
  if (status != EFI_BUFFER_TOO_SMALL) return status;

  // A spare zeroed character behind the results keeps the request terminated
  // even when the browser's text is not.
  const UINTN requestSize = kRequestHeaderChars * sizeof(CHAR16) + resultSize;
  CHAR16 *request = static_cast<CHAR16 *>(AllocZeroPool(requestSize + sizeof(CHAR16)));
  if (request == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINTN i = 0; i < kRequestHeaderChars; ++i) request[i] = kRequestHeader[i];
  UINTN retrieved = resultSize;
  status = gLangFormBrowser->BrowserCallback(gLangFormBrowser, &retrieved, request + kRequestHeaderChars, TRUE, Guid, Name);
  if (!EFI_ERROR(status)) {
    RemoveValueFields(request, requestSize + sizeof(CHAR16));
    CHAR16 *config = nullptr;
    CHAR16 *progress = nullptr;
    status = gLangConfigRouting->BlockToConfig(gLangConfigRouting, request, Buffer, Size, &config, &progress);
    if (!EFI_ERROR(status) && config != nullptr) {
      UINTN length = 0;
      while (config[length] != 0) ++length;
      UINTN configSize = (length + 1) * sizeof(CHAR16);
      status = gLangFormBrowser->BrowserCallback(gLangFormBrowser, &configSize, config, FALSE, Guid, Name);
    }
    FreeAndClear(&config);
  }
  FreeAndClear(&request);
  return status;
}
