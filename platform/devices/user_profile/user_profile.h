// The simulated board's user-profile module: the platform module behind the
// setup services' LaunchUserProfile. It owns the .CMO profile format, saves
// the board's settings from setup's working cache and loads them back, only
// after the whole file has been checked.
//
// A .CMO file (little-endian):
//   0   4  "CMO" and a NUL
//   4   4  header size: 24
//   8   4  platform id
//   12  2  CPU family
//   14  2  control version
//   16  4  record count (1 to kMaxProfileRecords)
//   20  4  file size (the header's and all records' bytes)
// then the records, each: a 2-byte name length in characters (1 to
// kMaxProfileNameChars), 2 reserved bytes (0), the variable's 16-byte vendor
// GUID, a 4-byte data size (1 to kMaxProfileDataSize), the name in UCS-2
// (no terminator) and the data. Nothing follows the last record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "interfaces/driver/setup_services.h"
#include "uefi/base.h"
#include "uefi/boot_services.h"

namespace host {

struct ProfileIdentity {
  uint32_t platform = 0x5A4F5256;  // the board's model
  uint16_t cpu_family = 0x19;
  uint16_t control_version = 1;
};

constexpr size_t kProfileHeaderSize = 24;
constexpr uint32_t kMaxProfileRecords = 64;
constexpr uint16_t kMaxProfileNameChars = 64;
constexpr uint32_t kMaxProfileDataSize = 64 * 1024;

// One variable of a profile.
struct ProfileRecord {
  std::u16string name;
  EFI_GUID guid{};
  std::vector<uint8_t> data;
};

// The results of the serializer's load.
enum ProfileCheck : int64_t {
  kProfileLoaded = 0,
  kProfileDamaged = -1,
  kProfileOtherPlatform = -2,
  kProfileOtherCpuFamily = -3,
  kProfileOtherControlVersion = -4,
};

// Reads a profile image: kProfileLoaded with the records when every byte of
// it checks out, otherwise the reason (Records then empty). Any input is
// taken without reading past Size.
int64_t ReadProfileImage(const uint8_t *Data, size_t Size, const ProfileIdentity &Identity, std::vector<ProfileRecord> *Records);
// The image of the records.
std::vector<uint8_t> MakeProfileImage(const ProfileIdentity &Identity, const std::vector<ProfileRecord> &Records);

// The module: it saves and loads the named variables of setup's working
// cache through the setup services of the system it was installed into.
class UserProfileModule {
 public:
  struct Variable {
    std::u16string name;
    EFI_GUID guid;
  };
  UserProfileModule(EFI_BOOT_SERVICES *BootServices, std::vector<Variable> Variables, ProfileIdentity Identity = {});
  ~UserProfileModule();
  // The serializer handed to LaunchUserProfile (one module at a time).
  SETUP_PROFILE_SERIALIZER Serializer() const;
  // Opens the profile page through the setup services.
  EFI_STATUS Launch();

  int64_t Save(uint64_t *Size, void **Buffer);
  int64_t Load(const uint8_t *Data, size_t Size);

 private:
  SETUP_SERVICES_PROTOCOL *Services();
  EFI_BOOT_SERVICES *bs_;
  std::vector<Variable> variables_;
  ProfileIdentity identity_;
  std::vector<uint8_t> saved_;
};

}  // namespace host
