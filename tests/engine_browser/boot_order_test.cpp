// A boot order changed with the order control of the board's Boot page and
// saved is BootOrder after a reset: the lists built again from NVRAM start
// with the new first option, and the page shows the new order.
#include "browser_fixture.h"
#include "engine/forms/save_changes.h"
#include "platform/runtime/variable_store.h"
#include "post/boot/boot_options.h"
#include "uefi/runtime_services.h"

namespace browser_test {
namespace {

std::vector<uint16_t> Order(const std::optional<std::vector<uint8_t>> &data) {
  std::vector<uint16_t> out;
  if (!data) return out;
  for (size_t i = 0; i + 1 < data->size(); i += 2) out.push_back(static_cast<uint16_t>((*data)[i] | (*data)[i + 1] << 8));
  return out;
}

TEST_F(BoardBrowser, AnOrderEditedOnTheBootPageAndSavedIsBootOrderAfterTheReset) {
  host::VariableStore &nvram = machine_.runtime()->Variables();
  const std::vector<uint16_t> before = Order(nvram.Data(u"BootOrder", EFI_GLOBAL_VARIABLE));
  ASSERT_GE(before.size(), 3u);
  ASSERT_EQ(std::vector<uint16_t>(before.begin(), before.begin() + 3), (std::vector<uint16_t>{1, 2, 3}));

  // The boot options as the boot flow lists them before setup.
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  Show(0x20);
  ASSERT_NE(RowOf("Boot Option #1"), -1) << Screen();
  // Down to the first position's control (its help names it).
  for (int i = 0; i < 12 && RowOf("The boot option at") == -1; ++i) Press(SCAN_DOWN, 0);
  ASSERT_NE(RowOf("The boot option at"), -1) << Screen();
  ASSERT_EQ(Row(RowOf("Boot Option #1")).find("UEFI OS (NVMe SSD)") != std::string::npos, true) << Screen();
  // "+" at the first place has no option before it and changes nothing; "-"
  // takes the next option into the first place and the two swap.
  EXPECT_EQ(Press(0, u'+'), EFI_SUCCESS);
  EXPECT_NE(Row(RowOf("Boot Option #1")).find("UEFI OS (NVMe SSD)"), std::string::npos) << Screen();
  EXPECT_EQ(Press(0, u'-'), EFI_SUCCESS);
  EXPECT_NE(Row(RowOf("Boot Option #1")).find("UEFI OS (SATA HDD)"), std::string::npos) << Screen();
  EXPECT_NE(Row(RowOf("Boot Option #2")).find("UEFI OS (NVMe SSD)"), std::string::npos) << Screen();
  // Nothing reaches NVRAM before the save.
  EXPECT_EQ(Order(nvram.Data(u"BootOrder", EFI_GLOBAL_VARIABLE)), before);
  ASSERT_EQ(SaveChangesQuiet(), EFI_SUCCESS);
  std::vector<uint16_t> after = before;
  std::swap(after[0], after[1]);
  EXPECT_EQ(Order(nvram.Data(u"BootOrder", EFI_GLOBAL_VARIABLE)), after);

  // The reset: what lives in memory goes (the text browser, the page model,
  // the working cache and the boot option list) and is built again from the
  // NVRAM, as the driver does at the next power-on.
  BrowserApplicationMethods.Destroy(app, TRUE);
  app = nullptr;
  ResetPageModel();
  FreeVariableCache();
  ASSERT_EQ(EnumerateBootOptions(), EFI_SUCCESS);
  EXPECT_EQ(Order(nvram.Data(u"BootOrder", EFI_GLOBAL_VARIABLE)), after);
  ASSERT_EQ(BuildPageModel(), EFI_SUCCESS);
  if (gVariableCache == nullptr) {
    ASSERT_EQ(BuildVariableCache(nullptr, nullptr), EFI_SUCCESS);
  }
  VOID *object = nullptr;
  ASSERT_EQ(BrowserApplicationMethods.Create(&object), EFI_SUCCESS);
  app = static_cast<BROWSER_APPLICATION *>(object);
  BrowserApplication = app;
  ASSERT_EQ(BrowserApplicationMethods.Initialize(app, nullptr), EFI_SUCCESS);
  Show(0x20);
  EXPECT_NE(Row(RowOf("Boot Option #1")).find("UEFI OS (SATA HDD)"), std::string::npos) << Screen();
  EXPECT_NE(Row(RowOf("Boot Option #2")).find("UEFI OS (NVMe SSD)"), std::string::npos) << Screen();
}

}  // namespace
}  // namespace browser_test
