#include "post/services/hdd_security.h"

#include "engine/browser/browser_app.h"
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/hooks.h"
#include "engine/forms/ifr_access.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "engine/named_event.h"
#include "engine/browser/popup_window.h"
#include "engine/screen.h"
#include "engine/strings/engine_strings.h"
#include "interfaces/driver/post_key_services.h"
#include "post/screen/boot_graphics.h"
#include "post/services/passwords.h"
#include "post/services/post_keys.h"
#include "post/services/post_manager.h"
#include "post/screen/post_screen.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/device_path_util.h"
#include "support/format.h"
#include "support/password_hash.h"
#include "support/pool.h"
#include "support/report_status.h"
#include "uefi/device_path.h"
#include "uefi/protocols/disk_info.h"
#include "uefi/protocols/simple_text_out.h"

HDD_SECURITY_DRIVE *HddDrives = nullptr;
UINT16 HddDriveCount = 0;
UINTN CurrentHddDrive = 0;
UINT8 HddPromptSkip = 0;
UINT8 HddIdeModeNames = 0;

namespace {

constexpr CHAR16 IDE_SECURITY_CONFIG_NAME[] = u"IDESecDev";
constexpr EFI_GUID HDD_PROMPT_START_GUID = {0x8E8D584A, 0x6E32, 0x44BF, {0xB9, 0x6E, 0x1D, 0x27, 0x07, 0xC4, 0xEB, 0x5C}};
constexpr EFI_GUID HDD_PROMPT_END_GUID = {0xE22AF903, 0xFD6F, 0x4D22, {0x94, 0xCE, 0xF8, 0x49, 0xC6, 0x14, 0xC3, 0x45}};
constexpr EFI_GUID HDD_HANDLED_GUID = {0x1FD29BE6, 0x70D0, 0x42A4, {0xA6, 0xE7, 0xE5, 0xD1, 0x0E, 0x6A, 0xC3, 0x76}};
constexpr EFI_GUID HDD_DRIVES_DONE_GUID = {0x6DE538E4, 0xE391, 0x4881, {0x80, 0x6C, 0xC8, 0xF9, 0x66, 0xFB, 0xEE, 0x35}};
constexpr UINTN HDD_USER_TRIES = 3;
constexpr UINTN HDD_ALL_TRIES = 5;
// The simulated and real drives' model name: 40 ASCII characters, blank-padded.
constexpr UINTN HDD_MODEL_CHARS = 40;

EFI_HANDLE PostKeyServicesHandle = nullptr;
EFI_HANDLE *HddHandles = nullptr;
UINTN HddHandleCount = 0;
EFI_EVENT HddEvent = nullptr;
VOID *HddRegistration = nullptr;
BOOLEAN HddFirstCall = FALSE;
// ReadyToBoot and ExitBootServices: the drives' unlock passwords are wiped.
EFI_EVENT HddWipeEvents[2] = {};
// SIBoardItemControl: byte 21 set shows whether the master password may be used.
constexpr UINTN BOARD_ITEM_MASTER_FLAG = 21;

EFI_STATUS EFIAPI PollPostKeyRequestFn(UINT8 *EnterSetup, UINT32 *BootFlow) {
  RunPollPostKeysHook(nullptr, nullptr);
  if (EnterSetup != nullptr) *EnterSetup = EnterSetupRequest;
  if (BootFlow != nullptr) *BootFlow = BootFlowCopy;
  return EnterSetupRequest != 0 || BootFlowCopy != 0 ? EFI_SUCCESS : EFI_NOT_READY;
}
VOID EFIAPI ClosePostKeyTimerFn() { StopPostKeyTimer(); }
VOID EFIAPI CheckHddSecuritySkipFn() { CheckHddSecuritySkip(); }

POST_KEY_SERVICES_PROTOCOL PostKeyServices = {PollPostKeyRequestFn, ClosePostKeyTimerFn, CheckHddSecuritySkipFn};

// The ASCII form the drive takes: the low byte of each upper-cased
// character, at most 32, in a zeroed 33-byte buffer.
VOID ToDrivePassword(const CHAR16 *Text, UINT8 Out[HDD_PASSWORD_BUFFER]) {
  SecureZero(Out, HDD_PASSWORD_BUFFER);
  for (UINTN i = 0; Text != nullptr && i < HDD_PASSWORD_CHARS && Text[i] != 0; ++i) {
    CHAR16 c = Text[i];
    if (c >= u'a' && c <= u'z') c = static_cast<CHAR16>(c - (u'a' - u'A'));
    Out[i] = static_cast<UINT8>(c);
  }
}

BOOLEAN HasPciNode(EFI_HANDLE Handle) {
  VOID *path = nullptr;
  if (EFI_ERROR(gEngineBS->HandleProtocol(Handle, const_cast<EFI_GUID *>(&EFI_DEVICE_PATH_PROTOCOL_GUID), &path)) || path == nullptr)
    return FALSE;
  const EFI_DEVICE_PATH_PROTOCOL *node = static_cast<const EFI_DEVICE_PATH_PROTOCOL *>(path);
  // A path longer than this is not taken as one.
  for (UINTN n = 0; n < 64; ++n) {
    if (node->Type == 0x7F) return FALSE;
    if (node->Type == HARDWARE_DEVICE_PATH && node->SubType == HW_PCI_DP) return TRUE;
    UINT16 length = DevicePathNodeLength(node);
    if (length < sizeof(EFI_DEVICE_PATH_PROTOCOL)) return FALSE;
    node = reinterpret_cast<const EFI_DEVICE_PATH_PROTOCOL *>(reinterpret_cast<const UINT8 *>(node) + length);
  }
  return FALSE;
}

// The model name of the device record (40 ASCII characters), trailing blanks removed.
CHAR16 *DriveModelName(const HDD_SECURITY_PROTOCOL *Security) {
  CHAR16 *name = static_cast<CHAR16 *>(AllocZeroPool((HDD_MODEL_CHARS + 1) * sizeof(CHAR16)));
  if (name == nullptr) return nullptr;
  const CHAR8 *model = static_cast<const CHAR8 *>(Security->DeviceRecord);
  UINTN length = 0;
  for (UINTN i = 0; model != nullptr && i < HDD_MODEL_CHARS && model[i] != 0; ++i) {
    name[i] = static_cast<CHAR16>(static_cast<UINT8>(model[i]));
    if (model[i] != ' ') length = i + 1;
  }
  name[length] = 0;
  return name;
}

VOID FreeDriveList() {
  if (HddDrives != nullptr) SecureZero(HddDrives, HddDriveCount * sizeof(HDD_SECURITY_DRIVE));
  FreeAndClear(&HddDrives);
  FreeAndClear(&HddHandles);
  HddDriveCount = 0;
  HddHandleCount = 0;
}

// The passwords that unlocked the drives serve setup only (clearing a user
// password needs it): none of them stays in memory an operating system gets.
VOID EFIAPI WipeHddPasswords(EFI_EVENT Event, VOID *Context) {
  for (UINTN i = 0; HddDrives != nullptr && i < HddDriveCount; ++i) SecureZero(HddDrives[i].Password, sizeof(HddDrives[i].Password));
}

EFI_STATUS WatchBootForPasswordWipe() {
  EFI_STATUS status = EFI_SUCCESS;
  if (HddWipeEvents[0] == nullptr)
    status = gEngineBS->CreateEventEx(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, WipeHddPasswords, nullptr, &EFI_EVENT_GROUP_READY_TO_BOOT,
                                      &HddWipeEvents[0]);
  if (EFI_ERROR(status)) return status;
  if (HddWipeEvents[1] == nullptr)
    status = gEngineBS->CreateEvent(EVT_SIGNAL_EXIT_BOOT_SERVICES, TPL_CALLBACK, WipeHddPasswords, nullptr, &HddWipeEvents[1]);
  return status;
}

BOOLEAN SameHandles(const EFI_HANDLE *Handles, UINTN Count) {
  if (HddHandles == nullptr || Count != HddHandleCount) return FALSE;
  for (UINTN i = 0; i < Count; ++i) {
    BOOLEAN found = FALSE;
    for (UINTN j = 0; j < HddHandleCount; ++j) found = found || HddHandles[j] == Handles[i];
    if (!found) return FALSE;
  }
  return TRUE;
}

// IDESecDev as the post leaves it: 146 bytes holding only the drive count.
VOID WriteDriveCount() {
  UINT8 record[IDE_SECURITY_CONFIG_SIZE] = {};
  WriteU16(record, HddDriveCount);
  TraceFailure("writing IDESecDev", gEngineRT->SetVariable(const_cast<CHAR16 *>(IDE_SECURITY_CONFIG_NAME),
                                                           const_cast<EFI_GUID *>(&IDE_SECURITY_CONFIG_GUID),
                                                           EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(record), record));
}

// IDESecDev exists with exactly 146 bytes: a missing, shorter or longer one
// is written anew (zeroed), never read past its end.
VOID EnsureSecurityRecord() {
  UINTN size = 0;
  EFI_STATUS status = gEngineRT->GetVariable(const_cast<CHAR16 *>(IDE_SECURITY_CONFIG_NAME), const_cast<EFI_GUID *>(&IDE_SECURITY_CONFIG_GUID),
                                             nullptr, &size, nullptr);
  if (status == EFI_BUFFER_TOO_SMALL && size == IDE_SECURITY_CONFIG_SIZE) return;
  if (status == EFI_BUFFER_TOO_SMALL)
    TraceFailure("deleting an IDESecDev of the wrong size",
                 gEngineRT->SetVariable(const_cast<CHAR16 *>(IDE_SECURITY_CONFIG_NAME), const_cast<EFI_GUID *>(&IDE_SECURITY_CONFIG_GUID), 0, 0,
                                        nullptr));
  UINT8 record[IDE_SECURITY_CONFIG_SIZE] = {};
  TraceFailure("creating IDESecDev", gEngineRT->SetVariable(const_cast<CHAR16 *>(IDE_SECURITY_CONFIG_NAME),
                                                            const_cast<EFI_GUID *>(&IDE_SECURITY_CONFIG_GUID),
                                                            EFI_VARIABLE_BOOTSERVICE_ACCESS, sizeof(record), record));
}

UINT16 Status(const HDD_SECURITY_DRIVE *Drive) {
  UINT16 status = 0;
  if (EFI_ERROR(Drive->Security->GetSecurityStatus(Drive->Security, &status))) return 0;
  return status;
}

VOID EFIAPI OnHddSecurityReady(EFI_EVENT Event, VOID *Context) {
  EnsureSecurityRecord();
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  EFI_STATUS status;
  if (HddFirstCall) {
    HddFirstCall = FALSE;
    status = gEngineBS->LocateHandleBuffer(ByProtocol, &HDD_SECURITY_READY_GUID, nullptr, &count, &handles);
  } else {
    status = gEngineBS->LocateHandleBuffer(ByRegisterNotify, nullptr, HddRegistration, &count, &handles);
  }
  if (EFI_ERROR(status)) count = 0;
  ListHddSecurityDrives();
  BOOLEAN pending = FALSE;
  for (UINTN i = 0; i < HddDriveCount; ++i) pending = pending || (HddDrives[i].Locked != 0 && HddDrives[i].Prompted == 0);
  if (pending)
    UnlockHddsAtPost();
  else
    WriteDriveCount();
  for (UINTN i = 0; i < HddDriveCount; ++i)
    if (HddDrives[i].Controller != nullptr) TraceFailure("connecting a drive", gEngineBS->ConnectController(HddDrives[i].Controller, nullptr, nullptr, TRUE));
  for (UINTN i = 0; i < count; ++i) {
    EFI_HANDLE h = handles[i];
    TraceFailure("marking a drive handled", gEngineBS->InstallProtocolInterface(&h, const_cast<EFI_GUID *>(&HDD_HANDLED_GUID), EFI_NATIVE_INTERFACE, nullptr));
  }
  FreeAndClear(&handles);
  UINTN done = 0;
  EFI_HANDLE *announced = nullptr;
  if (!EFI_ERROR(gEngineBS->LocateHandleBuffer(ByProtocol, &HDD_DRIVES_DONE_GUID, nullptr, &done, &announced)) && done > 0) {
    TraceFailure("announcing the drives again", gEngineBS->ReinstallProtocolInterface(announced[0], const_cast<EFI_GUID *>(&HDD_DRIVES_DONE_GUID),
                                                                                      nullptr, nullptr));
  } else {
    EFI_HANDLE h = nullptr;
    TraceFailure("announcing the drives", gEngineBS->InstallProtocolInterface(&h, const_cast<EFI_GUID *>(&HDD_DRIVES_DONE_GUID), EFI_NATIVE_INTERFACE, nullptr));
  }
  FreeAndClear(&announced);
}

}  // namespace

EFI_STATUS InstallPostKeyServicesStatus() {
  EFI_HANDLE handle = nullptr;
  EFI_STATUS status = gEngineBS->InstallProtocolInterface(&handle, const_cast<EFI_GUID *>(&POST_KEY_SERVICES_PROTOCOL_GUID),
                                                          EFI_NATIVE_INTERFACE, &PostKeyServices);
  TraceFailure("installing the post key services", status);
  if (!EFI_ERROR(status)) PostKeyServicesHandle = handle;
  return LocateBootPasswordPolicy();
}

VOID UninstallPostKeyServices() {
  if (PostKeyServicesHandle == nullptr) return;
  TraceFailure("uninstalling the post key services",
               gEngineBS->UninstallProtocolInterface(PostKeyServicesHandle, const_cast<EFI_GUID *>(&POST_KEY_SERVICES_PROTOCOL_GUID),
                                                     &PostKeyServices));
  PostKeyServicesHandle = nullptr;
}

VOID CheckHddSecuritySkip() {
  if (HddPromptSkip != 0) return;
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  if (EFI_ERROR(gEngineBS->LocateHandleBuffer(ByProtocol, &HDD_SECURITY_PROTOCOL_GUID, nullptr, &count, &handles))) return;
  for (UINTN i = 0; i < count && HddPromptSkip == 0; ++i) {
    VOID *found = nullptr;
    if (EFI_ERROR(gEngineBS->HandleProtocol(handles[i], const_cast<EFI_GUID *>(&HDD_SECURITY_PROTOCOL_GUID), &found)) || found == nullptr) continue;
    HDD_SECURITY_PROTOCOL *security = static_cast<HDD_SECURITY_PROTOCOL *>(found);
    if (security->PromptNotNeeded != nullptr && !EFI_ERROR(security->PromptNotNeeded())) HddPromptSkip = 1;
  }
  FreeAndClear(&handles);
}

BOOLEAN WatchHddSecurity() {
  TraceFailure("watching the boot for the drive passwords' wipe", WatchBootForPasswordWipe());
  if (HddEvent == nullptr) {
    EFI_STATUS status = gEngineBS->CreateEvent(EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnHddSecurityReady, nullptr, &HddEvent);
    if (EFI_ERROR(status)) {
      TraceFailure("the drive notification", status);
      return FALSE;
    }
    TraceFailure("registering the drive notification", gEngineBS->RegisterProtocolNotify(&HDD_SECURITY_READY_GUID, HddEvent, &HddRegistration));
  }
  HddFirstCall = TRUE;
  TraceFailure("signalling the drive notification", gEngineBS->SignalEvent(HddEvent));
  return FALSE;
}

UINTN ListHddSecurityDrives() {
  UINTN count = 0;
  EFI_HANDLE *handles = nullptr;
  if (EFI_ERROR(gEngineBS->LocateHandleBuffer(ByProtocol, &HDD_SECURITY_PROTOCOL_GUID, nullptr, &count, &handles)) || count == 0) {
    FreeAndClear(&handles);
    FreeDriveList();
    return 0;
  }
  if (SameHandles(handles, count)) {
    FreeAndClear(&handles);
    return HddDriveCount;
  }
  HDD_SECURITY_DRIVE *list = static_cast<HDD_SECURITY_DRIVE *>(AllocZeroPool(count * sizeof(HDD_SECURITY_DRIVE)));
  if (list == nullptr) {
    FreeAndClear(&handles);
    return HddDriveCount;
  }
  UINT16 found = 0;
  for (UINTN i = 0; i < count; ++i) {
    HDD_SECURITY_DRIVE *old = nullptr;
    for (UINTN j = 0; HddHandles != nullptr && j < HddHandleCount && j < HddDriveCount; ++j)
      if (HddDrives[j].Controller == handles[i]) old = &HddDrives[j];
    if (old != nullptr) {
      list[found++] = *old;
      continue;
    }
    VOID *interface = nullptr;
    if (EFI_ERROR(gEngineBS->HandleProtocol(handles[i], const_cast<EFI_GUID *>(&HDD_SECURITY_PROTOCOL_GUID), &interface)) || interface == nullptr)
      continue;
    HDD_SECURITY_PROTOCOL *security = static_cast<HDD_SECURITY_PROTOCOL *>(interface);
    security->DriveCount = &HddDriveCount;
    security->DriveList = &HddDrives;
    // An IDE-mode drive names its channel through Disk Info.
    UINT32 channel = 0;
    if (security->BusType == HDD_BUS_IDE) {
      EFI_DISK_INFO_PROTOCOL *info = nullptr;
      UINT32 device = 0;
      if (EFI_ERROR(gEngineBS->HandleProtocol(handles[i], const_cast<EFI_GUID *>(&EFI_DISK_INFO_PROTOCOL_GUID), reinterpret_cast<VOID **>(&info))) ||
          info == nullptr || info->WhichIde == nullptr || EFI_ERROR(info->WhichIde(info, &channel, &device)))
        continue;
      HddIdeModeNames = 1;
    }
    if (!HasPciNode(handles[i])) continue;
    HDD_SECURITY_DRIVE &drive = list[found];
    drive.Security = security;
    UINT16 status = Status(&drive);
    drive.Locked = (status & HDD_SECURITY_LOCKED) != 0 ? 1 : 0;
    CHAR16 *model = DriveModelName(security);
    if (model == nullptr) continue;
    drive.ModelToken = NewStringAllLanguages(EngineHiiHandle, model);
    if (security->BusType == HDD_BUS_AHCI) {
      drive.PromptToken = drive.ModelToken;
    } else {
      // "P" channel ":" model for IDE-mode names, else "HDD" (string 158),
      // the drive's position and ":" before the model.
      CHAR16 *hdd = HddIdeModeNames != 0 ? nullptr : GetHiiString(ENGINE_STRING_HANDLE, STR_HDD, nullptr);
      const CHAR16 *prefix = HddIdeModeNames != 0 ? u"P" : hdd != nullptr ? hdd : u"HDD";
      const INT32 number = HddIdeModeNames != 0 ? static_cast<INT32>(channel) : static_cast<INT32>(found);
      CHAR16 text[HDD_MODEL_CHARS + 24];
      FormatText(text, sizeof(text) / sizeof(text[0]), u"%s%d:%s", prefix, number, model);
      FreeAndClear(&hdd);
      drive.PromptToken = NewStringAllLanguages(EngineHiiHandle, text);
    }
    FreeAndClear(&model);
    drive.HiiHandle = EngineHiiHandle;
    drive.Controller = handles[i];
    ++found;
  }
  FreeDriveList();
  if (found == 0) {
    FreeAndClear(&list);
    FreeAndClear(&handles);
    return 0;
  }
  HddDrives = list;
  HddDriveCount = found;
  HddHandles = handles;
  HddHandleCount = count;
  return found;
}

HDD_SECURITY_DRIVE *GetHddSecurityDrive(UINTN Index) {
  if (HddDrives == nullptr) ListHddSecurityDrives();
  return Index < HddDriveCount ? &HddDrives[Index] : nullptr;
}

EFI_STATUS UnlockHddWithPassword(const CHAR16 *Text, HDD_SECURITY_DRIVE *Drive, BOOLEAN User) {
  UINT8 password[HDD_PASSWORD_BUFFER];
  ToDrivePassword(Text, password);
  EFI_STATUS status = Drive->Security->Unlock(Drive->Security, User ? FALSE : TRUE, password);
  if (EFI_ERROR(status)) {
    SecureZero(password, sizeof(password));
    return EFI_ACCESS_DENIED;
  }
  CopyBytes(Drive->Password, password, sizeof(password));
  SecureZero(password, sizeof(password));
  Drive->Locked = 0;
  if (!User) Drive->MasterUnlocked = 1;
  return EFI_SUCCESS;
}

BOOLEAN SetOrClearHddPassword(UINTN Index, const CHAR16 *Text, BOOLEAN User) {
  HDD_SECURITY_DRIVE *drive = GetHddSecurityDrive(Index);
  if (drive == nullptr) {
    // The post manager's message box (the front end's while it runs).
    CHAR16 *message = GetHiiString(ENGINE_STRING_HANDLE, STR_HDD_SETTING_NOT_SUPPORTED, nullptr);
    CHAR16 empty[1] = {0};
    UINT8 answer = 0;
    EFI_STATUS shown = message == nullptr ? EFI_NOT_FOUND
                       : PostManagerProtocol.ShowPostMessageBox == nullptr
                           ? EFI_UNSUPPORTED
                           : PostManagerProtocol.ShowPostMessageBox(empty, message, MESSAGE_BOX_OK, &answer);
    TraceFailure("telling that the drive takes no password", shown);
    FreeAndClear(&message);
    return FALSE;
  }
  UINT16 status = 0;
  if (EFI_ERROR(drive->Security->GetSecurityStatus(drive->Security, &status)) || (status & HDD_SECURITY_LOCKED) != 0) return FALSE;
  UINT8 password[HDD_PASSWORD_BUFFER];
  ToDrivePassword(Text, password);
  EFI_STATUS result = password[0] != 0 ? drive->Security->SetPassword(drive->Security, User ? FALSE : TRUE, password, 0)
                                       : drive->Security->DisablePassword(drive->Security, User ? FALSE : TRUE, drive->Password);
  SecureZero(password, sizeof(password));
  TraceFailure("changing a drive password", result);
  return EFI_ERROR(result) ? FALSE : TRUE;
}

VOID FillHddSecurityRecord(UINT8 *Record, UINTN Index) {
  HDD_SECURITY_DRIVE *drive = GetHddSecurityDrive(Index);
  if (drive == nullptr) return;
  CurrentHddDrive = Index;
  UINT16 status = Status(drive);
  WriteU16(Record + 2, (status & HDD_SECURITY_SUPPORTED) != 0 ? 1 : 0);
  WriteU16(Record + 4, (status & HDD_SECURITY_ENABLED) != 0 ? 1 : 0);
  WriteU16(Record + 6, (status & HDD_SECURITY_LOCKED) != 0 ? 1 : 0);
  WriteU16(Record + 8, (status & HDD_SECURITY_FROZEN) != 0 ? 1 : 0);
  UINT32 flags = 0;
  if (EFI_ERROR(drive->Security->GetPasswordFlags(drive->Security, &flags))) return;
  WriteU16(Record + 12, (flags & HDD_PASSWORD_MASTER_USABLE) != 0 ? 1 : 0);
  WriteU16(Record + 10, (flags & HDD_PASSWORD_FLAG_17) != 0 ? 1 : 0);
  BOOLEAN show = (status & HDD_SECURITY_LOCKED) != 0 || drive->MasterUnlocked != 0 || (flags & HDD_PASSWORD_FLAG_17) == 0;
  WriteU16(Record + 14, show ? 1 : 0);
  // SIBoardItemControl is read only when it has its own size.
  UINT8 control[BOARD_ITEM_CONTROL_SIZE + 1];
  UINTN size = sizeof(control);
  EFI_GUID guid = BOARD_ITEM_CONTROL_GUID;
  if (!EFI_ERROR(gEngineRT->GetVariable(const_cast<CHAR16 *>(u"SIBoardItemControl"), &guid, nullptr, &size, control)) &&
      size == BOARD_ITEM_CONTROL_SIZE && control[BOARD_ITEM_MASTER_FLAG] == 1)
    WriteU16(Record + 16, ReadU16(Record + 12) != 0 ? 1 : 0);
}

EFI_STATUS SetHddPassword(CONTROL_RECORD *Control, const CHAR16 *Text) {
  if (Control == nullptr || Control->VariableIndex != VAR_INDEX_HDD_SECURITY) return EFI_UNSUPPORTED;
  const BOOLEAN user = GetIfrVarOffset(reinterpret_cast<const UINT8 *>(static_cast<UINTN>(Control->Opcode))) ==
                       IDE_SECURITY_USER_PASSWORD_OFFSET;
  // A refusal is reported: the page must not show a password the drive
  // does not have.
  return SetOrClearHddPassword(CurrentHddDrive, Text != nullptr ? Text : u"", user) ? EFI_SUCCESS : EFI_DEVICE_ERROR;
}

EFI_STATUS VerifyHddPassword(const UINT8 *Opcode, const CHAR16 *Text, BOOLEAN Verify) {
  HDD_SECURITY_DRIVE *drive = GetHddSecurityDrive(CurrentHddDrive);
  UINT16 enabled = 0, masterUsable = 0;
  if (drive == nullptr || GetVariableCount() <= VAR_INDEX_HDD_SECURITY ||
      EFI_ERROR(ReadCachedValue(VAR_INDEX_HDD_SECURITY, 4, sizeof(enabled), &enabled, 0)) ||
      EFI_ERROR(ReadCachedValue(VAR_INDEX_HDD_SECURITY, 12, sizeof(masterUsable), &masterUsable, 0)))
    return EFI_NOT_FOUND;
  if (enabled == 0) return EFI_UNSUPPORTED;
  const BOOLEAN user = GetIfrVarOffset(Opcode) == IDE_SECURITY_USER_PASSWORD_OFFSET;
  if (!user && masterUsable == 0) return EFI_UNSUPPORTED;
  if (!Verify) return EFI_SUCCESS;
  return EFI_ERROR(UnlockHddWithPassword(Text != nullptr ? Text : u"", drive, user)) ? EFI_UNSUPPORTED : EFI_SUCCESS;
}

VOID RefreshHddSecurityPage() {
  UINTN size = 0;
  const VOID *cached = GetVariableCount() > VAR_INDEX_HDD_SECURITY ? GetCachedVariable(VAR_INDEX_HDD_SECURITY, &size) : nullptr;
  // The record's fields end at offset 18; a shorter variable is left alone.
  if (cached == nullptr || size < IDE_SECURITY_USER_PASSWORD_OFFSET) return;
  UINT8 *record = static_cast<UINT8 *>(AllocPool(size));
  if (record == nullptr) {
    TraceFailure("refilling the hard-disk page", EFI_OUT_OF_RESOURCES);
    return;
  }
  CopyBytes(record, cached, size);
  FillHddSecurityRecord(record, CurrentHddDrive);
  TraceFailure("writing the hard-disk page's variable", WriteCachedValue(VAR_INDEX_HDD_SECURITY, 0, size, record));
  SecureZero(record, size);
  FreeAndClear(&record);
  if (BrowserApplication != nullptr) BrowserApplication->Redraw = 1;
}

UINT16 UpdateHddSecurityVariable(UINTN Index) {
  HDD_SECURITY_DRIVE *drive = GetHddSecurityDrive(Index);
  if (drive == nullptr) return 0;
  UINT8 record[IDE_SECURITY_CONFIG_SIZE] = {};
  UINTN size = sizeof(record);
  UINT32 attributes = 0;
  EFI_STATUS status = gEngineRT->GetVariable(const_cast<CHAR16 *>(IDE_SECURITY_CONFIG_NAME), const_cast<EFI_GUID *>(&IDE_SECURITY_CONFIG_GUID),
                                             &attributes, &size, record);
  // Nothing to refill without the record, or with one too short for its
  // fields (a longer one is refused by the fixed buffer).
  if (EFI_ERROR(status) || size < IDE_SECURITY_USER_PASSWORD_OFFSET) return drive->PromptToken;
  FillHddSecurityRecord(record, Index);
  TraceFailure("writing IDESecDev", gEngineRT->SetVariable(const_cast<CHAR16 *>(IDE_SECURITY_CONFIG_NAME),
                                                           const_cast<EFI_GUID *>(&IDE_SECURITY_CONFIG_GUID),
                                                           EFI_VARIABLE_BOOTSERVICE_ACCESS, size, record));
  return drive->PromptToken;
}

VOID UnlockHddsAtPost() {
  UINT64 width = 0;
  UINT64 height = 0;
  EFI_GRAPHICS_OUTPUT_BLT_PIXEL *saved = SaveGopScreen(&width, &height);
  ListHddSecurityDrives();
  if (HddPromptSkip == 0) {
    for (UINTN i = 0; i < HddDriveCount; ++i) {
      if (HddDrives[i].Locked == 0 || HddDrives[i].Prompted != 0) continue;
      HddDrives[i].Prompted = 1;
      PromptHddPassword(HddDrives[i].PromptToken, &HddDrives[i]);
    }
  }
  WriteDriveCount();
  RestoreGopScreen(saved, width, height);
}

VOID PromptHddPassword(UINT16 PromptToken, HDD_SECURITY_DRIVE *Drive) {
  RunPollPostKeysHook(nullptr, nullptr);
  EFI_SIMPLE_TEXT_INPUT_PROTOCOL *in = gEngineST->ConIn;
  if (in != nullptr) TraceFailure("ConIn Reset", in->Reset(in, FALSE));
  UINTN labelWidth = EngineStringCells(STR_HDD_ENTER_USER);
  if (labelWidth < HDD_PASSWORD_CHARS) labelWidth = HDD_PASSWORD_CHARS;
  UINTN powerOffWidth = EngineStringCells(STR_HDD_POWER_OFF);
  UINTN hintWidth = EngineStringCells(STR_HDD_MASTER_HINT);
  TraceFailure("signalling the drive prompt", SignalNamedEvent(&HDD_PROMPT_START_GUID));
  UINTN column = 0;
  UINTN row = 0;
  DrawPasswordBox(PromptToken, hintWidth, &column, &row);
  CHAR16 *typed = static_cast<CHAR16 *>(AllocZeroPool(HDD_PASSWORD_BUFFER * sizeof(CHAR16)));
  UINTN tries = 0;
  BOOLEAN unlocked = FALSE;
  BOOLEAN failed = FALSE;
  BOOLEAN expired = FALSE;
  BOOLEAN masterSkipped = FALSE;
  while (typed != nullptr && tries < HDD_USER_TRIES) {
    if ((Status(Drive) & HDD_SECURITY_COUNT_EXPIRED) != 0) {
      DrawPasswordBox(PromptToken, powerOffWidth, &column, &row);
      ShowPasswordError(powerOffWidth, STR_HDD_POWER_OFF, column, row, TRUE);
      expired = TRUE;
      break;
    }
    ShowPasswordError(labelWidth, STR_HDD_ENTER_USER, column, row - 1, FALSE);
    ShowPasswordError(hintWidth, STR_HDD_MASTER_HINT, column, row + 1, FALSE);
    if (ReadMaskedLine(typed, HDD_PASSWORD_CHARS, column, row) == EFI_ABORTED) break;
    ++tries;
    EFI_STATUS status = UnlockHddWithPassword(typed, Drive, TRUE);
    SecureZero(typed, HDD_PASSWORD_BUFFER * sizeof(CHAR16));
    if (!EFI_ERROR(status)) {
      unlocked = TRUE;
      break;
    }
    failed = TRUE;
    ShowPasswordError(HDD_PASSWORD_CHARS, STR_INVALID_PASSWORD, column, row, TRUE);
  }
  if (typed != nullptr && !unlocked && !expired) {
    UINT32 flags = 0;
    EFI_STATUS flagStatus = Drive->Security->GetPasswordFlags(Drive->Security, &flags);
    if (EFI_ERROR(flagStatus)) {
      failed = TRUE;
    } else if ((flags & HDD_PASSWORD_MASTER_USABLE) == 0) {
      masterSkipped = TRUE;
    } else if (tries < HDD_ALL_TRIES) {
      ClearScreen();
      UINTN masterWidth = EngineStringCells(STR_HDD_ENTER_MASTER);
      if (masterWidth < HDD_PASSWORD_CHARS) masterWidth = HDD_PASSWORD_CHARS;
      DrawPasswordBox(PromptToken, masterWidth, &column, &row);
      while (tries < HDD_ALL_TRIES) {
        if ((Status(Drive) & HDD_SECURITY_COUNT_EXPIRED) != 0) {
          DrawPasswordBox(PromptToken, powerOffWidth, &column, &row);
          ShowPasswordError(powerOffWidth, STR_HDD_POWER_OFF, column, row, TRUE);
          expired = TRUE;
          break;
        }
        ShowPasswordError(masterWidth, STR_HDD_ENTER_MASTER, column, row - 1, FALSE);
        if (ReadMaskedLine(typed, HDD_PASSWORD_CHARS, column, row) == EFI_ABORTED) break;
        ++tries;
        EFI_STATUS status = UnlockHddWithPassword(typed, Drive, FALSE);
        SecureZero(typed, HDD_PASSWORD_BUFFER * sizeof(CHAR16));
        if (!EFI_ERROR(status)) {
          unlocked = TRUE;
          failed = FALSE;
          break;
        }
        failed = TRUE;
        if (tries < HDD_ALL_TRIES) ShowPasswordError(HDD_PASSWORD_CHARS, STR_INVALID_PASSWORD, column, row, TRUE);
      }
    }
  }
  SecureFreePool(reinterpret_cast<VOID **>(&typed), HDD_PASSWORD_BUFFER * sizeof(CHAR16));
  if (!unlocked && !expired && !masterSkipped && (failed || tries >= HDD_ALL_TRIES)) {
    ShowPasswordError(HDD_PASSWORD_CHARS, STR_HDD_LOCKED, column, row, TRUE);
    (VOID)ReportStatusCodeSimple(EFI_ERROR_CODE | EFI_ERROR_MAJOR, HDD_UNLOCK_ERROR_CODE);
  }
  TraceFailure("signalling the end of the drive prompt", SignalNamedEvent(&HDD_PROMPT_END_GUID));
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = gEngineST->ConOut;
  if (out != nullptr) {
    // The console may have no cursor; the screen is cleared all the same.
    (VOID)out->EnableCursor(out, FALSE);
    (VOID)out->SetAttribute(out, 0x0F);
    TraceFailure("clearing the console", out->ClearScreen(out));
  }
}
