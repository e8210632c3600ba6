// The page model of a form set written with the IFR builder, the text screen
// images, and the value controls made from the page's control records: each
// control reports to an owner that writes the reported value into the
// variable cache, as a browser page does.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/browser/browser_app.h"
#include "engine/forms/defaults.h"
#include "engine/browser/nav_controls.h"
#include "engine/screen.h"
#include "engine/browser/value_controls.h"
#include "engine/store/variable_cache.h"
#include "tests/engine_pagemodel/model_fixture.h"
#include "uefi/protocols/simple_text_in.h"

namespace ctltest {

using pmtest::kOther;

// A key action as the input reader makes it.
inline INPUT_ACTION Key(UINT16 scan, CHAR16 ch) {
  INPUT_ACTION a = {};
  a.Kind = INPUT_ACTION_KEY;
  a.Data[0] = static_cast<UINT8>(scan);
  a.Data[1] = static_cast<UINT8>(scan >> 8);
  a.Data[2] = static_cast<UINT8>(ch);
  a.Data[3] = static_cast<UINT8>(ch >> 8);
  return a;
}
inline INPUT_ACTION Ticks(UINT32 n) {
  INPUT_ACTION a = {};
  a.Kind = INPUT_ACTION_TICKS;
  a.Data[0] = static_cast<UINT8>(n);
  return a;
}

// The class of each control type: the frames' registry.
inline const BROWSER_METHODS *ClassOf(UINT16 type) {
  const CONTROL_REGISTRY_ROW *row = FindControlClass(type);
  return row != nullptr ? row->Methods : nullptr;
}

class ControlsTest : public pmtest::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ScreenRows = 31;
    ScreenColumns = 100;
    DirtyFirstRow = DirtyLastRow = SCREEN_ROW_NONE;
    ASSERT_EQ(AllocateScreenBuffers(), EFI_SUCCESS);
    ClearScreenBuffer();
  }
  void TearDown() override {
    for (VOID *c : made_) MethodsOf(c)->Destroy(c, TRUE);
    made_.clear();
    FreeAndClear(&ActiveScreenBuffer);
    FreeAndClear(&ShadowScreenBuffer);
    ModelTest::TearDown();
  }

  // Builds the page model of one form set whose form holds what `forms`
  // writes into a 32-byte EFI varstore "Cfg" holding `stored`.
  void Page(std::vector<uint8_t> stored, const std::function<void(ifr::Builder &)> &questions) {
    if (h != nullptr) {
      // A page of the test before: its controls, model and package go.
      for (VOID *c : made_) MethodsOf(c)->Destroy(c, TRUE);
      made_.clear();
      ResetPageModel();
      hii.Database().RemovePackageList(h);
      std::erase(added_, h);
      h = nullptr;
    }
    stored.resize(32);
    fw.Variables().SetRaw(u"Cfg", kOther, 7, stored);
    h = Add(pmtest::FormSetList(kOther, [&](ifr::Builder &b) {
      b.VarStoreEfi(1, kOther, 7, 32, "Cfg");
      b.Form(1, b.Str(u"Main"), [&] { questions(b); });
    }));
    ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
    ASSERT_EQ(BuildVariableCache(nullptr, nullptr), EFI_SUCCESS);
    ASSERT_EQ(PrepareDefaults(), EFI_SUCCESS);
    ASSERT_GE(PagesOf(h).size(), 1u);
    records = ControlsOf(PagesOf(h)[0]);
  }

  // The control of record i, initialised, placed on row i + 2 and focused.
  template <typename T>
  T *Make(size_t i, UINT16 width = 90) {
    EXPECT_LT(i, records.size());
    const BROWSER_METHODS *cls = ClassOf(records[i]->Type);
    EXPECT_NE(cls, nullptr) << "type " << records[i]->Type;
    VOID *object = nullptr;
    EXPECT_EQ(cls->Create(&object), EFI_SUCCESS);
    made_.push_back(object);
    EXPECT_EQ(MethodsOf(object)->Initialize(object, records[i]), EFI_SUCCESS);
    MethodsOf(object)->SetPosition(object, 2, static_cast<UINT16>(i + 2));
    MethodsOf(object)->SetDimensions(object, width, 1);
    MethodsOf(object)->SetCallback(object, this, &ControlsTest::OnValue, nullptr);
    EXPECT_EQ(MethodsOf(object)->SetFocus(object, FocusArgument(TRUE)), EFI_SUCCESS);
    return static_cast<T *>(object);
  }

  // The owner: a reported value goes into the cache.
  static VOID OnValue(VOID *Owner, VOID *, VOID *Data) {
    auto *self = static_cast<ControlsTest *>(Owner);
    auto *record = static_cast<CALLBACK_RECORD *>(Data);
    ++self->reports;
    if (record != nullptr) self->lastKind = record->Kind;
    if (record != nullptr && (record->Kind == CALLBACK_SUBMENU || record->Kind == CALLBACK_TAB)) self->pages.push_back(record->PageIndex);
    if (record == nullptr || record->Kind != CALLBACK_VALUE) return;
    self->lastSize = record->Value.Size;
    EXPECT_EQ(WriteCachedValue(record->Value.VariableIndex, record->Value.Offset, record->Value.Size, record->Value.Value), EFI_SUCCESS);
  }

  EFI_STATUS Press(VOID *control, UINT16 scan, CHAR16 ch) {
    INPUT_ACTION a = Key(scan, ch);
    return MethodsOf(control)->HandleAction(control, &a);
  }
  void Type(VOID *control, const std::u16string &keys) {
    for (char16_t k : keys) {
      if (k == u'\t') Press(control, 0, 0x09);
      else if (k == u'\r') Press(control, 0, 0x0D);
      else if (k == u'\x1b') Press(control, SCAN_ESC, 0);
      else if (k == u'v') Press(control, SCAN_DOWN, 0);
      else if (k == u'^') Press(control, SCAN_UP, 0);
      else if (k == u'\b') Press(control, 0, 0x08);
      else Press(control, 0, k);
    }
  }

  std::vector<uint8_t> Cached(UINTN offset, UINTN size) {
    std::vector<uint8_t> v(size, 0xEE);
    EXPECT_EQ(ReadCachedValue(records[0]->VariableIndex, offset, size, v.data(), 0), EFI_SUCCESS);
    return v;
  }
  static std::string Row(UINTN row) {
    std::string s;
    for (UINTN c = 0; c < ScreenColumns; ++c) {
      CHAR16 ch = ActiveScreenBuffer->Characters[row * ScreenColumns + c];
      s += ch < 128 ? static_cast<char>(ch) : '?';
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  static UINT8 AttributeAt(UINTN column, UINTN row) { return ActiveScreenBuffer->Attributes[row * ScreenColumns + column]; }

  EFI_HII_HANDLE h = nullptr;
  std::vector<CONTROL_RECORD *> records;
  int reports = 0;
  UINT32 lastSize = 0;
  UINT32 lastKind = 0;
  std::vector<UINT16> pages;

 private:
  std::vector<VOID *> made_;
};

}  // namespace ctltest
