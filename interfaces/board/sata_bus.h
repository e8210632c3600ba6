// The platform SATA bus driver's protocol: its list of attached devices and a
// pass-through for ATA commands without data.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID SATA_BUS_PROTOCOL_GUID = {0xB2FA4764, 0x3B6E, 0x43D3, {0x91, 0xDF, 0x87, 0xD1, 0x5A, 0x3E, 0x56, 0x68}};

// A doubly linked list link, as the bus driver keeps its device records.
struct SATA_LIST_LINK {
  SATA_LIST_LINK *ForwardLink;
  SATA_LIST_LINK *BackLink;
};

// Bits read from a device record.
constexpr UINT16 SATA_PORT_ABSENT = 0xFFFF;
constexpr UINT8 SATA_DEVICE_STATUS_PRESENT = 0x40;
constexpr UINT16 SATA_FEATURE_SSP_SUPPORTED = 0x0002;  // software settings preservation
constexpr UINT16 SATA_FEATURE_SSP_LOCKED = 0x0004;

#pragma pack(push, 1)
// One device of the bus. Only the named fields are read by other drivers; the
// rest of the record belongs to the bus driver.
struct SATA_DEVICE_RECORD {
  UINT8 Private0[0xBB];
  UINT16 PortNumber;         // 0xBB; SATA_PORT_ABSENT for an unused record
  UINT8 Private1[2];
  UINT8 DeviceStatus;        // 0xBF; SATA_DEVICE_STATUS_PRESENT
  UINT8 Private2[0x123 - 0xC0];
  UINT16 SataFeatures;       // 0x123; identify-data feature bits
  UINT8 Private3[0x398 - 0x125];
  SATA_LIST_LINK Link;       // 0x398; link in the protocol's device list
};

// The 49-byte ATA command block of the pass-through.
struct SATA_COMMAND_BLOCK {
  UINT8 Reserved0[12];
  UINT8 Features;            // 12
  UINT8 Reserved1;           // 13
  UINT16 SectorCount;        // 14
  UINT8 LbaAndDevice[7];     // 16-22
  UINT8 Command;             // 23
  UINT8 Reserved2[25];       // 24-48
};
#pragma pack(pop)
static_assert(offsetof(SATA_DEVICE_RECORD, PortNumber) == 0xBB);
static_assert(offsetof(SATA_DEVICE_RECORD, DeviceStatus) == 0xBF);
static_assert(offsetof(SATA_DEVICE_RECORD, SataFeatures) == 0x123);
static_assert(offsetof(SATA_DEVICE_RECORD, Link) == 0x398);
static_assert(sizeof(SATA_COMMAND_BLOCK) == 49);
static_assert(offsetof(SATA_COMMAND_BLOCK, Features) == 12);
static_assert(offsetof(SATA_COMMAND_BLOCK, SectorCount) == 14);
static_assert(offsetof(SATA_COMMAND_BLOCK, Command) == 23);

constexpr UINT8 ATA_CMD_SET_FEATURES = 0xEF;
constexpr UINT8 ATA_SUBCMD_DISABLE_SATA_FEATURE = 0x90;
constexpr UINT16 ATA_SATA_FEATURE_SETTINGS_PRESERVATION = 6;

struct SATA_BUS_PROTOCOL {
  SATA_LIST_LINK DeviceList;  // head of the list of SATA_DEVICE_RECORD links
  EFI_STATUS(EFIAPI *ExecuteNonDataCommand)(SATA_DEVICE_RECORD *Device, SATA_COMMAND_BLOCK *Command);
};
