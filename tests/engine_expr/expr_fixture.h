// A page model in memory over one form set made with the IFR builder: the
// form package copy the controls point into, its strings in the host HII
// database, pages, controls and variables in the engine's table layouts, and
// a working variable cache the test fills. Unicode Collation and the post
// manager's message box are small stand-ins.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/forms/conditions.h"
#include "engine/engine_globals.h"
#include "engine/forms/expression.h"
#include "platform/machine.h"
#include "post/services/post_manager.h"
#include "support/tables.h"
#include "tests/common/engine_state.h"
#include "tools/ifrbuilder/ifrbuilder.h"
#include "uefi/protocols/hii_string.h"
#include "uefi/protocols/unicode_collation.h"

namespace expr_test {

constexpr EFI_GUID kFormSet = {0x7e1a0001, 0x5b2c, 0x4d3e, {0x9f, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76}};
constexpr EFI_GUID kOtherFormSet = {0x7e1a0002, 0x5b2c, 0x4d3e, {0x9f, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x77}};
constexpr EFI_GUID kEngineList = {0x7e1a0003, 0x5b2c, 0x4d3e, {0x9f, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x78}};
constexpr EFI_GUID kVarGuid = {0x7e1a0004, 0x5b2c, 0x4d3e, {0x9f, 0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x79}};

// Pool-backed test doubles of protocols the evaluator finds.
struct Collation {
  EFI_UNICODE_COLLATION_PROTOCOL proto{};
  static BOOLEAN Match(const CHAR16 *s, const CHAR16 *p) {
    if (*p == 0) return *s == 0;
    if (*p == u'*') return Match(s, p + 1) || (*s != 0 && Match(s + 1, p));
    if (*s == 0) return FALSE;
    auto up = [](CHAR16 c) { return c >= u'a' && c <= u'z' ? static_cast<CHAR16>(c - 32) : c; };
    return (*p == u'?' || up(*p) == up(*s)) && Match(s + 1, p + 1);
  }
  Collation() {
    proto.MetaiMatch = [](EFI_UNICODE_COLLATION_PROTOCOL *, const CHAR16 *s, const CHAR16 *p) EFIAPI -> BOOLEAN { return Match(s, p); };
    proto.StrLwr = [](EFI_UNICODE_COLLATION_PROTOCOL *, CHAR16 *s) EFIAPI {
      for (; *s; ++s)
        if (*s >= u'A' && *s <= u'Z') *s = static_cast<CHAR16>(*s + 32);
    };
    proto.StrUpr = [](EFI_UNICODE_COLLATION_PROTOCOL *, CHAR16 *s) EFIAPI {
      for (; *s; ++s)
        if (*s >= u'a' && *s <= u'z') *s = static_cast<CHAR16>(*s - 32);
    };
  }
};

struct Box {
  std::u16string title, message;
};
inline std::vector<Box> gBoxes;

inline EFI_STATUS EFIAPI RecordBox(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Result) {
  gBoxes.push_back({Title ? Title : u"", Message ? Message : u""});
  return EFI_SUCCESS;
}

// One page of the model: its form id (or 0 for a page without IFR), HII
// handle and form-set record index, and the question ids whose opcodes
// become its controls, in order.
struct PageSpec {
  UINT64 hii = 0;
  UINT16 formSetIndex = 1;
  std::vector<UINT16> questions;
};

constexpr UINT32 kFirstVariable = 40;

class ExprTest : public ::testing::Test {
 public:
  std::unique_ptr<ifr::Builder> b;

 protected:
  void SetUp() override {
    host::MachineOptions o;
    o.text_output = o.graphics_output = o.console_control = o.text_input = false;
    o.foreign_form_browser = false;
    machine.reset();
    machine = std::make_unique<host::Machine>(o);
    gSupportImageHandle = nullptr;
    gSupportST = nullptr;
    gSupportBS = nullptr;
    gSupportRT = nullptr;
    SupportLibraryInit(machine->platform().FirmwareImage(), machine->SystemTable());
    gEngineImageHandle = machine->platform().FirmwareImage();
    gEngineST = machine->SystemTable();
    gEngineBS = machine->BootServices();
    gEngineRT = machine->SystemTable()->RuntimeServices;
    mark = machine->platform().pool().Mark();
    machine->runtime()->Variables().SetRaw(u"PlatformLang", EFI_GLOBAL_VARIABLE, 7, {'e', 'n', '-', 'U', 'S', 0});
    static CHAR8 ascii[] = "en-US";
    static CHAR16 code[] = u"en-US";
    language = {ascii, code, nullptr, 0};
    LanguageList = &language;
    LanguageCount = 1;
    EFI_HANDLE h = nullptr;
    ASSERT_EQ(gEngineBS->InstallProtocolInterface(&h, &EFI_UNICODE_COLLATION_PROTOCOL2_GUID, EFI_NATIVE_INTERFACE, &collation.proto), EFI_SUCCESS);
    // The engine's own strings: the two check titles at their tokens.
    ifr::Builder engine;
    for (int i = 1; i < STR_INCONSISTENCY_ERROR; ++i) engine.Str(u"-");
    engine.Str(u"Inconsistency error");
    engine.Str(u"Submit error");
    engine.SetPackageListGuid(kEngineList);
    engineList = engine.PackageList();
    ASSERT_EQ(machine->hii_database()->NewPackageList(reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(engineList.data()), nullptr,
                                                      &EngineHiiHandle),
              EFI_SUCCESS);
    gBoxes.clear();
    AccessLevel = 0;
  }

  void TearDown() override {
    ResetModel();
    gExpressionCollation = nullptr;
    LanguageList = nullptr;
    LanguageCount = 0;
    testcommon::ForgetHiiProtocols();
    EngineHiiHandle = nullptr;
    gEngineBS = nullptr;
  }

  // Forgets the page model and the stacks; the machine and its HII stay.
  void ResetModel() {
    FreeVariableCache();
    gPageTable = gStoredPageTable = nullptr;
    gPageBase = gStoredPageBase = nullptr;
    gControlArea = gStoredControlArea = nullptr;
    gVariableTable = gStoredVariableTable = nullptr;
    gFormSetHandleTable = nullptr;
    gFormSetHandleRecords = gStoredFormSetHandleRecords = nullptr;
    ClearIfrPackages();
    testcommon::FreeEvaluatorStacks();
    gBoxes.clear();
    AccessLevel = 0;
  }

  // The form set: `forms` writes the forms inside a FORM_SET with a buffer
  // varstore (id 1) of kVarGuid named "Setup".
  void Load(const std::function<void(ifr::Builder &)> &forms) {
    b = std::make_unique<ifr::Builder>();
    b->FormSet(kFormSet, b->Str(u"Set"), b->Str(u"Help"), [&] {
      b->VarStore(kVarGuid, 1, 32, "Setup");
      b->VarStore(kVarGuid, 2, 32, "Map");
      forms(*b);
    });
    EFI_GUID listGuid = kFormSet;
    listGuid.Data4[7] = static_cast<UINT8>(++loads);
    b->SetPackageListGuid(listGuid);
    package = b->FormPackage();
    list = b->PackageList();
    ASSERT_EQ(machine->hii_database()->NewPackageList(reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(list.data()), nullptr, &hii),
              EFI_SUCCESS);
    ASSERT_EQ(RegisterIfrPackage(package.data()), EFI_SUCCESS);
  }

  // A pointer into the package copy for a builder mark.
  UINT8 *At(size_t mark) { return package.data() + 4 + mark; }

  // The first question opcode with the id.
  UINT8 *Question(UINT16 id) {
    for (size_t p = 4; p + 2 <= package.size() && (package[p + 1] & 0x7F) >= 2; p += package[p + 1] & 0x7F) {
      const UINT8 op = package[p];
      const bool question = op == EFI_IFR_ONE_OF_OP || op == EFI_IFR_CHECKBOX_OP || op == EFI_IFR_NUMERIC_OP || op == EFI_IFR_STRING_OP ||
                            op == EFI_IFR_PASSWORD_OP || op == EFI_IFR_ACTION_OP || op == EFI_IFR_DATE_OP || op == EFI_IFR_TIME_OP;
      if (question && (package[p + 1] & 0x7F) > 7 && (package[p + 6] | (package[p + 7] << 8)) == id) return package.data() + p;
    }
    return nullptr;
  }

  // Pages 1.. from the specs (page 0 is an empty top page), two form-set
  // records (1 kFormSet, 2 kOtherFormSet), and the engine variables of
  // varstores 1 "Setup" and 2 "Map" (32 bytes each, past the indices the
  // engine reserves); the questions' variable is "Setup".
  void Model(const std::vector<PageSpec> &pages, const std::vector<CONTROL_RECORD> &extra = {}) {
    controls.clear();
    std::vector<std::vector<UINT32>> offsets(pages.size() + 1);
    auto add = [&](size_t page, const CONTROL_RECORD &c) {
      offsets[page].push_back(static_cast<UINT32>(controls.size()));
      controls.resize(controls.size() + sizeof(CONTROL_RECORD));
      CONTROL_RECORD copy = c;
      copy.PageIndex = static_cast<UINT16>(page);
      std::memcpy(controls.data() + offsets[page].back(), &copy, sizeof(copy));
    };
    for (size_t i = 0; i < pages.size(); ++i) {
      for (UINT16 q : pages[i].questions) {
        CONTROL_RECORD c{};
        c.HiiHandle = pages[i].hii ? pages[i].hii : Hii();
        c.QuestionId = q;
        c.Type = CONTROL_TYPE_NUMERIC;
        c.VariableIndex = kFirstVariable;
        c.Opcode = reinterpret_cast<UINTN>(Question(q));
        if (c.Opcode != 0 && *reinterpret_cast<UINT8 *>(c.Opcode) == EFI_IFR_STRING_OP) c.Type = CONTROL_TYPE_STRING;
        add(i + 1, c);
      }
    }
    for (const CONTROL_RECORD &c : extra) add(c.PageIndex, c);
    // Records start on 8-byte boundaries, as the engine's own tables do.
    auto align = [](std::vector<uint8_t> &v) { v.resize((v.size() + 7) & ~size_t(7)); };
    pageBlock.assign(4 + 4 * (pages.size() + 1), 0);
    auto put32 = [](std::vector<uint8_t> &v, size_t at, UINT32 x) { std::memcpy(v.data() + at, &x, 4); };
    put32(pageBlock, 0, static_cast<UINT32>(pages.size() + 1));
    for (size_t i = 0; i <= pages.size(); ++i) {
      align(pageBlock);
      put32(pageBlock, 4 + 4 * i, static_cast<UINT32>(pageBlock.size()));
      PAGE_RECORD page{};
      page.HiiHandle = i == 0 ? 0 : (pages[i - 1].hii ? pages[i - 1].hii : Hii());
      page.FormSetIndex = i == 0 ? 0 : pages[i - 1].formSetIndex;
      page.PageIndex = static_cast<UINT16>(i);
      page.ControlCount = static_cast<UINT32>(offsets[i].size());
      size_t at = pageBlock.size();
      pageBlock.resize(at + sizeof(PAGE_RECORD) + 4 * std::max<size_t>(1, offsets[i].size()));
      std::memcpy(pageBlock.data() + at, &page, sizeof(page));
      for (size_t k = 0; k < offsets[i].size(); ++k) put32(pageBlock, at + sizeof(PAGE_RECORD) + 4 * k, offsets[i][k]);
    }
    gPageTable = reinterpret_cast<OFFSET_TABLE *>(pageBlock.data());
    gPageBase = pageBlock.data();
    gControlArea = controls.data();

    formSets.assign(4 + 3 * sizeof(FORMSET_HANDLE_RECORD), 0);
    put32(formSets, 0, 3);
    FORMSET_HANDLE_RECORD *records = reinterpret_cast<FORMSET_HANDLE_RECORD *>(formSets.data() + 4);
    records[1].FormSetGuid = kFormSet;
    records[2].FormSetGuid = kOtherFormSet;
    gFormSetHandleTable = reinterpret_cast<OFFSET_TABLE *>(formSets.data());
    gFormSetHandleRecords = records;

    const UINT32 count = kFirstVariable + 2;
    const UINT32 first = (4 + 4 * count + 7) & ~7u;
    variables.assign(first + count * sizeof(VARIABLE_RECORD), 0);
    put32(variables, 0, count);
    for (UINT32 i = 0; i < count; ++i) {
      const UINT32 at = first + i * static_cast<UINT32>(sizeof(VARIABLE_RECORD));
      put32(variables, 4 + 4 * i, at);
      VARIABLE_RECORD *v = reinterpret_cast<VARIABLE_RECORD *>(variables.data() + at);
      v->VendorGuid = kVarGuid;
      if (i < kFirstVariable) continue;
      v->VarStoreId = i - kFirstVariable + 1;
      v->HiiHandle = Hii();
      v->Size = 32;
    }
    gVariableTable = reinterpret_cast<OFFSET_TABLE *>(variables.data());
    gVariableCache = static_cast<VARIABLE_CACHE_ENTRY *>(AllocZeroPool(count * sizeof(VARIABLE_CACHE_ENTRY)));
    gVariableCacheCount = count;
    for (UINT32 i = kFirstVariable; i < count; ++i) {
      gVariableCache[i].Buffer = AllocZeroPool(32);
      gVariableCache[i].Size = 32;
    }
  }

  CONTROL_RECORD *Control(UINT16 page, UINTN index) {
    PAGE_RECORD *p = nullptr;
    if (EFI_ERROR(GetPageRecord(page, &p)) || index >= p->ControlCount) return nullptr;
    return reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(p)[index]);
  }

  // The cache buffer of varstore 1 ("Setup") or 2 ("Map").
  UINT8 *Var(UINT32 varStore) { return static_cast<UINT8 *>(gVariableCache[kFirstVariable + varStore - 1].Buffer); }
  UINT64 Hii() const { return reinterpret_cast<UINTN>(hii); }

  // The text of a string token of the form set.
  std::u16string Text(UINT16 token) {
    CHAR16 *s = GetHiiString(hii, token, nullptr);
    std::u16string out = s ? s : u"<null>";
    FreeAndClear(&s);
    return out;
  }

  std::unique_ptr<host::Machine> machine;
  uint64_t mark = 0;
  LANGUAGE_ENTRY language{};
  Collation collation;
  hiipack::Bytes engineList, list, package;
  EFI_HII_HANDLE hii = nullptr;
  int loads = 0;
  std::vector<uint8_t> pageBlock, controls, formSets, variables;
};

}  // namespace expr_test
