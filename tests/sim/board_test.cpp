// The board description: the setup data's fixed variable positions and the
// stored controls that must match the IFR the board publishes.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/store/nvar_store.h"
#include "engine/store/setup_data.h"
#include "sim/board/board.h"
#include "sim/board/board_layout.h"
#include "uefi/ifr.h"

namespace {

TEST(BoardDescription, EngineVariablesSitAtTheirFixedIndices) {
  setupdata::SetupDataDesc d = sim::BoardSetupData(sim::BuildBoardFormSets());
  struct Expect {
    uint32_t index;
    const char16_t *name;
    uint16_t size;
  } table[] = {{0, u"Setup", 444},         {1, u"PlatformLang", 6}, {2, u"Timeout", 2},     {5, u"KELLUMSetup", 81},
               {6, u"IDESecDev", 146},     {7, u"BootOrder", 0},    {8, u"LegacyDevOrder", 0}, {18, u"DynamicPageCount", 8},
               {23, u"DriverOrder", 0}};
  for (const Expect &e : table) {
    ASSERT_LT(e.index, d.Variables.size());
    EXPECT_EQ(d.Variables[e.index].Name, e.name) << e.index;
    EXPECT_EQ(d.Variables[e.index].Size, e.size) << e.index;
  }
  EXPECT_EQ(std::memcmp(&d.Variables[0].VendorGuid, &sim::kSetupGuid, sizeof(EFI_GUID)), 0);
  EXPECT_EQ(std::memcmp(&d.Variables[5].VendorGuid, &sim::kEngineRecordGuid, sizeof(EFI_GUID)), 0);
  // "Setup" is a plain NVRAM variable, and the change marker has varstore id 0xF017.
  EXPECT_NE(d.Variables[0].Flags & VARIABLE_FLAG_EFI_VARSTORE, 0u);
  EXPECT_EQ(d.Variables[sim::var::kChangeMarker].VarStoreId, 0xF017u);
}

TEST(BoardDescription, StoredControlsPointAtTheirOpcodesWithTheirDefaults) {
  std::vector<sim::BuiltFormSet> sets = sim::BuildBoardFormSets();
  ASSERT_EQ(sets.size(), 6u);
  size_t questions = 0;
  for (const sim::BuiltFormSet &set : sets) {
    // The form package is the first package after the 20-byte list header.
    const uint8_t *package = set.package_list.data() + 20;
    uint32_t length = package[0] | package[1] << 8 | package[2] << 16;
    EXPECT_EQ(length, set.form_package_length);
    for (const setupdata::PageDesc &page : set.pages)
      for (const setupdata::ControlDesc &c : page.Controls) {
        ASSERT_LT(c.OpcodeOffset, length);
        UINT8 op = package[c.OpcodeOffset];
        switch (c.Type) {
          case CONTROL_TYPE_ONE_OF: EXPECT_TRUE(op == EFI_IFR_ONE_OF_OP || op == EFI_IFR_CHECKBOX_OP); break;
          case CONTROL_TYPE_NUMERIC: EXPECT_EQ(op, EFI_IFR_NUMERIC_OP); break;
          case CONTROL_TYPE_PASSWORD: EXPECT_EQ(op, EFI_IFR_PASSWORD_OP); break;
          case CONTROL_TYPE_REF: EXPECT_EQ(op, EFI_IFR_REF_OP); break;
          case CONTROL_TYPE_TEXT: EXPECT_EQ(op, EFI_IFR_TEXT_OP); break;
          case CONTROL_TYPE_SUBTITLE: EXPECT_EQ(op, EFI_IFR_SUBTITLE_OP); break;
          case CONTROL_TYPE_DATE: EXPECT_EQ(op, EFI_IFR_DATE_OP); break;
          case CONTROL_TYPE_TIME: EXPECT_EQ(op, EFI_IFR_TIME_OP); break;
          default: ADD_FAILURE() << "unexpected control type " << c.Type;
        }
        if (c.DataSize != 0) {
          ++questions;
          EXPECT_EQ(c.StdDefault.size(), c.DataSize);
          EXPECT_EQ(c.MfgDefault.size(), c.DataSize);
          // The question's varstore offset in the opcode is where the control stores its value.
          UINT16 qid = package[c.OpcodeOffset + 6] | package[c.OpcodeOffset + 7] << 8;
          EXPECT_EQ(qid, c.QuestionId);
        }
      }
  }
  EXPECT_GT(questions, 20u);
}

TEST(BoardDescription, RefsAndSubformsAreLinkedByPageIndex) {
  setupdata::SetupDataDesc d = sim::BoardSetupData(sim::BuildBoardFormSets());
  ASSERT_GT(d.Pages.size(), 1u);
  EXPECT_EQ(d.Pages[0].Controls.size(), 0u);  // the top page gets its tabs from the page model
  EXPECT_EQ(d.FormSets.size(), 7u);
  size_t lists = 0;
  for (size_t p = 0; p < d.Pages.size(); ++p)
    for (const setupdata::ControlDesc &c : d.Pages[p].Controls) {
      if (c.Type != CONTROL_TYPE_REF) continue;
      if (c.TargetPageIndex == CONTROL_NO_TARGET_PAGE && c.ConditionOffset != 0) {
        // The list of the other drivers' form sets: each of its rows gets
        // its form set's top page when setup shows it.
        ++lists;
        continue;
      }
      ASSERT_LT(c.TargetPageIndex, d.Pages.size());
      EXPECT_EQ(d.Pages[c.TargetPageIndex].ParentPageIndex, p);
      EXPECT_EQ(d.Pages[c.TargetPageIndex].FormSetIndex, d.Pages[p].FormSetIndex);
    }
  EXPECT_EQ(lists, 1u);
}

TEST(BoardDescription, SetupDefaultsFollowTheSettings) {
  std::vector<uint8_t> std_defaults = sim::SetupDefaults(false);
  std::vector<uint8_t> mfg = sim::SetupDefaults(true);
  ASSERT_EQ(std_defaults.size(), sim::kSetupSize);
  EXPECT_EQ(std_defaults[sim::setup::kSvmMode], 1);
  EXPECT_EQ(std_defaults[sim::setup::kNetworkStack], 0);
  EXPECT_EQ(mfg[sim::setup::kNetworkStack], 1);
  EXPECT_EQ(std_defaults[sim::setup::kCsmState], 1);
  const uint8_t csm[] = {0, 5, 5, 2, 5};
  EXPECT_EQ(std::memcmp(&std_defaults[sim::setup::kCsmDefaults], csm, 5), 0);
}

}  // namespace

namespace {

// The platform's default images, read back through the engine's reader,
// hold the board's defaults table except at the settings listed as theirs,
// where they hold a value of the setting's own choices that the table does
// not give.
TEST(BoardDescription, DefaultImagesDifferFromTheTableOnlyWhereListed) {
  std::vector<sim::Item> items;
  for (const sim::FormSetDef &set : sim::BoardFormSets())
    for (const sim::Form &form : set.forms)
      for (const sim::Item &item : form.items)
        if (item.var == sim::var::kSetup) items.push_back(item);
  for (bool manufacturing : {false, true}) {
    SCOPED_TRACE(manufacturing ? "MfgDefaults" : "StdDefaults");
    std::vector<uint8_t> image = sim::DefaultsImage(manufacturing);
    NVAR_STORE store = {};
    store.Base = image.data();
    store.Size = image.size();
    InitNvarStore(&store, 0, 0, 0);
    std::vector<uint8_t> setup(sim::kSetupSize + 1, 0xCC);
    UINTN size = setup.size();
    EFI_GUID guid = sim::kSetupGuid;
    ASSERT_EQ(ReadNvarVariable(u"Setup", &guid, nullptr, &size, setup.data(), &store), EFI_SUCCESS);
    setup.resize(size);
    const std::vector<uint8_t> table = sim::SetupDefaults(manufacturing);
    ASSERT_EQ(setup.size(), table.size());
    size_t listed = 0;
    for (size_t at = 0; at < table.size(); ++at) {
      const sim::DefaultsImageSetting *own = nullptr;
      for (const sim::DefaultsImageSetting &s : sim::DefaultsImageSettings())
        if (s.manufacturing == manufacturing && s.offset == at) own = &s;
      if (own == nullptr) {
        EXPECT_EQ(setup[at], table[at]) << at;
        continue;
      }
      ++listed;
      EXPECT_EQ(setup[at], own->value) << at;
      EXPECT_NE(setup[at], table[at]) << at;
      bool isChoice = false;
      for (const sim::Item &item : items)
        if (item.offset == at) {
          if (item.kind == sim::ItemKind::CheckBox) isChoice = own->value <= 1;
          for (const sim::Choice &c : item.choices) isChoice |= c.value == own->value;
        }
      EXPECT_TRUE(isChoice) << at;
    }
    EXPECT_GE(listed, 2u);
  }
}

}  // namespace
