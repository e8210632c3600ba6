// The power-on flow: member 0 of the post-manager protocol. It reads the
// pending boot-flow request, arms the post time-out, polls the hotkeys, and
// then enters setup or boots BootNext and the leading run of active BootOrder
// options, with the boot-flow table deciding what follows their failure.
#pragma once

#include "uefi/base.h"

// RunBootFlow calls in progress (1 for the outer call, 2 for one made while
// setup runs).
extern UINT64 BootFlowNesting;

EFI_STATUS EFIAPI RunBootFlow();
// Ends an outer call: the copy is cleared, the nesting count goes down and
// BootFlow is written as 0.
VOID EndBootFlow();
// The time-out timer's callback: stores 1 into the byte at Context.
VOID EFIAPI OnPostTimeout(EFI_EVENT Event, VOID *Context);

// ReadExactVariable, ReadBootFlowVariable and WriteBootFlowVariable.
#include "post/boot/boot_flow_variable.h"

// Named events of the flow.
constexpr EFI_GUID CMOS_CHECKED_EVENT_GUID = {0xfef8e123, 0x4a35, 0x404c, {0x94, 0x95, 0xdc, 0xce, 0x76, 0x37, 0x11, 0xef}};
constexpr EFI_GUID POST_WAIT_START_EVENT_GUID = {0x1cbfc9b6, 0x7f1e, 0x4e9e, {0x80, 0x1f, 0xfb, 0xce, 0x4d, 0x92, 0xa7, 0x6d}};
constexpr EFI_GUID POST_WAIT_END_EVENT_GUID = {0xcad40d6e, 0xc871, 0x4398, {0x91, 0x0d, 0x2d, 0x74, 0xee, 0x94, 0x71, 0x1a}};
constexpr EFI_GUID SETUP_RETURNED_EVENT_GUID = {0x03ccb061, 0xcdad, 0x4c45, {0x96, 0x09, 0xec, 0xdb, 0xcf, 0xd9, 0xe2, 0x39}};
constexpr EFI_GUID FIRST_BOOT_RETURNED_EVENT_GUID = {0xc48d651c, 0x9d0e, 0x4ce7, {0xad, 0x39, 0xed, 0xd1, 0xab, 0x83, 0x6b, 0x30}};

// Variables of the flow.
constexpr EFI_GUID ENTER_KIV_UPDATE_VARIABLE_GUID = {0x96569704, 0xfcf8, 0x4d11, {0x99, 0x72, 0x95, 0xc0, 0xe1, 0xff, 0x65, 0xb7}};
constexpr EFI_GUID CMOS_FAIL_FLAG_VARIABLE_GUID = {0xc89dc9c7, 0x5105, 0x472c, {0xa7, 0x43, 0xb1, 0x62, 0x1e, 0x14, 0x2b, 0x41}};
constexpr EFI_GUID SETUP_VARIABLE_GUID = {0xec87d643, 0xeba4, 0x4bb5, {0xa1, 0xe5, 0x3f, 0x3e, 0x36, 0xb2, 0x0d, 0xa9}};
constexpr UINTN SETUP_VARIABLE_BUFFER_SIZE = 444;
// The post time-out in seconds when its variable is missing.
constexpr UINT16 DEFAULT_POST_TIMEOUT = 10;
// The engine string shown when no option can be booted.
constexpr UINT16 NO_BOOT_OPTION_TOKEN = 18;
