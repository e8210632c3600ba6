// The quiet-boot logo: firmware-volume raw sections, image decoding and
// placement with optional scaling, the monitor's preferred mode, the OEM
// badging images, the capture of the drawn logo as a BMP and the boot
// graphics resource table (BGRT) published through the ACPI table protocol,
// and text rendered through the HII font.
#pragma once

#include "post/bmp_decoder.h"
#include "post/jpeg_decoder.h"
#include "uefi/base.h"
#include "uefi/protocols/graphics_output.h"

// Firmware files of the logos (raw sections).
constexpr EFI_GUID QUIET_BOOT_LOGO_FILE_GUID = {0x7bb28b99, 0x61bb, 0x11d5, {0x9a, 0x5d, 0x00, 0x90, 0x27, 0x3f, 0xc1, 0x4d}};
constexpr EFI_GUID LARGE_SCREEN_LOGO_FILE_GUID = {0x88eab212, 0xc64f, 0x4de0, {0xb8, 0x3c, 0x0d, 0xbe, 0x61, 0x4e, 0xea, 0xcc}};
constexpr EFI_GUID TEXT_SCREEN_LOGO_FILE_GUID = {0x63819805, 0x67bb, 0x46ef, {0xaa, 0x8d, 0x15, 0x24, 0xa1, 0x9a, 0x01, 0xe4}};
// The board item switches (byte 7 = 0: the large-screen logo is hidden and
// the setup prompt too).
constexpr EFI_GUID BOARD_ITEM_CONTROL_GUID = {0x0024fd50, 0x3bc1, 0x436c, {0xbd, 0xdd, 0x2c, 0x92, 0x51, 0x5c, 0x12, 0x85}};
constexpr UINTN BOARD_ITEM_CONTROL_SIZE = 29;

// The large-screen handlers draw from this resolution on (either side).
constexpr UINT64 LARGE_SCREEN_WIDTH = 3840;
constexpr UINT64 LARGE_SCREEN_HEIGHT = 2160;

// The captured logo bitmap is at least this big.
constexpr UINTN LOGO_CAPTURE_MIN_SIZE = 0x400000;

// The BGRT as installed (56 bytes, little-endian).
#pragma pack(push, 1)
struct BGRT_TABLE {
  UINT32 Signature;
  UINT32 Length;
  UINT8 Revision;
  UINT8 Checksum;
  UINT8 OemId[6];
  UINT8 OemTableId[8];
  UINT32 OemRevision;
  UINT32 CreatorId;
  UINT32 CreatorRevision;
  UINT16 Version;
  UINT8 Status;
  UINT8 ImageType;
  UINT64 ImageAddress;
  UINT32 ImageOffsetX;
  UINT32 ImageOffsetY;
};
#pragma pack(pop)
static_assert(sizeof(BGRT_TABLE) == 56);
constexpr UINT8 BGRT_STATUS_DISPLAYED = 0x01;

// The published table (null while none) and its ACPI table key.
extern VOID *BgrtTable;
extern UINTN BgrtTableKey;

// The logo is drawn in the monitor's preferred mode and scaled.
extern UINT8 EdidLogoMode;
// 0: drawn images are not tracked; n > 0: the next image drawn is the n-th
// of the current logo (1 starts the bounding box).
extern UINT8 LogoBoundsCount;
// The screen size the logo was drawn for (the mode restored before a boot).
extern UINT64 LogoScreenWidth;
extern UINT64 LogoScreenHeight;

// Reads the raw section of the firmware file from the first volume that has
// it; *HandleCount and *Handles receive the volumes' handles and the buffer
// is freed before returning. EFI_SUCCESS (*Buffer a new pool buffer when it
// was null), EFI_BUFFER_TOO_SMALL (stops the search), EFI_NOT_FOUND.
EFI_STATUS ReadFvRawSection(const EFI_GUID *File, VOID **Buffer, UINTN *Size, UINTN *HandleCount, EFI_HANDLE **Handles);

// Decodes a BMP or JPEG image and draws it by position type; Fit lets a
// larger image choose the closest screen mode. *Width and *Height get the
// decoded size (0 on failure).
EFI_STATUS DrawLogo(const VOID *Image, UINTN Size, UINT32 PositionType, UINTN X, UINTN Y, UINT8 Fit, UINTN *Width, UINTN *Height);
// Places a bitmap of Width x Height pixels (rows of Width pixels) on the
// screen by position type and offsets, clipped to the screen; PositionHeight
// is the height the position is computed from.
EFI_STATUS PlaceImage(EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Bitmap, UINTN Width, UINTN Height, UINT32 PositionType, UINTN X, UINTN Y,
                      UINTN PositionHeight);
// Bilinear scaling (8.8 fixed point); the fourth byte of a pixel is not
// written.
VOID ScaleImage(const EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Source, UINTN SourceWidth, UINTN SourceHeight, EFI_GRAPHICS_OUTPUT_BLT_PIXEL *Destination,
                UINTN DestinationWidth, UINTN DestinationHeight);
// Add: extends the logo's bounding box by the rectangle (or starts it when
// LogoBoundsCount is 1) and counts the image; otherwise returns the box.
VOID LogoBounds(UINT64 *X, UINT64 *Y, UINT64 *Width, UINT64 *Height, BOOLEAN Add);
// The drawn logo as a 24-bit bottom-up BMP file in a new zeroed pool buffer,
// or null.
VOID *CaptureLogoBmp();
// A new pool copy of the BGRT for the image at (X, Y), displayed.
BGRT_TABLE *BuildBgrtTable(VOID *Image, UINT64 X, UINT64 Y);
// Publishes the BGRT; a failed installation keeps the previous table.
EFI_STATUS InstallBgrtTable(VOID *Image, UINT64 X, UINT64 Y);
// The published table no longer claims that the logo is on the screen.
VOID ClearBgrtDisplayed();
// Takes the table out of the system and frees it with its image.
VOID RemoveBgrt();

// The logo handlers of the post-logo hook: the quiet-boot logo with the
// OEM badging images, the prompt and the BGRT; the large-screen logo; the
// same logo blacked out when the board allows it. And the monitor's
// preferred mode, chosen before a boot too.
VOID DrawPostLogo();
VOID DrawLargeScreenLogo();
VOID DrawLargeScreenLogoIfAllowed();
VOID SelectEdidScreenMode();

// Renders Text in the given colours (32-bit pixel values) into a new pool
// bitmap of one line; *Width is also its row length.
EFI_STATUS RenderStringBitmap(const CHAR16 *Text, UINT32 Foreground, UINT32 Background, EFI_GRAPHICS_OUTPUT_BLT_PIXEL **Bitmap,
                              UINTN *Width, UINTN *Height);
