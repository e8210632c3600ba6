// The simulated board as the OVMF runs use it: its setup-data section and the
// package lists of its form sets, which the hand-over application publishes
// in the firmware's HII database, and its default variables.
#include "firmware/tools/image_parts.h"
#include "sim/board/board.h"
#include "sim/board/board_layout.h"
#include "engine/forms/defaults.h"
#include "tools/setupdata/setup_data_builder.h"

namespace {

void Put32(std::vector<uint8_t> &out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutBytes(std::vector<uint8_t> &out, const void *bytes, size_t size) {
  const uint8_t *p = static_cast<const uint8_t *>(bytes);
  out.insert(out.end(), p, p + size);
}

}  // namespace

std::vector<uint8_t> OvmfBoardSetupDataSection() {
  return setupdata::BuildSetupDataSectionData(sim::BoardSetupData(sim::BuildBoardFormSets()));
}

std::vector<uint8_t> OvmfBoardFormSets() {
  std::vector<uint8_t> out;
  for (const sim::BuiltFormSet &set : sim::BuildBoardFormSets()) PutBytes(out, set.package_list.data(), set.package_list.size());
  return out;
}

std::vector<uint8_t> OvmfBoardDefaultVariables() {
  struct Default {
    const char16_t *name;
    EFI_GUID guid;
    uint32_t attributes;
    std::vector<uint8_t> data;
  };
  constexpr uint32_t kNvBs = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS;
  constexpr uint32_t kNvBsRt = kNvBs | EFI_VARIABLE_RUNTIME_ACCESS;
  // The board's own settings; the firmware keeps its own boot options,
  // languages and time-out.
  const Default defaults[] = {
      {u"Setup", sim::kSetupGuid, kNvBsRt, sim::SetupDefaults(false)},
      {u"KELLUMSetup", sim::kEngineRecordGuid, kNvBs, std::vector<uint8_t>(sim::kEngineRecordSize, 0)},
      {u"SecureBootSetup", sim::kSecureBootSetupGuid, kNvBsRt, {0}},
      {u"StdDefaults", DEFAULTS_VARIABLE_GUID, kNvBsRt, sim::DefaultsImage(false)},
      {u"MfgDefaults", DEFAULTS_VARIABLE_GUID, kNvBsRt, sim::DefaultsImage(true)},
  };
  std::vector<uint8_t> out;
  for (const Default &d : defaults) {
    std::u16string name(d.name);
    PutBytes(out, &d.guid, sizeof d.guid);
    Put32(out, d.attributes);
    Put32(out, static_cast<uint32_t>((name.size() + 1) * sizeof(char16_t)));
    Put32(out, static_cast<uint32_t>(d.data.size()));
    PutBytes(out, name.c_str(), (name.size() + 1) * sizeof(char16_t));
    PutBytes(out, d.data.data(), d.data.size());
  }
  return out;
}
