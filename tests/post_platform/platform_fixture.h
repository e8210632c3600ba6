// The driver started on the host machine with a board whose engine variable 0
// is the board's 444-byte "Setup", plus SecureBootSetup and a variable of the
// processor-snapshot vendor, and the board's platform-code stand-ins.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/engine_globals.h"
#include "engine/store/variable_cache.h"
#include "platform/devices/platform_protocols/platform_hooks.h"
#include "platform/storage/drive.h"
#include "post/boot/platform_hooks.h"
#include "post/setup_services.h"
#include "tests/engine_entry/entry_fixture.h"
#include "uefi/runtime_services.h"

namespace platform_test {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kNvBsRt = 7;
constexpr uint32_t kSecureBootIndex = 8;
constexpr uint32_t kSnapshotIndex = 9;

inline setupdata::SetupDataDesc PlatformBoard() {
  setupdata::SetupDataDesc spec = entry_test::Board();
  spec.Variable(0).VendorGuid = BOARD_SETUP_GUID;
  spec.Variable(0).Size = BOARD_SETUP_SIZE;
  spec.Variable(0).Flags = VARIABLE_FLAG_EFI_VARSTORE;  // an NVRAM variable, as on the board
  spec.Variable(kSecureBootIndex).VendorGuid = SECURE_BOOT_SETUP_GUID;
  spec.Variable(kSecureBootIndex).Name = u"SecureBootSetup";
  spec.Variable(kSecureBootIndex).Size = 1;
  spec.Variable(kSecureBootIndex).Flags = VARIABLE_FLAG_EFI_VARSTORE;
  spec.Variable(kSnapshotIndex).VendorGuid = CPU_SNAPSHOT_VENDOR_GUID;
  spec.Variable(kSnapshotIndex).Name = u"CpuTuning";
  spec.Variable(kSnapshotIndex).Size = 4;
  spec.Variable(kSnapshotIndex).Flags = VARIABLE_FLAG_EFI_VARSTORE;
  return spec;
}

class PlatformTest : public entry_test::EntryTest {
 public:
  using entry_test::EntryTest::db;
  using entry_test::EntryTest::machine;
  void SetUp() override {
    host::PlatformProtocolLog().clear();
    Build();
    Plant(u"PlatformLang", EFI_GLOBAL_VARIABLE, {'e', 'n', '-', 'U', 'S', 0});
  }
  void TearDown() override {
    host::PlatformProtocolLog().clear();
    drives.clear();
  }

  // Starts the driver and builds the working cache, as a stay in setup does.
  void StartBoard() {
    ASSERT_EQ(Start(Image(PlatformBoard())), EFI_SUCCESS);
    if (gVariableCache == nullptr) {
      ASSERT_EQ(BuildVariableCache(&gVariableCache, nullptr), EFI_SUCCESS);
    }
  }

  host::VariableStore &store() { return machine->runtime()->Variables(); }
  host::SimulatedHardware &hw() { return *machine->hardware(); }
  EFI_BOOT_SERVICES *bs() { return machine->BootServices(); }
  void Plant(std::u16string_view name, const EFI_GUID &guid, Bytes data) { store().SetRaw(name, guid, kNvBsRt, std::move(data)); }
  std::optional<Bytes> Read(std::u16string_view name, const EFI_GUID &guid) { return store().Data(name, guid); }

  // A "Setup" of `size` bytes with the given bytes set.
  static Bytes SetupBytes(std::initializer_list<std::pair<size_t, uint8_t>> set, size_t size = BOARD_SETUP_SIZE) {
    Bytes b(size, 0);
    for (auto [at, v] : set) {
      if (at < size) b[at] = v;
    }
    return b;
  }
  // Puts "Setup" into the working cache as a stay in setup holds it.
  void CacheSetup(Bytes bytes) {
    ASSERT_EQ(AccessCacheSlot(CACHE_SLOT_WRITE, gVariableCache, 0, 0, bytes.size(), bytes.data()), EFI_SUCCESS);
  }
  Bytes CachedSetup() {
    const VARIABLE_CACHE_ENTRY &e = gVariableCache[0];
    const uint8_t *p = static_cast<const uint8_t *>(e.Buffer);
    return p == nullptr ? Bytes{} : Bytes(p, p + e.Size);
  }

  host::Drive &FixedDisk() {
    std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) /
                                ("platform_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    host::DriveOptions o;
    o.partitions = {host::PartitionSpec{2048, dir}};
    drives.push_back(std::make_unique<host::Drive>(machine->platform(), std::move(o)));
    return *drives.back();
  }

  std::vector<std::unique_ptr<host::Drive>> drives;
};

}  // namespace platform_test
