// Pieces of the boards that the test programs describe to the setup-data
// builder, and the load options they write into the variable store.
#pragma once

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/store/setup_data.h"
#include "platform/boot/device_path_builder.h"
#include "platform/fv/firmware_volume.h"
#include "tools/setupdata/setup_data_builder.h"
#include "uefi/runtime_services.h"

namespace testcommon {

using Bytes = std::vector<uint8_t>;

constexpr EFI_GUID kLegacyDevOrderGuid = {0xa56074db, 0x65fe, 0x45f7, {0xbd, 0x21, 0x2d, 0x2b, 0xdd, 0x8e, 0x96, 0x52}};

// An empty board description: its form set and the three screen string
// tokens.
inline setupdata::SetupDataDesc NewBoard(const EFI_GUID &formSet, uint16_t token0, uint16_t token1, uint16_t token2) {
  setupdata::SetupDataDesc spec;
  spec.FormSetGuid = formSet;
  spec.ScreenTokens[0] = token0;
  spec.ScreenTokens[1] = token1;
  spec.ScreenTokens[2] = token2;
  return spec;
}

// A board's 24 engine variables: four-byte VarA..VarX of the vendor, with
// PlatformLang, Timeout and KELLUMSetup at their fixed indices, and
// BootOrder, LegacyDevOrder and DriverOrder as the global variables of those
// names. Screen tokens 11, 4 and 13; the caller adds pages and form sets.
inline setupdata::SetupDataDesc BoardWithOrders(const EFI_GUID &vendor, const EFI_GUID &formSet) {
  setupdata::SetupDataDesc spec = NewBoard(formSet, 11, 4, 13);
  for (uint32_t i = 0; i < 24; ++i) {
    setupdata::VariableDesc &v = spec.Variable(i);
    v.VendorGuid = vendor;
    v.Name = u"Var" + std::u16string(1, static_cast<char16_t>(u'A' + i));
    v.Size = 4;
  }
  spec.Variable(VAR_INDEX_LANGUAGE).Name = u"PlatformLang";
  spec.Variable(VAR_INDEX_LANGUAGE).Size = 6;
  spec.Variable(VAR_INDEX_POST_TIMEOUT).Name = u"Timeout";
  spec.Variable(VAR_INDEX_POST_TIMEOUT).Size = 2;
  spec.Variable(VAR_INDEX_ENGINE_SETUP).Name = u"KELLUMSetup";
  spec.Variable(VAR_INDEX_ENGINE_SETUP).Size = 81;
  auto global = [&](uint32_t index, const char16_t *name, const EFI_GUID &guid) {
    setupdata::VariableDesc &v = spec.Variable(index);
    v.VendorGuid = guid;
    v.Name = name;
    v.Size = 0;
  };
  global(VAR_INDEX_BOOT_ORDER, u"BootOrder", EFI_GLOBAL_VARIABLE);
  global(VAR_INDEX_LEGACY_DEV_ORDER, u"LegacyDevOrder", kLegacyDevOrderGuid);
  global(VAR_INDEX_DRIVER_ORDER, u"DriverOrder", EFI_GLOBAL_VARIABLE);
  return spec;
}

// BoardWithOrders with one stored page (HII handle 0x1000, form 1, title
// token 100) of its one form set.
inline setupdata::SetupDataDesc BoardWithOnePage(const EFI_GUID &vendor, const EFI_GUID &formSet) {
  setupdata::SetupDataDesc spec = BoardWithOrders(vendor, formSet);
  setupdata::PageDesc page;
  page.HiiHandle = 0x1000;
  page.FormId = 1;
  page.TitleToken = 100;
  spec.Pages.push_back(page);
  spec.FormSets = {{formSet, 1, 0, 0}};
  return spec;
}

// The numeric control of Timeout: question 0x20, two bytes, manufacturing
// default 5 and standard default 3.
inline setupdata::ControlDesc TimeoutControl() {
  setupdata::ControlDesc timeout;
  timeout.Type = CONTROL_TYPE_NUMERIC;
  timeout.VariableIndex = VAR_INDEX_POST_TIMEOUT;
  timeout.QuestionId = 0x20;
  timeout.DataSize = 2;
  timeout.MfgDefault = {5, 0};
  timeout.StdDefault = {3, 0};
  return timeout;
}

// The setup-data section of the driver's file, built from a description.
inline host::FvSection SetupDataSection(const setupdata::SetupDataDesc &desc) {
  return host::FvSection{EFI_SECTION_FREEFORM_SUBTYPE_GUID, setupdata::BuildSetupDataSectionData(desc)};
}

// Little-endian 16-bit values.
inline Bytes U16s(std::initializer_list<uint16_t> values) {
  Bytes out;
  for (uint16_t v : values) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  }
  return out;
}

// An EFI_LOAD_OPTION: attributes, path length, description, path, optional data.
inline Bytes LoadOption(uint32_t attributes, std::u16string_view description, const host::DevicePath &path, const Bytes &optional = {}) {
  Bytes out(6);
  std::memcpy(out.data(), &attributes, 4);
  uint16_t length = static_cast<uint16_t>(path.size());
  std::memcpy(out.data() + 4, &length, 2);
  for (char16_t c : description) {
    out.push_back(static_cast<uint8_t>(c));
    out.push_back(static_cast<uint8_t>(c >> 8));
  }
  out.push_back(0);
  out.push_back(0);
  out.insert(out.end(), path.bytes().begin(), path.bytes().end());
  out.insert(out.end(), optional.begin(), optional.end());
  return out;
}

// A path that names no disk: a vendor node whose GUID carries the tag.
inline host::DevicePath VendorPath(uint32_t tag) {
  EFI_GUID guid = {0x11110000u + tag, 0x2222, 0x3333, {0x44, 0x44, 0x55, 0x55, 0x66, 0x66, 0x77, 0x77}};
  host::DevicePath path;
  path.Vendor(guid);
  return path;
}

// An option variable's name: the prefix and four upper-case hex digits.
inline std::u16string OptionName(const char16_t *prefix, uint16_t number) {
  static const char16_t kHex[] = u"0123456789ABCDEF";
  std::u16string name = prefix;
  for (int shift = 12; shift >= 0; shift -= 4) name.push_back(kHex[(number >> shift) & 0xF]);
  return name;
}

}  // namespace testcommon
