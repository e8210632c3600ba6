// host::GraphicsOutput: Graphics Output over a 32-bit framebuffer in memory
// (blue, green, red, reserved bytes), with a mode list a test sets, Blt checked
// against the screen like firmware does, pixel reads and PNG screenshots.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/console/protocol_binding.h"
#include "uefi/protocols/graphics_output.h"

namespace host {

struct GraphicsMode {
  UINT32 width;
  UINT32 height;
  UINT32 pixels_per_scan_line = 0;          // 0: the width
  EFI_STATUS query_status = EFI_SUCCESS;    // what QueryMode answers for this mode
  EFI_STATUS set_status = EFI_SUCCESS;      // what SetMode answers for this mode
};

// One Blt call as the caller made it, with its answer.
struct BltRecord {
  EFI_GRAPHICS_OUTPUT_BLT_OPERATION op;
  UINTN src_x, src_y, dst_x, dst_y, width, height, delta;
  EFI_STATUS status;
};

class GraphicsOutput : public InstallableObject {
 public:
  // 800x600, 1024x768, 1280x1024 and 1920x1080, mode 1 (1024x768) set.
  GraphicsOutput();
  GraphicsOutput(const GraphicsOutput &) = delete;
  GraphicsOutput &operator=(const GraphicsOutput &) = delete;

  EFI_GRAPHICS_OUTPUT_PROTOCOL *Protocol() { return &bound_.proto; }
  // QueryMode allocates its answer from the pool of `bs`, so it needs this.
  EFI_STATUS Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle);

  // Replaces the mode list and sets `current` (the screen is cleared).
  void SetModes(std::vector<GraphicsMode> modes, UINT32 current = 0);
  const std::vector<GraphicsMode> &Modes() const { return modes_; }

  UINT32 Width() const { return info_.HorizontalResolution; }
  UINT32 Height() const { return info_.VerticalResolution; }
  UINT32 Stride() const { return info_.PixelsPerScanLine; }
  // The pixel as 0x00RRGGBB.
  uint32_t PixelAt(UINT32 x, UINT32 y) const;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL BltPixelAt(UINT32 x, UINT32 y) const;
  const std::vector<uint32_t> &Framebuffer() const { return fb_; }
  // Writes the visible screen as an 8-bit RGB PNG; throws on failure.
  void WritePng(const std::string &path) const;

  // Every Blt since the start or the last ClearBltLog, in call order.
  const std::vector<BltRecord> &BltLog() const { return blt_log_; }
  void ClearBltLog() { blt_log_.clear(); }
  // Pixels that the Blts of the log wrote to the screen (fills and copies).
  uint64_t BltPixelsWritten() const;

  // The services.
  EFI_STATUS QueryMode(UINT32 mode, UINTN *size_of_info, EFI_GRAPHICS_OUTPUT_MODE_INFORMATION **info);
  EFI_STATUS SetMode(UINT32 mode);
  EFI_STATUS Blt(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *buffer, EFI_GRAPHICS_OUTPUT_BLT_OPERATION op, UINTN src_x,
                 UINTN src_y, UINTN dst_x, UINTN dst_y, UINTN width, UINTN height, UINTN delta);

 private:
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION InfoOf(const GraphicsMode &mode) const;
  void Apply(UINT32 mode);
  bool InScreen(UINTN x, UINTN y, UINTN width, UINTN height) const;
  EFI_STATUS DoBlt(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *buffer, EFI_GRAPHICS_OUTPUT_BLT_OPERATION op, UINTN src_x,
                   UINTN src_y, UINTN dst_x, UINTN dst_y, UINTN width, UINTN height, UINTN delta);

  BoundProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL, GraphicsOutput> bound_;
  EFI_GRAPHICS_OUTPUT_PROTOCOL_MODE mode_{};
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION info_{};
  std::vector<GraphicsMode> modes_;
  std::vector<uint32_t> fb_;
  std::vector<BltRecord> blt_log_;
};

}  // namespace host
