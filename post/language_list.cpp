#include "post/language_list.h"

#include "engine/hii_strings.h"
#include "engine/screen.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "support/variable.h"
#include "uefi/runtime_services.h"

namespace {

// The list this file built (a list set by anyone else is not ours to free).
LANGUAGE_ENTRY *BuiltList = nullptr;
UINTN BuiltCount = 0;
// The codes it was built from.
CHAR8 *BuiltCodes = nullptr;

constexpr UINT16 LANGUAGE_NAME_TOKEN = 1;
const CHAR8 kDefaultLanguage[] = "en-US";

VOID FreeEntries(LANGUAGE_ENTRY *List, UINTN Count) {
  if (List == nullptr) return;
  for (UINTN i = 0; i < Count; ++i) {
    FreeAndClear(&List[i].AsciiCode);
    FreeAndClear(&List[i].UnicodeCode);
    FreeAndClear(&List[i].Name);
  }
  FreeAndClear(&List);
}

// Fills Entry with pool copies of the Length characters of Code.
BOOLEAN FillCodes(LANGUAGE_ENTRY *Entry, const CHAR8 *Code, UINTN Length) {
  Entry->AsciiCode = static_cast<CHAR8 *>(AllocPool(Length + 1));
  Entry->UnicodeCode = static_cast<CHAR16 *>(AllocPool((Length + 1) * sizeof(CHAR16)));
  if (Entry->AsciiCode == nullptr || Entry->UnicodeCode == nullptr) return FALSE;
  for (UINTN i = 0; i < Length; ++i) {
    Entry->AsciiCode[i] = Code[i];
    Entry->UnicodeCode[i] = static_cast<CHAR16>(static_cast<UINT8>(Code[i]));
  }
  Entry->AsciiCode[Length] = 0;
  Entry->UnicodeCode[Length] = 0;
  return TRUE;
}

// Reads a global variable as ASCII text with a terminator; null when it is
// missing, empty or cannot be read.
CHAR8 *ReadCodes(const CHAR16 *Name) {
  UINTN size = 0;
  VOID *buffer = nullptr;
  EFI_STATUS status = ReadVariableGrow(Name, &EFI_GLOBAL_VARIABLE, nullptr, &size, &buffer);
  CHAR8 *text = nullptr;
  if (!EFI_ERROR(status) && buffer != nullptr && size > 0) {
    text = static_cast<CHAR8 *>(AllocPool(size + 1));
    if (text != nullptr) {
      const CHAR8 *from = static_cast<const CHAR8 *>(buffer);
      UINTN length = 0;
      while (length < size && from[length] != 0) {
        text[length] = from[length];
        ++length;
      }
      text[length] = 0;
      if (length == 0) FreeAndClear(&text);
    }
  }
  FreeAndClear(&buffer);
  return text;
}

}  // namespace

VOID BuildLanguageList() {
  // PlatformLangCodes, else PlatformLang, else the one language en-US.
  CHAR8 *codes = ReadCodes(u"PlatformLangCodes");
  if (codes == nullptr) codes = ReadCodes(u"PlatformLang");
  const CHAR8 *list = codes != nullptr ? codes : kDefaultLanguage;
  const UINTN listLength = AsciiStrLength(list);
  // Built from the same codes and still in use, the list stays as it is.
  if (BuiltList != nullptr && LanguageList == BuiltList && BuiltCodes != nullptr && AsciiStrLength(BuiltCodes) == listLength &&
      __builtin_memcmp(BuiltCodes, list, listLength) == 0) {
    FreeAndClear(&codes);
    return;
  }

  UINTN count = 1;
  for (const CHAR8 *p = list; *p != 0; ++p)
    if (*p == ';') ++count;
  auto *entries = static_cast<LANGUAGE_ENTRY *>(AllocZeroPool(count * sizeof(LANGUAGE_ENTRY)));
  UINTN made = 0;
  BOOLEAN failed = entries == nullptr;
  for (const CHAR8 *start = list; !failed;) {
    const CHAR8 *end = start;
    while (*end != 0 && *end != ';') ++end;
    // Empty codes (";;" or a trailing ';') name no language.
    if (end > start) {
      failed = !FillCodes(&entries[made], start, static_cast<UINTN>(end - start));
      ++made;
    }
    if (*end == 0) break;
    start = end + 1;
  }
  CHAR8 *kept = static_cast<CHAR8 *>(AllocPool(listLength + 1));
  if (kept != nullptr) CopyBytes(kept, list, listLength + 1);
  FreeAndClear(&codes);
  if (failed || made == 0) {
    FreeAndClear(&kept);
    // The list in use stays; the languages of this boot are not known.
    DebugPrint(0, "BuildLanguageList: %r\n", EFI_OUT_OF_RESOURCES);
    FreeEntries(entries, made);
    return;
  }

  // The new list replaces the old one before the names are added, so that
  // each name is added in every language of the new list.
  if (LanguageList == BuiltList) {
    LanguageList = nullptr;
    LanguageCount = 0;
  }
  FreeEntries(BuiltList, BuiltCount);
  FreeAndClear(&BuiltCodes);
  BuiltList = entries;
  BuiltCount = made;
  BuiltCodes = kept;  // without a copy (out of pool) the next build is made in full
  LanguageList = entries;
  for (UINTN i = 0; i < made; ++i) {
    entries[i].Name = GetHiiString(ENGINE_STRING_HANDLE, LANGUAGE_NAME_TOKEN, entries[i].UnicodeCode);
    entries[i].NameToken = INVALID_STRING_TOKEN;
  }
  LanguageCount = made;
  for (UINTN i = 0; i < made; ++i)
    if (entries[i].Name != nullptr) entries[i].NameToken = NewStringAllLanguages(ENGINE_STRING_HANDLE, entries[i].Name);
}

VOID FreeLanguageList() {
  if (LanguageList == BuiltList) {
    LanguageList = nullptr;
    LanguageCount = 0;
  }
  FreeEntries(BuiltList, BuiltCount);
  FreeAndClear(&BuiltCodes);
  BuiltList = nullptr;
  BuiltCount = 0;
}
