// Look-ups about a form set that the expressions share with the page model:
// the device path (and its text) of the driver that published an HII handle,
// and the variable of a form set's varstore.
#pragma once

#include "uefi/base.h"
#include "uefi/device_path.h"
#include "uefi/hii.h"

struct CONTROL_RECORD;

EFI_STATUS GetHiiHandleDevicePath(EFI_HII_HANDLE HiiHandle, EFI_DEVICE_PATH_PROTOCOL **DevicePath);
EFI_STATUS DevicePathToText(const EFI_DEVICE_PATH_PROTOCOL *DevicePath, CHAR16 **Text);
// The device-path text of the driver that published the HII handle: a new
// pool string, null when the driver, its path or the text is not there.
CHAR16 *GetHiiHandleDevicePathText(EFI_HII_HANDLE HiiHandle);
// The index of the variable of the control's form set with VarStoreId;
// EFI_NOT_FOUND when there is none (or no control).
EFI_STATUS FindVarStoreInFormSet(UINT32 VarStoreId, const CONTROL_RECORD *Control, UINT32 *VariableIndex);
