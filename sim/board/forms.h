// The board's form sets, written once as a table of forms and settings. The
// same table gives the IFR that the board's drivers publish in the HII
// database, the stored pages of the driver's setup data (with each control's
// opcode offset and defaults) and the default contents of "Setup".
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/hiipack/hiipack.h"
#include "tools/setupdata/setup_data_builder.h"
#include "uefi/base.h"

namespace sim {

// FormSetList: one row per form set that another driver published (each a
// reference to its top page); FormSetCount: the setup engine's count of them,
// which the list reads (on a hidden form).
enum class ItemKind { OneOf, CheckBox, Numeric, Password, Date, Time, Text, Ref, Subtitle, FormSetList, FormSetCount };

struct Choice {
  std::u16string text;
  uint64_t value = 0;
};

struct Item {
  ItemKind kind = ItemKind::Text;
  std::u16string prompt;
  std::u16string help;
  uint32_t var = 0;      // engine variable index of the stored value
  uint16_t offset = 0;   // byte offset in that variable
  uint8_t width = 1;     // bytes stored (a password: characters)
  std::vector<Choice> choices;
  uint64_t std_default = 0;
  uint64_t mfg_default = 0;
  uint64_t min = 0, max = 0, step = 0;  // numeric
  uint16_t target_form = 0;             // ref
  std::u16string text_two;              // text: the right-hand column
  uint8_t flags = 0;                    // EFI_IFR_FLAG_*
};

struct Form {
  uint16_t id = 0;
  std::u16string title;
  std::vector<Item> items;
  bool hidden = false;  // never shown: not a tab, not a page of setup
};

struct FormSetDef {
  EFI_GUID guid{};
  std::u16string title;
  std::u16string help;
  uint16_t form_set_class = 0;
  uint16_t sub_class = 0;
  std::vector<Form> forms;  // the first is the form set's top form
};

// One form set as published: its package list, the length of its form
// package, and its stored pages in form order (page-local: parent and
// target pages are form ids until the setup data places them).
struct BuiltFormSet {
  FormSetDef def;
  hiipack::Bytes package_list;
  uint32_t form_package_length = 0;
  std::vector<setupdata::PageDesc> pages;
  std::vector<uint16_t> page_form_ids;
  std::vector<uint16_t> parent_form_ids;  // 0 for the top form
  // For each page, for each control: the target form of a ref (0 otherwise).
  std::vector<std::vector<uint16_t>> control_targets;
};

// Main, Advanced, Boot, Security, Tool, Exit.
const std::vector<FormSetDef> &BoardFormSets();
std::vector<BuiltFormSet> BuildBoardFormSets();

// The form set of the board's add-in network adapter, published by that
// adapter's own driver (not one of the board's: the setup data has no pages
// of it, so setup parses it when it starts). Its settings are in the EFI
// variable "NicConfig" (kNicConfigGuid, kNicConfigSize bytes).
hiipack::Bytes BuildAddInFormSet();
std::vector<uint8_t> AddInDefaults();

// The value of a setting as little-endian bytes of its width.
std::vector<uint8_t> ValueBytes(uint64_t value, size_t width);
// The stored width of an item in its variable.
uint16_t StoredWidth(const Item &item);

}  // namespace sim
