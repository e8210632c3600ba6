#include "platform/hii/hii_config_routing.h"

#include <algorithm>
#include <cstring>

#include "platform/hii/config_string.h"
#include "platform/hii/device_path_util.h"
#include "platform/hii/hii_pool.h"

namespace host {

HiiConfigRouting *HiiConfigRouting::Self(const EFI_HII_CONFIG_ROUTING_PROTOCOL *This) {
  return This == nullptr ? nullptr : reinterpret_cast<const Binding *>(This)->self;
}

HiiConfigRouting::HiiConfigRouting(EFI_BOOT_SERVICES *bs) : bs_(bs) {
  binding_.self = this;
  EFI_HII_CONFIG_ROUTING_PROTOCOL &p = binding_.protocol;
  p.ExtractConfig = [](const EFI_HII_CONFIG_ROUTING_PROTOCOL *This, const CHAR16 *request, EFI_STRING *progress,
                       EFI_STRING *results) EFIAPI -> EFI_STATUS {
    HiiConfigRouting *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->ExtractConfig(request, progress, results);
  };
  p.ExportConfig = [](const EFI_HII_CONFIG_ROUTING_PROTOCOL *This, EFI_STRING *results) EFIAPI -> EFI_STATUS {
    HiiConfigRouting *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->ExportConfig(results);
  };
  p.RouteConfig = [](const EFI_HII_CONFIG_ROUTING_PROTOCOL *This, const CHAR16 *configuration, EFI_STRING *progress) EFIAPI -> EFI_STATUS {
    HiiConfigRouting *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->RouteConfig(configuration, progress);
  };
  p.BlockToConfig = [](const EFI_HII_CONFIG_ROUTING_PROTOCOL *This, const CHAR16 *request, const UINT8 *block, UINTN size, EFI_STRING *config,
                       EFI_STRING *progress) EFIAPI -> EFI_STATUS {
    HiiConfigRouting *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->BlockToConfig(request, block, size, config, progress);
  };
  p.ConfigToBlock = [](const EFI_HII_CONFIG_ROUTING_PROTOCOL *This, const CHAR16 *response, UINT8 *block, UINTN *size,
                       EFI_STRING *progress) EFIAPI -> EFI_STATUS {
    HiiConfigRouting *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->ConfigToBlock(response, block, size, progress);
  };
  p.GetAltConfig = [](const EFI_HII_CONFIG_ROUTING_PROTOCOL *This, const CHAR16 *response, const EFI_GUID *guid, const CHAR16 *name,
                      const EFI_DEVICE_PATH_PROTOCOL *path, const UINT16 *alt_id, EFI_STRING *alt_response) EFIAPI -> EFI_STATUS {
    HiiConfigRouting *self = Self(This);
    return self == nullptr ? EFI_INVALID_PARAMETER : self->GetAltConfig(response, guid, name, path, alt_id, alt_response);
  };
}

EFI_STATUS HiiConfigRouting::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  if (bs_ == nullptr) bs_ = bs;
  return InstallOne(bs, handle, EFI_HII_CONFIG_ROUTING_PROTOCOL_GUID, Protocol());
}

EFI_HII_CONFIG_ACCESS_PROTOCOL *HiiConfigRouting::FindDriver(const std::vector<uint8_t> &path, EFI_HANDLE *handle) const {
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  if (bs_ == nullptr || EFI_ERROR(bs_->LocateHandleBuffer(ByProtocol, &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, nullptr, &count, &handles))) return nullptr;
  EFI_HII_CONFIG_ACCESS_PROTOCOL *found = nullptr;
  for (UINTN i = 0; i < count && found == nullptr; ++i) {
    VOID *dp = nullptr, *access = nullptr;
    if (EFI_ERROR(bs_->HandleProtocol(handles[i], &EFI_DEVICE_PATH_PROTOCOL_GUID, &dp)) || dp == nullptr) continue;
    size_t size = DevicePathSize(dp);
    if (size == 0 || size != path.size() || memcmp(dp, path.data(), size) != 0) continue;
    if (EFI_ERROR(bs_->HandleProtocol(handles[i], &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, &access))) continue;
    found = static_cast<EFI_HII_CONFIG_ACCESS_PROTOCOL *>(access);
    *handle = handles[i];
  }
  bs_->FreePool(handles);
  return found;
}

EFI_STATUS HiiConfigRouting::ForEachConfig(const CHAR16 *text, EFI_STRING *progress, std::u16string *results) {
  std::u16string_view all(text);
  CHAR16 *base = const_cast<CHAR16 *>(text);
  std::u16string joined;
  for (size_t start : cfg::ConfigStarts(all)) {
    size_t end = cfg::ConfigEnd(all, start);
    std::u16string part(all.substr(start, end - start));
    cfg::Header header;
    size_t header_end;
    *progress = base + start;
    if (!cfg::ParseHeader(part, 0, &header, &header_end)) return EFI_INVALID_PARAMETER;
    EFI_HANDLE driver = nullptr;
    EFI_HII_CONFIG_ACCESS_PROTOCOL *access = FindDriver(header.path, &driver);
    if (access == nullptr) return EFI_NOT_FOUND;  // Progress at the 'G' of the header no driver owns
    EFI_STRING driver_progress = nullptr, driver_results = nullptr;
    EFI_STATUS status = results != nullptr ? access->ExtractConfig(access, part.c_str(), &driver_progress, &driver_results)
                                           : access->RouteConfig(access, part.c_str(), &driver_progress);
    routes_.push_back({driver, results != nullptr, part, status});
    if (EFI_ERROR(status)) {
      // The driver's progress points into our copy: map it onto the caller's string.
      if (driver_progress >= part.data() && driver_progress <= part.data() + part.size()) *progress = base + start + (driver_progress - part.data());
      if (driver_results != nullptr) bs_->FreePool(driver_results);
      return status;
    }
    if (results != nullptr) {
      if (driver_results != nullptr) {
        if (!joined.empty()) joined += u'&';
        joined += driver_results;
        bs_->FreePool(driver_results);
      }
    }
  }
  *progress = base + all.size();
  if (results != nullptr) *results = std::move(joined);
  return EFI_SUCCESS;
}

EFI_STATUS HiiConfigRouting::ExtractConfig(const CHAR16 *request, EFI_STRING *progress, EFI_STRING *results) {
  if (progress == nullptr || results == nullptr) return EFI_INVALID_PARAMETER;
  *results = nullptr;
  *progress = const_cast<CHAR16 *>(request);
  if (request == nullptr) return EFI_INVALID_PARAMETER;
  std::u16string out;
  EFI_STATUS status = ForEachConfig(request, progress, &out);
  if (EFI_ERROR(status)) return status;
  *results = PoolString(bs_, out);
  return *results == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

EFI_STATUS HiiConfigRouting::RouteConfig(const CHAR16 *configuration, EFI_STRING *progress) {
  if (progress == nullptr) return EFI_INVALID_PARAMETER;
  *progress = const_cast<CHAR16 *>(configuration);
  if (configuration == nullptr) return EFI_INVALID_PARAMETER;
  return ForEachConfig(configuration, progress, nullptr);
}

EFI_STATUS HiiConfigRouting::ExportConfig(EFI_STRING *results) {
  if (results == nullptr) return EFI_INVALID_PARAMETER;
  *results = nullptr;
  std::u16string out;
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  if (!EFI_ERROR(bs_->LocateHandleBuffer(ByProtocol, &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, nullptr, &count, &handles))) {
    for (UINTN i = 0; i < count; ++i) {
      VOID *iface = nullptr;
      if (EFI_ERROR(bs_->HandleProtocol(handles[i], &EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID, &iface))) continue;
      auto *access = static_cast<EFI_HII_CONFIG_ACCESS_PROTOCOL *>(iface);
      EFI_STRING progress = nullptr, one = nullptr;
      // A driver asked without a request reports all of its configuration;
      // one that cannot is left out.
      EFI_STATUS status = access->ExtractConfig(access, nullptr, &progress, &one);
      routes_.push_back({handles[i], true, std::u16string(), status});
      if (EFI_ERROR(status) || one == nullptr) {
        if (one != nullptr) bs_->FreePool(one);
        continue;
      }
      if (!out.empty()) out += u'&';
      out += one;
      bs_->FreePool(one);
    }
    bs_->FreePool(handles);
  }
  *results = PoolString(bs_, out);
  return *results == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

EFI_STATUS HiiConfigRouting::BlockToConfig(const CHAR16 *request, const UINT8 *block, UINTN block_size, EFI_STRING *config, EFI_STRING *progress) {
  if (progress == nullptr || config == nullptr) return EFI_INVALID_PARAMETER;
  *config = nullptr;
  *progress = const_cast<CHAR16 *>(request);
  if (request == nullptr || block == nullptr) return EFI_INVALID_PARAMETER;
  std::u16string out;
  size_t at = 0;
  EFI_STATUS status = cfg::RequestToConfig(request, block, block_size, &out, &at);
  *progress = const_cast<CHAR16 *>(request) + at;
  if (EFI_ERROR(status)) return status;
  *config = PoolString(bs_, out);
  return *config == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
}

EFI_STATUS HiiConfigRouting::ConfigToBlock(const CHAR16 *response, UINT8 *block, UINTN *block_size, EFI_STRING *progress) {
  if (progress == nullptr || block_size == nullptr) return EFI_INVALID_PARAMETER;
  *progress = const_cast<CHAR16 *>(response);
  if (response == nullptr || (block == nullptr && *block_size != 0)) return EFI_INVALID_PARAMETER;
  std::vector<cfg::Block> blocks;
  uint64_t needed = 0;
  size_t at = 0;
  // A caller may ask for the size it needs; a block wider than both its
  // block and a sane bound is refused.
  EFI_STATUS status = cfg::ParseResponse(response, std::max<uint64_t>(*block_size, cfg::kMaxResponseBlockBytes), &blocks, &needed, &at);
  *progress = const_cast<CHAR16 *>(response) + at;
  if (EFI_ERROR(status)) return status;
  // Nothing is written unless every block fits.
  if (needed > *block_size) {
    *block_size = needed;
    return EFI_BUFFER_TOO_SMALL;
  }
  for (const cfg::Block &b : blocks) cfg::WriteBlock(b, block + b.offset);
  *block_size = needed;
  return EFI_SUCCESS;
}

EFI_STATUS HiiConfigRouting::GetAltConfig(const CHAR16 *response, const EFI_GUID *guid, const CHAR16 *name, const EFI_DEVICE_PATH_PROTOCOL *path,
                                          const UINT16 *alt_id, EFI_STRING *alt_response) {
  if (response == nullptr || alt_response == nullptr) return EFI_INVALID_PARAMETER;
  *alt_response = nullptr;
  std::vector<uint8_t> path_bytes;
  if (path != nullptr) {
    path_bytes = CopyDevicePath(path);
    if (path_bytes.empty()) return EFI_INVALID_PARAMETER;
  }
  std::u16string_view all(response);
  for (size_t start : cfg::ConfigStarts(all)) {
    size_t end = cfg::ConfigEnd(all, start);
    std::u16string_view part = all.substr(start, end - start);
    cfg::Header h;
    size_t header_end;
    if (!cfg::ParseHeader(part, 0, &h, &header_end)) continue;
    if (guid != nullptr && !GuidEquals(h.guid, *guid)) continue;
    if (name != nullptr && h.name != name) continue;
    if (path != nullptr && h.path != path_bytes) continue;
    size_t body = header_end;
    std::optional<uint16_t> id = cfg::AltCfgAt(part, header_end, &body);
    if (alt_id == nullptr ? id.has_value() : (!id || *id != *alt_id)) continue;
    // The matched configuration as a <ConfigResp>: its header and its body.
    std::u16string out(part.substr(0, header_end));
    out += part.substr(body);
    *alt_response = PoolString(bs_, out);
    return *alt_response == nullptr ? EFI_OUT_OF_RESOURCES : EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

}  // namespace host
