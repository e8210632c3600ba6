// The engine's page model over a scripted driver's form set (the engine
// configuration tests' host platform), with the front end's rows built
// from its pages and the page globals put back after each test.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "engine/hii_strings.h"
#include "engine/forms/page_tables.h"
#include "engine/forms/save_changes.h"
#include "gfx/port/heap.h"
#include "gui/pages/engine/engine_rows.h"
#include "gui/pages/engine/item_events.h"
#include "gui/pages/engine/item_values.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/page_descriptor.h"
#include "gui/framework/controls/option_list.h"
#include "gui/pages/dialogs/confirm_box.h"
#include "gui/pages/dialogs/dialogs.h"
#include "gui/pages/features/hotkeys.h"
#include "gui/pages/modes/advanced_mode.h"
#include "gui/pages/modes/front_page.h"
#include "tests/engine_config/config_fixture.h"

namespace pagestest {

class PagesTest : public cfgtest::ConfigTest {
 protected:
  void TearDown() override {
    for (WidgetNode *row : rows) FreeControlRow(row);
    rows.clear();
    if (form != nullptr) FreeControlRow(form);
    form = nullptr;
    Session.ReturnPage = nullptr;
    Session.ReturnItem = nullptr;
    AdvancedMode.CurrentAdvancedPage = nullptr;
    AdvancedMode.AdvancedRoot = nullptr;
    ChangesPending = 0;
    StaticPagesDirty = 0;
    LastConfirmCode = 0;
    AdvancedMode.PageDepthTracking = 0;
    LanguageList = nullptr;
    LanguageCount = 0;
    ConfigTest::TearDown();
  }

  // A form node (item kind 65553) that holds the rows of a page, and is the
  // page that ReturnPage shows.
  WidgetNode *NewForm() {
    form = static_cast<WidgetNode *>(HeapAllocZero(sizeof(WidgetNode)));
    auto *item = static_cast<NodeItem *>(HeapAllocZero(sizeof(NodeItem)));
    item->Class = ITEM_CLASS_ENGINE;
    item->Kind = ITEM_KIND_FORM;
    form->Item = item;
    Session.ReturnPage = form;
    return form;
  }

  // One row per control of the form set's first page, under a form node.
  std::vector<WidgetNode *> BuildRows(UINT16 pageIndex) {
    WidgetNode *f = NewForm();
    UINTN count = 0;
    GetPageControlCount(pageIndex, &count);
    std::vector<WidgetNode *> out;
    for (UINTN i = 0; i < count; ++i) {
      CONTROL_RECORD *c = nullptr;
      if (GetPageControl(pageIndex, i, &c) != EFI_SUCCESS) continue;
      out.push_back(BuildControlRow(f, c));
    }
    return out;
  }

  // The row of the question with this id, built alone (freed at the end).
  WidgetNode *RowOf(EFI_QUESTION_ID id) {
    CONTROL_RECORD *c = Question(id);
    if (c == nullptr) return nullptr;
    WidgetNode *row = BuildControlRow(nullptr, c);
    rows.push_back(row);
    return row;
  }
  static WidgetNode *ValueNode(WidgetNode *row) { return row != nullptr && row->FirstChild != nullptr ? row->FirstChild->Next : nullptr; }
  static NodeItem *ValueItem(WidgetNode *row) { return ItemOf(ValueNode(row)); }

  // The data GetNodeItemText gives, as bytes.
  static std::vector<uint8_t> DataOf(NodeItem *item) {
    VOID *data = nullptr;
    UINT32 length = 0;
    GetNodeItemText(item, &data, &length);
    std::vector<uint8_t> out(static_cast<uint8_t *>(data), static_cast<uint8_t *>(data) + length);
    HeapFree(data);
    return out;
  }
  static std::u16string TextOf(NodeItem *item) {
    std::vector<uint8_t> bytes = DataOf(item);
    std::u16string s;
    for (size_t i = 0; i + 1 < bytes.size() && (bytes[i] | bytes[i + 1]) != 0; i += 2) s += static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8);
    return s;
  }

  // Sends an item event.
  static void Event(NodeItem *item, UINT32 code, VOID *argument) {
    OnItemEvent(reinterpret_cast<UINTN>(item), &code, argument);
  }
  std::vector<host::TestConfigDriver::Call> Changing() {
    std::vector<host::TestConfigDriver::Call> out;
    for (const auto &c : Callbacks())
      if (c.action == EFI_BROWSER_ACTION_CHANGING) out.push_back(c);
    return out;
  }

  std::vector<WidgetNode *> rows;
  WidgetNode *form = nullptr;
};

}  // namespace pagestest
