// Large form sets for the benchmarks: questions that rotate one-of, numeric,
// checkbox and string, in forms of 100, stored in buffer varstores (one per
// form, or one for the whole form set).
#pragma once

#include <vector>

#include "tools/ifrbuilder/ifrbuilder.h"
#include "uefi/hii.h"

namespace benchforms {

constexpr EFI_GUID kBenchFormSet = {0x6b0c0001, 0x2222, 0x4333, {0x84, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x01}};
constexpr UINT16 kQuestionsPerForm = 100;

// Bytes each kind of question takes in its varstore, in rotation order.
inline UINT16 QuestionBytes(size_t i) {
  static const UINT16 kBytes[] = {1, 2, 1, 8};
  return kBytes[i % 4];
}

// Varstore bytes of one form of questions.
inline UINT16 FormBytes() {
  UINT16 total = 0;
  for (size_t i = 0; i < kQuestionsPerForm; ++i) total = static_cast<UINT16>(total + QuestionBytes(i));
  return total;
}

// A package list of Questions questions. OneVarStore puts all of them in
// varstore 1 (it must fit 64 KB); otherwise form f uses varstore f + 1.
inline std::vector<uint8_t> QuestionFormSet(size_t Questions, bool OneVarStore) {
  ifr::Builder b;
  const size_t forms = (Questions + kQuestionsPerForm - 1) / kQuestionsPerForm;
  b.FormSet(kBenchFormSet, b.Str(u"Bench"), b.Str(u"Bench help"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}, [&] {
    if (OneVarStore) {
      b.VarStore(kBenchFormSet, 1, static_cast<UINT16>(forms * FormBytes()), "Bench");
    } else {
      for (size_t f = 0; f < forms; ++f) {
        std::string name = "Bench" + std::to_string(f);
        b.VarStore(kBenchFormSet, static_cast<EFI_VARSTORE_ID>(f + 1), FormBytes(), name);
      }
    }
    const EFI_STRING_ID prompt = b.Str(u"Question");
    const EFI_STRING_ID option0 = b.Str(u"Zero"), option1 = b.Str(u"One");
    size_t made = 0;
    for (size_t f = 0; f < forms; ++f) {
      b.Form(static_cast<EFI_FORM_ID>(f + 1), b.Str(u"Form"), [&] {
        UINT16 offset = OneVarStore ? static_cast<UINT16>(f * FormBytes()) : 0;
        for (size_t i = 0; i < kQuestionsPerForm && made < Questions; ++i, ++made) {
          ifr::Question q{.prompt = prompt,
                          .id = static_cast<EFI_QUESTION_ID>(made + 1),
                          .varStore = static_cast<EFI_VARSTORE_ID>(OneVarStore ? 1 : f + 1),
                          .varOffset = offset};
          switch (i % 4) {
            case 0:
              b.OneOf(q, EFI_IFR_NUMERIC_SIZE_1, [&] {
                b.Option(option0, ifr::Value::U8(0), EFI_IFR_OPTION_DEFAULT);
                b.Option(option1, ifr::Value::U8(1));
              });
              break;
            case 1:
              b.Numeric(q, EFI_IFR_NUMERIC_SIZE_2, 0, 1000, 1);
              break;
            case 2:
              b.CheckBox(q);
              break;
            default:
              b.String(q, 0, 4);
              break;
          }
          offset = static_cast<UINT16>(offset + QuestionBytes(i));
        }
      });
    }
  });
  return b.PackageList();
}

}  // namespace benchforms
