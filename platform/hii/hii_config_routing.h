// The host platform's HII Config Routing: configuration strings routed by
// their PATH= to the Config Access protocol of the driver whose handle
// carries that device path, and the block conversions of the codec.
#pragma once

#include <string>
#include <vector>

#include "uefi/boot_services.h"
#include "uefi/protocols/hii_config_access.h"
#include "uefi/protocols/hii_config_routing.h"

namespace host {

class HiiConfigRouting {
 public:
  explicit HiiConfigRouting(EFI_BOOT_SERVICES *bs);
  HiiConfigRouting(const HiiConfigRouting &) = delete;
  HiiConfigRouting &operator=(const HiiConfigRouting &) = delete;

  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);
  EFI_HII_CONFIG_ROUTING_PROTOCOL *Protocol() { return &binding_.protocol; }

  EFI_STATUS ExtractConfig(const CHAR16 *request, EFI_STRING *progress, EFI_STRING *results);
  EFI_STATUS ExportConfig(EFI_STRING *results);
  EFI_STATUS RouteConfig(const CHAR16 *configuration, EFI_STRING *progress);
  EFI_STATUS BlockToConfig(const CHAR16 *request, const UINT8 *block, UINTN block_size, EFI_STRING *config, EFI_STRING *progress);
  EFI_STATUS ConfigToBlock(const CHAR16 *response, UINT8 *block, UINTN *block_size, EFI_STRING *progress);
  EFI_STATUS GetAltConfig(const CHAR16 *response, const EFI_GUID *guid, const CHAR16 *name, const EFI_DEVICE_PATH_PROTOCOL *path,
                          const UINT16 *alt_id, EFI_STRING *alt_response);

  // Every config handed to a driver, in order.
  struct Route {
    EFI_HANDLE driver;
    bool extract;  // ExtractConfig (else RouteConfig)
    std::u16string text;
    EFI_STATUS status;
  };
  const std::vector<Route> &Routes() const { return routes_; }

 private:
  struct Binding {
    EFI_HII_CONFIG_ROUTING_PROTOCOL protocol;
    HiiConfigRouting *self;
  };
  static HiiConfigRouting *Self(const EFI_HII_CONFIG_ROUTING_PROTOCOL *This);
  // The Config Access of the driver whose handle has this device path.
  EFI_HII_CONFIG_ACCESS_PROTOCOL *FindDriver(const std::vector<uint8_t> &path, EFI_HANDLE *handle) const;
  // Extract (results given) or route each config of a multi-config string.
  EFI_STATUS ForEachConfig(const CHAR16 *text, EFI_STRING *progress, std::u16string *results);

  EFI_BOOT_SERVICES *bs_;
  Binding binding_;
  std::vector<Route> routes_;
};

}  // namespace host
