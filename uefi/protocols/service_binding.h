// EFI_SERVICE_BINDING_PROTOCOL: the shape every network service binding
// shares (each has its own GUID, in the header of the protocol it makes).
#pragma once

#include "uefi/base.h"

struct EFI_SERVICE_BINDING_PROTOCOL {
  EFI_STATUS(EFIAPI *CreateChild)(EFI_SERVICE_BINDING_PROTOCOL *This, EFI_HANDLE *ChildHandle);
  EFI_STATUS(EFIAPI *DestroyChild)(EFI_SERVICE_BINDING_PROTOCOL *This, EFI_HANDLE ChildHandle);
};
