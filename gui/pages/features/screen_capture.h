// Screen capture: F12 copies the composed screen (the screen manager's back
// buffer) at once, lists the USB volumes on a small page, and writes the copy
// to the chosen volume's root as a 32-bit BMP file named by the date and time
// ("fsN:\YYMMDDhhmmss.BMP"). Without a USB volume a message says so and no
// page opens.
//
// The BMP file: a 54-byte header (file header and BITMAPINFOHEADER, BI_RGB,
// 32 bits per pixel, a positive height: rows bottom-up) and the pixels
// unchanged from the copy (blue, green, red, reserved), the last screen row
// first. Width, height and pixels all come from the copy, so the header
// always describes exactly the bytes that follow it.
#pragma once

#include "gui/pages/page_tree.h"
#include "uefi/protocols/simple_file_system.h"

// The page's layout keys and node ids.
enum : UINT32 {
  CAPTURE_KEY_ROOT = 40960,
  CAPTURE_KEY_BACKDROP = 40961,
  CAPTURE_KEY_BAND = 40962,
  CAPTURE_KEY_FLOW = 40963,
  CAPTURE_KEY_TITLE = 40964,
  CAPTURE_KEY_SEPARATOR = 40966,
  CAPTURE_KEY_LIST = 40967,
  CAPTURE_KEY_CANCEL = 40969,

  CAPTURE_NODE_ROOT = 40970,
  CAPTURE_NODE_BACKDROP = 40971,
  CAPTURE_NODE_BAND = 40972,
  CAPTURE_NODE_FLOW = 40973,
  CAPTURE_NODE_TITLE = 40974,
  CAPTURE_NODE_SEPARATOR = 40976,
  CAPTURE_NODE_LIST = 40977,
  CAPTURE_NODE_CANCEL = 40979,
};

// The page's root item kind.
constexpr UINT32 ITEM_KIND_CAPTURE_PAGE = 266248;
constexpr UINTN BMP_HEADER_SIZE = 54;

#define CAPTURE_PAGE_RECORDS 8
extern const PageLayoutRecord CapturePageRecords[CAPTURE_PAGE_RECORDS];
extern const LayoutPropertyRecord CapturePageProperties[];
extern const UINT32 CapturePagePropertyCount;

// The page's root (null until built).
extern WidgetNode *CapturePageRoot;

// The screen copy: Width x Height pixels, rows top to bottom with nothing
// between them; null before the first F12.
struct SCREEN_COPY {
  UINT32 *Pixels;
  UINT32 Width;
  UINT32 Height;
};
extern SCREEN_COPY ScreenCopy;

// F12 (the page's show routine): nothing while the capture page or its
// no-drive message is up.
VOID OnF12ScreenCapture(NodeItem *Item);
VOID BuildCapturePage();
// Hides the page; CloseCapturePage also shows the page F12 came from.
VOID HideCapturePage();
VOID CloseCapturePage(NodeItem *Item);
VOID OnCapturePageKey(NodeItem *Item);
// The volume list's provider: -1 the rows (the USB volumes), -2 left with
// Esc, 0 or more the chosen USB volume.
VOID OnCaptureVolumeChosen(NodeItem *Item, INT32 *Code);

// Writes the copy to the open file as a BMP (replacing what the file held).
// EFI_SUCCESS; EFI_INVALID_PARAMETER for no file or an empty copy;
// EFI_OUT_OF_RESOURCES when the file image cannot be allocated; EFI_UNSUPPORTED
// when nothing was written.
EFI_STATUS WriteBmpFile(EFI_FILE_PROTOCOL *File, const SCREEN_COPY *Copy);

// Frees the page and the copy (the end of a stay; tests).
VOID ReleaseCapturePage();
