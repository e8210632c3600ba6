#include "post/boot/boot_launch.h"

#include "engine/named_event.h"

#include "engine/browser/driver_health.h"
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/hooks.h"
#include "engine/screen.h"
#include "engine/strings/engine_strings.h"
#include "post/services/post_keys.h"
#include "post/screen/boot_graphics.h"
#include "post/boot/boot_option_list.h"
#include "post/boot/drive_names.h"
#include "post/boot_path_nodes.h"
#include "post/services/hdd_security.h"
#include "post/boot/legacy_boot.h"
#include "post/services/post_manager.h"
#include "post/screen/post_screen.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/device_path_util.h"
#include "support/pool.h"
#include "support/report_status.h"
#include "uefi/protocols/block_io.h"
#include "uefi/protocols/console_control.h"
#include "uefi/protocols/disk_io.h"
#include "uefi/protocols/firmware_volume2.h"
#include "uefi/protocols/legacy_bios.h"
#include "uefi/protocols/loaded_image.h"
#include "uefi/protocols/simple_file_system.h"
#include "uefi/protocols/simple_text_out.h"
#include "uefi/protocols/usb_io.h"
#include "uefi/runtime_services.h"

EFI_EVENT ShellNotifyEvent = nullptr;
EFI_EVENT ShellInterfaceNotifyEvent = nullptr;

namespace {

using boot_paths::IsEndNode;
using boot_paths::NextNode;

constexpr UINT32 kBootCurrentAttributes = EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

// The platform's hand-over interface: member 0 runs the boot.
struct BootFlowHandOver {
  EFI_STATUS(EFIAPI *Launch)();
};

VOID *ShellRegistration = nullptr;
VOID *ShellInterfaceRegistration = nullptr;

VOID EFIAPI EmptyNotify(EFI_EVENT Event, VOID *Context) {}

EFI_DEVICE_PATH_PROTOCOL *DevicePathOf(EFI_HANDLE handle) {
  EFI_DEVICE_PATH_PROTOCOL *path = nullptr;
  if (EFI_ERROR(gEngineBS->HandleProtocol(handle, &EFI_DEVICE_PATH_PROTOCOL_GUID, reinterpret_cast<VOID **>(&path)))) return nullptr;
  return path;
}

EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *ConOut() { return gEngineST == nullptr ? nullptr : gEngineST->ConOut; }

// BootCurrent is for the launched image and the platform: the launch goes on without it.
VOID SetBootCurrent(UINT16 number) {
  TraceFailure("BootCurrent", gEngineRT->SetVariable(u"BootCurrent", &EFI_GLOBAL_VARIABLE, kBootCurrentAttributes, sizeof(number), &number));
}
VOID DeleteBootCurrent() {
  TraceFailure("deleting BootCurrent", gEngineRT->SetVariable(u"BootCurrent", &EFI_GLOBAL_VARIABLE, kBootCurrentAttributes, 0, nullptr));
}

// The graphics mode the logo was drawn in, when the screen has moved away from it.
VOID RestoreLogoGraphicsMode() {
  if (LogoScreenWidth == 0 || LogoScreenHeight == 0) return;
  UINT64 width = 0, height = 0;
  GetScreenResolution(&width, &height);
  if (width == LogoScreenWidth && height == LogoScreenHeight) return;
  UINT64 wantedWidth = LogoScreenWidth, wantedHeight = LogoScreenHeight;
  TraceFailure("the logo's mode", SetClosestGopMode(&wantedWidth, &wantedHeight));
}

// LoadImage with the boot policy; an image refused by security is unloaded
// again, since nothing may start it.
EFI_STATUS LoadBootImage(EFI_DEVICE_PATH_PROTOCOL *path, EFI_HANDLE *image) {
  *image = nullptr;
  EFI_STATUS status = gEngineBS->LoadImage(TRUE, gEngineImageHandle, path, nullptr, 0, image);
  if (EFI_ERROR(status) && *image != nullptr) {
    TraceFailure("UnloadImage", gEngineBS->UnloadImage(*image));
    *image = nullptr;
  }
  return status;
}

// The removable-media boot file on the handle's device, loaded. A Block I/O
// of the handle reads its first block first, as a media check.
EFI_STATUS LoadRemovableBootFile(EFI_HANDLE handle, EFI_HANDLE *image) {
  EFI_DEVICE_PATH_PROTOCOL *path = AppendFileNode(DevicePathOf(handle), REMOVABLE_BOOT_FILE);
  if (path == nullptr) return EFI_NOT_FOUND;
  EFI_BLOCK_IO_PROTOCOL *blockIo = nullptr;
  if (!EFI_ERROR(gEngineBS->HandleProtocol(handle, &EFI_BLOCK_IO_PROTOCOL_GUID, reinterpret_cast<VOID **>(&blockIo))) && blockIo != nullptr &&
      blockIo->Media != nullptr && blockIo->Media->BlockSize != 0) {
    VOID *scratch = AllocPool(blockIo->Media->BlockSize);
    if (scratch != nullptr) {
      // The read only wakes the medium; the load below tells whether it holds the file.
      (VOID)blockIo->ReadBlocks(blockIo, blockIo->Media->MediaId, 0, blockIo->Media->BlockSize, scratch);
      FreeAndClear(&scratch);
    }
  }
  EFI_STATUS status = LoadBootImage(path, image);
  FreeAndClear(&path);
  if (EFI_ERROR(status)) ShowBootSecurityMessage(status);
  return status;
}

// The removable-media fallback of a path that did not load.
EFI_STATUS LoadFallback(EFI_DEVICE_PATH_PROTOCOL *path, EFI_HANDLE *image) {
  EFI_HANDLE handle = FindUsbBootHandle(path);
  if (handle == nullptr) {
    EFI_DEVICE_PATH_PROTOCOL *remaining = path;
    EFI_HANDLE device = nullptr;
    if (EFI_ERROR(gEngineBS->LocateDevicePath(&EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &remaining, &device)) || remaining == nullptr ||
        !IsEndNode(remaining))
      return EFI_NOT_FOUND;
    handle = device;
  }
  return LoadRemovableBootFile(handle, image);
}

// The UEFI part of a launch (steps at TPL_APPLICATION).
EFI_STATUS LaunchUefiPath(EFI_DEVICE_PATH_PROTOCOL *devicePath, VOID *loadOptions, UINT32 loadOptionsSize, UINT8 reportErrors) {
  EFI_TPL previous = gEngineBS->RaiseTPL(TPL_HIGH_LEVEL);
  gEngineBS->RestoreTPL(TPL_APPLICATION);

  EFI_STATUS status = EFI_SUCCESS;
  EFI_HANDLE image = nullptr;
  EFI_DEVICE_PATH_PROTOCOL *expanded = nullptr;
  EFI_DEVICE_PATH_PROTOCOL *path = devicePath;
  BOOLEAN loaded = FALSE;
  if (path->Type == MEDIA_DEVICE_PATH && path->SubType == MEDIA_HARDDRIVE_DP) {
    expanded = ExpandHardDrivePath(path);
    if (expanded == nullptr) status = EFI_NOT_FOUND;
    path = expanded;
  }
  if (path != nullptr) {
    status = LoadBootImage(path, &image);
    if (EFI_ERROR(status)) {
      ShowBootSecurityMessage(status);
      if (!EFI_ERROR(RepairBootDevice(path))) {
        status = LoadBootImage(path, &image);
        if (EFI_ERROR(status)) ShowBootSecurityMessage(status);
      }
    }
    if (EFI_ERROR(status)) status = LoadFallback(path, &image);
    // The report is itself the notice of the failure, whose status the caller gets.
    if (EFI_ERROR(status) && reportErrors) (VOID)ReportStatusCodeSimple(EFI_ERROR_CODE | EFI_ERROR_MAJOR, BOOT_LOAD_ERROR_CODE);
    loaded = !EFI_ERROR(status);
  }
  FreeAndClear(&expanded);

  if (loaded) {
    if (ConOut() != nullptr) (VOID)ConOut()->EnableCursor(ConOut(), FALSE);  // cosmetic: a console may have no cursor control
    EFI_LOADED_IMAGE_PROTOCOL *loadedImage = nullptr;
    if (!EFI_ERROR(gEngineBS->HandleProtocol(image, &EFI_LOADED_IMAGE_PROTOCOL_GUID, reinterpret_cast<VOID **>(&loadedImage))) &&
        loadedImage != nullptr) {
      loadedImage->LoadOptions = loadOptions;
      loadedImage->LoadOptionsSize = loadOptionsSize;
    }
    RunBeforeEfiBootHook();
    RestoreLogoGraphicsMode();
    TraceFailure("the before-start event", SignalNamedEvent(&BEFORE_IMAGE_START_EVENT_GUID));
    RegisterShellNotifications();
    status = gEngineBS->StartImage(image, nullptr, nullptr);

    CloseShellNotifications();
    RunAfterEfiBootHook();
    TraceFailure("the after-launch event", SignalNamedEvent(&AFTER_LAUNCH_EVENT_GUID));
    ClearGopScreen();
    if (EFI_ERROR(status)) {
      // As above: the report is the notice of the failure.
      if (reportErrors) (VOID)ReportStatusCodeSimple(EFI_ERROR_CODE | EFI_ERROR_MAJOR, BOOT_START_ERROR_CODE);
      ClearScreenBuffer();
      if (ConOut() != nullptr) {
        // The cursor and colour are cosmetic; the screen is redrawn from the buffer.
        (VOID)ConOut()->EnableCursor(ConOut(), FALSE);
        (VOID)ConOut()->SetAttribute(ConOut(), 0x0F);
        TraceFailure("clearing the screen after a failed start", ConOut()->ClearScreen(ConOut()));
      }
      MarkScreenRowsDirty(0, SCREEN_MAX_ROWS - 1);
    } else {
      ClearBgrtDisplayed();
    }
  }
  if (previous > TPL_APPLICATION) gEngineBS->RaiseTPL(previous);
  return status;
}

// The security message box without the post-status change (the BBS path).
VOID ShowSecurityBox() {
  CHAR16 *title = GetHiiString(ENGINE_STRING_HANDLE, STR_SECURE_BOOT_VIOLATION, nullptr);
  CHAR16 *text = GetHiiString(ENGINE_STRING_HANDLE, STR_SECURE_BOOT_VIOLATION_TEXT, nullptr);
  ClearScreen();
  UINT16 button = STR_OK;
  UINT8 result = 0;
  // The box only tells the user; its one button's answer means nothing here.
  if (PostManagerProtocol.ShowPostMessageBoxEx != nullptr)
    (VOID)PostManagerProtocol.ShowPostMessageBoxEx(title, text, nullptr, 5, 4, &button, 1, nullptr, 0, &result, nullptr);
  FreeAndClear(&title);
  FreeAndClear(&text);
}

EFI_STATUS LaunchLegacyPath(EFI_DEVICE_PATH_PROTOCOL *path) {
  EFI_CONSOLE_CONTROL_PROTOCOL *console = ConsoleControl;
  if (console != nullptr) {
    EFI_CONSOLE_CONTROL_SCREEN_MODE mode = EfiConsoleControlScreenText;
    if (!EFI_ERROR(console->GetMode(console, &mode, nullptr, nullptr)) && mode == EfiConsoleControlScreenGraphics) {
      TraceFailure("the text console mode", console->SetMode(console, EfiConsoleControlScreenText));
      ClearBgrtDisplayed();
    }
  }
  RunBeforeLegacyBootHook();
  RemoveBgrt();
  EFI_STATUS status = LocateLegacyBios();
  if (!EFI_ERROR(status)) status = LegacyBios->LegacyBoot(LegacyBios, path, 0, nullptr);
  if (status == EFI_SECURITY_VIOLATION) ShowSecurityBox();
  RunAfterLegacyBootHook();
  return status;
}

EFI_STATUS LaunchHandOver(EFI_DEVICE_PATH_PROTOCOL *path) {
  if (IsBbsDevicePath(path)) {
    RunBeforeLegacyBootHook();
    RemoveBgrt();
  } else {
    RunBeforeEfiBootHook();
    CloseShellNotifications();
    RestoreLogoGraphicsMode();
    TraceFailure("the before-start event", SignalNamedEvent(&BEFORE_IMAGE_START_EVENT_GUID));
    RegisterShellNotifications();
  }
  BootFlowHandOver *handOver = nullptr;
  if (EFI_ERROR(gEngineBS->LocateProtocol(&BOOT_FLOW_HANDOFF_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&handOver))) ||
      handOver == nullptr || handOver->Launch == nullptr)
    return EFI_UNSUPPORTED;
  return handOver->Launch();
}

// The handle carrying the boot-menu marker while a menu launch runs.
EFI_HANDLE InstallMenuMarker() {
  EFI_HANDLE handle = nullptr;
  if (EFI_ERROR(gEngineBS->InstallProtocolInterface(&handle, &BOOT_MENU_LAUNCH_GUID, EFI_NATIVE_INTERFACE, nullptr))) return nullptr;
  return handle;
}

}  // namespace

EFI_DEVICE_PATH_PROTOCOL *AppendFileNode(const EFI_DEVICE_PATH_PROTOCOL *Base, const CHAR16 *Name) {
  if (Name == nullptr) return nullptr;
  UINTN bytes = sizeof(EFI_DEVICE_PATH_PROTOCOL) + (StrLength(Name) + 1) * sizeof(CHAR16);
  if (bytes > 0xFFFF) return nullptr;
  auto *node = static_cast<UINT8 *>(AllocPool(bytes));
  if (node == nullptr) return nullptr;
  node[0] = MEDIA_DEVICE_PATH;
  node[1] = MEDIA_FILEPATH_DP;
  node[2] = static_cast<UINT8>(bytes);
  node[3] = static_cast<UINT8>(bytes >> 8);
  CopyBytes(node + sizeof(EFI_DEVICE_PATH_PROTOCOL), Name, bytes - sizeof(EFI_DEVICE_PATH_PROTOCOL));
  EFI_DEVICE_PATH_PROTOCOL *path = AppendPathNode(Base, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(node));
  FreeAndClear(&node);
  return path;
}

EFI_STATUS LaunchBootOption(EFI_DEVICE_PATH_PROTOCOL *DevicePath, VOID *LoadOptions, UINT32 LoadOptionsSize, UINT8 ReportErrors) {
  if (DevicePath == nullptr || DevicePathSize(DevicePath) == 0) return EFI_INVALID_PARAMETER;
  UINT64 previousStatus = PostStatus;
  PostStatus = POST_STATUS_BOOTING;
  EFI_EVENT readyToBoot = nullptr;
  EFI_STATUS status =
      gEngineBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, EmptyNotify, nullptr, &EFI_EVENT_GROUP_READY_TO_BOOT, &readyToBoot);
  if (EFI_ERROR(status)) return status;
  TraceFailure("SignalEvent", gEngineBS->SignalEvent(readyToBoot));
  TraceFailure("CloseEvent", gEngineBS->CloseEvent(readyToBoot));
  (VOID)ReportStatusCodeSimple(EFI_PROGRESS_CODE, BOOT_READY_TO_BOOT_CODE);  // a progress notice: nobody answers it
  CheckHddSecuritySkip();

  if (BootFlowCopy == BOOT_FLOW_HAND_OVER) {
    status = LaunchHandOver(DevicePath);
    TraceFailure("the after-launch event", SignalNamedEvent(&AFTER_LAUNCH_EVENT_GUID));
    return status;
  }
  ScreenColumns = SCREEN_MAX_COLUMNS;
  ScreenRows = SCREEN_MAX_ROWS;
  if (IsBbsDevicePath(DevicePath)) {
    status = LaunchLegacyPath(DevicePath);
    PostStatus = previousStatus;
    TraceFailure("the after-launch event", SignalNamedEvent(&AFTER_LAUNCH_EVENT_GUID));
    return status;
  }
  status = LaunchUefiPath(DevicePath, LoadOptions, LoadOptionsSize, ReportErrors);
  PostStatus = previousStatus;
  return status;
}

EFI_STATUS BootOptionByNumber(UINT16 OptionNumber, UINT16 *BootOrderEntry, UINTN Unused) {
  BOOT_OPTION *option = FindBootOption(OptionNumber);
  if (option == nullptr) return EFI_NOT_FOUND;
  SetBootCurrent(OptionNumber);
  // Without a legacy BIOS there is no BBS table to order; the launch goes on either way.
  if (BootFlowCopy != BOOT_FLOW_HAND_OVER) (VOID)SetBootBbsPriorities(option, BootOrderEntry);
  EFI_STATUS status = LaunchBootOption(option->DevicePath, option->OptionalData, static_cast<UINT32>(option->OptionalDataSize), TRUE);
  DeleteBootCurrent();
  return status;
}

EFI_STATUS BootByMenuIndex(UINT16 Index, UINT8 Unused) {
  RunBeforeMenuBootHook();
  if (BootOptionList == nullptr || BootOptionCount == 0) return EFI_NOT_FOUND;
  BOOT_OPTION *option = nullptr;
  UINTN member = 0;
  if (FindBootMenuItem(Index, FALSE, &option, &member) != BOOT_MENU_ITEM_FOUND) return EFI_OUT_OF_RESOURCES;
  if (IsBbsDevicePath(option->DevicePath) && EFI_ERROR(BootLegacyDeviceFirst(option, member, 0))) return EFI_UNSUPPORTED;
  SetBootCurrent(option->OptionNumber);
  EFI_HANDLE marker = InstallMenuMarker();
  EFI_STATUS status = LaunchBootOption(option->DevicePath, option->OptionalData, static_cast<UINT32>(option->OptionalDataSize), TRUE);
  if (marker != nullptr)
    TraceFailure("removing the boot-menu marker", gEngineBS->UninstallProtocolInterface(marker, &BOOT_MENU_LAUNCH_GUID, nullptr));
  DeleteBootCurrent();
  return status;
}

EFI_STATUS BootFvFile(const EFI_GUID *FileGuid) {
  if (FileGuid == nullptr) return EFI_INVALID_PARAMETER;
  MEDIA_FW_VOL_FILEPATH_DEVICE_PATH node{};
  node.Header = {MEDIA_DEVICE_PATH, MEDIA_PIWG_FW_FILE_DP, {sizeof(node), 0}};
  node.FvFileName = *FileGuid;
  EFI_STATUS status = EFI_UNSUPPORTED;
  UINTN position = 0;
  for (;;) {
    UINTN count = 0;
    EFI_HANDLE *handles = nullptr;
    if (EFI_ERROR(gEngineBS->LocateHandleBuffer(ByProtocol, &EFI_FIRMWARE_VOLUME2_PROTOCOL_GUID, nullptr, &count, &handles))) break;
    EFI_DEVICE_PATH_PROTOCOL *path = nullptr;
    while (position < count && path == nullptr) {
      EFI_DEVICE_PATH_PROTOCOL *volume = DevicePathOf(handles[position++]);
      if (volume != nullptr) path = AppendPathNode(volume, &node.Header);
    }
    FreeAndClear(&handles);
    if (path == nullptr) break;
    status = LaunchBootOption(path, nullptr, 0, FALSE);
    FreeAndClear(&path);
    if (!EFI_ERROR(status)) break;
  }
  // No volume held the file: nothing was launched.
  return status == EFI_NOT_FOUND ? EFI_UNSUPPORTED : status;
}

EFI_DEVICE_PATH_PROTOCOL *NextFileSystemPath(INTN *Index, const CHAR16 *FilePath) {
  if (Index == nullptr || *Index < 0) return nullptr;
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  EFI_DEVICE_PATH_PROTOCOL *path = nullptr;
  if (!EFI_ERROR(gEngineBS->LocateHandleBuffer(ByProtocol, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, nullptr, &count, &handles))) {
    for (UINTN i = static_cast<UINTN>(*Index); i < count; ++i) {
      EFI_DEVICE_PATH_PROTOCOL *base = DevicePathOf(handles[i]);
      if (base == nullptr) continue;
      path = AppendFileNode(base, FilePath);
      *Index = static_cast<INTN>(i + 1);
      break;
    }
    FreeAndClear(&handles);
  }
  if (path == nullptr) *Index = -1;
  return path;
}

EFI_STATUS BootFilePath(const CHAR16 *FilePath) {
  EFI_STATUS status = EFI_UNSUPPORTED;
  INTN index = 0;
  while (index >= 0) {
    EFI_DEVICE_PATH_PROTOCOL *path = NextFileSystemPath(&index, FilePath);
    if (path == nullptr) break;
    status = LaunchBootOption(path, nullptr, 0, FALSE);
    FreeAndClear(&path);
    if (!EFI_ERROR(status)) break;
  }
  // No file system held the file: nothing was launched.
  return status == EFI_NOT_FOUND ? EFI_UNSUPPORTED : status;
}

VOID ShowBootSecurityMessage(EFI_STATUS Status) {
  if (Status != EFI_SECURITY_VIOLATION && Status != EFI_ACCESS_DENIED) return;
  UINT64 previous = PostStatus;
  PostStatus = POST_STATUS_FRONT_END;
  TraceFailure("the text mode", SelectTextMode());
  ShowSecurityBox();
  ClearBgrtDisplayed();
  PostStatus = previous;
}


namespace {

BOOLEAN UsbDeviceMatches(EFI_USB_IO_PROTOCOL *usb, const EFI_DEVICE_PATH_PROTOCOL *node) {
  EFI_USB_DEVICE_DESCRIPTOR device;
  if (EFI_ERROR(usb->UsbGetDeviceDescriptor(usb, &device))) return FALSE;
  const auto *bytes = reinterpret_cast<const UINT8 *>(node);
  UINTN length = DevicePathNodeLength(node);
  auto u16 = [bytes](UINTN at) { return static_cast<UINT16>(bytes[at] | (bytes[at + 1] << 8)); };
  if (node->SubType == MSG_USB_CLASS_DP) {
    if (length < sizeof(USB_CLASS_DEVICE_PATH)) return FALSE;
    UINT16 vendor = u16(4), product = u16(6);
    UINT8 cls = bytes[8], subclass = bytes[9], protocol = bytes[10];
    return (vendor == 0xFFFF || vendor == device.IdVendor) && (product == 0xFFFF || product == device.IdProduct) &&
           (cls == 0xFF || cls == device.DeviceClass) && (subclass == 0xFF || subclass == device.DeviceSubClass) &&
           (protocol == 0xFF || protocol == device.DeviceProtocol);
  }
  if (length < sizeof(USB_WWID_DEVICE_PATH)) return FALSE;
  if (u16(6) != device.IdVendor || u16(8) != device.IdProduct) return FALSE;
  // The node's serial: the characters after the fixed part, up to a null.
  UINTN serialChars = (length - sizeof(USB_WWID_DEVICE_PATH)) / sizeof(CHAR16);
  UINTN nodeSerialLength = 0;
  while (nodeSerialLength < serialChars && u16(sizeof(USB_WWID_DEVICE_PATH) + nodeSerialLength * 2) != 0) ++nodeSerialLength;
  CHAR16 *serial = nullptr;
  if (device.StrSerialNumber != 0) {
    UINT16 *languages = nullptr;
    UINT16 tableSize = 0;
    if (!EFI_ERROR(usb->UsbGetSupportedLanguages(usb, &languages, &tableSize)) && languages != nullptr && tableSize >= sizeof(UINT16))
      if (EFI_ERROR(usb->UsbGetStringDescriptor(usb, languages[0], device.StrSerialNumber, &serial))) serial = nullptr;
  }
  BOOLEAN match;
  if (nodeSerialLength == 0) {
    match = serial == nullptr;
  } else {
    match = serial != nullptr && StrLength(serial) == nodeSerialLength;
    for (UINTN i = 0; match && i < nodeSerialLength; ++i) match = serial[i] == u16(sizeof(USB_WWID_DEVICE_PATH) + i * 2);
  }
  FreeAndClear(&serial);
  return match;
}

// The first controller that opened the device's Disk I/O, has a file system
// and loads the removable-media boot file; the probe image is unloaded again.
EFI_HANDLE UsbBootController(EFI_HANDLE device) {
  EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *entries = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gEngineBS->OpenProtocolInformation(device, &EFI_DISK_IO_PROTOCOL_GUID, &entries, &count))) return nullptr;
  EFI_HANDLE result = nullptr;
  for (UINTN i = 0; i < count && result == nullptr; ++i) {
    EFI_HANDLE controller = entries[i].ControllerHandle;
    VOID *fileSystem = nullptr;
    if (controller == nullptr || EFI_ERROR(gEngineBS->HandleProtocol(controller, &EFI_SIMPLE_FILE_SYSTEM_PROTOCOL_GUID, &fileSystem)))
      continue;
    EFI_DEVICE_PATH_PROTOCOL *path = AppendFileNode(DevicePathOf(controller), REMOVABLE_BOOT_FILE);
    if (path == nullptr) continue;
    EFI_HANDLE probe = nullptr;
    if (!EFI_ERROR(LoadBootImage(path, &probe))) {
      TraceFailure("UnloadImage", gEngineBS->UnloadImage(probe));
      result = controller;
    }
    FreeAndClear(&path);
  }
  FreeAndClear(&entries);
  return result;
}

}  // namespace

EFI_HANDLE FindUsbBootHandle(const EFI_DEVICE_PATH_PROTOCOL *DevicePath) {
  if (DevicePath == nullptr || DevicePath->Type != MESSAGING_DEVICE_PATH ||
      (DevicePath->SubType != MSG_USB_CLASS_DP && DevicePath->SubType != MSG_USB_WWID_DP))
    return nullptr;
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  if (EFI_ERROR(gEngineBS->LocateHandleBuffer(ByProtocol, &EFI_USB_IO_PROTOCOL_GUID, nullptr, &count, &handles))) return nullptr;
  EFI_HANDLE result = nullptr;
  for (UINTN i = 0; i < count && result == nullptr; ++i) {
    EFI_USB_IO_PROTOCOL *usb = nullptr;
    if (EFI_ERROR(gEngineBS->HandleProtocol(handles[i], &EFI_USB_IO_PROTOCOL_GUID, reinterpret_cast<VOID **>(&usb))) || usb == nullptr) continue;
    if (UsbDeviceMatches(usb, DevicePath)) result = UsbBootController(handles[i]);
  }
  FreeAndClear(&handles);
  return result;
}

VOID RegisterShellNotifications() {
  if (!EFI_ERROR(gEngineBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnShellStarted, nullptr, &ShellNotifyEvent)))
    TraceFailure("RegisterProtocolNotify", gEngineBS->RegisterProtocolNotify(&SHELL_PROTOCOL_GUID, ShellNotifyEvent, &ShellRegistration));
  if (!EFI_ERROR(gEngineBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnShellStarted, nullptr, &ShellInterfaceNotifyEvent)))
    TraceFailure("RegisterProtocolNotify",
                 gEngineBS->RegisterProtocolNotify(&SHELL_INTERFACE_PROTOCOL_GUID, ShellInterfaceNotifyEvent, &ShellInterfaceRegistration));
}

VOID CloseShellNotifications() {
  if (ShellNotifyEvent != nullptr) TraceFailure("CloseEvent", gEngineBS->CloseEvent(ShellNotifyEvent));
  if (ShellInterfaceNotifyEvent != nullptr && ShellInterfaceNotifyEvent != ShellNotifyEvent)
    TraceFailure("CloseEvent", gEngineBS->CloseEvent(ShellInterfaceNotifyEvent));
  ShellNotifyEvent = ShellInterfaceNotifyEvent = nullptr;
}

VOID EFIAPI OnShellStarted(EFI_EVENT Event, VOID *Context) {
  ClearBgrtDisplayed();
  ClearGopScreen();
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = ConOut();
  if (out != nullptr) TraceFailure("clearing the screen for the shell", out->ClearScreen(out));
  TraceFailure("CloseEvent", gEngineBS->CloseEvent(Event));
  if (out != nullptr) (VOID)out->EnableCursor(out, TRUE);  // cosmetic: a console may have no cursor control
  EFI_EVENT other = Event == ShellNotifyEvent ? ShellInterfaceNotifyEvent : ShellNotifyEvent;
  if (other != nullptr && other != Event) TraceFailure("CloseEvent", gEngineBS->CloseEvent(other));
  ShellNotifyEvent = ShellInterfaceNotifyEvent = nullptr;
  // Mode 3 is only a wish for the shell: a console without it keeps its mode.
  if (out != nullptr) (VOID)out->SetMode(out, 3);
}
