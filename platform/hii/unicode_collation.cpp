/*
 * Maps single UTF-16 code units between cases by fixed ranges and builds comparison, pattern
 * matching and FAT name conversion on top. StriColl, MetaiMatch and StrToFat fold their input
 * through Upper, so a change there alters all three. The constructor fills the protocol table with
 * thin wrappers around these static functions, which keep no state between calls.
 */
#include "platform/hii/unicode_collation.h"

#include "platform/hii/hii_pool.h"

namespace host {
namespace {

char kLanguages[] = "en";

// Characters a FAT short name may not hold.
bool FatIllegal(char16_t c) {
  // Control characters, DEL and everything beyond ASCII are refused before the list is searched.
  // The loop also visits the literal's terminator, hence its test for zero.
  if (c < 0x20 || c >= 0x7F) return true;
  for (char16_t bad : u"\"*+,/:;<=>?[\\]|")
    if (bad != 0 && c == bad) return true;
  return false;
}

}  // namespace

char16_t UnicodeCollation::Upper(char16_t c) {
  if (c >= u'a' && c <= u'z') return char16_t(c - 0x20);
  // 0xF7 is the division sign and has no case. 0xDF lies below the range and stays as it is.
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return char16_t(c - 0x20);  // Latin-1
  if (c == 0xFF) return 0x178;
  // The excluded code points have no partner next to them in this block, so the parity rule would
  // turn them into unrelated letters.
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    // Latin Extended-A pairs: even upper, odd lower, except one stretch shifted by one.
    bool shifted = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    // For example 0x101 gives 0x100, while in the shifted stretch 0x13A gives 0x139.
    if (shifted ? (c % 2 == 0) : (c % 2 == 1)) return char16_t(c - 1);
    return c;
  }
  // Final sigma, 0x3C2, stays unchanged because 0x3A2 is no letter; it therefore does not compare
  // equal to 0x3A3.
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return char16_t(c - 0x20);  // Greek
  if (c >= 0x430 && c <= 0x44F) return char16_t(c - 0x20);  // Cyrillic
  if (c >= 0x450 && c <= 0x45F) return char16_t(c - 0x50);
  return c;
}

char16_t UnicodeCollation::Lower(char16_t c) {
  if (c >= u'A' && c <= u'Z') return char16_t(c + 0x20);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 0x20);
  // Must come before the pair rule, which would take the even 0x178 for an upper-case letter and
  // return 0x179.
  if (c == 0x178) return 0xFF;
  if (c >= 0x100 && c <= 0x17F && c != 0x130 && c != 0x131 && c != 0x138 && c != 0x149 && c != 0x17F) {
    bool shifted = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (shifted ? (c % 2 == 1) : (c % 2 == 0)) return char16_t(c + 1);
    return c;
  }
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return char16_t(c + 0x20);
  if (c >= 0x410 && c <= 0x42F) return char16_t(c + 0x20);
  if (c >= 0x400 && c <= 0x40F) return char16_t(c + 0x50);
  return c;
}

// Returns the difference of the first unequal folded units, so "abc" against "ABD" gives -1. A
// shorter b ends the loop too, as its terminator differs from any character of a.
INTN UnicodeCollation::StriColl(const CHAR16 *a, const CHAR16 *b) {
  while (*a != 0 && Upper(*a) == Upper(*b)) {
    ++a;
    ++b;
  }
  return INTN(Upper(*a)) - INTN(Upper(*b));
}

bool UnicodeCollation::MetaiMatch(const CHAR16 *s, const CHAR16 *p) {
  while (true) {
    char16_t pc = *p;
    if (pc == 0) return *s == 0;
    if (pc == u'*') {
      while (*p == u'*') ++p;
      if (*p == 0) return true;
      // Try the rest of the pattern at every position of the rest of the string.
      for (const CHAR16 *t = s;; ++t) {
        if (MetaiMatch(t, p)) return true;
        if (*t == 0) return false;
      }
    }
    // Whatever is left of the pattern needs one more character.
    if (*s == 0) return false;
    if (pc == u'?') {
      ++s;
      ++p;
      continue;
    }
    if (pc == u'[') {
      char16_t c = Upper(*s);
      bool hit = false;
      const CHAR16 *q = p + 1;
      char16_t prev = 0;
      while (*q != 0 && *q != u']') {
        // A '-' that is first, last or right after a range is an ordinary character: "[a-]"
        // matches 'a' or '-'.
        if (*q == u'-' && prev != 0 && q[1] != 0 && q[1] != u']') {
          // A range: prev-q[1], compared without case.
          if (c >= Upper(prev) && c <= Upper(q[1])) hit = true;
          prev = 0;
          q += 2;
          continue;
        }
        if (Upper(*q) == c) hit = true;
        prev = *q;
        ++q;
      }
      if (*q != u']') return false;  // an unterminated set matches nothing
      if (!hit) return false;
      p = q + 1;
      ++s;
      continue;
    }
    if (Upper(pc) != Upper(*s)) return false;
    ++s;
    ++p;
  }
}

// out needs room for size + 1 characters. The cast through uint8_t keeps bytes from 0x80 up from
// being sign-extended.
void UnicodeCollation::FatToStr(UINTN size, const CHAR8 *fat, CHAR16 *out) {
  UINTN i = 0;
  for (; i < size && fat[i] != 0; ++i) out[i] = char16_t(uint8_t(fat[i]));
  out[i] = 0;
}

// Size counts stored characters; skipped ones use none of it, and no terminator is written. "a
// b.c+" with size 8 stores "ABC_" and returns true.
bool UnicodeCollation::StrToFat(const CHAR16 *s, UINTN size, CHAR8 *fat) {
  bool substituted = false;
  for (; *s != 0 && size != 0; ++s) {
    // Blanks and dots are not part of the stored name.
    if (*s == u'.' || *s == u' ') continue;
    char16_t c = Upper(*s);
    if (FatIllegal(c)) {
      *fat = '_';
      substituted = true;
    } else {
      *fat = CHAR8(c);
    }
    ++fat;
    --size;
  }
  return substituted;
}

UnicodeCollation::UnicodeCollation() {
  protocol_.StriColl = [](EFI_UNICODE_COLLATION_PROTOCOL *, const CHAR16 *a, const CHAR16 *b) EFIAPI -> INTN { return StriColl(a, b); };
  protocol_.MetaiMatch = [](EFI_UNICODE_COLLATION_PROTOCOL *, const CHAR16 *s, const CHAR16 *p) EFIAPI -> BOOLEAN {
    return MetaiMatch(s, p) ? TRUE : FALSE;
  };
  protocol_.StrLwr = [](EFI_UNICODE_COLLATION_PROTOCOL *, CHAR16 *s) EFIAPI {
    // The mapping is one unit to one unit, so the string can be rewritten in place.
    for (; *s; ++s) *s = Lower(*s);
  };
  protocol_.StrUpr = [](EFI_UNICODE_COLLATION_PROTOCOL *, CHAR16 *s) EFIAPI {
    for (; *s; ++s) *s = Upper(*s);
  };
  protocol_.FatToStr = [](EFI_UNICODE_COLLATION_PROTOCOL *, UINTN size, const CHAR8 *fat, CHAR16 *out) EFIAPI { FatToStr(size, fat, out); };
  protocol_.StrToFat = [](EFI_UNICODE_COLLATION_PROTOCOL *, const CHAR16 *s, UINTN size, CHAR8 *fat) EFIAPI -> BOOLEAN {
    return StrToFat(s, size, fat) ? TRUE : FALSE;
  };
  protocol_.SupportedLanguages = kLanguages;
}

EFI_STATUS UnicodeCollation::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  return InstallOne(bs, handle, EFI_UNICODE_COLLATION_PROTOCOL2_GUID, Protocol());
}

}  // namespace host
