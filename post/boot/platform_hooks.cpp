#include "post/boot/platform_hooks.h"

#include "engine/engine_globals.h"
#include "engine/named_event.h"
#include "engine/forms/page_model.h"
#include "engine/forms/save_changes.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "interfaces/board/platform_hooks.h"
#include "interfaces/driver/setup_services.h"
#include "post/boot/boot_flow.h"
#include "post/screen/boot_graphics.h"
#include "post/boot/boot_launch.h"
#include "post/services/post_manager.h"
#include "post/screen/post_screen.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/firmware_tables.h"
#include "support/hardware.h"
#include "support/pool.h"
#include "support/variable.h"
#include "uefi/protocols/block_io.h"
#include "uefi/protocols/simple_file_system.h"
#include "uefi/protocols/simple_text_in.h"
#include "uefi/runtime_services.h"

UINT8 CsmStateAtSetup = CSM_ON;
UINT8 ForceCsmPresent = 0;
VOID *RsdpTable = nullptr;
VOID *LegacyRsdpCopy = nullptr;
UINTN LegacyRsdpCopySize = 0;
CPU_VARIABLE_SNAPSHOT CpuVariableSnapshotA = {nullptr, 0, FALSE};
CPU_VARIABLE_SNAPSHOT CpuVariableSnapshotB = {nullptr, 0, FALSE};

namespace {

constexpr UINT32 kNvBsRt = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

template <class T>
T *Locate(const EFI_GUID &Guid, EFI_STATUS *Status = nullptr) {
  VOID *interface = nullptr;
  EFI_STATUS status = gEngineBS->LocateProtocol(&Guid, nullptr, &interface);
  if (!EFI_ERROR(status) && interface == nullptr) status = EFI_NOT_FOUND;
  if (Status != nullptr) *Status = status;
  return EFI_ERROR(status) ? nullptr : static_cast<T *>(interface);
}

// A deletion names no attributes: whatever the variable's own are, a
// firmware's variable services take that (and refuse non-volatile alone).
VOID DeleteVariable(const CHAR16 *Name, const EFI_GUID &Guid) {
  EFI_STATUS status = gEngineRT->SetVariable(Name, &Guid, 0, 0, nullptr);
  if (status != EFI_NOT_FOUND) TraceFailure("delete variable", status);
}

BOOLEAN VariableExists(const CHAR16 *Name, const EFI_GUID &Guid) {
  UINT8 probe = 0;
  UINTN size = sizeof(probe);
  EFI_STATUS status = gEngineRT->GetVariable(Name, &Guid, nullptr, &size, &probe);
  return (!EFI_ERROR(status) || status == EFI_BUFFER_TOO_SMALL) ? TRUE : FALSE;
}

// ---- console input ----

BOOLEAN ConsoleInputAnnounced = FALSE;
EFI_EVENT ConsoleInputWatch = nullptr;
VOID *ConsoleInputRegistration = nullptr;

VOID EFIAPI EmptyNotify(EFI_EVENT Event, VOID *Context) {}

EFI_STATUS AnnounceConsoleInput() {
  EFI_EVENT event = nullptr;
  EFI_STATUS status = gEngineBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, EmptyNotify, nullptr, &CONSOLE_INPUT_READY_GROUP_GUID, &event);
  if (EFI_ERROR(status)) return TracedStatus("CreateEventEx console input group", status);
  TraceFailure("SignalEvent console input group", gEngineBS->SignalEvent(event));
  TraceFailure("CloseEvent console input group", gEngineBS->CloseEvent(event));
  ConsoleInputAnnounced = TRUE;
  return EFI_SUCCESS;
}

VOID EFIAPI OnTextInputInstalled(EFI_EVENT Event, VOID *Context) {
  if (ConsoleInputAnnounced || gEngineST->ConIn == nullptr) return;
  (VOID)AnnounceConsoleInput();  // reported where it failed
}

// ---- CSM policy at save ----

EFI_EVENT CsmSaveEvent = nullptr;
VOID *CsmSaveRegistration = nullptr;

VOID EFIAPI ApplyCsmPolicyOnSave(EFI_EVENT Event, VOID *Context) {
  TraceFailure("CloseEvent CSM policy", gEngineBS->CloseEvent(Event));
  if (Event == CsmSaveEvent) CsmSaveEvent = nullptr;
  SETUP_SERVICES_PROTOCOL *services = Locate<SETUP_SERVICES_PROTOCOL>(SETUP_SERVICES_PROTOCOL_GUID);
  if (services == nullptr) return;
  VOID *setup = nullptr;
  UINTN setupSize = 0;
  if (EFI_ERROR(services->FindCachedVariable(u"Setup", &BOARD_SETUP_GUID, &setup, &setupSize)) || setup == nullptr ||
      setupSize < BOARD_SETUP_INDEXED_SIZE)
    return;
  UINT8 *bytes = static_cast<UINT8 *>(setup);
  VOID *secure = nullptr;
  UINTN secureSize = 0;
  const BOOLEAN secureBoot = !EFI_ERROR(services->FindCachedVariable(u"SecureBootSetup", &SECURE_BOOT_SETUP_GUID, &secure, &secureSize)) &&
                             secure != nullptr && secureSize >= 1 && static_cast<const UINT8 *>(secure)[0] == 1;
  const UINT8 choice = bytes[SETUP_CSM_CHOICE_BYTE];
  if (choice != 0) {
    bytes[SETUP_CSM_STATE_BYTE] = choice;
  } else {
    bytes[SETUP_CSM_STATE_BYTE] = secureBoot ? CSM_OFF : CSM_ON;
    static const UINT8 kDefaults[] = {0, 5, 5, 2, 5};
    CopyBytes(bytes + SETUP_CSM_DEFAULTS_BYTE, kDefaults, sizeof(kDefaults));
    if (ForceCsmPresent != 0) bytes[SETUP_CSM_STATE_BYTE] = CSM_ON;
  }
  if (CsmStateAtSetup == CSM_OFF && bytes[SETUP_CSM_STATE_BYTE] == CSM_ON) {
    DeleteVariable(u"DefaultBootOrder", DEFAULT_BOOT_ORDER_GUID);
    DeleteVariable(u"DefaultLegacyDevOrder", DEFAULT_LEGACY_DEV_ORDER_GUID);
  }
}

// ---- legacy region ----

struct RSDP_HEAD {
  CHAR8 Signature[8];
  UINT8 Checksum;
  CHAR8 OemId[6];
  UINT8 Revision;  // 15
  UINT32 RsdtAddress;
  UINT32 Length;   // 20, revision 2 on
};
constexpr UINTN kRsdpRevision0Size = 20;
constexpr UINTN kRsdpRevision2Size = 36;
constexpr UINTN kSmbiosEntryPointSize = 31;
constexpr UINTN kLegacyAlignment = 16;

// The RSDP's own size: 20 bytes for revision 0, its length field from
// revision 2 on (never less than the revision-0 part, never more than the
// 36 bytes of the revision-2 table).
UINTN RsdpSize(const VOID *Rsdp) {
  const UINT8 *bytes = static_cast<const UINT8 *>(Rsdp);
  if (bytes[offsetof(RSDP_HEAD, Revision)] < 2) return kRsdpRevision0Size;
  const UINT32 length = ReadU32(bytes + offsetof(RSDP_HEAD, Length));
  if (length < kRsdpRevision0Size) return kRsdpRevision0Size;
  return length > kRsdpRevision2Size ? kRsdpRevision2Size : length;
}

UINT64 SavedFixedMtrrs[4] = {0, 0, 0, 0};
// The order in which the fixed-range MTRRs of the region are saved and set.
constexpr UINT32 kFixedMtrrs[4] = {0x26E, 0x26F, 0x26C, 0x26D};

// ---- vendor boot manager ----

constexpr const CHAR16 *kBootManagerPrefix = u"EFI\\";
constexpr const CHAR16 *kBootManagerSuffix = u"\\Boot\\bootmgfw.efi";

// "EFI\<directory>\Boot\bootmgfw.efi" in a new pool string, the directory
// taken only up to the end of its field.
CHAR16 *BootManagerPath(const VENDOR_BOOT_MANAGER_RECORD &Record) {
  UINTN directory = 0;
  while (directory < VENDOR_BOOT_MANAGER_DIRECTORY_CHARS && Record.Directory[directory] != 0) ++directory;
  const UINTN prefix = StrLength(kBootManagerPrefix), suffix = StrLength(kBootManagerSuffix);
  CHAR16 *path = static_cast<CHAR16 *>(AllocPool((prefix + directory + suffix + 1) * sizeof(CHAR16)));
  if (path == nullptr) return nullptr;
  CopyBytes(path, kBootManagerPrefix, prefix * sizeof(CHAR16));
  CopyBytes(path + prefix, Record.Directory, directory * sizeof(CHAR16));
  CopyBytes(path + prefix + directory, kBootManagerSuffix, suffix * sizeof(CHAR16));
  path[prefix + directory + suffix] = 0;
  return path;
}

BOOLEAN OnFixedMedia(EFI_HANDLE Handle) {
  EFI_BLOCK_IO_PROTOCOL *blockIo = nullptr;
  if (EFI_ERROR(gEngineBS->HandleProtocol(Handle, &EFI_BLOCK_IO_PROTOCOL_GUID, reinterpret_cast<VOID **>(&blockIo))) || blockIo == nullptr ||
      blockIo->Media == nullptr)
    return FALSE;
  return blockIo->Media->RemovableMedia ? FALSE : TRUE;
}

BOOLEAN FileOpens(EFI_HANDLE Handle, const CHAR16 *Path) {
  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *fs = nullptr;
  if (EFI_ERROR(gEngineBS->HandleProtocol(Handle, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, reinterpret_cast<VOID **>(&fs))) || fs == nullptr)
    return FALSE;
  EFI_FILE_PROTOCOL *root = nullptr;
  if (EFI_ERROR(fs->OpenVolume(fs, &root)) || root == nullptr) return FALSE;
  EFI_FILE_PROTOCOL *file = nullptr;
  const BOOLEAN opened = !EFI_ERROR(root->Open(root, &file, Path, EFI_FILE_MODE_READ, 0)) && file != nullptr;
  if (opened) TraceFailure("Close boot manager", file->Close(file));
  TraceFailure("Close volume", root->Close(root));
  return opened;
}

VOID StartBootManagerOn(EFI_HANDLE Handle, const CHAR16 *Path) {
  EFI_DEVICE_PATH_PROTOCOL *device = nullptr;
  if (EFI_ERROR(gEngineBS->HandleProtocol(Handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, reinterpret_cast<VOID **>(&device))) || device == nullptr)
    return;
  EFI_DEVICE_PATH_PROTOCOL *file = AppendFileNode(device, Path);
  if (file == nullptr) return;
  EFI_HANDLE image = nullptr;
  EFI_STATUS status = gEngineBS->LoadImage(TRUE, gEngineImageHandle, file, nullptr, 0, &image);
  FreeAndClear(&file);
  if (EFI_ERROR(status)) {
    TraceFailure("LoadImage boot manager", status);
    return;
  }
  TraceFailure("boot manager start event", SignalNamedEvent(&BEFORE_IMAGE_START_EVENT_GUID));
  TraceFailure("StartImage boot manager", gEngineBS->StartImage(image, nullptr, nullptr));
}

// ---- processor snapshots ----

VOID TakeCpuSnapshot(CPU_VARIABLE_SNAPSHOT &Snapshot, UINT32 Signature) {
  UINT32 eax = 0, ebx = 0;
  Cpuid(0x80000001, 0, &eax, &ebx, nullptr, nullptr);
  if ((eax & 0x0FFF0F00) != Signature || (ebx >> 28) != 2) return;
  const UINT32 count = GetVariableCount();
  for (UINT32 i = 0; i < count; ++i) {
    const VARIABLE_RECORD *record = GetVariableRecord(i);
    if (record == nullptr || !SameGuid(record->VendorGuid, CPU_SNAPSHOT_VENDOR_GUID)) continue;
    UINTN size = 0;
    VOID *value = GetCachedVariable(i, &size);
    if (value == nullptr || size == 0) continue;
    VOID *copy = AllocPool(size);
    if (copy == nullptr) continue;
    CopyBytes(copy, value, size);
    FreeAndClear(&Snapshot.Copy);
    Snapshot.Copy = copy;
    Snapshot.Size = size;
    Snapshot.Taken = TRUE;
  }
}

}  // namespace

BOOLEAN ReadBoardSetup(UINT8 *Buffer) {
  VOID *value = nullptr;
  UINTN size = 0;
  EFI_STATUS status = ReadVariableGrow(u"Setup", &BOARD_SETUP_GUID, nullptr, &size, &value);
  const BOOLEAN usable = !EFI_ERROR(status) && value != nullptr && size >= BOARD_SETUP_INDEXED_SIZE;
  if (usable) {
    ZeroBytes(Buffer, BOARD_SETUP_SIZE);
    CopyBytes(Buffer, value, size < BOARD_SETUP_SIZE ? size : BOARD_SETUP_SIZE);
  }
  FreeAndClear(&value);
  return usable;
}

VOID LegacyRegionAccess(BOOLEAN Open) {
  const UINT64 sysCfg = ReadMsr(MSR_SYSCFG);
  WriteMsr(MSR_SYSCFG, sysCfg | SYSCFG_FIXED_MTRR_DRAM_BITS);
  for (UINTN i = 0; i < 4; ++i) {
    if (Open) {
      SavedFixedMtrrs[i] = ReadMsr(kFixedMtrrs[i]);
      WriteMsr(kFixedMtrrs[i], FIXED_MTRR_READ_WRITE);
    } else {
      WriteMsr(kFixedMtrrs[i], SavedFixedMtrrs[i]);
    }
  }
  WriteMsr(MSR_SYSCFG, sysCfg);
}

VOID HideSetupPrompt() {
  UINT8 control[29];
  if (!ReadExactVariable(u"SIBoardItemControl", &BOARD_ITEM_CONTROL_GUID, control, sizeof(control)) || control[7] != 0) return;
  UINT64 width = 0, height = 0;
  GetScreenResolution(&width, &height);  // unknown: 0 x 0, below the large screen
  if (width >= LARGE_SCREEN_WIDTH || height >= LARGE_SCREEN_HEIGHT) return;
  CHAR16 blanks[51];
  for (UINTN i = 0; i < 50; ++i) blanks[i] = u' ';
  blanks[50] = 0;
  TraceFailure("DrawPostText prompt cover", DrawPostText(blanks, 0, 60, 5, 0x989898, 0));
}

VOID RunPendingReset() {
  PENDING_RESET_RECORD *record = Locate<PENDING_RESET_RECORD>(PENDING_RESET_RECORD_GUID);
  if (record == nullptr || record->Pending == 0) return;
  record->Pending = 0;
  gEngineRT->ResetSystem(static_cast<EFI_RESET_TYPE>(record->ResetType), EFI_SUCCESS, 0, nullptr);
  for (;;) __asm__ volatile("pause");  // the reset does not return
}

VOID SignalConsoleInputReady() {
  if (ConsoleInputAnnounced) return;
  if (gEngineST->ConIn != nullptr) {
    (VOID)AnnounceConsoleInput();  // reported where it failed
    return;
  }
  if (ConsoleInputWatch != nullptr) return;
  EFI_STATUS status = gEngineBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnTextInputInstalled, nullptr, &ConsoleInputWatch);
  if (EFI_ERROR(status)) {
    TraceFailure("CreateEvent console input watch", status);
    ConsoleInputWatch = nullptr;
    return;
  }
  status = gEngineBS->RegisterProtocolNotify(&EFI_SIMPLE_TEXT_INPUT_PROTOCOL_GUID, ConsoleInputWatch, &ConsoleInputRegistration);
  if (EFI_ERROR(status)) {
    TraceFailure("RegisterProtocolNotify console input", status);
    TraceFailure("CloseEvent console input watch", gEngineBS->CloseEvent(ConsoleInputWatch));
    ConsoleInputWatch = nullptr;
  }
}

VOID PlatformPostPoll(VOID *A, VOID *B) {
  PLATFORM_POST_POLL_PROTOCOL *poll = Locate<PLATFORM_POST_POLL_PROTOCOL>(PLATFORM_POST_POLL_PROTOCOL_GUID);
  if (poll != nullptr) (VOID)poll->Poll(poll, 0);  // the platform's own business
}

VOID CsmPolicySetup() {
  DeleteVariable(u"VgaNotFoundFlag", BOARD_SETUP_GUID);
  UINT8 setup[BOARD_SETUP_SIZE];
  CsmStateAtSetup = ReadBoardSetup(setup) ? setup[SETUP_CSM_STATE_BYTE] : CSM_ON;
  ForceCsmPresent = VariableExists(u"ForceCsmEnable", BOARD_SETUP_GUID) ? 1 : 0;
  if (CsmSaveEvent != nullptr) {  // an earlier stay that did not save
    TraceFailure("CloseEvent CSM policy", gEngineBS->CloseEvent(CsmSaveEvent));
    CsmSaveEvent = nullptr;
  }
  EFI_STATUS status = gEngineBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, ApplyCsmPolicyOnSave, nullptr, &CsmSaveEvent);
  if (EFI_ERROR(status)) {
    TraceFailure("CreateEvent CSM policy", status);
    CsmSaveEvent = nullptr;
    return;
  }
  status = gEngineBS->RegisterProtocolNotify(&BEFORE_SAVE_EVENT_GUID, CsmSaveEvent, &CsmSaveRegistration);
  if (EFI_ERROR(status)) {
    TraceFailure("RegisterProtocolNotify CSM policy", status);
    TraceFailure("CloseEvent CSM policy", gEngineBS->CloseEvent(CsmSaveEvent));
    CsmSaveEvent = nullptr;
  }
}

VOID CopyBootTablesToLegacyRegion() {
  RsdpTable = FindConfigurationTable(&EFI_ACPI_20_TABLE_GUID);
  if (RsdpTable == nullptr) RsdpTable = FindConfigurationTable(&ACPI_TABLE_GUID);
  if (RsdpTable == nullptr) return;
  LEGACY_REGION_COPY_PROTOCOL *region = Locate<LEGACY_REGION_COPY_PROTOCOL>(LEGACY_REGION_COPY_PROTOCOL_GUID);
  if (region == nullptr || VariableExists(u"Exitflag", LEGACY_REGION_COPY_PROTOCOL_GUID)) return;

  const UINTN rsdpSize = RsdpSize(RsdpTable);
  VOID *copy = nullptr;
  EFI_STATUS status = region->CopyToLegacyRegion(RsdpTable, kLegacyAlignment, rsdpSize, &copy);
  if (EFI_ERROR(status)) {
    TraceFailure("legacy copy of the RSDP", status);
  } else {
    LegacyRsdpCopy = copy;
    LegacyRsdpCopySize = rsdpSize;
  }
  static const UINT8 kMarker[] = {0x49, 0x46, 0x45, 0x24, 0x00};
  VOID *at = nullptr;
  TraceFailure("legacy copy of the marker", region->CopyToLegacyRegion(kMarker, kLegacyAlignment, sizeof(kMarker), &at));
  VOID *smbios = FindConfigurationTable(&SMBIOS_TABLE_GUID);
  if (smbios != nullptr) {
    TraceFailure("legacy copy of the SMBIOS entry point", region->CopyToLegacyRegion(smbios, kLegacyAlignment, kSmbiosEntryPointSize, &at));
  }
}

VOID ClearLegacyRsdpCopy() {
  if (LegacyRsdpCopy == nullptr || LegacyRsdpCopySize == 0) return;
  UINT8 setup[BOARD_SETUP_SIZE];
  if (!ReadBoardSetup(setup) || setup[SETUP_CSM_STATE_BYTE] != CSM_ON) return;
  LegacyRegionAccess(TRUE);
  ZeroBytes(LegacyRsdpCopy, LegacyRsdpCopySize);
  LegacyRegionAccess(FALSE);
}

VOID PlatformBeforeSetup() {
  PLATFORM_SETUP_HOOKS_PROTOCOL *hooks = Locate<PLATFORM_SETUP_HOOKS_PROTOCOL>(PLATFORM_SETUP_HOOKS_PROTOCOL_GUID);
  if (hooks != nullptr) (VOID)hooks->BeforeSetup();  // the platform's own business
}

VOID PlatformBeforeEfiBoot() {
  PLATFORM_EFI_BOOT_PROTOCOL *boot = Locate<PLATFORM_EFI_BOOT_PROTOCOL>(PLATFORM_EFI_BOOT_PROTOCOL_GUID);
  if (boot != nullptr) (VOID)boot->BeforeEfiBoot();  // the platform's own business
}

VOID PlatformAfterEfiBoot() {
  PLATFORM_EFI_BOOT_PROTOCOL *boot = Locate<PLATFORM_EFI_BOOT_PROTOCOL>(PLATFORM_EFI_BOOT_PROTOCOL_GUID);
  if (boot != nullptr) (VOID)boot->AfterEfiBoot();  // the platform's own business
}

VOID StartVendorBootManager() {
  PLATFORM_SETUP_HOOKS_PROTOCOL *hooks = Locate<PLATFORM_SETUP_HOOKS_PROTOCOL>(PLATFORM_SETUP_HOOKS_PROTOCOL_GUID);
  if (hooks == nullptr) return;
  VENDOR_BOOT_MANAGER_RECORD record;
  ZeroBytes(&record, sizeof(record));
  EFI_STATUS status = hooks->GetVendorBootManager(&record);
  if (EFI_ERROR(status) || record.Enable != 1 || !hooks->VendorBootManagerAllowed()) return;
  CHAR16 *path = BootManagerPath(record);
  if (path == nullptr) return;
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  status = gEngineBS->LocateHandleBuffer(ByProtocol, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, nullptr, &count, &handles);
  if (!EFI_ERROR(status)) {
    for (UINTN i = 0; i < count; ++i)
      if (OnFixedMedia(handles[i]) && FileOpens(handles[i], path)) StartBootManagerOn(handles[i], path);
  }
  FreeAndClear(&handles);
  FreeAndClear(&path);
}

VOID CountSetupUpdates() {
  UINT32 count = 0;
  if (!ReadExactVariable(u"SetUpdateCountVar", &SETUP_UPDATE_COUNT_GUID, &count, sizeof(count))) count = 0;
  ++count;
  TraceFailure("SetVariable SetUpdateCountVar", gEngineRT->SetVariable(u"SetUpdateCountVar", &SETUP_UPDATE_COUNT_GUID, kNvBsRt, sizeof(count), &count));
}

VOID SyncTpmSetup() {
  SETUP_SERVICES_PROTOCOL *services = Locate<SETUP_SERVICES_PROTOCOL>(SETUP_SERVICES_PROTOCOL_GUID);
  if (services == nullptr) return;
  VOID *setup = nullptr;
  UINTN setupSize = 0;
  if (EFI_ERROR(services->FindCachedVariable(u"Setup", &BOARD_SETUP_GUID, &setup, &setupSize)) || setup == nullptr ||
      setupSize < BOARD_SETUP_INDEXED_SIZE)
    return;
  const UINT8 *record = Locate<UINT8>(TPM_STATE_RECORD_GUID);
  if (record == nullptr) return;
  // Read only when the record is there: a board without a TPM driver has no
  // TPM registers to look at either.
  const UINT8 flag = (static_cast<const UINT8 *>(setup)[SETUP_TPM_DEVICE_BYTE] != 0 && MmioRead8(TPM_MMIO_BASE) == 0xFF) ? 1 : 0;
  UINT8 pcr[20];
  const BOOLEAN pcrRead = ReadExactVariable(u"PCRBitmap", &PCR_BITMAP_GUID, pcr, sizeof(pcr));
  const UINT8 banks = pcrRead ? pcr[0] : 0;
  struct Copy {
    UINT8 Offset;
    UINT8 Value;
  };
  const Copy copies[] = {
      {20, record[19]}, {17, record[3]},  {9, record[4]},   {16, record[8]},  {10, record[9]},
      {11, record[10]}, {12, record[11]}, {14, record[12]}, {15, record[13]}, {19, record[14]},
      {18, flag},
      {28, static_cast<UINT8>(banks & 0x01)}, {29, static_cast<UINT8>(banks & 0x02)}, {30, static_cast<UINT8>(banks & 0x04)},
      {31, static_cast<UINT8>(banks & 0x08)}, {32, static_cast<UINT8>(banks & 0x10)},
      {25, record[23]},
      {33, static_cast<UINT8>(record[24] & 0x01)}, {34, static_cast<UINT8>(record[24] & 0x02)}, {35, static_cast<UINT8>(record[24] & 0x04)},
      {36, static_cast<UINT8>(record[24] & 0x08)}, {37, static_cast<UINT8>((record[24] >> 4) & 1)},
  };
  for (const Copy &c : copies) TraceFailure("WriteCachedValue TPM setting", WriteCachedValue(BOARD_SETUP_VARIABLE_INDEX, c.Offset, 1, &c.Value));
}

VOID ClearCmosResetFlag() {
  IoWrite8(EXTENDED_CMOS_INDEX_PORT, CMOS_RESET_FLAG_REGISTER);
  const UINT8 value = IoRead8(EXTENDED_CMOS_DATA_PORT);
  IoWrite8(EXTENDED_CMOS_DATA_PORT, static_cast<UINT8>(value & ~CMOS_RESET_FLAG_BIT));
}

VOID SnapshotCpuVariableA() { TakeCpuSnapshot(CpuVariableSnapshotA, 0x00800F00); }
VOID SnapshotCpuVariableB() { TakeCpuSnapshot(CpuVariableSnapshotB, 0x00810F00); }

EFI_STATUS GetFormSetTitleHelp(EFI_HII_HANDLE Handle, UINT16 *Title, UINT16 *Help) {
  constexpr UINTN kTitleAt = 22, kHelpAt = 24, kEnd = 26;
  for (UINTN i = 0; i < FormSetEntryCount; ++i) {
    const FORMSET_ENTRY &entry = FormSetEntries[i];
    if (entry.HiiHandle != Handle) continue;
    if (entry.FormPackage == nullptr) return EFI_INVALID_PARAMETER;
    // The package header's 24-bit length bounds the record.
    const UINT32 length = ReadU32(entry.FormPackage) & 0x00FFFFFF;
    if (length < kEnd) return EFI_INVALID_PARAMETER;
    if (Title != nullptr) *Title = ReadU16(entry.FormPackage + kTitleAt);
    if (Help != nullptr) *Help = ReadU16(entry.FormPackage + kHelpAt);
    return EFI_SUCCESS;
  }
  return EFI_INVALID_PARAMETER;
}
