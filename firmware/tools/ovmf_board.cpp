// The setup data of the board the driver runs on in OVMF: the engine's fixed
// variables and one page with the post timeout.
#include "firmware/tools/image_parts.h"
#include "tools/setupdata/setup_data_builder.h"
#include "uefi/runtime_services.h"

namespace {

// The vendor of the board's own setup variables.
constexpr EFI_GUID kBoardVendor = {0x3d0a5f4e, 0x7b21, 0x4c86, {0x9e, 0x12, 0x5a, 0x4b, 0xd0, 0x61, 0xc7, 0x2f}};
constexpr EFI_GUID kBoardFormSet = {0x3d0a5f4f, 0x7b21, 0x4c86, {0x9e, 0x12, 0x5a, 0x4b, 0xd0, 0x61, 0xc7, 0x2f}};

setupdata::SetupDataDesc Board() {
  setupdata::SetupDataDesc desc;
  desc.FormSetGuid = kBoardFormSet;
  struct Fixed {
    const char16_t *name;
    uint16_t size;
    bool global;
  };
  // Engine variable indices 0 to 7.
  const Fixed fixed[] = {{u"Setup", 4, false},       {u"PlatformLang", 6, true}, {u"Timeout", 2, true},
                         {u"UserDefaults", 4, false}, {u"Misc", 4, false},        {u"KELLUMSetup", 81, false},
                         {u"IDESecDev", 4, false},    {u"BootOrder", 0, true}};
  for (uint32_t i = 0; i < sizeof fixed / sizeof fixed[0]; ++i) {
    setupdata::VariableDesc &v = desc.Variable(i);
    v.VendorGuid = fixed[i].global ? EFI_GLOBAL_VARIABLE : kBoardVendor;
    v.Name = fixed[i].name;
    v.Size = fixed[i].size;
  }
  setupdata::PageDesc page;
  page.FormId = 1;
  setupdata::ControlDesc timeout;
  timeout.Type = CONTROL_TYPE_NUMERIC;
  timeout.VariableIndex = VAR_INDEX_POST_TIMEOUT;
  timeout.DataSize = 2;
  timeout.MfgDefault = {3, 0};
  timeout.StdDefault = {3, 0};
  page.Controls.push_back(timeout);
  desc.Pages.push_back(page);
  desc.FormSets = {{kBoardFormSet, 1, 0, 0}};
  return desc;
}

}  // namespace

std::vector<uint8_t> OvmfBoardSetupDataSection() { return setupdata::BuildSetupDataSectionData(Board()); }
