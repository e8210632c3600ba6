#include "gui/pages/features/screen_capture.h"

#include "engine/strings/engine_strings.h"
#include "gfx/gfx_bitmap.h"
#include "gfx/port/heap.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/controls/layout_ids.h"
#include "gui/framework/input_manager.h"
#include "gui/framework/property_ids.h"
#include "gui/framework/screen.h"
#include "gui/pages/dialogs/confirm_box.h"
#include "gui/pages/dialogs/dialog_look.h"
#include "gui/pages/dialogs/dialogs.h"
#include "gui/pages/dialogs/exit_page.h"
#include "gui/pages/features/usb_files.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/page_display.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/format.h"
#include "support/pool.h"
#include "support/tables.h"
#include "uefi/protocols/simple_text_in.h"
#include "uefi/system_table.h"

WidgetNode *CapturePageRoot = nullptr;
SCREEN_COPY ScreenCopy = {nullptr, 0, 0};

const PageLayoutRecord CapturePageRecords[CAPTURE_PAGE_RECORDS] = {
    {OnCapturePageKey, 0, 0, LAYOUT_SLIDING_PAGE, 0, CAPTURE_KEY_ROOT, CAPTURE_NODE_ROOT},
    {nullptr, 0, 0, LAYOUT_IMAGE, CAPTURE_KEY_ROOT, CAPTURE_KEY_BACKDROP, CAPTURE_NODE_BACKDROP},
    {nullptr, 0, 0, LAYOUT_IMAGE, CAPTURE_KEY_ROOT, CAPTURE_KEY_BAND, CAPTURE_NODE_BAND},
    {nullptr, 0, 0, LAYOUT_FLOW_CONTAINER, CAPTURE_KEY_ROOT, CAPTURE_KEY_FLOW, CAPTURE_NODE_FLOW},
    {nullptr, STR_CAPTURE_SELECT_DRIVE, BOUND_TEXT, LAYOUT_TEXT, CAPTURE_KEY_FLOW, CAPTURE_KEY_TITLE, CAPTURE_NODE_TITLE},
    {nullptr, 0, 0, LAYOUT_SEPARATOR, CAPTURE_KEY_FLOW, CAPTURE_KEY_SEPARATOR, CAPTURE_NODE_SEPARATOR},
    {nullptr, 0, BOUND_OPTION_TEXT, LAYOUT_OPTION_LIST, CAPTURE_KEY_FLOW, CAPTURE_KEY_LIST, CAPTURE_NODE_LIST},
    {CloseCapturePage, STR_BUTTON_CANCEL, BOUND_TEXT, LAYOUT_BUTTON, CAPTURE_KEY_ROOT, CAPTURE_KEY_CANCEL, CAPTURE_NODE_CANCEL},
};

const LayoutPropertyRecord CapturePageProperties[] = {
    LIST_PAGE_PROPERTIES(CAPTURE_NODE_ROOT, CAPTURE_NODE_BACKDROP, CAPTURE_NODE_BAND, CAPTURE_NODE_FLOW, CAPTURE_NODE_TITLE,
                         CAPTURE_NODE_SEPARATOR, CAPTURE_NODE_LIST, CAPTURE_NODE_CANCEL),
    END_TABLE(),
};
const UINT32 CapturePagePropertyCount = sizeof(CapturePageProperties) / sizeof(CapturePageProperties[0]);

namespace {

// The name template's characters: "fsN:\" and twelve digits with ".BMP".
constexpr UINTN CAPTURE_NAME_CHARS = DIRECTORY_PATH_CHARS;
constexpr UINTN CAPTURE_MESSAGE_CHARS = 100;

WidgetNode *CaptureNodes = nullptr;
// The page and item F12 came from.
WidgetNode *CaptureReturnPage = nullptr;
NodeItem *CaptureReturnItem = nullptr;
// 1 while the no-drive message is up (F12 then does nothing).
UINT8 CaptureMessageShown = 0;

UINT32 CapturePageKind(const PageLayoutRecord *Record) {
  switch (Record->Key) {
    case CAPTURE_KEY_ROOT: return ITEM_KIND_CAPTURE_PAGE;
    case CAPTURE_KEY_TITLE: return 65555;
    case CAPTURE_KEY_LIST: return ITEM_KIND_CALLBACK_LIST_2;
    case CAPTURE_KEY_CANCEL: return 65557;
    default: return 0;
  }
}

VOID PutU16(UINT8 *At, UINT16 Value) {
  At[0] = static_cast<UINT8>(Value);
  At[1] = static_cast<UINT8>(Value >> 8);
}
VOID PutU32(UINT8 *At, UINT32 Value) {
  for (UINTN i = 0; i < 4; ++i) At[i] = static_cast<UINT8>(Value >> (8 * i));
}

// Copies the back buffer, replacing the previous copy. FALSE when there is
// no back buffer or memory runs out (the previous copy is then gone too).
BOOLEAN CopyBackBuffer() {
  FreeAndClear(&ScreenCopy.Pixels);
  ScreenCopy.Width = ScreenCopy.Height = 0;
  CScreen *screen = FindScreen();
  const GfxBitmap *back = screen != nullptr ? screen->BackBuffer : nullptr;
  if (back == nullptr || back->Pixels() == nullptr || back->Width() <= 0 || back->Height() <= 0) return FALSE;
  const UINTN width = static_cast<UINTN>(back->Width());
  const UINTN height = static_cast<UINTN>(back->Height());
  if (back->RowBytes() < width * 4) return FALSE;
  auto *pixels = static_cast<UINT32 *>(AllocPool(width * height * 4));
  if (pixels == nullptr) return FALSE;
  const auto *source = reinterpret_cast<const UINT8 *>(back->Pixels());
  for (UINTN y = 0; y < height; ++y) CopyBytes(pixels + y * width, source + y * back->RowBytes(), width * 4);
  ScreenCopy.Pixels = pixels;
  ScreenCopy.Width = static_cast<UINT32>(width);
  ScreenCopy.Height = static_cast<UINT32>(height);
  return TRUE;
}

VOID FreeCapturePage() {
  if (CapturePageRoot != nullptr && ShownPageNode == CapturePageRoot) ShownPageNode = nullptr;
  FreeListPage(&CapturePageRoot, &CaptureNodes);
}

VOID ShowRemembered() { ShowPage(CaptureReturnPage, CaptureReturnItem); }

VOID ShowCaptureMessage(UINT16 TitleId, const CHAR16 *Text) {
  UINT8 answer = 0;
  TraceFailure("the screen capture's message", ShowMessageBoxWithText(TitleId, Text, MESSAGE_BOX_OK, &answer));
}

// The failures' message: a literal title and text.
VOID ShowCaptureFailure(const CHAR16 *Text) {
  UINT8 answer = 0;
  TraceFailure("the screen capture's message", ShowMessageBoxText(const_cast<CHAR16 *>(u"Screen Capture Failed"),
                                                                  const_cast<CHAR16 *>(Text), MESSAGE_BOX_OK, &answer));
}

// Writes the copy to the USB volume of the list's row; the message says how
// it went.
VOID SaveToVolume(UINT64 Row) {
  if (Row >= gVolumeList.usbCount || gVolumeList.usbIndex == nullptr) return;
  const UINT64 volume = gVolumeList.usbIndex[Row];
  if (volume >= gVolumeList.count || gVolumeList.names == nullptr) return;
  EFI_TIME now{};
  EFI_STATUS status = gSupportRT != nullptr ? gSupportRT->GetTime(&now, nullptr) : EFI_NOT_READY;
  if (EFI_ERROR(status)) TraceFailure("the screen capture's time", status);  // the name then shows zeros
  const INT32 year = now.Year >= 2000 ? now.Year - 2000 : 0;
  CHAR16 stamp[16];
  FormatText(stamp, sizeof stamp / sizeof stamp[0], u"%02d%02d%02d%02d%02d%02d", year % 100, (INT32)now.Month, (INT32)now.Day,
             (INT32)now.Hour, (INT32)now.Minute, (INT32)now.Second);
  CHAR16 path[CAPTURE_NAME_CHARS];
  FormatText(path, CAPTURE_NAME_CHARS, u"%s%s.BMP", gVolumeList.names[volume], stamp);
  EFI_FILE_PROTOCOL *file =
      OpenVolumeFile(&gVolumeList, path, EFI_FILE_MODE_READ | EFI_FILE_MODE_WRITE | EFI_FILE_MODE_CREATE);
  if (file == nullptr) {
    ShowCaptureFailure(u"USB flash drive with NTFS format is not supported.");
    return;
  }
  status = WriteBmpFile(file, &ScreenCopy);
  EFI_STATUS closed = file->Close(file);
  if (EFI_ERROR(closed)) TraceFailure("closing the screen capture's file", closed);
  ShowPage(Session.ReturnPage, Session.ReturnItem);
  if (EFI_ERROR(status)) {
    TraceFailure("writing the screen capture", status);
    ShowCaptureFailure(u"USB flash drive is out of resources.");
    return;
  }
  CHAR16 message[CAPTURE_MESSAGE_CHARS];
  FormatText(message, CAPTURE_MESSAGE_CHARS, u"%s %s%s.BMP", u"Image saved in", gVolumeList.names[volume], stamp);
  ShowCaptureMessage(STR_CAPTURE_SAVED, message);
}

}  // namespace

EFI_STATUS WriteBmpFile(EFI_FILE_PROTOCOL *File, const SCREEN_COPY *Copy) {
  if (File == nullptr || Copy == nullptr || Copy->Pixels == nullptr || Copy->Width == 0 || Copy->Height == 0)
    return EFI_INVALID_PARAMETER;
  const UINTN rowBytes = static_cast<UINTN>(Copy->Width) * 4;
  const UINTN imageBytes = rowBytes * Copy->Height;
  if (imageBytes / Copy->Height != rowBytes || imageBytes > 0xFFFFFFFFu - BMP_HEADER_SIZE) return EFI_UNSUPPORTED;
  const UINTN fileBytes = imageBytes + BMP_HEADER_SIZE;
  auto *image = static_cast<UINT8 *>(AllocZeroPool(fileBytes));
  if (image == nullptr) return EFI_OUT_OF_RESOURCES;
  image[0] = 'B';
  image[1] = 'M';
  PutU32(image + 2, static_cast<UINT32>(fileBytes));
  PutU32(image + 10, BMP_HEADER_SIZE);
  PutU32(image + 14, 40);
  PutU32(image + 18, Copy->Width);
  PutU32(image + 22, Copy->Height);  // positive: the rows go bottom-up
  PutU16(image + 26, 1);
  PutU16(image + 28, 32);
  PutU32(image + 34, static_cast<UINT32>(imageBytes));
  const auto *pixels = reinterpret_cast<const UINT8 *>(Copy->Pixels);
  for (UINTN row = 0; row < Copy->Height; ++row)
    CopyBytes(image + BMP_HEADER_SIZE + row * rowBytes, pixels + (Copy->Height - 1 - row) * rowBytes, rowBytes);
  VOID *buffer = image;
  UINTN written = 0;
  (VOID)WriteWholeFile(File, &buffer, &written, fileBytes);  // the count is also in written
  FreeAndClear(&image);
  return written == fileBytes ? EFI_SUCCESS : EFI_UNSUPPORTED;
}

VOID BuildCapturePage() {
  FreeCapturePage();
  CapturePageRoot = BuildListPage(CapturePageRecords, CAPTURE_PAGE_RECORDS, CapturePageProperties, CapturePageKind,
                                  OnCaptureVolumeChosen, &CaptureNodes);
  if (CapturePageRoot == nullptr) return;
  for (UINT32 i = 0; i < CAPTURE_PAGE_RECORDS; ++i) CaptureNodes[i].SubStyle = 202;
  // The list keeps its provider's sub-style.
  if (WidgetNode *list = FindNodeById(CapturePageRoot, CAPTURE_NODE_LIST)) list->SubStyle = BOUND_DATA_OPTIONS;
}

VOID OnF12ScreenCapture(NodeItem *Item) {
  (VOID)Item;
  if (CaptureMessageShown != 0) return;
  if (CapturePageRoot != nullptr && ShownPageNode == CapturePageRoot) return;
  // Nothing is composed before the front end's screen exists.
  CScreen *screen = FindScreen();
  if (screen == nullptr || screen->BackBuffer == nullptr) return;
  CaptureReturnPage = ShownPageNode;
  CaptureReturnItem = Session.ReturnItem;
  EFI_STATUS status = ListVolumes();
  if (EFI_ERROR(status) || gVolumeList.usbCount == 0) {
    (VOID)FreeVolumeList();  // always EFI_SUCCESS
    CaptureMessageShown = 1;
    UINT8 answer = 0;
    TraceFailure("the screen capture's message", ShowMessageBoxById(STR_CAPTURE_FAILED, STR_CAPTURE_NO_USB, MESSAGE_BOX_OK, &answer));
    CaptureMessageShown = 0;
    ShowRemembered();
    return;
  }
  if (!CopyBackBuffer()) {
    TraceFailure("copying the screen", EFI_OUT_OF_RESOURCES);
    (VOID)FreeVolumeList();  // always EFI_SUCCESS
    return;
  }
  BuildCapturePage();
  if (CapturePageRoot == nullptr) {
    (VOID)FreeVolumeList();  // always EFI_SUCCESS
    return;
  }
  ShowPage(CapturePageRoot, nullptr);
}

VOID HideCapturePage() {
  CWidget *w = CapturePageRoot != nullptr && CapturePageRoot->Widget != nullptr ? CapturePageRoot->Widget->GetWidget() : nullptr;
  if (w == nullptr) return;
  w->SendToBack();
  w->SetVisible(0);
}

VOID CloseCapturePage(NodeItem *Item) {
  (VOID)Item;
  HideCapturePage();
  (VOID)FreeVolumeList();  // always EFI_SUCCESS
  ShowRemembered();
}

VOID OnCapturePageKey(NodeItem *Item) {
  CInputManager *input = GetInputManager();
  if (input != nullptr && input->KeyData.ScanCode == SCAN_ESC) CloseCapturePage(Item);
}

VOID OnCaptureVolumeChosen(NodeItem *Item, INT32 *Code) {
  if (Code == nullptr) return;
  if (*Code == -1) {
    const UINT16 count = gVolumeList.usbCount < 0xFFFF ? static_cast<UINT16>(gVolumeList.usbCount) : 0xFFFF;
    CHAR16 **rows = count != 0 ? static_cast<CHAR16 **>(AllocZeroPool(count * sizeof(CHAR16 *))) : nullptr;
    UINT16 kept = 0;
    for (UINT16 i = 0; rows != nullptr && gVolumeList.usbSizedNames != nullptr && i < count; ++i) {
      const CHAR16 *name = gVolumeList.usbSizedNames[i];
      if (name == nullptr) continue;
      const UINTN length = StrLength(name);
      auto *copy = static_cast<CHAR16 *>(AllocZeroPool((length + 1) * sizeof(CHAR16)));
      if (copy == nullptr) break;  // out of memory: the rows before it (a row left out would shift the choice)
      CopyBytes(copy, name, length * sizeof(CHAR16));
      rows[kept++] = copy;
    }
    SetListRows(CallbackListOf(Item), rows, kept, nullptr);
    return;
  }
  if (*Code == -2) {
    CInputManager *input = GetInputManager();
    if (input != nullptr && input->KeyData.ScanCode == SCAN_ESC) CloseCapturePage(Item);
    return;
  }
  if (*Code < 0) return;
  SaveToVolume(static_cast<UINT64>(*Code));
  (VOID)FreeVolumeList();  // always EFI_SUCCESS
  HideCapturePage();
  ShowRemembered();
}

VOID ReleaseCapturePage() {
  FreeCapturePage();
  FreeAndClear(&ScreenCopy.Pixels);
  ScreenCopy.Width = ScreenCopy.Height = 0;
  CaptureReturnPage = nullptr;
  CaptureReturnItem = nullptr;
  CaptureMessageShown = 0;
}
