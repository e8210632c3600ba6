// host::LegacyBios: the compatibility module's Legacy BIOS protocol with a
// scripted BBS table and HDD_INFO array. Descriptions are ASCII texts that
// the host places in the simulated hardware's memory below 1 MiB, so the
// table's real-mode pointers lead to them as on a board. LegacyBoot records
// every call (the BBS device path's bytes) and answers a scripted status: a
// legacy boot that "returns" lets the caller try the next device.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/console/protocol_binding.h"
#include "uefi/protocols/legacy_bios.h"

namespace host {

class SimulatedHardware;

struct BbsEntrySpec {
  uint16_t priority = BBS_UNPRIORITIZED_ENTRY;
  uint32_t bus = 0, device = 0, function = 0;
  uint16_t device_type = BBS_TYPE_HARDDRIVE;
  // Empty: no description (a null real-mode pointer).
  std::string description;
  EFI_HANDLE controller = nullptr;  // IBV1/IBV2
  uint8_t drive_number = 0;
};

struct LegacyBootCall {
  std::vector<uint8_t> device_path;  // the BBS device path with its end node; empty for null
  UINT32 load_options_size = 0;
  std::vector<uint16_t> priorities;  // the BBS table's priorities at the call
};

class LegacyBios : public InstallableObject {
 public:
  // Real-mode segment of the description texts (physical 0xF0000 up).
  static constexpr uint16_t kDescriptionSegment = 0xF000;

  explicit LegacyBios(SimulatedHardware *hardware = nullptr);
  LegacyBios(const LegacyBios &) = delete;
  LegacyBios &operator=(const LegacyBios &) = delete;

  EFI_LEGACY_BIOS_PROTOCOL *Protocol() { return &bound_.proto; }
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);
  // On a new handle of its own.
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs);

  // Replaces the BBS table (descriptions are written to memory again).
  void SetBbsTable(const std::vector<BbsEntrySpec> &entries);
  // Replaces the HDD_INFO array.
  void SetHddInfo(const std::vector<HDD_INFO> &channels) { hdd_ = channels; }
  BBS_TABLE *Table() { return table_.data(); }
  size_t TableSize() const { return table_.size(); }
  std::vector<uint16_t> Priorities() const;

  // The answer of LegacyBoot (a return means the device did not boot and
  // the caller may try the next); a hook sees each call first.
  EFI_STATUS boot_status = EFI_SUCCESS;
  void SetBootHook(std::function<void(const LegacyBootCall &)> hook) { boot_hook_ = std::move(hook); }
  std::vector<LegacyBootCall> boots;
  size_t GetBbsInfoCalls() const { return info_calls_; }

  EFI_STATUS GetBbsInfo(UINT16 *hdd_count, HDD_INFO **hdd_info, UINT16 *bbs_count, BBS_TABLE **bbs_table);
  EFI_STATUS LegacyBoot(EFI_DEVICE_PATH_PROTOCOL *path, UINT32 options_size, VOID *options);

 private:
  BoundProtocol<EFI_LEGACY_BIOS_PROTOCOL, LegacyBios> bound_;
  SimulatedHardware *hardware_;
  std::vector<BBS_TABLE> table_;
  std::vector<HDD_INFO> hdd_;
  std::function<void(const LegacyBootCall &)> boot_hook_;
  EFI_HANDLE own_handle_ = nullptr;
  size_t info_calls_ = 0;
};

// The IDENTIFY block of a channel's drive (0 master, 1 slave): the model text
// (words 27-46, two characters a word, high byte first) and word 76 (SATA
// capabilities; 0xFFFF: none reported).
void SetIdentifyModel(HDD_INFO &channel, int drive, const std::string &model, uint16_t word76);

}  // namespace host
