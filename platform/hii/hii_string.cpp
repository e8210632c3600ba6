#include "platform/hii/hii_string.h"

#include <cstring>

#include "platform/hii/hii_pool.h"

namespace host {
namespace {

std::u16string FromUcs2(const CHAR16 *s) { return s == nullptr ? std::u16string() : std::u16string(s); }

std::optional<HiiFontRecord> FontRecord(const EFI_FONT_INFO *info) {
  if (info == nullptr) return std::nullopt;
  HiiFontRecord f;
  f.size = info->FontSize;
  f.style = info->FontStyle;
  f.name = FromUcs2(info->FontName);
  return f;
}

// Copies an ASCII result with the UEFI size protocol.
EFI_STATUS ReturnAscii(const std::string &text, CHAR8 *buffer, UINTN *size) {
  UINTN need = text.size() + 1;
  if (*size < need) {
    *size = need;
    return EFI_BUFFER_TOO_SMALL;
  }
  *size = need;
  memcpy(buffer, text.c_str(), need);
  return EFI_SUCCESS;
}

}  // namespace

HiiString *HiiString::Self(const EFI_HII_STRING_PROTOCOL *This) { return This == nullptr ? nullptr : reinterpret_cast<const Binding *>(This)->self; }

HiiString::HiiString(HiiDatabase &database, EFI_BOOT_SERVICES *bs) : db_(database), bs_(bs) {
  binding_.self = this;
  EFI_HII_STRING_PROTOCOL &p = binding_.protocol;
  p.NewString = [](const EFI_HII_STRING_PROTOCOL *This, EFI_HII_HANDLE list, EFI_STRING_ID *id, const CHAR8 *language, const CHAR16 *name,
                   const CHAR16 *text, const EFI_FONT_INFO *font) EFIAPI -> EFI_STATUS {
    HiiString *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->NewString(list, id, language, name, text, font);
  };
  p.GetString = [](const EFI_HII_STRING_PROTOCOL *This, const CHAR8 *language, EFI_HII_HANDLE list, EFI_STRING_ID id, EFI_STRING buffer,
                   UINTN *size, EFI_FONT_INFO **font) EFIAPI -> EFI_STATUS {
    HiiString *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->GetString(language, list, id, buffer, size, font);
  };
  p.SetString = [](const EFI_HII_STRING_PROTOCOL *This, EFI_HII_HANDLE list, EFI_STRING_ID id, const CHAR8 *language, const CHAR16 *text,
                   const EFI_FONT_INFO *font) EFIAPI -> EFI_STATUS {
    HiiString *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->SetString(list, id, language, text, font);
  };
  p.GetLanguages = [](const EFI_HII_STRING_PROTOCOL *This, EFI_HII_HANDLE list, CHAR8 *languages, UINTN *size) EFIAPI -> EFI_STATUS {
    HiiString *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->GetLanguages(list, languages, size);
  };
  p.GetSecondaryLanguages = [](const EFI_HII_STRING_PROTOCOL *This, EFI_HII_HANDLE list, const CHAR8 *primary, CHAR8 *languages,
                               UINTN *size) EFIAPI -> EFI_STATUS {
    HiiString *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->GetSecondaryLanguages(list, primary, languages, size);
  };
}

EFI_STATUS HiiString::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  if (bs_ == nullptr) bs_ = bs;
  return InstallOne(bs, handle, EFI_HII_STRING_PROTOCOL_GUID, Protocol());
}

const StringPackage::Entry *HiiString::Lookup(const HiiDatabase::PackageList &list, EFI_STRING_ID id, const std::string &language,
                                              const StringPackage **owner, EFI_STATUS *status) const {
  bool elsewhere = false;
  for (const auto &p : list.packages) {
    if (!p->strings) continue;
    const StringPackage::Entry *e = p->strings->Find(id);
    if (e == nullptr) continue;
    if (SameLanguage(p->strings->PrimaryLanguage(), language)) {
      *owner = &*p->strings;
      *status = EFI_SUCCESS;
      return e;
    }
    elsewhere = true;
  }
  // A string that exists in another language is "not in this language".
  *status = elsewhere ? EFI_INVALID_LANGUAGE : EFI_NOT_FOUND;
  return nullptr;
}

EFI_STATUS HiiString::GetString(const CHAR8 *language, EFI_HII_HANDLE handle, EFI_STRING_ID id, EFI_STRING buffer, UINTN *size,
                                EFI_FONT_INFO **font) const {
  if (language == nullptr || size == nullptr || (*size != 0 && buffer == nullptr)) return EFI_INVALID_PARAMETER;
  const HiiDatabase::PackageList *list = db_.Find(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  const StringPackage *owner = nullptr;
  EFI_STATUS status;
  const StringPackage::Entry *e = Lookup(*list, id, language, &owner, &status);
  if (e == nullptr) return status;
  UINTN need = (e->text.size() + 1) * sizeof(CHAR16);
  if (*size < need) {
    *size = need;
    return EFI_BUFFER_TOO_SMALL;
  }
  *size = need;
  memcpy(buffer, e->text.c_str(), need);
  if (font != nullptr) {
    *font = nullptr;
    const HiiFontRecord *f = e->has_font ? owner->Font(e->font_id) : nullptr;
    if (f != nullptr) {
      size_t bytes = offsetof(EFI_FONT_INFO, FontName) + (f->name.size() + 1) * sizeof(CHAR16);
      auto *info = static_cast<EFI_FONT_INFO *>(PoolAllocate(bs_, bytes < sizeof(EFI_FONT_INFO) ? sizeof(EFI_FONT_INFO) : bytes));
      if (info == nullptr) return EFI_OUT_OF_RESOURCES;
      info->FontStyle = f->style;
      info->FontSize = f->size;
      memcpy(info->FontName, f->name.c_str(), (f->name.size() + 1) * sizeof(CHAR16));
      *font = info;
    }
  }
  return EFI_SUCCESS;
}

std::optional<std::u16string> HiiString::Text(EFI_HII_HANDLE handle, EFI_STRING_ID id, const std::string &language) const {
  const HiiDatabase::PackageList *list = db_.Find(handle);
  if (list == nullptr) return std::nullopt;
  const StringPackage *owner = nullptr;
  EFI_STATUS status;
  const StringPackage::Entry *e = Lookup(*list, id, language, &owner, &status);
  if (e == nullptr) return std::nullopt;
  return e->text;
}

std::string HiiString::FirstLanguage(EFI_HII_HANDLE handle) const {
  const HiiDatabase::PackageList *list = db_.Find(handle);
  if (list != nullptr)
    for (const auto &p : list->packages)
      if (p->strings) return p->strings->PrimaryLanguage();
  return std::string();
}

EFI_STATUS HiiString::NewString(EFI_HII_HANDLE handle, EFI_STRING_ID *id, const CHAR8 *language, const CHAR16 *language_name, const CHAR16 *text,
                                const EFI_FONT_INFO *font) {
  if (id == nullptr || language == nullptr || text == nullptr || language[0] == 0) return EFI_INVALID_PARAMETER;
  HiiDatabase::PackageList *list = db_.Find(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  uint32_t last = 0;
  bool have_language = false;
  for (const auto &p : list->packages) {
    if (!p->strings) continue;
    if (p->strings->LastId() > last) last = p->strings->LastId();
    have_language |= SameLanguage(p->strings->PrimaryLanguage(), language);
  }
  uint32_t new_id = last + 1;
  bool named = !have_language && language_name != nullptr;
  if (new_id + (named ? 1 : 0) > 0xFFFF) return EFI_OUT_OF_RESOURCES;
  std::optional<HiiFontRecord> record = FontRecord(font);

  // Build every changed package aside first, so a failure changes nothing.
  std::vector<std::pair<std::shared_ptr<HiiDatabase::Package>, std::shared_ptr<HiiDatabase::Package>>> changes;
  for (const auto &p : list->packages) {
    if (!p->strings) continue;
    auto copy = std::make_shared<HiiDatabase::Package>(*p);
    // The id is reserved in every language; the other languages get the same
    // text so that a lookup in any of them finds the string.
    copy->strings->Set(uint16_t(new_id), FromUcs2(text), record ? &*record : nullptr);
    if (named) copy->strings->Reserve(uint16_t(new_id + 1));
    if (EFI_ERROR(HiiDatabase::Reencode(*copy))) return EFI_OUT_OF_RESOURCES;
    changes.emplace_back(p, copy);
  }
  std::shared_ptr<HiiDatabase::Package> created;
  if (!have_language) {
    created = std::make_shared<HiiDatabase::Package>();
    created->type = EFI_HII_PACKAGE_STRINGS;
    created->strings = StringPackage::Create(language, named ? uint16_t(new_id + 1) : 0);
    created->strings->Reserve(uint16_t(last));
    created->strings->Set(uint16_t(new_id), FromUcs2(text), record ? &*record : nullptr);
    if (named) created->strings->Set(uint16_t(new_id + 1), FromUcs2(language_name), nullptr);
    if (EFI_ERROR(HiiDatabase::Reencode(*created))) return EFI_OUT_OF_RESOURCES;
  }
  for (auto &[old_pkg, new_pkg] : changes) *old_pkg = std::move(*new_pkg);
  if (created) db_.AddPackage(*list, created);
  *id = EFI_STRING_ID(new_id);
  return EFI_SUCCESS;
}

EFI_STATUS HiiString::SetString(EFI_HII_HANDLE handle, EFI_STRING_ID id, const CHAR8 *language, const CHAR16 *text, const EFI_FONT_INFO *font) {
  if (language == nullptr || text == nullptr) return EFI_INVALID_PARAMETER;
  HiiDatabase::PackageList *list = db_.Find(handle);
  if (list == nullptr || id == 0) return EFI_NOT_FOUND;
  uint32_t last = 0;
  std::shared_ptr<HiiDatabase::Package> target;
  for (const auto &p : list->packages) {
    if (!p->strings) continue;
    if (p->strings->LastId() > last) last = p->strings->LastId();
    if (!target && SameLanguage(p->strings->PrimaryLanguage(), language)) target = p;
  }
  // The id must be one the list accounts for, in a language it has.
  if (!target || id > last) return EFI_NOT_FOUND;
  std::optional<HiiFontRecord> record = FontRecord(font);
  HiiDatabase::Package copy = *target;
  copy.strings->Set(id, FromUcs2(text), record ? &*record : nullptr);
  if (EFI_ERROR(HiiDatabase::Reencode(copy))) return EFI_OUT_OF_RESOURCES;
  *target = std::move(copy);
  return EFI_SUCCESS;
}

EFI_STATUS HiiString::GetLanguages(EFI_HII_HANDLE handle, CHAR8 *languages, UINTN *size) const {
  if (size == nullptr || (*size != 0 && languages == nullptr)) return EFI_INVALID_PARAMETER;
  const HiiDatabase::PackageList *list = db_.Find(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  std::vector<std::string> seen;
  std::string text;
  for (const auto &p : list->packages) {
    if (!p->strings) continue;
    std::string lang = p->strings->PrimaryLanguage();
    bool dup = false;
    for (const auto &s : seen) dup |= SameLanguage(s, lang);
    if (dup) continue;
    seen.push_back(lang);
    if (!text.empty()) text += ';';
    text += lang;
  }
  if (seen.empty()) return EFI_NOT_FOUND;
  return ReturnAscii(text, languages, size);
}

EFI_STATUS HiiString::GetSecondaryLanguages(EFI_HII_HANDLE handle, const CHAR8 *primary, CHAR8 *languages, UINTN *size) const {
  if (primary == nullptr || size == nullptr || (*size != 0 && languages == nullptr)) return EFI_INVALID_PARAMETER;
  const HiiDatabase::PackageList *list = db_.Find(handle);
  if (list == nullptr) return EFI_NOT_FOUND;
  for (const auto &p : list->packages)
    if (p->strings && SameLanguage(p->strings->PrimaryLanguage(), primary)) return ReturnAscii(p->strings->SecondaryLanguages(), languages, size);
  return EFI_INVALID_LANGUAGE;
}

}  // namespace host
