/*
 * Builds a simulated drive and publishes it through boot services: a handle for the disk, one for
 * each GPT partition, and folder-backed file systems on them. The constructor settles the
 * partition table first, then installs the disk, then the partitions, opening Disk I/O in the name
 * of an agent image as storage drivers do. The destructor takes file systems, partitions and disk
 * down in that order. The store, the file systems and the images added by PutImage all consult the
 * same gate_, which SetAccessGate fills.
 */
#include "platform/storage/drive.h"

#include <cstring>
#include <stdexcept>

#include "platform/runtime/text_codec.h"
#include "uefi/protocols/simple_file_system.h"

namespace host {

namespace {

DevicePath ControllerPath(const DriveOptions &o) {
  DevicePath path;
  path.Acpi(EFI_PNP_ID(0x0A03), 0);
  switch (o.kind) {
    case DriveKind::Sata: {
      path.Pci(0x11, 0);
      // The three words are the HBA port, the port multiplier port, where 0xFFFF means a directly
      // attached drive, and the LUN.
      uint16_t body[3] = {o.port, 0xFFFF, 0};
      path.Node(MESSAGING_DEVICE_PATH, MSG_SATA_DP, body, sizeof(body));
      break;
    }
    case DriveKind::Nvme: {
      path.Pci(0x01, 0x01);
      uint8_t body[12] = {};
      // NVMe namespace ids start at 1, so port 0 is mapped to namespace 1.
      uint32_t nsid = o.port == 0 ? 1 : o.port;
      std::memcpy(body, &nsid, 4);
      // The namespace id fills the first four bytes and the EUI-64 the other eight. Its first byte
      // repeats the low byte of the id, so port 3 gives 3 in both places.
      body[4] = static_cast<uint8_t>(nsid);
      path.Node(MESSAGING_DEVICE_PATH, MSG_NVME_NAMESPACE_DP, body, sizeof(body));
      break;
    }
    case DriveKind::Usb: {
      path.Pci(0x14, 0);
      uint8_t body[2] = {static_cast<uint8_t>(o.port), 0};
      path.Node(MESSAGING_DEVICE_PATH, MSG_USB_DP, body, sizeof(body));
      break;
    }
  }
  return path;
}

// Derives the GUID from kind, port and index alone, so the same options give the same GUIDs, and
// the same device paths, on each run. Index 0 gives a Data1 of 0x9e1d0001. Two drives of equal
// kind and port get equal GUIDs.
EFI_GUID MadeUpGuid(const DriveOptions &o, size_t index) {
  EFI_GUID g = {0x9e1d0000, 0x5a5a, 0x4c4c, {0x80, 0x00, 0, 0, 0, 0, 0, 0}};
  g.Data1 |= static_cast<uint32_t>(index + 1);
  g.Data2 = static_cast<uint16_t>(0x5a00 | static_cast<uint16_t>(o.kind));
  g.Data4[6] = static_cast<uint8_t>(o.port >> 8);
  g.Data4[7] = static_cast<uint8_t>(o.port);
  return g;
}

// Returns the node without its generic header, because DevicePath::Node takes the type and subtype
// separately. HardDriveNode puts the header back for callers that need the whole struct.
std::vector<uint8_t> HardDriveBody(const GptPartition &p) {
  HARDDRIVE_DEVICE_PATH node{};
  node.PartitionNumber = p.number;
  node.PartitionStart = p.first_lba;
  node.PartitionSize = p.last_lba - p.first_lba + 1;
  std::memcpy(node.Signature, &p.unique, 16);
  node.MBRType = MBR_TYPE_EFI_PARTITION_TABLE_HEADER;
  node.SignatureType = SIGNATURE_TYPE_GUID;
  const uint8_t *bytes = reinterpret_cast<const uint8_t *>(&node);
  return std::vector<uint8_t>(bytes + sizeof(EFI_DEVICE_PATH_PROTOCOL), bytes + sizeof(node));
}

}  // namespace

Drive::Drive(Platform &platform, DriveOptions options) : platform_(platform), options_(std::move(options)) {
  EFI_BOOT_SERVICES *bs = platform_.BootServices();
  // A supplied image brings its own geometry, so block_size, blocks and the partition list of the
  // options are then ignored.
  store_ = options_.image ? options_.image : std::make_shared<BlockStore>(options_.block_size, options_.blocks);
  std::vector<GptPartition> entries;
  if (options_.image) {
    // An image without a readable GPT leaves entries empty, and the drive is then treated as
    // unpartitioned.
    if (auto found = ReadGpt(*store_)) entries = *found;
  } else if (!options_.partitions.empty()) {
    uint64_t next = FirstUsableLba(*store_);
    for (size_t i = 0; i < options_.partitions.size(); ++i) {
      const PartitionSpec &spec = options_.partitions[i];
      GptPartition p;
      p.type = spec.type;
      static const EFI_GUID kZero{};
      // An all-zero unique GUID in the options means that none was given.
      p.unique = std::memcmp(&spec.unique, &kZero, sizeof(EFI_GUID)) == 0 ? MadeUpGuid(options_, i) : spec.unique;
      p.first_lba = next;
      // Partitions lie back to back and last_lba is inclusive: 100 blocks from block 34 end at
      // 133, and the next partition starts at 134.
      p.last_lba = next + spec.blocks - 1;
      p.number = static_cast<uint32_t>(i + 1);
      next += spec.blocks;
      entries.push_back(p);
    }
    // Index 0x80 gives the disk a GUID apart from those made up for the first 128 partitions.
    WriteGpt(*store_, MadeUpGuid(options_, 0x80), entries);
  }

  disk_ = std::make_unique<BlockDevice>(store_);
  disk_->Media().RemovableMedia = options_.kind == DriveKind::Usb ? TRUE : FALSE;
  disk_->Media().MediaPresent = options_.media_present ? TRUE : FALSE;
  disk_path_ = ControllerPath(options_);
  disk_install_.SetDevicePath(disk_path_.get());
  EFI_STATUS s;
  if (options_.kind == DriveKind::Usb) {
    usb_ = std::make_unique<UsbDevice>(options_.usb);
    usb_->SetBootServices(bs);
    s = disk_install_.Install(bs, &disk_handle_,
                              {{&EFI_USB_IO_PROTOCOL_GUID, usb_->Protocol()},
                               {&EFI_BLOCK_IO_PROTOCOL_GUID, disk_->BlockIo()},
                               {&EFI_DISK_IO_PROTOCOL_GUID, disk_->DiskIo()}});
  } else {
    s = disk_install_.Install(bs, &disk_handle_,
                              {{&EFI_BLOCK_IO_PROTOCOL_GUID, disk_->BlockIo()}, {&EFI_DISK_IO_PROTOCOL_GUID, disk_->DiskIo()}});
  }
  if (EFI_ERROR(s)) throw std::runtime_error("cannot install the drive");

  HostImage agent;
  agent.name = "storage drivers";
  agent.driver = true;
  // The opens below are recorded under this image handle, and the destructor must pass the same
  // handle to close them.
  agent_ = platform_.images().Create(agent, platform_.FirmwareImage(), nullptr);

  // With partitions, the disk's Disk I/O is held here as a partition driver would hold it. Without
  // them it stays free for InstallFileSystem, which makes the same BY_DRIVER open for a whole-disk
  // file system.
  if (!entries.empty()) {
    VOID *iface = nullptr;
    bs->OpenProtocol(disk_handle_, &EFI_DISK_IO_PROTOCOL_GUID, &iface, agent_, disk_handle_, EFI_OPEN_PROTOCOL_BY_DRIVER);
  }
  for (size_t i = 0; i < entries.size(); ++i) {
    const GptPartition &e = entries[i];
    Part part;
    part.entry = e;
    // The partition shares the disk's store, so data written through one is seen through the
    // other.
    part.device = std::make_unique<BlockDevice>(store_, e.first_lba, e.last_lba - e.first_lba + 1);
    // These media fields are copied once; a later change to the disk's record does not reach the
    // partitions.
    part.device->Media().RemovableMedia = disk_->Media().RemovableMedia;
    part.device->Media().MediaPresent = disk_->Media().MediaPresent;
    part.path = disk_path_;
    std::vector<uint8_t> body = HardDriveBody(e);
    part.path.Node(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, body.data(), body.size());
    part.install = std::make_unique<ProtocolInstallation>();
    part.install->SetDevicePath(part.path.get());
    if (EFI_ERROR(part.install->Install(bs, &part.handle, {{&EFI_BLOCK_IO_PROTOCOL_GUID, part.device->BlockIo()},
                                                           {&EFI_DISK_IO_PROTOCOL_GUID, part.device->DiskIo()}})))
      throw std::runtime_error("cannot install a partition");
    VOID *iface = nullptr;
    // Records the partition handle as a child of the disk, the relation by which code walking the
    // handle database gets from one to the other.
    bs->OpenProtocol(disk_handle_, &EFI_DISK_IO_PROTOCOL_GUID, &iface, agent_, part.handle, EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER);
    if (!options_.image && i < options_.partitions.size() && !options_.partitions[i].folder.empty())
      InstallFileSystem(part.handle, options_.partitions[i].folder, part.fs, part.fs_install);
    // The block device and file system are held by pointer, so neither this move nor later growth
    // of the vector shifts the protocol structs already installed.
    partitions_.push_back(std::move(part));
  }
  if (entries.empty() && !options_.whole_disk_folder.empty())
    InstallFileSystem(disk_handle_, options_.whole_disk_folder, whole_fs_, whole_fs_install_);
}

void Drive::InstallFileSystem(EFI_HANDLE handle, const std::filesystem::path &folder, std::unique_ptr<FolderFileSystem> &fs,
                              std::unique_ptr<ProtocolInstallation> &install) {
  EFI_BOOT_SERVICES *bs = platform_.BootServices();
  VOID *iface = nullptr;
  bs->OpenProtocol(handle, &EFI_DISK_IO_PROTOCOL_GUID, &iface, agent_, handle, EFI_OPEN_PROTOCOL_BY_DRIVER);
  fs = std::make_unique<FolderFileSystem>(folder);
  install = std::make_unique<ProtocolInstallation>();
  // Starting from an existing handle adds the file system to it instead of creating a new handle.
  EFI_HANDLE h = handle;
  if (EFI_ERROR(install->Install(bs, &h, {{&EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, fs->Protocol()}})))
    throw std::runtime_error("cannot install a file system");
}

Drive::~Drive() {
  EFI_BOOT_SERVICES *bs = platform_.BootServices();
  auto close = [&](EFI_HANDLE handle, EFI_HANDLE controller) {
    bs->CloseProtocol(handle, &EFI_DISK_IO_PROTOCOL_GUID, agent_, controller);
  };
  if (whole_fs_install_) {
    whole_fs_install_->Uninstall();
    close(disk_handle_, disk_handle_);
  }
  // Each file system goes before the open beneath it is closed, and the child open on the disk is
  // closed before the partition's own protocols go. UEFI can refuse to uninstall an interface that
  // a driver still holds open.
  for (auto it = partitions_.rbegin(); it != partitions_.rend(); ++it) {
    if (it->fs_install) {
      it->fs_install->Uninstall();
      close(it->handle, it->handle);
    }
    close(disk_handle_, it->handle);
    it->install->Uninstall();
  }
  // Matches the BY_DRIVER open that the constructor makes only for a partitioned disk.
  if (!partitions_.empty()) close(disk_handle_, disk_handle_);
  disk_install_.Uninstall();
  // The agent goes last because the closes above name it.
  platform_.images().Unload(agent_);
}

HARDDRIVE_DEVICE_PATH Drive::HardDriveNode(size_t i) const {
  std::vector<uint8_t> body = HardDriveBody(partitions_.at(i).entry);
  HARDDRIVE_DEVICE_PATH node{};
  node.Header = {MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, {sizeof(node), 0}};
  std::memcpy(reinterpret_cast<uint8_t *>(&node) + sizeof(EFI_DEVICE_PATH_PROTOCOL), body.data(), body.size());
  return node;
}

// Starts at the hard drive node with no controller nodes before it, the short form that boot
// options use to find a partition by its signature wherever the drive is attached.
DevicePath Drive::ShortFormPath(size_t i, std::u16string_view file) const {
  DevicePath path;
  std::vector<uint8_t> body = HardDriveBody(partitions_.at(i).entry);
  path.Node(MEDIA_DEVICE_PATH, MEDIA_HARDDRIVE_DP, body.data(), body.size());
  if (!file.empty()) path.File(file);
  return path;
}

// Null when that place has no folder; a partition index out of range throws std::out_of_range.
FolderFileSystem *Drive::FileSystem(size_t i) { return i == kWholeDisk ? whole_fs_.get() : partitions_.at(i).fs.get(); }

EFI_HANDLE Drive::FileSystemHandle(size_t i) const { return i == kWholeDisk ? disk_handle_ : partitions_.at(i).handle; }

const DevicePath &Drive::FileSystemPath(size_t i) const { return i == kWholeDisk ? disk_path_ : partitions_.at(i).path; }

DevicePath Drive::FilePath(size_t i, std::u16string_view file) const {
  DevicePath path = FileSystemPath(i);
  path.File(file);
  return path;
}

void Drive::SetAccessGate(std::function<bool()> accessible) {
  *gate_ = std::move(accessible);
  // The lambda holds the pointer to the predicate, not a copy of it, so a later SetAccessGate also
  // reaches the checks already handed out. An empty predicate means accessible. Partition block
  // devices need no gate of their own, as they ask the shared store.
  auto gate = [g = gate_] { return !*g || (*g)(); };
  store_->SetAccessGate(gate);
  if (whole_fs_) whole_fs_->SetAccessGate(gate);
  for (Part &p : partitions_)
    if (p.fs) p.fs->SetAccessGate(gate);
}

DevicePath Drive::PutImage(size_t i, std::u16string_view file, HostImage image, std::vector<uint8_t> bytes) {
  FolderFileSystem *fs = FileSystem(i);
  if (fs == nullptr) throw std::invalid_argument("the drive has no file system there");
  // Evaluated when the image is loaded, so a drive locked after this call still refuses the load.
  image.load_check = [g = gate_]() -> EFI_STATUS { return !*g || (*g)() ? EFI_SUCCESS : EFI_DEVICE_ERROR; };
  // The bytes go into the folder and the image is registered under the full path of the same file,
  // so reading the file and loading it by path both work.
  fs->PutFile(Utf16ToUtf8(std::u16string(file)), bytes);
  DevicePath path = FilePath(i, file);
  platform_.images().RegisterByPath(path.get(), std::move(image));
  return path;
}

}  // namespace host
