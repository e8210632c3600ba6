// The hand-over application: it plays the platform's part on a firmware that
// does not know the driver. Booted from the EFI system partition, it loads and
// starts the driver image from the same partition, finds the post manager the
// driver installs and calls its boot flow, as the board's boot-device
// selection does. Every step is reported on the console as one line starting
// with "HANDOVER: ", which a serial console carries to the test harness.
//
// Before the hand-over the boot options are arranged so that the boot flow
// cannot come back into this application: options that would boot it again
// are taken out of BootOrder, and when a test target image is on the
// partition, an option for it goes first. A second start within one power-on
// (seen through a volatile variable) powers the machine off at once.
#include <stdarg.h>

#include "firmware/handover/board_forms.h"
#include "firmware/handover/board_pointer.h"
#include "firmware/handover/console_keys.h"
#include "firmware/handover/debug_console.h"
#include "firmware/handover/driver_volume.h"
#include "firmware/runtime/runtime.h"
#include "support/debug_trace.h"
#include "support/device_path_util.h"
#include "support/format.h"
#include "support/pool.h"
#include "support/tables.h"
#include "support/variable.h"
#include "uefi/protocols/form_browser2.h"
#include "uefi/protocols/hii_database.h"
#include "uefi/protocols/loaded_image.h"
#include "uefi/protocols/simple_text_out.h"
#include "uefi/hii.h"
#include "uefi/system_table.h"

namespace {

constexpr const CHAR16 *kDriverPath = u"\\EFI\\BOARD\\SETUPDRV.EFI";
constexpr const CHAR16 *kSetupDataPath = u"\\EFI\\BOARD\\SETUPDRV.SEC";
// A logo file on the partition gives the board a quiet-boot logo, with quiet
// boot on.
constexpr const CHAR16 *kLogoPath = u"\\EFI\\BOARD\\LOGO.JPG";
// The board's form sets (their package lists) and default variables, which
// the hand-over publishes and writes as the board's firmware does.
constexpr const CHAR16 *kFormsPath = u"\\EFI\\BOARD\\SETUPDRV.HPK";
constexpr const CHAR16 *kDefaultsPath = u"\\EFI\\BOARD\\SETUPDRV.VAR";
// The board's engine record and the offset of its quiet-boot byte.
constexpr EFI_GUID kEngineRecordVendor = {0xc811fa38, 0x42c8, 0x4579, {0xa9, 0xbb, 0x60, 0xe9, 0x4e, 0xdd, 0xfb, 0x34}};
constexpr UINTN kEngineRecordSize = 81;
constexpr UINTN kQuietBootOffset = 80;
// With this file on the partition the hand-over does not run the boot flow:
// it calls SendForm, as a driver that shows its own forms does, with the
// first two handles of the firmware's form sets and a null handle.
constexpr const CHAR16 *kSendFormPath = u"\\EFI\\BOARD\\SENDFORM.TXT";
// With this file on the partition the hand-over installs the board pointer
// over the firmware's mouse, as the board's platform does, and setup opens
// the graphical front end (for a file that says "session", until the user
// leaves it).
constexpr const CHAR16 *kPointerPath = u"\\EFI\\BOARD\\POINTER.TXT";
constexpr const CHAR16 *kTargetPath = u"\\EFI\\TEST\\TARGET.EFI";
constexpr const CHAR16 *kTargetDescription = u"Test target";

// The vendor of the application's own volatile marker variable.
constexpr EFI_GUID kHandoverVendor = {0x5c3b6a1e, 0x2f0d, 0x4d8e, {0x9a, 0x41, 0x7e, 0x20, 0xc4, 0x13, 0x88, 0x5b}};
constexpr const CHAR16 *kStartedVariable = u"HandoverStarted";

constexpr EFI_GUID kPostManagerGuid = {0x8a91b1e1, 0x56c7, 0x4adc, {0xab, 0xeb, 0x1c, 0x2c, 0xa1, 0x72, 0x9e, 0xff}};

// The notification the boot flow gives when a stay in setup (or in the boot
// menu) is over.
constexpr EFI_GUID kSetupReturnedGuid = {0x03ccb061, 0xcdad, 0x4c45, {0x96, 0x09, 0xec, 0xdb, 0xcf, 0xd9, 0xe2, 0x39}};

// The part of the post manager this application calls: slot 0.
struct PostManagerSlots {
  EFI_STATUS(EFIAPI *RunBootFlow)();
};

constexpr UINT32 LOAD_OPTION_ACTIVE = 0x00000001;
constexpr UINT32 kNvBsRt = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

void Say(const CHAR16 *Format, ...) {
  va_list args;
  va_start(args, Format);
  CHAR16 line[256];
  FormatTextV(line, sizeof line / sizeof line[0], Format, args);
  va_end(args);
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = ReportConsole();
  if (out == nullptr) return;
  // Nothing to do when the console refuses a line: there is no other.
  (VOID)out->OutputString(out, u"HANDOVER: ");
  (VOID)out->OutputString(out, line);
  (VOID)out->OutputString(out, u"\r\n");
}

void SayLine(const CHAR16 *Line) { Say(u"%s", Line); }

[[noreturn]] void PowerOff(EFI_STATUS Status);
void PowerOffAfterSetup() { PowerOff(EFI_SUCCESS); }

[[noreturn]] void PowerOff(EFI_STATUS Status) {
  Say(u"powering off (%r)", Status);
  gSupportRT->ResetSystem(EfiResetShutdown, Status, 0, nullptr);
  for (;;) __asm__ volatile("cli\n\thlt");
}

UINTN TextLength(const CHAR16 *Text) {
  UINTN n = 0;
  while (Text[n] != 0) ++n;
  return n;
}

// A new pool path: the device's path followed by one file-path node.
EFI_DEVICE_PATH_PROTOCOL *FilePathOnDevice(const EFI_DEVICE_PATH_PROTOCOL *Device, const CHAR16 *File) {
  const UINTN nodeSize = sizeof(EFI_DEVICE_PATH_PROTOCOL) + (TextLength(File) + 1) * sizeof(CHAR16);
  UINT8 *node = static_cast<UINT8 *>(AllocZeroPool(nodeSize));
  if (node == nullptr) return nullptr;
  node[0] = MEDIA_DEVICE_PATH;
  node[1] = MEDIA_FILEPATH_DP;
  node[2] = static_cast<UINT8>(nodeSize & 0xFF);
  node[3] = static_cast<UINT8>(nodeSize >> 8);
  __builtin_memcpy(node + sizeof(EFI_DEVICE_PATH_PROTOCOL), File, (TextLength(File) + 1) * sizeof(CHAR16));
  EFI_DEVICE_PATH_PROTOCOL *path = AppendPathNode(Device, reinterpret_cast<EFI_DEVICE_PATH_PROTOCOL *>(node));
  FreeAndClear(&node);
  return path;
}

bool IsEnd(const EFI_DEVICE_PATH_PROTOCOL *Node) { return Node->Type == END_DEVICE_PATH_TYPE; }

const EFI_DEVICE_PATH_PROTOCOL *NextNode(const EFI_DEVICE_PATH_PROTOCOL *Node) {
  return reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(reinterpret_cast<const UINT8 *>(Node) + DevicePathNodeLength(Node));
}

bool SameNode(const EFI_DEVICE_PATH_PROTOCOL *A, const EFI_DEVICE_PATH_PROTOCOL *B) {
  const UINT16 length = DevicePathNodeLength(A);
  return length == DevicePathNodeLength(B) && MemCompare(A, B, length) == 0;
}

// Whether an option's path boots this application: the path is the
// application's own full path, or it names this application's device (or a
// device above it, such as the whole disk of its partition) without a file,
// which the firmware expands to the removable-media path this application
// was booted from.
bool LeadsBackHere(const EFI_DEVICE_PATH_PROTOCOL *Option, const EFI_DEVICE_PATH_PROTOCOL *Device,
                   const EFI_DEVICE_PATH_PROTOCOL *Self) {
  const UINTN size = DevicePathSize(Option);
  if (size == 0) return false;
  if (Self != nullptr && size == DevicePathSize(Self) && MemCompare(Option, Self, size) == 0) return true;
  if (IsEnd(Option)) return false;
  const EFI_DEVICE_PATH_PROTOCOL *o = Option;
  const EFI_DEVICE_PATH_PROTOCOL *d = Device;
  for (; !IsEnd(o); o = NextNode(o), d = NextNode(d))
    if (IsEnd(d) || !SameNode(o, d)) return false;
  return true;
}

// The device path stored in a Boot#### option, or null when the option is
// malformed: a description without its null, or a path list that does not
// fit the variable.
const EFI_DEVICE_PATH_PROTOCOL *OptionPath(const UINT8 *Option, UINTN Size) {
  constexpr UINTN kFixed = sizeof(UINT32) + sizeof(UINT16);
  if (Size < kFixed + sizeof(CHAR16)) return nullptr;
  UINT16 pathListLength;
  __builtin_memcpy(&pathListLength, Option + sizeof(UINT32), sizeof pathListLength);
  UINTN at = kFixed;
  for (;; at += sizeof(CHAR16)) {
    if (at + sizeof(CHAR16) > Size) return nullptr;
    if (Option[at] == 0 && Option[at + 1] == 0) break;
  }
  at += sizeof(CHAR16);
  if (pathListLength == 0 || at > Size || Size - at < pathListLength) return nullptr;
  const EFI_DEVICE_PATH_PROTOCOL *path = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(Option + at);
  return DevicePathSizeBounded(path, pathListLength) != 0 ? path : nullptr;
}

void OptionName(CHAR16 *Name, UINTN Number) { FormatText(Name, 9, u"Boot%04X", static_cast<UINT32>(Number)); }

// Takes out of BootOrder every option that would boot this application again;
// the options themselves stay. Returns the new order (a pool buffer) and its
// entry count.
UINT16 *FilterBootOrder(const EFI_DEVICE_PATH_PROTOCOL *Device, const EFI_DEVICE_PATH_PROTOCOL *Self, UINTN *Count) {
  UINTN size = 0;
  VOID *order = nullptr;
  EFI_STATUS status = ReadVariableGrow(u"BootOrder", &EFI_GLOBAL_VARIABLE, nullptr, &size, &order);
  if (EFI_ERROR(status)) {
    FreeAndClear(&order);
    *Count = 0;
    return nullptr;
  }
  UINT16 *entries = static_cast<UINT16 *>(order);
  UINTN kept = 0;
  UINTN removed = 0;
  for (UINTN i = 0; i < size / sizeof(UINT16); ++i) {
    CHAR16 name[9];
    OptionName(name, entries[i]);
    UINTN optionSize = 0;
    VOID *option = nullptr;
    bool back = false;
    if (!EFI_ERROR(ReadVariableGrow(name, &EFI_GLOBAL_VARIABLE, nullptr, &optionSize, &option))) {
      const EFI_DEVICE_PATH_PROTOCOL *path = OptionPath(static_cast<UINT8 *>(option), optionSize);
      back = path != nullptr && LeadsBackHere(path, Device, Self);
    }
    FreeAndClear(&option);
    if (back) {
      Say(u"boot order: %s leads back here, taken out", name);
      ++removed;
    } else {
      entries[kept++] = entries[i];
    }
  }
  Say(u"boot order: %d options kept, %d taken out", static_cast<INT32>(kept), static_cast<INT32>(removed));
  *Count = kept;
  return entries;
}

// Writes a new Boot#### for the test target and returns its number, or -1.
INT32 AddTargetOption(const EFI_DEVICE_PATH_PROTOCOL *TargetPath) {
  UINTN number = 0;
  CHAR16 name[9];
  for (;; ++number) {
    if (number > 0xFFFF) return -1;
    OptionName(name, number);
    UINTN probe = 0;
    if (gSupportRT->GetVariable(name, &EFI_GLOBAL_VARIABLE, nullptr, &probe, nullptr) == EFI_NOT_FOUND) break;
  }
  const UINTN descriptionSize = (TextLength(kTargetDescription) + 1) * sizeof(CHAR16);
  const UINTN pathSize = DevicePathSize(TargetPath);
  const UINTN size = sizeof(UINT32) + sizeof(UINT16) + descriptionSize + pathSize;
  UINT8 *option = static_cast<UINT8 *>(AllocZeroPool(size));
  if (option == nullptr) return -1;
  const UINT32 attributes = LOAD_OPTION_ACTIVE;
  const UINT16 pathLength = static_cast<UINT16>(pathSize);
  __builtin_memcpy(option, &attributes, sizeof attributes);
  __builtin_memcpy(option + sizeof(UINT32), &pathLength, sizeof pathLength);
  __builtin_memcpy(option + sizeof(UINT32) + sizeof(UINT16), kTargetDescription, descriptionSize);
  __builtin_memcpy(option + sizeof(UINT32) + sizeof(UINT16) + descriptionSize, TargetPath, pathSize);
  EFI_STATUS status = gSupportRT->SetVariable(name, &EFI_GLOBAL_VARIABLE, kNvBsRt, size, option);
  FreeAndClear(&option);
  if (EFI_ERROR(status)) {
    Say(u"boot order: writing %s failed: %r", name, status);
    return -1;
  }
  Say(u"boot order: %s is the test target", name);
  return static_cast<INT32>(number);
}

// Whether the partition holds a loadable image at Path (it is loaded and
// unloaded again without being started).
bool ImageExists(EFI_HANDLE Self, EFI_DEVICE_PATH_PROTOCOL *Path) {
  EFI_HANDLE image = nullptr;
  if (EFI_ERROR(gSupportBS->LoadImage(FALSE, Self, Path, nullptr, 0, &image))) return false;
  // The image was only looked at: an image that stays loaded harms nothing.
  (VOID)gSupportBS->UnloadImage(image);
  return true;
}

void ArrangeBootOptions(EFI_HANDLE Self, const EFI_DEVICE_PATH_PROTOCOL *Device, const EFI_DEVICE_PATH_PROTOCOL *SelfPath) {
  UINTN count = 0;
  UINT16 *order = FilterBootOrder(Device, SelfPath, &count);
  EFI_DEVICE_PATH_PROTOCOL *target = FilePathOnDevice(Device, kTargetPath);
  UINT16 *arranged = static_cast<UINT16 *>(AllocZeroPool((count + 1) * sizeof(UINT16)));
  if (arranged == nullptr) {
    FreeAndClear(&order);
    FreeAndClear(&target);
    return;
  }
  UINTN n = 0;
  if (target != nullptr && ImageExists(Self, target)) {
    INT32 number = AddTargetOption(target);
    if (number >= 0) arranged[n++] = static_cast<UINT16>(number);
  } else {
    Say(u"boot order: no test target on the partition");
  }
  for (UINTN i = 0; i < count; ++i) arranged[n++] = order[i];
  EFI_STATUS status = gSupportRT->SetVariable(u"BootOrder", &EFI_GLOBAL_VARIABLE, kNvBsRt, n * sizeof(UINT16), arranged);
  if (EFI_ERROR(status)) Say(u"boot order: writing BootOrder failed: %r", status);
  FreeAndClear(&arranged);
  FreeAndClear(&order);
  FreeAndClear(&target);
}

// Reports the package list the firmware found in the driver image's HII
// resource and installed on its handle.
void ReportPackageList(EFI_HANDLE Driver) {
  VOID *list = nullptr;
  EFI_STATUS status = gSupportBS->HandleProtocol(Driver, &EFI_HII_PACKAGE_LIST_PROTOCOL_GUID, &list);
  if (EFI_ERROR(status) || list == nullptr) {
    Say(u"driver package list: none (%r)", status);
    return;
  }
  const EFI_HII_PACKAGE_LIST_HEADER *header = static_cast<const EFI_HII_PACKAGE_LIST_HEADER *>(list);
  EFI_GUID guid = header->PackageListGuid;
  Say(u"driver package list: %g, %d bytes", &guid, static_cast<INT32>(header->PackageLength));
}

// With a logo file on the partition: the logo goes into the driver's volume
// and the engine record is written with quiet boot on.
VOID AddBoardLogo(EFI_HANDLE DeviceHandle) {
  VOID *logo = nullptr;
  UINTN logoSize = 0;
  if (EFI_ERROR(ReadWholeFile(DeviceHandle, kLogoPath, &logo, &logoSize))) return;
  AddVolumeLogo(logo, logoSize);
  UINT8 record[kEngineRecordSize] = {};
  record[kQuietBootOffset] = 1;
  // The record is the engine's alone: boot-service access only.
  EFI_STATUS status =
      gSupportRT->SetVariable(u"KELLUMSetup", &kEngineRecordVendor, EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof record, record);
  Say(u"board logo: %d bytes, quiet boot on: %r", static_cast<INT32>(logoSize), status);
}

// With the board's form-set file on the partition: its package lists are
// published, each on a driver handle with its config access, and the
// board's default variables that the store lacks are written.
VOID AddBoardForms(EFI_HANDLE DeviceHandle) {
  VOID *lists = nullptr;
  UINTN size = 0;
  if (EFI_ERROR(ReadWholeFile(DeviceHandle, kFormsPath, &lists, &size))) return;
  UINTN count = 0;
  // The database keeps its own copy of each list.
  EFI_STATUS status = InstallBoardForms(lists, size, &count);
  FreeAndClear(&lists);
  Say(u"board form sets: %d published: %r", static_cast<INT32>(count), status);
  VOID *defaults = nullptr;
  if (EFI_ERROR(ReadWholeFile(DeviceHandle, kDefaultsPath, &defaults, &size))) return;
  UINTN written = 0;
  status = WriteBoardDefaults(defaults, size, &written);
  FreeAndClear(&defaults);
  Say(u"board defaults: %d variables written: %r", static_cast<INT32>(written), status);
}

// Loads the driver. With its setup data on the partition, the driver comes
// from a firmware volume that holds both, as on the board; without, straight
// from its file.
EFI_STATUS LoadDriver(EFI_HANDLE Self, EFI_HANDLE DeviceHandle, const EFI_DEVICE_PATH_PROTOCOL *Device, EFI_HANDLE *Driver) {
  VOID *section = nullptr;
  UINTN sectionSize = 0;
  EFI_STATUS status = ReadWholeFile(DeviceHandle, kSetupDataPath, &section, &sectionSize);
  if (!EFI_ERROR(status)) {
    VOID *image = nullptr;
    UINTN imageSize = 0;
    EFI_HANDLE volume = nullptr;
    status = ReadWholeFile(DeviceHandle, kDriverPath, &image, &imageSize);
    if (!EFI_ERROR(status)) status = InstallDriverVolume(section, sectionSize, &volume);
    if (EFI_ERROR(status)) {
      FreeAndClear(&image);
      FreeAndClear(&section);
      return status;
    }
    Say(u"driver volume: setup data of %d bytes", static_cast<INT32>(sectionSize));
    AddBoardLogo(DeviceHandle);
    AddBoardForms(DeviceHandle);
    status = LoadDriverFromVolume(Self, image, imageSize, Driver);
    FreeAndClear(&image);
    return status;
  }
  Say(u"driver volume: no setup data on the partition (%r)", status);
  EFI_DEVICE_PATH_PROTOCOL *driverPath = FilePathOnDevice(Device, kDriverPath);
  if (driverPath == nullptr) return EFI_OUT_OF_RESOURCES;
  status = gSupportBS->LoadImage(FALSE, Self, driverPath, nullptr, 0, Driver);
  FreeAndClear(&driverPath);
  return status;
}

// Reports the handles that carry Form Browser 2 and whether the post
// manager's handle is one of them: the driver's browser takes the place of
// the firmware's own, and a failed entry leaves the firmware's in place.
void ReportFormBrowser() {
  EFI_HANDLE postManager = nullptr;
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  if (!EFI_ERROR(gSupportBS->LocateHandleBuffer(ByProtocol, &kPostManagerGuid, nullptr, &count, &handles)) && count > 0)
    postManager = handles[0];
  FreeAndClear(&handles);
  count = 0;
  bool driverBrowser = false;
  if (!EFI_ERROR(gSupportBS->LocateHandleBuffer(ByProtocol, &EFI_FORM_BROWSER2_PROTOCOL_GUID, nullptr, &count, &handles))) {
    for (UINTN i = 0; i < count; ++i)
      if (postManager != nullptr && handles[i] == postManager) driverBrowser = true;
  }
  FreeAndClear(&handles);
  Say(u"form browser: %d handles, %s", static_cast<INT32>(count), driverBrowser ? u"the driver's" : u"not the driver's");
}

VOID EFIAPI OnSetupReturned(EFI_EVENT Event, VOID *Context) { Say(u"boot flow: a stay in setup is over"); }

// Reports each stay in setup the boot flow takes.
VOID WatchSetupStays() {
  EFI_EVENT event = nullptr;
  VOID *registration = nullptr;
  EFI_GUID guid = kSetupReturnedGuid;
  if (EFI_ERROR(gSupportBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnSetupReturned, nullptr, &event)) ||
      EFI_ERROR(gSupportBS->RegisterProtocolNotify(&guid, event, &registration)))
    Say(u"boot flow: stays in setup cannot be watched");
}

// SendForm through the Form Browser 2 that the driver put in place, with
// the first two package lists that carry forms and a null handle, which has
// none.
EFI_STATUS SendFirmwareForms() {
  EFI_HII_DATABASE_PROTOCOL *database = nullptr;
  EFI_FORM_BROWSER2_PROTOCOL *browser = nullptr;
  EFI_STATUS status = gSupportBS->LocateProtocol(&EFI_HII_DATABASE_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&database));
  if (!EFI_ERROR(status)) status = gSupportBS->LocateProtocol(&EFI_FORM_BROWSER2_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&browser));
  if (EFI_ERROR(status)) {
    Say(u"send form: no HII database or form browser (%r)", status);
    return status;
  }
  EFI_HII_HANDLE handles[64] = {};
  UINTN size = sizeof handles;
  status = database->ListPackageLists(database, EFI_HII_PACKAGE_FORMS, nullptr, &size, handles);
  if (EFI_ERROR(status) && status != EFI_BUFFER_TOO_SMALL) {
    Say(u"send form: no form sets (%r)", status);
    return status;
  }
  const UINTN available = status == EFI_BUFFER_TOO_SMALL ? 64 : size / sizeof(EFI_HII_HANDLE);
  EFI_HII_HANDLE passed[3] = {};
  UINTN count = 0;
  for (UINTN i = 0; i < available && count < 2; ++i) passed[count++] = handles[i];
  passed[count++] = nullptr;
  Say(u"send form: %d of the firmware's %d form sets and a null handle", static_cast<INT32>(count - 1), static_cast<INT32>(available));
  status = browser->SendForm(browser, passed, count, nullptr, 0, nullptr, nullptr);
  Say(u"SendForm returned %r", status);
  return status;
}

EFI_STATUS HandOver(EFI_HANDLE ImageHandle) {
  EFI_LOADED_IMAGE_PROTOCOL *self = nullptr;
  EFI_STATUS status = gSupportBS->HandleProtocol(ImageHandle, &EFI_LOADED_IMAGE_PROTOCOL_GUID, reinterpret_cast<VOID **>(&self));
  if (EFI_ERROR(status)) return status;
  EFI_DEVICE_PATH_PROTOCOL *device = nullptr;
  status = gSupportBS->HandleProtocol(self->DeviceHandle, &EFI_DEVICE_PATH_PROTOCOL_GUID, reinterpret_cast<VOID **>(&device));
  if (EFI_ERROR(status)) return status;

  EFI_DEVICE_PATH_PROTOCOL *selfPath = AppendPathNode(device, self->FilePath);
  ArrangeBootOptions(ImageHandle, device, selfPath);
  FreeAndClear(&selfPath);

  EFI_HANDLE driver = nullptr;
  status = LoadDriver(ImageHandle, self->DeviceHandle, device, &driver);
  if (EFI_ERROR(status)) {
    Say(u"driver load failed: %r", status);
    return status;
  }
  Say(u"driver loaded");
  ReportPackageList(driver);

  EFI_HANDLE keyboard = gSupportST->ConsoleInHandle;
  status = gSupportBS->StartImage(driver, nullptr, nullptr);
  Say(u"driver entry returned %r", status);
  ReportFormBrowser();
  if (EFI_ERROR(status)) return status;

  VOID *interface = nullptr;
  status = gSupportBS->LocateProtocol(&kPostManagerGuid, nullptr, &interface);
  if (EFI_ERROR(status) || interface == nullptr) {
    Say(u"post manager not found (%r)", status);
    return status;
  }
  Say(u"post manager found");
  Say(u"debug trace on the console: %r", ShowDebugTraceOnConsole());
  WatchSetupStays();
  Say(u"console key codes: %r", InstallConsoleKeyCodes(keyboard));
  VOID *pointerFile = nullptr;
  UINTN pointerFileSize = 0;
  if (!EFI_ERROR(ReadWholeFile(self->DeviceHandle, kPointerPath, &pointerFile, &pointerFileSize))) {
    // "session": setup stays until its user leaves it; else the machine
    // powers off a few seconds after setup showed.
    const bool session = pointerFileSize >= 7 && MemCompare(pointerFile, "session", 7) == 0;
    FreeAndClear(&pointerFile);
    Say(u"board pointer: %r", InstallBoardPointer(SayLine, session ? nullptr : PowerOffAfterSetup));
  }
  VOID *sendForm = nullptr;
  UINTN sendFormSize = 0;
  if (!EFI_ERROR(ReadWholeFile(self->DeviceHandle, kSendFormPath, &sendForm, &sendFormSize))) {
    FreeAndClear(&sendForm);
    return SendFirmwareForms();
  }
  status = static_cast<PostManagerSlots *>(interface)->RunBootFlow();
  Say(u"RunBootFlow returned %r", status);
  return status;
}

}  // namespace

extern "C" EFI_STATUS EFIAPI HandoverMain(EFI_HANDLE ImageHandle, EFI_SYSTEM_TABLE *SystemTable) {
  if (SystemTable == nullptr) return EFI_INVALID_PARAMETER;
  SupportLibraryInit(ImageHandle, SystemTable);
  // The firmware's watchdog would reset the machine after five minutes in a
  // boot option; the boot flow may stay in setup for longer.
  const EFI_STATUS watchdog = gSupportBS->SetWatchdogTimer(0, 0, 0, nullptr);
  Say(u"start");
  if (EFI_ERROR(watchdog)) Say(u"the watchdog stays armed: %r", watchdog);

  UINT8 started = 1;
  UINTN size = sizeof started;
  if (!EFI_ERROR(gSupportRT->GetVariable(kStartedVariable, &kHandoverVendor, nullptr, &size, &started))) {
    Say(u"started again in the same power-on");
    PowerOff(EFI_ABORTED);
  }
  const EFI_STATUS marked = gSupportRT->SetVariable(kStartedVariable, &kHandoverVendor,
                                                    EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS, sizeof started, &started);
  if (EFI_ERROR(marked)) Say(u"a second start cannot be told: %r", marked);

  PowerOff(HandOver(ImageHandle));
}
