#include "post/screen/boot_graphics.h"

#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/post_state.h"
#include "post/screen/graphics_output.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "uefi/protocols/acpi_table.h"
#include "uefi/protocols/firmware_volume2.h"
#include "uefi/protocols/hii_font.h"

VOID *BgrtTable = nullptr;
UINTN BgrtTableKey = 0;
UINT8 EdidLogoMode = 0;
UINT8 LogoBoundsCount = 0;
UINT64 LogoScreenWidth = 0;
UINT64 LogoScreenHeight = 0;

namespace {

// The logo's bounding box.
UINT64 BoxLeft = 0, BoxTop = 0, BoxRight = 0, BoxBottom = 0;

UINT8 ByteSum(const VOID *Data, UINTN Size) {
  UINT8 sum = 0;
  for (UINTN i = 0; i < Size; ++i) sum = static_cast<UINT8>(sum + static_cast<const UINT8 *>(Data)[i]);
  return sum;
}

EFI_ACPI_TABLE_PROTOCOL *LocateAcpiTable() {
  VOID *found = nullptr;
  if (EFI_ERROR(gEngineBS->LocateProtocol(&EFI_ACPI_TABLE_PROTOCOL_GUID, nullptr, &found))) return nullptr;
  return static_cast<EFI_ACPI_TABLE_PROTOCOL *>(found);
}

}  // namespace

EFI_STATUS ReadFvRawSection(const EFI_GUID *File, VOID **Buffer, UINTN *Size, UINTN *HandleCount, EFI_HANDLE **Handles) {
  EFI_STATUS status = gEngineBS->LocateHandleBuffer(ByProtocol, &EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID, nullptr, HandleCount, Handles);
  if (EFI_ERROR(status)) return EFI_NOT_FOUND;
  status = EFI_NOT_FOUND;
  for (UINTN i = 0; i < *HandleCount; ++i) {
    VOID *found = nullptr;
    if (EFI_ERROR(gEngineBS->HandleProtocol((*Handles)[i], &EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID, &found)) || found == nullptr) continue;
    auto *volume = static_cast<EFI_FIRMWARE_VOLUME2_PROTOCOL *>(found);
    UINT32 authentication = 0;
    EFI_STATUS read = volume->ReadSection(volume, File, EFI_SECTION_RAW, 0, Buffer, Size, &authentication);
    if (read == EFI_SUCCESS || read == EFI_BUFFER_TOO_SMALL) {
      status = read;
      break;
    }
  }
  FreeAndClear(Handles);
  *HandleCount = 0;
  return status;
}

EFI_STATUS PlaceImage(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Bitmap, UINTN Width, UINTN Height, UINT32 PositionType, UINTN X, UINTN Y,
                      UINTN PositionHeight) {
  if (GraphicsOutput == nullptr || Bitmap == nullptr) return EFI_UNSUPPORTED;
  UINT64 screenWidth = 0, screenHeight = 0;
  GetScreenResolution(&screenWidth, &screenHeight);
  // Signed arithmetic: an image larger than the screen, or offsets beyond it,
  // give negative positions that are clipped below.
  const INT64 W = static_cast<INT64>(screenWidth), H = static_cast<INT64>(screenHeight);
  const INT64 w = static_cast<INT64>(Width), h = static_cast<INT64>(PositionHeight);
  const INT64 x = static_cast<INT64>(X), y = static_cast<INT64>(Y);
  INT64 left = x, top = y;
  switch (PositionType) {
    case 0: break;
    case 1: left = (W - w) / 2; break;
    case 2: left = W - w - x; break;
    case 3: left = W - w - x; top = (H - h) / 2; break;
    case 4: left = W - w - x; top = H - h - y; break;
    case 5: left = (W - w) / 2; top = H - h - y; break;
    case 6: top = H - h - y; break;
    case 7: top = (H - h) / 2; break;
    case 8:
      left = (W - w) / 2;
      top = (w <= W * 40 / 100 && h <= H * 40 / 100) ? H * 382 / 1000 - h / 2 : (H - h) / 2;
      break;
    default: break;
  }
  const INT64 sourceX = left < 0 ? -left : 0, sourceY = top < 0 ? -top : 0;
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  INT64 drawWidth = static_cast<INT64>(Width) - sourceX, drawHeight = static_cast<INT64>(Height) - sourceY;
  if (drawWidth > W - left) drawWidth = W - left;
  if (drawHeight > H - top) drawHeight = H - top;
  if (drawWidth <= 0 || drawHeight <= 0) return EFI_SUCCESS;
  EFI_STATUS status = GraphicsOutput->Blt(GraphicsOutput, Bitmap, EfiBltBufferToVideo, static_cast<UINTN>(sourceX), static_cast<UINTN>(sourceY),
                                          static_cast<UINTN>(left), static_cast<UINTN>(top), static_cast<UINTN>(drawWidth),
                                          static_cast<UINTN>(drawHeight), Width * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL));
  if (LogoBoundsCount != 0) {
    UINT64 bx = static_cast<UINT64>(left), by = static_cast<UINT64>(top);
    UINT64 bw = static_cast<UINT64>(drawWidth), bh = static_cast<UINT64>(drawHeight);
    LogoBounds(&bx, &by, &bw, &bh, TRUE);
  }
  return status;
}

VOID ScaleImage(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Source, UINTN SourceWidth, UINTN SourceHeight, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Destination,
                UINTN DestinationWidth, UINTN DestinationHeight) {
  if (SourceWidth == 0 || SourceHeight == 0 || DestinationWidth == 0 || DestinationHeight == 0) return;
  const UINT64 dx = UINT64(SourceWidth) * 256 / DestinationWidth, dy = UINT64(SourceHeight) * 256 / DestinationHeight;
  for (UINTN row = 0; row < DestinationHeight; ++row) {
    const UINT64 sy = row * dy;
    const UINTN j = static_cast<UINTN>(sy >> 8);
    const INT32 fy = static_cast<INT32>(sy & 0xFF);
    const UINTN j1 = j + 1 < SourceHeight ? j + 1 : j;
    for (UINTN column = 0; column < DestinationWidth; ++column) {
      const UINT64 sx = column * dx;
      const UINTN i = static_cast<UINTN>(sx >> 8);
      const INT32 fx = static_cast<INT32>(sx & 0xFF);
      const UINTN i1 = i + 1 < SourceWidth ? i + 1 : i;
      const UINT8 *p00 = &Source[j * SourceWidth + i].Blue, *p10 = &Source[j * SourceWidth + i1].Blue;
      const UINT8 *p01 = &Source[j1 * SourceWidth + i].Blue, *p11 = &Source[j1 * SourceWidth + i1].Blue;
      UINT8 *out = &Destination[row * DestinationWidth + column].Blue;
      for (UINTN c = 0; c < 3; ++c) {
        const INT32 top = p00[c] * 256 + fx * (p10[c] - p00[c]);
        const INT32 bottom = p01[c] * 256 + fx * (p11[c] - p01[c]);
        out[c] = static_cast<UINT8>((top * 256 + (bottom - top) * fy) >> 16);
      }
    }
  }
}

EFI_STATUS DrawLogo(const VOID *Image, UINTN Size, UINT32 PositionType, UINTN X, UINTN Y, UINT8 Fit, UINTN *Width, UINTN *Height) {
  UINTN width = 0, height = 0;
  if (Width != nullptr) *Width = 0;
  if (Height != nullptr) *Height = 0;
  LocateGraphicsOutput();
  if (GraphicsOutput == nullptr || Image == nullptr || Size < 2) return EFI_UNSUPPORTED;
  UINT64 screenWidth = 0, screenHeight = 0;
  GetScreenResolution(&screenWidth, &screenHeight);

  const UINT8 *bytes = static_cast<const UINT8 *>(Image);
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *pixels = nullptr;
  UINTN pixelBytes = 0, paddedWidth = 0;
  EFI_STATUS status = EFI_UNSUPPORTED;
  if (bytes[0] == 'B' && bytes[1] == 'M')
    status = DecodeBmpImage(Image, Size, &pixels, &pixelBytes, &height, &width);
  else if (bytes[0] == 0xFF && bytes[1] == 0xD8)
    status = DecodeJpegImage(Image, Size, &pixels, &pixelBytes, &height, &paddedWidth, &width);
  if (EFI_ERROR(status)) return status;
  if (Width != nullptr) *Width = width;
  if (Height != nullptr) *Height = height;

  if (Fit != 0 && (width > screenWidth || height > screenHeight) && EdidLogoMode == 0) {
    UINT64 wantedWidth = width, wantedHeight = height;
    TraceFailure("the logo's mode", SetClosestGopMode(&wantedWidth, &wantedHeight));
    GetScreenResolution(&screenWidth, &screenHeight);
  }
  LogoScreenWidth = screenWidth;
  LogoScreenHeight = screenHeight;

  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *drawn = pixels;
  UINTN drawnWidth = width, drawnHeight = height;
  if (LogoBoundsCount == 0 || EdidLogoMode == 0) {
    if (width > screenWidth || height > screenHeight) {
      FreeAndClear(&pixels);
      return EFI_SUCCESS;
    }
  } else {
    const UINT64 boxWidth = screenWidth * 4 / 10, boxHeight = screenHeight * 4 / 10;
    UINT64 newWidth = 0, newHeight = 0;
    if (boxHeight * width < boxWidth * height) {
      newWidth = width * screenHeight * 4 / 10 / height;
      newHeight = boxHeight;
    } else {
      newHeight = height * screenWidth * 4 / 10 / width;
      newWidth = boxWidth;
    }
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL *scaled = nullptr;
    if (newWidth != 0 && newHeight != 0)
      scaled = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(AllocZeroPool(static_cast<UINTN>(newWidth * newHeight * sizeof(*scaled))));
    if (scaled != nullptr) {
      ScaleImage(pixels, width, height, scaled, static_cast<UINTN>(newWidth), static_cast<UINTN>(newHeight));
      drawn = scaled;
      drawnWidth = static_cast<UINTN>(newWidth);
      drawnHeight = static_cast<UINTN>(newHeight);
      if (PositionType == 1) Y = static_cast<UINTN>(screenHeight * 382 / 1000 - newHeight / 2);
    }
  }
  status = PlaceImage(drawn, drawnWidth, drawnHeight, PositionType, X, Y, drawnHeight);
  if (drawn != pixels) FreeAndClear(&drawn);
  FreeAndClear(&pixels);
  return EFI_ERROR(status) ? status : EFI_SUCCESS;
}

VOID LogoBounds(UINT64 *X, UINT64 *Y, UINT64 *Width, UINT64 *Height, BOOLEAN Add) {
  if (!Add) {
    *X = BoxLeft;
    *Y = BoxTop;
    *Width = BoxRight - BoxLeft;
    *Height = BoxBottom - BoxTop;
    return;
  }
  const UINT64 right = *X + *Width, bottom = *Y + *Height;
  if (LogoBoundsCount == 1) {
    BoxLeft = *X;
    BoxTop = *Y;
    BoxRight = right;
    BoxBottom = bottom;
  } else {
    if (*X < BoxLeft) BoxLeft = *X;
    if (*Y < BoxTop) BoxTop = *Y;
    if (right > BoxRight) BoxRight = right;
    if (bottom > BoxBottom) BoxBottom = bottom;
  }
  ++LogoBoundsCount;
}

VOID *CaptureLogoBmp() {
  UINT64 x = 0, y = 0, width = 0, height = 0;
  LogoBounds(&x, &y, &width, &height, FALSE);
  if (GraphicsOutput == nullptr || width == 0 || height == 0) return nullptr;
  auto *pixels = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(AllocPool(static_cast<UINTN>(width * height * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL))));
  if (pixels == nullptr) return nullptr;
  if (EFI_ERROR(GraphicsOutput->Blt(GraphicsOutput, pixels, EfiBltVideoToBltBuffer, static_cast<UINTN>(x), static_cast<UINTN>(y), 0, 0,
                                    static_cast<UINTN>(width), static_cast<UINTN>(height), 0))) {
    FreeAndClear(&pixels);
    return nullptr;
  }
  const UINT64 rowSize = (width * 3 + 3) & ~UINT64(3);
  const UINT64 imageSize = rowSize * height;
  const UINT64 fileSize = 54 + imageSize;
  auto *file = static_cast<UINT8 *>(AllocZeroPool(static_cast<UINTN>(fileSize > LOGO_CAPTURE_MIN_SIZE ? fileSize : LOGO_CAPTURE_MIN_SIZE)));
  if (file != nullptr) {
    file[0] = 'B';
    file[1] = 'M';
    WriteU32(file + 2, static_cast<UINT32>(fileSize));
    WriteU32(file + 10, 54);
    WriteU32(file + 14, 40);
    WriteU32(file + 18, static_cast<UINT32>(width));
    WriteU32(file + 22, static_cast<UINT32>(height));
    WriteU16(file + 26, 1);
    WriteU16(file + 28, 24);
    WriteU32(file + 34, static_cast<UINT32>(imageSize));
    for (UINT64 row = 0; row < height; ++row) {
      UINT8 *out = file + 54 + (height - 1 - row) * rowSize;
      const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *in = pixels + row * width;
      for (UINT64 column = 0; column < width; ++column, out += 3) {
        out[0] = in[column].Blue;
        out[1] = in[column].Green;
        out[2] = in[column].Red;
      }
    }
  }
  FreeAndClear(&pixels);
  return file;
}

BGRT_TABLE *BuildBgrtTable(VOID *Image, UINT64 X, UINT64 Y) {
  BGRT_TABLE table{};
  CopyBytes(&table.Signature, "BGRT", 4);
  table.Length = sizeof(BGRT_TABLE);
  table.Revision = 1;
  CopyBytes(table.OemId, "QUARLE", 6);
  CopyBytes(table.OemTableId, "K E L \0\0", 8);
  table.OemRevision = 0x01072009;
  CopyBytes(&table.CreatorId, "KEL ", 4);
  table.CreatorRevision = 0x00010013;
  table.Version = 1;
  table.Status = BGRT_STATUS_DISPLAYED;
  table.ImageType = 0;
  table.ImageAddress = reinterpret_cast<UINTN>(Image);
  table.ImageOffsetX = static_cast<UINT32>(X);
  table.ImageOffsetY = static_cast<UINT32>(Y);
  table.Checksum = static_cast<UINT8>(0 - ByteSum(&table, sizeof(table)));
  auto *copy = static_cast<BGRT_TABLE *>(AllocPool(sizeof(BGRT_TABLE)));
  if (copy != nullptr) CopyBytes(copy, &table, sizeof(table));
  return copy;
}

EFI_STATUS InstallBgrtTable(VOID *Image, UINT64 X, UINT64 Y) {
  EFI_ACPI_TABLE_PROTOCOL *acpi = LocateAcpiTable();
  if (acpi == nullptr) return EFI_NOT_FOUND;
  BGRT_TABLE *table = BuildBgrtTable(Image, X, Y);
  if (table == nullptr) return EFI_OUT_OF_RESOURCES;
  UINTN key = 0;
  EFI_STATUS status = acpi->InstallAcpiTable(acpi, table, sizeof(BGRT_TABLE), &key);
  if (EFI_ERROR(status)) {
    FreeAndClear(&table);
    return status;
  }
  // A later logo replaces the table of an earlier one, with its capture.
  if (BgrtTable != nullptr) {
    status = acpi->UninstallAcpiTable(acpi, BgrtTableKey);
    if (EFI_ERROR(status)) {
      // The earlier table stays published, so its capture is kept: the new
      // one is taken back.
      TraceFailure("UninstallAcpiTable of the earlier BGRT", status);
      TraceFailure("UninstallAcpiTable of the new BGRT", acpi->UninstallAcpiTable(acpi, key));
      FreeAndClear(&table);
      return status;
    }
    auto *old = static_cast<BGRT_TABLE *>(BgrtTable);
    VOID *image = reinterpret_cast<VOID *>(static_cast<UINTN>(old->ImageAddress));
    FreeAndClear(&image);
    FreeAndClear(&old);
  }
  BgrtTable = table;
  BgrtTableKey = key;
  return EFI_SUCCESS;
}

VOID ClearBgrtDisplayed() {
  if (BgrtTable == nullptr) return;
  auto *table = static_cast<BGRT_TABLE *>(BgrtTable);
  if ((table->Status & BGRT_STATUS_DISPLAYED) == 0) return;
  table->Status = static_cast<UINT8>(table->Status & ~BGRT_STATUS_DISPLAYED);
  table->Checksum = static_cast<UINT8>(table->Checksum + 1);
  EFI_ACPI_TABLE_PROTOCOL *acpi = LocateAcpiTable();
  if (acpi == nullptr) return;
  if (EFI_ERROR(acpi->UninstallAcpiTable(acpi, BgrtTableKey))) return;
  BgrtTableKey = 0;
  (VOID)acpi->InstallAcpiTable(acpi, table, sizeof(BGRT_TABLE), &BgrtTableKey);  // a failure leaves the table out, as not displayed
}

VOID RemoveBgrt() {
  if (BgrtTable == nullptr) return;
  EFI_ACPI_TABLE_PROTOCOL *acpi = LocateAcpiTable();
  if (acpi == nullptr || EFI_ERROR(acpi->UninstallAcpiTable(acpi, BgrtTableKey))) return;
  auto *table = static_cast<BGRT_TABLE *>(BgrtTable);
  VOID *image = reinterpret_cast<VOID *>(static_cast<UINTN>(table->ImageAddress));
  FreeAndClear(&image);
  FreeAndClear(&table);
  BgrtTable = nullptr;
  BgrtTableKey = 0;
}

EFI_STATUS RenderStringBitmap(const CHAR16 *Text, UINT32 Foreground, UINT32 Background, EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Bitmap,
                              UINTN *Width, UINTN *Height) {
  *Bitmap = nullptr;
  *Width = *Height = 0;
  if (gHiiFont == nullptr) return EFI_UNSUPPORTED;
  EFI_FONT_DISPLAY_INFO info{};
  CopyBytes(&info.ForegroundColor, &Foreground, 4);
  CopyBytes(&info.BackgroundColor, &Background, 4);
  info.FontInfoMask = EFI_FONT_INFO_SYS_FONT | EFI_FONT_INFO_SYS_SIZE | EFI_FONT_INFO_SYS_STYLE;
  // Measure: the font allocates an image of the text.
  EFI_IMAGE_OUTPUT *measured = nullptr;
  EFI_HII_ROW_INFO *rows = nullptr;
  UINTN rowCount = 0;
  EFI_STATUS status = gHiiFont->StringToImage(gHiiFont, EFI_HII_OUT_FLAG_WRAP, Text, &info, &measured, 0, 0, &rows, &rowCount, nullptr);
  if (measured != nullptr) FreeAndClear(&measured->Image.Bitmap);
  FreeAndClear(&measured);
  if (EFI_ERROR(status) || rows == nullptr || rowCount == 0) {
    FreeAndClear(&rows);
    return EFI_ERROR(status) ? status : EFI_UNSUPPORTED;
  }
  const UINTN width = rows[0].LineWidth, height = rows[0].LineHeight;
  FreeAndClear(&rows);
  if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF) return EFI_UNSUPPORTED;
  EFI_IMAGE_OUTPUT image{};
  image.Width = static_cast<UINT16>(width);
  image.Height = static_cast<UINT16>(height);
  image.Image.Bitmap = static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(AllocZeroPool(width * height * sizeof(EFI_GRAPHICS_OUTPUT_BLT_PIXEL)));
  if (image.Image.Bitmap == nullptr) return EFI_OUT_OF_RESOURCES;
  EFI_IMAGE_OUTPUT *target = &image;
  status = gHiiFont->StringToImage(gHiiFont, EFI_HII_OUT_FLAG_WRAP, Text, &info, &target, 0, 0, nullptr, nullptr, nullptr);
  if (EFI_ERROR(status)) {
    FreeAndClear(&image.Image.Bitmap);
    return status;
  }
  *Bitmap = image.Image.Bitmap;
  *Width = width;
  *Height = height;
  return EFI_SUCCESS;
}
