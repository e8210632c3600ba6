// The board's information protocols that other drivers of the platform
// produce and the setup pages read: the processor's clocks and name, the
// hardware monitor's sensors, the voltage rails, the memory modules' serial
// presence data, the chipset's record, the memory profile and the platform's
// configuration block.
#pragma once

#include "interfaces/board/hwm_chip.h"
#include "uefi/base.h"

// The processor and memory clocks: the interface is the record itself.
constexpr EFI_GUID CPU_INFO_PROTOCOL_GUID = {0xc95f8bd2, 0x6c07, 0x488d, {0x95, 0xd3, 0x60, 0x35, 0x97, 0xac, 0xfa, 0xbf}};
struct CPU_INFO_PROTOCOL {
  UINT32 CpuFrequencyMhz;
  UINT32 ReferenceClock;  // tenths of a MHz
  UINT32 CpuRatio;        // thousandths
  UINT32 MemoryFrequencyMhz;
  UINT32 MemorySizeMb;
};

// The hardware monitor's sensors by sensor id.
constexpr EFI_GUID HWM_SENSOR_PROTOCOL_GUID = {0x4f52a445, 0x7682, 0x45ab, {0xce, 0xb2, 0x15, 0x2e, 0x0c, 0x2d, 0xb4, 0xe6}};
struct HWM_SENSOR_PROTOCOL {
  INT32(EFIAPI *ReadTemperature)(UINT16 SensorId);  // tenths of a degree
  INT32(EFIAPI *ReadVoltage)(UINT16 SensorId);      // millivolts
  INT32(EFIAPI *ReadFanSpeed)(UINT16 SensorId);     // RPM
};

// The processor's name.
constexpr EFI_GUID CPU_NAME_PROTOCOL_GUID = {0xf109f361, 0x370c, 0x4d9c, {0xb1, 0xab, 0x7c, 0xa2, 0xd4, 0xc8, 0xb3, 0xff}};
struct CPU_NAME_RECORD {
  UINT64 Reserved[2];
  const CHAR8 *Name;  // ASCII, null-terminated
};
struct CPU_NAME_PROTOCOL {
  EFI_STATUS(EFIAPI *GetRecord)(CPU_NAME_PROTOCOL *This, UINTN Index, CPU_NAME_RECORD **Record);
};

// A voltage rail (the DRAM rail and the others of the memory readouts):
// the first member gives the rail's voltage.
constexpr EFI_GUID DRAM_VOLTAGE_PROTOCOL_GUID = {0x6895bf48, 0x92a7, 0x4aae, {0xbd, 0xc8, 0x7e, 0x8b, 0x12, 0x31, 0xc4, 0xff}};
struct VOLTAGE_RAIL_PROTOCOL {
  EFI_STATUS(EFIAPI *GetVoltage)(UINT64 *Millivolts);
};

// The memory modules' serial presence data, by slot.
constexpr EFI_GUID SPD_INFO_PROTOCOL_GUID = {0x2b1a35ee, 0xe799, 0x40b4, {0xa7, 0xbb, 0xb3, 0xea, 0x35, 0x35, 0xd1, 0xc7}};
struct SPD_INFO_RECORD {
  CHAR16 PartName[52];
  UINT64 SizeMb;
  UINT64 SpeedMhz;
};
struct SPD_INFO_PROTOCOL {
  // EFI_NOT_FOUND for an empty slot; an error for a module whose data
  // cannot be read.
  EFI_STATUS(EFIAPI *GetModuleInfo)(UINT8 Slot, SPD_INFO_RECORD *Record);
};

// The chipset's record: the interface's fourth word points to it.
constexpr EFI_GUID CHIPSET_INFO_PROTOCOL_GUID = {0xdb4a79ac, 0x5bbb, 0x4625, {0xa6, 0x9e, 0xfe, 0xbf, 0x9d, 0x6d, 0x95, 0xeb}};
constexpr UINTN CHIPSET_INFO_RECORD_WORD = 3;
constexpr UINTN CHIPSET_INFO_BRIDGE_INDEX_AT = 28;  // 0xFF: none
constexpr UINTN CHIPSET_INFO_DEVICE_ID_AT = 38;     // UINT32 vendor and device id
constexpr UINTN CHIPSET_INFO_RECORD_SIZE = 42;

// The memory profile of the board (the KIV page's profile switch).
constexpr EFI_GUID BOARD_DATA_PROTOCOL_GUID = {0x20e28787, 0xdf32, 0x4bda, {0xb7, 0xe7, 0xcb, 0xbd, 0xa3, 0x37, 0x1e, 0xf8}};
struct BOARD_DATA_PROTOCOL {
  // State: 0 no profile, 1 profile 1, 2 profile 2, 3 both; Stored: the
  // switch's index the board keeps (255: none chosen).
  EFI_STATUS(EFIAPI *GetMemoryProfile)(BOARD_DATA_PROTOCOL *This, UINT8 *State, UINT8 *Stored);
  // The profile name (at most Characters characters with the null).
  EFI_STATUS(EFIAPI *GetMemoryProfileName)(BOARD_DATA_PROTOCOL *This, CHAR16 *Name, UINTN Characters);
  EFI_STATUS(EFIAPI *SetMemoryProfile)(BOARD_DATA_PROTOCOL *This, UINT8 Index);
};

// The platform's configuration bytes (PLATFORM_CONFIG_PROTOCOL, hwm_chip.h).
constexpr UINTN PLATFORM_CONFIG_TYPE_AT = 0x83B0;  // bits 0-3 platform type, bit 7 a flag
constexpr UINTN PLATFORM_CONFIG_SIZE = 0x8400;
