#include "platform/console/graphics_output.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace host {

namespace {

using Self = BoundProtocol<EFI_GRAPHICS_OUTPUT_PROTOCOL, GraphicsOutput>;
using P = EFI_GRAPHICS_OUTPUT_PROTOCOL;

EFI_STATUS EFIAPI QueryModeFn(P *This, UINT32 mode, UINTN *size, EFI_GRAPHICS_OUTPUT_MODE_INFORMATION **info) {
  return Self::From(This).QueryMode(mode, size, info);
}
EFI_STATUS EFIAPI SetModeFn(P *This, UINT32 mode) { return Self::From(This).SetMode(mode); }
EFI_STATUS EFIAPI BltFn(P *This, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *buffer, EFI_GRAPHICS_OUTPUT_BLT_OPERATION op,
                        UINTN sx, UINTN sy, UINTN dx, UINTN dy, UINTN w, UINTN h, UINTN delta) {
  return Self::From(This).Blt(buffer, op, sx, sy, dx, dy, w, h, delta);
}

constexpr size_t kPixel = sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL);
constexpr size_t kBltLogLimit = 65536;

}  // namespace

GraphicsOutput::GraphicsOutput() {
  bound_.owner = this;
  bound_.proto = {QueryModeFn, SetModeFn, BltFn, &mode_};
  mode_.Info = &info_;
  mode_.SizeOfInfo = sizeof(info_);
  SetModes({{800, 600}, {1024, 768}, {1280, 1024}, {1920, 1080}}, 1);
}

EFI_STATUS GraphicsOutput::Install(EFI_BOOT_SERVICES *bs, EFI_HANDLE *handle) {
  return install_.Install(bs, handle, {{&EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, Protocol()}});
}

void GraphicsOutput::SetModes(std::vector<GraphicsMode> modes, UINT32 current) {
  if (current >= modes.size()) throw std::invalid_argument("the current graphics mode is not in the list");
  for (const auto &m : modes)
    if (m.width == 0 || m.height == 0 || (m.pixels_per_scan_line != 0 && m.pixels_per_scan_line < m.width))
      throw std::invalid_argument("a graphics mode needs a size and a scan line at least as wide");
  modes_ = std::move(modes);
  mode_.MaxMode = static_cast<UINT32>(modes_.size());
  Apply(current);
}

EFI_GRAPHICS_OUTPUT_MODE_INFORMATION GraphicsOutput::InfoOf(const GraphicsMode &m) const {
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION info{};
  info.Version = 0;
  info.HorizontalResolution = m.width;
  info.VerticalResolution = m.height;
  info.PixelFormat = PixelBlueGreenRedReserved8BitPerColor;
  info.PixelsPerScanLine = m.pixels_per_scan_line != 0 ? m.pixels_per_scan_line : m.width;
  return info;
}

void GraphicsOutput::Apply(UINT32 mode) {
  info_ = InfoOf(modes_[mode]);
  fb_.assign(static_cast<size_t>(info_.PixelsPerScanLine) * info_.VerticalResolution, 0);
  mode_.Mode = mode;
  mode_.FrameBufferBase = reinterpret_cast<EFI_PHYSICAL_ADDRESS>(fb_.data());
  mode_.FrameBufferSize = fb_.size() * kPixel;
}

uint32_t GraphicsOutput::PixelAt(UINT32 x, UINT32 y) const {
  if (x >= Width() || y >= Height()) throw std::out_of_range("pixel outside the screen");
  return fb_[static_cast<size_t>(y) * Stride() + x] & 0x00FFFFFFu;
}

EFI_GRAPHICS_OUTPUT_BLT_PIXEL GraphicsOutput::BltPixelAt(UINT32 x, UINT32 y) const {
  uint32_t v = PixelAt(x, y);
  return {static_cast<UINT8>(v), static_cast<UINT8>(v >> 8), static_cast<UINT8>(v >> 16), 0};
}

EFI_STATUS GraphicsOutput::QueryMode(UINT32 mode, UINTN *size_of_info, EFI_GRAPHICS_OUTPUT_MODE_INFORMATION **info) {
  if (size_of_info == nullptr || info == nullptr || mode >= modes_.size()) return EFI_INVALID_PARAMETER;
  if (EFI_ERROR(modes_[mode].query_status)) return modes_[mode].query_status;
  EFI_BOOT_SERVICES *bs = install_.BootServices();
  if (bs == nullptr) return EFI_NOT_STARTED;
  void *buffer = nullptr;
  EFI_STATUS s = bs->AllocatePool(EfiBootServicesData, sizeof(EFI_GRAPHICS_OUTPUT_MODE_INFORMATION), &buffer);
  if (EFI_ERROR(s)) return s;
  EFI_GRAPHICS_OUTPUT_MODE_INFORMATION answer = InfoOf(modes_[mode]);
  std::memcpy(buffer, &answer, sizeof answer);
  *info = static_cast<EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *>(buffer);
  *size_of_info = sizeof answer;
  return EFI_SUCCESS;
}

EFI_STATUS GraphicsOutput::SetMode(UINT32 mode) {
  if (mode >= modes_.size()) return EFI_UNSUPPORTED;
  if (EFI_ERROR(modes_[mode].set_status)) return modes_[mode].set_status;
  Apply(mode);
  return EFI_SUCCESS;
}

bool GraphicsOutput::InScreen(UINTN x, UINTN y, UINTN width, UINTN height) const {
  return x <= Width() && width <= Width() - x && y <= Height() && height <= Height() - y;
}

uint64_t GraphicsOutput::BltPixelsWritten() const {
  uint64_t n = 0;
  for (const BltRecord &r : blt_log_)
    if (r.status == EFI_SUCCESS && r.op != EfiBltVideoToBltBuffer) n += uint64_t(r.width) * r.height;
  return n;
}

EFI_STATUS GraphicsOutput::Blt(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *buffer, EFI_GRAPHICS_OUTPUT_BLT_OPERATION op,
                               UINTN src_x, UINTN src_y, UINTN dst_x, UINTN dst_y, UINTN width, UINTN height,
                               UINTN delta) {
  EFI_STATUS status = DoBlt(buffer, op, src_x, src_y, dst_x, dst_y, width, height, delta);
  // The log keeps the most recent calls only, so a long run stays bounded.
  if (blt_log_.size() >= kBltLogLimit) blt_log_.erase(blt_log_.begin(), blt_log_.begin() + kBltLogLimit / 2);
  blt_log_.push_back({op, src_x, src_y, dst_x, dst_y, width, height, delta, status});
  return status;
}

EFI_STATUS GraphicsOutput::DoBlt(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *buffer, EFI_GRAPHICS_OUTPUT_BLT_OPERATION op,
                                 UINTN src_x, UINTN src_y, UINTN dst_x, UINTN dst_y, UINTN width, UINTN height,
                                 UINTN delta) {
  if (op >= EfiGraphicsOutputBltOperationMax || width == 0 || height == 0) return EFI_INVALID_PARAMETER;
  if (op != EfiBltVideoToVideo && buffer == nullptr) return EFI_INVALID_PARAMETER;
  // Delta is the byte length of one row of the caller's buffer; 0 means Width pixels.
  if (delta == 0) delta = width * kPixel;
  const size_t stride = Stride();
  auto *bytes = reinterpret_cast<uint8_t *>(buffer);
  auto row_of = [&](UINTN x, UINTN y) { return reinterpret_cast<uint32_t *>(bytes + y * delta + x * kPixel); };

  switch (op) {
    case EfiBltVideoFill: {
      if (!InScreen(dst_x, dst_y, width, height)) return EFI_INVALID_PARAMETER;
      uint32_t value;
      std::memcpy(&value, buffer, kPixel);
      for (UINTN y = 0; y < height; ++y)
        std::fill_n(&fb_[(dst_y + y) * stride + dst_x], width, value);
      return EFI_SUCCESS;
    }
    case EfiBltVideoToBltBuffer:
      if (!InScreen(src_x, src_y, width, height)) return EFI_INVALID_PARAMETER;
      for (UINTN y = 0; y < height; ++y)
        std::memcpy(row_of(dst_x, dst_y + y), &fb_[(src_y + y) * stride + src_x], width * kPixel);
      return EFI_SUCCESS;
    case EfiBltBufferToVideo:
      if (!InScreen(dst_x, dst_y, width, height)) return EFI_INVALID_PARAMETER;
      for (UINTN y = 0; y < height; ++y)
        std::memcpy(&fb_[(dst_y + y) * stride + dst_x], row_of(src_x, src_y + y), width * kPixel);
      return EFI_SUCCESS;
    case EfiBltVideoToVideo: {
      if (!InScreen(src_x, src_y, width, height) || !InScreen(dst_x, dst_y, width, height))
        return EFI_INVALID_PARAMETER;
      // Overlapping rectangles: copy rows in the direction that reads each
      // source row before it is overwritten.
      for (UINTN i = 0; i < height; ++i) {
        UINTN y = dst_y > src_y ? height - 1 - i : i;
        std::memmove(&fb_[(dst_y + y) * stride + dst_x], &fb_[(src_y + y) * stride + src_x], width * kPixel);
      }
      return EFI_SUCCESS;
    }
    default:
      return EFI_INVALID_PARAMETER;
  }
}

void GraphicsOutput::WritePng(const std::string &path) const {
  std::unique_ptr<FILE, int (*)(FILE *)> file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) throw std::runtime_error("cannot create " + path);
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (png == nullptr || info == nullptr) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("libpng could not start");
  }
  std::vector<uint8_t> row(static_cast<size_t>(Width()) * 3);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    throw std::runtime_error("writing " + path + " failed");
  }
  png_init_io(png, file.get());
  png_set_IHDR(png, info, Width(), Height(), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (UINT32 y = 0; y < Height(); ++y) {
    for (UINT32 x = 0; x < Width(); ++x) {
      uint32_t v = fb_[static_cast<size_t>(y) * Stride() + x];
      row[x * 3] = static_cast<uint8_t>(v >> 16);
      row[x * 3 + 1] = static_cast<uint8_t>(v >> 8);
      row[x * 3 + 2] = static_cast<uint8_t>(v);
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  if (std::fflush(file.get()) != 0) throw std::runtime_error("writing " + path + " failed");
}

}  // namespace host
