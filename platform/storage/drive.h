// A simulated drive as the firmware's storage stack presents it: a SATA,
// NVMe or USB disk under a PCI controller, with Block I/O and Disk I/O on
// the disk's handle, one child handle per GPT partition (Block I/O, Disk I/O
// and a device path ending in a hard-drive node, the disk's Disk I/O opened
// for each child), and Simple File System over a host folder on the
// partitions (or on the whole disk) that have one, opening the Disk I/O below
// it as a file-system driver does. A USB drive also carries USB I/O.
//
// The drive installs itself on construction and removes everything again
// when destroyed (before the platform).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/boot/device_path_builder.h"
#include "platform/boot/images.h"
#include "platform/platform.h"
#include "platform/storage/block_device.h"
#include "platform/storage/block_store.h"
#include "platform/storage/folder_file_system.h"
#include "platform/storage/gpt.h"
#include "platform/storage/usb_device.h"

namespace host {

enum class DriveKind { Sata, Nvme, Usb };

struct PartitionSpec {
  uint64_t blocks = 2048;
  // The folder the partition's file system shows; empty: no file system.
  std::filesystem::path folder;
  EFI_GUID type = kBasicDataPartitionType;
  EFI_GUID unique{};  // zero: one is made up from the drive and the index
};

struct DriveOptions {
  DriveKind kind = DriveKind::Sata;
  uint16_t port = 0;  // SATA port, NVMe namespace (from 1), USB port
  uint32_t block_size = 512;
  uint64_t blocks = 1u << 21;  // 1 GiB of 512-byte blocks
  // A disk image to use; its GPT (if any) gives the partitions, and
  // `partitions` is ignored.
  std::shared_ptr<BlockStore> image;
  // Partitions written as a GPT, one after the other from the first usable
  // block.
  std::vector<PartitionSpec> partitions;
  // A file system on the whole disk (a disk without a partition table).
  std::filesystem::path whole_disk_folder;
  bool media_present = true;
  UsbIdentity usb;  // USB drives only
};

class Drive {
 public:
  Drive(Platform &platform, DriveOptions options);
  ~Drive();
  Drive(const Drive &) = delete;
  Drive &operator=(const Drive &) = delete;

  EFI_HANDLE DiskHandle() const { return disk_handle_; }
  const DevicePath &DiskPath() const { return disk_path_; }
  BlockDevice &Disk() { return *disk_; }
  BlockStore &Store() { return *store_; }
  UsbDevice *Usb() { return usb_.get(); }

  size_t PartitionCount() const { return partitions_.size(); }
  EFI_HANDLE PartitionHandle(size_t i) const { return partitions_.at(i).handle; }
  const DevicePath &PartitionPath(size_t i) const { return partitions_.at(i).path; }
  BlockDevice &Partition(size_t i) { return *partitions_.at(i).device; }
  // The partition's hard-drive node (as a short-form boot option names it).
  HARDDRIVE_DEVICE_PATH HardDriveNode(size_t i) const;
  // The hard-drive node alone, then a file node when `file` is not empty.
  DevicePath ShortFormPath(size_t i, std::u16string_view file = {}) const;

  // The file system of partition i, or of the whole disk with i = kWholeDisk;
  // null when it has none.
  static constexpr size_t kWholeDisk = ~size_t(0);
  FolderFileSystem *FileSystem(size_t i);
  EFI_HANDLE FileSystemHandle(size_t i) const;
  const DevicePath &FileSystemPath(size_t i) const;
  // The file system's device path with a file node of `file` appended.
  DevicePath FilePath(size_t i, std::u16string_view file) const;

  // Writes `bytes` as the file at `file` (a '\' path) of file system i and
  // registers `image` for the file's device path, so that LoadImage of that
  // path finds it.
  DevicePath PutImage(size_t i, std::u16string_view file, HostImage image, std::vector<uint8_t> bytes = {'M', 'Z'});

  // The drive's access gate (see BlockStore::SetAccessGate): its blocks, its
  // file systems and the images put on it all follow it.
  void SetAccessGate(std::function<bool()> accessible);

 private:
  struct Part {
    std::unique_ptr<BlockDevice> device;
    DevicePath path;
    EFI_HANDLE handle = nullptr;
    std::unique_ptr<ProtocolInstallation> install;
    GptPartition entry;
    std::unique_ptr<FolderFileSystem> fs;
    std::unique_ptr<ProtocolInstallation> fs_install;
  };

  void InstallFileSystem(EFI_HANDLE handle, const std::filesystem::path &folder, std::unique_ptr<FolderFileSystem> &fs,
                         std::unique_ptr<ProtocolInstallation> &install);

  Platform &platform_;
  DriveOptions options_;
  std::shared_ptr<BlockStore> store_;
  std::unique_ptr<BlockDevice> disk_;
  std::unique_ptr<UsbDevice> usb_;
  DevicePath disk_path_;
  EFI_HANDLE disk_handle_ = nullptr;
  ProtocolInstallation disk_install_;
  EFI_HANDLE agent_ = nullptr;  // the storage drivers' image handle
  std::vector<Part> partitions_;
  std::unique_ptr<FolderFileSystem> whole_fs_;
  std::unique_ptr<ProtocolInstallation> whole_fs_install_;
  std::shared_ptr<std::function<bool()>> gate_ = std::make_shared<std::function<bool()>>();
};

}  // namespace host
