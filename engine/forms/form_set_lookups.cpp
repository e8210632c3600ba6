#include "engine/forms/form_set_lookups.h"

#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/store/setup_data.h"
#include "uefi/protocols/device_path_to_text.h"
#include "uefi/protocols/hii_database.h"

namespace {
EFI_DEVICE_PATH_TO_TEXT_PROTOCOL *DevicePathText = nullptr;
}  // namespace

EFI_STATUS FindVarStoreInFormSet(UINT32 VarStoreId, const CONTROL_RECORD *Control, UINT32 *VariableIndex) {
  if (Control == nullptr) return EFI_NOT_FOUND;
  const UINT32 count = GetVariableCount();
  for (UINT32 i = 0; i < count; ++i) {
    const VARIABLE_RECORD *v = GetVariableRecord(i);
    if (v->HiiHandle != Control->HiiHandle || v->VarStoreId != VarStoreId) continue;
    if (VariableIndex != nullptr) *VariableIndex = i;
    return EFI_SUCCESS;
  }
  return EFI_NOT_FOUND;
}

EFI_STATUS GetHiiHandleDevicePath(EFI_HII_HANDLE HiiHandle, EFI_DEVICE_PATH_PROTOCOL **DevicePath) {
  if (gHiiDatabase == nullptr || gEngineBS == nullptr) return EFI_NOT_READY;
  EFI_HANDLE driver = nullptr;
  EFI_STATUS status = gHiiDatabase->GetPackageListHandle(gHiiDatabase, HiiHandle, &driver);
  if (EFI_ERROR(status)) return status;
  VOID *iface = nullptr;
  status = gEngineBS->HandleProtocol(driver, &EFI_DEVICE_PATH_PROTOCOL_GUID, &iface);
  if (!EFI_ERROR(status)) *DevicePath = static_cast<EFI_DEVICE_PATH_PROTOCOL *>(iface);
  return status;
}

EFI_STATUS DevicePathToText(const EFI_DEVICE_PATH_PROTOCOL *DevicePath, CHAR16 **Text) {
  if (DevicePathText == nullptr) {
    if (gEngineBS == nullptr) return EFI_NOT_READY;
    VOID *iface = nullptr;
    EFI_STATUS status = gEngineBS->LocateProtocol(&EFI_DEVICE_PATH_TO_TEXT_PROTOCOL_GUID, nullptr, &iface);
    if (EFI_ERROR(status)) return status;
    DevicePathText = static_cast<EFI_DEVICE_PATH_TO_TEXT_PROTOCOL *>(iface);
  }
  *Text = DevicePathText->ConvertDevicePathToText(DevicePath, FALSE, FALSE);
  return *Text != nullptr ? EFI_SUCCESS : EFI_OUT_OF_RESOURCES;
}

CHAR16 *GetHiiHandleDevicePathText(EFI_HII_HANDLE HiiHandle) {
  if (gHiiDatabase == nullptr && EFI_ERROR(LocateHiiProtocols())) return nullptr;
  EFI_DEVICE_PATH_PROTOCOL *path = nullptr;
  CHAR16 *text = nullptr;
  if (EFI_ERROR(GetHiiHandleDevicePath(HiiHandle, &path)) || EFI_ERROR(DevicePathToText(path, &text))) return nullptr;
  return text;
}
