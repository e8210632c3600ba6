// host::ImageResource: the platform's image-resource protocol over pictures
// registered by package GUID and image id. The indexed member answers from
// the same pictures and records the kind and index it was given. Pictures
// of our own: the front end's cursor pair (CursorPictures).
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "interfaces/board/image_resource.h"
#include "platform/console/protocol_binding.h"

namespace host {

class ImageResource : public InstallableObject {
 public:
  ImageResource();
  ~ImageResource() override;
  ImageResource(const ImageResource &) = delete;
  ImageResource &operator=(const ImageResource &) = delete;

  IMAGE_RESOURCE_PROTOCOL *Protocol() { return &proto_; }
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);

  void AddImage(const EFI_GUID &package, UINT16 id, std::vector<uint8_t> bytes);
  struct Call {
    UINT16 id;
    bool indexed;
    UINT32 kind;
    INT32 index;
  };
  const std::vector<Call> &Calls() const { return calls_; }
  // The packages activated (true) and deactivated (false), in call order.
  struct Activation {
    EFI_GUID package;
    bool active;
  };
  const std::vector<Activation> &Activations() const { return activations_; }
  void RecordActivation(const EFI_GUID &package, bool active);

  EFI_STATUS Get(const EFI_GUID *package, UINT16 id, VOID **data, UINTN *size, Call call);

 private:
  using Key = std::tuple<uint64_t, uint64_t, UINT16>;
  static Key KeyOf(const EFI_GUID &package, UINT16 id);
  IMAGE_RESOURCE_PROTOCOL proto_{};
  std::map<Key, std::vector<uint8_t>> images_;
  std::vector<Call> calls_;
  std::vector<Activation> activations_;
};

// A top-down 32-bit BMP of width x height ARGB pixels.
std::vector<uint8_t> MakeBmp32(int width, int height, const std::vector<uint32_t> &argb);
// The front end's arrow (2560) and hand (2561) pointers, 32 x 32.
void AddCursorPictures(ImageResource &resource);

}  // namespace host
