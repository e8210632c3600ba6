/*
 * Gives a simulated drive the surroundings a real one has: a PCI controller handle, a driver image
 * that manages it, and Disk Info on the drive's own handle. The constructor builds all data first
 * and then installs and opens the protocols in dependency order; the destructor undoes this.
 * Afterwards the static functions route protocol calls to the members, which answer from the
 * prepared buffers. Drive kind and IDE mode decide the class code, the identify layout and the
 * interface GUID, so these must be kept in step.
 */
#include "platform/devices/storage_controller/storage_controller.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>


namespace host {

namespace {

// The length is stored as two bytes, low byte first, and covers the node's header: {0x00, 0x01} is
// 256.
size_t NodeLength(const EFI_DEVICE_PATH_PROTOCOL *node) { return node->Length[0] | node->Length[1] << 8; }

// The controller's path: the drive's path without its last (messaging) node.
DevicePath ParentPath(const EFI_DEVICE_PATH_PROTOCOL *path) {
  // Looks one node ahead and copies a node only if another follows it, so ACPI/PCI/SATA becomes
  // ACPI/PCI. A path of one node or none yields no nodes. The input needs an end node and lengths
  // of at least the header size, or the walk would run astray.
  DevicePath out;
  const auto *node = path;
  while (node->Type != END_DEVICE_PATH_TYPE) {
    const auto *next = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(reinterpret_cast<const uint8_t *>(node) + NodeLength(node));
    if (next->Type == END_DEVICE_PATH_TYPE) break;
    out.Node(node->Type, node->SubType, reinterpret_cast<const uint8_t *>(node) + sizeof(EFI_DEVICE_PATH_PROTOCOL),
             NodeLength(node) - sizeof(EFI_DEVICE_PATH_PROTOCOL));
    node = next;
  }
  return out;
}

// An ATA string: two characters a word, the first in the high byte, blank-padded.
void PutAtaString(std::vector<uint8_t> &block, size_t first_word, size_t words, const std::string &text) {
  // i ^ 1 swaps the two bytes of each word: for "AB" at word 10, 'A' lands in byte 21 and 'B' in
  // byte 20.
  for (size_t i = 0; i < 2 * words; ++i) {
    char c = i < text.size() ? text[i] : ' ';
    block[2 * first_word + (i ^ 1)] = static_cast<uint8_t>(c);
  }
}

void PutWord(std::vector<uint8_t> &block, size_t word, uint16_t value) {
  block[2 * word] = static_cast<uint8_t>(value);
  block[2 * word + 1] = static_cast<uint8_t>(value >> 8);
}

// Fills a fixed field in plain byte order, unlike PutAtaString. Short text is padded with blanks,
// long text is cut, and no terminator is written.
void PutAscii(std::vector<uint8_t> &block, size_t at, size_t length, const std::string &text) {
  for (size_t i = 0; i < length; ++i) block[at + i] = static_cast<uint8_t>(i < text.size() ? text[i] : ' ');
}

EFI_STATUS EFIAPI InquiryFn(EFI_DISK_INFO_PROTOCOL *This, VOID *Data, UINT32 *Size) {
  return BoundProtocol<EFI_DISK_INFO_PROTOCOL, StorageController>::From(This).Inquiry(Data, Size);
}
EFI_STATUS EFIAPI IdentifyFn(EFI_DISK_INFO_PROTOCOL *This, VOID *Data, UINT32 *Size) {
  return BoundProtocol<EFI_DISK_INFO_PROTOCOL, StorageController>::From(This).Identify(Data, Size);
}
EFI_STATUS EFIAPI SenseDataFn(EFI_DISK_INFO_PROTOCOL *, VOID *, UINT32 *, UINT8 *) { return EFI_NOT_FOUND; }
EFI_STATUS EFIAPI WhichIdeFn(EFI_DISK_INFO_PROTOCOL *This, UINT32 *Channel, UINT32 *Device) {
  return BoundProtocol<EFI_DISK_INFO_PROTOCOL, StorageController>::From(This).WhichIde(Channel, Device);
}
EFI_STATUS EFIAPI PciReadFn(EFI_PCI_IO_PROTOCOL *This, EFI_PCI_IO_PROTOCOL_WIDTH Width, UINT32 Offset, UINTN Count, VOID *Buffer) {
  return BoundProtocol<EFI_PCI_IO_PROTOCOL, StorageController>::From(This).PciRead(Width, Offset, Count, Buffer);
}
// Configuration space cannot be changed through the protocol.
EFI_STATUS EFIAPI PciWriteFn(EFI_PCI_IO_PROTOCOL *, EFI_PCI_IO_PROTOCOL_WIDTH, UINT32, UINTN, VOID *) { return EFI_UNSUPPORTED; }
EFI_STATUS EFIAPI DriverNameFn(EFI_COMPONENT_NAME2_PROTOCOL *This, const CHAR8 *Language, CHAR16 **Name) {
  return BoundProtocol<EFI_COMPONENT_NAME2_PROTOCOL, StorageController>::From(This).DriverName(Language, Name);
}
EFI_STATUS EFIAPI ControllerNameFn(EFI_COMPONENT_NAME2_PROTOCOL *This, EFI_HANDLE Controller, EFI_HANDLE Child, const CHAR8 *Language,
                                   CHAR16 **Name) {
  return BoundProtocol<EFI_COMPONENT_NAME2_PROTOCOL, StorageController>::From(This).ControllerName(Controller, Child, Language, Name);
}

// Component Name 2 languages: "en-US" and "en".
bool English(const CHAR8 *language) {
  return language != nullptr && (std::strcmp(language, "en-US") == 0 || std::strcmp(language, "en") == 0);
}

// Has to list the same languages that English() accepts, since callers choose from this string and
// pass their choice back.
const CHAR8 kLanguages[] = "en-US;en";

}  // namespace

// The body must read identity_, not identity, which has been moved from.
StorageController::StorageController(Platform &platform, Drive &drive, DriveKind kind, DriveIdentity identity)
    : platform_(platform), disk_(drive.DiskHandle()), kind_(kind), identity_(std::move(identity)), config_(256, 0) {
  EFI_BOOT_SERVICES *bs = platform_.BootServices();
  // These limits are the widths of the identify fields: 20 words or 40 bytes for the model, 10
  // words or 20 bytes for the serial. Checking here means that nothing is installed yet when it
  // throws.
  if (identity_.model.size() > 40 || identity_.serial.size() > 20) throw std::invalid_argument("a drive's model or serial is too long");
  // Widens character by character, which is right for ASCII text only.
  model_text_ = std::u16string(identity_.model.begin(), identity_.model.end());
  if (identity_.driver_name.empty())
    identity_.driver_name = kind == DriveKind::Nvme ? u"NVM Express Driver" : kind == DriveKind::Usb ? u"USB Mass Storage Driver" : u"SATA Controller Driver";

  // Configuration space: ids, then the class code of a mass-storage controller.
  std::memcpy(config_.data(), &identity_.pci_id, 4);
  // Base class at 0x0B, subclass at 0x0A. The results are 0x0108 for NVMe, 0x0101 for SATA in IDE
  // mode and 0x0106 otherwise; the USB line below replaces both bytes and gives 0x0C03.
  config_[0x0B] = 0x01;                                                  // mass storage
  config_[0x0A] = kind == DriveKind::Nvme ? 0x08 : kind == DriveKind::Usb ? 0x00 : identity_.ide_mode ? 0x01 : 0x06;
  if (kind == DriveKind::Usb) config_[0x0B] = 0x0C, config_[0x0A] = 0x03;  // serial bus, USB

  // Identify data.
  if (kind == DriveKind::Nvme) {
    // NVMe keeps its strings in plain byte order, the serial in bytes 4 to 23 and the model in 24
    // to 63. A USB drive takes neither branch, so identify_ stays empty and Identify answers
    // EFI_NOT_FOUND.
    identify_.assign(kNvmeIdentifySize, 0);
    std::memcpy(identify_.data(), &identity_.pci_id, 4);
    PutAscii(identify_, 4, 20, identity_.serial);
    PutAscii(identify_, 24, 40, identity_.model);
  } else if (kind == DriveKind::Sata) {
    identify_.assign(kIdentifySize, 0);
    PutWord(identify_, 0, 0x0040);  // fixed ATA device
    PutAtaString(identify_, 10, 10, identity_.serial);
    PutAtaString(identify_, 27, 20, identity_.model);
    // LastBlock is the address of the last sector, hence the + 1 for a count.
    const uint64_t sectors = drive.Disk().Media().LastBlock + 1;
    // Words 60 and 61 hold only a 28-bit count, so larger drives are capped there and give their
    // full size in words 100 to 103. With 0x74706DB0 sectors, words 60 and 61 become 0xFFFF and
    // 0x0FFF, while 100 and 101 hold 0x6DB0 and 0x7470.
    PutWord(identify_, 60, static_cast<uint16_t>(std::min<uint64_t>(sectors, 0x0FFFFFFF)));
    PutWord(identify_, 61, static_cast<uint16_t>(std::min<uint64_t>(sectors, 0x0FFFFFFF) >> 16));
    PutWord(identify_, 76, identity_.sata ? 0x000E : 0x0000);  // SATA generations 1 to 3
    PutWord(identify_, 82, 0x0002);                          // the security feature set is supported
    PutWord(identify_, 83, 0x4400);                          // 48-bit addresses
    for (int w = 0; w < 4; ++w) PutWord(identify_, 100 + w, static_cast<uint16_t>(sectors >> (16 * w)));
  }

  // The controller's handle and the driver that manages it.
  controller_path_ = ParentPath(drive.DiskPath().get());
  // Owner and functions are filled in before the install, because installing a protocol can signal
  // listeners that use it at once.
  pci_io_.owner = this;
  pci_io_.proto.Pci.Read = PciReadFn;
  pci_io_.proto.Pci.Write = PciWriteFn;
  controller_install_.SetDevicePath(controller_path_.get());
  if (EFI_ERROR(controller_install_.Install(bs, &controller_, {{&EFI_PCI_IO_PROTOCOL_GUID, &pci_io_.proto}})))
    throw std::runtime_error("cannot install a drive's controller");

  // This image handle stands for the driver: it carries the driver's names and is the agent in the
  // opens below, so it has to exist before both.
  HostImage agent;
  agent.name = "storage controller driver";
  agent.driver = true;
  agent_ = platform_.images().Create(agent, platform_.FirmwareImage(), nullptr);
  component_name_.owner = this;
  component_name_.proto = {DriverNameFn, ControllerNameFn, kLanguages};
  EFI_GUID cn2 = EFI_COMPONENT_NAME2_PROTOCOL_GUID;
  if (EFI_ERROR(bs->InstallProtocolInterface(&agent_, &cn2, EFI_NATIVE_INTERFACE, &component_name_.proto)))
    throw std::runtime_error("cannot install the controller driver's names");
  name_installed_ = true;
  // These two opens record who manages what. The first marks the agent as the controller's driver,
  // the second marks the drive as a child of that controller. Code that looks up a drive's name
  // can follow these records from the drive to the controller and to the agent's Component Name 2
  // protocol.
  VOID *iface = nullptr;
  EFI_GUID pci = EFI_PCI_IO_PROTOCOL_GUID;
  if (EFI_ERROR(bs->OpenProtocol(controller_, &pci, &iface, agent_, controller_, EFI_OPEN_PROTOCOL_BY_DRIVER)) ||
      EFI_ERROR(bs->OpenProtocol(controller_, &pci, &iface, agent_, disk_, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER)))
    throw std::runtime_error("the controller driver cannot open its controller");

  disk_info_.owner = this;
  // The GUID tells callers how to read the identify and inquiry data. IDE mode is looked at only
  // once NVMe and USB are ruled out.
  const EFI_GUID kind_guid = kind == DriveKind::Nvme   ? EFI_DISK_INFO_NVME_INTERFACE_GUID
                             : kind == DriveKind::Usb  ? EFI_DISK_INFO_USB_INTERFACE_GUID
                             : identity_.ide_mode      ? EFI_DISK_INFO_IDE_INTERFACE_GUID
                                                       : EFI_DISK_INFO_AHCI_INTERFACE_GUID;
  disk_info_.proto = {kind_guid, InquiryFn, IdentifyFn, SenseDataFn, WhichIdeFn};
  EFI_GUID info = EFI_DISK_INFO_PROTOCOL_GUID;
  if (EFI_ERROR(bs->InstallProtocolInterface(&disk_, &info, EFI_NATIVE_INTERFACE, &disk_info_.proto)))
    throw std::runtime_error("cannot install a drive's Disk Info");
  disk_info_installed_ = true;
}

StorageController::~StorageController() {
  EFI_BOOT_SERVICES *bs = platform_.BootServices();
  EFI_GUID info = EFI_DISK_INFO_PROTOCOL_GUID;
  EFI_GUID pci = EFI_PCI_IO_PROTOCOL_GUID;
  EFI_GUID cn2 = EFI_COMPONENT_NAME2_PROTOCOL_GUID;
  if (disk_info_installed_) (void)bs->UninstallProtocolInterface(disk_, &info, &disk_info_.proto);  // teardown: nothing to do on failure
  // Both opens are closed, the child's first, before the controller's protocols are uninstalled,
  // because firmware may refuse to remove an interface that is still open.
  if (controller_ != nullptr && agent_ != nullptr) {
    (void)bs->CloseProtocol(controller_, &pci, agent_, disk_);
    (void)bs->CloseProtocol(controller_, &pci, agent_, controller_);
  }
  if (name_installed_) (void)bs->UninstallProtocolInterface(agent_, &cn2, &component_name_.proto);
  if (controller_install_.Installed()) (void)controller_install_.Uninstall();
  // Unloaded last, since the agent handle is needed by the closes and by the uninstall of the
  // names above.
  if (agent_ != nullptr) platform_.images().Unload(agent_);
}

EFI_STATUS StorageController::Identify(VOID *data, UINT32 *size) const {
  if (size == nullptr) return EFI_INVALID_PARAMETER;
  if (identify_.empty()) return EFI_NOT_FOUND;
  // A null buffer counts as too small whatever *size says, so a caller can ask for the size first,
  // allocate, and call again.
  if (*size < identify_.size() || data == nullptr) {
    *size = static_cast<UINT32>(identify_.size());
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(data, identify_.data(), identify_.size());
  *size = static_cast<UINT32>(identify_.size());
  return EFI_SUCCESS;
}

EFI_STATUS StorageController::Inquiry(VOID *data, UINT32 *size) const {
  if (size == nullptr) return EFI_INVALID_PARAMETER;
  if (kind_ != DriveKind::Usb) return EFI_NOT_FOUND;
  // Standard inquiry data: a removable direct-access device, vendor and product.
  std::vector<uint8_t> inquiry(36, 0);
  // 0x80 is the removable-medium bit. Byte 4 counts the bytes after itself: 36 - 5 = 31.
  inquiry[1] = 0x80;
  inquiry[4] = 31;
  PutAscii(inquiry, 8, 8, "");
  // The product field has 16 bytes, so a longer model is cut here, though ControllerName still
  // gives it in full.
  PutAscii(inquiry, 16, 16, identity_.model.substr(0, 16));
  PutAscii(inquiry, 32, 4, "1.00");
  if (*size < inquiry.size() || data == nullptr) {
    *size = static_cast<UINT32>(inquiry.size());
    return EFI_BUFFER_TOO_SMALL;
  }
  std::memcpy(data, inquiry.data(), inquiry.size());
  *size = static_cast<UINT32>(inquiry.size());
  return EFI_SUCCESS;
}

EFI_STATUS StorageController::WhichIde(UINT32 *channel, UINT32 *device) const {
  if (channel == nullptr || device == nullptr) return EFI_INVALID_PARAMETER;
  // Only ATA drives sit on a channel.
  if (kind_ != DriveKind::Sata) return EFI_UNSUPPORTED;
  *channel = identity_.channel;
  *device = identity_.device;
  return EFI_SUCCESS;
}

EFI_STATUS StorageController::PciRead(EFI_PCI_IO_PROTOCOL_WIDTH width, UINT32 offset, UINTN count, VOID *buffer) const {
  // Only the plain 8- to 64-bit widths pass; the FIFO and fill variants have higher enum values.
  if (buffer == nullptr || width > EfiPciIoWidthUint64) return EFI_INVALID_PARAMETER;
  // The enum value is the power of two: EfiPciIoWidthUint32 is 2, giving 4 bytes.
  const size_t unit = size_t(1) << width;
  // Dividing the space left avoids an overflow in unit * count. For 4-byte units at offset 0xFC,
  // (256 - 252) / 4 = 1, so a count of 1 passes and 2 is refused. The offset test must come first,
  // or the subtraction could wrap.
  if (count == 0 || offset % unit != 0 || offset > config_.size() || count > (config_.size() - offset) / unit) return EFI_UNSUPPORTED;
  std::memcpy(buffer, config_.data() + offset, unit * count);
  return EFI_SUCCESS;
}

EFI_STATUS StorageController::DriverName(const CHAR8 *language, CHAR16 **name) {
  // The name returned here, like the one from ControllerName, points into a string this object
  // owns. Callers must not free or change it, nor use it after the object is gone.
  if (language == nullptr || name == nullptr) return EFI_INVALID_PARAMETER;
  if (!English(language)) return EFI_UNSUPPORTED;
  *name = const_cast<CHAR16 *>(identity_.driver_name.c_str());
  return EFI_SUCCESS;
}

EFI_STATUS StorageController::ControllerName(EFI_HANDLE controller, EFI_HANDLE child, const CHAR8 *language, CHAR16 **name) {
  if (language == nullptr || name == nullptr) return EFI_INVALID_PARAMETER;
  // The driver names only its own controller's child, the drive.
  if (controller != controller_ || child != disk_) return EFI_UNSUPPORTED;
  // Checked after the handles, though both failures give the same status. A query about the
  // controller alone, with a null child, has already been turned down.
  if (!English(language)) return EFI_UNSUPPORTED;
  *name = const_cast<CHAR16 *>(model_text_.c_str());
  return EFI_SUCCESS;
}

}  // namespace host
