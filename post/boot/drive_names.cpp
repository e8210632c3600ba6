#include "post/boot/drive_names.h"

#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/store/setup_data.h"
#include "engine/strings/engine_strings.h"
#include "engine/store/variable_cache.h"
#include "post/boot/boot_option_list.h"
#include "post/boot_path_nodes.h"
#include "support/base_lib.h"
#include "support/controller_name.h"
#include "support/debug_trace.h"
#include "support/device_path_util.h"
#include "support/format.h"
#include "support/pool.h"
#include "support/hardware.h"
#include "uefi/protocols/block_io.h"
#include "uefi/protocols/disk_info.h"
#include "uefi/protocols/pci_io.h"
#include "uefi/protocols/legacy_bios.h"
#include "uefi/protocols/simple_file_system.h"

namespace {

using boot_paths::IsEndNode;
using boot_paths::NextNode;

// 1,024 bytes of text.
constexpr UINTN kPathTextLength = 512;
constexpr UINTN kModelLength = 100;

// Appends formatted text at the end of a text buffer of `room` characters;
// what does not fit is cut.
VOID Append(CHAR16 *text, UINTN room, const CHAR16 *format, ...) {
  UINTN used = StrLength(text);
  if (used + 1 >= room) return;
  va_list args;
  va_start(args, format);
  FormatTextV(text + used, room - used, format, args);
  va_end(args);
}

const UINT8 *Body(const EFI_DEVICE_PATH_PROTOCOL *node) { return reinterpret_cast<const UINT8 *>(node) + sizeof(EFI_DEVICE_PATH_PROTOCOL); }

// The node's body holds at least `bytes` bytes.
BOOLEAN Holds(const EFI_DEVICE_PATH_PROTOCOL *node, UINTN bytes) { return DevicePathNodeLength(node) >= sizeof(EFI_DEVICE_PATH_PROTOCOL) + bytes; }

VOID AppendNode(CHAR16 *text, const EFI_DEVICE_PATH_PROTOCOL *node) {
  const UINT8 *b = Body(node);
  EFI_GUID guid;
  auto unknown = [&]() { Append(text, kPathTextLength, u"DevicePath(Type %x, SubType %x)", node->Type, node->SubType); };
  switch (node->Type) {
    case HARDWARE_DEVICE_PATH:
      if (node->SubType == HW_PCI_DP && Holds(node, 2))
        Append(text, kPathTextLength, u"PCI(%X|%X)\\", b[1], b[0]);
      else if (node->SubType == HW_PCCARD_DP && Holds(node, 1))
        Append(text, kPathTextLength, u"Pccard(Socket %x)\\", b[0]);
      else if (node->SubType == HW_VENDOR_DP && Holds(node, 16)) {
        CopyBytes(&guid, b, sizeof(guid));
        Append(text, kPathTextLength, u"VenHw(%g)\\", &guid);
      } else
        unknown();
      return;
    case ACPI_DEVICE_PATH:
      return;
    case MESSAGING_DEVICE_PATH:
      if (node->SubType == MSG_ATAPI_DP && Holds(node, 2))
        Append(text, kPathTextLength, u"ATA(%s,%s)\\", b[0] != 0 ? u"Sec" : u"Pri", b[1] != 0 ? u"Sl" : u"Ma");
      else if (node->SubType == MSG_SCSI_DP && Holds(node, 4))
        Append(text, kPathTextLength, u"SCSI(%x,%x)\\", ReadU16(b), ReadU16(b + 2));
      else if (node->SubType == MSG_USB_DP && Holds(node, 2))
        Append(text, kPathTextLength, u"USB(%x,%x)\\", b[0], b[1]);
      else if (node->SubType == MSG_VENDOR_DP && Holds(node, 16)) {
        CopyBytes(&guid, b, sizeof(guid));
        Append(text, kPathTextLength, u"VenMsg(%g)\\", &guid);
      } else
        unknown();
      return;
    case MEDIA_DEVICE_PATH:
      if (node->SubType == MEDIA_HARDDRIVE_DP && Holds(node, 38)) {
        UINT32 partition = ReadU32(b);
        UINT8 mbrType = b[36];
        UINT8 signatureType = b[37];
        if (signatureType == SIGNATURE_TYPE_MBR) {
          Append(text, kPathTextLength, u"HD(Part%d,Sig%08X)", partition, ReadU32(b + 20));
        } else if (signatureType == SIGNATURE_TYPE_GUID) {
          CopyBytes(&guid, b + 20, sizeof(guid));
          Append(text, kPathTextLength, u"HD(Part%d,Sig%g)", partition, &guid);
        } else {
          Append(text, kPathTextLength, u"HD(Part%d,MBRType=%02x,SigType=%02x)", partition, mbrType, signatureType);
        }
      } else if (node->SubType == MEDIA_CDROM_DP && Holds(node, 4)) {
        Append(text, kPathTextLength, u"CDROM(Entry%x)\\", ReadU32(b));
      } else if ((node->SubType == MEDIA_VENDOR_DP || node->SubType == MEDIA_FILEPATH_DP) && Holds(node, 16)) {
        CopyBytes(&guid, b, sizeof(guid));
        Append(text, kPathTextLength, node->SubType == MEDIA_VENDOR_DP ? u"VenMedia(%g)\\" : u"%g\\", &guid);
      } else {
        unknown();
      }
      return;
    case END_DEVICE_PATH_TYPE:
      return;
    case 0xFF:
      Append(text, kPathTextLength, u"|");
      return;
    default:
      unknown();
  }
}

CHAR16 *NewText(const CHAR16 *text) {
  UINTN bytes = (StrLength(text) + 1) * sizeof(CHAR16);
  auto *copy = static_cast<CHAR16 *>(AllocPool(bytes));
  if (copy != nullptr) CopyBytes(copy, text, bytes);
  return copy;
}

// Formats string Token of the engine's package with the arguments into
// text (at most 50 characters).
VOID FormatToken(CHAR16 *text, UINTN room, UINT32 token, ...) {
  CHAR16 *format = GetHiiString(ENGINE_STRING_HANDLE, static_cast<UINT16>(token), nullptr);
  text[0] = 0;
  if (format == nullptr) return;
  va_list args;
  va_start(args, token);
  FormatTextV(text, room, format, args);
  va_end(args);
  FreeAndClear(&format);
}

EFI_DEVICE_PATH_PROTOCOL *HandlePath(EFI_HANDLE handle) {
  EFI_DEVICE_PATH_PROTOCOL *path = nullptr;
  if (handle == nullptr || EFI_ERROR(gEngineBS->HandleProtocol(handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, reinterpret_cast<VOID **>(&path))))
    return nullptr;
  return path;
}

BOOLEAN IsPartition(EFI_HANDLE handle) {
  EFI_BLOCK_IO_PROTOCOL *blockIo = nullptr;
  if (EFI_ERROR(gEngineBS->HandleProtocol(handle, &EFI_BLOCK_IO_PROTOCOL_GUID, reinterpret_cast<VOID **>(&blockIo))) ||
      blockIo == nullptr || blockIo->Media == nullptr)
    return FALSE;
  return blockIo->Media->LogicalPartition;
}

// Ends the path at its last node (the end node moves forward); FALSE when
// nothing is left to remove.
BOOLEAN DropLastNode(EFI_DEVICE_PATH_PROTOCOL *path) {
  EFI_DEVICE_PATH_PROTOCOL *node = path;
  EFI_DEVICE_PATH_PROTOCOL *last = nullptr;
  while (node->Type != END_DEVICE_PATH_TYPE) {
    last = node;
    node = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(reinterpret_cast<UINT8 *>(node) + DevicePathNodeLength(node));
  }
  if (last == nullptr) return FALSE;
  *last = EndOfPathTemplate;
  return TRUE;
}



// The board's connectors.
const UINT16 kIdePorts[6] = {0, 1, 2, 3, 4, 5};
const UINT8 kChipsetPorts[8] = {1, 2, 5, 6, 3, 4, 7, 8};
const UINT8 kProcessorPorts[8] = {5, 6, 5, 6, 1, 1, 1, 1};
const UINT32 kChipsetSataIds[5] = {0x43B51022, 0x43B61022, 0x43B71022, 0x43B81022, 0x43C81022};
constexpr UINT64 kRegisterDevice11 = 0xFED81676;
constexpr UINT64 kRegisterDevice0 = 0xFED8161A;
constexpr UINT64 kRegisterShared = 0xFED816D2;
constexpr UINT8 kRegisterMask = 0x81;

BOOLEAN IsChipsetSata(UINT32 id) {
  for (UINT32 known : kChipsetSataIds)
    if (known == id) return TRUE;
  return FALSE;
}
BOOLEAN IsProcessorSata(UINT32 id) { return (id >> 16) == 0x7901 || (id >> 16) == 0x7904; }

UINT8 PortLabel(const UINT8 *table, UINT32 port) { return port > 7 ? SATA_LABEL_NONE : static_cast<UINT8>(table[port] - 1); }

}  // namespace

UINT8 GetSataPortLabel(EFI_HANDLE Disk) {
  EFI_DEVICE_PATH_PROTOCOL *path = HandlePath(Disk);
  if (path == nullptr || DevicePathSize(path) == 0) return SATA_LABEL_NONE;
  const EFI_DEVICE_PATH_PROTOCOL *pci = nullptr;
  const EFI_DEVICE_PATH_PROTOCOL *messaging = nullptr;
  for (const EFI_DEVICE_PATH_PROTOCOL *node = path; !IsEndNode(node); node = NextNode(node)) {
    if (node->Type == HARDWARE_DEVICE_PATH && node->SubType == HW_PCI_DP && Holds(node, 2)) pci = node;
    if (node->Type == MESSAGING_DEVICE_PATH) messaging = node;
  }
  if (pci == nullptr || messaging == nullptr) return SATA_LABEL_NONE;
  const UINT8 function = Body(pci)[0];
  const UINT8 device = Body(pci)[1];
  EFI_DISK_INFO_PROTOCOL *info = nullptr;
  UINT32 channel = 0, drive = 0;
  if (EFI_ERROR(gEngineBS->HandleProtocol(Disk, &EFI_DISK_INFO_PROTOCOL_GUID, reinterpret_cast<VOID **>(&info))) || info == nullptr ||
      info->WhichIde == nullptr || EFI_ERROR(info->WhichIde(info, &channel, &drive)))
    return SATA_LABEL_NONE;
  if (messaging->SubType == MSG_NVME_NAMESPACE_DP) return SATA_LABEL_NONE;
  if (messaging->SubType == MSG_ATAPI_DP) {
    UINT32 index = channel + 2 * (drive + (function == 5 ? 2 : 0));
    return index >= 6 ? SATA_LABEL_NONE : static_cast<UINT8>(kIdePorts[index]);
  }
  // The controller's vendor and device id, through its PCI I/O.
  EFI_DEVICE_PATH_PROTOCOL *remaining = path;
  EFI_HANDLE controller = nullptr;
  EFI_PCI_IO_PROTOCOL *pciIo = nullptr;
  UINT32 id = 0;
  if (EFI_ERROR(gEngineBS->LocateDevicePath(&EFI_PCI_IO_PROTOCOL_GUID, &remaining, &controller)) ||
      EFI_ERROR(gEngineBS->HandleProtocol(controller, &EFI_PCI_IO_PROTOCOL_GUID, reinterpret_cast<VOID **>(&pciIo))) || pciIo == nullptr ||
      pciIo->Pci.Read == nullptr || EFI_ERROR(pciIo->Pci.Read(pciIo, EfiPciIoWidthUint32, 0, 1, &id)))
    return SATA_LABEL_NONE;
  if (device == 0 && function == 1 && IsChipsetSata(id)) return PortLabel(kChipsetPorts, channel);
  const BOOLEAN device11 = device == 0x11 && function == 0;
  if (device11 || (device == 0 && (function == 2 || function == 0) && IsProcessorSata(id))) {
    const UINT32 m2Port = device11 ? 1 : function == 2 ? 3 : 1;
    const UINT8 own = MmioRead8(device11 ? kRegisterDevice11 : kRegisterDevice0);
    const UINT8 shared = MmioRead8(kRegisterShared);
    if ((own & kRegisterMask) == 0 && (shared & kRegisterMask) == 0 && channel == m2Port) return SATA_LABEL_M2;
    return PortLabel(kProcessorPorts, channel);
  }
  return SATA_LABEL_NONE;
}

CHAR16 *DevicePathToStr(const EFI_DEVICE_PATH_PROTOCOL *Path) {
  if (Path == nullptr || DevicePathSize(Path) == 0) return nullptr;
  auto *text = static_cast<CHAR16 *>(AllocZeroPool(kPathTextLength * sizeof(CHAR16)));
  if (text == nullptr) return nullptr;
  for (const EFI_DEVICE_PATH_PROTOCOL *node = Path; !IsEndNode(node); node = NextNode(node)) AppendNode(text, node);
  CHAR16 *copy = NewText(text);
  FreeAndClear(&text);
  return copy;
}

CHAR16 *GetMessagingNodeName(EFI_HANDLE Controller, UINT16 BbsIndex, const HDD_INFO *Hdd, UINT16 HddCount) {
  EFI_DEVICE_PATH_PROTOCOL *path = HandlePath(Controller);
  if (path == nullptr || DevicePathSize(path) == 0) return nullptr;
  constexpr UINTN room = LEGACY_DEVICE_NAME_LENGTH + 1;
  CHAR16 text[room] = {};
  BOOLEAN named = FALSE;
  for (const EFI_DEVICE_PATH_PROTOCOL *node = path; !IsEndNode(node); node = NextNode(node)) {
    if (node->Type != MESSAGING_DEVICE_PATH) continue;
    const UINT8 *b = Body(node);
    // Each messaging node names the device anew; one too short for its
    // fields (or of a kind without a name) names nothing.
    text[0] = 0;
    switch (node->SubType) {
      case MSG_ATAPI_DP: {
        if (!Holds(node, 2)) break;
        UINT32 p = 2 * (b[0] != 0 ? 1 : 0) + (b[1] != 0 ? 1 : 0);
        // The IDENTIFY block of the BBS index: record (index - 1) / 2, the
        // master's for an odd index; only records that exist are read.
        BOOLEAN sata = FALSE;
        if (Hdd != nullptr && BbsIndex >= 1 && (BbsIndex - 1) / 2 < HddCount) {
          const auto *record = reinterpret_cast<const UINT8 *>(&Hdd[(BbsIndex - 1) / 2]);
          const UINT8 *block = record + offsetof(HDD_INFO, IdentifyDrive) + ((BbsIndex % 2) != 0 ? 0 : 512);
          UINT16 word76 = ReadU16(block + 2 * 76);
          sata = word76 != 0xFFFF && (word76 & 0x6) != 0;
        }
        if (sata)
          FormatToken(text, room, STR_SATA_PORT, p);
        else
          FormatToken(text, room, static_cast<UINT16>(STR_PRIMARY_MASTER + p));
        break;
      }
      case MSG_SCSI_DP:
        if (Holds(node, 4)) FormatToken(text, room, STR_SCSI_DEVICE, ReadU16(b), ReadU16(b + 2));
        break;
      case 3:  // Fibre Channel: reserved u32, WWN u64, LUN u64
        if (Holds(node, 20)) FormatToken(text, room, STR_FIBRE_CHANNEL, ReadU64(b + 4), ReadU64(b + 12));
        break;
      case 4:
        FormatToken(text, room, STR_1394_DEVICE);
        break;
      case MSG_USB_DP:
        if (Holds(node, 1)) FormatToken(text, room, STR_USB_PORT, b[0]);
        break;
      case 6:  // I2O: TID u32
        if (Holds(node, 4)) FormatToken(text, room, STR_I2O_DEVICE, ReadU32(b));
        break;
      case 9:  // InfiniBand: flags u32, GUID, service id u64, target port u64, device id u64
        if (Holds(node, 44)) FormatToken(text, room, STR_INFINIBAND_DEVICE, ReadU64(b + 36));
        break;
      case MSG_VENDOR_DP:
        FormatToken(text, room, STR_VENDOR_DEVICE);
        break;
      case MSG_MAC_ADDR_DP: {
        // The address as hexadecimal bytes (6 for Ethernet-like interface
        // types, else the whole 32-byte field).
        if (!Holds(node, 33)) break;
        UINTN bytes = (b[32] == 0 || b[32] == 1) ? 6 : 32;
        CHAR8 hex[2 * 32 + 1];
        const CHAR8 digits[] = "0123456789ABCDEF";
        for (UINTN i = 0; i < bytes; ++i) {
          hex[2 * i] = digits[b[i] >> 4];
          hex[2 * i + 1] = digits[b[i] & 15];
        }
        hex[2 * bytes] = 0;
        FormatToken(text, room, STR_MAC_DEVICE, hex);
        break;
      }
      case MSG_IPv4_DP:  // local address, remote address, local port
        if (Holds(node, 10)) FormatToken(text, room, STR_IPV4_DEVICE, static_cast<UINT32>(ReadU16(b + 8)));
        break;
      case MSG_IPv6_DP:
        if (Holds(node, 34)) FormatToken(text, room, STR_IPV6_DEVICE, static_cast<UINT32>(ReadU16(b + 32)));
        break;
      case 14:  // UART: reserved u32, baud rate u64
        if (Holds(node, 12)) FormatToken(text, room, STR_UART_DEVICE, ReadU64(b + 4));
        break;
      case MSG_USB_CLASS_DP:
        if (Holds(node, 5)) {
          UINT32 cls = b[4];
          FormatToken(text, room, cls == 5 ? STR_USB_PHYSICAL_DEVICE : cls == 8 ? STR_USB_MASS_STORAGE : STR_USB_CLASS_DEVICE, cls);
        }
        break;
      case MSG_DEVICE_LOGICAL_UNIT_DP:
        if (Holds(node, 1)) FormatToken(text, room, STR_USB_LOGICAL_DEVICE, static_cast<UINT32>(b[0]));
        break;
      case MSG_SATA_DP:
        if (Holds(node, 2)) FormatToken(text, room, STR_USB_SATA_DEVICE, static_cast<UINT32>(ReadU16(b)));
        break;
      case 19:  // iSCSI: protocol u16, options u16, LUN u64
        if (Holds(node, 12)) FormatToken(text, room, STR_USB_ISCSI_DEVICE, ReadU64(b + 4));
        break;
      default:
        break;
    }
    named = text[0] != 0;
  }
  return named ? NewText(text) : nullptr;
}

EFI_HANDLE GetWholeDiskHandle(EFI_HANDLE Handle) {
  if (!IsPartition(Handle)) return Handle;
  EFI_DEVICE_PATH_PROTOCOL *own = HandlePath(Handle);
  if (own == nullptr) return Handle;
  EFI_DEVICE_PATH_PROTOCOL *copy = CopyDevicePath(own);
  if (copy == nullptr) return Handle;
  EFI_HANDLE result = Handle;
  while (DropLastNode(copy)) {
    EFI_DEVICE_PATH_PROTOCOL *remaining = copy;
    EFI_HANDLE disk = nullptr;
    if (EFI_ERROR(gEngineBS->LocateDevicePath(&EFI_BLOCK_IO_PROTOCOL_GUID, &remaining, &disk))) continue;
    if (!IsPartition(disk)) {
      result = disk;
      break;
    }
  }
  FreeAndClear(&copy);
  return result;
}

UINTN GetDiskModelName(EFI_HANDLE Handle, CHAR16 *Buffer) {
  if (Buffer == nullptr) return 0;
  Buffer[0] = 0;
  EFI_HANDLE disk = GetWholeDiskHandle(Handle);
  CHAR16 *name = nullptr;
  if (!GetControllerNameByDriver(disk, nullptr, &name, nullptr)) {
    name = nullptr;
    EFI_DEVICE_PATH_PROTOCOL *own = HandlePath(disk);
    EFI_DEVICE_PATH_PROTOCOL *copy = own != nullptr ? CopyDevicePath(own) : nullptr;
    while (copy != nullptr && DropLastNode(copy)) {
      EFI_DEVICE_PATH_PROTOCOL *remaining = copy;
      EFI_HANDLE parent = nullptr;
      if (EFI_ERROR(gEngineBS->LocateDevicePath(&EFI_DEVICE_PATH_PROTOCOL_GUID, &remaining, &parent))) continue;
      BOOLEAN childSeen = FALSE;
      if (GetControllerNameByDriver(parent, disk, &name, &childSeen)) break;
      name = nullptr;
      if (childSeen) break;  // the parent's driver was found and had no name
    }
    FreeAndClear(&copy);
  }
  if (name == nullptr) return 0;
  FormatText(Buffer, kModelLength, u"%s", name);
  UINTN length = StrLength(Buffer);
  while (length > 0 && Buffer[length - 1] == u' ') Buffer[--length] = 0;
  return length;
}

CHAR16 *DecorateDriveName(const EFI_DEVICE_PATH_PROTOCOL *Path, const CHAR16 *Description) {
  if (Path == nullptr || Description == nullptr) return nullptr;
  EFI_DEVICE_PATH_PROTOCOL *full = ExpandHardDrivePath(Path);
  if (full == nullptr) return nullptr;
  CHAR16 *result = nullptr;
  UINTN descriptionLength = StrLength(Description);
  EFI_DEVICE_PATH_PROTOCOL *remaining = full;
  EFI_HANDLE handle = nullptr;
  if (EFI_ERROR(gEngineBS->LocateDevicePath(&EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &remaining, &handle))) {
    UINTN room = descriptionLength + 24;
    result = static_cast<CHAR16 *>(AllocPool(room * sizeof(CHAR16)));
    if (result != nullptr) FormatText(result, room, u"%s (Drive not present)", Description);
    FreeAndClear(&full);
    return result;
  }
  remaining = full;
  if (EFI_ERROR(gEngineBS->LocateDevicePath(&EFI_BLOCK_IO_PROTOCOL_GUID, &remaining, &handle))) {
    FreeAndClear(&full);
    return nullptr;
  }
  FreeAndClear(&full);
  EFI_HANDLE disk = GetWholeDiskHandle(handle);
  if (disk == handle) return nullptr;
  CHAR16 model[kModelLength];
  UINTN modelLength = GetDiskModelName(disk, model);
  UINT8 label = GetSataPortLabel(disk);
  UINTN room = descriptionLength + modelLength + 15 + 1;
  result = static_cast<CHAR16 *>(AllocPool(room * sizeof(CHAR16)));
  if (result == nullptr) return nullptr;
  if (label == SATA_LABEL_M2)
    FormatText(result, room, u"%s (%s%s)", Description, u"M.2: ", model);
  else if (label != SATA_LABEL_NONE)
    FormatText(result, room, u"%s (SATA6G_%d: %s)", Description, static_cast<UINT32>(label) + 1, model);
  else if (modelLength == 0)
    FormatText(result, room, u"%s", Description);
  else
    FormatText(result, room, u"%s (%s)", Description, model);
  return result;
}

VOID DecorateBootOptionNames() {
  for (UINTN i = 0; i < BootOptionCount; ++i) {
    BOOT_OPTION *option = &BootOptionList[i];
    if (option->DevicePath == nullptr || option->DevicePath->Type != MEDIA_DEVICE_PATH || option->DevicePath->SubType != MEDIA_HARDDRIVE_DP)
      continue;
    CHAR16 *name = DecorateDriveName(option->DevicePath, option->Description);
    if (name == nullptr) continue;
    FreeAndClear(&option->Description);
    option->Description = name;
  }
}

BOOLEAN GetDiskSizeText(const EFI_DEVICE_PATH_PROTOCOL *path, CHAR16 *text, UINTN textSize) {
  BOOLEAN onDisk = FALSE;
  for (const EFI_DEVICE_PATH_PROTOCOL *node = path; !IsEndNode(node); node = NextNode(node)) {
    if (node->Type == MESSAGING_DEVICE_PATH &&
        (node->SubType == MSG_ATAPI_DP || node->SubType == MSG_USB_DP || node->SubType == MSG_SATA_DP || node->SubType == MSG_NVME_NAMESPACE_DP))
      onDisk = TRUE;
    if (node->Type == BBS_DEVICE_PATH && node->SubType == 9) onDisk = TRUE;
  }
  if (!onDisk) return FALSE;
  EFI_DEVICE_PATH_PROTOCOL *remaining = const_cast<EFI_DEVICE_PATH_PROTOCOL *>(path);
  EFI_HANDLE device = nullptr;
  if (EFI_ERROR(gEngineBS->LocateDevicePath(&EFI_BLOCK_IO_PROTOCOL_GUID, &remaining, &device))) return FALSE;
  device = GetWholeDiskHandle(device);
  EFI_BLOCK_IO_PROTOCOL *blockIo = nullptr;
  if (EFI_ERROR(gEngineBS->HandleProtocol(device, &EFI_BLOCK_IO_PROTOCOL_GUID, reinterpret_cast<VOID **>(&blockIo))) || blockIo == nullptr ||
      blockIo->Media == nullptr)
    return FALSE;
  const EFI_BLOCK_IO_MEDIA *media = blockIo->Media;
  if (!media->MediaPresent || media->BlockSize == 0xFFFF) return FALSE;
  UINT64 bytes = 0;
  if (media->LastBlock == ~UINT64(0) || __builtin_mul_overflow(media->LastBlock + 1, static_cast<UINT64>(media->BlockSize), &bytes)) return FALSE;
  FormatText(text, textSize, u" (%ldMB)", static_cast<INT64>(bytes >> 20));
  return TRUE;
}

EFI_DEVICE_PATH_PROTOCOL *ExpandHardDrivePath(const EFI_DEVICE_PATH_PROTOCOL *DevicePath) {
  UINTN size = DevicePathSize(DevicePath);
  if (size == 0 || DevicePath->Type != MEDIA_DEVICE_PATH || DevicePath->SubType != MEDIA_HARDDRIVE_DP ||
      DevicePathNodeLength(DevicePath) < sizeof(HARDDRIVE_DEVICE_PATH))
    return nullptr;
  HARDDRIVE_DEVICE_PATH wanted;
  CopyBytes(&wanted, DevicePath, sizeof(wanted));
  const EFI_DEVICE_PATH_PROTOCOL *rest = NextNode(DevicePath);
  UINTN restSize = size - DevicePathNodeLength(DevicePath);

  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  if (EFI_ERROR(gEngineBS->LocateHandleBuffer(ByProtocol, &EFI_BLOCK_IO_PROTOCOL_GUID, nullptr, &count, &handles))) return nullptr;
  EFI_DEVICE_PATH_PROTOCOL *result = nullptr;
  for (UINTN i = 0; i < count && result == nullptr; ++i) {
    EFI_BLOCK_IO_PROTOCOL *blockIo = nullptr;
    if (EFI_ERROR(gEngineBS->HandleProtocol(handles[i], &EFI_BLOCK_IO_PROTOCOL_GUID, reinterpret_cast<VOID **>(&blockIo))) ||
        blockIo == nullptr || blockIo->Media == nullptr || !blockIo->Media->LogicalPartition)
      continue;
    const EFI_DEVICE_PATH_PROTOCOL *own = HandlePath(handles[i]);
    UINTN ownSize = DevicePathSize(own);
    if (ownSize == 0) continue;
    const EFI_DEVICE_PATH_PROTOCOL *last = nullptr;
    for (const EFI_DEVICE_PATH_PROTOCOL *node = own; !IsEndNode(node); node = NextNode(node)) last = node;
    if (last == nullptr || last->Type != MEDIA_DEVICE_PATH || last->SubType != MEDIA_HARDDRIVE_DP ||
        DevicePathNodeLength(last) < sizeof(HARDDRIVE_DEVICE_PATH))
      continue;
    HARDDRIVE_DEVICE_PATH found;
    CopyBytes(&found, last, sizeof(found));
    if (found.PartitionNumber != wanted.PartitionNumber || found.SignatureType != wanted.SignatureType ||
        MemCompare(found.Signature, wanted.Signature, sizeof(found.Signature)) != 0)
      continue;
    UINTN head = ownSize - sizeof(EFI_DEVICE_PATH_PROTOCOL);
    auto *bytes = static_cast<UINT8 *>(AllocPool(head + restSize));
    if (bytes == nullptr) break;
    CopyBytes(bytes, own, head);
    CopyBytes(bytes + head, rest, restSize);
    result = reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(bytes);
  }
  FreeAndClear(&handles);
  return result;
}
