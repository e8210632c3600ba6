// USB I/O: the descriptors and strings of a USB device's interface. Only the
// members that read descriptors and strings are typed; the transfer members
// are opaque slots.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID EFI_USB_IO_PROTOCOL_GUID = {0x2b2f68d6, 0x0cd2, 0x44cf, {0x8e, 0x8b, 0xbb, 0xa2, 0x0b, 0x1b, 0x5b, 0x75}};

#pragma pack(push, 1)
struct EFI_USB_DEVICE_DESCRIPTOR {
  UINT8 Length;
  UINT8 DescriptorType;
  UINT16 BcdUSB;
  UINT8 DeviceClass;
  UINT8 DeviceSubClass;
  UINT8 DeviceProtocol;
  UINT8 MaxPacketSize0;
  UINT16 IdVendor;
  UINT16 IdProduct;
  UINT16 BcdDevice;
  UINT8 StrManufacturer;
  UINT8 StrProduct;
  UINT8 StrSerialNumber;
  UINT8 NumConfigurations;
};
#pragma pack(pop)
static_assert(sizeof(EFI_USB_DEVICE_DESCRIPTOR) == 18);

struct EFI_USB_INTERFACE_DESCRIPTOR {
  UINT8 Length;
  UINT8 DescriptorType;
  UINT8 InterfaceNumber;
  UINT8 AlternateSetting;
  UINT8 NumEndpoints;
  UINT8 InterfaceClass;
  UINT8 InterfaceSubClass;
  UINT8 InterfaceProtocol;
  UINT8 Interface;
};
static_assert(sizeof(EFI_USB_INTERFACE_DESCRIPTOR) == 9);

using EFI_USB_IO_SLOT = VOID(EFIAPI *)();

struct EFI_USB_IO_PROTOCOL {
  EFI_USB_IO_SLOT UsbControlTransfer;
  EFI_USB_IO_SLOT UsbBulkTransfer;
  EFI_USB_IO_SLOT UsbAsyncInterruptTransfer;
  EFI_USB_IO_SLOT UsbSyncInterruptTransfer;
  EFI_USB_IO_SLOT UsbIsochronousTransfer;
  EFI_USB_IO_SLOT UsbAsyncIsochronousTransfer;
  EFI_STATUS(EFIAPI *UsbGetDeviceDescriptor)(EFI_USB_IO_PROTOCOL *This, EFI_USB_DEVICE_DESCRIPTOR *Descriptor);
  EFI_USB_IO_SLOT UsbGetConfigDescriptor;
  EFI_STATUS(EFIAPI *UsbGetInterfaceDescriptor)(EFI_USB_IO_PROTOCOL *This, EFI_USB_INTERFACE_DESCRIPTOR *Descriptor);
  EFI_USB_IO_SLOT UsbGetEndpointDescriptor;
  // A new pool string (the caller frees it) of string descriptor StringId in LangId.
  EFI_STATUS(EFIAPI *UsbGetStringDescriptor)(EFI_USB_IO_PROTOCOL *This, UINT16 LangId, UINT8 StringId, CHAR16 **String);
  // The supported language ids, owned by the protocol; TableSize in bytes.
  EFI_STATUS(EFIAPI *UsbGetSupportedLanguages)(EFI_USB_IO_PROTOCOL *This, UINT16 **LangIdTable, UINT16 *TableSize);
  EFI_USB_IO_SLOT UsbPortReset;
};
static_assert(sizeof(EFI_USB_IO_PROTOCOL) == 13 * 8);
static_assert(offsetof(EFI_USB_IO_PROTOCOL, UsbGetDeviceDescriptor) == 6 * 8);
static_assert(offsetof(EFI_USB_IO_PROTOCOL, UsbGetStringDescriptor) == 10 * 8);
