// The variable services as the driver sees them through the runtime table:
// the size protocol, the name walk, deletion and attribute rules, the store's
// limits and the injected faults.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/runtime/runtime_services.h"
#include "tests/platform_runtime/fixture.h"

namespace {

constexpr EFI_GUID kVendor = {0x11111111, 0x2222, 0x3333, {1, 2, 3, 4, 5, 6, 7, 8}};
constexpr UINT32 kNvBsRt = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;
constexpr UINT32 kBs = EFI_VARIABLE_BOOTSERVICE_ACCESS;

class Variables : public RuntimeFixture {
 protected:
  EFI_STATUS Set(const CHAR16 *name, UINT32 attrs, const std::vector<uint8_t> &data, const EFI_GUID &g = kVendor) {
    return rt->SetVariable(name, &g, attrs, data.size(), data.empty() ? nullptr : data.data());
  }
  std::vector<uint8_t> Get(const CHAR16 *name, const EFI_GUID &g = kVendor) {
    return rt_.Variables().Data(name, g).value_or(std::vector<uint8_t>{0xDE, 0xAD});
  }
  bool Exists(const CHAR16 *name) { return rt_.Variables().Find(name, kVendor) != nullptr; }

};

TEST_F(Variables, GetVariableFollowsTheSizeProtocol) {
  ASSERT_EQ(Set(u"Setup", kNvBsRt, {1, 2, 3, 4, 5}), EFI_SUCCESS);
  struct Case {
    const char *what;
    UINTN size;
    bool data;
    bool attrs;
    EFI_STATUS status;
    UINTN size_after;
    bool copied;
  } cases[] = {
      {"size 0, data null", 0, false, true, EFI_BUFFER_TOO_SMALL, 5, false},
      {"one byte short", 4, true, true, EFI_BUFFER_TOO_SMALL, 5, false},
      {"exact", 5, true, true, EFI_SUCCESS, 5, true},
      {"larger, size becomes the data size", 64, true, true, EFI_SUCCESS, 5, true},
      {"attributes may be null", 5, true, false, EFI_SUCCESS, 5, true},
      {"big enough but data null", 5, false, true, EFI_INVALID_PARAMETER, 5, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    uint8_t buf[64];
    std::memset(buf, 0xEE, sizeof buf);
    UINTN size = c.size;
    UINT32 attrs = 0xFFFFFFFF;
    EFI_STATUS s = rt->GetVariable(u"Setup", &kVendor, c.attrs ? &attrs : nullptr, &size, c.data ? buf : nullptr);
    EXPECT_EQ(s, c.status);
    EXPECT_EQ(size, c.size_after);
    if (c.attrs && (s == EFI_SUCCESS || s == EFI_BUFFER_TOO_SMALL)) {
      EXPECT_EQ(attrs, kNvBsRt);
    }
    EXPECT_EQ(buf[0], c.copied ? 1 : 0xEE);
    if (c.copied) {
      EXPECT_EQ(buf[5], 0xEE) << "nothing written past the data";
    }
  }
}

TEST_F(Variables, GetVariableRefusesNullsAndReportsMissingNames) {
  ASSERT_EQ(Set(u"Setup", kNvBsRt, {1}), EFI_SUCCESS);
  uint8_t buf[4];
  UINTN size = sizeof buf;
  EXPECT_EQ(rt->GetVariable(nullptr, &kVendor, nullptr, &size, buf), EFI_INVALID_PARAMETER);
  EXPECT_EQ(rt->GetVariable(u"Setup", nullptr, nullptr, &size, buf), EFI_INVALID_PARAMETER);
  EXPECT_EQ(rt->GetVariable(u"Setup", &kVendor, nullptr, nullptr, buf), EFI_INVALID_PARAMETER);
  EXPECT_EQ(rt->GetVariable(u"setup", &kVendor, nullptr, &size, buf), EFI_NOT_FOUND) << "names are case-sensitive";
  EXPECT_EQ(rt->GetVariable(u"Setup", &EFI_GLOBAL_VARIABLE, nullptr, &size, buf), EFI_NOT_FOUND);
}

// Walks every name the way the driver does: an 80-byte buffer that grows to
// the size asked for.
std::vector<std::u16string> WalkNames(EFI_RUNTIME_SERVICES *rt, std::vector<UINTN> *asked = nullptr) {
  std::vector<std::u16string> names;
  std::vector<CHAR16> buf(40, 0);
  EFI_GUID guid{};
  while (true) {
    UINTN size = buf.size() * sizeof(CHAR16);
    EFI_STATUS s = rt->GetNextVariableName(&size, buf.data(), &guid);
    if (s == EFI_BUFFER_TOO_SMALL) {
      if (asked) asked->push_back(size);
      buf.resize(size / sizeof(CHAR16));
      continue;
    }
    if (s == EFI_NOT_FOUND) break;
    EXPECT_EQ(s, EFI_SUCCESS);
    if (s != EFI_SUCCESS) break;
    names.emplace_back(buf.data());
    EXPECT_EQ(size, (names.back().size() + 1) * sizeof(CHAR16));
  }
  return names;
}

TEST_F(Variables, GetNextVariableNameWalksEveryVariableOnceInOrder) {
  const std::u16string long_name(60, u'L');  // 122 bytes with the terminator
  ASSERT_EQ(Set(u"BootOrder", kNvBsRt, {0, 0}, EFI_GLOBAL_VARIABLE), EFI_SUCCESS);
  ASSERT_EQ(Set(u"Setup", kNvBsRt, {1}), EFI_SUCCESS);
  ASSERT_EQ(Set(long_name.c_str(), kBs, {2}), EFI_SUCCESS);
  ASSERT_EQ(Set(u"Setup", kNvBsRt, {3}, EFI_GLOBAL_VARIABLE), EFI_SUCCESS);  // same name, other GUID
  std::vector<UINTN> asked;
  EXPECT_EQ(WalkNames(rt, &asked), (std::vector<std::u16string>{u"BootOrder", u"Setup", long_name, u"Setup"}));
  EXPECT_EQ(asked, std::vector<UINTN>{122});
}

TEST_F(Variables, GetNextVariableNameRejectsWhatItCannotContinueFrom) {
  ASSERT_EQ(Set(u"Setup", kNvBsRt, {1}), EFI_SUCCESS);
  CHAR16 name[16] = u"Setup";
  EFI_GUID guid = EFI_GLOBAL_VARIABLE;
  UINTN size = sizeof name;
  EXPECT_EQ(rt->GetNextVariableName(&size, name, &guid), EFI_INVALID_PARAMETER) << "no such name/GUID pair";
  guid = kVendor;
  size = 4;  // "Se" without its terminator inside the size
  EXPECT_EQ(rt->GetNextVariableName(&size, name, &guid), EFI_INVALID_PARAMETER);
  size = sizeof name;
  EXPECT_EQ(rt->GetNextVariableName(&size, name, &guid), EFI_NOT_FOUND) << "Setup is the last";
  EXPECT_EQ(rt->GetNextVariableName(nullptr, name, &guid), EFI_INVALID_PARAMETER);
  EXPECT_EQ(rt->GetNextVariableName(&size, nullptr, &guid), EFI_INVALID_PARAMETER);
  EXPECT_EQ(rt->GetNextVariableName(&size, name, nullptr), EFI_INVALID_PARAMETER);
}

TEST_F(Variables, SetVariableDeletesAppendsAndGuardsAttributes) {
  struct Case {
    const char *what;
    UINT32 attrs;
    std::vector<uint8_t> data;
    EFI_STATUS status;
    std::vector<uint8_t> after;  // empty: deleted
  } cases[] = {
      {"no data deletes", kNvBsRt, {}, EFI_SUCCESS, {}},
      {"attributes 0 delete", 0, {9}, EFI_SUCCESS, {}},
      {"no access attributes delete", EFI_VARIABLE_NON_VOLATILE, {9}, EFI_SUCCESS, {}},
      {"append with no data changes nothing", kNvBsRt | EFI_VARIABLE_APPEND_WRITE, {}, EFI_SUCCESS, {1, 2}},
      {"append adds at the end", kNvBsRt | EFI_VARIABLE_APPEND_WRITE, {3}, EFI_SUCCESS, {1, 2, 3}},
      {"rewrite replaces", kNvBsRt, {7}, EFI_SUCCESS, {7}},
      {"other attributes refused", kBs, {7}, EFI_INVALID_PARAMETER, {1, 2}},
      {"deleting with other attributes refused", kBs, {}, EFI_INVALID_PARAMETER, {1, 2}},
      {"runtime without boot-service access", EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_RUNTIME_ACCESS, {7},
       EFI_INVALID_PARAMETER, {1, 2}},
      {"unknown attribute bits", kNvBsRt | 0x100, {7}, EFI_INVALID_PARAMETER, {1, 2}},
      {"authenticated writes are not supported", kNvBsRt | EFI_VARIABLE_TIME_BASED_AUTHENTICATED_WRITE_ACCESS, {7},
       EFI_UNSUPPORTED, {1, 2}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    rt_.Variables().RemoveRaw(u"Var", kVendor);
    ASSERT_EQ(Set(u"Var", kNvBsRt, {1, 2}), EFI_SUCCESS);
    EXPECT_EQ(Set(u"Var", c.attrs, c.data), c.status);
    if (c.after.empty()) {
      EXPECT_FALSE(Exists(u"Var"));
    } else {
      EXPECT_EQ(Get(u"Var"), c.after);
    }
  }
}

TEST_F(Variables, AFirmwaresAttributeRuleRefusesNonVolatileWithoutBootAccess) {
  rt_.Variables().RefuseNonVolatileWithoutBootAccess(true);
  ASSERT_EQ(Set(u"Var", kNvBsRt, {1, 2}), EFI_SUCCESS);
  EXPECT_EQ(Set(u"Var", EFI_VARIABLE_NON_VOLATILE, {}), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Set(u"Var", EFI_VARIABLE_NON_VOLATILE, {9}), EFI_INVALID_PARAMETER);
  EXPECT_EQ(Get(u"Var"), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(Set(u"Var", 0, {}), EFI_SUCCESS);
  EXPECT_FALSE(Exists(u"Var"));
}

TEST_F(Variables, SetVariableRefusesBadArgumentsAndMissingDeletions) {
  uint8_t b = 1;
  EXPECT_EQ(rt->SetVariable(nullptr, &kVendor, kBs, 1, &b), EFI_INVALID_PARAMETER);
  EXPECT_EQ(rt->SetVariable(u"V", nullptr, kBs, 1, &b), EFI_INVALID_PARAMETER);
  EXPECT_EQ(rt->SetVariable(u"", &kVendor, kBs, 1, &b), EFI_INVALID_PARAMETER);
  EXPECT_EQ(rt->SetVariable(u"V", &kVendor, kBs, 1, nullptr), EFI_INVALID_PARAMETER);
  EXPECT_EQ(rt->SetVariable(u"V", &kVendor, kBs, 0, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(rt->SetVariable(u"V", &kVendor, 0, 0, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(rt->SetVariable(u"V", &kVendor, kBs | EFI_VARIABLE_APPEND_WRITE, 1, &b), EFI_SUCCESS)
      << "appending creates a missing variable";
  EXPECT_EQ(Get(u"V"), std::vector<uint8_t>{1});
}

TEST_F(Variables, AFullStoreRefusesWritesButStillDeletes) {
  host::VariableStore &vs = rt_.Variables();
  // Room for exactly two variables "A" of 16 bytes each.
  const uint64_t one = host::VariableCost(1, 16);
  vs.SetLimits({2 * one, 1024, 64});
  std::vector<uint8_t> sixteen(16, 0xAB);
  EXPECT_EQ(Set(u"A", kNvBsRt, sixteen), EFI_SUCCESS);
  EXPECT_EQ(Set(u"B", kNvBsRt, sixteen), EFI_SUCCESS);
  EXPECT_EQ(Set(u"C", kNvBsRt, {1}), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Set(u"C", kBs, {1}), EFI_SUCCESS) << "volatile variables have their own space";
  EXPECT_EQ(Set(u"A", kNvBsRt | EFI_VARIABLE_APPEND_WRITE, {1}), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Set(u"Big", kBs, std::vector<uint8_t>(64, 0)), EFI_INVALID_PARAMETER) << "above the variable size";

  UINT64 max = 0, remaining = 0, max_var = 0;
  EXPECT_EQ(rt->QueryVariableInfo(kNvBsRt, &max, &remaining, &max_var), EFI_SUCCESS);
  EXPECT_EQ(max, 2 * one);
  EXPECT_EQ(remaining, 0u);
  EXPECT_EQ(max_var, 64u);
  EXPECT_EQ(rt->QueryVariableInfo(0, &max, &remaining, &max_var), EFI_INVALID_PARAMETER);

  vs.SetLimits({});
  vs.SetFull(true);
  EXPECT_EQ(rt->QueryVariableInfo(kNvBsRt, &max, &remaining, &max_var), EFI_SUCCESS);
  EXPECT_EQ(remaining, 0u);
  EXPECT_EQ(Set(u"D", kBs, {1}), EFI_OUT_OF_RESOURCES);
  EXPECT_EQ(Set(u"A", kNvBsRt, sixteen), EFI_SUCCESS) << "the same value needs no space";
  EXPECT_EQ(Set(u"A", kNvBsRt, {}), EFI_SUCCESS);
  EXPECT_FALSE(Exists(u"A"));
}

TEST_F(Variables, InjectedFaultsAndTheCallLog) {
  host::VariableStore &vs = rt_.Variables();
  vs.FailSetVariable(u"Setup", EFI_DEVICE_ERROR, std::nullopt, 1);
  vs.FailSetVariable(u"Lang", EFI_WRITE_PROTECTED, EFI_GLOBAL_VARIABLE);
  EXPECT_EQ(Set(u"Setup", kNvBsRt, {1}), EFI_DEVICE_ERROR);
  EXPECT_FALSE(Exists(u"Setup"));
  EXPECT_EQ(Set(u"Setup", kNvBsRt, {1}), EFI_SUCCESS) << "the fault was for one call";
  EXPECT_EQ(Set(u"Lang", kBs, {1}, EFI_GLOBAL_VARIABLE), EFI_WRITE_PROTECTED);
  EXPECT_EQ(Set(u"Lang", kBs, {1}, EFI_GLOBAL_VARIABLE), EFI_WRITE_PROTECTED);
  EXPECT_EQ(Set(u"Lang", kBs, {1}), EFI_SUCCESS) << "other GUID";

  // Raw contents bypass every rule: a short value the driver must cope with.
  vs.SetRaw(u"Short", kVendor, EFI_VARIABLE_RUNTIME_ACCESS, {0x42});
  uint8_t buf[8];
  UINTN size = sizeof buf;
  UINT32 attrs = 0;
  vs.ClearCalls();
  EXPECT_EQ(rt->GetVariable(u"Short", &kVendor, &attrs, &size, buf), EFI_SUCCESS);
  EXPECT_EQ(size, 1u);
  EXPECT_EQ(attrs, EFI_VARIABLE_RUNTIME_ACCESS);
  size = 0;
  EXPECT_EQ(rt->GetVariable(u"Nope", &kVendor, &attrs, &size, nullptr), EFI_NOT_FOUND);
  EXPECT_EQ(Set(u"Other", kBs, {1, 2, 3}), EFI_SUCCESS);

  const auto &log = vs.Calls();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].op, host::VariableCall::kGet);
  EXPECT_EQ(log[0].name, u"Short");
  EXPECT_TRUE(GuidEquals(log[0].guid, kVendor));
  EXPECT_EQ(log[0].size, 8u);
  EXPECT_EQ(log[0].result_size, 1u);
  EXPECT_EQ(log[0].attributes, EFI_VARIABLE_RUNTIME_ACCESS);
  EXPECT_EQ(log[1].status, EFI_NOT_FOUND);
  EXPECT_EQ(log[2].op, host::VariableCall::kSet);
  EXPECT_EQ(log[2].attributes, kBs);
  EXPECT_EQ(log[2].size, 3u);
  EXPECT_EQ(log[2].status, EFI_SUCCESS);
}

}  // namespace
