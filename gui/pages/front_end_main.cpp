#include "gui/pages/front_end_main.h"

#include "interfaces/board/image_resource.h"

#include "gui/framework/property_ids.h"
#include "gui/pages/modes/front_page.h"

#include "engine/forms/callbacks.h"
#include "engine/forms/defaults.h"
#include "engine/engine_globals.h"
#include "engine/session/enter_setup.h"
#include "engine/session/entry.h"
#include "engine/hii_strings.h"
#include "engine/hooks.h"
#include "engine/forms/package_notify.h"
#include "engine/forms/page_model.h"
#include "engine/post_state.h"
#include "engine/forms/save_changes.h"
#include "engine/screen.h"
#include "engine/store/setup_data.h"
#include "gfx/gfx_text.h"
#include "gui/framework/animation.h"
#include "gui/framework/controls/control_types.h"
#include "gfx/port/gfx_file.h"
#include "gui/framework/image_cache.h"
#include "gui/framework/label.h"
#include "gui/framework/pointer_dispatcher.h"
#include "gui/framework/screen.h"
#include "gui/framework/timer.h"
#include "gui/framework/widget.h"
#include "gui/pages/board/board_info.h"
#include "gui/pages/modes/advanced_mode.h"
#include "gui/pages/modes/kiv_page.h"
#include "gui/pages/dialogs/confirm_box.h"
#include "gui/pages/dialogs/dialogs.h"
#include "gui/pages/hosted_display.h"
#include "gui/pages/engine/item_values.h"
#include "gui/pages/page_descriptor.h"
#include "gui/pages/page_display.h"
#include "post/boot/boot_flow_table.h"
#include "post/screen/boot_graphics.h"
#include "post/boot/boot_menu.h"
#include "post/boot/boot_options.h"
#include "post/services/post_keys.h"
#include "post/services/post_manager.h"
#include "post/screen/post_screen.h"
#include "post/setup_services.h"
#include "gui/pages/features/user_profile.h"
#include "post/setup_services.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/firmware_tables.h"
#include "support/hardware.h"
#include "support/pool.h"
#include "support/tables.h"
#include "uefi/hob.h"

WidgetNode BlankPage = {NO_NODE_ITEM, 0, 0, LAYOUT_PAGE_CONTAINER, nullptr, nullptr, NODE_UPDATE_OPTIONS, 0, BLANK_PAGE_NODE_ID, 0,
                        nullptr, nullptr, nullptr, nullptr};

// The blank page: at (0, 0), 1024 x 786 design pixels, opaque black.
const LayoutPropertyRecord BlankPageProperties[] = {
    PROPERTY(BLANK_PAGE_NODE_ID, PROP_X, 0),    PROPERTY(BLANK_PAGE_NODE_ID, PROP_Y, 0),
    PROPERTY(BLANK_PAGE_NODE_ID, PROP_WIDTH, 1024), PROPERTY(BLANK_PAGE_NODE_ID, PROP_HEIGHT, 786),
    PROPERTY(BLANK_PAGE_NODE_ID, PROP_BACKGROUND_COLOR, 0xFF000000), END_BLOCK(BLANK_PAGE_NODE_ID),
    END_TABLE(),
};
const UINT32 BlankPagePropertyCount = sizeof(BlankPageProperties) / sizeof(BlankPageProperties[0]);

namespace {

// The reset control port and its full-reset bit.
constexpr UINT16 RESET_CONTROL_PORT = 0xCF9;
constexpr UINT8 RESET_CONTROL_FULL = 0x08;
constexpr UINT8 RESET_CONTROL_COLD = 0x0E;

// The boot-menu pop-up's texts in the engine's package, and the token of an
// unavailable row.
constexpr UINT16 BOOT_POPUP_TITLE = 78;
constexpr UINT16 BOOT_POPUP_HELP = 82;
constexpr UINT16 BOOT_POPUP_ENTER_SETUP = 83;
constexpr UINT16 BOOT_POPUP_UNAVAILABLE = 1;

// What the faces hold besides what the labels read: the font files' bytes.
VOID *FaceData[3] = {};

// The post manager's members while the front end has them.
POST_MANAGER_PROTOCOL *TakenPostManager = nullptr;
PointerDeviceWrapper *Wrapper = nullptr;
// The desktop and the blank page are built once per boot.
BOOLEAN DesktopBuilt = FALSE;

EFI_STATUS EFIAPI NoProgressBar(UINT64, UINT64, UINT64, UINT64, UINT64) { return EFI_SUCCESS; }
EFI_STATUS EFIAPI NoProgressStep() { return EFI_SUCCESS; }

// The setup services' text input for platform modules: the front end's text
// entry popup, which forgets the caller's buffer once it is closed.
VOID *RequestTextInputEntry(VOID *HiiHandle, UINT16 TitleToken, UINT16 PromptToken, CHAR16 *Result, UINTN MaximumLength) {
  const UINT16 limit = MaximumLength > 0xFFFF ? 0xFFFF : static_cast<UINT16>(MaximumLength);
  VOID *answer = ShowTextInputDialog(static_cast<EFI_HII_HANDLE>(HiiHandle), TitleToken, PromptToken, Result, limit);
  TextPopupDialog.TextPopupBuffer = nullptr;
  TextPopupDialog.TextPopupMaxLength = 0;
  return answer;
}

VOID TakeOverPostManager() {
  SetupFrontEndEntries.ShowTextInputDialog = RequestTextInputEntry;
  SetupFrontEndEntries.LaunchUserProfile = LaunchUserProfilePage;
  POST_MANAGER_PROTOCOL *pm = nullptr;
  EFI_STATUS status = gSupportBS->LocateProtocol(&POST_MANAGER_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&pm));
  if (EFI_ERROR(status) || pm == nullptr) {
    TakenPostManager = nullptr;
    return;
  }
  TakenPostManager = pm;
  pm->ShowPostMessageBox = ShowMessageBoxText;
  pm->StartProgressBar = NoProgressBar;
  pm->StepProgressBar = NoProgressStep;
  pm->ShowPostPopupMenu = ShowOptionListPopup;
  pm->RunPostProgressBox = PostManagerProgressHook;
}

VOID GiveBackPostManager() {
  SetupFrontEndEntries.ShowTextInputDialog = nullptr;
  SetupFrontEndEntries.LaunchUserProfile = nullptr;
  POST_MANAGER_PROTOCOL *pm = TakenPostManager;
  if (pm == nullptr) return;
  pm->ShowPostMessageBox = ShowPostMessageBox;
  pm->StartProgressBar = StartProgressBar;
  pm->StepProgressBar = StepProgressBar;
  pm->ShowPostPopupMenu = ShowPostPopupMenu;
  pm->RunPostProgressBox = RunPostProgressBox;
  TakenPostManager = nullptr;
}

// The boot mode of the hand-off HOB; 0 when there is no HOB list.
EFI_BOOT_MODE HobBootMode() {
  const auto *hob = static_cast<const EFI_HOB_HANDOFF_INFO_TABLE *>(FindConfigurationTable(&EFI_HOB_LIST_GUID));
  return hob != nullptr ? hob->BootMode : 0;
}

// A variable of at most Size bytes into Buffer; the bytes read, or 0 when it
// is missing, larger or unreadable.
UINTN ReadSmallVariable(const CHAR16 *Name, const EFI_GUID *Guid, VOID *Buffer, UINTN Size) {
  UINTN size = Size;
  EFI_STATUS status = gSupportRT->GetVariable(const_cast<CHAR16 *>(Name), const_cast<EFI_GUID *>(Guid), nullptr, &size, Buffer);
  return EFI_ERROR(status) ? 0 : size;
}

// Builds the scene once: the root and desktop widgets, the balloon and the
// cursor, the screen over the root, the pointer dispatcher on the desktop.
BOOLEAN BuildDesktop() {
  CDesktopElement *desktop = GetDesktop();
  if (desktop == nullptr || !desktop->Build(ScreenWidth, ScreenHeight)) return FALSE;
  CWidget *root = desktop->Root;
  CBalloon *balloon = new CBalloon(root);
  CElement *cursor = CreateCursorElement(root);
  CScreen *screen = GetScreen();
  if (screen == nullptr || !screen->Attach(root)) return FALSE;
  if (balloon != nullptr) {
    screen->Balloon = balloon->GetWidget();
    desktop->Balloon = balloon;
    balloon->Release();
  }
  if (cursor != nullptr) {
    screen->Cursor = cursor->GetWidget();
    desktop->Cursor = cursor;
    if (screen->Cursor != nullptr) {
      screen->Cursor->SetX((INT32)(ScreenWidth / 2));
      screen->Cursor->SetY((INT32)(ScreenHeight / 2));
    }
    cursor->Release();
  }
  GetPointerDispatcher()->SetRoot(desktop->GetWidget());
  // The blank page's item, widget and properties.
  NodeItem *item = static_cast<NodeItem *>(HeapAllocZero(sizeof(NodeItem)));
  if (item != nullptr) {
    item->Class = ITEM_CLASS_BOARD;
    BlankPage.Item = item;
  }
  BlankPage.Widget = nullptr;
  BlankPage.Properties = nullptr;
  ApplyLayoutProperties(&BlankPage, BlankPageProperties);
  return TRUE;
}

// The page re-show step of the main loop: the page a dialog returns to, or
// the page shown last.
VOID ReshowPage() {
  if (Session.ReturnPage != nullptr)
    ShowPage(Session.ReturnPage, Session.ReturnItem);
  else
    ShowPage(ShownPageNode, nullptr);
}

// The package-change step: form packages that changed while setup runs are
// applied to the model between iterations.
VOID ApplyPackageChanges() {
  if (!HiiChangesPending) return;
  // The engine compacts and applies the queue (not inside a driver call);
  // the pages of changed form sets are rebuilt through its upward calls.
  ApplyQueuedPackageChanges();
  if (HiiChangesPending) return;
  if (ShownPageNode != nullptr) RaiseUpdateLevel(ShownPageNode, NODE_UPDATE_OPTIONS);
  PageReshowRequest = 1;
}

VOID ResetSystemAfterSave() {
  RunHook(HOOK_BEFORE_RESET, nullptr);
  if ((IoRead8(RESET_CONTROL_PORT) & RESET_CONTROL_FULL) != 0)
    IoWrite8(RESET_CONTROL_PORT, RESET_CONTROL_COLD);
  else
    gSupportRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
}

VOID ClearScreenToBlack() {
  if (FrontEndGop == nullptr || ScreenWidth == 0 || ScreenHeight == 0) return;
  const UINTN bytes = (UINTN)ScreenWidth * ScreenHeight * sizeof(UINT32);
  VOID *black = AllocZeroPool(bytes);
  if (black == nullptr) return;
  TraceFailure("Blt", FrontEndGop->Blt(FrontEndGop, static_cast<EFI_GRAPHICS_OUTPUT_BLT_PIXEL *>(black), EfiBltBufferToVideo, 0, 0, 0, 0,
                                       ScreenWidth, ScreenHeight, 0));
  FreeAndClear(&black);
}

}  // namespace

// ---- the pointer ------------------------------------------------------------------

PointerDeviceWrapper::PointerDeviceWrapper(BOARD_POINTER_PROTOCOL *Device, UINT32 ScreenWidth, UINT32 ScreenHeight)
    : Width(ScreenWidth), Height(ScreenHeight) {
  Protocol = Device;
}

EFI_STATUS PointerDeviceWrapper::ReadPointerState(POINTER_STATE *State) {
  BOARD_POINTER_PROTOCOL *p = Protocol;
  if (p == nullptr || State == nullptr) return (EFI_STATUS)~(UINTN)0;
  if (p->Refresh != nullptr) (VOID)p->Refresh(p);  // the provider's housekeeping; nothing to act on
  INT32 x = LastX, y = LastY, z = 0;
  if (p->GetPosition == nullptr || EFI_ERROR(p->GetPosition(p, &x, &y, &z))) return EFI_NOT_READY;
  if (RouteHostedPointer((UINT32)x, (UINT32)y)) {
    // The hosted client takes the pointer: the scene sees it move, never press.
    LastX = x;
    LastY = y;
    LastButton = 0;
    *State = {x, y, 0, 0, 0, 0, 0};
    return EFI_SUCCESS;
  }
  INT32 code = 0;
  if (p->GetButtons == nullptr || EFI_ERROR(p->GetButtons(p, &code))) code = 0;
  if (x == LastX && y == LastY && code == LastButton) return EFI_NOT_READY;
  LastX = x;
  LastY = y;
  LastButton = code;
  *State = {x, y, 0, 0, 0, 0, 0};
  State->Left = code == BOARD_POINTER_BUTTON_LEFT;
  State->Right = code == BOARD_POINTER_BUTTON_RIGHT;
  State->Third = code == BOARD_POINTER_BUTTON_THIRD;
  State->WheelUp = code == BOARD_POINTER_WHEEL_UP;
  State->WheelDown = code == BOARD_POINTER_WHEEL_DOWN;
  return EFI_SUCCESS;
}

// ---- the graphics mode ------------------------------------------------------------

VOID SelectGopMode1024On(EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop) {
  if (Gop == nullptr) return;
  for (UINT32 mode = 0;; ++mode) {
    UINTN size = 0;
    EFI_GRAPHICS_OUTPUT_MODE_INFORMATION *info = nullptr;
    if (EFI_ERROR(Gop->QueryMode(Gop, mode, &size, &info)) || info == nullptr) return;
    const BOOLEAN wide = info->HorizontalResolution == 1024;
    TraceFailure("FreePool", gSupportBS->FreePool(info));
    if (wide) {
      TraceFailure("SetMode", Gop->SetMode(Gop, mode));
      return;
    }
  }
}

VOID SelectGopMode1024() {
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = GraphicsOutput;
  if (gop == nullptr && EFI_ERROR(gEngineBS->LocateProtocol(&EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&gop))))
    return;
  SelectGopMode1024On(gop);
}

// ---- the faces --------------------------------------------------------------------

EFI_STATUS LoadFrontEndFonts() {
  HeapFree(FrontEndFaces);
  FrontEndFaces = static_cast<FRONT_END_FACE *>(HeapAllocArray(3, sizeof(FRONT_END_FACE)));
  FrontEndFaceCount = 0;
  if (FrontEndFaces == nullptr) return EFI_SUCCESS;
  for (const EFI_GUID &file : FRONT_END_FONT_FILES) {
    VOID *data = nullptr;
    UINTN size = 0, handleCount = 0;
    EFI_HANDLE *handles = nullptr;
    if (EFI_ERROR(ReadFvRawSection(&file, &data, &size, &handleCount, &handles)) || data == nullptr || size == 0) {
      FreeAndClear(&data);
      continue;
    }
    GfxTypeface *face = GfxTypeface::CreateFromData(data, size);
    if (face == nullptr) {
      DebugPrint(0, "front end: font file %g is no face\n", &file);
      FreeAndClear(&data);
      continue;
    }
    FrontEndFaces[FrontEndFaceCount] = {file, face};
    FaceData[FrontEndFaceCount] = data;
    ++FrontEndFaceCount;
  }
  return EFI_SUCCESS;
}

VOID ReleaseFrontEndFonts() {
  if (FrontEndPointer != nullptr && FrontEndPointer->Release != nullptr)
    (VOID)FrontEndPointer->Release(FrontEndPointer);  // the provider's; the stay ends either way
  ReleaseHostedDisplay();
  for (UINT16 i = 0; i < FrontEndFaceCount; ++i) {
    if (FrontEndFaces[i].Typeface != nullptr) GfxUnref(&FrontEndFaces[i].Typeface);
    FreeAndClear(&FaceData[i]);
  }
  HeapFree(FrontEndFaces);
  FrontEndFaces = nullptr;
  FrontEndFaceCount = 0;
}

// ---- the flash tool ------------------------------------------------------------------

VOID RunFlashTool() {
  if (!OpenPage(PAGE_FLASH_TOOL, nullptr)) DebugPrint(0, "front end: the flash tool is not part of this build\n");
}

// ---- the stay ---------------------------------------------------------------------

EFI_STATUS FrontEndMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  (VOID)ImageHandle;  // the engine's copies; the support library's tables are the same
  (VOID)SystemTable;
  EFI_GRAPHICS_OUTPUT_PROTOCOL *gop = nullptr;
  if (EFI_ERROR(gSupportBS->LocateProtocol(&EFI_GRAPHICS_OUTPUT_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&gop))) || gop == nullptr ||
      gop->Mode == nullptr)
    return EFI_NOT_FOUND;
  SelectGopMode1024On(gop);
  if (gop->Mode->Info == nullptr) return EFI_NOT_FOUND;
  ScreenWidth = gop->Mode->Info->HorizontalResolution;
  ScreenHeight = gop->Mode->Info->VerticalResolution;
  if (ScreenWidth != 1024 || ScreenHeight != 768) {
    ScreenScaleFactors[0] = (float)ScreenWidth * 0.0009765625f;
    ScreenScaleFactors[1] = (float)ScreenHeight / 768.0f;
  } else {
    ScreenScaleFactors[0] = ScreenScaleFactors[1] = 1.0f;  // exactly the design
  }
  BOARD_POINTER_PROTOCOL *pointer = nullptr;
  if (EFI_ERROR(gSupportBS->LocateProtocol(&BOARD_POINTER_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&pointer))) ||
      pointer == nullptr) {
    FrontEndPointer = nullptr;
    return EFI_NOT_FOUND;
  }
  FrontEndGop = gop;
  DebugPrint(0, "front end: %d x %d\n", ScreenWidth, ScreenHeight);
  CScreenBuffer *buffer = GetScreenBuffer();
  buffer->Gop = gop;
  buffer->RowWidth = ScreenWidth;
  FrontEndPointer = pointer;
  // The provider's set-up calls; a provider that refuses one still reads.
  if (pointer->SetRange != nullptr) (VOID)pointer->SetRange(pointer, 0, 0, ScreenWidth, ScreenHeight);
  if (pointer->SetPointerMode != nullptr) (VOID)pointer->SetPointerMode(pointer, 3);
  if (pointer->SetInputMode != nullptr) (VOID)pointer->SetInputMode(pointer, 2);
  if (Wrapper == nullptr) Wrapper = new PointerDeviceWrapper(pointer, ScreenWidth, ScreenHeight);
  if (Wrapper != nullptr) {
    Wrapper->Protocol = pointer;
    Wrapper->Width = ScreenWidth;
    Wrapper->Height = ScreenHeight;
    if (pointer->Refresh != nullptr) (VOID)pointer->Refresh(pointer);  // as before every read
    INT32 z = 0;
    if (pointer->GetPosition != nullptr) TraceFailure("pointer position", pointer->GetPosition(pointer, &Wrapper->LastX, &Wrapper->LastY, &z));
    if (pointer->GetButtons != nullptr) TraceFailure("pointer buttons", pointer->GetButtons(pointer, &Wrapper->LastButton));
    GetInputManager()->PointerDevice = Wrapper;
  }

  // The front end's pictures are the image package's while the front end
  // runs: activated for the run, deactivated after it.
  IMAGE_RESOURCE_PROTOCOL *pictures = nullptr;
  if (EFI_ERROR(gSupportBS->LocateProtocol(&IMAGE_RESOURCE_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&pictures))))
    pictures = nullptr;  // a board without the provider has no pictures to activate
  if (pictures != nullptr && pictures->ActivatePackage != nullptr)
    TraceFailure("activating the front end's pictures", pictures->ActivatePackage(&FRONT_END_IMAGE_PACKAGE));

  RunFrontEnd();

  if (pictures != nullptr && pictures->DeactivatePackage != nullptr)
    TraceFailure("deactivating the front end's pictures", pictures->DeactivatePackage(&FRONT_END_IMAGE_PACKAGE));
  ClearScreenToBlack();
  ReleaseFrontEndFonts();
  GfxPurgeGlyphCache();
  if (Session.SessionPrepared) {
    (VOID)CleanupSetupEngine(EFI_SUCCESS);  // returns the status it is given
    Session.SessionPrepared = 0;
  }
  if (ChangesPending) ResetSystemAfterSave();
  return EFI_SUCCESS;
}

namespace {

// A static page given its widgets once it is built.
VOID GiveWidgets(WidgetNode *Root) {
  if (Root == nullptr) return;
  CreatePageWidgets(Root);
  AttachPageWidgets(Root, 1);
}

// The static pages, built once for the stay in the order of the page list;
// then the input box is given its error box.
VOID BuildStaticPages() {
  for (const PAGE_DESCRIPTOR &page : FrontEndPages) {
    if ((page.Flags & PAGE_STATIC) == 0 || page.Build == nullptr) continue;
    page.Build();
    if ((page.Flags & PAGE_GIVE_WIDGETS) != 0 && page.Root != nullptr) GiveWidgets(*page.Root);
  }
  ConnectInputBox();
  ConnectHostedDisplay();
}

}  // namespace

VOID RunFrontEnd() {
  if (!DesktopBuilt) {
    if (!BuildDesktop()) {
      DebugPrint(0, "front end: the desktop could not be built: %r\n", EFI_OUT_OF_RESOURCES);
      return;
    }
    DesktopBuilt = TRUE;
    BuildStaticPages();
  }
  CInputManager *input = GetInputManager();
  (VOID)GetTimerManager();  // ticks from now on
  TraceFailure("LoadFrontEndFonts", LoadFrontEndFonts());
  TakeOverPostManager();
  if (PostStatus == POST_STATUS_BOOT_MENU) {
    EnterSetupRequest = 0;
    RunBootMenuFlow();
    EnterSetupRequest = 1;
  }
  PostStatus = POST_STATUS_FRONT_END;
  const EFI_BOOT_MODE mode = HobBootMode();
  if (mode == BOOT_ON_FLASH_UPDATE || mode == BOOT_IN_RECOVERY_MODE)
    RunFlashTool();
  else
    StartFrontEndSession();
  UINT8 kivUpdate = 0;
  if (ReadSmallVariable(u"EnterKivUpdate", &ENTER_KIV_UPDATE_GUID, &kivUpdate, 1) == 1 && kivUpdate == 1) RunFlashTool();
  input->PageReshowStep = ReshowPage;
  input->PackageChangeStep = ApplyPackageChanges;
  input->RunMainLoop();
  input->PageReshowStep = nullptr;
  input->PackageChangeStep = nullptr;
  GiveBackPostManager();
}

// ---- the boot menu ----------------------------------------------------------------

VOID RunBootMenuFlow() {
  UINT64 width = 0, height = 0;
  if (GraphicsOutput != nullptr && GraphicsOutput->Mode != nullptr && GraphicsOutput->Mode->Info != nullptr) {
    width = GraphicsOutput->Mode->Info->HorizontalResolution;
    height = GraphicsOutput->Mode->Info->VerticalResolution;
  }
  SaveFrameBuffer(GetScreenBuffer());
  TraceFailure("BuildBootMenuList", BuildBootMenuList());
  TraceFailure("ShowBootOverridePopup", ShowBootOverridePopup());
  CPointerDevice *device = GetInputManager()->PointerDevice;
  BOARD_POINTER_PROTOCOL *p = device != nullptr ? device->Protocol : nullptr;
  // The provider's calls around a boot attempt; nothing to act on.
  if (p != nullptr && p->Suspend != nullptr) (VOID)p->Suspend(p);
  if (p != nullptr && p->Hide != nullptr) (VOID)p->Hide(p);
  RunHook(HOOK_BOOT_MENU_SELECTION, BootSelectedMenuItem);
  if (p != nullptr && p->SetPointerMode != nullptr) (VOID)p->SetPointerMode(p, 3);
  if (p != nullptr && p->Resume != nullptr) (VOID)p->Resume(p);
  if (GraphicsOutput != nullptr) {
    TraceFailure("SetClosestGopMode", SetClosestGopMode(&width, &height));
    RestoreFrameBuffer(GetScreenBuffer());
  }
}

EFI_STATUS ShowBootOverridePopup() {
  const UINT32 n = BootMenuItemCount;
  BootMenuSelection = 0;
  // A list whose extra row would not fit the pop-up's 16-bit count is not shown.
  if (n >= 0xFFFF) return EFI_SUCCESS;
  POST_MENU_ITEM *items = static_cast<POST_MENU_ITEM *>(AllocZeroPool(((UINTN)n + 1) * sizeof(POST_MENU_ITEM)));
  if (items == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINT32 i = 0; i < n; ++i) {
    const CHAR16 *name = GetBootMenuItemName((UINT16)i, 1, 0);
    UINT16 token = BOOT_POPUP_UNAVAILABLE;
    if (name != nullptr && !IsBootMenuItemDisabled(i, 1, 0, 0)) {
      token = NewStringAllLanguages(EngineHiiHandle, name);
      if (token == 0xFFFF || token == 0) token = BOOT_POPUP_UNAVAILABLE;
    }
    items[i].Token = token;
  }
  items[n].Token = BOOT_POPUP_ENTER_SETUP;
  ShowPage(&BlankPage, nullptr);
  UINT16 chosen = 0;
  const EFI_STATUS status = ShowOptionListPopup(EngineHiiHandle, BOOT_POPUP_TITLE, BOOT_POPUP_HELP, items, (UINT16)(n + 1), &chosen);
  if (status == EFI_ABORTED) {
    RunHook(HOOK_BEFORE_BOOT, nullptr);
    BootMenuSelection = 0;
  } else if (EFI_ERROR(status)) {
    BootMenuSelection = 0;
  } else if (chosen <= n && items[chosen].Token == BOOT_POPUP_ENTER_SETUP) {
    EnterSetupRequest = 1;
  } else {
    BootMenuSelection = chosen;
  }
  FreeAndClear(&items);
  return status;
}

// ---- the session ------------------------------------------------------------------

namespace {

// The values of every engine variable now, kept once per boot.
VOID TakeSessionSnapshot() {
  if (Session.SessionStartCache != nullptr || gVariableCache == nullptr) return;
  const UINT32 count = GetVariableCount();
  if (count == 0) return;
  VARIABLE_CACHE_ENTRY *snapshot = static_cast<VARIABLE_CACHE_ENTRY *>(AllocZeroPool((UINTN)count * sizeof(VARIABLE_CACHE_ENTRY)));
  if (snapshot == nullptr) return;
  for (UINT32 i = 0; i < count && i < gVariableCacheCount; ++i) {
    const VARIABLE_CACHE_ENTRY &from = gVariableCache[i];
    if (from.Buffer == nullptr || from.Size == 0) continue;
    snapshot[i].Buffer = AllocZeroPool((UINTN)from.Size);
    if (snapshot[i].Buffer == nullptr) continue;
    CopyBytes(snapshot[i].Buffer, from.Buffer, (UINTN)from.Size);
    snapshot[i].Size = from.Size;
  }
  Session.SessionStartCache = snapshot;
  Session.SessionStartCacheCount = count;
}

// The setup-state variable (varstore 0xF017) starts every session at 0: its
// first 16 bits, written only when the cached value holds them.
VOID ClearSetupStateVariable() {
  UINT32 index = 0;
  if (FindVariableByVarStoreId(0, &index) == nullptr) return;
  if (gVariableCache == nullptr || index >= gVariableCacheCount || gVariableCache[index].Buffer == nullptr ||
      gVariableCache[index].Size < sizeof(UINT16)) {
    DebugPrint(0, "front end: the setup-state variable holds %d bytes; it is left as it is\n",
               gVariableCache != nullptr && index < gVariableCacheCount ? (UINT32)gVariableCache[index].Size : 0);
    return;
  }
  const UINT16 zero = 0;
  TraceFailure("setup-state write", AccessCacheSlot(CACHE_SLOT_WRITE, gVariableCache, index, 0, sizeof(zero), const_cast<UINT16 *>(&zero)));
}

// The first session of a stay: the model, the caches, the snapshot and the
// board's pages. FALSE when a step fails (the session start stops there).
BOOLEAN PrepareSession() {
  EnterSetupRequest = 0;
  PrepareSetupEntry();
  EFI_STATUS status = BuildPageModel();
  if (EFI_ERROR(status)) {
    DebugPrint(0, "front end: no page model: %r\n", status);
    return FALSE;
  }
  BroadcastCallbackAction(ENGINE_ACTION_FORM_OPEN);
  status = PrepareDefaults();
  if (!EFI_ERROR(status)) status = BuildVariableCache(&gVariableCache, gStdDefaultsCache);
  if (EFI_ERROR(status)) {
    DebugPrint(0, "front end: no variable cache: %r\n", status);
    FreeNvramCopy();
    return FALSE;
  }
  BroadcastCallbackAction(ENGINE_ACTION_RETRIEVE);
  if (Session.SavedLanguage[0] == 0 && Session.SavedLanguage[1] == 0)
    CopyBytes(Session.SavedLanguage, PlatformLangCache, SAVED_LANGUAGE_SIZE);
  FreeNvramCopy();
  RunHook(HOOK_SETUP_START, AdjustSetupPages);
  RunHook(HOOK_AFTER_SETUP_START, nullptr);
  ClearSetupStateVariable();
  TakeSessionSnapshot();
  InitBoardData();
  InitKivPage();
  BuildAdvancedMode();
  UINT8 favouritesCleared = 0;
  (VOID)ReadSmallVariable(u"CheckFavDelAll", &FRONT_END_VARIABLE_GUID, &favouritesCleared, 1);  // missing counts as 0
  if (favouritesCleared == 0) SeedDefaultFavourites();
  LoadFavourites();
  return TRUE;
}

}  // namespace

VOID StartFrontEndSession() {
  UINT8 control[SI_BOARD_ITEM_CONTROL_SIZE] = {};
  // A shorter variable has no byte 9: the flag keeps its value.
  if (ReadSmallVariable(u"SIBoardItemControl", &SI_BOARD_ITEM_CONTROL_GUID, control, sizeof(control)) > SI_BOARD_ITEM_HIDE_OFFSET)
    Session.BoardItemHideFlag = control[SI_BOARD_ITEM_HIDE_OFFSET];
  ShowPage(&BlankPage, nullptr);
  SettingWritten = 0;
  if (!Session.SessionPrepared && !PrepareSession()) return;
  Session.SessionPrepared = 1;
  ShowFirstAdvancedPage();
  if (SetupOpensOnKiv()) EnterKivMode(0);
}

BOOLEAN SetupOpensOnKiv() {
  // A "Setup" too short for the byte does not ask for it.
  UINT8 value = 0;
  return CachedSetupByte(BOARD_SETUP_KIV_OFFSET, &value) && value != 0;
}

VOID EndFrontEndSession() {
  if (HostedDisplayShown()) ToggleHostedDisplay();
  if (MemCompare(Session.SavedLanguage, PlatformLangCache, SAVED_LANGUAGE_SIZE) == 0) return;
  CopyBytes(PlatformLangCache, Session.SavedLanguage, SAVED_LANGUAGE_SIZE);
  RefreshStaticPages();
}

VOID ReleaseFrontEnd() {
  if (!DesktopBuilt && Wrapper == nullptr) return;  // no stay built anything
  CInputManager *input = GetInputManager();
  // The focus lists hold raw pointers to the pages' widgets: they go first,
  // without telling a widget that is about to go that it lost the focus.
  input->QuitMainLoop = 1;
  input->ClearFocusLists();
  input->ForgetPointerHover();
  if (input->PointerDevice == Wrapper) input->PointerDevice = nullptr;
  delete Wrapper;
  Wrapper = nullptr;
  for (const PAGE_DESCRIPTOR &page : FrontEndPages)
    if (page.Free != nullptr) page.Free();
  if (BlankPage.Item != NO_NODE_ITEM) {
    HeapFree(BlankPage.Item);
    BlankPage.Item = NO_NODE_ITEM;
  }
  FreePropertyList(BlankPage.Properties);
  BlankPage.Properties = nullptr;
  BlankPage.Widget = nullptr;
  ResetPageDisplay();
  Session.ReturnPage = nullptr;
  Session.ReturnItem = nullptr;
  FreePointerDispatcher();
  ForgetHostedWindow();
  FreeDesktop();
  FreeImageCache();
  FreeScreen();
  FreeScreenBuffer();
  FreeAnimationManager();
  FreeTimerManager();
  FreeDeferredCallList();
  FreeInputManager();
  GfxTextShutdown();
  GfxReleaseHandleLists();
  DesktopBuilt = FALSE;
  if (Session.SessionStartCache != nullptr) FreeCache(&Session.SessionStartCache, Session.SessionStartCacheCount);
  Session.SessionStartCacheCount = 0;
  Session.SessionPrepared = 0;
  ZeroBytes(Session.SavedLanguage, sizeof(Session.SavedLanguage));
  FrontEndGop = nullptr;
  FrontEndPointer = nullptr;
  ScreenWidth = ScreenHeight = 0;
  ScreenScaleFactors[0] = ScreenScaleFactors[1] = 1.0f;
}
