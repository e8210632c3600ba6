// Form Browser 2: shows form sets (SendForm) and gives drivers access to the
// browser's copy of their varstores (BrowserCallback).
#pragma once

#include "uefi/base.h"
#include "uefi/hii.h"
#include "uefi/protocols/hii_config_access.h"

constexpr EFI_GUID EFI_FORM_BROWSER2_PROTOCOL_GUID = {0xb9d4c360, 0xbcfb, 0x4f9b, {0x92, 0x98, 0x53, 0xc1, 0x36, 0x98, 0x22, 0x58}};

struct EFI_SCREEN_DESCRIPTOR {
  UINTN LeftColumn;
  UINTN RightColumn;
  UINTN TopRow;
  UINTN BottomRow;
};
static_assert(sizeof(EFI_SCREEN_DESCRIPTOR) == 32);

struct EFI_FORM_BROWSER2_PROTOCOL {
  EFI_STATUS(EFIAPI *SendForm)(const EFI_FORM_BROWSER2_PROTOCOL *This, EFI_HII_HANDLE *Handle, UINTN HandleCount, EFI_GUID *FormSetGuid,
                               EFI_FORM_ID FormId, const EFI_SCREEN_DESCRIPTOR *ScreenDimensions, EFI_BROWSER_ACTION_REQUEST *ActionRequest);
  EFI_STATUS(EFIAPI *BrowserCallback)(const EFI_FORM_BROWSER2_PROTOCOL *This, UINTN *ResultsDataSize, EFI_STRING ResultsData, BOOLEAN RetrieveData,
                                      const EFI_GUID *VariableGuid, const CHAR16 *VariableName);
};
static_assert(sizeof(EFI_FORM_BROWSER2_PROTOCOL) == 2 * 8);
