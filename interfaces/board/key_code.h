// The key-code protocol of the platform's console driver: keys with their
// shift and toggle state, on the console-input handle.
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID KEY_CODE_PROTOCOL_GUID = {0x0adfb62d, 0xff74, 0x484c, {0x89, 0x44, 0xf8, 0x5c, 0x4b, 0xea, 0x87, 0xa8}};

// One key: the fields of EFI_KEY_DATA at their firmware offsets (scan code 0,
// character 2, shift state 4, toggle state 8), then bytes of the console
// driver that a reader leaves alone.
struct KEY_CODE_RECORD {
  UINT16 ScanCode;
  CHAR16 UnicodeChar;
  UINT32 ShiftState;
  UINT8 ToggleState;
  UINT8 DriverData[11];
};
static_assert(sizeof(KEY_CODE_RECORD) == 20);
static_assert(offsetof(KEY_CODE_RECORD, ToggleState) == 8);

// Toggle-state bit of a record that reports a partial key: a modifier change
// whose key, if any, is delivered on its own.
constexpr UINT8 KEY_CODE_PARTIAL_KEY = 0x40;

struct KEY_CODE_PROTOCOL {
  EFI_STATUS(EFIAPI *Reset)(KEY_CODE_PROTOCOL *This, BOOLEAN ExtendedVerification);
  // Reads the oldest waiting key; EFI_NOT_READY when none waits.
  EFI_STATUS(EFIAPI *ReadKeyCode)(KEY_CODE_PROTOCOL *This, KEY_CODE_RECORD *Key);
};
static_assert(offsetof(KEY_CODE_PROTOCOL, ReadKeyCode) == 8);
