// The state of the secure-boot key databases for the setup pages: for each of
// dbx, dbt, dbr, db, KEK and PK whether it is absent, present, equal to its
// default, its default extended, or holding a known certificate. The states
// go to SecureVarPresent and, with the secure-boot mode variables, into the
// form browser's copies.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID SECURE_VAR_PRESENT_GUID = {0x7B59104A, 0xC00D, 0x4158, {0x87, 0xFF, 0xF0, 0x4D, 0x63, 0x96, 0xA9, 0x15}};
constexpr UINTN SECURE_KEY_COUNT = 6;
constexpr UINTN SIGNATURE_DATABASE_MAX_SIZE = 0x20000;

enum SECURE_KEY_STATE : UINT8 {
  SECURE_KEY_ABSENT = 0,
  SECURE_KEY_PRESENT = 1,
  SECURE_KEY_DEFAULT = 2,
  SECURE_KEY_DEFAULT_EXTENDED = 3,
  SECURE_KEY_KNOWN_CERTIFICATE = 4,
};

// The two SHA-256 digests of known certificates (a setting of the board,
// defined by the composition layer).
extern const UINT8 SecureBootReferenceDigests[2][32];

// EFI_SUCCESS when Data is a well-formed sequence of signature lists of
// accepted types; *Count (optional) receives the number of signatures.
// EFI_SECURITY_VIOLATION otherwise. Never reads outside Data.
EFI_STATUS ValidateSignatureDatabase(const VOID *Data, UINTN Size, UINTN *Count);

// Examines the six key variables, writes SecureVarPresent and pushes the
// states to the form browser. An invalid database stops it, nothing written.
EFI_STATUS UpdateSecureVarPresentStatus();
// The same as a hook handler.
VOID UpdateSecureVarPresent();
// The state of one key database against its default (null when none) and
// the reference digests; Data is validated first (an invalid one gives
// EFI_SECURITY_VIOLATION).
EFI_STATUS SecureKeyState(const UINT8 *Data, UINTN Size, const UINT8 *Default, UINTN DefaultSize, UINT8 *State);
// Copies SecureVarPresent and SetupMode, SecureBoot, VendorKeys, AuditMode
// and DeployedMode into the form browser.
EFI_STATUS PushSecureBootState();
