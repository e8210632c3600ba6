// The host platform's boot and runtime services with small HII String and
// HII Font stand-ins whose packages and glyphs a test sets directly.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "platform/platform.h"
#include "platform/runtime/runtime_services.h"
#include "support/hii_lang.h"
#include "support/pool.h"
#include "support/tables.h"
#include "uefi/protocols/form_browser2.h"
#include "uefi/protocols/hii_config_routing.h"
#include "uefi/protocols/hii_database.h"
#include "uefi/protocols/hii_font.h"
#include "uefi/protocols/hii_string.h"
#include "uefi/protocols/unicode_collation.h"
#include "uefi/runtime_services.h"

namespace strings_test {

inline std::u16string Text(const CHAR16 *s) { return s ? std::u16string(s) : std::u16string(u"<null>"); }

// String packages by handle: for each language (in package order) the texts
// by string id.
class FakeHiiString {
 public:
  struct Package {
    std::vector<std::string> languages;
    std::map<std::string, std::map<UINT16, std::u16string>> texts;
    UINT16 next = 1;
  };

  FakeHiiString() {
    w_.owner = this;
    w_.proto.NewString = NewString;
    w_.proto.GetString = GetString;
    w_.proto.SetString = SetString;
    w_.proto.GetLanguages = GetLanguages;
  }

  EFI_HII_STRING_PROTOCOL *Protocol() { return &w_.proto; }

  std::map<EFI_HII_HANDLE, Package> packages;
  bool rejectNullBuffer = false;           // GetString: a null buffer is EFI_INVALID_PARAMETER
  std::set<std::string> refuseSet;         // languages whose SetString fails
  std::set<std::string> refuseNew;         // languages whose NewString fails
  std::vector<std::string> getCalls;       // languages GetString was asked for

  std::u16string At(EFI_HII_HANDLE h, const std::string &lang, UINT16 id) {
    auto &t = packages[h].texts[lang];
    auto it = t.find(id);
    return it == t.end() ? u"<absent>" : it->second;
  }

 private:
  struct Wrapped {
    EFI_HII_STRING_PROTOCOL proto;
    FakeHiiString *owner;
  };
  static FakeHiiString *Self(const EFI_HII_STRING_PROTOCOL *p) { return reinterpret_cast<const Wrapped *>(p)->owner; }
  static bool Has(const Package &p, const std::string &lang) {
    for (auto &l : p.languages)
      if (l == lang) return true;
    return false;
  }

  static EFI_STATUS EFIAPI NewString(const EFI_HII_STRING_PROTOCOL *This, EFI_HII_HANDLE h, EFI_STRING_ID *id, const CHAR8 *lang, const CHAR16 *,
                                     const CHAR16 *text, const EFI_FONT_INFO *) {
    FakeHiiString *s = Self(This);
    auto it = s->packages.find(h);
    if (it == s->packages.end()) return EFI_NOT_FOUND;
    if (s->refuseNew.count(lang) || !Has(it->second, lang)) return EFI_INVALID_PARAMETER;
    *id = it->second.next++;
    for (auto &l : it->second.languages) it->second.texts[l][*id] = l == lang ? text : u"";
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI GetString(const EFI_HII_STRING_PROTOCOL *This, const CHAR8 *lang, EFI_HII_HANDLE h, EFI_STRING_ID id, EFI_STRING out,
                                     UINTN *size, EFI_FONT_INFO **) {
    FakeHiiString *s = Self(This);
    if (lang == nullptr || size == nullptr) return EFI_INVALID_PARAMETER;
    s->getCalls.push_back(lang);
    if (out == nullptr && s->rejectNullBuffer) return EFI_INVALID_PARAMETER;
    auto it = s->packages.find(h);
    if (it == s->packages.end()) return EFI_NOT_FOUND;
    Package &p = it->second;
    bool anywhere = false;
    for (auto &[l, t] : p.texts) anywhere |= t.count(id) != 0;
    if (!anywhere) return EFI_NOT_FOUND;
    if (!Has(p, lang) || p.texts[lang].count(id) == 0) return EFI_INVALID_LANGUAGE;
    const std::u16string &text = p.texts[lang][id];
    const UINTN need = (text.size() + 1) * sizeof(CHAR16);
    if (*size < need) {
      *size = need;
      return EFI_BUFFER_TOO_SMALL;
    }
    if (out == nullptr) return EFI_INVALID_PARAMETER;
    std::memcpy(out, text.c_str(), need);
    *size = need;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI SetString(const EFI_HII_STRING_PROTOCOL *This, EFI_HII_HANDLE h, EFI_STRING_ID id, const CHAR8 *lang,
                                     const CHAR16 *text, const EFI_FONT_INFO *) {
    FakeHiiString *s = Self(This);
    auto it = s->packages.find(h);
    if (it == s->packages.end() || !Has(it->second, lang)) return EFI_NOT_FOUND;
    if (s->refuseSet.count(lang) || it->second.texts[lang].count(id) == 0) return EFI_NOT_FOUND;
    it->second.texts[lang][id] = text;
    return EFI_SUCCESS;
  }
  static EFI_STATUS EFIAPI GetLanguages(const EFI_HII_STRING_PROTOCOL *This, EFI_HII_HANDLE h, CHAR8 *out, UINTN *size) {
    FakeHiiString *s = Self(This);
    auto it = s->packages.find(h);
    if (it == s->packages.end()) return EFI_NOT_FOUND;
    std::string list;
    for (auto &l : it->second.languages) list += (list.empty() ? "" : ";") + l;
    if (*size < list.size() + 1) {
      *size = list.size() + 1;
      return EFI_BUFFER_TOO_SMALL;
    }
    std::memcpy(out, list.c_str(), list.size() + 1);
    *size = list.size() + 1;
    return EFI_SUCCESS;
  }

  Wrapped w_{};
};

// Glyphs: CJK ideographs 16 pixels, other printable characters 8, U+E000 no
// image at all, U+E001 a failing call, anything else the unknown-glyph
// warning with an 8-pixel replacement.
class FakeHiiFont {
 public:
  FakeHiiFont() {
    w_.owner = this;
    w_.proto.GetGlyph = GetGlyph;
  }
  EFI_HII_FONT_PROTOCOL *Protocol() { return &w_.proto; }
  std::vector<CHAR16> calls;
  UINT16 blankWidth = 8;

 private:
  struct Wrapped {
    EFI_HII_FONT_PROTOCOL proto;
    FakeHiiFont *owner;
  };
  static EFI_STATUS EFIAPI GetGlyph(const EFI_HII_FONT_PROTOCOL *This, CHAR16 c, const EFI_FONT_DISPLAY_INFO *, EFI_IMAGE_OUTPUT **blt, UINTN *) {
    FakeHiiFont *f = reinterpret_cast<const Wrapped *>(This)->owner;
    f->calls.push_back(c);
    if (c == 0xE001) return EFI_INVALID_PARAMETER;
    if (c == 0xE000) {
      *blt = nullptr;
      return EFI_SUCCESS;
    }
    UINT16 width = 8;
    EFI_STATUS status = EFI_SUCCESS;
    if (c >= 0x4E00 && c <= 0x9FFF) {
      width = 16;
    } else if (c == u' ') {
      width = f->blankWidth;
    } else if (c < 0x20 || c > 0x7E) {
      status = EFI_WARN_UNKNOWN_GLYPH;
    }
    EFI_BOOT_SERVICES *bs = host::Platform::Current().BootServices();
    bs->AllocatePool(EfiBootServicesData, sizeof(EFI_IMAGE_OUTPUT), reinterpret_cast<VOID **>(blt));
    (*blt)->Width = width;
    (*blt)->Height = 19;
    bs->AllocatePool(EfiBootServicesData, width * 19 * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL), reinterpret_cast<VOID **>(&(*blt)->Image.Bitmap));
    return status;
  }
  Wrapped w_{};
};

// Points the support library's and the engine's table copies at St, as the
// driver entry does.
inline void UseTables(EFI_SYSTEM_TABLE *st) {
  gSupportST = st;
  gSupportBS = st->BootServices;
  gSupportRT = st->RuntimeServices;
  gEngineST = st;
  gEngineBS = st->BootServices;
  gEngineRT = st->RuntimeServices;
}

class StringsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform.SetRuntimeServices(runtime.Table());
    UseTables(platform.SystemTable());
    Install(EFI_HII_STRING_PROTOCOL_GUID, strings.Protocol());
    Install(EFI_HII_FONT_PROTOCOL_GUID, font.Protocol());
    Install(EFI_HII_DATABASE_PROTOCOL_GUID, &database);
    Install(EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID, &routing);
    EngineHiiHandle = kEngine;
    PlatformLangCache[0] = 0;
    ASSERT_EQ(LocateHiiProtocols(), EFI_SUCCESS);  // as the driver entry does
    mark = platform.pool().Mark();
  }

  void TearDown() override {
    FreeGlyphWidthCache();
    EraseVar(u"PlatformLang");
    GetPlatformLanguage(TRUE);  // back to the constant, so no pool copy stays
    EXPECT_EQ(platform.pool().LeakReport(mark), "");
  }

  // A global variable holding exactly these bytes (no terminator added).
  void SetVar(const std::u16string &name, const std::string &bytes) {
    runtime.Variables().SetRaw(name, EFI_GLOBAL_VARIABLE, EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS,
                               std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  void EraseVar(const std::u16string &name) { runtime.Variables().RemoveRaw(name, EFI_GLOBAL_VARIABLE); }

  void Install(const EFI_GUID &guid, void *iface) {
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(platform.handles().Install(&handle, &guid, EFI_NATIVE_INTERFACE, iface), EFI_SUCCESS);
  }

  // A package with the given languages and texts (one map per language).
  void AddPackage(EFI_HII_HANDLE h, std::vector<std::string> langs, std::map<std::string, std::map<UINT16, std::u16string>> texts) {
    FakeHiiString::Package p;
    p.languages = std::move(langs);
    p.texts = std::move(texts);
    for (auto &[l, t] : p.texts)
      for (auto &[id, s] : t) p.next = std::max<UINT16>(p.next, UINT16(id + 1));
    strings.packages[h] = std::move(p);
  }

  std::u16string Take(CHAR16 *s) {
    std::u16string r = Text(s);
    FreeAndClear(&s);
    return r;
  }

  inline static EFI_HII_HANDLE const kEngine = reinterpret_cast<EFI_HII_HANDLE>(0x1000);
  inline static EFI_HII_HANDLE const kForms = reinterpret_cast<EFI_HII_HANDLE>(0x2000);

  host::Platform platform;
  host::RuntimeServices runtime{platform.clock()};
  FakeHiiString strings;
  FakeHiiFont font;
  EFI_HII_DATABASE_PROTOCOL database{};
  EFI_HII_CONFIG_ROUTING_PROTOCOL routing{};
  uint64_t mark = 0;
};

}  // namespace strings_test
