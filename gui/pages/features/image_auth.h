// Authentication of a new firmware image before anything of it runs: the
// image carries a firmware-image authentication record (RSA-2048, SHA-256)
// ahead of its bytes, signed over all of them, with a public key whose
// SHA-256 is among the board's trusted update keys. Images from a USB drive
// and from the network go through the same check.
#pragma once

#include "uefi/base.h"

// The SHA-256 digests of the public moduli the board trusts for updates (a
// board setting of the composition layer).
extern const UINT8 TrustedUpdateKeyDigests[][32];
extern const UINTN TrustedUpdateKeyCount;

// Checks the record ahead of the image and its signature; EFI_SUCCESS with
// the signed payload (the image proper) in *Payload and *PayloadSize.
// EFI_SECURITY_VIOLATION for an image without a well-formed record, with a
// key the board does not trust, or whose bytes do not match the signature;
// EFI_INVALID_PARAMETER for null arguments.
EFI_STATUS AuthenticateFirmwareImage(const VOID *Data, UINTN Size, const VOID **Payload, UINTN *PayloadSize);

// The flash driver of an authenticated image: authenticates Data first and
// only then searches the payload (unwrapped from its update capsule header)
// for the flash driver's PE32 section, whose image bytes are returned in
// *Driver and *DriverSize, and the signed payload in *Image and *ImageSize.
EFI_STATUS FindAuthenticatedFlashDriver(const VOID *Data, UINTN Size, const VOID **Image, UINTN *ImageSize, const VOID **Driver,
                                        UINTN *DriverSize);
