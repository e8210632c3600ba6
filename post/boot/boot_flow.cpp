#include "post/boot/boot_flow.h"

#include "engine/engine_globals.h"
#include "engine/session/enter_setup.h"
#include "engine/session/entry.h"
#include "engine/hii_strings.h"
#include "engine/hooks.h"
#include "engine/legacy_dev_order.h"
#include "engine/session/setup_data_init.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "post/boot/boot_flow_links.h"
#include "post/boot/boot_flow_table.h"
#include "post/screen/boot_graphics.h"
#include "post/boot/boot_options.h"
#include "post/language_list.h"
#include "engine/named_event.h"
#include "post/services/passwords.h"
#include "post/services/post_keys.h"
#include "post/services/post_manager.h"
#include "post/screen/post_screen.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/hardware.h"
#include "support/pool.h"
#include "support/variable.h"
#include "interfaces/board/platform_setup.h"
#include "uefi/protocols/simple_text_in.h"
#include "uefi/protocols/simple_text_out.h"
#include "uefi/runtime_services.h"

// The boot-flow value of the current call and its post time-out timer (the
// key poll reads and writes them).
UINT32 BootFlowCopy = 0;

UINT64 BootFlowNesting = 0;

namespace {

constexpr UINT16 KEYBOARD_STATUS_PORT = 0x64;
constexpr UINT8 KEYBOARD_OUTPUT_FULL = 0x01;
constexpr UINT16 POST_CODE_PORT = 0x80;
constexpr UINT64 KEY_DRAIN_PERIOD = 1000000;  // 0.1 s in 100 ns units
constexpr UINTN KEY_DRAIN_STALL_US = 1000000;

// Post waits in tenths of a second.
constexpr UINT32 WAIT_FOREVER = 0xFFFF;
constexpr UINT32 WAIT_LONGEST = 0xFFFE;
constexpr UINT16 LONGEST_TIMEOUT_SECONDS = 6552;
constexpr UINT64 TENTH_OF_SECOND = 1000000;  // in 100 ns units

constexpr UINT32 STORED_ATTRIBUTES = EFI_VARIABLE_NON_VOLATILE | EFI_VARIABLE_BOOTSERVICE_ACCESS | EFI_VARIABLE_RUNTIME_ACCESS;

// Bytes of the Setup variable that the platform request looks at.
constexpr UINTN SETUP_REQUEST_ENABLE = 4;
constexpr UINTN SETUP_REQUEST_MODE = 5;
constexpr UINTN SETUP_REQUEST_CODE = 353;
constexpr UINTN SETUP_REQUEST_ARMED = 354;

// What the boot path leaves for the loop of the flow.
enum BOOT_PATH_RESULT { BOOT_PATH_TO_SETUP_DECISION, BOOT_PATH_END_CALL };

EFI_GUID GlobalGuid() { return EFI_GLOBAL_VARIABLE; }


VOID EFIAPI OnKeyDrainTimer(EFI_EVENT Event, VOID *Context) { RunPollPostKeysHook(Event, Context); }

// The keyboard still holds keys of an earlier stage in boot-flow value 7:
// give the post-key poll a second to take them.
VOID DrainKeyboardForHandOver() {
  if (ReadBootFlowVariable() != BOOT_FLOW_HAND_OVER) return;
  if ((IoRead8(KEYBOARD_STATUS_PORT) & KEYBOARD_OUTPUT_FULL) == 0) return;
  EFI_EVENT timer = nullptr;
  if (EFI_ERROR(gEngineBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnKeyDrainTimer, nullptr, &timer))) timer = nullptr;
  if (timer != nullptr && EFI_ERROR(gEngineBS->SetTimer(timer, TimerPeriodic, KEY_DRAIN_PERIOD))) {
    TraceFailure("CloseEvent", gEngineBS->CloseEvent(timer));
    timer = nullptr;
  }
  IoWrite8(POST_CODE_PORT, IoRead8(KEYBOARD_STATUS_PORT));
  (VOID)gEngineBS->Stall(KEY_DRAIN_STALL_US);  // only a delay
  RunPollPostKeysHook(nullptr, nullptr);
  if (timer != nullptr) TraceFailure("CloseEvent", gEngineBS->CloseEvent(timer));
}

// The post time-out variable in tenths of a second; a missing (or short)
// variable is written as 10 seconds.
UINT32 PostWaitTenths() {
  UINTN size = 0;
  // The variable cache was read from the store earlier in this boot.
  VOID *value = GetVariableCachedFirst(VAR_INDEX_POST_TIMEOUT, &size);
  UINT16 seconds = DEFAULT_POST_TIMEOUT;
  if (value != nullptr && size >= sizeof(UINT16)) {
    seconds = ReadU16(static_cast<const UINT8 *>(value));
  } else {
    UINT16 fallback = DEFAULT_POST_TIMEOUT;
    TraceFailure("the post time-out default", SetVariableByIndex(VAR_INDEX_POST_TIMEOUT, &fallback, sizeof(fallback)));
  }
  FreeAndClear(&value);
  if (seconds == 0xFFFF) return WAIT_FOREVER;
  if (seconds > LONGEST_TIMEOUT_SECONDS) return WAIT_LONGEST;
  return UINT32(seconds) * 10u;
}

// A copy of the boot-flow value made before the variable was looked at is
// brought in line with it. FALSE when the call is to end.
BOOLEAN ReconcileBootFlowCopy() {
  if (BootFlowCopy == 0 && EnterSetupRequest != 1) return TRUE;
  UINT32 stored = ReadBootFlowVariable();
  if (stored == BOOT_FLOW_HAND_OVER) {
    if (BootFlowCopy != BOOT_FLOW_HAND_OVER || EnterSetupRequest == 1) return FALSE;
    BootFlowCopy = 0;
  } else if (stored != 0) {
    BootFlowCopy = 0;
  } else {
    TraceFailure("BootFlow", WriteBootFlowVariable(BootFlowCopy));
  }
  return TRUE;
}

VOID ClearCmosFailRequest() {
  EFI_GUID guid = CMOS_FAIL_FLAG_VARIABLE_GUID;
  UINT8 flag[2] = {};
  if (!ReadExactVariable(u"CMOSfailflag", &guid, flag, sizeof(flag)) || flag[1] != 1) return;
  flag[1] = 0;
  TraceFailure("SetVariable", gEngineRT->SetVariable(u"CMOSfailflag", &guid, STORED_ATTRIBUTES, sizeof(flag), flag));
}

// A platform module's request for setup after its CMOS check.
VOID ExaminePlatformRequest() {
  EFI_GUID requestGuid = PLATFORM_SETUP_REQUEST_PROTOCOL_GUID;
  VOID *found = nullptr;
  if (EFI_ERROR(gEngineBS->LocateProtocol(&requestGuid, nullptr, &found)) || found == nullptr) return;
  auto *request = static_cast<PLATFORM_SETUP_REQUEST_PROTOCOL *>(found);

  // The Setup bytes count only as far as the variable reaches.
  UINT8 setup[SETUP_VARIABLE_BUFFER_SIZE] = {};
  UINTN setupSize = 0;
  if (ReadBootFlowVariable() == BOOT_FLOW_HAND_OVER) {
    EFI_GUID setupGuid = SETUP_VARIABLE_GUID;
    UINTN size = sizeof(setup);
    if (!EFI_ERROR(gEngineRT->GetVariable(u"Setup", &setupGuid, nullptr, &size, setup)) && size <= sizeof(setup)) setupSize = size;
    for (UINTN i = setupSize; i < sizeof(setup); ++i) setup[i] = 0;
    if (setupSize > SETUP_REQUEST_MODE && setup[SETUP_REQUEST_ENABLE] != 0 && setup[SETUP_REQUEST_MODE] != 2) request->Refresh();
    request->Request = 0;
  } else {
    request->Refresh();
  }

  EFI_GUID checkGuid = PLATFORM_SETUP_CHECK_PROTOCOL_GUID;
  found = nullptr;
  if (EFI_ERROR(gEngineBS->LocateProtocol(&checkGuid, nullptr, &found)) || found == nullptr) return;
  auto *check = static_cast<PLATFORM_SETUP_CHECK_PROTOCOL *>(found);
  if (EFI_ERROR(check->Check(request))) return;
  BOOLEAN asked = request->Request == 1 || request->SecondRequest == 1 ||
                  (setupSize > SETUP_REQUEST_ARMED && setup[SETUP_REQUEST_ARMED] == 1 && setup[SETUP_REQUEST_CODE] == 0x0B);
  if (!asked) return;
  ClearGopScreen();
  ClearBgrtDisplayed();
  UINT8 answer = 0;
  EFI_STATUS status = request->Query(&answer);
  if (status == PLATFORM_SETUP_REQUEST_FORCED || answer == 1) {
    EnterSetupRequest = 1;
    BootFlowCopy = 0;
    TraceFailure("BootFlow", WriteBootFlowVariable(0));
  }
  ClearCmosFailRequest();
}

// The post wait: until the time-out flag is set, keys are polled.
VOID RunPostWait(UINT32 Tenths, volatile UINT8 *TimedOut) {
  if (Tenths != WAIT_FOREVER) {
    EFI_EVENT timer = nullptr;
    if (!EFI_ERROR(gEngineBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnPostTimeout, const_cast<UINT8 *>(TimedOut),
                                          &timer))) {
      if (EFI_ERROR(gEngineBS->SetTimer(timer, TimerRelative, UINT64(Tenths) * TENTH_OF_SECOND))) {
        // A timer that cannot be armed would never end the wait.
        *TimedOut = 1;
      }
      PostTimeoutEvent = timer;
    } else {
      *TimedOut = 1;
    }
  }
  TraceFailure("the post-wait start event", SignalNamedEvent(&POST_WAIT_START_EVENT_GUID));
  while (*TimedOut == 0) {
    if (EnterSetupRequest != 0 || BootFlowCopy != 0) {
      *TimedOut = 1;
      break;
    }
    RunPollPostKeysHook(nullptr, nullptr);
    RunPostLoopHook();
  }
  TraceFailure("the post-wait end event", SignalNamedEvent(&POST_WAIT_END_EVENT_GUID));
  if (PostTimeoutEvent != nullptr) {
    TraceFailure("CloseEvent", gEngineBS->CloseEvent(PostTimeoutEvent));
    PostTimeoutEvent = nullptr;
  }
}

// The setup decision: runs a stay in setup when it is decided. TRUE when setup ran.
BOOLEAN DecideSetup(UINT8 Decision, EFI_STATUS *Status) {
  EnterSetupRequest = AccessLevel == ACCESS_LEVEL_USER ? 0 : Decision;
  if (EnterSetupRequest != 1) return FALSE;
  PostOutputEnabled = 0;
  SetupActive = 1;
  if (PostStatus != POST_STATUS_BOOT_MENU) PostStatus = POST_STATUS_SETUP;
  if (gEngineST->ConIn != nullptr) TraceFailure("resetting the keyboard", gEngineST->ConIn->Reset(gEngineST->ConIn, FALSE));
  *Status = EnterSetup();
  TraceFailure("the setup-returned event", SignalNamedEvent(&SETUP_RETURNED_EVENT_GUID));
  SetupActive = 0;
  PostOutputEnabled = 1;
  return TRUE;
}

// A BBS option is bootable when its group in the cached LegacyDevOrder is
// whole and its first device is not disabled.
BOOLEAN LegacyGroupBootable(const BOOT_OPTION *Option) {
  UINTN size = 0;
  UINT8 *order = static_cast<UINT8 *>(GetCachedVariable(VAR_INDEX_LEGACY_DEV_ORDER, &size));
  LEGACY_GROUP_VIEW group;
  BOOLEAN bootable = ReadLegacyGroup(order, size, Option->LegacyGroupOffset, &group) && group.Count > 0 &&
                     (LegacyGroupIndex(order, group, 0) >> 8) == 0;
  FreeAndClear(&order);
  return bootable;
}

VOID ShowNoBootOption() {
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = gEngineST->ConOut;
  if (out == nullptr) return;
  CHAR16 *text = GetHiiString(EngineHiiHandle, NO_BOOT_OPTION_TOKEN, nullptr);
  if (text == nullptr) return;
  (VOID)out->OutputString(out, text);  // a notice on the screen: the wait for a key follows either way
  FreeAndClear(&text);
}

// Nothing to boot and a failure row that asks to wait: the user is told and
// a key is awaited until the row or a key decides otherwise. TRUE when setup
// was asked for.
BOOLEAN WaitWhileNothingToBoot() {
  EFI_STATUS result = RunBootFailureFlow();
  while (result == EFI_NOT_STARTED) {
    EFI_SIMPLE_TEXT_INPUT_PROTOCOL *in = gEngineST->ConIn;
    // Without a keyboard no key can change anything: the flow goes on.
    if (in == nullptr) return FALSE;
    ShowNoBootOption();
    UINTN index = 0;
    EFI_EVENT key = in->WaitForKey;
    TraceFailure("WaitForEvent", gEngineBS->WaitForEvent(1, &key, &index));
    RunPollPostKeysHook(nullptr, nullptr);
    if (EnterSetupRequest == 1) return TRUE;
    result = RunBootFailureFlow();
    BootFlowCopy = 0;
  }
  return FALSE;
}

// The leading run of BootOrder entries that name active options.
UINTN CountLeadingActive(const UINT16 *Order, UINTN Count) {
  UINTN n = 0;
  while (n < Count) {
    BOOT_OPTION *option = FindBootOption(Order[n]);
    if (option == nullptr || (option->Attributes & LOAD_OPTION_ACTIVE) == 0) break;
    ++n;
  }
  return n;
}

// The boot path. On BOOT_PATH_TO_SETUP_DECISION *Decision holds the next
// setup decision.
BOOT_PATH_RESULT RunBootPath(EFI_STATUS *Status, UINT8 *Decision) {
  if (gVariableCache == nullptr || gVariableCacheCount <= VAR_INDEX_ENGINE_SETUP ||
      gVariableCache[VAR_INDEX_ENGINE_SETUP].Size < ENGINE_SETUP_RECORD_SIZE)
    TraceFailure("the setup data for the boot", CleanupSetupEngine(InitializeSetupData()));
  PostStatus = POST_STATUS_BOOTING;
  RunBeforeBootHook();

  EFI_GUID global = GlobalGuid();
  UINT16 next = 0;
  if (ReadExactVariable(u"BootNext", &global, &next, sizeof(next))) {
    TraceFailure("SetVariable", gEngineRT->SetVariable(u"BootNext", &global, STORED_ATTRIBUTES, 0, nullptr));
    if (BootFlowCopy == BOOT_FLOW_HAND_OVER) return BOOT_PATH_END_CALL;
    // A BootNext that does not start falls through to BootOrder.
    TraceFailure("booting BootNext", BootFlowBootOption(next, nullptr));
  }

  UINTN size = 0;
  VOID *raw = nullptr;
  if (EFI_ERROR(ReadVariableGrow(u"BootOrder", &global, nullptr, &size, &raw))) size = 0;
  UINT16 *order = static_cast<UINT16 *>(raw);
  UINTN count = order != nullptr ? size / sizeof(UINT16) : 0;
  UINTN n = CountLeadingActive(order, count);

  if (n == 0) {
    BOOLEAN toSetup = WaitWhileNothingToBoot();
    FreeAndClear(&order);
    if (toSetup) {
      *Decision = 1;
      return BOOT_PATH_TO_SETUP_DECISION;
    }
  } else {
    BOOLEAN firstReturned = FALSE;
    for (UINTN j = 0; j < n; ++j) {
      BOOT_OPTION *option = FindBootOption(order[j]);
      BOOLEAN tried = FALSE;
      if (option != nullptr && (option->Attributes & LOAD_OPTION_ACTIVE) != 0 &&
          (!IsBbsDevicePath(option->DevicePath) || LegacyGroupBootable(option))) {
        *Status = BootFlowBootOption(order[j], &order[j]);
        tried = TRUE;
        if (!firstReturned) {
          firstReturned = TRUE;
          TraceFailure("the first-boot-returned event", SignalNamedEvent(&FIRST_BOOT_RETURNED_EVENT_GUID));
          if (BootFlowCopy == BOOT_FLOW_HAND_OVER) {
            FreeAndClear(&order);
            return BOOT_PATH_END_CALL;
          }
        }
      }
      if (j != n - 1) continue;
      if (!tried || RunBootFailureFlow() != EFI_NOT_STARTED) break;
      RunPollPostKeysHook(nullptr, nullptr);
      if (EnterSetupRequest == 1) {
        FreeAndClear(&order);
        *Decision = 1;
        return BOOT_PATH_TO_SETUP_DECISION;
      }
      j = ~UINTN(0);  // the whole run again
    }
    FreeAndClear(&order);
  }

  if (AccessLevel != ACCESS_LEVEL_USER) {
    *Decision = 1;
    return BOOT_PATH_TO_SETUP_DECISION;
  }
  // A last try that mostly finds no legacy BIOS or device: the setup decision follows either way.
  (VOID)BootFlowLegacyBootAny();
  *Decision = EnterSetupRequest;
  return BOOT_PATH_TO_SETUP_DECISION;
}

EFI_STATUS EndWith(EFI_STATUS Status) {
  EndBootFlow();
  return Status;
}

}  // namespace

VOID EFIAPI OnPostTimeout(EFI_EVENT Event, VOID *Context) {
  if (Context != nullptr) *static_cast<volatile UINT8 *>(Context) = 1;
}

VOID EndBootFlow() {
  BootFlowCopy = 0;
  if (BootFlowNesting > 0) --BootFlowNesting;
  TraceFailure("BootFlow", WriteBootFlowVariable(0));
}

EFI_STATUS EFIAPI RunBootFlow() {
  if (BootFlowNesting++ != 0) {
    EFI_STATUS status = EFI_UNSUPPORTED;
    DecideSetup(1, &status);
    --BootFlowNesting;
    return status;
  }

  EFI_STATUS status = EFI_SUCCESS;
  EFI_GUID kivGuid = ENTER_KIV_UPDATE_VARIABLE_GUID;
  UINT8 kiv = 0;
  if (ReadExactVariable(u"EnterKivUpdate", &kivGuid, &kiv, sizeof(kiv)) && kiv == 1) BootFlowCopy = BOOT_FLOW_KIV_UPDATE;
  RunBootFlowStartHook();

  if (ConsoleControl == nullptr) {
    InitPostScreen();
    PreparePostInput();
  }
  if (gVariableCache == nullptr) {
    VARIABLE_CACHE_ENTRY *cache = nullptr;
    TraceFailure("the variable cache", BuildVariableCache(&cache, nullptr));
  }
  StopPostKeyTimer();

  if (EnterSetupRequest == 0) DrainKeyboardForHandOver();

  // Whatever level the caller ran at, the flow runs at application level.
  gEngineBS->RaiseTPL(TPL_HIGH_LEVEL);
  gEngineBS->RestoreTPL(TPL_APPLICATION);
  TraceFailure("the boot option list", EnumerateBootOptions());
  BuildLanguageList();
  UpdateVersionStrings();
  PostStatus = POST_STATUS_RUNNING;

  UINT32 tenths = PostWaitTenths();
  volatile UINT8 timedOut = tenths == 0 ? 1 : 0;

  RunPollPostKeysHook(nullptr, nullptr);

  if (!ReconcileBootFlowCopy()) return EndWith(EFI_UNSUPPORTED);

  EFI_GUID cmosGuid = CMOS_FAIL_FLAG_VARIABLE_GUID;
  UINT8 cmos[2] = {};
  ReadExactVariable(u"CMOSfailflag", &cmosGuid, cmos, sizeof(cmos));
  TraceFailure("the CMOS-checked event", SignalNamedEvent(&CMOS_CHECKED_EVENT_GUID));
  ExaminePlatformRequest();

  EFI_STATUS entry = RunBootFlowEntry();
  if (entry == EFI_UNSUPPORTED) {
    tenths = WAIT_FOREVER;
    EngineFlags.BootFlowForcesSetup = 1;
  } else if (entry == EFI_NOT_STARTED) {
    timedOut = 1;
  }
  if (BootFlowCopy == BOOT_FLOW_HAND_OVER) {
    if (AccessLevel == ACCESS_LEVEL_NONE && (GetInstalledPasswords() & PASSWORD_USER_INSTALLED) != 0) return EndWith(EFI_UNSUPPORTED);
  } else {
    BootFlowCopy = 0;
  }

  RunPostWait(tenths, &timedOut);

  if (EngineFlags.BootFlowForcesSetup == 0 && BootFlowCopy != 0) {
    TraceFailure("BootFlow", WriteBootFlowVariable(BootFlowCopy));
    // Only the row runs: its status counts for the run before the wait alone.
    (VOID)RunBootFlowEntry();
  }

  UINT8 decision = EnterSetupRequest;
  for (;;) {
    DecideSetup(decision, &status);
    if (EngineFlags.BootFlowForcesSetup == 1 && AccessLevel != ACCESS_LEVEL_USER) {
      decision = 1;
      continue;
    }
    if (RunBootPath(&status, &decision) == BOOT_PATH_END_CALL) return EndWith(status);
  }
}
