#include "platform/storage/usb_device.h"

#include <algorithm>
#include <cstring>

namespace host {

UsbDevice::UsbDevice(const UsbIdentity &id) : languages_(id.languages) {
  device_.Length = sizeof(EFI_USB_DEVICE_DESCRIPTOR);
  device_.DescriptorType = 1;
  device_.BcdUSB = 0x0200;
  device_.DeviceClass = id.device_class;
  device_.DeviceSubClass = id.device_subclass;
  device_.DeviceProtocol = id.device_protocol;
  device_.MaxPacketSize0 = 64;
  device_.IdVendor = id.vendor;
  device_.IdProduct = id.product;
  device_.BcdDevice = 0x0100;
  device_.NumConfigurations = 1;
  uint8_t next = 1;
  auto add = [&](const std::u16string &text, UINT8 &index) {
    if (text.empty()) return;
    index = next++;
    strings_[index] = text;
  };
  add(id.manufacturer, device_.StrManufacturer);
  add(id.product_name, device_.StrProduct);
  add(id.serial, device_.StrSerialNumber);
  interface_.Length = sizeof(EFI_USB_INTERFACE_DESCRIPTOR);
  interface_.DescriptorType = 4;
  interface_.NumEndpoints = 2;
  interface_.InterfaceClass = id.interface_class;
  interface_.InterfaceSubClass = id.interface_subclass;
  interface_.InterfaceProtocol = id.interface_protocol;
  usb_io_.owner = this;
  usb_io_.proto.UsbGetDeviceDescriptor = GetDeviceDescriptor;
  usb_io_.proto.UsbGetInterfaceDescriptor = GetInterfaceDescriptor;
  usb_io_.proto.UsbGetStringDescriptor = GetStringDescriptor;
  usb_io_.proto.UsbGetSupportedLanguages = GetSupportedLanguages;
}

EFI_STATUS EFIAPI UsbDevice::GetDeviceDescriptor(EFI_USB_IO_PROTOCOL *This, EFI_USB_DEVICE_DESCRIPTOR *Descriptor) {
  UsbDevice &d = BoundProtocol<EFI_USB_IO_PROTOCOL, UsbDevice>::From(This);
  if (Descriptor == nullptr) return EFI_INVALID_PARAMETER;
  *Descriptor = d.device_;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UsbDevice::GetInterfaceDescriptor(EFI_USB_IO_PROTOCOL *This, EFI_USB_INTERFACE_DESCRIPTOR *Descriptor) {
  UsbDevice &d = BoundProtocol<EFI_USB_IO_PROTOCOL, UsbDevice>::From(This);
  if (Descriptor == nullptr) return EFI_INVALID_PARAMETER;
  *Descriptor = d.interface_;
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UsbDevice::GetStringDescriptor(EFI_USB_IO_PROTOCOL *This, UINT16 LangId, UINT8 StringId, CHAR16 **String) {
  UsbDevice &d = BoundProtocol<EFI_USB_IO_PROTOCOL, UsbDevice>::From(This);
  if (String == nullptr) return EFI_INVALID_PARAMETER;
  *String = nullptr;
  auto it = d.strings_.find(StringId);
  if (it == d.strings_.end() || std::find(d.languages_.begin(), d.languages_.end(), LangId) == d.languages_.end()) return EFI_NOT_FOUND;
  if (d.bs_ == nullptr) return EFI_DEVICE_ERROR;
  size_t bytes = (it->second.size() + 1) * sizeof(CHAR16);
  VOID *copy = nullptr;
  if (EFI_ERROR(d.bs_->AllocatePool(EfiBootServicesData, bytes, &copy))) return EFI_OUT_OF_RESOURCES;
  std::memcpy(copy, it->second.c_str(), bytes);
  *String = static_cast<CHAR16 *>(copy);
  return EFI_SUCCESS;
}

EFI_STATUS EFIAPI UsbDevice::GetSupportedLanguages(EFI_USB_IO_PROTOCOL *This, UINT16 **LangIdTable, UINT16 *TableSize) {
  UsbDevice &d = BoundProtocol<EFI_USB_IO_PROTOCOL, UsbDevice>::From(This);
  if (LangIdTable == nullptr || TableSize == nullptr) return EFI_INVALID_PARAMETER;
  *LangIdTable = d.languages_.data();
  *TableSize = static_cast<UINT16>(d.languages_.size() * sizeof(UINT16));
  return EFI_SUCCESS;
}

}  // namespace host
