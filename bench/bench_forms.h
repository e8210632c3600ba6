// Large form sets for the benchmarks: questions that rotate one-of, numeric,
// checkbox and string, in forms of 100, stored in buffer varstores that each
// hold the questions of a number of forms. A root form can link every form,
// as a form set's main page does.
#pragma once

#include <string>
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

struct Layout {
  size_t Questions = 1000;
  size_t FormsPerVarStore = 10;   // questions of this many forms share a varstore
  EFI_VARSTORE_ID FirstVarStore = 1;
  bool Root = false;              // form 1 links every form of questions
};

inline size_t FormCount(const Layout &L) { return (L.Questions + kQuestionsPerForm - 1) / kQuestionsPerForm; }
inline size_t VarStoreCount(const Layout &L) { return (FormCount(L) + L.FormsPerVarStore - 1) / L.FormsPerVarStore; }
inline UINT16 VarStoreBytes(const Layout &L) { return static_cast<UINT16>(L.FormsPerVarStore * FormBytes()); }
inline std::string VarStoreName(size_t v) { return "Bench" + std::to_string(v); }

// The varstores and forms of the layout, written into a FORM_SET's body.
inline void AddQuestionForms(ifr::Builder &b, const Layout &L) {
  const size_t forms = FormCount(L);
  for (size_t v = 0; v < VarStoreCount(L); ++v)
    b.VarStore(kBenchFormSet, static_cast<EFI_VARSTORE_ID>(L.FirstVarStore + v), VarStoreBytes(L), VarStoreName(v));
  const EFI_STRING_ID prompt = b.Str(u"Question");
  const EFI_STRING_ID option0 = b.Str(u"Zero"), option1 = b.Str(u"One");
  const EFI_FORM_ID firstForm = L.Root ? 2 : 1;
  if (L.Root)
    b.Form(1, b.Str(u"Root"), [&] {
      for (size_t f = 0; f < forms; ++f) b.Ref({.prompt = prompt}, static_cast<EFI_FORM_ID>(firstForm + f));
    });
  size_t made = 0;
  for (size_t f = 0; f < forms; ++f) {
    b.Form(static_cast<EFI_FORM_ID>(firstForm + f), b.Str(u"Form"), [&] {
      const EFI_VARSTORE_ID store = static_cast<EFI_VARSTORE_ID>(L.FirstVarStore + f / L.FormsPerVarStore);
      UINT16 offset = static_cast<UINT16>((f % L.FormsPerVarStore) * FormBytes());
      for (size_t i = 0; i < kQuestionsPerForm && made < L.Questions; ++i, ++made) {
        ifr::Question q{.prompt = prompt, .id = static_cast<EFI_QUESTION_ID>(made + 1), .varStore = store, .varOffset = offset};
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
}

// A package list with one form set of the layout.
inline std::vector<uint8_t> QuestionFormSet(const Layout &L) {
  ifr::Builder b;
  b.FormSet(kBenchFormSet, b.Str(u"Bench"), b.Str(u"Bench help"), {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}, [&] { AddQuestionForms(b, L); });
  return b.PackageList();
}

}  // namespace benchforms
