// The status code recorder, installed and called as a driver finds it.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "platform/status_code.h"
#include "uefi/runtime_services.h"

namespace {

TEST(StatusCode, RecordsCodesWithTheirDataAndDebugTexts) {
  host::Platform platform;
  EFI_BOOT_SERVICES *bs = platform.BootServices();
  host::StatusCodeRecorder rec;
  EFI_HANDLE h = nullptr;
  ASSERT_EQ(rec.Install(bs, &h), EFI_SUCCESS);
  VOID *iface = nullptr;
  ASSERT_EQ(bs->LocateProtocol(&EFI_STATUS_CODE_RUNTIME_PROTOCOL_GUID, nullptr, &iface), EFI_SUCCESS);
  auto *sc = static_cast<EFI_STATUS_CODE_RUNTIME_PROTOCOL *>(iface);

  EXPECT_EQ(sc->ReportStatusCode(EFI_PROGRESS_CODE, 0x03051006, 0, nullptr, nullptr), EFI_SUCCESS);

  struct {
    EFI_STATUS_CODE_DATA header;
    uint8_t payload[3];
  } raw{};
  raw.header.HeaderSize = sizeof(EFI_STATUS_CODE_DATA);
  raw.header.Size = 3;
  raw.header.Type = EFI_GLOBAL_VARIABLE;
  std::memcpy(raw.payload, "\x01\x02\x03", 3);
  EFI_GUID caller = EFI_GLOBAL_VARIABLE;
  EXPECT_EQ(sc->ReportStatusCode(EFI_ERROR_CODE | EFI_ERROR_MAJOR, 0x03051001, 7, &caller, &raw.header),
            EFI_SUCCESS);

  struct {
    EFI_STATUS_CODE_DATA header;
    UINT32 type;
    const char *text;
  } str{};
  str.header.HeaderSize = sizeof(EFI_STATUS_CODE_DATA);
  str.header.Size = sizeof str - sizeof(EFI_STATUS_CODE_DATA);
  str.header.Type = EFI_STATUS_CODE_DATA_TYPE_STRING_GUID;
  str.type = 0;
  str.text = "DHCP offer\n";
  EXPECT_EQ(sc->ReportStatusCode(EFI_DEBUG_CODE, 0, 0, nullptr, &str.header), EFI_SUCCESS);

  const auto &r = rec.Reports();
  ASSERT_EQ(r.size(), 3u);
  EXPECT_EQ(r[0].value, 0x03051006u);
  EXPECT_FALSE(r[0].has_data);
  EXPECT_FALSE(r[0].caller_id.has_value());
  EXPECT_EQ(r[1].type, EFI_ERROR_CODE | EFI_ERROR_MAJOR);
  EXPECT_EQ(r[1].instance, 7u);
  ASSERT_TRUE(r[1].caller_id.has_value());
  EXPECT_EQ(r[1].data, (std::vector<uint8_t>{1, 2, 3}));
  EXPECT_EQ(rec.OfType(EFI_ERROR_CODE).size(), 1u);
  EXPECT_EQ(rec.DebugTexts(), std::vector<std::string>{"DHCP offer\n"});
  EXPECT_EQ(rec.Uninstall(), EFI_SUCCESS);
  EXPECT_FALSE(platform.handles().IsHandle(h));
}

}  // namespace
