// The setup-data builder: writes the setup-data block (and the freeform
// section that carries it) from a description of pages, controls with their
// defaults, variables at their engine indices, the form-set handle table and
// the form-package length list. It is the only writer of this format; its
// output is read back by the engine's own readers.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/store/setup_data.h"

namespace setupdata {

struct ExtraDefault {
  uint16_t StoreId = 0;
  std::vector<uint8_t> Value;  // DataSize bytes (padded or cut)
};

struct ControlDesc {
  uint64_t HiiHandle = 0;
  uint32_t VariableIndex = 0;
  uint16_t QuestionId = 0;
  uint16_t DevicePathToken = 0;
  uint16_t RefQuestionId = 0;
  uint16_t Type = CONTROL_TYPE_NONE;
  uint16_t TargetPageIndex = CONTROL_NO_TARGET_PAGE;
  uint32_t Flags = 0;
  uint16_t HelpToken = 0;
  uint16_t PositionKey = 0;
  uint64_t OpcodeOffset = 0;
  uint64_t ConditionOffset = 0;  // in the form package, 0 for none (stored relative to the opcode)
  uint16_t DataSize = 0;
  uint16_t PromptToken = 0;
  std::vector<uint8_t> MfgDefault;  // DataSize bytes (padded or cut)
  std::vector<uint8_t> StdDefault;
  std::vector<ExtraDefault> ExtraDefaults;
};

struct PageDesc {
  uint64_t HiiHandle = 0;
  uint16_t FormSetIndex = 0;
  uint16_t FormId = 0;
  uint16_t TitleToken = 0;
  uint16_t ParentPageIndex = 0;
  uint32_t Flags = 0;
  std::vector<ControlDesc> Controls;  // in display order; their page index is set from the page
};

struct VariableDesc {
  EFI_GUID VendorGuid{};
  std::u16string Name;  // at most 39 characters
  uint32_t Attributes = 0;
  uint32_t VarStoreId = 0;
  uint32_t Flags = 0;
  uint16_t VarStoreInfo = 0;
  uint64_t HiiHandle = 0;
  uint16_t Size = 0;
};

struct FormSetDesc {
  EFI_GUID FormSetGuid{};
  uint16_t Class = 0;
  uint16_t SubClass = 0;
  // Length of the form package the stored pages came from (24 bits); record 0
  // has no entry in the length list.
  uint32_t PackageLength = 0;
};

struct SetupDataDesc {
  EFI_GUID FormSetGuid{};
  uint16_t ScreenTokens[3] = {0, 0, 0};
  std::vector<PageDesc> Pages;
  std::vector<VariableDesc> Variables;  // position = engine variable index
  std::vector<VariableDesc> SpecialControls;
  std::vector<FormSetDesc> FormSets;

  // The variable at an engine index, growing the table with unnamed
  // placeholders as needed.
  VariableDesc &Variable(uint32_t index);
};

// The setup data itself (what follows the subtype GUID in the section).
std::vector<uint8_t> BuildSetupData(const SetupDataDesc &desc);
// The section data: the subtype GUID followed by the setup data.
std::vector<uint8_t> BuildSetupDataSectionData(const SetupDataDesc &desc);

}  // namespace setupdata
