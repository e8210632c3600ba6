#include "platform/devices/user_profile/user_profile.h"

#include <cstring>

#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "uefi/boot_services.h"

namespace host {

namespace {

uint16_t Get16(const uint8_t *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t *p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
void Put16(std::vector<uint8_t> &out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t> &out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
constexpr uint8_t kMagic[4] = {'C', 'M', 'O', 0};
constexpr size_t kRecordHeaderSize = 24;  // length, reserved, GUID, data size

UserProfileModule *gModule = nullptr;

INT64 EFIAPI ModuleSerializer(UINT64 Operation, UINT64 *Size, VOID **Buffer) {
  if (gModule == nullptr || Size == nullptr || Buffer == nullptr) return 1;
  if (Operation == 1) return gModule->Save(Size, Buffer);
  if (Operation != 0) return 1;
  if (*Buffer == nullptr) return kProfileDamaged;
  return gModule->Load(static_cast<const uint8_t *>(*Buffer), static_cast<size_t>(*Size));
}

}  // namespace

int64_t ReadProfileImage(const uint8_t *Data, size_t Size, const ProfileIdentity &Identity, std::vector<ProfileRecord> *Records) {
  if (Records != nullptr) Records->clear();
  if (Data == nullptr || Size < kProfileHeaderSize || std::memcmp(Data, kMagic, 4) != 0) return kProfileDamaged;
  if (Get32(Data + 4) != kProfileHeaderSize || Get32(Data + 20) != Size) return kProfileDamaged;
  const uint32_t count = Get32(Data + 16);
  if (count == 0 || count > kMaxProfileRecords) return kProfileDamaged;
  // Every record is checked before any is taken.
  std::vector<ProfileRecord> records;
  size_t at = kProfileHeaderSize;
  for (uint32_t r = 0; r < count; ++r) {
    if (Size - at < kRecordHeaderSize) return kProfileDamaged;
    const uint16_t chars = Get16(Data + at);
    const uint32_t bytes = Get32(Data + at + 20);
    if (chars == 0 || chars > kMaxProfileNameChars || Get16(Data + at + 2) != 0) return kProfileDamaged;
    if (bytes == 0 || bytes > kMaxProfileDataSize) return kProfileDamaged;
    const size_t body = size_t(chars) * 2 + bytes;
    if (Size - at - kRecordHeaderSize < body) return kProfileDamaged;
    ProfileRecord record;
    std::memcpy(&record.guid, Data + at + 4, sizeof record.guid);
    const uint8_t *name = Data + at + kRecordHeaderSize;
    for (uint16_t i = 0; i < chars; ++i) {
      const char16_t c = static_cast<char16_t>(Get16(name + 2 * i));
      if (c == 0) return kProfileDamaged;
      record.name.push_back(c);
    }
    record.data.assign(name + 2 * size_t(chars), name + 2 * size_t(chars) + bytes);
    records.push_back(std::move(record));
    at += kRecordHeaderSize + body;
  }
  if (at != Size) return kProfileDamaged;
  // A sound file of another board, processor or setup layout.
  if (Get32(Data + 8) != Identity.platform) return kProfileOtherPlatform;
  if (Get16(Data + 12) != Identity.cpu_family) return kProfileOtherCpuFamily;
  if (Get16(Data + 14) != Identity.control_version) return kProfileOtherControlVersion;
  if (Records != nullptr) *Records = std::move(records);
  return kProfileLoaded;
}

std::vector<uint8_t> MakeProfileImage(const ProfileIdentity &Identity, const std::vector<ProfileRecord> &Records) {
  std::vector<uint8_t> out(kMagic, kMagic + 4);
  Put32(out, kProfileHeaderSize);
  Put32(out, Identity.platform);
  Put16(out, Identity.cpu_family);
  Put16(out, Identity.control_version);
  Put32(out, static_cast<uint32_t>(Records.size()));
  Put32(out, 0);  // the size, below
  for (const ProfileRecord &r : Records) {
    Put16(out, static_cast<uint16_t>(r.name.size()));
    Put16(out, 0);
    const auto *guid = reinterpret_cast<const uint8_t *>(&r.guid);
    out.insert(out.end(), guid, guid + sizeof r.guid);
    Put32(out, static_cast<uint32_t>(r.data.size()));
    for (char16_t c : r.name) Put16(out, c);
    out.insert(out.end(), r.data.begin(), r.data.end());
  }
  const uint32_t size = static_cast<uint32_t>(out.size());
  for (int i = 0; i < 4; ++i) out[20 + i] = static_cast<uint8_t>(size >> (8 * i));
  return out;
}

UserProfileModule::UserProfileModule(EFI_BOOT_SERVICES *BootServices, std::vector<Variable> Variables, ProfileIdentity Identity)
    : bs_(BootServices), variables_(std::move(Variables)), identity_(Identity) {
  gModule = this;
}

UserProfileModule::~UserProfileModule() {
  if (gModule == this) gModule = nullptr;
}

SETUP_PROFILE_SERIALIZER UserProfileModule::Serializer() const { return ModuleSerializer; }

SETUP_SERVICES_PROTOCOL *UserProfileModule::Services() {
  SETUP_SERVICES_PROTOCOL *services = nullptr;
  EFI_GUID guid = SETUP_SERVICES_PROTOCOL_GUID;
  if (bs_ == nullptr || EFI_ERROR(bs_->LocateProtocol(&guid, nullptr, reinterpret_cast<VOID **>(&services)))) return nullptr;
  return services;
}

EFI_STATUS UserProfileModule::Launch() {
  SETUP_SERVICES_PROTOCOL *services = Services();
  return services == nullptr ? EFI_NOT_FOUND : services->LaunchUserProfile(ModuleSerializer);
}

int64_t UserProfileModule::Save(uint64_t *Size, void **Buffer) {
  *Size = 0;
  *Buffer = nullptr;
  SETUP_SERVICES_PROTOCOL *services = Services();
  if (services == nullptr) return 1;
  std::vector<ProfileRecord> records;
  for (const Variable &v : variables_) {
    VOID *data = nullptr;
    UINTN size = 0;
    if (EFI_ERROR(services->FindCachedVariable(reinterpret_cast<const CHAR16 *>(v.name.c_str()), &v.guid, &data, &size)) ||
        data == nullptr || size == 0 || size > kMaxProfileDataSize)
      continue;
    const auto *bytes = static_cast<const uint8_t *>(data);
    records.push_back({v.name, v.guid, std::vector<uint8_t>(bytes, bytes + size)});
  }
  if (records.empty()) return 1;
  saved_ = MakeProfileImage(identity_, records);
  *Size = saved_.size();
  *Buffer = saved_.data();
  return 0;
}

int64_t UserProfileModule::Load(const uint8_t *Data, size_t Size) {
  std::vector<ProfileRecord> records;
  const int64_t check = ReadProfileImage(Data, Size, identity_, &records);
  if (check != kProfileLoaded) return check;
  SETUP_SERVICES_PROTOCOL *services = Services();
  SETUP_VARIABLE_TABLES tables{};
  if (services == nullptr || EFI_ERROR(services->GetVariableTables(&tables)) || tables.Cache == nullptr || tables.Variables == nullptr)
    return 1;
  // Each record names a variable of this board with its size: the indices
  // first, so that a file with one unknown record changes nothing.
  std::vector<uint32_t> indices;
  for (const ProfileRecord &r : records) {
    bool known = false;
    for (const Variable &v : variables_) known = known || (v.name == r.name && std::memcmp(&v.guid, &r.guid, sizeof r.guid) == 0);
    VOID *data = nullptr;
    UINTN size = 0;
    if (!known || EFI_ERROR(services->FindCachedVariable(reinterpret_cast<const CHAR16 *>(r.name.c_str()), &r.guid, &data, &size)) ||
        size != r.data.size())
      return kProfileOtherControlVersion;
    uint32_t index = tables.Variables->Count;
    for (uint32_t i = 0; i < tables.Variables->Count; ++i)
      if (tables.Cache[i].Buffer == data) index = i;
    if (index == tables.Variables->Count) return 1;
    indices.push_back(index);
  }
  for (size_t i = 0; i < records.size(); ++i)
    if (EFI_ERROR(services->SetVariableByIndex(indices[i], records[i].data.data(), records[i].data.size()))) return 1;
  return kProfileLoaded;
}

}  // namespace host
