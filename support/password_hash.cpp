#include "support/password_hash.h"

#include <mbedtls/md.h>
#include <mbedtls/pkcs5.h>
#include <mbedtls/sha256.h>

#include "support/base_lib.h"
#include "support/pool.h"
#include "support/debug_trace.h"
#include "support/hardware.h"

namespace {

// The length of the text in characters, up to its first zero.
UINTN TextLength(const CHAR16 *Text, UINTN MaxChars) {
  UINTN n = 0;
  if (Text == nullptr) return 0;
  while (n < MaxChars && n < PASSWORD_MAX_CHARS && Text[n] != 0) ++n;
  return n;
}

// PBKDF2 over the text's UCS-2 bytes (little-endian, as stored).
BOOLEAN DeriveKey(const CHAR16 *Text, UINTN Length, const UINT8 *Salt, UINT8 Key[PASSWORD_HASH_KEY_SIZE]) {
  UINT8 bytes[PASSWORD_FIELD_SIZE];
  for (UINTN i = 0; i < Length; ++i) WriteU16(bytes + 2 * i, Text[i]);
  const mbedtls_md_info_t *info = mbedtls_md_info_from_type(MBEDTLS_MD_SHA256);
  mbedtls_md_context_t md;
  mbedtls_md_init(&md);
  int rc = info == nullptr ? -1 : mbedtls_md_setup(&md, info, 1);
  if (rc == 0)
    rc = mbedtls_pkcs5_pbkdf2_hmac(&md, bytes, 2 * Length, Salt, PASSWORD_HASH_SALT_SIZE, PASSWORD_HASH_ITERATIONS,
                                   PASSWORD_HASH_KEY_SIZE, Key);
  mbedtls_md_free(&md);
  SecureZero(bytes, sizeof(bytes));
  if (rc != 0) {
    SecureZero(Key, PASSWORD_HASH_KEY_SIZE);
    TraceFailure("PBKDF2 of a password", EFI_DEVICE_ERROR);
    return FALSE;
  }
  return TRUE;
}

UINT64 gFallbackCounter = 0;
UINT8 gFallbackState[32];

}  // namespace

VOID SecureZero(VOID *Buffer, UINTN Size) {
  volatile UINT8 *p = static_cast<volatile UINT8 *>(Buffer);
  for (UINTN i = 0; i < Size; ++i) p[i] = 0;
}

BOOLEAN ConstantTimeEqual(const VOID *A, const VOID *B, UINTN Size) {
  const volatile UINT8 *a = static_cast<const volatile UINT8 *>(A);
  const volatile UINT8 *b = static_cast<const volatile UINT8 *>(B);
  UINT8 diff = 0;
  for (UINTN i = 0; i < Size; ++i) diff = static_cast<UINT8>(diff | (a[i] ^ b[i]));
  return diff == 0 ? TRUE : FALSE;
}

BOOLEAN IsPasswordFieldEmpty(const VOID *Field, UINTN Size) {
  const UINT8 *p = static_cast<const UINT8 *>(Field);
  for (UINTN i = 0; i < Size; ++i)
    if (p[i] != 0) return FALSE;
  return TRUE;
}

BOOLEAN IsHashedPasswordField(const VOID *Field, UINTN Size) {
  const UINT8 *p = static_cast<const UINT8 *>(Field);
  return Field != nullptr && Size == PASSWORD_FIELD_SIZE && p[0] == PASSWORD_HASH_MARKER[0] && p[1] == PASSWORD_HASH_MARKER[1] ? TRUE
                                                                                                                               : FALSE;
}

VOID FillPasswordSalt(UINT8 *Salt, UINTN Size) {
  UINTN at = 0;
  while (at < Size) {
    UINT64 value = 0;
    if (!ReadRandomNumber(&value)) break;
    for (UINTN i = 0; i < 8 && at < Size; ++i) Salt[at++] = static_cast<UINT8>(value >> (8 * i));
  }
  // Without the instruction: SHA-256 chained over the time-stamp counter and
  // a count of calls, which keeps salts of one boot and of boots apart.
  while (at < Size) {
    UINT8 input[48];
    __builtin_memcpy(input, gFallbackState, sizeof(gFallbackState));
    WriteU64(input + 32, ReadTimeStampCounter());
    WriteU64(input + 40, ++gFallbackCounter);
    if (mbedtls_sha256_ret(input, sizeof(input), gFallbackState, 0) != 0) WriteU64(gFallbackState, ReadU64(input + 32) ^ gFallbackCounter);
    for (UINTN i = 0; i < 16 && at < Size; ++i) Salt[at++] = gFallbackState[i];
    SecureZero(input, sizeof(input));
  }
}

EFI_STATUS HashPasswordFieldWithSalt(const CHAR16 *Text, UINTN MaxChars, const UINT8 *Salt, UINT8 Field[PASSWORD_FIELD_SIZE]) {
  SecureZero(Field, PASSWORD_FIELD_SIZE);
  UINTN length = TextLength(Text, MaxChars);
  if (length == 0 || Salt == nullptr) return EFI_INVALID_PARAMETER;
  UINT8 key[PASSWORD_HASH_KEY_SIZE];
  if (!DeriveKey(Text, length, Salt, key)) return EFI_DEVICE_ERROR;
  Field[0] = PASSWORD_HASH_MARKER[0];
  Field[1] = PASSWORD_HASH_MARKER[1];
  CopyBytes(Field + PASSWORD_HASH_SALT_OFFSET, Salt, PASSWORD_HASH_SALT_SIZE);
  CopyBytes(Field + PASSWORD_HASH_KEY_OFFSET, key, PASSWORD_HASH_KEY_SIZE);
  SecureZero(key, sizeof(key));
  return EFI_SUCCESS;
}

EFI_STATUS HashPasswordField(const CHAR16 *Text, UINTN MaxChars, UINT8 Field[PASSWORD_FIELD_SIZE]) {
  UINT8 salt[PASSWORD_HASH_SALT_SIZE];
  FillPasswordSalt(salt, sizeof(salt));
  EFI_STATUS status = HashPasswordFieldWithSalt(Text, MaxChars, salt, Field);
  SecureZero(salt, sizeof(salt));
  return status;
}

BOOLEAN VerifyHashedPasswordField(const VOID *Field, UINTN FieldSize, const CHAR16 *Text, UINTN MaxChars) {
  if (!IsHashedPasswordField(Field, FieldSize)) return FALSE;
  UINTN length = TextLength(Text, MaxChars);
  if (length == 0) return FALSE;
  const UINT8 *stored = static_cast<const UINT8 *>(Field);
  UINT8 key[PASSWORD_HASH_KEY_SIZE];
  if (!DeriveKey(Text, length, stored + PASSWORD_HASH_SALT_OFFSET, key)) return FALSE;
  BOOLEAN same = ConstantTimeEqual(key, stored + PASSWORD_HASH_KEY_OFFSET, PASSWORD_HASH_KEY_SIZE);
  SecureZero(key, sizeof(key));
  return same;
}

VOID SecureFreePool(VOID **Buffer, UINTN Size) {
  if (Buffer == nullptr || *Buffer == nullptr) return;
  SecureZero(*Buffer, Size);
  // Nothing is left to do when the pool refuses the buffer.
  (VOID)FreeAndClear(Buffer);
}
