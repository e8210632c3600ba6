// Unicode Collation (2): case-insensitive compare and match, case mapping and
// FAT short-name conversions.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID EFI_UNICODE_COLLATION_PROTOCOL2_GUID = {0xa4c751fc, 0x23ae, 0x4c3e, {0x92, 0xe9, 0x49, 0x64, 0xcf, 0x63, 0xf3, 0x49}};
// The older protocol with the same table and ISO 639-2 language codes.
constexpr EFI_GUID EFI_UNICODE_COLLATION_PROTOCOL_GUID = {0x1d85cd7f, 0xf43d, 0x11d2, {0x9a, 0x0c, 0x00, 0x90, 0x27, 0x3f, 0xc1, 0x4d}};

struct EFI_UNICODE_COLLATION_PROTOCOL {
  INTN(EFIAPI *StriColl)(EFI_UNICODE_COLLATION_PROTOCOL *This, const CHAR16 *Str1, const CHAR16 *Str2);
  BOOLEAN(EFIAPI *MetaiMatch)(EFI_UNICODE_COLLATION_PROTOCOL *This, const CHAR16 *String, const CHAR16 *Pattern);
  VOID(EFIAPI *StrLwr)(EFI_UNICODE_COLLATION_PROTOCOL *This, CHAR16 *Str);
  VOID(EFIAPI *StrUpr)(EFI_UNICODE_COLLATION_PROTOCOL *This, CHAR16 *Str);
  VOID(EFIAPI *FatToStr)(EFI_UNICODE_COLLATION_PROTOCOL *This, UINTN FatSize, const CHAR8 *Fat, CHAR16 *String);
  BOOLEAN(EFIAPI *StrToFat)(EFI_UNICODE_COLLATION_PROTOCOL *This, const CHAR16 *String, UINTN FatSize, CHAR8 *Fat);
  CHAR8 *SupportedLanguages;  // "en" for the second version
};
static_assert(sizeof(EFI_UNICODE_COLLATION_PROTOCOL) == 7 * 8);
static_assert(offsetof(EFI_UNICODE_COLLATION_PROTOCOL, SupportedLanguages) == 48);
