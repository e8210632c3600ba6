#include "engine/browser/driver_health.h"

#include "engine/browser/browser_app.h"

#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/browser/popup_window.h"
#include "engine/screen.h"
#include "engine/store/setup_data.h"
#include "engine/strings/engine_strings.h"
#include "engine/upcalls.h"
#include "interfaces/driver/post_manager.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/format.h"
#include "support/pool.h"
#include "uefi/protocols/component_name.h"
#include "uefi/runtime_services.h"

DRIVER_HEALTH_ENTRY *DriverHealthEntries = nullptr;
EFI_HANDLE HealthDriverHandle = nullptr;
EFI_DRIVER_HEALTH_PROTOCOL *HealthDriverProtocol = nullptr;

namespace {

constexpr UINTN STATUS_NAME_CHARS = 23;
constexpr UINT32 STATUS_NAME_COUNT = 6;
const CHAR16 StatusNames[STATUS_NAME_COUNT][STATUS_NAME_CHARS] = {
    u"Healthy", u"Repair Required", u"Configuration Required", u"Failed", u"Reconnect Required", u"Reboot Required",
};

// Room for a first language tag, its null included.
constexpr UINTN LANGUAGE_TAG_BYTES = 264;
// At most this many messages of one list are shown.
constexpr UINTN MAX_SHOWN_MESSAGES = 15;
// Room for the texts made from handle values (16 hexadecimal digits each).
constexpr UINTN DRIVER_HANDLE_TEXT_CHARS = 40;
constexpr UINTN CONTROLLER_HANDLE_TEXT_CHARS = 64;

// The name of a health status; null for a status the table does not know.
const CHAR16 *StatusName(UINT32 Status) { return Status < STATUS_NAME_COUNT ? StatusNames[Status] : nullptr; }

UINT64 HandleValue(EFI_HANDLE Handle) { return static_cast<UINT64>(reinterpret_cast<UINTN>(Handle)); }

// "name     status" in a buffer of exactly its length; the name alone when
// the status has no name.
CHAR16 *JoinNameAndStatus(const CHAR16 *Name, UINT32 Status) {
  const CHAR16 *status = StatusName(Status);
  if (status == nullptr) return StrDuplicate(Name);
  const UINTN chars = StrLength(Name) + 5 + StrLength(status) + 1;
  CHAR16 *text = static_cast<CHAR16 *>(AllocPool(chars * sizeof(CHAR16)));
  if (text != nullptr) FormatText(text, chars, u"%s     %s", Name, status);
  return text;
}

// The n-th handle of the buffer (null ones skipped) on which the protocol is
// found, counting from 0. FALSE when there are fewer.
BOOLEAN FindNthHealthDriver(EFI_HANDLE *Handles, UINTN Count, UINT16 N, EFI_HANDLE *Handle, EFI_DRIVER_HEALTH_PROTOCOL **Protocol) {
  UINTN seen = 0;
  for (UINTN i = 0; i < Count; ++i) {
    if (Handles[i] == nullptr) continue;
    EFI_DRIVER_HEALTH_PROTOCOL *protocol = nullptr;
    if (EFI_ERROR(gEngineBS->HandleProtocol(Handles[i], &EFI_DRIVER_HEALTH_PROTOCOL_GUID, reinterpret_cast<VOID **>(&protocol))) ||
        protocol == nullptr)
      continue;
    if (seen++ == N) {
      *Handle = Handles[i];
      *Protocol = protocol;
      return TRUE;
    }
  }
  return FALSE;
}

// The N-th driver with driver health.
BOOLEAN LocateHealthDriver(UINT16 N, EFI_HANDLE *Handle, EFI_DRIVER_HEALTH_PROTOCOL **Protocol) {
  if (gEngineBS == nullptr) return FALSE;
  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  const EFI_STATUS status = gEngineBS->LocateHandleBuffer(ByProtocol, &EFI_DRIVER_HEALTH_PROTOCOL_GUID, nullptr, &count, &handles);
  BOOLEAN found = FALSE;
  if (!EFI_ERROR(status) && handles != nullptr) found = FindNthHealthDriver(handles, count, N, Handle, Protocol);
  FreeAndClear(&handles);
  return found;
}

// The first tag of a Component Name 2 language list: its text up to the
// first ';' or its end. A list that is missing, or whose first tag does not
// fit the buffer, gives an empty tag.
VOID FirstLanguageTag(const CHAR8 *Supported, CHAR8 (&Tag)[LANGUAGE_TAG_BYTES]) {
  Tag[0] = 0;
  if (Supported == nullptr) return;
  UINTN length = 0;
  while (length < LANGUAGE_TAG_BYTES && Supported[length] != 0 && Supported[length] != ';') ++length;
  if (length >= LANGUAGE_TAG_BYTES) return;
  CopyBytes(Tag, Supported, length);
  Tag[length] = 0;
}

EFI_COMPONENT_NAME2_PROTOCOL *ComponentName2(EFI_HANDLE Handle) {
  EFI_COMPONENT_NAME2_PROTOCOL *name = nullptr;
  if (Handle == nullptr ||
      EFI_ERROR(gEngineBS->HandleProtocol(Handle, &EFI_COMPONENT_NAME2_PROTOCOL_GUID, reinterpret_cast<VOID **>(&name))))
    return nullptr;
  return name;
}

// The driver's own name in its first language; null when it gives none. The
// text stays the driver's.
const CHAR16 *DriverName(EFI_HANDLE Driver) {
  EFI_COMPONENT_NAME2_PROTOCOL *protocol = ComponentName2(Driver);
  if (protocol == nullptr || protocol->GetDriverName == nullptr) return nullptr;
  CHAR8 tag[LANGUAGE_TAG_BYTES];
  FirstLanguageTag(protocol->SupportedLanguages, tag);
  CHAR16 *name = nullptr;
  if (EFI_ERROR(protocol->GetDriverName(protocol, tag, &name))) return nullptr;
  return name;
}

const CHAR16 *ControllerName(EFI_HANDLE Controller, EFI_HANDLE Child) {
  EFI_COMPONENT_NAME2_PROTOCOL *protocol = ComponentName2(HealthDriverHandle);
  if (protocol == nullptr || protocol->GetControllerName == nullptr) return nullptr;
  CHAR8 tag[LANGUAGE_TAG_BYTES];
  FirstLanguageTag(protocol->SupportedLanguages, tag);
  CHAR16 *name = nullptr;
  if (EFI_ERROR(protocol->GetControllerName(protocol, Controller, Child, tag, &name))) return nullptr;
  return name;
}

DRIVER_HEALTH_ENTRY *AppendHealthEntry(EFI_HANDLE Controller, EFI_HANDLE Child, UINT32 Status) {
  DRIVER_HEALTH_ENTRY *entry = static_cast<DRIVER_HEALTH_ENTRY *>(AllocZeroPool(sizeof(DRIVER_HEALTH_ENTRY)));
  if (entry == nullptr) return nullptr;
  entry->ControllerHandle = Controller;
  entry->ChildHandle = Child;
  entry->HealthStatus = Status;
  DRIVER_HEALTH_ENTRY **tail = &DriverHealthEntries;
  while (*tail != nullptr) tail = &(*tail)->Next;
  *tail = entry;
  return entry;
}

// The list never holds more entries than its 16-bit count can tell.
constexpr UINTN MAX_HEALTH_ENTRIES = 0xFFFF;

UINT16 CollectControllerHealth(UINT16 N) {
  EFI_HANDLE driver = nullptr;
  EFI_DRIVER_HEALTH_PROTOCOL *protocol = nullptr;
  if (!LocateHealthDriver(N, &driver, &protocol)) return 0;
  HealthDriverHandle = driver;
  HealthDriverProtocol = protocol;
  if (protocol->GetHealthStatus == nullptr) return 0;

  EFI_HANDLE *handles = nullptr;
  UINTN count = 0;
  EFI_STATUS status = gEngineBS->LocateHandleBuffer(AllHandles, nullptr, nullptr, &count, &handles);
  if (EFI_ERROR(status) || handles == nullptr) {
    TraceFailure("Driver health: listing the handles", status);
    FreeAndClear(&handles);
    return 0;
  }
  UINTN appended = 0;
  for (UINTN x = 0; x < count && appended < MAX_HEALTH_ENTRIES; ++x) {
    if (handles[x] == nullptr) continue;
    EFI_DRIVER_HEALTH_STATUS health = EfiDriverHealthStatusHealthy;
    if (EFI_ERROR(protocol->GetHealthStatus(protocol, handles[x], nullptr, &health, nullptr, nullptr))) continue;
    if (AppendHealthEntry(handles[x], nullptr, health) != nullptr) ++appended;
    for (UINTN y = 0; y < count && appended < MAX_HEALTH_ENTRIES; ++y) {
      if (handles[y] == nullptr) continue;
      health = EfiDriverHealthStatusHealthy;
      if (EFI_ERROR(protocol->GetHealthStatus(protocol, handles[x], handles[y], &health, nullptr, nullptr))) continue;
      if (AppendHealthEntry(handles[x], handles[y], health) != nullptr) ++appended;
    }
  }
  FreeAndClear(&handles);
  return static_cast<UINT16>(appended);
}

POST_MANAGER_PROTOCOL *PostManager() {
  POST_MANAGER_PROTOCOL *post = nullptr;
  if (gEngineBS == nullptr ||
      EFI_ERROR(gEngineBS->LocateProtocol(&POST_MANAGER_PROTOCOL_GUID, nullptr, reinterpret_cast<VOID **>(&post))) ||
      post == nullptr || post->ShowPostMessageBox == nullptr)
    return nullptr;
  return post;
}

// A box of the engine's "Driver Health" title with Text; the status of the
// box and the button chosen in *Answer.
EFI_STATUS ShowHealthBox(POST_MANAGER_PROTOCOL *Post, CHAR16 *Text, UINT8 Type, UINT8 *Answer) {
  CHAR16 *title = GetHiiString(ENGINE_STRING_HANDLE, STR_DRIVER_HEALTH, nullptr);
  CHAR16 empty[1] = {0};
  const EFI_STATUS status = Post->ShowPostMessageBox(title != nullptr ? title : empty, Text != nullptr ? Text : empty, Type, Answer);
  FreeAndClear(&title);
  if (EFI_ERROR(status)) TraceFailure("Driver health: the box", status);
  return status;
}

// Appends Text and a line feed to *Message (a pool text or null). When the
// text cannot grow, what was collected is lost and *Message is null again.
VOID AppendMessageLine(CHAR16 **Message, const CHAR16 *Text) {
  const UINTN have = *Message != nullptr ? StrLength(*Message) : 0;
  const UINTN add = StrLength(Text);
  CHAR16 *grown = static_cast<CHAR16 *>(AllocZeroPool((have + add + 2) * sizeof(CHAR16)));
  if (grown != nullptr) {
    if (have != 0) CopyBytes(grown, *Message, have * sizeof(CHAR16));
    CopyBytes(grown + have, Text, add * sizeof(CHAR16));
    grown[have + add] = u'\n';
  }
  FreeAndClear(Message);
  *Message = grown;
}

VOID ShowHealthMessages(POST_MANAGER_PROTOCOL *Post, const EFI_DRIVER_HEALTH_HII_MESSAGE *List) {
  if (List == nullptr) return;
  CHAR16 *message = nullptr;
  for (UINTN i = 0; i < MAX_SHOWN_MESSAGES && List[i].HiiHandle != nullptr; ++i) {
    if (List[i].StringId == INVALID_STRING_TOKEN) continue;
    CHAR16 *text = GetHiiString(List[i].HiiHandle, List[i].StringId, nullptr);
    if (text != nullptr && text[0] != 0) AppendMessageLine(&message, text);
    FreeAndClear(&text);
  }
  if (message == nullptr) return;
  UINT8 answer = 0;
  (VOID)ShowHealthBox(Post, message, MESSAGE_BOX_OK, &answer);  // a failed box is traced; there is nothing else to do
  FreeAndClear(&message);
}

// One query of an entry's controller with its messages and form handle. The
// message list of an earlier query is freed first.
struct HealthQuery {
  EFI_DRIVER_HEALTH_STATUS Status = EfiDriverHealthStatusHealthy;
  EFI_DRIVER_HEALTH_HII_MESSAGE *Messages = nullptr;
  EFI_HII_HANDLE Form = nullptr;
  BOOLEAN Asked = FALSE;
  EFI_STATUS Result = EFI_NOT_READY;

  EFI_STATUS Ask(const DRIVER_HEALTH_ENTRY *Entry) {
    FreeAndClear(&Messages);
    Status = EfiDriverHealthStatusHealthy;
    Form = nullptr;
    Asked = TRUE;
    Result = HealthDriverProtocol->GetHealthStatus(HealthDriverProtocol, Entry->ControllerHandle, Entry->ChildHandle, &Status, &Messages,
                                                   &Form);
    if (EFI_ERROR(Result)) {
      TraceFailure("Driver health: a controller's state", Result);
      FreeAndClear(&Messages);
    }
    return Result;
  }
  ~HealthQuery() { FreeAndClear(&Messages); }
};

// Leads the control to the first page of the driver's configuration form: it
// becomes the control's target, listed, below the control's page.
VOID LeadToConfigurationForm(CONTROL_RECORD *Control, EFI_HII_HANDLE Form) {
  if (Control == nullptr || gPageTable == nullptr) return;
  const UINT64 wanted = HandleValue(Form);
  for (UINTN i = 0; i < gPageTable->Count; ++i) {
    PAGE_RECORD *page = nullptr;
    if (EFI_ERROR(GetPageRecord(i, &page)) || page == nullptr || page->HiiHandle != wanted) continue;
    Control->TargetPageIndex = static_cast<UINT16>(i);
    page->Flags &= ~PAGE_FLAG_NOT_LISTED;
    page->ParentPageIndex = Control->PageIndex;
    // A running text browser takes the page again from its record and
    // shows it.
    BROWSER_APPLICATION *app = BrowserApplication;
    if (app != nullptr && i < app->PageCount) {
      if (app->Pages[i] != nullptr) {
        (VOID)BrowserPageMethods.Destroy(app->Pages[i], FALSE);  // keeps the object for its new record
        const EFI_STATUS status = BrowserPageMethods.Initialize(app->Pages[i], page);
        if (EFI_ERROR(status) && status != EFI_UNSUPPORTED) TraceFailure("Driver health: the configuration page", status);
      }
      app->CurrentPage = static_cast<UINT32>(i);
      app->Redraw = 1;
    }
    return;
  }
}

EFI_STATUS RepairEntry(const DRIVER_HEALTH_ENTRY *Entry) {
  const EFI_STATUS status = HealthDriverProtocol->Repair == nullptr
                                ? EFI_UNSUPPORTED
                                : HealthDriverProtocol->Repair(HealthDriverProtocol, Entry->ControllerHandle, Entry->ChildHandle, nullptr);
  return TracedStatus("Driver health: a repair", status);
}

// TRUE when the user answers Ok to the engine's question Token in a
// "Driver Health" box.
BOOLEAN ConfirmHealthAction(POST_MANAGER_PROTOCOL *Post, UINT16 Token) {
  CHAR16 *text = GetHiiString(ENGINE_STRING_HANDLE, Token, nullptr);
  UINT8 answer = 1;
  const EFI_STATUS box = ShowHealthBox(Post, text, MESSAGE_BOX_OK_CANCEL, &answer);
  FreeAndClear(&text);
  return !EFI_ERROR(box) && answer == 0 ? TRUE : FALSE;
}

// --- The controllers of a device's drivers ---------------------------------

// The handles a walk has looked at, so that a cycle in the open relations
// ends it.
struct VisitedHandles {
  EFI_HANDLE *Handles = nullptr;
  UINTN Count = 0;
  UINTN Capacity = 0;

  BOOLEAN Contains(EFI_HANDLE Handle) const {
    for (UINTN i = 0; i < Count; ++i)
      if (Handles[i] == Handle) return TRUE;
    return FALSE;
  }
  // FALSE when the handle cannot be kept (out of memory).
  BOOLEAN Add(EFI_HANDLE Handle) {
    if (Count == Capacity) {
      const UINTN capacity = Capacity == 0 ? 16 : Capacity * 2;
      EFI_HANDLE *grown = static_cast<EFI_HANDLE *>(AllocPool(capacity * sizeof(EFI_HANDLE)));
      if (grown == nullptr) return FALSE;
      if (Count != 0) CopyBytes(grown, Handles, Count * sizeof(EFI_HANDLE));
      FreeAndClear(&Handles);
      Handles = grown;
      Capacity = capacity;
    }
    Handles[Count++] = Handle;
    return TRUE;
  }
  ~VisitedHandles() { FreeAndClear(&Handles); }
};

constexpr UINT32 OPENED_FOR_CONTROLLER = EFI_OPEN_PROTOCOL_BY_DRIVER | EFI_OPEN_PROTOCOL_BY_CHILD_CONTROLLER;

BOOLEAN AgentLeadsToController(EFI_HANDLE Agent, EFI_HANDLE Device, VisitedHandles *Visited);

// Walks the opens of every protocol of Handle: an open by a driver or for a
// child whose agent or controller is the device answers TRUE; otherwise the
// walk goes on into the open's agent.
BOOLEAN OpensLeadToController(EFI_HANDLE Handle, EFI_HANDLE Device, VisitedHandles *Visited, BOOLEAN *Failed) {
  EFI_GUID **protocols = nullptr;
  UINTN protocolCount = 0;
  if (EFI_ERROR(gEngineBS->ProtocolsPerHandle(Handle, &protocols, &protocolCount)) || protocols == nullptr) {
    FreeAndClear(&protocols);
    *Failed = TRUE;
    return FALSE;
  }
  BOOLEAN found = FALSE;
  for (UINTN p = 0; p < protocolCount && !found; ++p) {
    EFI_OPEN_PROTOCOL_INFORMATION_ENTRY *opens = nullptr;
    UINTN openCount = 0;
    if (EFI_ERROR(gEngineBS->OpenProtocolInformation(Handle, protocols[p], &opens, &openCount)) || opens == nullptr) {
      FreeAndClear(&opens);
      continue;
    }
    for (UINTN o = 0; o < openCount && !found; ++o) {
      if ((opens[o].Attributes & OPENED_FOR_CONTROLLER) == 0) continue;
      if (opens[o].AgentHandle == Device || opens[o].ControllerHandle == Device) found = TRUE;
      else if (AgentLeadsToController(opens[o].AgentHandle, Device, Visited)) found = TRUE;
    }
    FreeAndClear(&opens);
  }
  FreeAndClear(&protocols);
  return found;
}

BOOLEAN AgentLeadsToController(EFI_HANDLE Agent, EFI_HANDLE Device, VisitedHandles *Visited) {
  // A handle already walked gave FALSE (a TRUE ends every walk): asking it
  // again would give FALSE again, or never end on a cycle.
  if (Agent == nullptr || Visited->Contains(Agent) || !Visited->Add(Agent)) return FALSE;
  BOOLEAN failed = FALSE;
  return OpensLeadToController(Agent, Device, Visited, &failed);
}

}  // namespace

VOID FreeDriverHealthList() {
  while (DriverHealthEntries != nullptr) {
    DRIVER_HEALTH_ENTRY *next = DriverHealthEntries->Next;
    FreeAndClear(&DriverHealthEntries);
    DriverHealthEntries = next;
  }
}

DRIVER_HEALTH_ENTRY *GetDriverHealthEntry(UINTN N) {
  DRIVER_HEALTH_ENTRY *entry = DriverHealthEntries;
  for (UINTN i = 0; entry != nullptr && i < N; ++i) entry = entry->Next;
  return entry;
}

CHAR16 *GetDriverHealthName(UINT16 N) {
  EFI_HANDLE driver = nullptr;
  EFI_DRIVER_HEALTH_PROTOCOL *protocol = nullptr;
  if (!LocateHealthDriver(N, &driver, &protocol)) return nullptr;

  EFI_DRIVER_HEALTH_STATUS health = EfiDriverHealthStatusHealthy;
  const EFI_STATUS query = protocol->GetHealthStatus == nullptr
                               ? EFI_UNSUPPORTED
                               : protocol->GetHealthStatus(protocol, nullptr, nullptr, &health, nullptr, nullptr);

  const CHAR16 *name = DriverName(driver);
  CHAR16 *made = nullptr;
  if (name == nullptr) {
    EFI_DEVICE_PATH_PROTOCOL *path = nullptr;
    if (!EFI_ERROR(gEngineBS->HandleProtocol(driver, &EFI_DEVICE_PATH_PROTOCOL_GUID, reinterpret_cast<VOID **>(&path))) && path != nullptr)
      made = UpcallDevicePathToStr(path);
    if (made == nullptr) {
      // No name and no path text: the handle alone, without a state.
      made = static_cast<CHAR16 *>(AllocPool(DRIVER_HANDLE_TEXT_CHARS * sizeof(CHAR16)));
      if (made != nullptr) FormatText(made, DRIVER_HANDLE_TEXT_CHARS, u"Driver At Handle %lx", HandleValue(driver));
      return made;
    }
    name = made;
  }
  CHAR16 *text = EFI_ERROR(query) ? StrDuplicate(name) : JoinNameAndStatus(name, health);
  FreeAndClear(&made);
  return text;
}

EFI_STATUS BuildDriverHealthList(UINT16 N) {
  FreeDriverHealthList();
  const UINT64 count = CollectControllerHealth(N);
  if (gEngineRT == nullptr) return EFI_NOT_READY;
  UINT8 data[8];
  WriteU64(data, count);
  EFI_GUID guid = DRV_HEALTH_CTRL_CNT_GUID;
  const EFI_STATUS status =
      gEngineRT->SetVariable(const_cast<CHAR16 *>(u"DrvHealthCtrlCnt"), &guid, DRV_HEALTH_CTRL_CNT_ATTRIBUTES, sizeof(data), data);
  if (EFI_ERROR(status)) TraceFailure("Driver health: writing DrvHealthCtrlCnt", status);
  return status;
}

CHAR16 *GetControllerHealthName(DRIVER_HEALTH_ENTRY *Entry) {
  if (Entry == nullptr || HealthDriverProtocol == nullptr || HealthDriverProtocol->GetHealthStatus == nullptr) return nullptr;
  EFI_DRIVER_HEALTH_STATUS health = EfiDriverHealthStatusHealthy;
  if (EFI_ERROR(HealthDriverProtocol->GetHealthStatus(HealthDriverProtocol, Entry->ControllerHandle, Entry->ChildHandle, &health, nullptr,
                                                      nullptr)))
    return nullptr;
  Entry->HealthStatus = health;
  const CHAR16 *name = ControllerName(Entry->ControllerHandle, Entry->ChildHandle);
  if (name != nullptr) return JoinNameAndStatus(name, health);
  CHAR16 made[CONTROLLER_HANDLE_TEXT_CHARS];
  FormatText(made, CONTROLLER_HANDLE_TEXT_CHARS, u"Controller %lx Child %lx", HandleValue(Entry->ControllerHandle),
             HandleValue(Entry->ChildHandle));
  return JoinNameAndStatus(made, health);
}

VOID ProcessDriverHealthEntry(CONTROL_RECORD *Control, UINT16 N) {
  POST_MANAGER_PROTOCOL *post = PostManager();
  if (post == nullptr) return;
  DRIVER_HEALTH_ENTRY *entry = GetDriverHealthEntry(N);
  if (entry == nullptr || HealthDriverProtocol == nullptr || HealthDriverProtocol->GetHealthStatus == nullptr) {
    DebugPrint(0, "Driver health: no entry %d in the list\n", N);
    return;
  }
  const UINT32 stored = entry->HealthStatus;
  HealthQuery query;
  switch (stored) {
    case EfiDriverHealthStatusHealthy:
    case EfiDriverHealthStatusFailed:
      if (!EFI_ERROR(query.Ask(entry))) ShowHealthMessages(post, query.Messages);
      break;
    case EfiDriverHealthStatusRepairRequired:
      if (!EFI_ERROR(RepairEntry(entry)) && !EFI_ERROR(query.Ask(entry))) ShowHealthMessages(post, query.Messages);
      break;
    case EfiDriverHealthStatusReconnectRequired:
      if (!ConfirmHealthAction(post, STR_RECONNECT_CONTROLLER)) return;
      (VOID)gEngineBS->DisconnectController(entry->ControllerHandle, nullptr, nullptr);  // results ignored: the driver reports the new state
      (VOID)gEngineBS->ConnectController(entry->ControllerHandle, nullptr, nullptr, TRUE);
      return;
    case EfiDriverHealthStatusRebootRequired:
      if (!ConfirmHealthAction(post, STR_REBOOT_SYSTEM)) return;
      for (DRIVER_HEALTH_ENTRY *e = DriverHealthEntries; e != nullptr; e = e->Next)
        if (e->HealthStatus == EfiDriverHealthStatusRepairRequired) (VOID)RepairEntry(e);  // traced; the reset follows whatever the repairs gave
      FreeDriverHealthList();
      FreeAndClear(&query.Messages);
      gEngineRT->ResetSystem(EfiResetCold, EFI_SUCCESS, 0, nullptr);
      return;
    default:
      break;
  }
  if (stored != EfiDriverHealthStatusConfigurationRequired && !(query.Asked && query.Status == EfiDriverHealthStatusConfigurationRequired))
    return;
  if (!query.Asked || query.Status != EfiDriverHealthStatusConfigurationRequired)
    (VOID)query.Ask(entry);  // the answer is kept in query.Result, looked at below
  if (EFI_ERROR(query.Result) || query.Form == nullptr) return;
  ShowHealthMessages(post, query.Messages);
  LeadToConfigurationForm(Control, query.Form);
}

BOOLEAN IsHealthDriverController(EFI_HANDLE Device) {
  if (gEngineBS == nullptr) return FALSE;
  EFI_HANDLE *drivers = nullptr;
  UINTN count = 0;
  if (EFI_ERROR(gEngineBS->LocateHandleBuffer(ByProtocol, &EFI_DRIVER_HEALTH_PROTOCOL_GUID, nullptr, &count, &drivers)) || drivers == nullptr) {
    FreeAndClear(&drivers);
    return FALSE;
  }
  VisitedHandles visited;
  BOOLEAN found = FALSE;
  for (UINTN i = 0; i < count && !found; ++i) {
    BOOLEAN failed = FALSE;
    found = OpensLeadToController(drivers[i], Device, &visited, &failed);
    if (failed) break;
  }
  FreeAndClear(&drivers);
  return found;
}

EFI_STATUS RepairBootDevice(EFI_DEVICE_PATH_PROTOCOL *DevicePath) {
  if (DevicePath == nullptr || gEngineBS == nullptr) return EFI_INVALID_PARAMETER;
  EFI_DEVICE_PATH_PROTOCOL *remaining = DevicePath;
  EFI_HANDLE device = nullptr;
  EFI_STATUS status = gEngineBS->LocateDevicePath(&EFI_DEVICE_PATH_PROTOCOL_GUID, &remaining, &device);
  if (EFI_ERROR(status)) return status;
  if (!IsHealthDriverController(device)) return EFI_UNSUPPORTED;
  EFI_DRIVER_HEALTH_PROTOCOL *protocol = nullptr;
  status = gEngineBS->HandleProtocol(device, &EFI_DRIVER_HEALTH_PROTOCOL_GUID, reinterpret_cast<VOID **>(&protocol));
  if (EFI_ERROR(status)) return status;
  if (protocol == nullptr || protocol->GetHealthStatus == nullptr) return EFI_UNSUPPORTED;
  EFI_DRIVER_HEALTH_STATUS health = EfiDriverHealthStatusHealthy;
  EFI_HII_HANDLE form = nullptr;
  status = protocol->GetHealthStatus(protocol, device, nullptr, &health, nullptr, &form);
  if (EFI_ERROR(status)) return status;
  if (health == EfiDriverHealthStatusRepairRequired) {
    if (protocol->Repair == nullptr || EFI_ERROR(protocol->Repair(protocol, device, nullptr, nullptr))) return EFI_UNSUPPORTED;
  }
  if (EFI_ERROR(protocol->GetHealthStatus(protocol, device, nullptr, &health, nullptr, &form))) return EFI_UNSUPPORTED;
  return health == EfiDriverHealthStatusHealthy ? EFI_SUCCESS : EFI_UNSUPPORTED;
}
