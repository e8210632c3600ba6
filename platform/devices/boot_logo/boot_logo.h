// What the platform gives the boot logo: an ACPI table protocol that keeps
// the installed tables (copies, by key), an OEM badging protocol with images
// a test or board sets, and the EDID Active protocol of a monitor.
#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "platform/console/protocol_binding.h"
#include "uefi/protocols/acpi_table.h"
#include "uefi/protocols/edid.h"
#include "interfaces/board/oem_badging.h"

namespace host {

class AcpiTables : public InstallableObject {
 public:
  AcpiTables();
  AcpiTables(const AcpiTables &) = delete;
  AcpiTables &operator=(const AcpiTables &) = delete;

  EFI_ACPI_TABLE_PROTOCOL *Protocol() { return &bound_.proto; }
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);

  // The installed tables by key, and the first one with the signature.
  const std::map<UINTN, std::vector<uint8_t>> &Tables() const { return tables_; }
  const std::vector<uint8_t> *Find(const char signature[4]) const;
  // What the next InstallAcpiTable / UninstallAcpiTable answers instead of
  // doing its work (EFI_SUCCESS: work normally).
  EFI_STATUS failInstall = EFI_SUCCESS;
  EFI_STATUS failUninstall = EFI_SUCCESS;
  size_t installCalls = 0;

  EFI_STATUS InstallTable(VOID *buffer, UINTN size, UINTN *key);
  EFI_STATUS UninstallTable(UINTN key);

 private:
  BoundProtocol<EFI_ACPI_TABLE_PROTOCOL, AcpiTables> bound_;
  std::map<UINTN, std::vector<uint8_t>> tables_;
  UINTN nextKey_ = 1;
};

class OemBadging : public InstallableObject {
 public:
  struct Image {
    std::vector<uint8_t> data;
    EFI_BADGING_FORMAT format = EfiBadgingFormatBMP;
    EFI_BADGING_DISPLAY_ATTRIBUTE attribute = EfiBadgingDisplayAttributeCenter;
    UINTN x = 0, y = 0;
  };
  OemBadging();
  OemBadging(const OemBadging &) = delete;
  OemBadging &operator=(const OemBadging &) = delete;

  EFI_OEM_BADGING_PROTOCOL *Protocol() { return &bound_.proto; }
  // GetImage allocates its answers from the pool of `bs`.
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);
  std::vector<Image> images;

  EFI_STATUS GetImage(UINT32 *instance, EFI_BADGING_FORMAT *format, UINT8 **data, UINTN *size, EFI_BADGING_DISPLAY_ATTRIBUTE *attribute,
                      UINTN *x, UINTN *y);

 private:
  BoundProtocol<EFI_OEM_BADGING_PROTOCOL, OemBadging> bound_;
  EFI_BOOT_SERVICES *bs_ = nullptr;
};

// The EDID of a monitor with one preferred detailed timing, as a block of
// `size` bytes (128 for a base block).
std::vector<uint8_t> MonitorEdid(uint16_t width, uint16_t height, bool preferred = true);

class EdidActive {
 public:
  explicit EdidActive(std::vector<uint8_t> edid);
  EdidActive(const EdidActive &) = delete;
  EdidActive &operator=(const EdidActive &) = delete;
  EFI_EDID_ACTIVE_PROTOCOL *Protocol() { return &proto_; }
  // Installs the protocol on an existing handle (a graphics output's).
  EFI_STATUS InstallOn(EFI_BOOT_SERVICES *bs, EFI_HANDLE handle);

 private:
  std::vector<uint8_t> edid_;
  EFI_EDID_ACTIVE_PROTOCOL proto_{};
};

}  // namespace host
