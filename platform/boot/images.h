// Images of the host boot services. A test registers host images, each a host
// function with the EFI_IMAGE_ENTRY_POINT signature, found by LoadImage either
// through the device path it was registered under or through the contents of
// the source buffer. LoadImage puts Loaded Image (and Loaded Image Device
// Path, and the image's HII package list when it has one) on a new image
// handle; StartImage calls the entry; Exit from inside the image unwinds to
// its StartImage.
#pragma once

#include <cstdint>
#include <memory>
#include <functional>
#include <string>
#include <vector>

#include "platform/boot/faults.h"
#include "platform/boot/handles.h"
#include "platform/boot/boot_pool.h"
#include "uefi/hii.h"
#include "uefi/protocols/loaded_image.h"
#include "uefi/system_table.h"

namespace host {

struct HostImage {
  std::string name;
  EFI_IMAGE_ENTRY_POINT entry = nullptr;
  // What LoadImage answers. An error other than EFI_SECURITY_VIOLATION loads
  // nothing; EFI_SECURITY_VIOLATION creates the image handle (the caller must
  // unload it) but StartImage refuses to run it.
  EFI_STATUS load_status = EFI_SUCCESS;
  // A boot-service driver stays loaded after a successful start; an
  // application is unloaded when it returns, as is any image that fails.
  bool driver = false;
  const EFI_HII_PACKAGE_LIST_HEADER *package_list = nullptr;
  // Asked at each LoadImage by path: an error (the file's drive cannot be
  // read) is LoadImage's answer and nothing is loaded.
  std::function<EFI_STATUS()> load_check;
};

// The exception that carries Exit back to StartImage. It passes through the
// driver's frames (built without exceptions, with unwind tables); nothing but
// StartImage catches it.
struct ImageExit {
  EFI_HANDLE image;
  EFI_STATUS status;
  UINTN data_size;
  CHAR16 *data;
};

struct LoadImageCall {
  BOOLEAN boot_policy;
  EFI_HANDLE parent;
  std::vector<uint8_t> device_path;  // the path given, empty when none
  bool from_buffer;
  EFI_STATUS status;
  std::string name;  // of the registered image, empty when none matched
  EFI_HANDLE image;  // null when nothing was loaded
};

struct StartImageCall {
  EFI_HANDLE image;
  std::string name;
  EFI_STATUS status;  // what StartImage returned
  bool exited;        // the image ended through Exit
};

class Images {
 public:
  Images(HandleDatabase &handles, Pool &pool, Faults &faults);
  ~Images();
  Images(const Images &) = delete;
  Images &operator=(const Images &) = delete;

  void SetSystemTable(EFI_SYSTEM_TABLE *st) { system_table_ = st; }

  // Registration. A later registration of the same path or contents wins.
  void RegisterByPath(const EFI_DEVICE_PATH_PROTOCOL *path, HostImage image);
  void RegisterByContents(std::vector<uint8_t> contents, HostImage image);

  // The boot services.
  EFI_STATUS Load(BOOLEAN boot_policy, EFI_HANDLE parent, EFI_DEVICE_PATH_PROTOCOL *path, VOID *source, UINTN size,
                  EFI_HANDLE *image);
  EFI_STATUS Start(EFI_HANDLE image, UINTN *exit_data_size, CHAR16 **exit_data);
  EFI_STATUS Exit(EFI_HANDLE image, EFI_STATUS status, UINTN exit_data_size, CHAR16 *exit_data);
  EFI_STATUS Unload(EFI_HANDLE image);

  // Creates an image handle for a host image without a load (the firmware
  // itself, a driver a test starts directly). `file_path` is resolved against
  // the handle database into DeviceHandle and FilePath as LoadImage does.
  EFI_HANDLE Create(const HostImage &image, EFI_HANDLE parent, const EFI_DEVICE_PATH_PROTOCOL *file_path);
  // Installs an HII package list on a loaded image's handle.
  EFI_STATUS AttachPackageList(EFI_HANDLE image, const EFI_HII_PACKAGE_LIST_HEADER *list);

  // State for tests.
  bool IsImage(EFI_HANDLE handle) const;
  bool IsStarted(EFI_HANDLE handle) const;
  EFI_LOADED_IMAGE_PROTOCOL *LoadedImage(EFI_HANDLE handle) const;
  EFI_HANDLE Running() const { return running_.empty() ? nullptr : running_.back(); }
  std::vector<EFI_HANDLE> Loaded() const;  // images loaded and not unloaded, in load order
  const std::vector<LoadImageCall> &LoadCalls() const { return loads_; }
  const std::vector<StartImageCall> &StartCalls() const { return starts_; }

 private:
  struct Registered;
  struct Record;
  Record *Find(EFI_HANDLE handle) const;
  const Registered *Lookup(const EFI_DEVICE_PATH_PROTOCOL *path, const VOID *source, UINTN size) const;
  Record *Make(const HostImage &image, EFI_HANDLE parent, const EFI_DEVICE_PATH_PROTOCOL *file_path,
               std::vector<uint8_t> contents);
  void Discard(Record *r);

  HandleDatabase &handles_;
  Pool &pool_;
  Faults &faults_;
  EFI_SYSTEM_TABLE *system_table_ = nullptr;
  std::vector<std::unique_ptr<Registered>> registered_;
  std::vector<std::unique_ptr<Record>> records_;
  std::vector<EFI_HANDLE> running_;
  std::vector<LoadImageCall> loads_;
  std::vector<StartImageCall> starts_;
};

}  // namespace host
