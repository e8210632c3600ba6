// Driver Health: a driver tells how the controllers it manages are doing
// (healthy, in need of a repair, of configuration, of a reconnect or a reboot,
// or failed), hands out messages about them as HII strings and the HII
// handle of a configuration form, and repairs a controller on request.
#pragma once

#include "uefi/base.h"
#include "uefi/hii.h"

constexpr EFI_GUID EFI_DRIVER_HEALTH_PROTOCOL_GUID = {0x2a534210, 0x9280, 0x41d8, {0xae, 0x79, 0xca, 0xda, 0x01, 0xa2, 0xb1, 0x27}};

enum EFI_DRIVER_HEALTH_STATUS : UINT32 {
  EfiDriverHealthStatusHealthy = 0,
  EfiDriverHealthStatusRepairRequired = 1,
  EfiDriverHealthStatusConfigurationRequired = 2,
  EfiDriverHealthStatusFailed = 3,
  EfiDriverHealthStatusReconnectRequired = 4,
  EfiDriverHealthStatusRebootRequired = 5,
};

// One message of a list that ends with a record whose HiiHandle is null. The
// driver allocates the list from pool; the caller frees it.
struct EFI_DRIVER_HEALTH_HII_MESSAGE {
  EFI_HII_HANDLE HiiHandle;
  EFI_STRING_ID StringId;
  UINT64 MessageCode;
};
static_assert(sizeof(EFI_DRIVER_HEALTH_HII_MESSAGE) == 24);

// Called by Repair with the progress so far (Value of Limit).
using EFI_DRIVER_HEALTH_REPAIR_NOTIFY = EFI_STATUS(EFIAPI *)(UINTN Value, UINTN Limit);

struct EFI_DRIVER_HEALTH_PROTOCOL {
  // ControllerHandle null: the driver as a whole. ChildHandle null: the
  // controller itself. MessageList and FormHiiHandle may be null.
  EFI_STATUS(EFIAPI *GetHealthStatus)(EFI_DRIVER_HEALTH_PROTOCOL *This, EFI_HANDLE ControllerHandle, EFI_HANDLE ChildHandle,
                                      EFI_DRIVER_HEALTH_STATUS *HealthStatus, EFI_DRIVER_HEALTH_HII_MESSAGE **MessageList,
                                      EFI_HII_HANDLE *FormHiiHandle);
  EFI_STATUS(EFIAPI *Repair)(EFI_DRIVER_HEALTH_PROTOCOL *This, EFI_HANDLE ControllerHandle, EFI_HANDLE ChildHandle,
                             EFI_DRIVER_HEALTH_REPAIR_NOTIFY RepairNotify);
};
static_assert(sizeof(EFI_DRIVER_HEALTH_PROTOCOL) == 16);
