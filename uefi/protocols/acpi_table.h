// ACPI Table protocol: installs and removes ACPI tables (the firmware keeps
// its own copy of each installed table).
#pragma once

#include "uefi/base.h"

constexpr EFI_GUID EFI_ACPI_TABLE_PROTOCOL_GUID = {0xffe06bdd, 0x6107, 0x46a6, {0x7b, 0xb2, 0x5a, 0x9c, 0x7e, 0xc5, 0x27, 0x5c}};

struct EFI_ACPI_TABLE_PROTOCOL {
  EFI_STATUS(EFIAPI *InstallAcpiTable)(EFI_ACPI_TABLE_PROTOCOL *This, VOID *AcpiTableBuffer, UINTN AcpiTableBufferSize, UINTN *TableKey);
  EFI_STATUS(EFIAPI *UninstallAcpiTable)(EFI_ACPI_TABLE_PROTOCOL *This, UINTN TableKey);
};
static_assert(sizeof(EFI_ACPI_TABLE_PROTOCOL) == 16);
