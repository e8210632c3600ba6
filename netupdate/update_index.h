// The update index: the text the update server publishes per board, listing
// the firmware images it offers as entries of three tagged lines
// ("<version>", "<release-date>" day/month/year, "<path>"), and its parser.
#pragma once

#include "uefi/base.h"

struct HttpSession;

constexpr UINTN INDEX_MAX_ENTRIES = 20;
// The longest file name and folder path of an entry (UCS-2, with the null).
constexpr UINTN INDEX_NAME_CHARS = 128;
constexpr UINTN INDEX_PATH_CHARS = 256;
// The version the offer starts from: an index that offers nothing greater
// leaves it there, which the update page reads as no newer version.
constexpr UINT64 INDEX_BASE_VERSION = 315;

struct IndexEntry {
  CHAR8 *Module_name;  // not filled by the parser
  CHAR16 Name[INDEX_NAME_CHARS];
  UINT64 Version;
  UINT16 Year;  // (year + 48) modulo 256: year - 2000 for the years 2000 to 2255
  UINT8 Month;
  UINT8 Day;
  CHAR16 ROMPath[INDEX_PATH_CHARS];
};

// Parses the Size bytes of Text (a zero byte ends it earlier) into Entries
// (INDEX_MAX_ENTRIES, zero-filled by the caller) and returns the number of
// entries read. Each value is read within its own line; a line's CR before
// its LF is dropped. The parse ends at a missing tag, at an entry whose path
// has no separator or does not fit, and after INDEX_MAX_ENTRIES entries.
//
// Entries[0] then holds the offer: the version, date, path and name of the
// complete entry (one with a path) of the greatest version, when that is
// above INDEX_BASE_VERSION; otherwise version INDEX_BASE_VERSION with no
// path and no name.
UINTN ParseUpdateIndex(const CHAR8 *Text, UINTN Size, IndexEntry *Entries);

// The same for the session: allocates its entries (replacing earlier ones),
// parses Text and keeps the count in the session. EFI_OUT_OF_RESOURCES when
// the entries cannot be allocated.
EFI_STATUS AnalyzeIdx(HttpSession *Session, const CHAR8 *Text, UINTN Size, IndexEntry **Entries);
