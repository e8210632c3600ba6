// USB I/O of a simulated USB device: its device and interface descriptors,
// its supported languages and its string descriptors. Transfers are not
// simulated.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/console/protocol_binding.h"
#include "uefi/protocols/usb_io.h"

namespace host {

struct UsbIdentity {
  uint16_t vendor = 0x0781;
  uint16_t product = 0x5567;
  uint8_t device_class = 0;  // the class is given per interface
  uint8_t device_subclass = 0;
  uint8_t device_protocol = 0;
  uint8_t interface_class = 0x08;  // mass storage
  uint8_t interface_subclass = 0x06;
  uint8_t interface_protocol = 0x50;
  std::u16string manufacturer = u"Host";
  std::u16string product_name = u"Flash Drive";
  std::u16string serial;  // empty: the device has no serial string
  std::vector<uint16_t> languages = {0x0409};
};

class UsbDevice {
 public:
  explicit UsbDevice(const UsbIdentity &identity);
  UsbDevice(const UsbDevice &) = delete;
  UsbDevice &operator=(const UsbDevice &) = delete;

  // The boot services whose pool carries the strings handed out.
  void SetBootServices(EFI_BOOT_SERVICES *bs) { bs_ = bs; }
  EFI_USB_IO_PROTOCOL *Protocol() { return &usb_io_.proto; }
  const EFI_USB_DEVICE_DESCRIPTOR &Descriptor() const { return device_; }

 private:
  static EFI_STATUS EFIAPI GetDeviceDescriptor(EFI_USB_IO_PROTOCOL *This, EFI_USB_DEVICE_DESCRIPTOR *Descriptor);
  static EFI_STATUS EFIAPI GetInterfaceDescriptor(EFI_USB_IO_PROTOCOL *This, EFI_USB_INTERFACE_DESCRIPTOR *Descriptor);
  static EFI_STATUS EFIAPI GetStringDescriptor(EFI_USB_IO_PROTOCOL *This, UINT16 LangId, UINT8 StringId, CHAR16 **String);
  static EFI_STATUS EFIAPI GetSupportedLanguages(EFI_USB_IO_PROTOCOL *This, UINT16 **LangIdTable, UINT16 *TableSize);

  EFI_USB_DEVICE_DESCRIPTOR device_{};
  EFI_USB_INTERFACE_DESCRIPTOR interface_{};
  std::vector<uint16_t> languages_;
  std::map<uint8_t, std::u16string> strings_;
  EFI_BOOT_SERVICES *bs_ = nullptr;
  BoundProtocol<EFI_USB_IO_PROTOCOL, UsbDevice> usb_io_;
};

}  // namespace host
