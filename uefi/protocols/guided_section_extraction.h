// A GUIDed section extraction protocol: installed under the GUID of the
// section definition it decodes. The output buffer is new pool, the caller's.
#pragma once

#include "uefi/base.h"

struct EFI_GUIDED_SECTION_EXTRACTION_PROTOCOL {
  EFI_STATUS(EFIAPI *ExtractSection)(EFI_GUIDED_SECTION_EXTRACTION_PROTOCOL *This, const VOID *InputSection, VOID **OutputBuffer,
                                     UINTN *OutputSize, UINT32 *AuthenticationStatus);
};
static_assert(sizeof(EFI_GUIDED_SECTION_EXTRACTION_PROTOCOL) == 8);
