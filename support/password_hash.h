// The stored form of a setup password: a salted, iterated hash that fits the
// 40-byte field of a 20-character UCS-2 password.
//
// A field is all zero (no password) or
//   bytes 0-1   the format marker 0x50, 0xF1 (its second byte is never 0, so a
//               field of typed UCS-2 text never carries it)
//   bytes 2-17  a random salt
//   bytes 18-39 PBKDF2-HMAC-SHA256 of the password's UCS-2 bytes (up to its
//               first zero, at most 20 characters) with that salt, truncated
// The hash runs PASSWORD_HASH_ITERATIONS rounds; bench/password_hash.cpp
// measures what one check costs.
#pragma once

#include "uefi/base.h"

constexpr UINTN PASSWORD_FIELD_SIZE = 40;
constexpr UINTN PASSWORD_MAX_CHARS = PASSWORD_FIELD_SIZE / sizeof(CHAR16);
constexpr UINT8 PASSWORD_HASH_MARKER[2] = {0x50, 0xF1};
constexpr UINTN PASSWORD_HASH_SALT_SIZE = 16;
constexpr UINTN PASSWORD_HASH_SALT_OFFSET = 2;
constexpr UINTN PASSWORD_HASH_KEY_OFFSET = PASSWORD_HASH_SALT_OFFSET + PASSWORD_HASH_SALT_SIZE;
constexpr UINTN PASSWORD_HASH_KEY_SIZE = PASSWORD_FIELD_SIZE - PASSWORD_HASH_KEY_OFFSET;
constexpr UINT32 PASSWORD_HASH_ITERATIONS = 45000;

// TRUE when every byte of the field is zero.
BOOLEAN IsPasswordFieldEmpty(const VOID *Field, UINTN Size);
// TRUE when a 40-byte field carries the hash marker.
BOOLEAN IsHashedPasswordField(const VOID *Field, UINTN Size);

// Fills Salt with random bytes: the processor's random-number instruction,
// else a generator over the time-stamp counter (a salt needs to differ from
// field to field, not to be secret).
VOID FillPasswordSalt(UINT8 *Salt, UINTN Size);

// Writes the hashed field of the text (at most 20 characters, up to its first
// zero) with a new salt into Field (40 bytes). EFI_INVALID_PARAMETER for an
// empty text; EFI_OUT_OF_RESOURCES or EFI_DEVICE_ERROR when the hash fails,
// and Field is then all zero.
EFI_STATUS HashPasswordField(const CHAR16 *Text, UINTN MaxChars, UINT8 Field[PASSWORD_FIELD_SIZE]);
// The same with a given salt (PASSWORD_HASH_SALT_SIZE bytes).
EFI_STATUS HashPasswordFieldWithSalt(const CHAR16 *Text, UINTN MaxChars, const UINT8 *Salt, UINT8 Field[PASSWORD_FIELD_SIZE]);

// TRUE when Field is a hashed field and the text hashes to it with its salt.
// The key is compared in constant time; a field in any other form never
// matches.
BOOLEAN VerifyHashedPasswordField(const VOID *Field, UINTN FieldSize, const CHAR16 *Text, UINTN MaxChars);

// Compares in time that depends only on Size; TRUE when equal.
BOOLEAN ConstantTimeEqual(const VOID *A, const VOID *B, UINTN Size);
// Zeroes memory in a way the compiler keeps.
VOID SecureZero(VOID *Buffer, UINTN Size);
// Zeroes Size bytes of a pool buffer, then frees it and clears the pointer.
VOID SecureFreePool(VOID **Buffer, UINTN Size);
