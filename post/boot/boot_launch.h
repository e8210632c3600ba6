// Launching what a boot option, a firmware-volume file or a file on a file
// system names: ReadyToBoot, the boot status codes, the hooks around the
// launch, LoadImage and StartImage with the option's load options and the
// removable-media fallback, or the Legacy BIOS for a BBS path.
#pragma once

#include "interfaces/board/boot_flow_handoff.h"
#include "uefi/base.h"
#include "uefi/device_path.h"

// Announced (a null interface installed and removed at once) just before a
// UEFI image starts, and after every launch returned.
constexpr EFI_GUID BEFORE_IMAGE_START_EVENT_GUID = {0x3677770f, 0xefb2, 0x43b2, {0xb8, 0xae, 0xb3, 0x02, 0xe9, 0x60, 0x48, 0x82}};
constexpr EFI_GUID AFTER_LAUNCH_EVENT_GUID = {0x8c12a959, 0x70bc, 0x4362, {0xb4, 0x37, 0xb8, 0x05, 0x14, 0xa1, 0x91, 0x6e}};
// Installed with a null interface on a new handle while a boot-menu launch runs.
constexpr EFI_GUID BOOT_MENU_LAUNCH_GUID = {0xc8ac3a9a, 0x3aea, 0x4526, {0xa2, 0xa3, 0xb5, 0x7e, 0x7f, 0x68, 0xc3, 0x7e}};
// The shells whose start ends the post screen.
constexpr EFI_GUID SHELL_PROTOCOL_GUID = {0x6302d008, 0x7f9b, 0x4f30, {0x87, 0xac, 0x60, 0xc9, 0xfe, 0xf5, 0xda, 0x4e}};
constexpr EFI_GUID SHELL_INTERFACE_PROTOCOL_GUID = {0x47c7b223, 0xc42a, 0x11d2, {0x8e, 0x57, 0x00, 0xa0, 0xc9, 0x69, 0x72, 0x3b}};

// Status code values of the boot path.
constexpr UINT32 BOOT_READY_TO_BOOT_CODE = 0x03051001;
constexpr UINT32 BOOT_LOAD_ERROR_CODE = 0x03051002;
constexpr UINT32 BOOT_START_ERROR_CODE = 0x03051003;

// The removable-media boot file.
inline constexpr const CHAR16 *REMOVABLE_BOOT_FILE = u"\\EFI\\BOOT\\BOOTX64.EFI";

// The shell notifications while a UEFI image runs (null otherwise).
extern EFI_EVENT ShellNotifyEvent;
extern EFI_EVENT ShellInterfaceNotifyEvent;

EFI_STATUS LaunchBootOption(EFI_DEVICE_PATH_PROTOCOL *DevicePath, VOID *LoadOptions, UINT32 LoadOptionsSize, UINT8 ReportErrors);
// EFI_NOT_FOUND without such an option; otherwise the launch status, with
// BootCurrent set while it runs.
EFI_STATUS BootOptionByNumber(UINT16 OptionNumber, UINT16 *BootOrderEntry, UINTN Unused);
// Boots the boot menu item at Index (list order).
EFI_STATUS BootByMenuIndex(UINT16 Index, UINT8 Unused);
// Tries the file in every firmware volume; EFI_UNSUPPORTED when nothing was launched.
EFI_STATUS BootFvFile(const EFI_GUID *FileGuid);
// Tries the path on every simple file system; EFI_UNSUPPORTED when nothing was launched.
EFI_STATUS BootFilePath(const CHAR16 *FilePath);
// The secure-boot message for EFI_SECURITY_VIOLATION and EFI_ACCESS_DENIED.
VOID ShowBootSecurityMessage(EFI_STATUS Status);

// The next simple file system from *Index on, with a file node of FilePath
// appended (a new pool path); *Index moves past it, or becomes -1 (and the
// result null) when there is none.
EFI_DEVICE_PATH_PROTOCOL *NextFileSystemPath(INTN *Index, const CHAR16 *FilePath);
// For a USB class or WWID path: the file-system controller of a matching USB
// device from which the removable-media boot file loads; null otherwise.
EFI_HANDLE FindUsbBootHandle(const EFI_DEVICE_PATH_PROTOCOL *DevicePath);
// A new pool path: Base (null: none) followed by a file-path node of Name.
EFI_DEVICE_PATH_PROTOCOL *AppendFileNode(const EFI_DEVICE_PATH_PROTOCOL *Base, const CHAR16 *Name);

VOID RegisterShellNotifications();
VOID CloseShellNotifications();
VOID EFIAPI OnShellStarted(EFI_EVENT Event, VOID *Context);
