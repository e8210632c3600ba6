#include "platform/platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace host {
namespace {

Platform *g_platform = nullptr;

CHAR16 kFirmwareVendor[] = u"Host Platform";

// GetMemoryMap's descriptors are larger than EFI_MEMORY_DESCRIPTOR, as on real
// firmware, so that a caller that steps by sizeof instead of DescriptorSize
// reads garbage in tests too.
constexpr UINTN kDescriptorSize = 48;
static_assert(kDescriptorSize >= sizeof(EFI_MEMORY_DESCRIPTOR));

std::string Hex(uint64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}

}  // namespace

std::string RunReport::Text() const {
  std::string out;
  for (const auto &b : leaks)
    out += "leak: #" + std::to_string(b.serial) + " " + std::to_string(b.size) + " bytes of " + MemoryTypeName(b.type) +
           " at " + Hex(reinterpret_cast<uintptr_t>(b.address)) + "\n";
  for (const auto &b : page_leaks)
    out += "leak: #" + std::to_string(b.serial) + " " + std::to_string(b.pages) + " pages of " +
           MemoryTypeName(b.type) + " at " + Hex(b.address) + "\n";
  if (tpl != TPL_APPLICATION) out += "tpl: the run ended at TPL " + std::to_string(tpl) + "\n";
  for (const auto &f : faults) out += std::string("fault (") + FaultKindName(f.kind) + "): " + f.message + "\n";
  return out;
}

Platform::Platform()
    : pool_(faults_), events_(clock_, faults_), handles_(events_, pool_, faults_), images_(handles_, pool_, faults_) {
  if (g_platform != nullptr) throw std::logic_error("only one host::Platform may exist at a time");
  g_platform = this;
  FillBootServices(&bs_);
  st_.Hdr.Signature = EFI_SYSTEM_TABLE_SIGNATURE;
  st_.Hdr.Revision = EFI_2_70_SYSTEM_TABLE_REVISION;
  st_.Hdr.HeaderSize = sizeof(EFI_SYSTEM_TABLE);
  st_.FirmwareVendor = kFirmwareVendor;
  st_.FirmwareRevision = kFirmwareRevision;
  st_.BootServices = &bs_;
  images_.SetSystemTable(&st_);
  HostImage firmware;
  firmware.name = "firmware";
  firmware.driver = true;
  firmware_image_ = images_.Create(firmware, nullptr, nullptr);
  UpdateTableCrc();
}

Platform::~Platform() { g_platform = nullptr; }

Platform &Platform::Current() {
  if (g_platform == nullptr) {
    std::fprintf(stderr, "host platform: a boot service was called while no host::Platform exists\n");
    std::abort();
  }
  return *g_platform;
}

bool Platform::Exists() { return g_platform != nullptr; }

void Platform::UpdateTableCrc() {
  st_.NumberOfTableEntries = config_.size();
  st_.ConfigurationTable = config_.empty() ? nullptr : config_.data();
  st_.Hdr.CRC32 = 0;
  st_.Hdr.CRC32 = Crc32(&st_, st_.Hdr.HeaderSize);
}

void Platform::SetRuntimeServices(EFI_RUNTIME_SERVICES *rt) {
  st_.RuntimeServices = rt;
  UpdateTableCrc();
}

void Platform::SetConsoleIn(EFI_HANDLE handle, EFI_SIMPLE_TEXT_INPUT_PROTOCOL *in) {
  st_.ConsoleInHandle = handle;
  st_.ConIn = in;
  UpdateTableCrc();
}

void Platform::SetConsoleOut(EFI_HANDLE handle, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out) {
  st_.ConsoleOutHandle = handle;
  st_.ConOut = out;
  UpdateTableCrc();
}

void Platform::SetStdErr(EFI_HANDLE handle, EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *err) {
  st_.StandardErrorHandle = handle;
  st_.StdErr = err;
  UpdateTableCrc();
}

EFI_STATUS Platform::AddConfigurationTable(const EFI_GUID &guid, VOID *table) {
  auto it = std::find_if(config_.begin(), config_.end(),
                         [&](const EFI_CONFIGURATION_TABLE &e) { return GuidEquals(e.VendorGuid, guid); });
  if (table == nullptr) {
    if (it == config_.end()) return EFI_NOT_FOUND;
    config_.erase(it);
  } else if (it != config_.end()) {
    it->VendorTable = table;
  } else {
    config_.push_back({guid, table});
  }
  UpdateTableCrc();
  // Firmware signals the event group named by the table's GUID.
  events_.SignalGroup(guid);
  return EFI_SUCCESS;
}

VOID *Platform::ConfigurationTable(const EFI_GUID &guid) const {
  for (const auto &e : config_)
    if (GuidEquals(e.VendorGuid, guid)) return e.VendorTable;
  return nullptr;
}

EFI_STATUS Platform::StartDriver(EFI_IMAGE_ENTRY_POINT entry, const DriverOptions &options) {
  HostImage image;
  image.name = options.name;
  image.entry = entry;
  image.driver = true;
  image.package_list = options.package_list;
  driver_image_ = images_.Create(image, firmware_image_, options.file_path);
  return images_.Start(driver_image_, nullptr, nullptr);
}

RunReport Platform::EndRun(uint64_t since_mark) const {
  RunReport r;
  r.leaks = pool_.Live(since_mark);
  for (const auto &p : pool_.LivePages())
    if (p.serial > since_mark) r.page_leaks.push_back(p);
  r.tpl = events_.Current();
  r.faults = faults_.All();
  return r;
}

EFI_STATUS Platform::ConnectController(EFI_HANDLE controller, EFI_HANDLE *drivers, EFI_DEVICE_PATH_PROTOCOL *remaining,
                                       BOOLEAN recursive) {
  ControllerCall call{ControllerCall::Connect, controller, drivers ? drivers[0] : nullptr, nullptr, {}, recursive != 0};
  if (size_t n = DevicePathBytes(remaining)) {
    auto *p = reinterpret_cast<const uint8_t *>(remaining);
    call.remaining_path.assign(p, p + n);
  }
  controller_calls_.push_back(std::move(call));
  if (!handles_.IsHandle(controller)) return EFI_INVALID_PARAMETER;
  return controller_status_;
}

EFI_STATUS Platform::DisconnectController(EFI_HANDLE controller, EFI_HANDLE driver, EFI_HANDLE child) {
  controller_calls_.push_back({ControllerCall::Disconnect, controller, driver, child, {}, false});
  if (!handles_.IsHandle(controller)) return EFI_INVALID_PARAMETER;
  return controller_status_;
}

EFI_STATUS Platform::SetWatchdogTimer(UINTN timeout, UINT64 code, UINTN data_size, CHAR16 *data) {
  WatchdogCall call{timeout, code, {}};
  if (data != nullptr)
    for (UINTN i = 0; i < data_size / sizeof(CHAR16) && data[i] != 0; ++i) call.data.push_back(data[i]);
  watchdog_calls_.push_back(std::move(call));
  return EFI_SUCCESS;
}

EFI_STATUS Platform::GetMemoryMap(UINTN *size, EFI_MEMORY_DESCRIPTOR *map, UINTN *key, UINTN *descriptor_size,
                                  UINT32 *version) {
  if (size == nullptr) return EFI_INVALID_PARAMETER;
  // A small map of a machine with 2 GiB: low memory, the legacy hole, the
  // boot-services memory in use, free memory, runtime data, and the flash.
  uint64_t used_pages = EFI_SIZE_TO_PAGES(pool_.Total().current) + EFI_SIZE_TO_PAGES(pool_.Pages().current) + 256;
  struct Region {
    UINT32 type;
    uint64_t start, pages, attr;
  };
  constexpr uint64_t kWb = 0x8, kRuntime = 0x8000000000000000ull;
  const uint64_t top = 0x80000000ull, bs_start = 0x100000;
  uint64_t free_start = bs_start + used_pages * EFI_PAGE_SIZE;
  const Region regions[] = {
      {EfiConventionalMemory, 0, 0xA0, kWb},
      {EfiReservedMemoryType, 0xA0000, 0x60, 0x1},
      {EfiBootServicesData, bs_start, used_pages, kWb},
      {EfiConventionalMemory, free_start, (top - 0x200000 - free_start) / EFI_PAGE_SIZE, kWb},
      {EfiRuntimeServicesData, top - 0x200000, 0x200, kWb | kRuntime},
      {EfiMemoryMappedIO, 0xFF000000ull, 0x1000, 0x1 | kRuntime},
  };
  UINTN need = std::size(regions) * kDescriptorSize;
  if (descriptor_size) *descriptor_size = kDescriptorSize;
  if (version) *version = 1;
  if (*size < need) {
    *size = need;
    return EFI_BUFFER_TOO_SMALL;
  }
  if (map == nullptr || key == nullptr || descriptor_size == nullptr || version == nullptr) return EFI_INVALID_PARAMETER;
  auto *out = reinterpret_cast<uint8_t *>(map);
  std::fill(out, out + need, 0);
  for (size_t i = 0; i < std::size(regions); ++i) {
    EFI_MEMORY_DESCRIPTOR d{regions[i].type, regions[i].start, 0, regions[i].pages, regions[i].attr};
    std::copy_n(reinterpret_cast<const uint8_t *>(&d), sizeof d, out + i * kDescriptorSize);
  }
  *size = need;
  *key = pool_.MapKey();
  return EFI_SUCCESS;
}

EFI_STATUS Platform::ExitBootServices(EFI_HANDLE image, UINTN key) {
  if (!images_.IsImage(image) || key != pool_.MapKey()) return EFI_INVALID_PARAMETER;
  events_.SignalGroup(EFI_EVENT_GROUP_EXIT_BOOT_SERVICES);
  exited_boot_services_ = true;
  return EFI_SUCCESS;
}

}  // namespace host
