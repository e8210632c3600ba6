// The driver started on the host machine with a keyboard whose key-code
// protocol sits on the console handles, plus helpers to plant variables.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/screen.h"
#include "platform/devices/key_code/key_code.h"
#include "post/services/post_keys.h"
#include "post/services/post_manager.h"
#include "post/screen/post_screen.h"
#include "support/pool.h"
#include "tests/engine_entry/entry_fixture.h"
#include "uefi/protocols/unicode_collation.h"
#include "uefi/runtime_services.h"

namespace post_test {

// A Unicode Collation whose MetaiMatch knows literal characters and sets of
// [x-y] ranges, case-insensitively: enough for the Key#### pattern.
inline CHAR16 Lower(CHAR16 c) { return (c >= u'A' && c <= u'Z') ? static_cast<CHAR16>(c + 32) : c; }
inline BOOLEAN EFIAPI TestMetaiMatch(EFI_UNICODE_COLLATION_PROTOCOL *, const CHAR16 *s, const CHAR16 *p) {
  for (; *p != 0; ++p, ++s) {
    if (*s == 0) return FALSE;
    CHAR16 c = Lower(*s);
    if (*p == u'[') {
      bool in = false;
      for (++p; *p != u']' && *p != 0; p += 3)
        if (c >= Lower(p[0]) && c <= Lower(p[2])) in = true;
      if (!in) return FALSE;
    } else if (Lower(*p) != c) {
      return FALSE;
    }
  }
  return *s == 0;
}

class PostTest : public entry_test::EntryTest {
 protected:
  void SetUp() override {
    Build();
    store().SetRaw(u"PlatformLang", EFI_GLOBAL_VARIABLE, 7, {'e', 'n', '-', 'U', 'S', 0});
    ASSERT_EQ(Start(Image(Spec())), EFI_SUCCESS);
    keyboard = machine->text_input();
    ASSERT_NE(keyboard, nullptr);
    keys = host::AttachKeyCode(*machine, *keyboard);
    collation.MetaiMatch = TestMetaiMatch;
    EFI_HANDLE handle = nullptr;
    ASSERT_EQ(machine->BootServices()->InstallProtocolInterface(&handle, &EFI_UNICODE_COLLATION_PROTOCOL2_GUID, EFI_NATIVE_INTERFACE,
                                                                &collation),
              EFI_SUCCESS);
  }

  // The board the driver starts with.
  virtual setupdata::SetupDataDesc Spec() { return entry_test::Board(); }

  host::VariableStore &store() { return machine->runtime()->Variables(); }
  void Plant(std::u16string_view name, const EFI_GUID &guid, uint32_t attributes, std::vector<uint8_t> data) {
    store().SetRaw(name, guid, attributes, std::move(data));
  }
  std::optional<std::vector<uint8_t>> Read(std::u16string_view name, const EFI_GUID &guid = EFI_GLOBAL_VARIABLE) {
    return store().Data(name, guid);
  }

  // The active screen image's row as text (trailing blanks removed).
  static std::u16string ScreenRow(UINTN row) {
    std::u16string out(ActiveScreenBuffer->Characters + row * ScreenColumns, ScreenColumns);
    while (!out.empty() && (out.back() == u' ' || out.back() == 0)) out.pop_back();
    return out;
  }
  static size_t ScreenCount(std::u16string_view what) {
    std::u16string all(ActiveScreenBuffer->Characters, SCREEN_CELLS);
    size_t n = 0;
    for (size_t at = all.find(what); at != std::u16string::npos; at = all.find(what, at + 1)) ++n;
    return n;
  }

  // Lines of keys typed one after another, 50 ms apart; '\x1b' is Esc.
  void TypeLines(const std::vector<std::u16string> &lines) {
    uint64_t at = machine->platform().clock().Now();
    for (const std::u16string &line : lines) {
      for (char16_t c : line) {
        at += 50'000'000;
        if (c == u'\x1b')
          keyboard->PushKey(0x17, 0, at);
        else
          keyboard->PushKey(0, c, at);
      }
    }
  }

  host::TextInput *keyboard = nullptr;
  host::KeyCodeOnConsole keys;
  EFI_UNICODE_COLLATION_PROTOCOL collation{};
};

inline std::vector<uint8_t> Le16(uint16_t v) { return {uint8_t(v), uint8_t(v >> 8)}; }
inline std::vector<uint8_t> Le32(uint32_t v) { return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}; }
inline std::vector<uint8_t> Le64(uint64_t v) {
  std::vector<uint8_t> out = Le32(uint32_t(v)), hi = Le32(uint32_t(v >> 32));
  out.insert(out.end(), hi.begin(), hi.end());
  return out;
}

}  // namespace post_test
