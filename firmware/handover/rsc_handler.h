// The Report Status Code Handler protocol of the firmware's status-code
// router: a listener registers a callback that the router calls with every
// status code reported through the Status Code protocol.
#pragma once

#include "uefi/protocols/status_code.h"

constexpr EFI_GUID EFI_RSC_HANDLER_PROTOCOL_GUID = {0x86212936, 0x0e76, 0x41c8, {0xa0, 0x3a, 0x2a, 0xf2, 0xfc, 0x1c, 0x39, 0xe2}};

using EFI_RSC_HANDLER_CALLBACK = EFI_STATUS(EFIAPI *)(EFI_STATUS_CODE_TYPE CodeType, EFI_STATUS_CODE_VALUE Value, UINT32 Instance,
                                                      EFI_GUID *CallerId, EFI_STATUS_CODE_DATA *Data);

struct EFI_RSC_HANDLER_PROTOCOL {
  // Tpl: the highest level at which the callback may be called directly; a
  // code reported above it reaches the callback later, from an event.
  EFI_STATUS(EFIAPI *Register)(EFI_RSC_HANDLER_CALLBACK Callback, EFI_TPL Tpl);
  EFI_STATUS(EFIAPI *Unregister)(EFI_RSC_HANDLER_CALLBACK Callback);
};
