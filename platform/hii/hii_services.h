// Every HII-side service of the host platform in one object: the database,
// strings, font, config routing, device path text in both directions and
// Unicode Collation 2, installed together on one handle.
#pragma once

#include <string>

#include "platform/hii/device_path_text.h"
#include "platform/hii/hii_config_routing.h"
#include "platform/hii/hii_database.h"
#include "platform/hii/hii_font.h"
#include "platform/hii/hii_string.h"
#include "platform/hii/unicode_collation.h"

namespace host {

class HiiServices {
 public:
  explicit HiiServices(EFI_BOOT_SERVICES *bs, const std::string &font_path = ConsoleFont::kDefaultPath)
      : database(bs), strings(database, bs), font(database, strings, bs, font_path), routing(bs), to_text(bs), from_text(bs) {}
  HiiServices(const HiiServices &) = delete;
  HiiServices &operator=(const HiiServices &) = delete;

  // Installs all seven protocols on *handle (a new handle when null); stops
  // at the first failure.
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
    EFI_STATUS s = database.Install(bs, handle);
    if (!EFI_ERROR(s)) s = strings.Install(bs, handle);
    if (!EFI_ERROR(s)) s = font.Install(bs, handle);
    if (!EFI_ERROR(s)) s = routing.Install(bs, handle);
    if (!EFI_ERROR(s)) s = to_text.Install(bs, handle);
    if (!EFI_ERROR(s)) s = from_text.Install(bs, handle);
    if (!EFI_ERROR(s)) s = collation.Install(bs, handle);
    return s;
  }

  HiiDatabase database;
  HiiString strings;
  HiiFont font;
  HiiConfigRouting routing;
  DevicePathToText to_text;
  DevicePathFromText from_text;
  UnicodeCollation collation;
};

}  // namespace host
