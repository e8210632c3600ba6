// The setup passwords of KELLUMSetup: the user's at offset 0 and the
// administrator's at offset 40, 20 UCS-2 characters each, all zero when not
// set. A set password is stored upper-cased and passed through
// HOOK_ENCODE_PASSWORD, whose default (EncodePassword) turns it into the
// salted hash of support/password_hash.h. Every check of a typed password
// goes through VerifyPassword.
#pragma once

#include "uefi/base.h"

constexpr UINTN PASSWORD_USER_OFFSET = 0;
constexpr UINTN PASSWORD_ADMINISTRATOR_OFFSET = 40;

// a-z become A-Z in the first Count characters.
VOID UpperCaseLetters(CHAR16 *Buffer, UINTN Count);

// The default of HOOK_ENCODE_PASSWORD: Password is a buffer of Size bytes
// (Size passed as the pointer's value) holding UCS-2 text; it is upper-cased
// and replaced by its hashed field. A buffer that is not 40 bytes cannot hold
// the hash and is filled with 0xFF, which no text verifies against.
VOID EncodePassword(VOID *Password, VOID *Size);

// An empty text: the same pointer. Otherwise a new pool buffer of Size bytes
// with a copy of the text (which must be Size bytes long) passed through
// HOOK_ENCODE_PASSWORD; null when out of memory or when the hook could not
// encode it (a field all 0xFF: a hash that could not be made, a field that is
// not 40 bytes), which must never be stored. The caller zeroes and frees the
// copy.
CHAR16 *CopyEncodedPassword(CHAR16 *Text, UINTN Size);

// TRUE when an encoded field is the encoder's refusal (every byte 0xFF): it
// would read as a set password that nothing verifies against.
BOOLEAN IsRefusedPasswordField(const VOID *Field, UINTN Size);

// TRUE when the typed text (at most MaxChars characters, up to its first
// zero) is the password stored in Field (FieldSize bytes). The text is
// upper-cased first. A hashed field is checked with its salt; any other
// non-zero field only against the encode hook's output for the text, so text
// stored in the clear never matches; an all-zero field (no password) never
// matches.
BOOLEAN VerifyPassword(const VOID *Field, UINTN FieldSize, const CHAR16 *Typed, UINTN MaxChars);

// The record as the engine sees it: the working cache's copy of variable 5
// when the cache has it whole (81 bytes), else the stored variable. A new pool
// copy the caller zeroes and frees (SecureFreePool); null when there is none.
VOID *ReadPasswordRecord(UINTN *Size);

// Stores the password Text (empty or null: clears it) in the working cache's
// KELLUMSetup at Offset (PASSWORD_USER_OFFSET or PASSWORD_ADMINISTRATOR_OFFSET);
// EFI_NOT_READY when the cache does not hold the whole record, EFI_DEVICE_ERROR
// (nothing written) when the text could not be encoded.
EFI_STATUS StorePassword(UINTN Offset, const CHAR16 *Text);
