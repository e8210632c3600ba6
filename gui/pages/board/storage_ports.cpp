// The storage port table: which disk sits on each of the board's SATA ports
// and its M.2 socket, found through the disks' Disk Info and the SATA
// controllers' configuration space.
#include "gui/pages/board/board_info.h"

#include <stdarg.h>

#include "gui/pages/board/board_access.h"
#include "interfaces/board/board_info.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/format.h"
#include "support/hardware.h"
#include "support/pool.h"
#include "uefi/protocols/disk_info.h"

namespace {

UINT8 *PortTable = nullptr;

CHAR16 *EntryText(UINTN Index) {
  return reinterpret_cast<CHAR16 *>(PortTable + Index * STORAGE_PORT_ENTRY_SIZE + STORAGE_PORT_TEXT_AT);
}
constexpr UINTN ENTRY_TEXT_CHARS = (STORAGE_PORT_ENTRY_SIZE - STORAGE_PORT_TEXT_AT) / sizeof(CHAR16);

VOID WriteLabel(UINTN Index, UINTN Port) {
  CHAR16 *text = EntryText(Index);
  if (Port == 6) (VOID)FormatText(text, ENTRY_TEXT_CHARS, BOARD_LABEL_COLOUR u"M.2: " BOARD_VALUE_COLOUR);
  else (VOID)FormatText(text, ENTRY_TEXT_CHARS, BOARD_LABEL_COLOUR u"SATA6G_%d: " BOARD_VALUE_COLOUR, static_cast<INT32>(Port + 1));
}

VOID AppendEntry(UINTN Index, const CHAR16 *Format, ...) {
  CHAR16 *text = EntryText(Index);
  const UINTN used = StrLengthMax(text, ENTRY_TEXT_CHARS - 1);
  va_list args;
  va_start(args, Format);
  (VOID)FormatTextV(text + used, ENTRY_TEXT_CHARS - used, Format, args);  // a cut name is what the entry holds
  va_end(args);
}

constexpr UINT64 PCI_CONFIG_BASE = 0xF8000000ull;
UINT64 PciConfig(UINT32 Bus, UINT32 Device, UINT32 Function, UINT32 Register) {
  return PCI_CONFIG_BASE + (static_cast<UINT64>(Bus) << 20) + (static_cast<UINT64>(Device) << 15) +
         (static_cast<UINT64>(Function) << 12) + Register;
}

// The processor families the board knows, with their SATA bridges.
struct CPU_FAMILY {
  UINT32 Signature;
  INT32 SataBridgeDevice;  // -1: the controller is 0:17.0
  UINT32 SataBridgeFunction;
  UINT32 LinkDevice;
  UINT32 LinkFunction;
  UINT64 M2Register;
  UINT32 M2Port;
};
const CPU_FAMILY Families[] = {
    {0x00660F00, -1, 0, 2, 4, 0xFED81676ull, 1},
    {0x00800F00, 8, 1, 1, 3, 0xFED8161Aull, 3},
    {0x00810F00, 8, 2, 1, 2, 0xFED8161Aull, 1},
};
constexpr UINT64 M2_SECOND_REGISTER = 0xFED816D2ull;

const CPU_FAMILY *ThisCpu() {
  UINT32 eax = 0, ebx = 0;
  Cpuid(0x80000001, 0, &eax, &ebx, nullptr, nullptr);
  if ((ebx >> 28) != 2) return nullptr;
  for (const CPU_FAMILY &f : Families)
    if ((eax & 0x0FFF0F00) == f.Signature) return &f;
  return nullptr;
}

// The first PCI node of a device path (null when none, or a node whose
// length runs past what it claims).
const UINT8 *FirstPciNode(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  const auto *node = reinterpret_cast<const UINT8 *>(Path);
  for (UINTN steps = 0; node != nullptr && steps < 64; ++steps) {
    const UINT16 length = ReadU16(node + 2);
    if ((node[0] & 0x7F) == 0x7F || length < 4) return nullptr;
    if (node[0] == 1 && node[1] == 1) return length >= 6 ? node : nullptr;
    node += length;
  }
  return nullptr;
}

const UINT32 ChipsetDeviceIds[] = {0x43B01022, 0x43B11022, 0x43B21022, 0x43B31022, 0x43C61022};
const UINT32 ChipsetBridges[] = {0x11000, 0x12000, 0x13000, 0x14000, 0x15000, 0x9000, 0xA000, 0xB000};

// The chipset's SATA controller behind the link bridge; FALSE when the
// chipset is not one the board knows (the table is then complete).
BOOLEAN ChipsetController(UINT32 *Bus) {
  auto **words = LocateBoardProtocol<VOID *>(CHIPSET_INFO_PROTOCOL_GUID);
  if (words == nullptr || words[CHIPSET_INFO_RECORD_WORD] == nullptr) return FALSE;
  const auto *record = static_cast<const UINT8 *>(words[CHIPSET_INFO_RECORD_WORD]);
  const UINT8 index = record[CHIPSET_INFO_BRIDGE_INDEX_AT];
  if (index == 0xFF || index >= sizeof ChipsetBridges / sizeof ChipsetBridges[0]) return FALSE;
  const UINT32 id = ReadU32(record + CHIPSET_INFO_DEVICE_ID_AT);
  BOOLEAN known = FALSE;
  for (UINT32 d : ChipsetDeviceIds) known = known || d == id;
  if (!known) return FALSE;
  *Bus = MmioRead8(PCI_CONFIG_BASE + ChipsetBridges[index] + 0x19);
  return TRUE;
}

// The disk's text from its IDENTIFY data (512 bytes).
VOID DescribeDisk(UINTN Index, UINTN Port, const UINT16 *Id) {
  CHAR8 model[41] = {};
  for (UINTN i = 0; i < 20; ++i) {
    model[2 * i] = static_cast<CHAR8>(Id[27 + i] >> 8);
    model[2 * i + 1] = static_cast<CHAR8>(Id[27 + i] & 0xFF);
  }
  for (UINTN i = 40; i > 0 && (model[i - 1] == ' ' || model[i - 1] == 0); --i) model[i - 1] = 0;
  if ((Id[0] & 0x8000) != 0) {
    (VOID)FormatText(EntryText(Index), ENTRY_TEXT_CHARS, BOARD_LABEL_COLOUR u"SATA6G_%d: " BOARD_VALUE_COLOUR u"%a ATAPI",
                     static_cast<INT32>(Port + 1), model);
    return;
  }
  UINT64 sectors, sectorBytes = 512;
  if ((Id[83] & 0x0400) != 0) {
    sectors = static_cast<UINT64>(Id[100]) | (static_cast<UINT64>(Id[101]) << 16) | (static_cast<UINT64>(Id[102]) << 32) |
              (static_cast<UINT64>(Id[103]) << 48);
    if ((Id[106] & 0xD000) == 0x5000) sectorBytes = 2 * (static_cast<UINT64>(Id[117]) | (static_cast<UINT64>(Id[118]) << 16));
  } else {
    sectors = static_cast<UINT64>(Id[60]) | (static_cast<UINT64>(Id[61]) << 16);
  }
  const UINT64 bytes = sectors * sectorBytes;
  WriteLabel(Index, Port);
  AppendEntry(Index, u"%a (%d.%dGB)", model, static_cast<INT32>(bytes / 1000000000ull),
              static_cast<INT32>((bytes % 1000000000ull) / 100000000ull));
}

VOID AddDisk(EFI_HANDLE Handle, const CPU_FAMILY &Cpu) {
  EFI_DISK_INFO_PROTOCOL *info = nullptr;
  EFI_DEVICE_PATH_PROTOCOL *path = nullptr;
  if (EFI_ERROR(gSupportBS->HandleProtocol(Handle, const_cast<EFI_GUID *>(&EFI_DISK_INFO_PROTOCOL_GUID), reinterpret_cast<VOID **>(&info))) ||
      EFI_ERROR(gSupportBS->HandleProtocol(Handle, const_cast<EFI_GUID *>(&EFI_DEVICE_PATH_PROTOCOL_GUID), reinterpret_cast<VOID **>(&path))))
    return;  // not a disk with a place on the board
  const UINT8 *pci = FirstPciNode(path);
  if (pci == nullptr) return;
  const UINT32 function = pci[4], device = pci[5];
  const BOOLEAN link = device == Cpu.LinkDevice && function == Cpu.LinkFunction;
  const BOOLEAN cpuBridge = Cpu.SataBridgeDevice >= 0 && device == static_cast<UINT32>(Cpu.SataBridgeDevice) && function == Cpu.SataBridgeFunction;
  const BOOLEAN cpuDirect = Cpu.SataBridgeDevice < 0 && device == 17 && function == 0;
  if (!link && !cpuBridge && !cpuDirect) return;
  UINT64 controller;
  if (link) {
    if (IsChipsetSataDevice(path)) return;
    UINT32 bus = 0;
    if (!ChipsetController(&bus)) return;
    controller = PciConfig(bus, 0, 1, 0);
  } else if (cpuDirect) {
    controller = PciConfig(0, 17, 0, 0);
  } else {
    const UINT32 bus = MmioRead8(PciConfig(0, device, function, 0x19));
    controller = PciConfig(bus, 0, Cpu.Signature == 0x00800F00 ? 2 : 0, 0);
  }
  const UINT8 subClass = MmioRead8(controller + 0x0A);
  UINT32 channel = 0, drive = 0;
  if (info->WhichIde == nullptr || EFI_ERROR(info->WhichIde(info, &channel, &drive))) return;
  UINT32 port;
  if (subClass == 1) {
    port = drive + 2 * channel;
    if (port == 1) port = 2;
    else if (port == 2) port = 1;
    if (function == 5) port += 4;
  } else if (link) {
    static const UINT32 linkPorts[8] = {1, 2, 5, 6, 3, 4, 7, 8};
    if (channel >= 8) return;
    port = linkPorts[channel] - 1;
  } else {
    port = channel;
    const UINT8 first = MmioRead8(Cpu.M2Register), second = MmioRead8(M2_SECOND_REGISTER);
    if ((first & 0x81) == 0 && (second & 0x81) == 0 && port == Cpu.M2Port) {
      port = 6;
    } else {
      static const UINT32 cpuPorts[8] = {5, 6, 5, 6, 1, 1, 1, 1};
      if (port >= 8) return;
      port = cpuPorts[port] - 1;
    }
  }
  if (port >= STORAGE_PORT_COUNT) return;
  UINT32 size = 512;
  auto *id = static_cast<UINT16 *>(AllocZeroPool(size));
  if (id == nullptr) return;
  EFI_STATUS status = info->Identify != nullptr ? info->Identify(info, id, &size) : EFI_UNSUPPORTED;
  if (status == EFI_BUFFER_TOO_SMALL && size > 512) {
    FreeAndClear(&id);
    id = static_cast<UINT16 *>(AllocZeroPool(size));
    status = id != nullptr ? info->Identify(info, id, &size) : EFI_OUT_OF_RESOURCES;
  }
  // A disk that gives no IDENTIFY data of full length keeps "N/A".
  if (!EFI_ERROR(status) && size >= 512) DescribeDisk(port, port, id);
  else TraceFailure("a disk's IDENTIFY data", EFI_ERROR(status) ? status : EFI_BAD_BUFFER_SIZE);
  FreeAndClear(&id);
}

}  // namespace

BOOLEAN IsChipsetSataDevice(EFI_DEVICE_PATH_PROTOCOL *DevicePath) {
  const UINT8 *pci = FirstPciNode(DevicePath);
  if (pci == nullptr) return FALSE;
  const UINT64 at = PciConfig(0, pci[5], pci[4], 0);
  const UINT32 id = MmioRead32(at);
  static const UINT32 links[] = {0x43B51022, 0x43B61022, 0x43B71022, 0x43B81022, 0x43C81022, 0x43BD1022};
  if (pci[5] == 0 && pci[4] == 1)
    for (UINT32 l : links)
      if (l == id) return FALSE;
  const UINT16 classWord = MmioRead16(at + 0x0A);
  return classWord == 0x0106 || classWord == 0x0108;
}

VOID BuildStoragePortTable() {
  FreeAndClear(&PortTable);
  PortTable = static_cast<UINT8 *>(AllocZeroPool(STORAGE_PORT_COUNT * STORAGE_PORT_ENTRY_SIZE));
  if (PortTable == nullptr) {
    TraceFailure("the storage port table", EFI_OUT_OF_RESOURCES);
    return;
  }
  for (UINTN i = 0; i < STORAGE_PORT_COUNT; ++i) {
    WriteLabel(i, i);
    AppendEntry(i, u"N/A");
  }
  const CPU_FAMILY *cpu = ThisCpu();
  if (cpu == nullptr) return;
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gSupportBS->LocateHandleBuffer(ByProtocol, &EFI_DISK_INFO_PROTOCOL_GUID, nullptr, &count, &handles))) return;  // no disks
  for (UINTN i = 0; i < count; ++i) AddDisk(handles[i], *cpu);
  FreeAndClear(&handles);
}

EFI_STATUS GetStoragePortEntry(UINT8 Index, CHAR16 **Entry) {
  if (Entry != nullptr) *Entry = PortTable != nullptr && Index < STORAGE_PORT_COUNT ? EntryText(Index) : nullptr;
  return EFI_SUCCESS;
}

VOID FreeStoragePortTable() { FreeAndClear(&PortTable); }
