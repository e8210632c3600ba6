// Stand-ins for the board's platform code that the post manager's platform
// handlers call: the post poll, the calls before setup and around a UEFI
// boot with the vendor boot manager's record, the copy into the legacy
// region (host memory standing for 0xE0000-0xFFFFF), the TPM state record,
// the pending-reset record, and the ACPI and SMBIOS configuration tables.
// Calls go into the shared log of platform/devices/platform_protocols
// ("platform.poll", "platform.before_setup", "platform.boot_manager",
// "platform.boot_manager_allowed", "platform.before_efi_boot",
// "platform.after_efi_boot", "legacy.copy").
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/board/platform_hooks.h"
#include "platform/devices/platform_protocols/platform_protocols.h"
#include "uefi/boot_services.h"

namespace host {

class PlatformPostPoll {
 public:
  PlatformPostPoll();
  ~PlatformPostPoll();
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs);
  EFI_STATUS status = EFI_SUCCESS;
  std::vector<UINTN> arguments;

 private:
  static EFI_STATUS EFIAPI Poll(PLATFORM_POST_POLL_PROTOCOL *This, UINTN Argument);
  PLATFORM_POST_POLL_PROTOCOL proto_{};
  EFI_HANDLE handle_ = nullptr;
};

class PlatformSetupHooks {
 public:
  PlatformSetupHooks();
  ~PlatformSetupHooks();
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs);
  EFI_STATUS before_setup_status = EFI_SUCCESS;
  // The vendor boot manager's record as member 3 fills it.
  uint8_t boot_manager_enable = 0;
  std::vector<char16_t> boot_manager_directory;  // copied into the field, cut at its end
  bool boot_manager_allowed = true;

 private:
  static EFI_STATUS EFIAPI BeforeSetup();
  static EFI_STATUS EFIAPI Reserved();
  static BOOLEAN EFIAPI Allowed();
  static EFI_STATUS EFIAPI GetBootManager(VENDOR_BOOT_MANAGER_RECORD *Record);
  PLATFORM_SETUP_HOOKS_PROTOCOL proto_{};
  EFI_HANDLE handle_ = nullptr;
};

class PlatformEfiBoot {
 public:
  PlatformEfiBoot();
  ~PlatformEfiBoot();
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs);

 private:
  static EFI_STATUS EFIAPI Before();
  static EFI_STATUS EFIAPI After();
  PLATFORM_EFI_BOOT_PROTOCOL proto_{};
  EFI_HANDLE handle_ = nullptr;
};

struct LegacyRegionCopy {
  uint32_t address;  // in the legacy region's address space
  std::vector<uint8_t> bytes;  // what was copied
};

// The legacy region 0xE0000-0xFFFFF: copies go upwards from its start, each
// at the next address of its alignment; the memory handed out is the
// region's own, so what the driver later writes there shows in Bytes().
class LegacyRegion {
 public:
  static constexpr uint32_t kBase = 0xE0000;
  static constexpr uint32_t kSize = 0x20000;
  LegacyRegion();
  ~LegacyRegion();
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs);
  const std::vector<LegacyRegionCopy> &Copies() const { return copies_; }
  // The region's bytes at a region address.
  std::vector<uint8_t> Bytes(uint32_t address, size_t size) const;
  uint32_t AddressOf(const void *host) const;

 private:
  static EFI_STATUS EFIAPI Copy(const VOID *Source, UINTN Alignment, UINTN Size, VOID **Address);
  LEGACY_REGION_COPY_PROTOCOL proto_{};
  EFI_HANDLE handle_ = nullptr;
  std::vector<uint8_t> memory_;
  uint32_t next_ = 0;
  std::vector<LegacyRegionCopy> copies_;
};

// A record installed as a protocol interface under its GUID.
class PlatformRecord {
 public:
  PlatformRecord(const EFI_GUID &guid, std::vector<uint8_t> bytes) : guid_(guid), bytes_(std::move(bytes)) {}
  ~PlatformRecord();
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs);
  std::vector<uint8_t> &bytes() { return bytes_; }

 private:
  EFI_GUID guid_;
  std::vector<uint8_t> bytes_;
  EFI_BOOT_SERVICES *bs_ = nullptr;
  EFI_HANDLE handle_ = nullptr;
};

// The firmware's ACPI RSDP (revision 0: 20 bytes under the ACPI 1.0 GUID;
// revision 2: 36 bytes under the ACPI 2.0 GUID) and SMBIOS entry point
// (31 bytes), installed as configuration tables. A revision-2 RSDP's length
// field may say other than 36 (the table stays 36 bytes).
class BootTables {
 public:
  ~BootTables();
  EFI_STATUS InstallRsdp(EFI_BOOT_SERVICES *bs, uint8_t revision, uint32_t length = 36);
  EFI_STATUS InstallSmbios(EFI_BOOT_SERVICES *bs);
  const std::vector<uint8_t> &Rsdp() const { return rsdp_; }
  const std::vector<uint8_t> &Smbios() const { return smbios_; }

 private:
  EFI_BOOT_SERVICES *bs_ = nullptr;
  EFI_GUID rsdp_guid_{};
  std::vector<uint8_t> rsdp_;
  std::vector<uint8_t> smbios_;
};

}  // namespace host
