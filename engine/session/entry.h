// The engine's entry: the engine's start-up (called by the image entry,
// driver/driver_entry.h), the console notifications that start
// the power-on screen as soon as the consoles exist, and the clean-up that
// ends every stay in setup.
#pragma once

#include "uefi/system_table.h"

// One watched console protocol.
struct CONSOLE_NOTIFY {
  EFI_HANDLE Handle;        // where the protocol was last found
  EFI_EVENT Event;          // the notification event
  UINT32 Bit;               // the record's bit in ConsolesPresent
  const EFI_GUID *Protocol;
  BOOLEAN NeedsDevicePath;  // only handles that also carry a device path count
  VOID *Registration;       // the key of RegisterProtocolNotify
  VOID *Interface;          // the protocol interface found on Handle
  VOID **Target;            // optional global that receives Interface
};

constexpr UINT32 CONSOLE_GRAPHICS_OUTPUT = 0x01;
constexpr UINT32 CONSOLE_CONTROL = 0x02;
constexpr UINT32 CONSOLE_TEXT_INPUT = 0x04;
constexpr UINT32 CONSOLE_TEXT_OUTPUT = 0x08;
constexpr UINT32 CONSOLE_BOARD_POINTER = 0x10;
// The consoles that the post screen needs.
constexpr UINT32 CONSOLES_FOR_POST_SCREEN = CONSOLE_GRAPHICS_OUTPUT | CONSOLE_CONTROL | CONSOLE_TEXT_OUTPUT;

extern CONSOLE_NOTIFY GraphicsOutputNotify;
extern CONSOLE_NOTIFY ConsoleControlNotify;
extern CONSOLE_NOTIFY TextInputNotify;
extern CONSOLE_NOTIFY TextOutputNotify;
extern CONSOLE_NOTIFY BoardPointerNotify;
// The records in watch order, ended by null.
extern CONSOLE_NOTIFY *const ConsoleNotifyList[];

// The bits of the records whose protocol has arrived.
extern UINT32 ConsolesPresent;
// Set once the post input preparation has been started from a notification.
extern UINT8 PostInputPrepared;

// The handle that carries the post manager, the engine's Form Browser 2 and
// the boot-logo protocol (null until installed).
extern EFI_HANDLE PostManagerHandle;
// The second graphics-output watch.
extern EFI_EVENT GopWatchEvent;
extern VOID *GopWatchRegistration;

// The engine's start-up, called once by the image entry. An error leaves
// nothing behind: no event, no installed interface, no package list, no
// pool block of the engine.
EFI_STATUS SetupEngineEntry(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable);

// Tears down what a stay in setup built; returns Status unchanged.
EFI_STATUS CleanupSetupEngine(EFI_STATUS Status);

// Creates and registers the console notifications and signals each once, so
// that consoles already installed count at once.
EFI_STATUS RegisterConsoleNotifies();
// Closes every notification event that RegisterConsoleNotifies created.
VOID UnregisterConsoleNotifies();

// The notify function of every CONSOLE_NOTIFY record; Context is the record.
VOID EFIAPI OnConsoleProtocol(EFI_EVENT Event, VOID *Context);
