// The HII side of the host platform as the page-model tests need it: the HII
// database and string protocol, with stand-in Font and Config Routing
// interfaces so that the engine's protocol lookup succeeds, and the engine's
// own string package registered as EngineHiiHandle.
#pragma once

#include <gtest/gtest.h>

#include "engine/engine_globals.h"
#include "platform/hii/hii_database.h"
#include "platform/hii/hii_string.h"
#include "tools/ifrbuilder/ifrbuilder.h"
#include "uefi/protocols/hii_config_routing.h"
#include "uefi/protocols/hii_font.h"

namespace pmtest {

class HiiHost {
 public:
  explicit HiiHost(EFI_BOOT_SERVICES *bs) : bs_(bs), db_(bs), str_(db_, bs) {
    EXPECT_EQ(db_.Install(bs, &handle_), EFI_SUCCESS);
    EXPECT_EQ(str_.Install(bs, &handle_), EFI_SUCCESS);
    EXPECT_EQ(bs->InstallProtocolInterface(&handle_, &EFI_HII_FONT_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &font_), EFI_SUCCESS);
    EXPECT_EQ(bs->InstallProtocolInterface(&handle_, &EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &routing_), EFI_SUCCESS);
    // The engine's own strings: "Enabled" and "Disabled" at 5 and 6, the
    // weekdays at 60 to 66, "ERROR" at 71 and "Invalid Input Range" at 74.
    ifr::Builder engine;
    for (const char16_t *s : {u"One", u"Two", u"Three", u"Four", u"Enabled", u"Disabled"}) engine.Str(s);
    while (engine.Str(u"-") < 59) {
    }
    for (const char16_t *s : {u"Sunday", u"Monday", u"Tuesday", u"Wednesday", u"Thursday", u"Friday", u"Saturday"}) engine.Str(s);
    while (engine.Str(u"-") < 70) {
    }
    engine.Str(u"ERROR");
    engine.Str(u"-");
    engine.Str(u"-");
    engine.Str(u"Invalid Input Range");
    engine.SetPackageListGuid({0x5a1e00ee, 0x1234, 0x4abc, {0x80, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xee}});
    EngineHiiHandle = Add(engine.PackageList());
  }
  ~HiiHost() { EngineHiiHandle = nullptr; }
  HiiHost(const HiiHost &) = delete;
  HiiHost &operator=(const HiiHost &) = delete;

  EFI_HII_HANDLE Add(const hiipack::Bytes &list, EFI_HANDLE driver = nullptr) {
    EFI_HII_HANDLE h = nullptr;
    EXPECT_EQ(db_.NewPackageList(reinterpret_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(list.data()), driver, &h), EFI_SUCCESS);
    return h;
  }
  host::HiiDatabase &Database() { return db_; }
  host::HiiString &Strings() { return str_; }

 private:
  EFI_BOOT_SERVICES *bs_;
  host::HiiDatabase db_;
  host::HiiString str_;
  EFI_HII_FONT_PROTOCOL font_{};
  EFI_HII_CONFIG_ROUTING_PROTOCOL routing_{};
  EFI_HANDLE handle_ = nullptr;
};

}  // namespace pmtest
