// A host platform with the HII database, a variable store and a small stored
// setup data, on which the page model is built from form sets that the tests
// write with the IFR builder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "engine/forms/form_parser.h"
#include "engine/forms/page_model.h"
#include "engine/forms/varstores.h"
#include "hii_host.h"
#include "tests/common/engine_state.h"
#include "tests/common/test_firmware.h"
#include "uefi/runtime_services.h"

namespace pmtest {

// The GUIDs differ in their first field and last byte only. kStatic and kKnown name form sets of
// the stored data, kShared is the vendor of a stored variable, and tests use kOther and kThird for
// form sets without stored pages.
constexpr EFI_GUID kStatic = {0x7e570001, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x01}};
constexpr EFI_GUID kKnown = {0x7e570002, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x02}};
constexpr EFI_GUID kOther = {0x7e570003, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x03}};
constexpr EFI_GUID kShared = {0x7e570004, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x04}};
constexpr EFI_GUID kThird = {0x7e570005, 0x1111, 0x4222, {0x83, 0x33, 0x44, 0x44, 0x55, 0x55, 0x66, 0x05}};
// Must stay below 20: StaticData renames this entry after its loop has filled it and relies on the
// size of 4 set there.
constexpr UINT32 kSharedIndex = 9;

using Forms = std::function<void(ifr::Builder &)>;

// A package list with one form set of the platform-setup class (or others).
inline hiipack::Bytes FormSetList(const EFI_GUID &guid, const Forms &forms, std::vector<EFI_GUID> classes = {EFI_HII_PLATFORM_SETUP_FORMSET_GUID}) {
  ifr::Builder b;
  b.FormSet(guid, b.Str(u"Form set title"), b.Str(u"Form set help"), classes, [&] { forms(b); });
  return b.PackageList();
}

// The stored setup data: a top page, the fixed variables and a shared NVRAM
// variable; optionally stored pages of kKnown generated from a package of
// another length.
inline setupdata::SetupDataDesc StaticData(bool withKnownPages) {
  setupdata::SetupDataDesc spec;
  spec.FormSetGuid = kStatic;
  // Gives VarA to VarT, four bytes each. The special entries below overwrite some fields, so they
  // have to come after this loop.
  for (uint32_t i = 0; i < 20; ++i) {
    std::u16string name = u"Var";
    name += static_cast<char16_t>(u'A' + i);
    spec.Variable(i).Name = name;
    spec.Variable(i).VendorGuid = kStatic;
    spec.Variable(i).Size = 4;
  }
  spec.Variable(kSharedIndex).Name = u"Shared";
  spec.Variable(kSharedIndex).VendorGuid = kShared;
  spec.Variable(VAR_INDEX_DYNAMIC_PAGE_COUNT).Name = u"DynamicPageCount";
  spec.Variable(VAR_INDEX_DYNAMIC_PAGE_COUNT).VendorGuid = DYNAMIC_PAGE_COUNT_GUID;
  spec.Variable(VAR_INDEX_DYNAMIC_PAGE_COUNT).Size = 8;
  setupdata::PageDesc top;
  top.FormId = 0;
  spec.Pages.push_back(top);
  spec.FormSets.push_back({kStatic, 0, 0, 0});
  if (withKnownPages) {
    // Takes position 1 in FormSets, after kStatic at 0, and the FormSetIndex of both pages below
    // refers to that position.
    spec.FormSets.push_back({kKnown, 0, 0, 1});
    setupdata::PageDesc main;
    main.FormSetIndex = 1;
    main.FormId = 1;
    setupdata::ControlDesc text;
    text.Type = CONTROL_TYPE_TEXT;
    text.OpcodeOffset = 0;
    main.Controls.push_back(text);
    spec.Pages.push_back(main);
    setupdata::PageDesc child;
    child.FormSetIndex = 1;
    child.FormId = 2;
    // Page indices follow the push order: top is 0, main is 1 and child is 2, so the parent is
    // main.
    child.ParentPageIndex = 1;
    spec.Pages.push_back(child);
  }
  return spec;
}

class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fw.PutVariable(u"PlatformLang", EFI_GLOBAL_VARIABLE, {'e', 'n', '-', 'U', 'S', 0});
    MapStatic(StaticData(false));
  }
  // The model is reset first, while setup data and HII packages still exist, and the packages are
  // removed last. The final count then shows whether a refresh event of the model was left open.
  void TearDown() override {
    ResetPageModel();
    testcommon::ReleaseEngineState();
    testcommon::FreeEvaluatorStacks();
    FreeGlyphWidthCache();
    testcommon::ForgetHiiProtocols();
    for (EFI_HII_HANDLE h : added_) hii.Database().RemovePackageList(h);
    EXPECT_EQ(fw.Platform().events().OpenCount(), openEvents_);
  }

  // Frees the current data first, so a test can replace what SetUp mapped; it should do so before
  // building the model.
  void MapStatic(const setupdata::SetupDataDesc &spec) {
    FreeSetupData();
    testcommon::MapSetupDataCopy(spec);
  }

  EFI_HII_HANDLE Add(const hiipack::Bytes &list) {
    EFI_HII_HANDLE h = hii.Add(list);
    // Recorded so that TearDown removes the package list; a list added through hii directly is not
    // tracked.
    added_.push_back(h);
    return h;
  }

  // Pages come in page table order, so index 0 is the first page of that form set. Without a page
  // table the result is empty.
  std::vector<PAGE_RECORD *> PagesOf(EFI_HII_HANDLE h) {
    std::vector<PAGE_RECORD *> pages;
    for (UINT32 i = 0; gPageTable != nullptr && i < gPageTable->Count; ++i) {
      PAGE_RECORD *p = nullptr;
      if (GetPageRecord(i, &p) == EFI_SUCCESS && p->HiiHandle == reinterpret_cast<UINTN>(h)) pages.push_back(p);
    }
    return pages;
  }
  // Controls are found by offsets from gControlArea, so the pointers hold until the model is reset
  // or rebuilt; fetch them again afterwards.
  static std::vector<CONTROL_RECORD *> ControlsOf(PAGE_RECORD *p) {
    std::vector<CONTROL_RECORD *> controls;
    for (UINT32 i = 0; i < p->ControlCount; ++i)
      controls.push_back(reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(p)[i]));
    return controls;
  }
  static const UINT8 *Op(const CONTROL_RECORD *c) { return reinterpret_cast<const UINT8 *>(static_cast<UINTN>(c->Opcode)); }

  testfw::Firmware fw;
  // Declared after fw because it is built from its boot services; reverse destruction order also
  // removes it first.
  HiiHost hii{fw.BootServices()};
  std::vector<EFI_HII_HANDLE> added_;
  // Initialized after fw and hii, so events they open themselves belong to the baseline.
  size_t openEvents_ = fw.Platform().events().OpenCount();
};

}  // namespace pmtest
