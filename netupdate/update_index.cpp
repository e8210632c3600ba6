#include "netupdate/update_index.h"

#include "netupdate/http_session.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"

namespace {

// The text being parsed: [0, End) with End at the first zero byte or Size.
struct IndexText {
  const CHAR8 *Data;
  UINTN End;
};

// The position of Tag at or after From; End when it is not there.
UINTN Find(const IndexText &T, UINTN From, const CHAR8 *Tag) {
  UINTN length = AsciiStrLength(Tag);
  for (UINTN i = From; i + length <= T.End; ++i)
    if (MemCompare(T.Data + i, Tag, length) == 0) return i;
  return T.End;
}

// The end of the line holding From: the position of its LF, or End.
UINTN LineEnd(const IndexText &T, UINTN From) {
  UINTN i = From;
  while (i < T.End && T.Data[i] != '\n') ++i;
  return i;
}

UINTN SkipBlanks(const IndexText &T, UINTN From, UINTN Limit) {
  while (From < Limit && (T.Data[From] == ' ' || T.Data[From] == '\t')) ++From;
  return From;
}

// A decimal number from *At up to its first other character, within Limit;
// *At moves past its digits. Values past 2^64 - 1 stay at that.
UINT64 ReadDecimal(const IndexText &T, UINTN *At, UINTN Limit) {
  UINT64 v = 0;
  while (*At < Limit && T.Data[*At] >= '0' && T.Data[*At] <= '9') {
    UINT64 digit = static_cast<UINT64>(T.Data[*At] - '0');
    v = v > (~0ULL - digit) / 10 ? ~0ULL : v * 10 + digit;
    ++*At;
  }
  return v;
}

VOID GetReleaseDate(const IndexText &T, UINTN Tag, IndexEntry *Entry) {
  UINTN limit = LineEnd(T, Tag);
  UINTN at = SkipBlanks(T, Tag + AsciiStrLength("<release-date>"), limit);
  UINT64 day = ReadDecimal(T, &at, limit);
  UINT64 month = 0, year = 0;
  if (at < limit && T.Data[at] == '/') {
    ++at;
    month = ReadDecimal(T, &at, limit);
    if (at < limit && T.Data[at] == '/') {
      ++at;
      year = ReadDecimal(T, &at, limit);
    }
  }
  Entry->Day = static_cast<UINT8>(day);
  Entry->Month = static_cast<UINT8>(month);
  Entry->Year = static_cast<UINT8>(year + 48);
  DebugPrint(0, "Day=%d    ", static_cast<UINT32>(Entry->Day));
  DebugPrint(0, "Month=%d    ", static_cast<UINT32>(Entry->Month));
  DebugPrint(0, "Year=%d\n", static_cast<UINT32>(year));
}

// Widens the Length bytes at Text into Out (Chars with the null); FALSE when
// they do not fit.
BOOLEAN Widen(const CHAR8 *Text, UINTN Length, CHAR16 *Out, UINTN Chars) {
  if (Length >= Chars) return FALSE;
  for (UINTN i = 0; i < Length; ++i) Out[i] = static_cast<UINT8>(Text[i]);
  Out[Length] = 0;
  return TRUE;
}

// Reads the path value after the tag at Tag into the entry: the folder
// before its last separator ('\' when the value holds one, else '/') and the
// file name after it. FALSE when the value has no separator, no file name,
// or does not fit.
BOOLEAN GetPath(const IndexText &T, UINTN Tag, IndexEntry *Entry) {
  UINTN end = LineEnd(T, Tag);
  UINTN start = SkipBlanks(T, Tag + AsciiStrLength("<path>"), end);
  if (end > start && T.Data[end - 1] == '\r') --end;
  while (end > start && (T.Data[end - 1] == ' ' || T.Data[end - 1] == '\t')) --end;
  UINTN last = end;
  for (UINTN i = start; i < end; ++i)
    if (T.Data[i] == '\\') last = i;
  if (last == end) {
    for (UINTN i = start; i < end; ++i)
      if (T.Data[i] == '/') last = i;
  }
  if (last == end) {
    DebugPrint(0, "GetPath: can't find symbol\n");
    return FALSE;
  }
  if (last + 1 == end || !Widen(T.Data + last + 1, end - last - 1, Entry->Name, INDEX_NAME_CHARS) ||
      !Widen(T.Data + start, last - start, Entry->ROMPath, INDEX_PATH_CHARS)) {
    Entry->Name[0] = 0;
    Entry->ROMPath[0] = 0;
    DebugPrint(0, "GetPath: the path does not fit\n");
    return FALSE;
  }
  DebugPrint(0, "Rom path is %s\n", Entry->ROMPath);
  DebugPrint(0, "Rom name is %s\n", Entry->Name);
  return TRUE;
}

}  // namespace

UINTN ParseUpdateIndex(const CHAR8 *Text, UINTN Size, IndexEntry *Entries) {
  if (Entries == nullptr) return 0;
  IndexText t{Text, 0};
  while (Text != nullptr && t.End < Size && Text[t.End] != 0) ++t.End;
  UINTN count = 0;
  UINTN at = 0;
  // The complete entry of the greatest version, and whether there is one.
  IndexEntry best{};
  BOOLEAN offered = FALSE;
  while (count < INDEX_MAX_ENTRIES) {
    IndexEntry &entry = Entries[count];
    UINTN tag = Find(t, at, "<version>");
    if (tag == t.End) {
      DebugPrint(0, "can't find <version>\n");
      break;
    }
    UINTN value = SkipBlanks(t, tag + AsciiStrLength("<version>"), LineEnd(t, tag));
    entry.Version = ReadDecimal(t, &value, LineEnd(t, tag));
    DebugPrint(0, "Version=%04ld\n", static_cast<INT64>(entry.Version));
    tag = Find(t, tag, "<release-date>");
    if (tag == t.End) {
      DebugPrint(0, "can't find <release-date>\n");
      break;
    }
    GetReleaseDate(t, tag, &entry);
    tag = Find(t, tag, "<path>");
    if (tag == t.End) {
      DebugPrint(0, "can't find <path>\n");
      break;
    }
    if (!GetPath(t, tag, &entry)) break;
    ++count;
    at = tag;
    if (entry.Version > INDEX_BASE_VERSION && (!offered || entry.Version > best.Version)) {
      best = entry;
      offered = TRUE;
      DebugPrint(0, "Now version is :%04ld\n", static_cast<INT64>(entry.Version));
    }
  }
  if (offered) {
    Entries[0] = best;
  } else {
    ZeroBytes(&Entries[0], sizeof(IndexEntry));
    Entries[0].Version = INDEX_BASE_VERSION;
  }
  return count;
}

EFI_STATUS AnalyzeIdx(HttpSession *Session, const CHAR8 *Text, UINTN Size, IndexEntry **Entries) {
  DebugPrint(0, "==============================================\n");
  DebugPrint(0, "AnalyzeIdx\n");
  DebugPrint(0, "==============================================\n");
  if (Session == nullptr) return EFI_INVALID_PARAMETER;
  auto *entries = static_cast<IndexEntry *>(AllocZeroPool(INDEX_MAX_ENTRIES * sizeof(IndexEntry)));
  if (entries == nullptr) return EFI_OUT_OF_RESOURCES;
  DebugPrint(0, "(**Dataptr).Version :%04ld\n", static_cast<INT64>(INDEX_BASE_VERSION));
  UINTN count = ParseUpdateIndex(Text, Size, entries);
  FreeAndClear(&Session->IdexDataptr);
  Session->IdexDataptr = entries;
  Session->IndexCount = count;
  if (Entries != nullptr) *Entries = entries;
  return EFI_SUCCESS;
}
