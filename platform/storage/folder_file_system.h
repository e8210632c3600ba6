// Simple File System over a host folder: the volume's root is the folder,
// names are matched without regard to case as on FAT, '\' separates path
// components, and directories read as EFI_FILE_INFO records. A read-only
// volume refuses every change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/console/protocol_binding.h"
#include "uefi/protocols/simple_file_system.h"

namespace host {

class FolderFileSystem {
 public:
  explicit FolderFileSystem(std::filesystem::path root, bool read_only = false, std::u16string label = u"");
  ~FolderFileSystem();
  FolderFileSystem(const FolderFileSystem &) = delete;
  FolderFileSystem &operator=(const FolderFileSystem &) = delete;

  EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *Protocol() { return &sfs_.proto; }
  const std::filesystem::path &Root() const { return root_; }

  // Writes a file below the root ('/' or '\' separated), creating folders.
  void PutFile(const std::string &relative, const std::vector<uint8_t> &bytes);

  // While the gate says no (the drive below is locked), opening the volume
  // and reading or writing files fail with EFI_DEVICE_ERROR.
  void SetAccessGate(std::function<bool()> accessible) { gate_ = std::move(accessible); }

  // File handles opened and not yet closed.
  size_t OpenFiles() const { return open_; }

 private:
  bool Accessible() const { return !gate_ || gate_(); }
  std::function<bool()> gate_;
  struct File;
  static EFI_STATUS EFIAPI OpenVolume(EFI_SIMPLE_FILE_SYSTEM_PROTOCOL *This, EFI_FILE_PROTOCOL **Root);
  static EFI_STATUS EFIAPI Open(EFI_FILE_PROTOCOL *This, EFI_FILE_PROTOCOL **NewHandle, const CHAR16 *FileName, UINT64 OpenMode, UINT64 Attributes);
  static EFI_STATUS EFIAPI Close(EFI_FILE_PROTOCOL *This);
  static EFI_STATUS EFIAPI Delete(EFI_FILE_PROTOCOL *This);
  static EFI_STATUS EFIAPI Read(EFI_FILE_PROTOCOL *This, UINTN *BufferSize, VOID *Buffer);
  static EFI_STATUS EFIAPI Write(EFI_FILE_PROTOCOL *This, UINTN *BufferSize, const VOID *Buffer);
  static EFI_STATUS EFIAPI GetPosition(EFI_FILE_PROTOCOL *This, UINT64 *Position);
  static EFI_STATUS EFIAPI SetPosition(EFI_FILE_PROTOCOL *This, UINT64 Position);
  static EFI_STATUS EFIAPI GetInfo(EFI_FILE_PROTOCOL *This, const EFI_GUID *InformationType, UINTN *BufferSize, VOID *Buffer);
  static EFI_STATUS EFIAPI SetInfo(EFI_FILE_PROTOCOL *This, const EFI_GUID *InformationType, UINTN BufferSize, const VOID *Buffer);
  static EFI_STATUS EFIAPI Flush(EFI_FILE_PROTOCOL *This);

  static File &Of(EFI_FILE_PROTOCOL *This);
  File *NewFile(const std::filesystem::path &path, bool writable);

  std::filesystem::path root_;
  bool read_only_;
  std::u16string label_;
  BoundProtocol<EFI_SIMPLE_FILE_SYSTEM_PROTOCOL, FolderFileSystem> sfs_;
  size_t open_ = 0;
};

}  // namespace host
