// HII Config Access: a driver's own configuration (extract, route) and its
// question callbacks.
#pragma once

#include "uefi/base.h"
#include "uefi/hii.h"
#include "uefi/ifr.h"

constexpr EFI_GUID EFI_HII_CONFIG_ACCESS_PROTOCOL_GUID = {0x330d4706, 0xf2a0, 0x4e4f, {0xa3, 0x69, 0xb6, 0x6f, 0xa8, 0xd5, 0x43, 0x85}};

// EFI_IFR_TYPE_VALUE, EFI_BROWSER_ACTION and EFI_BROWSER_ACTION_REQUEST come
// with the IFR definitions.

// Strings are in the configuration-string syntax (<ConfigRequest>, <ConfigResp>).
struct EFI_HII_CONFIG_ACCESS_PROTOCOL {
  EFI_STATUS(EFIAPI *ExtractConfig)(const EFI_HII_CONFIG_ACCESS_PROTOCOL *This, const CHAR16 *Request, EFI_STRING *Progress, EFI_STRING *Results);
  EFI_STATUS(EFIAPI *RouteConfig)(const EFI_HII_CONFIG_ACCESS_PROTOCOL *This, const CHAR16 *Configuration, EFI_STRING *Progress);
  EFI_STATUS(EFIAPI *Callback)(const EFI_HII_CONFIG_ACCESS_PROTOCOL *This, EFI_BROWSER_ACTION Action, EFI_QUESTION_ID QuestionId, UINT8 Type,
                               EFI_IFR_TYPE_VALUE *Value, EFI_BROWSER_ACTION_REQUEST *ActionRequest);
};
static_assert(sizeof(EFI_HII_CONFIG_ACCESS_PROTOCOL) == 3 * 8);
