#include "engine/store/setup_data.h"

#include "engine/engine_globals.h"
#include "support/base_lib.h"
#include "uefi/protocols/firmware_volume2.h"
#include "uefi/protocols/loaded_image.h"


VOID *gSetupDataSection = nullptr;
UINT8 *gSetupData = nullptr;
UINTN gSetupDataSize = 0;
SCREEN_STRING_RECORD *gScreenStrings = nullptr;
OFFSET_TABLE *gPageTable = nullptr;
OFFSET_TABLE *gStoredPageTable = nullptr;
UINT8 *gPageBase = nullptr;
UINT8 *gStoredPageBase = nullptr;
UINT8 *gControlArea = nullptr;
UINT8 *gStoredControlArea = nullptr;
OFFSET_TABLE *gVariableTable = nullptr;
OFFSET_TABLE *gStoredVariableTable = nullptr;
UINT8 *gFormPackageLengths = nullptr;
UINTN gFormPackageLengthsSize = 0;
OFFSET_TABLE *gSpecialControlTable = nullptr;
OFFSET_TABLE *gFormSetHandleTable = nullptr;
FORMSET_HANDLE_RECORD *gFormSetHandleRecords = nullptr;
FORMSET_HANDLE_RECORD *gStoredFormSetHandleRecords = nullptr;
VOID *gProgressBarRecord = nullptr;

namespace {

EFI_STATUS ReadFileName(const EFI_DEVICE_PATH_PROTOCOL *path, EFI_GUID *name) {
  if (path == nullptr || path->Type != MEDIA_DEVICE_PATH || path->SubType != MEDIA_PIWG_FW_FILE_DP) return EFI_NOT_FOUND;
  UINT16 length = static_cast<UINT16>(path->Length[0] | (path->Length[1] << 8));
  if (length < sizeof(MEDIA_FW_VOL_FILEPATH_DEVICE_PATH)) return EFI_NOT_FOUND;
  CopyBytes(name, reinterpret_cast<const UINT8 *>(path) + sizeof(EFI_DEVICE_PATH_PROTOCOL), sizeof(EFI_GUID));
  return EFI_SUCCESS;
}

// Bounds checks over a block of `size` bytes; every sum is done in 64 bits
// from 32-bit inputs, so nothing wraps.
struct Bounds {
  const UINT8 *data;
  UINTN size;

  BOOLEAN Fits(UINT64 offset, UINT64 length) const { return offset <= size && length <= size - offset; }
  BOOLEAN Aligned(UINT64 offset, UINT64 alignment) const { return offset % alignment == 0; }
  UINT32 U32(UINT64 offset) const {
    UINT32 v = 0;
    CopyBytes(&v, data + offset, sizeof(v));
    return v;
  }
  UINT16 U16(UINT64 offset) const {
    UINT16 v = 0;
    CopyBytes(&v, data + offset, sizeof(v));
    return v;
  }
  // An offset table at `offset`: its count and entries must fit.
  BOOLEAN OffsetTable(UINT64 offset, UINT32 *count) const {
    if (!Aligned(offset, 4) || !Fits(offset, 4)) return FALSE;
    *count = U32(offset);
    return Fits(offset + 4, static_cast<UINT64>(*count) * 4);
  }
  UINT32 Entry(UINT64 table, UINT32 i) const { return U32(table + 4 + static_cast<UINT64>(i) * 4); }
};

BOOLEAN ValidControl(const Bounds &b, UINT64 at) {
  if (!b.Aligned(at, 8) || !b.Fits(at, sizeof(CONTROL_RECORD))) return FALSE;
  UINT16 dataSize = b.U16(at + offsetof(CONTROL_RECORD, DataSize));
  UINT8 extra = b.data[at + offsetof(CONTROL_RECORD, ExtraDefaultCount)];
  return b.Fits(at, ControlRecordSize(dataSize, extra));
}

BOOLEAN ValidPages(const Bounds &b, UINT64 pageTable, UINT64 controlArea) {
  UINT32 pages = 0;
  if (!b.OffsetTable(pageTable, &pages)) return FALSE;
  for (UINT32 p = 0; p < pages; ++p) {
    UINT64 at = b.Entry(pageTable, p);
    if (!b.Aligned(at, 8) || !b.Fits(at, sizeof(PAGE_RECORD))) return FALSE;
    UINT32 controls = b.U32(at + offsetof(PAGE_RECORD, ControlCount));
    if (!b.Fits(at + sizeof(PAGE_RECORD), static_cast<UINT64>(controls) * 4)) return FALSE;
    for (UINT32 c = 0; c < controls; ++c)
      if (!ValidControl(b, controlArea + b.U32(at + sizeof(PAGE_RECORD) + static_cast<UINT64>(c) * 4))) return FALSE;
  }
  return TRUE;
}

// A table of VARIABLE_RECORD-shaped entries, offsets relative to the table.
BOOLEAN ValidRecordTable(const Bounds &b, UINT64 table) {
  UINT32 count = 0;
  if (!b.OffsetTable(table, &count)) return FALSE;
  for (UINT32 i = 0; i < count; ++i) {
    UINT64 at = table + b.Entry(table, i);
    if (!b.Aligned(at, 8) || !b.Fits(at, sizeof(VARIABLE_RECORD))) return FALSE;
  }
  return TRUE;
}

BOOLEAN ValidHandleTable(const Bounds &b, UINT64 table) {
  UINT32 count = 0;
  if (!b.OffsetTable(table, &count)) return FALSE;
  if (count == 0) return TRUE;
  UINT64 first = table + b.Entry(table, 0);
  if (!b.Aligned(first, 4) || !b.Fits(first, static_cast<UINT64>(count) * sizeof(FORMSET_HANDLE_RECORD))) return FALSE;
  for (UINT32 i = 0; i < count; ++i) {
    UINT64 at = table + b.Entry(table, i);
    if (!b.Aligned(at, 4) || !b.Fits(at, sizeof(FORMSET_HANDLE_RECORD))) return FALSE;
  }
  return TRUE;
}

VOID ClearTableGlobals() {
  gScreenStrings = nullptr;
  gPageTable = gStoredPageTable = nullptr;
  gPageBase = gStoredPageBase = nullptr;
  gControlArea = gStoredControlArea = nullptr;
  gVariableTable = gStoredVariableTable = nullptr;
  gFormPackageLengths = nullptr;
  gFormPackageLengthsSize = 0;
  gSpecialControlTable = nullptr;
  gFormSetHandleTable = nullptr;
  gFormSetHandleRecords = gStoredFormSetHandleRecords = nullptr;
}

}  // namespace

EFI_STATUS LoadSetupDataSection(EFI_HANDLE ImageHandle) {
  EFI_LOADED_IMAGE_PROTOCOL *image = nullptr;
  EFI_STATUS status = gEngineBS->HandleProtocol(ImageHandle, &EFI_LOADED_IMAGE_PROTOCOL_GUID, reinterpret_cast<VOID **>(&image));
  if (EFI_ERROR(status)) return status;
  EFI_FIRMWARE_VOLUME2_PROTOCOL *volume = nullptr;
  status = gEngineBS->HandleProtocol(image->DeviceHandle, &EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID, reinterpret_cast<VOID **>(&volume));
  if (EFI_ERROR(status)) return status;
  EFI_GUID fileName;
  status = ReadFileName(image->FilePath, &fileName);
  if (EFI_ERROR(status)) return status;

  for (UINTN instance = 0;; ++instance) {
    VOID *buffer = nullptr;
    UINTN size = 0;
    UINT32 authentication = 0;
    status = volume->ReadSection(volume, &fileName, EFI_SECTION_FREEFORM_SUBTYPE_GUID, instance, &buffer, &size, &authentication);
    if (!EFI_ERROR(status) && buffer != nullptr && size >= sizeof(EFI_GUID)) {
      EFI_GUID subtype;
      CopyBytes(&subtype, buffer, sizeof(subtype));
      if (GuidEquals(subtype, SETUP_DATA_SECTION_GUID)) {
        FreeAndClear(&gSetupDataSection);
        gSetupDataSection = buffer;
        gSetupData = static_cast<UINT8 *>(buffer) + sizeof(EFI_GUID);
        gSetupDataSize = size - sizeof(EFI_GUID);
        return EFI_SUCCESS;
      }
    }
    FreeAndClear(&buffer);
    if (EFI_ERROR(status)) return status;
  }
}

EFI_STATUS ValidateSetupData(const UINT8 *data, UINTN size) {
  if (data == nullptr || size < sizeof(SETUP_DATA_HEADER)) return EFI_VOLUME_CORRUPTED;
  SETUP_DATA_HEADER header;
  CopyBytes(&header, data, sizeof(header));
  Bounds b{data, size};
  if (!b.Fits(header.ScreenStringsOffset, sizeof(SCREEN_STRING_RECORD)) || !b.Aligned(header.ScreenStringsOffset, 2) ||
      !b.Fits(header.ControlAreaOffset, 0) || !b.Aligned(header.ControlAreaOffset, 8) ||
      !ValidPages(b, header.PageTableOffset, header.ControlAreaOffset) || !ValidRecordTable(b, header.VariableTableOffset) ||
      header.SpecialControlTableOffset < header.FormPackageLengthsOffset ||
      !b.Fits(header.FormPackageLengthsOffset, header.SpecialControlTableOffset - header.FormPackageLengthsOffset) ||
      !ValidRecordTable(b, header.SpecialControlTableOffset) || !ValidHandleTable(b, header.FormSetHandleTableOffset))
    return EFI_VOLUME_CORRUPTED;
  return EFI_SUCCESS;
}

EFI_STATUS MapSetupData() {
  if (gSetupData == nullptr) return EFI_NOT_READY;
  EFI_STATUS status = ValidateSetupData(gSetupData, gSetupDataSize);
  if (EFI_ERROR(status)) {
    ClearTableGlobals();
    return status;
  }
  const SETUP_DATA_HEADER *header = reinterpret_cast<const SETUP_DATA_HEADER *>(gSetupData);
  gScreenStrings = reinterpret_cast<SCREEN_STRING_RECORD *>(gSetupData + header->ScreenStringsOffset);
  gPageTable = gStoredPageTable = reinterpret_cast<OFFSET_TABLE *>(gSetupData + header->PageTableOffset);
  gPageBase = gStoredPageBase = gSetupData;
  gControlArea = gStoredControlArea = gSetupData + header->ControlAreaOffset;
  gVariableTable = gStoredVariableTable = reinterpret_cast<OFFSET_TABLE *>(gSetupData + header->VariableTableOffset);
  gFormPackageLengths = gSetupData + header->FormPackageLengthsOffset;
  gFormPackageLengthsSize = header->SpecialControlTableOffset - header->FormPackageLengthsOffset;
  gSpecialControlTable = reinterpret_cast<OFFSET_TABLE *>(gSetupData + header->SpecialControlTableOffset);
  gFormSetHandleTable = reinterpret_cast<OFFSET_TABLE *>(gSetupData + header->FormSetHandleTableOffset);
  gFormSetHandleRecords = gStoredFormSetHandleRecords =
      gFormSetHandleTable->Count == 0
          ? nullptr
          : reinterpret_cast<FORMSET_HANDLE_RECORD *>(reinterpret_cast<UINT8 *>(gFormSetHandleTable) + OffsetTableEntries(gFormSetHandleTable)[0]);
  if (gProgressBarRecord == nullptr) {
    gProgressBarRecord = AllocZeroPool(PROGRESS_BAR_RECORD_SIZE);
    if (gProgressBarRecord == nullptr) return EFI_OUT_OF_RESOURCES;
  }
  return EFI_SUCCESS;
}

VOID FreeSetupData() {
  ClearTableGlobals();
  FreeAndClear(&gProgressBarRecord);
  FreeAndClear(&gSetupDataSection);
  gSetupData = nullptr;
  gSetupDataSize = 0;
}

EFI_STATUS GetPageRecord(UINTN PageIndex, PAGE_RECORD **Record) {
  if (gPageTable == nullptr || gPageBase == nullptr) return EFI_NOT_READY;
  if (PageIndex >= gPageTable->Count) return EFI_INVALID_PARAMETER;
  *Record = reinterpret_cast<PAGE_RECORD *>(gPageBase + OffsetTableEntries(gPageTable)[PageIndex]);
  return EFI_SUCCESS;
}

BOOLEAN IsModalPage(UINTN PageIndex) {
  if (gSetupData == nullptr) return FALSE;
  PAGE_RECORD *page = nullptr;
  if (EFI_ERROR(GetPageRecord(PageIndex, &page))) return FALSE;
  return (page->Flags & PAGE_FLAG_MODAL) != 0 ? TRUE : FALSE;
}

UINT32 GetVariableCount() { return gVariableTable == nullptr ? 0 : gVariableTable->Count; }

VARIABLE_RECORD *GetVariableRecord(UINT32 Index) {
  if (Index >= GetVariableCount()) return nullptr;
  return reinterpret_cast<VARIABLE_RECORD *>(reinterpret_cast<UINT8 *>(gVariableTable) + OffsetTableEntries(gVariableTable)[Index]);
}
