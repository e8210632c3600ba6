// The host platform's HII String protocol over the string packages of the
// HII database.
#pragma once

#include <optional>
#include <string>

#include "platform/hii/hii_database.h"
#include "uefi/protocols/hii_string.h"

namespace host {

class HiiString {
 public:
  HiiString(HiiDatabase &database, EFI_BOOT_SERVICES *bs);
  HiiString(const HiiString &) = delete;
  HiiString &operator=(const HiiString &) = delete;

  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);
  EFI_HII_STRING_PROTOCOL *Protocol() { return &binding_.protocol; }

  EFI_STATUS NewString(EFI_HII_HANDLE list, EFI_STRING_ID *id, const CHAR8 *language, const CHAR16 *language_name, const CHAR16 *text,
                       const EFI_FONT_INFO *font);
  EFI_STATUS GetString(const CHAR8 *language, EFI_HII_HANDLE list, EFI_STRING_ID id, EFI_STRING buffer, UINTN *size, EFI_FONT_INFO **font) const;
  EFI_STATUS SetString(EFI_HII_HANDLE list, EFI_STRING_ID id, const CHAR8 *language, const CHAR16 *text, const EFI_FONT_INFO *font);
  EFI_STATUS GetLanguages(EFI_HII_HANDLE list, CHAR8 *languages, UINTN *size) const;
  EFI_STATUS GetSecondaryLanguages(EFI_HII_HANDLE list, const CHAR8 *primary, CHAR8 *languages, UINTN *size) const;

  // The text of a string in a language, when GetString would find it.
  std::optional<std::u16string> Text(EFI_HII_HANDLE list, EFI_STRING_ID id, const std::string &language) const;
  // The first language of the list's string packages (empty when none).
  std::string FirstLanguage(EFI_HII_HANDLE list) const;

 private:
  struct Binding {
    EFI_HII_STRING_PROTOCOL protocol;
    HiiString *self;
  };
  static HiiString *Self(const EFI_HII_STRING_PROTOCOL *This);
  const StringPackage::Entry *Lookup(const HiiDatabase::PackageList &list, EFI_STRING_ID id, const std::string &language,
                                     const StringPackage **owner, EFI_STATUS *status) const;

  HiiDatabase &db_;
  EFI_BOOT_SERVICES *bs_;
  Binding binding_;
};

}  // namespace host
