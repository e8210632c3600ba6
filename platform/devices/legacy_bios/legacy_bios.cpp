#include "platform/devices/legacy_bios/legacy_bios.h"

#include <cstddef>
#include <cstring>

#include "platform/devices/platform_protocols/platform_protocols.h"
#include "platform/devices/register_map.h"

namespace host {
namespace {

using Bound = BoundProtocol<EFI_LEGACY_BIOS_PROTOCOL, LegacyBios>;

EFI_STATUS EFIAPI GetBbsInfoFn(EFI_LEGACY_BIOS_PROTOCOL *This, UINT16 *hdd_count, HDD_INFO **hdd_info, UINT16 *bbs_count,
                               BBS_TABLE **bbs_table) {
  return Bound::From(This).GetBbsInfo(hdd_count, hdd_info, bbs_count, bbs_table);
}

EFI_STATUS EFIAPI LegacyBootFn(EFI_LEGACY_BIOS_PROTOCOL *This, EFI_DEVICE_PATH_PROTOCOL *path, UINT32 size, VOID *options) {
  return Bound::From(This).LegacyBoot(path, size, options);
}

}  // namespace

LegacyBios::LegacyBios(SimulatedHardware *hardware) : hardware_(hardware) {
  bound_.owner = this;
  bound_.proto.GetBbsInfo = GetBbsInfoFn;
  bound_.proto.LegacyBoot = LegacyBootFn;
}

EFI_STATUS LegacyBios::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  if (bs == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  if (install_.Installed()) return EFI_ALREADY_STARTED;
  return install_.Install(bs, handle, {{&EFI_LEGACY_BIOS_PROTOCOL_GUID, &bound_.proto}});
}

EFI_STATUS LegacyBios::Install(EFI_BOOT_SERVICES *bs) { return Install(bs, &own_handle_); }

void LegacyBios::SetBbsTable(const std::vector<BbsEntrySpec> &entries) {
  table_.assign(entries.size(), BBS_TABLE{});
  uint16_t offset = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    const BbsEntrySpec &spec = entries[i];
    BBS_TABLE &e = table_[i];
    e.BootPriority = spec.priority;
    e.Bus = spec.bus;
    e.Device = spec.device;
    e.Function = spec.function;
    e.DeviceType = spec.device_type;
    e.AssignedDriveNumber = spec.drive_number;
    uint64_t handle = reinterpret_cast<uintptr_t>(spec.controller);
    e.IBV1 = static_cast<uint32_t>(handle);
    e.IBV2 = static_cast<uint32_t>(handle >> 32);
    if (!spec.description.empty() && hardware_ != nullptr) {
      e.DescStringSegment = kDescriptionSegment;
      e.DescStringOffset = offset;
      uint64_t at = (uint64_t(kDescriptionSegment) << 4) + offset;
      for (size_t c = 0; c <= spec.description.size(); ++c)
        hardware_->SetMmio(at + c, c < spec.description.size() ? static_cast<uint8_t>(spec.description[c]) : 0, 1);
      offset = static_cast<uint16_t>(offset + spec.description.size() + 1);
    }
  }
}

std::vector<uint16_t> LegacyBios::Priorities() const {
  std::vector<uint16_t> out;
  for (const BBS_TABLE &e : table_) {
    const uint16_t priority = e.BootPriority;  // a packed field, copied before use
    out.push_back(priority);
  }
  return out;
}

EFI_STATUS LegacyBios::GetBbsInfo(UINT16 *hdd_count, HDD_INFO **hdd_info, UINT16 *bbs_count, BBS_TABLE **bbs_table) {
  ++info_calls_;
  PlatformProtocolLog().push_back("legacy.bbsinfo");
  if (hdd_count == nullptr || hdd_info == nullptr || bbs_count == nullptr || bbs_table == nullptr) return EFI_INVALID_PARAMETER;
  *hdd_count = static_cast<UINT16>(hdd_.size());
  *hdd_info = hdd_.empty() ? nullptr : hdd_.data();
  *bbs_count = static_cast<UINT16>(table_.size());
  *bbs_table = table_.empty() ? nullptr : table_.data();
  return EFI_SUCCESS;
}

EFI_STATUS LegacyBios::LegacyBoot(EFI_DEVICE_PATH_PROTOCOL *path, UINT32 options_size, VOID *options) {
  LegacyBootCall call;
  if (path != nullptr) {
    // The BBS node and the end node after it.
    const uint8_t *bytes = reinterpret_cast<const uint8_t *>(path);
    size_t at = 0;
    for (int guard = 0; guard < 64; ++guard) {
      uint16_t length = static_cast<uint16_t>(bytes[at + 2] | (bytes[at + 3] << 8));
      if (length < 4) break;
      bool end = bytes[at] == END_DEVICE_PATH_TYPE && bytes[at + 1] == END_ENTIRE_DEVICE_PATH_SUBTYPE;
      at += length;
      if (end) break;
    }
    call.device_path.assign(bytes, bytes + at);
  }
  call.load_options_size = options_size;
  call.priorities = Priorities();
  boots.push_back(call);
  PlatformProtocolLog().push_back("legacy.boot");
  if (boot_hook_) boot_hook_(boots.back());
  return boot_status;
}

void SetIdentifyModel(HDD_INFO &channel, int drive, const std::string &model, uint16_t word76) {
  // HDD_INFO is packed: its words are written through their bytes.
  uint8_t *block = reinterpret_cast<uint8_t *>(&channel) + offsetof(HDD_INFO, IdentifyDrive) + drive * 512;
  auto put = [block](int w, uint16_t value) {
    block[2 * w] = static_cast<uint8_t>(value);
    block[2 * w + 1] = static_cast<uint8_t>(value >> 8);
  };
  for (int w = 27; w <= 46; ++w) {
    size_t i = 2 * static_cast<size_t>(w - 27);
    uint8_t high = i < model.size() ? static_cast<uint8_t>(model[i]) : ' ';
    uint8_t low = i + 1 < model.size() ? static_cast<uint8_t>(model[i + 1]) : ' ';
    put(w, static_cast<uint16_t>(high << 8 | low));
  }
  put(76, word76);
}

}  // namespace host
