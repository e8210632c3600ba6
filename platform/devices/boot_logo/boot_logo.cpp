/*
 * Provides in-memory versions of three firmware protocols: a store of ACPI tables, a source of OEM
 * images and a monitor's EDID. For the first two, C entry points pass each call to the owning
 * object, whose Install refuses to run again while the protocol is installed. Tables are copied in
 * and images are copied out, so callers' buffers stay independent of the stored data. The EDID
 * protocol instead points straight into its object's own bytes, which MonitorEdid can supply.
 */
#include "platform/devices/boot_logo/boot_logo.h"

#include <cstring>
#include <utility>

namespace host {
namespace {

using AcpiBound = BoundProtocol<EFI_ACPI_TABLE_PROTOCOL, AcpiTables>;
using BadgingBound = BoundProtocol<EFI_OEM_BADGING_PROTOCOL, OemBadging>;

EFI_STATUS EFIAPI InstallFn(EFI_ACPI_TABLE_PROTOCOL *This, VOID *buffer, UINTN size, UINTN *key) {
  return AcpiBound::From(This).InstallTable(buffer, size, key);
}
EFI_STATUS EFIAPI UninstallFn(EFI_ACPI_TABLE_PROTOCOL *This, UINTN key) { return AcpiBound::From(This).UninstallTable(key); }

EFI_STATUS EFIAPI GetImageFn(EFI_OEM_BADGING_PROTOCOL *This, UINT32 *instance, EFI_BADGING_FORMAT *format, UINT8 **data, UINTN *size,
                             EFI_BADGING_DISPLAY_ATTRIBUTE *attribute, UINTN *x, UINTN *y) {
  return BadgingBound::From(This).GetImage(instance, format, data, size, attribute, x, y);
}

}  // namespace

AcpiTables::AcpiTables() {
  bound_.owner = this;
  bound_.proto.InstallAcpiTable = InstallFn;
  bound_.proto.UninstallAcpiTable = UninstallFn;
}

EFI_STATUS AcpiTables::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  if (bs == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  if (install_.Installed()) return EFI_ALREADY_STARTED;
  return install_.Install(bs, handle, {{&EFI_ACPI_TABLE_PROTOCOL_GUID, &bound_.proto}});
}

const std::vector<uint8_t> *AcpiTables::Find(const char signature[4]) const {
  // Keys rise with each install, so map order is install order and the oldest matching table is
  // returned. The pointer is good until that table is uninstalled.
  for (const auto &[key, table] : tables_)
    if (table.size() >= 4 && std::memcmp(table.data(), signature, 4) == 0) return &table;
  return nullptr;
}

EFI_STATUS AcpiTables::InstallTable(VOID *buffer, UINTN size, UINTN *key) {
  // Counted before the checks, so refused calls are included.
  ++installCalls;
  if (buffer == nullptr || key == nullptr || size < 36) return EFI_INVALID_PARAMETER;
  // The exchange resets the field, so one setting fails one call. Calls refused above leave it in
  // place for a later one.
  if (failInstall != EFI_SUCCESS) return std::exchange(failInstall, EFI_SUCCESS);
  // The table's own length must match the size given.
  uint32_t length = 0;
  // The length field sits at offset 4 of an ACPI table header; the 36-byte minimum checked above
  // keeps this read inside the buffer.
  std::memcpy(&length, static_cast<uint8_t *>(buffer) + 4, 4);
  if (length != size) return EFI_INVALID_PARAMETER;
  const auto *bytes = static_cast<const uint8_t *>(buffer);
  *key = nextKey_++;
  tables_[*key] = std::vector<uint8_t>(bytes, bytes + size);
  return EFI_SUCCESS;
}

EFI_STATUS AcpiTables::UninstallTable(UINTN key) {
  // A forced failure is used up here as well, and the table stays installed.
  if (failUninstall != EFI_SUCCESS) return std::exchange(failUninstall, EFI_SUCCESS);
  return tables_.erase(key) != 0 ? EFI_SUCCESS : EFI_NOT_FOUND;
}

OemBadging::OemBadging() {
  bound_.owner = this;
  bound_.proto.GetImage = GetImageFn;
}

EFI_STATUS OemBadging::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  if (bs == nullptr || handle == nullptr) return EFI_INVALID_PARAMETER;
  if (install_.Installed()) return EFI_ALREADY_STARTED;
  // GetImage allocates through bs_, so it is set before the protocol can be found.
  bs_ = bs;
  return install_.Install(bs, handle, {{&EFI_OEM_BADGING_PROTOCOL_GUID, &bound_.proto}});
}

EFI_STATUS OemBadging::GetImage(UINT32 *instance, EFI_BADGING_FORMAT *format, UINT8 **data, UINTN *size,
                                EFI_BADGING_DISPLAY_ATTRIBUTE *attribute, UINTN *x, UINTN *y) {
  if (instance == nullptr || format == nullptr || data == nullptr || size == nullptr || attribute == nullptr || x == nullptr || y == nullptr)
    return EFI_INVALID_PARAMETER;
  // *instance is the caller's cursor, started at 0. With two images, the calls at 0 and 1 succeed
  // and the third ends the loop with EFI_NOT_FOUND.
  if (*instance >= images.size()) return EFI_NOT_FOUND;
  const Image &image = images[*instance];
  VOID *copy = nullptr;
  // The object keeps no record of this buffer, so freeing it falls to the caller. An image without
  // data still gets a one-byte allocation, while *size says 0.
  EFI_STATUS status = bs_->AllocatePool(EfiBootServicesData, image.data.size() ? image.data.size() : 1, &copy);
  if (EFI_ERROR(status)) return status;
  if (!image.data.empty()) std::memcpy(copy, image.data.data(), image.data.size());
  *data = static_cast<UINT8 *>(copy);
  *size = image.data.size();
  *format = image.format;
  *attribute = image.attribute;
  *x = image.x;
  *y = image.y;
  // Advanced only on success: a failed allocation leaves the cursor and the outputs untouched, so
  // the same image can be asked for again.
  ++*instance;
  return EFI_SUCCESS;
}

std::vector<uint8_t> MonitorEdid(uint16_t width, uint16_t height, bool preferred) {
  std::vector<uint8_t> edid(128, 0);
  const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
  std::memcpy(edid.data(), header, 8);
  edid[18] = 1;
  edid[19] = 4;
  edid[24] = preferred ? 0x0A : 0x08;
  // The first detailed timing descriptor: active pixels in bytes 56/58 and
  // lines in 59/61 (upper four bits in the high nibbles).
  edid[54] = 0x01;
  // For 1920 x 1080: 1920 is 0x780, giving 0x80 here and 0x70 in byte 58; 1080 is 0x438, giving
  // 0x38 and 0x40. Twelve bits are stored, so a size above 4095 loses its top bits.
  edid[56] = uint8_t(width);
  edid[58] = uint8_t((width >> 8) << 4);
  edid[59] = uint8_t(height);
  edid[61] = uint8_t((height >> 8) << 4);
  uint8_t sum = 0;
  for (int i = 0; i < 127; ++i) sum = uint8_t(sum + edid[i]);
  // Brings the sum of all 128 bytes to 0 modulo 256, as EDID requires: a sum of 0xFA gives 0x06.
  // Bytes must be set before this step, or the checksum no longer fits.
  edid[127] = uint8_t(0 - sum);
  return edid;
}

EdidActive::EdidActive(std::vector<uint8_t> edid) : edid_(std::move(edid)) {
  proto_.SizeOfEdid = uint32_t(edid_.size());
  // Points into edid_, so the object must outlive the installed protocol and edid_ must not be
  // resized.
  proto_.Edid = edid_.empty() ? nullptr : edid_.data();
}

EFI_STATUS EdidActive::InstallOn(EFI_BOOT_SERVICES *bs, EFI_HANDLE handle) {
  // &handle is the address of the local copy: if it were null, the new handle made for it would
  // never reach the caller.
  return bs->InstallProtocolInterface(&handle, &EFI_EDID_ACTIVE_PROTOCOL_GUID, EFI_NATIVE_INTERFACE, &proto_);
}

}  // namespace host
