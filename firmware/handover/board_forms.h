// The board's form sets on a firmware that does not know the board: the
// hand-over application publishes each package list of the board's form-set
// file in the firmware's HII database, on a driver handle of its own with a
// vendor device path and an HII Config Access protocol that keeps the form
// set's buffer varstores in the variables of the same names (through the
// runtime services), as the board's setup drivers do. It also writes the
// board's default variables that the firmware's store lacks.
#pragma once

#include "uefi/system_table.h"

// Publishes every package list of Lists (Size bytes, one list after
// another; the database keeps copies). Returns how many were published in
// *Count; an error when a list is malformed or cannot be published (the
// lists before it stay).
EFI_STATUS InstallBoardForms(VOID *Lists, UINTN Size, UINTN *Count);

// Writes each variable of the defaults file (Size bytes of records: vendor
// GUID, attributes, name size, data size, name, data) that the store does
// not hold yet. Returns how many were written in *Written; an error for a
// malformed file or a failed write.
EFI_STATUS WriteBoardDefaults(const VOID *Records, UINTN Size, UINTN *Written);

// The HII Config Access protocol of the form set whose form package is
// FormPackage (its varstores are read from its IFR), as the Number-th list
// gets it: its driver's path is a hardware vendor node (GUID
// 6B1C9D52-44E0-4F3A-9D27-815E0C3A72D4) whose data is Number (32 bits),
// then the end. Exposed for the host tests of the configuration strings;
// null when out of pool.
struct EFI_HII_CONFIG_ACCESS_PROTOCOL;
EFI_HII_CONFIG_ACCESS_PROTOCOL *NewBoardConfigAccess(const VOID *FormPackage, UINTN PackageSize, UINT32 Number);
