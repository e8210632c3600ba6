// Boot option names: device paths as short texts, the names of legacy
// devices' messaging nodes, drive labels of hard-disk boot options, the size
// text of the disk an option leads to, and the full path of a short-form
// hard-drive path.
#pragma once

#include "uefi/base.h"
#include "uefi/device_path.h"

struct HDD_INFO;

// A new pool text of at most 511 characters for the nodes of Path, or null.
CHAR16 *DevicePathToStr(const EFI_DEVICE_PATH_PROTOCOL *Path);
// A new pool text (at most 50 characters) for the last messaging node of the
// controller's device path, or null. BbsIndex and the HddCount records of
// Hdd name an ATAPI drive's IDE channel (SATA when its IDENTIFY data says so).
CHAR16 *GetMessagingNodeName(EFI_HANDLE Controller, UINT16 BbsIndex, const HDD_INFO *Hdd, UINT16 HddCount);
// The whole disk's Block I/O handle for a partition's handle, else Handle.
EFI_HANDLE GetWholeDiskHandle(EFI_HANDLE Handle);
// Writes the drive's model name (at most 100 characters with the terminator)
// and returns its length (0 for none).
UINTN GetDiskModelName(EFI_HANDLE Handle, CHAR16 *Buffer);

// The board connector of a disk: SATA_LABEL_NONE, SATA_LABEL_M2, or k for
// the SATA connector k + 1.
constexpr UINT8 SATA_LABEL_NONE = 255;
constexpr UINT8 SATA_LABEL_M2 = 6;
UINT8 GetSataPortLabel(EFI_HANDLE Disk);

// HOOK_BEFORE_SETUP: the drive labels of hard-disk boot options.
VOID DecorateBootOptionNames();
// A new description for a short-form hard-drive boot option, or null.
CHAR16 *DecorateDriveName(const EFI_DEVICE_PATH_PROTOCOL *Path, const CHAR16 *Description);

// " (%ldMB)" of the disk a path leads to (a path through an ATAPI, USB,
// SATA or NVMe node, or a BBS node of subtype 9), written into Text of
// TextSize characters; FALSE when it names no disk with media.
BOOLEAN GetDiskSizeText(const EFI_DEVICE_PATH_PROTOCOL *Path, CHAR16 *Text, UINTN TextSize);
// The partition a short-form hard-drive path names, with the rest of the
// path: a new pool path, or null when no partition matches.
EFI_DEVICE_PATH_PROTOCOL *ExpandHardDrivePath(const EFI_DEVICE_PATH_PROTOCOL *DevicePath);
