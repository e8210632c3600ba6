// The driver's firmware file, as the board's firmware would hold it: the
// hand-over application puts the driver image and its setup-data section into
// a firmware volume of its own (a handle with Firmware Volume 2 and a
// device path) and loads the image from there, so the driver finds its
// setup data where it looks on the board.
#pragma once

#include "uefi/system_table.h"

// Reads the whole file Path of the volume on Device into a new pool buffer.
EFI_STATUS ReadWholeFile(EFI_HANDLE Device, const CHAR16 *Path, VOID **Buffer, UINTN *Size);

// Installs the volume holding one file: the driver, whose one freeform
// section is Section (kept by the volume from now on). Returns the volume's
// handle.
EFI_STATUS InstallDriverVolume(VOID *Section, UINTN SectionSize, EFI_HANDLE *Volume);

// Puts the board's quiet-boot logo file (kept by the volume from now on)
// into the volume, as a file with one raw section.
VOID AddVolumeLogo(VOID *Logo, UINTN LogoSize);

// Loads the driver image (Image, ImageSize bytes) as the volume's file; the
// image's file path is then the file's node, as for a driver of the board's
// firmware.
EFI_STATUS LoadDriverFromVolume(EFI_HANDLE Parent, VOID *Image, UINTN ImageSize, EFI_HANDLE *Driver);
