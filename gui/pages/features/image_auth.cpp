#include "gui/pages/features/image_auth.h"

#include <mbedtls/md.h>
#include <mbedtls/rsa.h>
#include <mbedtls/sha256.h>

#include "gui/pages/features/image_search.h"
#include "support/base_lib.h"
#include "support/pool.h"
#include "support/debug_trace.h"
#include "uefi/image_authentication.h"

namespace {

BOOLEAN TrustedKey(const UINT8 *Modulus) {
  UINT8 digest[32];
  if (mbedtls_sha256_ret(Modulus, FW_AUTH_RSA2048_BYTES, digest, 0) != 0) return FALSE;
  for (UINTN i = 0; i < TrustedUpdateKeyCount; ++i)
    if (MemCompare(digest, TrustedUpdateKeyDigests[i], sizeof(digest)) == 0) return TRUE;
  return FALSE;
}

BOOLEAN SignatureHolds(const UINT8 *Record, const UINT8 *Payload, UINTN PayloadSize) {
  UINT8 hash[32];
  mbedtls_sha256_context sha;
  mbedtls_sha256_init(&sha);
  int rc = mbedtls_sha256_starts_ret(&sha, 0);
  if (rc == 0) rc = mbedtls_sha256_update_ret(&sha, Payload, PayloadSize);
  if (rc == 0) rc = mbedtls_sha256_update_ret(&sha, Record + FW_AUTH_MONOTONIC_COUNT_OFFSET, sizeof(UINT64));
  if (rc == 0) rc = mbedtls_sha256_finish_ret(&sha, hash);
  mbedtls_sha256_free(&sha);
  if (rc != 0) return FALSE;
  static const UINT8 exponent[3] = {0x01, 0x00, 0x01};
  mbedtls_rsa_context rsa;
  mbedtls_rsa_init(&rsa, MBEDTLS_RSA_PKCS_V15, 0);
  rc = mbedtls_rsa_import_raw(&rsa, Record + FW_AUTH_PUBLIC_KEY_OFFSET, FW_AUTH_RSA2048_BYTES, nullptr, 0, nullptr, 0, nullptr, 0, exponent,
                              sizeof(exponent));
  if (rc == 0) rc = mbedtls_rsa_complete(&rsa);
  if (rc == 0 && mbedtls_rsa_get_len(&rsa) != FW_AUTH_RSA2048_BYTES) rc = -1;
  if (rc == 0)
    rc = mbedtls_rsa_pkcs1_verify(&rsa, nullptr, nullptr, MBEDTLS_RSA_PUBLIC, MBEDTLS_MD_SHA256, sizeof(hash), hash,
                                  Record + FW_AUTH_SIGNATURE_OFFSET);
  mbedtls_rsa_free(&rsa);
  return rc == 0 ? TRUE : FALSE;
}

}  // namespace

EFI_STATUS AuthenticateFirmwareImage(const VOID *Data, UINTN Size, const VOID **Payload, UINTN *PayloadSize) {
  if (Data == nullptr || Payload == nullptr || PayloadSize == nullptr) return EFI_INVALID_PARAMETER;
  const auto *record = static_cast<const UINT8 *>(Data);
  // The record is whole, of the one certificate form accepted, and its
  // stated length is exactly that form's; a payload follows it.
  if (Size <= FW_AUTH_HEADER_BYTES || ReadU32(record + FW_AUTH_CERT_LENGTH_OFFSET) != FW_AUTH_RSA2048_SHA256_CERT_LENGTH ||
      ReadU16(record + FW_AUTH_CERT_REVISION_OFFSET) != WIN_CERT_REVISION_2_0 ||
      ReadU16(record + FW_AUTH_CERT_TYPE_OFFSET) != WIN_CERT_TYPE_EFI_GUID ||
      !SameGuid(record + FW_AUTH_CERT_GUID_OFFSET, &EFI_CERT_TYPE_RSA2048_SHA256_GUID) ||
      !SameGuid(record + FW_AUTH_HASH_TYPE_OFFSET, &EFI_HASH_ALGORITHM_SHA256_GUID)) {
    TraceFailure("firmware image: no authentication record", EFI_SECURITY_VIOLATION);
    return EFI_SECURITY_VIOLATION;
  }
  if (!TrustedKey(record + FW_AUTH_PUBLIC_KEY_OFFSET)) {
    TraceFailure("firmware image: key not trusted", EFI_SECURITY_VIOLATION);
    return EFI_SECURITY_VIOLATION;
  }
  const UINT8 *payload = record + FW_AUTH_HEADER_BYTES;
  UINTN payloadSize = Size - FW_AUTH_HEADER_BYTES;
  if (!SignatureHolds(record, payload, payloadSize)) {
    TraceFailure("firmware image: signature", EFI_SECURITY_VIOLATION);
    return EFI_SECURITY_VIOLATION;
  }
  *Payload = payload;
  *PayloadSize = payloadSize;
  return EFI_SUCCESS;
}

EFI_STATUS FindAuthenticatedFlashDriver(const VOID *Data, UINTN Size, const VOID **Image, UINTN *ImageSize, const VOID **Driver,
                                        UINTN *DriverSize) {
  if (Image == nullptr || ImageSize == nullptr || Driver == nullptr || DriverSize == nullptr) return EFI_INVALID_PARAMETER;
  const VOID *payload = nullptr;
  UINTN payloadSize = 0;
  EFI_STATUS status = AuthenticateFirmwareImage(Data, Size, &payload, &payloadSize);
  if (EFI_ERROR(status)) return status;
  const VOID *image = nullptr;
  UINTN imageSize = 0;
  UnwrapUpdateCapsule(payload, payloadSize, &image, &imageSize);
  const VOID *section = nullptr;
  UINT32 sectionSize = 0;
  status = FindFileInImage(image, imageSize, &FLASH_DRIVER_FILE_GUID, SECTION_PE32, &section, &sectionSize);
  if (EFI_ERROR(status)) return status;
  // A PE32 section found is a plain one: its data follows a 4-byte header
  // (8 for a large section).
  UINT32 header = ReadU24(section) == 0xFFFFFF ? 8 : 4;
  if (sectionSize <= header) return EFI_NOT_FOUND;
  *Image = payload;
  *ImageSize = payloadSize;
  *Driver = static_cast<const UINT8 *>(section) + header;
  *DriverSize = sectionSize - header;
  return EFI_SUCCESS;
}
