// The host platform's Unicode Collation 2 for English ("en"): case-insensitive
// compare and pattern match (*, ?, [set] with ranges), case mapping of Latin,
// Greek and Cyrillic letters, and FAT short-name conversions.
#pragma once

#include "uefi/boot_services.h"
#include "uefi/protocols/unicode_collation.h"

namespace host {

class UnicodeCollation {
 public:
  UnicodeCollation();
  UnicodeCollation(const UnicodeCollation &) = delete;
  UnicodeCollation &operator=(const UnicodeCollation &) = delete;

  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);
  EFI_UNICODE_COLLATION_PROTOCOL *Protocol() { return &protocol_; }

  static char16_t Upper(char16_t c);
  static char16_t Lower(char16_t c);
  static INTN StriColl(const CHAR16 *a, const CHAR16 *b);
  static bool MetaiMatch(const CHAR16 *string, const CHAR16 *pattern);
  static void FatToStr(UINTN size, const CHAR8 *fat, CHAR16 *out);
  static bool StrToFat(const CHAR16 *string, UINTN size, CHAR8 *fat);

 private:
  EFI_UNICODE_COLLATION_PROTOCOL protocol_;
};

}  // namespace host
