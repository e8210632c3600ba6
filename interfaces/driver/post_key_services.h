// POST_KEY_SERVICES_PROTOCOL: the driver's post-key services for platform
// modules: poll the post keys once, close the post key timer, and decide
// whether the drive password prompts are skipped.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID POST_KEY_SERVICES_PROTOCOL_GUID = {0x42544F90, 0xB0C2, 0x42F2, {0x88, 0x4D, 0x27, 0x69, 0xAE, 0x65, 0x99, 0xC5}};

struct POST_KEY_SERVICES_PROTOCOL {
  // EFI_SUCCESS when a key asked for setup or a boot flow, else EFI_NOT_READY.
  EFI_STATUS(EFIAPI *PollPostKeyRequest)(UINT8 *EnterSetup, UINT32 *BootFlow);
  VOID(EFIAPI *ClosePostKeyTimer)();
  VOID(EFIAPI *CheckHddSecuritySkip)();
};
