/*
 * Builds EFI signature lists in memory, appends them to the board's variables, and publishes a
 * SHA-256 service as a protocol. Certificates and digests both go through SignatureList, and Join
 * sets whole lists end to end to make one variable's value. The hash service takes no part in
 * building the variables; its context lives on the stack, so calls share no state.
 */
#include "sim/board/secure_boot_keys.h"

#include <mbedtls/sha256.h>

#include <cstring>

#include "interfaces/board/platform_hash.h"
#include "uefi/image_authentication.h"
#include "uefi/runtime_services.h"

extern const UINT8 gBoardCert_pkData[];
extern const UINT32 gBoardCert_pkSize;
extern const UINT8 gBoardCert_kekData[];
extern const UINT32 gBoardCert_kekSize;
extern const UINT8 gBoardCert_dbData[];
extern const UINT32 gBoardCert_dbSize;

namespace sim {

namespace {

// The owner of every signature the board ships.
constexpr EFI_GUID kBoardOwner = {0x2D6A1F80, 0x5C47, 0x4E19, {0x8B, 0x3A, 0x71, 0x0E, 0xC2, 0x95, 0x4F, 0x6D}};
constexpr uint32_t kKeyAttributes = 0x27;  // non-volatile, boot and runtime access, time-based authenticated writes
constexpr uint32_t kDefaultAttributes = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

// Appends the low byte first whatever the host's byte order: 28 becomes 1C 00 00 00.
void Put32(std::vector<uint8_t> &out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// One signature list of signatures of the same size.
std::vector<uint8_t> SignatureList(const EFI_GUID &type, const std::vector<std::vector<uint8_t>> &signatures) {
  // The first signature sets the entry size for the whole list, so the vector must not be empty
  // and its members must be equally long. A digest entry takes 16 + 32 = 48 bytes.
  const size_t each = 16 + signatures.front().size();
  std::vector<uint8_t> out(reinterpret_cast<const uint8_t *>(&type), reinterpret_cast<const uint8_t *>(&type) + 16);
  // The 28 header bytes are the type GUID (16) and three 32-bit fields. Two digests give 28 + 48 *
  // 2 = 124.
  Put32(out, uint32_t(28 + each * signatures.size()));
  Put32(out, 0);
  Put32(out, uint32_t(each));
  for (const auto &s : signatures) {
    out.insert(out.end(), reinterpret_cast<const uint8_t *>(&kBoardOwner), reinterpret_cast<const uint8_t *>(&kBoardOwner) + 16);
    out.insert(out.end(), s.begin(), s.end());
  }
  return out;
}

// Certificates differ in length, so each needs a list of its own.
std::vector<uint8_t> Certificate(const UINT8 *data, UINT32 size) {
  return SignatureList(EFI_CERT_X509_GUID, {std::vector<uint8_t>(data, data + size)});
}

std::vector<uint8_t> Digest(const char *text) {
  std::vector<uint8_t> out(32);
  mbedtls_sha256_ret(reinterpret_cast<const unsigned char *>(text), std::strlen(text), out.data(), 0);
  return out;
}

// Takes a copy of the first list, so the caller can still store it unjoined as the default
// variable.
std::vector<uint8_t> Join(std::vector<uint8_t> a, const std::vector<uint8_t> &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The pieces are hashed as one message: "ab" and "c" give the digest of "abc". The caller's digest
// buffer must hold 32 bytes.
EFI_STATUS EFIAPI Hash(const PLATFORM_HASH_PROTOCOL *, const EFI_GUID *algorithm, UINTN count, const UINT8 **data, const UINTN *length,
                       UINT8 *digest) {
  if (algorithm == nullptr || data == nullptr || length == nullptr || digest == nullptr) return EFI_INVALID_PARAMETER;
  if (std::memcmp(algorithm, &EFI_HASH_ALGORITHM_SHA256_GUID, sizeof(EFI_GUID)) != 0) return EFI_UNSUPPORTED;
  mbedtls_sha256_context ctx;
  mbedtls_sha256_init(&ctx);
  // The first failure skips the later steps, but the context is still freed.
  int rc = mbedtls_sha256_starts_ret(&ctx, 0);
  for (UINTN i = 0; rc == 0 && i < count; ++i) rc = mbedtls_sha256_update_ret(&ctx, data[i], length[i]);
  if (rc == 0) rc = mbedtls_sha256_finish_ret(&ctx, digest);
  mbedtls_sha256_free(&ctx);
  return rc == 0 ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

// The protocol database keeps a pointer to this interface, so it must outlive the installation.
PLATFORM_HASH_PROTOCOL gHash = {Hash};

}  // namespace

void AddSecureBootKeys(std::vector<host::Variable> &v) {
  const std::vector<uint8_t> pk = Certificate(gBoardCert_pkData, gBoardCert_pkSize);
  const std::vector<uint8_t> kek = Certificate(gBoardCert_kekData, gBoardCert_kekSize);
  const std::vector<uint8_t> db = Certificate(gBoardCert_dbData, gBoardCert_dbSize);
  const std::vector<uint8_t> images = SignatureList(EFI_CERT_SHA256_GUID, {Digest("Boot0001 loader"), Digest("Boot0002 loader")});
  const std::vector<uint8_t> revoked = SignatureList(EFI_CERT_SHA256_GUID, {Digest("a revoked loader")});
  v.push_back({u"PK", EFI_GLOBAL_VARIABLE, kKeyAttributes, pk});
  v.push_back({u"PKDefault", EFI_GLOBAL_VARIABLE, kDefaultAttributes, pk});
  v.push_back({u"KEK", EFI_GLOBAL_VARIABLE, kKeyAttributes, Join(kek, db)});
  v.push_back({u"KEKDefault", EFI_GLOBAL_VARIABLE, kDefaultAttributes, kek});
  v.push_back({u"db", EFI_IMAGE_SECURITY_DATABASE_GUID, kKeyAttributes, Join(db, images)});
  // The default variables stay under the global GUID even where db and dbx use the image security
  // GUID.
  v.push_back({u"dbDefault", EFI_GLOBAL_VARIABLE, kDefaultAttributes, db});
  v.push_back({u"dbx", EFI_IMAGE_SECURITY_DATABASE_GUID, kKeyAttributes, revoked});
  v.push_back({u"dbxDefault", EFI_GLOBAL_VARIABLE, kDefaultAttributes, revoked});
}

EFI_STATUS InstallBoardHash(EFI_BOOT_SERVICES *bs) {
  EFI_HANDLE handle = nullptr;
  EFI_GUID guid = PLATFORM_HASH_PROTOCOL_GUID;
  return bs->InstallProtocolInterface(&handle, &guid, EFI_NATIVE_INTERFACE, &gHash);
}

}  // namespace sim
