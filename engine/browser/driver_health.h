// Driver health: the drivers that report how their controllers are doing,
// the list of one driver's controllers with their states, acting on a
// controller's state (messages, repair, configuration form, reconnect,
// reboot), and the repair of a boot device before its option is loaded a
// second time.
#pragma once

#include "uefi/device_path.h"
#include "uefi/protocols/driver_health.h"

struct CONTROL_RECORD;

// One controller (ChildHandle null) or child controller the chosen driver
// reported on.
struct DRIVER_HEALTH_ENTRY {
  EFI_HANDLE ControllerHandle;
  EFI_HANDLE ChildHandle;
  UINT32 HealthStatus;  // EFI_DRIVER_HEALTH_STATUS of the last query
  DRIVER_HEALTH_ENTRY *Next;
};

// The list built by the last BuildDriverHealthList, in the order of its
// queries, and the driver it belongs to.
extern DRIVER_HEALTH_ENTRY *DriverHealthEntries;
extern EFI_HANDLE HealthDriverHandle;
extern EFI_DRIVER_HEALTH_PROTOCOL *HealthDriverProtocol;

// The variable that holds the list's length (8 bytes, boot-service access).
constexpr EFI_GUID DRV_HEALTH_CTRL_CNT_GUID = {0x58279C2D, 0xFB19, 0x466E, {0xB4, 0x2E, 0xCD, 0x43, 0x70, 0x16, 0xDC, 0x25}};
constexpr UINT32 DRV_HEALTH_CTRL_CNT_ATTRIBUTES = 2;

// The name of the N-th driver with driver health and its overall state
// ("name     state"); the name alone when the driver does not answer; null
// when there is no such driver. A new pool text.
CHAR16 *GetDriverHealthName(UINT16 N);
// Builds the list of the N-th driver's controllers again and writes its
// length to DrvHealthCtrlCnt; the status of that write.
EFI_STATUS BuildDriverHealthList(UINT16 N);
// The controller's name and state, asked again (the entry keeps the new
// state); null when the driver does not answer. A new pool text.
CHAR16 *GetControllerHealthName(DRIVER_HEALTH_ENTRY *Entry);
// Acts on the stored state of entry N of the list for the special control
// Control: shows the driver's messages, repairs, leads the control to the
// driver's configuration form, reconnects or reboots.
VOID ProcessDriverHealthEntry(CONTROL_RECORD *Control, UINT16 N);
// Entry N of the list; null past its end.
DRIVER_HEALTH_ENTRY *GetDriverHealthEntry(UINTN N);
// Frees every entry of the list.
VOID FreeDriverHealthList();

// EFI_SUCCESS when the device's driver reports it healthy after a repair;
// otherwise an error status.
EFI_STATUS RepairBootDevice(EFI_DEVICE_PATH_PROTOCOL *DevicePath);
// TRUE when a driver with driver health has the device among the controllers
// and agents of the opens of its protocols, directly or through the agents'
// own opens.
BOOLEAN IsHealthDriverController(EFI_HANDLE Device);
