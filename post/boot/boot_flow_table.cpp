#include "post/boot/boot_flow_table.h"

#include "engine/engine_globals.h"
#include "engine/screen.h"
#include "engine/store/setup_data.h"
#include "post/boot/boot_flow_variable.h"
#include "post/boot/boot_flow_links.h"
#include "post/screen/boot_graphics.h"
#include "post/boot/boot_options.h"
#include "engine/named_event.h"
#include "post/services/passwords.h"
#include "post/services/post_boxes.h"
#include "post/services/post_keys.h"
#include "post/services/post_manager.h"
#include "post/screen/post_screen.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "interfaces/board/boot_flow_handoff.h"
#include "uefi/protocols/console_control.h"

namespace {

constexpr UINT8 Y = 1;

constexpr BOOT_FLOW_ENTRY Row(UINT32 Value, UINT16 Class, UINT16 FormId, UINT8 GoToPage, UINT8 ReturnStatus, UINT8 Retry, UINT8 Removable,
                              UINT8 AtOnce, BOOT_FLOW_CALLBACK Callback) {
  return BOOT_FLOW_ENTRY{Value, Class, 0, FormId, 0, 0, GoToPage, ReturnStatus, Retry, Removable, AtOnce, Callback};
}

// The setup main page of the board's own form set.
constexpr UINT16 MAIN_PAGE_FORM = 0x2714;

constexpr EFI_GUID TAB_ORDER_HEADER_GUID = {0x9204ecbe, 0xa665, 0x49d3, {0x86, 0xde, 0x08, 0x12, 0x99, 0xe2, 0x23, 0xef}};
constexpr EFI_GUID BOARD_FORM_SET_GUID = {0x7b59104a, 0xc00d, 0x4158, {0x87, 0xff, 0xf0, 0x4d, 0x63, 0x96, 0xa9, 0x15}};
constexpr EFI_GUID FLAG_FORM_SET_GUID = {0x941bc855, 0xbf7e, 0x4fcb, {0x88, 0x2f, 0x7a, 0xea, 0xd1, 0x5c, 0x9d, 0x47}};

// A page of the built-in page lists: a form-set GUID, a form id and an HII
// handle (0 matches any). A row with an all-zero GUID ends a list.
struct PAGE_MATCH {
  EFI_GUID FormSetGuid;
  UINT16 FormId;
  UINT64 HiiHandle;
};

constexpr PAGE_MATCH TopLevelPages[] = {
    {BOARD_FORM_SET_GUID, 0x2713, 0}, {BOARD_FORM_SET_GUID, 0x2714, 0}, {BOARD_FORM_SET_GUID, 0x2719, 0},
    {BOARD_FORM_SET_GUID, 0x271A, 0}, {BOARD_FORM_SET_GUID, 0x271D, 0}, {BOARD_FORM_SET_GUID, 0x271F, 0},
    {BOARD_FORM_SET_GUID, 0x2721, 0}, {BOARD_FORM_SET_GUID, 0x2722, 0}, {},
};
constexpr PAGE_MATCH FlagPages[] = {
    {BOARD_FORM_SET_GUID, 0x2711, 0},
    {BOARD_FORM_SET_GUID, 0x2723, 0},
    {FLAG_FORM_SET_GUID, 0, 0},
    {},
};

// The built-in tab order: empty in this configuration.
constexpr TAB_ORDER_ROW TabOrderTable[] = {{}};

EFI_EVENT BootFlowMessageTimer = nullptr;

BOOLEAN IsZeroGuid(const EFI_GUID &Guid) {
  const UINT8 *bytes = reinterpret_cast<const UINT8 *>(&Guid);
  for (UINTN i = 0; i < sizeof(EFI_GUID); ++i)
    if (bytes[i] != 0) return FALSE;
  return TRUE;
}


UINTN PageCount() { return gPageTable == nullptr ? 0 : gPageTable->Count; }

const FORMSET_HANDLE_RECORD *FormSetOf(const PAGE_RECORD *Page) {
  if (gFormSetHandleTable == nullptr || gFormSetHandleRecords == nullptr || Page->FormSetIndex >= gFormSetHandleTable->Count) return nullptr;
  return &gFormSetHandleRecords[Page->FormSetIndex];
}

BOOLEAN PageMatches(const PAGE_RECORD *Page, const PAGE_MATCH &Match) {
  if (Page->FormId != Match.FormId) return FALSE;
  if (Match.HiiHandle != 0 && Match.HiiHandle != Page->HiiHandle) return FALSE;
  const FORMSET_HANDLE_RECORD *formSet = FormSetOf(Page);
  return formSet != nullptr && SameGuid(formSet->FormSetGuid, Match.FormSetGuid);
}

template <typename Action>
VOID ForEachMatchingPage(const PAGE_MATCH *List, UINTN Count, Action Act) {
  for (UINTN r = 0; r < Count && !IsZeroGuid(List[r].FormSetGuid); ++r)
    for (UINTN p = 0; p < PageCount(); ++p) {
      PAGE_RECORD *page = nullptr;
      if (!EFI_ERROR(GetPageRecord(p, &page)) && PageMatches(page, List[r])) Act(page);
    }
}

VOID EFIAPI OnBootFlowMessageTimeout(EFI_EVENT Event, VOID *Context) {
  DestroyTokenMessageBox(Context);
  TraceFailure("CloseEvent", gEngineBS->CloseEvent(Event));
  if (BootFlowMessageTimer == Event) BootFlowMessageTimer = nullptr;
}

// The row's message on a cleared text screen, closed after its time-out.
VOID ShowRowMessage(const BOOT_FLOW_ENTRY *Row) {
  if (ConsoleControl != nullptr) TraceFailure("the text console mode", ConsoleControl->SetMode(ConsoleControl, EfiConsoleControlScreenText));
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = gEngineST->ConOut;
  if (out == nullptr) return;
  TraceFailure("resetting the console", out->Reset(out, FALSE));
  UINTN columns = 0, rows = 0;
  if (out->Mode != nullptr && !EFI_ERROR(out->QueryMode(out, static_cast<UINTN>(out->Mode->Mode), &columns, &rows))) {
    ScreenColumns = static_cast<UINT16>(columns < SCREEN_MAX_COLUMNS ? columns : SCREEN_MAX_COLUMNS);
    ScreenRows = static_cast<UINT16>(rows < SCREEN_MAX_ROWS ? rows : SCREEN_MAX_ROWS);
  } else {
    ScreenColumns = 80;
    ScreenRows = 24;
  }
  ClearScreen();
  VOID *box = ShowTokenMessageBox(Row->MessageToken);
  if (box == nullptr || Row->MessageTimeout == 0) return;
  EFI_EVENT timer = nullptr;
  if (EFI_ERROR(CreateTimerEvent(&timer, OnBootFlowMessageTimeout, box, TimerRelative, UINT64(Row->MessageTimeout) * 10000000u,
                                 TPL_CALLBACK)))
    return;
  BootFlowMessageTimer = timer;
}

}  // namespace

BOOT_FLOW_ENTRY BootFlowTable[] = {
    Row(0, 0, 0, 0, Y, 0, 0, 0, nullptr),
    Row(BOOT_FLOW_KIV_UPDATE, 1, MAIN_PAGE_FORM, Y, Y, 0, 0, 0, nullptr),
    Row(0xA002, 1, MAIN_PAGE_FORM, Y, Y, 0, 0, 0, nullptr),
    Row(1, 0xF00C, 1, Y, 0, 0, Y, 0, nullptr),
    Row(2, 0x40, 1, Y, Y, 0, Y, 0, nullptr),
    Row(9, 0x79, 1, Y, Y, 0, Y, 0, nullptr),
    Row(BOOT_FLOW_SETUP, 1, MAIN_PAGE_FORM, Y, Y, 0, Y, 0, nullptr),
    Row(BOOT_FLOW_DRAW_BITMAP, 0, 0, 0, Y, 0, 0, 0, DrawProtocolBitmap),
    Row(BOOT_FLOW_HOTKEY, 0, 0, 0, Y, 0, 0, 0, BootHotkeyOption),
    Row(BOOT_FLOW_BOOT_MENU, 0, 0, 0, Y, 0, 0, 0, RequestBootMenu),
    Row(BOOT_FLOW_PLATFORM_KEY, 0, 0, 0, Y, 0, 0, 0, nullptr),
    Row(BOOT_FLOW_RETRY, 0, 0, 0, Y, Y, 0, Y, nullptr),
    Row(BOOT_FLOW_HAND_OVER, 0, 0, 0, Y, 0, Y, Y, AdoptBootFlow7),
    Row(BOOT_FLOW_TABLE_END, 0, 0, 0, 0, 0, 0, 0, nullptr),
};

UINT32 BootFlowStartPage = 0;

UINT32 EffectiveBootFlowValue() {
  UINT32 value = ReadBootFlowVariable();
  UINT32 tpm = 0;
  EFI_GUID guid = TPM_BOOT_FLOW_VARIABLE_GUID;
  if (ReadExactVariable(u"TPMBootFlow", &guid, &tpm, sizeof(tpm)) && tpm != 0) value = tpm;
  return value;
}

BOOT_FLOW_ENTRY *FindBootFlowEntry(UINT32 Value) {
  for (BOOT_FLOW_ENTRY *row = BootFlowTable; row->Value != BOOT_FLOW_TABLE_END; ++row)
    if (row->Value == Value) return row;
  return nullptr;
}

EFI_STATUS RunBootFlowEntry() {
  BOOT_FLOW_ENTRY *row = FindBootFlowEntry(EffectiveBootFlowValue());
  if (row == nullptr) return EFI_SUCCESS;
  BOOT_FLOW_CALLBACK callback = row->Callback;
  // The platform-key row runs the handler that the accepting platform key gave.
  if (callback == nullptr && row->Value == BOOT_FLOW_PLATFORM_KEY && PlatformKeyFlowCallback != nullptr)
    callback = reinterpret_cast<BOOT_FLOW_CALLBACK>(PlatformKeyFlowCallback);
  EFI_STATUS status = callback != nullptr ? callback(row) : EFI_SUCCESS;
  if (row->ReturnStatus == 0) status = EFI_UNSUPPORTED;
  if (row->MessageToken != 0) ShowRowMessage(row);
  if (row->GoToPage != 0 && row->Class != 0) SelectBootFlowPage(row);
  if (row->BootAtOnce != 0) {
    EnterSetupRequest = 0;
    status = EFI_NOT_STARTED;
  }
  return status;
}

EFI_STATUS RunBootFailureFlow() {
  BOOT_FLOW_ENTRY *row = FindBootFlowEntry(EffectiveBootFlowValue());
  if (row == nullptr) return EFI_SUCCESS;
  if (row->Class != 0) {
    SelectBootFlowPage(row);
    return EFI_NOT_STARTED;
  }
  EFI_STATUS result = row->Retry != 0 ? EFI_NOT_STARTED : EFI_UNSUPPORTED;
  if (row->RemovableMedia != 0) {
    // Last tries: the row's result stands whether they start anything or not
    // (mostly there is no removable medium).
    (VOID)BootFlowBootFilePath(u"\\EFI\\BOOT\\BOOTX64.EFI");
    TraceFailure("the removable-media event", SignalNamedEvent(&REMOVABLE_MEDIA_TRIED_EVENT_GUID));
    (VOID)BootFlowBootFvFile(&BUILT_IN_APPLICATION_FILE_GUID);
  }
  return result;
}

VOID SelectBootFlowPage(BOOT_FLOW_ENTRY *Row) {
  if (Row == nullptr) return;
  for (UINTN p = 0; p < PageCount(); ++p) {
    PAGE_RECORD *page = nullptr;
    if (EFI_ERROR(GetPageRecord(p, &page))) continue;
    const FORMSET_HANDLE_RECORD *formSet = FormSetOf(page);
    if (formSet == nullptr || formSet->Class != Row->Class || formSet->SubClass != Row->SubClass || page->FormId != Row->FormId) continue;
    EnterSetupRequest = 1;
    BootFlowStartPage = static_cast<UINT32>(p);
    return;
  }
}

EFI_STATUS RequestBootMenu(BOOT_FLOW_ENTRY *Row) {
  UINT32 installed = GetInstalledPasswords() & (PASSWORD_USER_INSTALLED | PASSWORD_ADMINISTRATOR_INSTALLED);
  BOOLEAN refused = installed == PASSWORD_USER_INSTALLED ||
                    (installed == (PASSWORD_USER_INSTALLED | PASSWORD_ADMINISTRATOR_INSTALLED) && AccessLevel == ACCESS_LEVEL_USER);
  if (!refused) {
    PostStatus = POST_STATUS_BOOT_MENU;
    EnterSetupRequest = 1;
  }
  return EFI_SUCCESS;
}

EFI_STATUS BootHotkeyOption(BOOT_FLOW_ENTRY *Row) {
  if (HotkeyBootOption == ~UINT64(0)) return EFI_NOT_FOUND;
  return BootFlowBootOption(static_cast<UINT16>(HotkeyBootOption), nullptr);
}

EFI_STATUS AdoptBootFlow7(BOOT_FLOW_ENTRY *Row) {
  BootFlowCopy = BOOT_FLOW_HAND_OVER;
  return EFI_SUCCESS;
}

EFI_STATUS DrawProtocolBitmap(BOOT_FLOW_ENTRY *Row) {
  EFI_GUID guid = BOOT_FLOW_BITMAP_PROTOCOL_GUID;
  VOID *found = nullptr;
  EFI_STATUS status = gEngineBS->LocateProtocol(&guid, nullptr, &found);
  if (EFI_ERROR(status)) return status;
  if (found == nullptr) return EFI_NOT_FOUND;
  auto *bitmap = static_cast<BOOT_FLOW_BITMAP_PROTOCOL *>(found);
  UINTN x = 0, y = 0;
  VOID *image = nullptr;
  status = bitmap->GetBitmap(&x, &y, &image);
  if (EFI_ERROR(status)) return status;
  const UINT8 *bytes = static_cast<const UINT8 *>(image);
  if (bytes != nullptr && bytes[0] == 'B' && bytes[1] == 'M') {
    // The file's size field bounds what the decoder reads.
    UINTN size = UINTN(bytes[2]) | (UINTN(bytes[3]) << 8) | (UINTN(bytes[4]) << 16) | (UINTN(bytes[5]) << 24);
    EFI_GRAPHICS_OUTPUT_BLT_PIXEL *pixels = nullptr;
    UINTN width = 0, height = 0, pixelBytes = 0;
    if (!EFI_ERROR(DecodeBmpImage(image, size, &pixels, &pixelBytes, &height, &width)) && pixels != nullptr)
      TraceFailure("placing the boot-flow bitmap", PlaceImage(pixels, width, height, 9, x, y, height));
    FreeAndClear(&pixels);
  }
  return bitmap->Done();
}

VOID AdjustSetupPages() {
  ForEachMatchingPage(TopLevelPages, sizeof(TopLevelPages) / sizeof(TopLevelPages[0]), [](PAGE_RECORD *page) { page->ParentPageIndex = 0; });
  ForEachMatchingPage(FlagPages, sizeof(FlagPages) / sizeof(FlagPages[0]), [](PAGE_RECORD *page) {
    page->Flags |= PAGE_FLAG_NOT_LISTED;
    page->Flags &= ~PAGE_FLAG_RUNTIME_TOP;
  });

  UINT32 flow = ReadBootFlowVariable();
  constexpr UINTN tableRows = sizeof(TabOrderTable) / sizeof(TabOrderTable[0]);
  if (IsZeroGuid(TabOrderTable[0].FormSetGuid) || TabOrderList != nullptr) return;
  auto *list = static_cast<TAB_ORDER_LIST *>(AllocZeroPool(sizeof(TAB_ORDER_LIST)));
  if (list == nullptr) return;
  list->Rows = static_cast<TAB_ORDER_ROW *>(AllocZeroPool(tableRows * sizeof(TAB_ORDER_ROW)));
  if (list->Rows == nullptr) {
    FreeAndClear(&list);
    return;
  }
  TabOrderList = list;
  // A header row carries its boot-flow value in the form id field's place.
  auto headerValue = [](const TAB_ORDER_ROW &row) { return row.FormId; };
  auto appendGroup = [&]() {
    for (UINTN i = 1; i < tableRows; ++i) {
      const TAB_ORDER_ROW &row = TabOrderTable[i];
      if (IsZeroGuid(row.FormSetGuid) || SameGuid(row.FormSetGuid, TAB_ORDER_HEADER_GUID)) break;
      list->Rows[list->Count++] = row;
      list->Active = 1;
    }
  };
  if (!SameGuid(TabOrderTable[0].FormSetGuid, TAB_ORDER_HEADER_GUID)) return;
  if (headerValue(TabOrderTable[0]) == flow) appendGroup();
  if (list->Count == 0 && flow != 0 && headerValue(TabOrderTable[0]) == 0) appendGroup();
}
