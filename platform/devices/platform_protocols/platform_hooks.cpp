#include "platform/devices/platform_protocols/platform_hooks.h"

#include <cstring>
#include <stdexcept>

#include "uefi/system_table.h"

namespace host {
namespace {

PlatformPostPoll *gPoll = nullptr;
PlatformSetupHooks *gSetupHooks = nullptr;
PlatformEfiBoot *gEfiBoot = nullptr;
LegacyRegion *gRegion = nullptr;

template <typename T>
void Claim(T *&slot, T *self, const char *what) {
  if (slot != nullptr) throw std::logic_error(std::string("a second ") + what + " was made");
  slot = self;
}

void Log(const std::string &entry) { PlatformProtocolLog().push_back(entry); }

EFI_STATUS InstallOne(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle, const EFI_GUID &guid, void *interface) {
  EFI_GUID g = guid;
  return bs->InstallProtocolInterface(handle, &g, EFI_NATIVE_INTERFACE, interface);
}

uint8_t Checksum(const uint8_t *p, size_t n) {
  uint8_t sum = 0;
  for (size_t i = 0; i < n; ++i) sum = static_cast<uint8_t>(sum + p[i]);
  return static_cast<uint8_t>(0 - sum);
}

}  // namespace

PlatformPostPoll::PlatformPostPoll() {
  Claim(gPoll, this, "post poll protocol");
  proto_.Poll = Poll;
}
PlatformPostPoll::~PlatformPostPoll() { gPoll = nullptr; }
EFI_STATUS PlatformPostPoll::Install(EFI_BOOT_SERVICES *bs) { return InstallOne(bs, &handle_, PLATFORM_POST_POLL_PROTOCOL_GUID, &proto_); }
EFI_STATUS EFIAPI PlatformPostPoll::Poll(PLATFORM_POST_POLL_PROTOCOL *This, UINTN Argument) {
  Log("platform.poll");
  if (This != &gPoll->proto_) throw std::logic_error("the post poll was called with another interface");
  gPoll->arguments.push_back(Argument);
  return gPoll->status;
}

PlatformSetupHooks::PlatformSetupHooks() {
  Claim(gSetupHooks, this, "platform setup hooks protocol");
  proto_ = {BeforeSetup, Reserved, Allowed, GetBootManager};
}
PlatformSetupHooks::~PlatformSetupHooks() { gSetupHooks = nullptr; }
EFI_STATUS PlatformSetupHooks::Install(EFI_BOOT_SERVICES *bs) { return InstallOne(bs, &handle_, PLATFORM_SETUP_HOOKS_PROTOCOL_GUID, &proto_); }
EFI_STATUS EFIAPI PlatformSetupHooks::BeforeSetup() {
  Log("platform.before_setup");
  return gSetupHooks->before_setup_status;
}
EFI_STATUS EFIAPI PlatformSetupHooks::Reserved() {
  Log("platform.reserved");
  return EFI_SUCCESS;
}
BOOLEAN EFIAPI PlatformSetupHooks::Allowed() {
  Log("platform.boot_manager_allowed");
  return gSetupHooks->boot_manager_allowed ? TRUE : FALSE;
}
EFI_STATUS EFIAPI PlatformSetupHooks::GetBootManager(VENDOR_BOOT_MANAGER_RECORD *Record) {
  Log("platform.boot_manager");
  if (Record == nullptr) return EFI_INVALID_PARAMETER;
  std::memset(Record, 0, sizeof(*Record));
  Record->Enable = gSetupHooks->boot_manager_enable;
  const auto &dir = gSetupHooks->boot_manager_directory;
  for (size_t i = 0; i < dir.size() && i < VENDOR_BOOT_MANAGER_DIRECTORY_CHARS; ++i) Record->Directory[i] = dir[i];
  return EFI_SUCCESS;
}

PlatformEfiBoot::PlatformEfiBoot() {
  Claim(gEfiBoot, this, "platform UEFI boot protocol");
  proto_ = {Before, After};
}
PlatformEfiBoot::~PlatformEfiBoot() { gEfiBoot = nullptr; }
EFI_STATUS PlatformEfiBoot::Install(EFI_BOOT_SERVICES *bs) { return InstallOne(bs, &handle_, PLATFORM_EFI_BOOT_PROTOCOL_GUID, &proto_); }
EFI_STATUS EFIAPI PlatformEfiBoot::Before() {
  Log("platform.before_efi_boot");
  return EFI_SUCCESS;
}
EFI_STATUS EFIAPI PlatformEfiBoot::After() {
  Log("platform.after_efi_boot");
  return EFI_SUCCESS;
}

LegacyRegion::LegacyRegion() : memory_(kSize, 0) {
  Claim(gRegion, this, "legacy region");
  proto_.CopyToLegacyRegion = Copy;
}
LegacyRegion::~LegacyRegion() { gRegion = nullptr; }
EFI_STATUS LegacyRegion::Install(EFI_BOOT_SERVICES *bs) { return InstallOne(bs, &handle_, LEGACY_REGION_COPY_PROTOCOL_GUID, &proto_); }

std::vector<uint8_t> LegacyRegion::Bytes(uint32_t address, size_t size) const {
  if (address < kBase || address - kBase + size > kSize) throw std::out_of_range("outside the legacy region");
  return std::vector<uint8_t>(memory_.begin() + (address - kBase), memory_.begin() + (address - kBase + size));
}

uint32_t LegacyRegion::AddressOf(const void *host) const {
  const uint8_t *p = static_cast<const uint8_t *>(host);
  if (p < memory_.data() || p >= memory_.data() + memory_.size()) throw std::out_of_range("not in the legacy region");
  return kBase + static_cast<uint32_t>(p - memory_.data());
}

EFI_STATUS EFIAPI LegacyRegion::Copy(const VOID *Source, UINTN Alignment, UINTN Size, VOID **Address) {
  Log("legacy.copy");
  LegacyRegion &self = *gRegion;
  if (Source == nullptr || Address == nullptr || Size == 0) return EFI_INVALID_PARAMETER;
  const uint32_t align = Alignment == 0 ? 1 : static_cast<uint32_t>(Alignment);
  const uint32_t at = (self.next_ + align - 1) / align * align;
  if (at > kSize || Size > kSize - at) return EFI_OUT_OF_RESOURCES;
  std::memcpy(self.memory_.data() + at, Source, Size);
  self.next_ = at + static_cast<uint32_t>(Size);
  const uint8_t *src = static_cast<const uint8_t *>(Source);
  self.copies_.push_back({kBase + at, std::vector<uint8_t>(src, src + Size)});
  *Address = self.memory_.data() + at;
  return EFI_SUCCESS;
}

PlatformRecord::~PlatformRecord() {
  if (bs_ != nullptr && handle_ != nullptr) bs_->UninstallProtocolInterface(handle_, &guid_, bytes_.data());
}
EFI_STATUS PlatformRecord::Install(EFI_BOOT_SERVICES *bs) {
  bs_ = bs;
  return InstallOne(bs, &handle_, guid_, bytes_.data());
}

BootTables::~BootTables() {
  if (bs_ == nullptr) return;
  if (!rsdp_.empty()) bs_->InstallConfigurationTable(&rsdp_guid_, nullptr);
  if (!smbios_.empty()) bs_->InstallConfigurationTable(&SMBIOS_TABLE_GUID, nullptr);
}

EFI_STATUS BootTables::InstallRsdp(EFI_BOOT_SERVICES *bs, uint8_t revision, uint32_t length) {
  bs_ = bs;
  rsdp_.assign(revision >= 2 ? 36 : 20, 0);
  std::memcpy(rsdp_.data(), "RSD PTR ", 8);
  std::memcpy(rsdp_.data() + 9, "BOARD ", 6);
  rsdp_[15] = revision;
  const uint32_t rsdt = 0x7FFE0000;
  std::memcpy(rsdp_.data() + 16, &rsdt, 4);
  if (revision >= 2) {
    std::memcpy(rsdp_.data() + 20, &length, 4);
    const uint64_t xsdt = 0x7FFE0100;
    std::memcpy(rsdp_.data() + 24, &xsdt, 8);
  }
  rsdp_[8] = Checksum(rsdp_.data(), 20);
  if (revision >= 2) rsdp_[32] = Checksum(rsdp_.data(), 36);
  rsdp_guid_ = revision >= 2 ? EFI_ACPI_20_TABLE_GUID : ACPI_TABLE_GUID;
  return bs->InstallConfigurationTable(&rsdp_guid_, rsdp_.data());
}

EFI_STATUS BootTables::InstallSmbios(EFI_BOOT_SERVICES *bs) {
  bs_ = bs;
  smbios_.assign(31, 0);
  std::memcpy(smbios_.data(), "_SM_", 4);
  smbios_[5] = 31;
  smbios_[6] = 2;
  smbios_[7] = 8;
  std::memcpy(smbios_.data() + 16, "_DMI_", 5);
  smbios_[4] = Checksum(smbios_.data(), 31);
  return bs->InstallConfigurationTable(&SMBIOS_TABLE_GUID, smbios_.data());
}

}  // namespace host
