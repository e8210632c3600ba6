// The drivers' texts, the controller list with DrvHealthCtrlCnt and the
// controllers' texts.
#include <cstdio>
#include <string>

#include "engine/browser/driver_health.h"
#include "tests/engine_health/health_fixture.h"

namespace health_test {
namespace {

std::u16string HandleHex(EFI_HANDLE handle) {
  char text[32];
  std::snprintf(text, sizeof(text), "%llx", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(handle)));
  std::u16string out;
  for (const char *p = text; *p != 0; ++p) out.push_back(static_cast<char16_t>(*p));
  return out;
}

// Each driver's text by its index, the language its name was asked in.
TEST_F(HealthTest, DriverTextsByIndex) {
  struct Case {
    const char *what;
    host::TestHealthDriver::Options options;
    std::u16string expected;  // empty: checked by hand below
    std::vector<std::string> languages;
  };
  std::string longTag(300, 'x');
  std::vector<Case> cases = {
      {"named, healthy, two tags: the first one", {true, u"Disk Driver", "en-US;fr-FR"}, u"Disk Driver     Healthy", {"en-US"}},
      {"configuration required", {true, u"Net Driver", "en", true, kConfigure}, u"Net Driver     Configuration Required", {"en"}},
      {"its query fails: the name alone", {true, u"Usb Driver", "en-US", true, kHealthy, EFI_DEVICE_ERROR}, u"Usb Driver", {"en-US"}},
      {"a state past the table: the name alone", {true, u"Odd Driver", "en-US", true, 9}, u"Odd Driver", {"en-US"}},
      {"a first tag longer than its buffer: asked in no language", {true, u"Long Driver", longTag + ";en-US"}, u"Long Driver     Healthy", {""}},
      {"no name, no path: the handle alone", {false, u"", "", false, kReboot}, u"", {}},
      {"no name, a path: the path's text", {true, u"", "en-US", true, kFailed}, u"", {"en-US"}},
  };
  for (Case &c : cases) AddDriver(c.options);
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].what);
    host::TestHealthDriver &d = *drivers[i];
    const std::u16string text = Take(GetDriverHealthName(static_cast<UINT16>(i)));
    if (!cases[i].expected.empty()) {
      EXPECT_EQ(text, cases[i].expected);
    }
    EXPECT_EQ(d.NameLanguages(), cases[i].languages);
  }
  EXPECT_EQ(Take(GetDriverHealthName(5)), u"Driver At Handle " + HandleHex(drivers[5]->Handle()));
  const std::u16string pathText = Take(GetDriverHealthName(6));
  EXPECT_NE(pathText, u"<null>");
  EXPECT_TRUE(pathText.ends_with(u"     Failed")) << std::string(pathText.begin(), pathText.end());
  EXPECT_GT(pathText.size(), std::u16string(u"     Failed").size());
  EXPECT_EQ(Take(GetDriverHealthName(static_cast<UINT16>(cases.size()))), u"<null>");
}

// The list: every handle the driver answers about, then every pair of it
// with a handle it answers about, in handle order; its length in
// DrvHealthCtrlCnt (8 bytes, boot-service access only).
TEST_F(HealthTest, TheListHoldsEveryControllerAndChildItAnswersFor) {
  host::TestHealthDriver &other = AddDriver({true, u"Other"});
  other.AddController(u"Other's disk", kFailed);
  host::TestHealthDriver &d = AddDriver({true, u"Storage"});
  auto &a = d.AddController(u"Disk A", kHealthy);
  EFI_HANDLE aHandle = a.handle;
  d.AddChild(a, u"Disk A partition", kRepair);
  const UINT32 states[] = {kConfigure, kFailed, kReconnect, kReboot};
  std::vector<EFI_HANDLE> more;
  for (UINT32 s : states) more.push_back(d.AddController(u"Disk", s).handle);
  EFI_HANDLE child = d.Find(aHandle, d.Controllers()[1].child)->child;

  EXPECT_EQ(BuildDriverHealthList(1), EFI_SUCCESS);
  using E = std::tuple<EFI_HANDLE, EFI_HANDLE, UINT32>;
  std::vector<E> expected = {E{aHandle, nullptr, kHealthy}, E{aHandle, child, kRepair}};
  for (size_t i = 0; i < more.size(); ++i) expected.push_back(E{more[i], nullptr, states[i]});
  EXPECT_EQ(Entries(), expected);
  EXPECT_EQ(HealthDriverHandle, d.Handle());
  EXPECT_EQ(HealthDriverProtocol, d.Protocol());
  const host::Variable *count = store().Find(u"DrvHealthCtrlCnt", DRV_HEALTH_CTRL_CNT_GUID);
  ASSERT_NE(count, nullptr);
  EXPECT_EQ(count->attributes, DRV_HEALTH_CTRL_CNT_ATTRIBUTES);
  EXPECT_EQ(count->data, post_test::Le64(6));

  // The other driver's list replaces it.
  EXPECT_EQ(BuildDriverHealthList(0), EFI_SUCCESS);
  EXPECT_EQ(Entries().size(), 1u);
  EXPECT_EQ(store().Find(u"DrvHealthCtrlCnt", DRV_HEALTH_CTRL_CNT_GUID)->data, post_test::Le64(1));

  // No third driver: an empty list, count 0, the last driver kept.
  EXPECT_EQ(BuildDriverHealthList(2), EFI_SUCCESS);
  EXPECT_TRUE(Entries().empty());
  EXPECT_EQ(store().Find(u"DrvHealthCtrlCnt", DRV_HEALTH_CTRL_CNT_GUID)->data, post_test::Le64(0));
  EXPECT_EQ(HealthDriverHandle, other.Handle());
}

// A controller's text is asked again each time: the entry keeps the new
// state. Without a name the handles stand for it; a refused query gives no
// text.
TEST_F(HealthTest, ControllerTextsRefreshTheirEntry) {
  host::TestHealthDriver &d = AddDriver({true, u"Storage", "de-DE;en-US"});
  auto &a = d.AddController(u"Disk A", kRepair);
  d.AddChild(a, u"", kConfigure);
  d.AddController(u"Disk C", kHealthy);
  ASSERT_EQ(BuildDriverHealthList(0), EFI_SUCCESS);
  ASSERT_EQ(Entries().size(), 3u);
  DRIVER_HEALTH_ENTRY *first = GetDriverHealthEntry(0);
  DRIVER_HEALTH_ENTRY *childEntry = GetDriverHealthEntry(1);
  DRIVER_HEALTH_ENTRY *third = GetDriverHealthEntry(2);
  EXPECT_EQ(GetDriverHealthEntry(3), nullptr);

  EXPECT_EQ(Take(GetControllerHealthName(first)), u"Disk A     Repair Required");
  d.Controllers()[0].status = kHealthy;
  EXPECT_EQ(Take(GetControllerHealthName(first)), u"Disk A     Healthy");
  EXPECT_EQ(first->HealthStatus, kHealthy);
  EXPECT_EQ(Take(GetControllerHealthName(childEntry)),
            u"Controller " + HandleHex(childEntry->ControllerHandle) + u" Child " + HandleHex(childEntry->ChildHandle) +
                u"     Configuration Required");
  d.Controllers()[2].query_status = EFI_DEVICE_ERROR;
  EXPECT_EQ(Take(GetControllerHealthName(third)), u"<null>");
  EXPECT_EQ(third->HealthStatus, kHealthy);
  for (const std::string &language : d.NameLanguages()) EXPECT_EQ(language, "de-DE");
}

}  // namespace
}  // namespace health_test
