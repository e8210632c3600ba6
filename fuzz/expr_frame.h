// The form set the expression target puts its input into: questions of each
// kind in one buffer varstore, and the input as the expression of a rule, of
// SUPPRESS_IF, GRAY_OUT_IF and DISABLE_IF scopes, of a default, of an option's
// condition and of the checks before leaving a page and saving.
#pragma once

#include "tools/ifrbuilder/ifrbuilder.h"

namespace fuzzhost {

constexpr EFI_GUID kExprFormSet = {0x6f2e0010, 0x3c4d, 0x4e5f, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0x10}};
constexpr EFI_GUID kExprVarStore = {0x6f2e0011, 0x3c4d, 0x4e5f, {0x80, 0x91, 0xa2, 0xb3, 0xc4, 0xd5, 0xe6, 0x11}};

inline hiipack::Bytes ExpressionFrame(std::span<const uint8_t> expr) {
  ifr::Builder b;
  b.FormSet(kExprFormSet, b.Str(u"Expressions"), b.Str(u"Help"), [&] {
    b.DefaultStore(b.Str(u"Standard"), EFI_HII_DEFAULT_CLASS_STANDARD);
    b.VarStore(kExprVarStore, 1, 64, "Setup");
    b.Form(1, b.Str(u"Main"), [&] {
      b.Numeric({.prompt = b.Str(u"Number"), .id = 1, .varStore = 1, .varOffset = 0}, EFI_IFR_NUMERIC_SIZE_2, 0, 1000, 1);
      b.CheckBox({.prompt = b.Str(u"Check"), .id = 2, .varStore = 1, .varOffset = 2});
      b.OneOf({.prompt = b.Str(u"Choice"), .id = 3, .varStore = 1, .varOffset = 3}, EFI_IFR_NUMERIC_SIZE_1, [&] {
        b.Option(b.Str(u"Off"), ifr::Value::U8(0), EFI_IFR_OPTION_DEFAULT);
        b.Option(b.Str(u"On"), ifr::Value::U8(1));
        b.SuppressIf([&] {
          b.Raw(expr);
          b.Option(b.Str(u"Maybe"), ifr::Value::U8(2));
        });
      });
      b.String({.prompt = b.Str(u"Name"), .id = 4, .varStore = 1, .varOffset = 4}, 0, 8);
      b.Date({.prompt = b.Str(u"Date"), .id = 5, .varStore = 1, .varOffset = 24});
      b.Time({.prompt = b.Str(u"Time"), .id = 6, .varStore = 1, .varOffset = 28});
      b.Rule(1, [&] { b.Raw(expr); });
      b.SuppressIf([&] {
        b.Raw(expr);
        b.Text(b.Str(u"Suppressed"));
      });
      b.GrayOutIf([&] {
        b.Raw(expr);
        b.Numeric({.prompt = b.Str(u"Gray"), .id = 7, .varStore = 1, .varOffset = 32}, EFI_IFR_NUMERIC_SIZE_1, 0, 255, 1, [&] {
          b.Default(EFI_HII_DEFAULT_CLASS_STANDARD, EFI_IFR_TYPE_OTHER, [&] { b.ValueOf([&] { b.Raw(expr); }); });
        });
      });
      b.Numeric({.prompt = b.Str(u"Checked"), .id = 8, .varStore = 1, .varOffset = 34}, EFI_IFR_NUMERIC_SIZE_2, 0, 0xFFFF, 1, [&] {
        b.InconsistentIf(b.Str(u"Inconsistent"), [&] { b.Raw(expr); });
        b.NoSubmitIf(b.Str(u"No submit"), [&] { b.Raw(expr); });
      });
      b.Ref({.prompt = b.Str(u"Next")}, 2);
    });
    b.Form(2, b.Str(u"Second"), [&] {
      b.DisableIf([&] {
        b.Raw(expr);
        b.Text(b.Str(u"Disabled"));
      });
    });
  });
  return b.PackageList();
}

}  // namespace fuzzhost
