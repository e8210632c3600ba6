#include "gui/pages/engine/item_events.h"

#include "engine/forms/callbacks.h"
#include "engine/browser/driver_health.h"
#include "engine/engine_globals.h"
#include "engine/session/enter_setup.h"
#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/option_lists.h"
#include "engine/forms/page_tables.h"
#include "engine/forms/save_changes.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "gui/pages/page_upcalls.h"
#include "gui/framework/input_manager.h"
#include "gui/framework/screen.h"
#include "gui/pages/engine/engine_rows.h"
#include "gui/pages/modes/front_page.h"
#include "gui/pages/engine/item_values.h"
#include "gui/pages/page_display.h"
#include "gui/pages/features/date_time.h"
#include "gui/pages/front_end_state.h"
#include "gui/framework/controls/option_list.h"
#include "gui/pages/dialogs/confirm_box.h"
#include "gui/pages/dialogs/dialogs.h"
#include "gui/pages/features/hotkeys.h"
#include "interfaces/board/key_code.h"
#include "post/boot/boot_launch.h"
#include "post/boot/boot_menu.h"
#include "post/boot/boot_options.h"
#include "post/boot/drive_names.h"
#include "post/services/hdd_security.h"
#include "post/boot/legacy_boot.h"
#include "post/services/post_manager.h"
#include "post/screen/post_screen.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "uefi/protocols/graphics_output.h"
#include "uefi/ifr.h"
#include "uefi/runtime_services.h"

UINT8 ItemEventRunning = 0;

namespace {

constexpr UINT32 VAR_INDEX_DELETE_BOOT = 9;
constexpr UINT32 VAR_INDEX_DELETE_DRIVER = 25;
constexpr UINT16 SCAN_F12 = 0x16;
constexpr UINT32 PICKER_OPENED = 3001;
constexpr UINT32 PICKER_CLOSED = 3002;
constexpr UINT16 BOARD_TOP_FORM_ID = 10003;
// The date and time opcodes keep their flags in byte 13.
constexpr UINTN DATE_TIME_FLAGS_AT = 13;
constexpr UINT8 DATE_TIME_STORAGE_MASK = 0x30;

// Board item kinds that this callback handles itself.
enum : UINT32 {
  KIND_OCTET_FIRST = 65595,
  KIND_OCTET_LAST = 65610,
};

// Confirm boxes: title and text tokens of the engine's package.
constexpr UINT16 STR_SAVE_EXIT_TITLE = 40, STR_SAVE_EXIT_TEXT = 42;
constexpr UINT16 STR_EXIT_TITLE = 48, STR_EXIT_TEXT = 49;
constexpr UINT16 STR_SAVE_RESET_TITLE = 43, STR_SAVE_RESET_TEXT = 45;
constexpr UINT16 STR_WARNING = 72, STR_SECURE_BOOT_SHELL = 73;
constexpr UINT8 CONFIRM_SAVE_EXIT = 1, CONFIRM_EXIT = 2, CONFIRM_SAVE_RESET = 9, CONFIRM_BOOT_FAILED = 20;
constexpr UINT8 CONFIRM_EXIT_ON_REQUEST = 16, CONFIRM_BOOT_PRIORITY = 15, CONFIRM_BOOT_MENU = 24;

// Kinds whose payload is no BoardItemData: their handlers belong to the
// features that make them.
BOOLEAN HasOtherPayload(UINT32 Kind) {
  switch (Kind) {
    case ITEM_KIND_ENGINE_PAGE_LINK:
    case ITEM_KIND_BREADCRUMB:
    case ITEM_KIND_FAVOURITE:
    case ITEM_KIND_BOARD_LIST:
    case ITEM_KIND_CALLBACK_LIST:
    case ITEM_KIND_CALLBACK_LIST_2:
    case ITEM_KIND_CALLBACK_LIST_INDEX: return TRUE;
    default: return FALSE;
  }
}

}  // namespace

BOARD_EVENT CurrentBoardEvent = {0, nullptr};

namespace {

VOID RunHandler(NodeItem *Item) {
  if (Item == nullptr || Item->Class != ITEM_CLASS_BOARD || HasOtherPayload(Item->Kind)) return;
  const auto *payload = static_cast<const BoardItemData *>(Item->Payload);
  if (payload != nullptr && payload->Handler != nullptr) payload->Handler(Item);
}

VOID EndModalLoop() {
  if (CInputManager *input = GetInputManager()) input->QuitModalLoop = 1;
}

VOID ShowReturnPage() { ShowPage(Session.ReturnPage, Session.ReturnItem); }

VOID RefreshAdvancedPage() {
  RefreshNodeText(AdvancedMode.CurrentAdvancedPage);
  ApplyNodeUpdates(AdvancedMode.CurrentAdvancedPage);
}

// The bytes an edit of the question writes: an ordered list its entries
// times their width, any other question its storage width.
UINTN EditedValueSize(CONTROL_RECORD *Control, const UINT8 *Op) {
  if (Op == nullptr) return 0;
  if (Op[0] != EFI_IFR_ORDERED_LIST_OP) return GetIfrStorageWidth(Op);
  UINT8 type = 0, width = 0;
  GetOptionValueType(Control, &type, &width);
  return static_cast<UINTN>(width) * IfrU8(Op, offsetof(EFI_IFR_ORDERED_LIST, MaxContainers));
}

// One engine edit: writes and callbacks; a failure leaves the shown value
// to be read again from the store.
struct ENGINE_EDIT {
  NodeItem *Item;
  CONTROL_RECORD *Control;
  const UINT8 *Op;
  BOOLEAN Failed;

  VOID ShowStoredValue() {
    Failed = TRUE;
    RaiseUpdateLevel(FindNodeByItem(Item, Session.ReturnPage), NODE_UPDATE_VALUE);
  }
  EFI_STATUS Write(UINTN Size, const VOID *Value) {
    EFI_STATUS status = WriteCachedValue(Control->VariableIndex, GetIfrVarOffset(Op), Size, Value);
    if (EFI_ERROR(status)) {
      TraceFailure("an edited value", status);
      SaveControlOldValue(nullptr);
      ShowStoredValue();
    }
    return status;
  }
  // The driver's callback, when the question has one.
  EFI_STATUS Callback() {
    if ((Control->Flags & CONTROL_FLAG_CALLBACK) == 0) {
      SaveControlOldValue(nullptr);  // no driver asks for the old value
      return EFI_SUCCESS;
    }
    const UINT16 question = IfrU16(Op, offsetof(IFR_QUESTION_OPCODE, Question.QuestionId));
    EFI_STATUS status = InvokeControlCallback(Control, question, 0, ENGINE_ACTION_CHANGING);
    if (EFI_ERROR(status)) {
      TraceFailure("a driver refused an edited value", status);
      ShowStoredValue();
    }
    return status;
  }
};

// The language question was written through: the platform language the
// engine keeps follows it.
VOID FollowLanguage(UINT64 Index) {
  UINT16 index = static_cast<UINT16>(Index);
  EFI_STATUS status = WriteCachedValueQuiet(VAR_INDEX_LANGUAGE, 0, 2, &index);
  if (EFI_ERROR(status)) TraceFailure("the language index", status);
  UINTN size = 0;
  auto *code = static_cast<CHAR8 *>(GetCachedVariable(VAR_INDEX_LANGUAGE, &size));
  if (code == nullptr) return;
  CHAR8 language[20] = {};
  for (UINTN i = 0; i < size && i + 1 < sizeof language && code[i] != 0; ++i) language[i] = code[i];
  if (MemCompare(language, PlatformLangCache, sizeof language) != 0) {
    ZeroBytes(PlatformLangCache, sizeof PlatformLangCache);
    CopyBytes(PlatformLangCache, language, sizeof language);
    StaticPagesDirty = 1;
  }
  FreeAndClear(&code);
}

VOID OneOfEvent(ENGINE_EDIT &Edit, const VOID *Argument) {
  if (Argument == nullptr) {
    Edit.Failed = TRUE;  // nothing was chosen, nothing is written
    return;
  }
  const auto *list = static_cast<const OneOfOptionList *>(Edit.Item->Options);
  const UINT32 index = ReadU32(Argument);
  if (list == nullptr || index >= list->Count) {
    // A choice outside the list the control was given: nothing is written.
    Edit.ShowStoredValue();
    return;
  }
  UINTN width = GetIfrStorageWidth(Edit.Op);
  if (width > 8) width = 8;
  UINT8 value[8];
  WriteU64(value, list->Entries[index].Value);
  SaveControlOldValue(Edit.Control);
  if (EFI_ERROR(Edit.Write(width, value))) return;
  if (EFI_ERROR(Edit.Callback())) return;
  const UINT32 variable = Edit.Control->VariableIndex;
  if (variable == VAR_INDEX_LANGUAGE) FollowLanguage(index);
  if ((variable == VAR_INDEX_DELETE_BOOT || variable == VAR_INDEX_DELETE_DRIVER) && index != 0) {
    const UINT16 option = static_cast<UINT16>(list->Entries[index].Value);
    if (variable == VAR_INDEX_DELETE_BOOT) {
      EFI_STATUS status = DeleteBootOption(option);
      if (EFI_ERROR(status)) TraceFailure("deleting a boot option", status);
    } else {
      DeleteDriverOption(option);
    }
    PAGE_RECORD *page = nullptr;
    if (!EFI_ERROR(GetPageRecord(Edit.Control->PageIndex, &page))) OpenSubPageOfControl(Session.ReturnPage, page);
  }
  if (StaticPagesDirty == 1) {
    RefreshStaticPages();
    StaticPagesDirty = 0;
    ApplyNodeUpdates(Session.ReturnPage);
  } else {
    RefreshAdvancedPage();
  }
}

VOID DateTimeEvent(ENGINE_EDIT &Edit, const VOID *Argument) {
  if (Argument != nullptr) {
    EFI_TIME now{};
    EFI_STATUS status = gEngineRT->GetTime(&now, nullptr);
    if (EFI_ERROR(status)) {
      TraceFailure("reading the clock", status);
      Edit.ShowStoredValue();
    } else {
      EFI_TIME chosen;
      CopyBytes(&chosen, Argument, sizeof chosen);
      if (Edit.Control->Type == CONTROL_TYPE_DATE) {
        now.Year = chosen.Year, now.Month = chosen.Month, now.Day = chosen.Day;
      } else {
        now.Hour = chosen.Hour, now.Minute = chosen.Minute, now.Second = chosen.Second;
      }
      SaveControlOldValue(Edit.Control);
      status = gEngineRT->SetTime(&now);
      if (EFI_ERROR(status)) {
        TraceFailure("setting the clock", status);
        SaveControlOldValue(nullptr);
        Edit.ShowStoredValue();
      } else if ((IfrU8(Edit.Op, DATE_TIME_FLAGS_AT) & DATE_TIME_STORAGE_MASK) == 0) {
        (VOID) Edit.Callback();  // a refusal marks the row for the stored value
      } else {
        SaveControlOldValue(nullptr);
      }
    }
  }
  RefreshCurrentPage();
}

VOID RefEvent(ENGINE_EDIT &Edit) {
  const BOOLEAN handled = RunControlSpecialAction(Edit.Control, Edit.Item);
  if (Edit.Control->TargetPageIndex == CONTROL_NO_TARGET_PAGE) return;
  SaveControlOldValue(nullptr);
  if ((Edit.Control->Flags & CONTROL_FLAG_CALLBACK) != 0) {
    RebuildOptionListPopup(Edit.Item);
    const UINT16 question = IfrU16(Edit.Op, offsetof(IFR_QUESTION_OPCODE, Question.QuestionId));
    EFI_STATUS status = InvokeControlCallback(Edit.Control, question, 0, ENGINE_ACTION_CHANGING);
    PageUpcalls.OpenAdvancedPage(status == EFI_SUCCESS || status == EFI_UNSUPPORTED ? Edit.Control->TargetPageIndex
                                                                                    : Edit.Control->PageIndex);
    return;
  }
  if (!handled) PageUpcalls.OpenAdvancedPage(Edit.Control->TargetPageIndex);
}

VOID EngineValueEvent(NodeItem *Item, VOID *Argument) {
  CONTROL_RECORD *control = ControlOfItem(Item);
  if (control == nullptr || Item->Kind == 0) return;
  ENGINE_EDIT edit{Item, control, ControlOpcode(control), FALSE};
  if (edit.Op == nullptr) return;
  switch (control->Type) {
    case CONTROL_TYPE_REF: RefEvent(edit); return;
    case CONTROL_TYPE_DATE:
    case CONTROL_TYPE_TIME: DateTimeEvent(edit, Argument); return;
    case CONTROL_TYPE_ONE_OF: OneOfEvent(edit, Argument); break;
    case CONTROL_TYPE_CHECKBOX: {
      if (Argument == nullptr) return;
      SaveControlOldValue(control);
      if (!EFI_ERROR(edit.Write(GetIfrStorageWidth(edit.Op), Argument))) (VOID) edit.Callback();  // a refusal is marked
      RefreshAdvancedPage();
      break;
    }
    case CONTROL_TYPE_PASSWORD: OpenPasswordDialog(Item); return;
    case CONTROL_TYPE_ACTION: {
      EFI_STATUS status = RouteActionConfig(control);
      if (EFI_ERROR(status) && status != EFI_UNSUPPORTED) TraceFailure("an action's configuration", status);
      if ((control->Flags & CONTROL_FLAG_CALLBACK) != 0) {
        SaveControlOldValue(nullptr);
        (VOID) edit.Callback();  // a refusal is marked
      }
      return;
    }
    default: {
      if (Argument == nullptr) return;
      const UINTN size = EditedValueSize(control, edit.Op);
      if (size == 0) return;
      // A text is copied into a value of the question's width (never read
      // past its terminator).
      VOID *value = Argument;
      UINT8 *text = nullptr;
      if (control->Type == CONTROL_TYPE_STRING) {
        text = static_cast<UINT8 *>(AllocZeroPool(size));
        if (text == nullptr) return;
        const auto *chars = static_cast<const CHAR16 *>(Argument);
        for (UINTN i = 0; 2 * i + 1 < size && chars[i] != 0; ++i) WriteU16(text + 2 * i, chars[i]);
        value = text;
      }
      SaveControlOldValue(control);
      if (!EFI_ERROR(edit.Write(size, value))) {
        (VOID) edit.Callback();  // a refusal is marked
        if ((control->Flags & CONTROL_FLAG_CALLBACK) != 0) MarkValueNodesDirty(FindNodeByItem(Item, Session.ReturnPage));
      }
      FreeAndClear(&text);
      ItemEventRunning = 1;
      RefreshCurrentPage();
      ItemEventRunning = 0;
      break;
    }
  }
  if (edit.Failed) return;
  switch (control->Type) {
    case CONTROL_TYPE_STRING:
    case CONTROL_TYPE_ONE_OF:
    case CONTROL_TYPE_CHECKBOX:
    case CONTROL_TYPE_NUMERIC:
    case CONTROL_TYPE_ORDERED_LIST:
      if ((control->Flags & CONTROL_FLAG_RESET_REQUIRED) != 0) ChangesPending = 1;
      break;
    default: break;
  }
}

// A field of EditedDate set from a date or time field, kept a real date.
VOID SetEditedDateField(UINT32 Kind, UINT32 Value) {
  switch (Kind - ITEM_KIND_DATE_YEAR) {
    case 0:
      EditedDate.Year = static_cast<UINT16>(Value < EDITED_YEAR_MIN ? EDITED_YEAR_MIN : Value > EDITED_YEAR_MAX ? EDITED_YEAR_MAX : Value);
      if (EditedDate.Day > MonthLength(EditedDate.Year, EditedDate.Month)) EditedDate.Day = MonthLength(EditedDate.Year, EditedDate.Month);
      break;
    case 1:
      EditedDate.Month = static_cast<UINT8>(Value == 0 ? 1 : Value > 12 ? 12 : Value);
      if (EditedDate.Day > MonthLength(EditedDate.Year, EditedDate.Month)) EditedDate.Day = MonthLength(EditedDate.Year, EditedDate.Month);
      break;
    case 2: {
      const UINT8 length = MonthLength(EditedDate.Year, EditedDate.Month);
      EditedDate.Day = static_cast<UINT8>(Value == 0 ? 1 : Value > length ? length : Value);
      break;
    }
    case 3: EditedDate.Hour = static_cast<UINT8>(Value > 23 ? 0 : Value); break;
    case 4: EditedDate.Minute = static_cast<UINT8>(Value > 59 ? 0 : Value); break;
    case 5: EditedDate.Second = static_cast<UINT8>(Value > 59 ? 0 : Value); break;
    default: break;
  }
}

VOID BootMenuEntryChosen(NodeItem *Item);

VOID BoardValueEvent(NodeItem *Item, VOID *Argument) {
  const UINT32 kind = Item->Kind;
  if (kind >= ITEM_KIND_DATE_YEAR && kind <= ITEM_KIND_DATE_SECOND) {
    if (Argument != nullptr) SetEditedDateField(kind, ReadU32(Argument));
    RunHandler(Item);
    return;
  }
  switch (kind) {
    case ITEM_KIND_BOARD_LIST: {
      auto *list = static_cast<BoardListData *>(Item->Payload);
      if (list == nullptr || Argument == nullptr) return;
      list->CurrentIndex = ReadU16(Argument);
      RefreshNodeText(ShownPageNode);
      ApplyNodeUpdates(ShownPageNode);
      if (list->Handler != nullptr) list->Handler(Item);
      return;
    }
    case ITEM_KIND_BOARD_BYTE:
    case ITEM_KIND_BOARD_BYTE_2: {
      auto *payload = static_cast<BoardItemData *>(Item->Payload);
      if (payload == nullptr || Argument == nullptr) return;
      payload->StringId = *static_cast<const UINT8 *>(Argument);
      RefreshNodeText(ShownPageNode);
      ApplyNodeUpdates(ShownPageNode);
      RunHandler(Item);
      return;
    }
    case ITEM_KIND_CALLBACK_LIST:
    case ITEM_KIND_CALLBACK_LIST_2:
    case ITEM_KIND_CALLBACK_LIST_INDEX: {
      auto *list = static_cast<CallbackListData *>(Item->Payload);
      if (list == nullptr || list->Callback == nullptr) return;
      INT32 code = Argument != nullptr ? static_cast<INT32>(ReadU32(Argument)) : 0;
      list->Callback(Item, &code);
      return;
    }
    case ITEM_KIND_SEARCH_QUERY:
      // The box commits at most SEARCH_QUERY_CHARS characters; the copy
      // stops there whatever it is given.
      if (Argument != nullptr && SearchQuery != nullptr) {
        const auto *text = static_cast<const CHAR16 *>(Argument);
        UINTN i = 0;
        for (; i < SEARCH_QUERY_CHARS && text[i] != 0; ++i) SearchQuery[i] = text[i];
        SearchQuery[i] = 0;
      }
      RunHandler(Item);
      return;
    case ITEM_KIND_TEXT_ENTRY: {
      if (Argument != nullptr && TextPopupDialog.TextPopupBuffer != nullptr) {
        const auto *text = static_cast<const CHAR16 *>(Argument);
        UINTN i = 0;
        for (; i < TextPopupDialog.TextPopupMaxLength && text[i] != 0; ++i) TextPopupDialog.TextPopupBuffer[i] = text[i];
        TextPopupDialog.TextPopupBuffer[i < TextPopupDialog.TextPopupMaxLength ? i : TextPopupDialog.TextPopupMaxLength] = 0;
      }
      RunHandler(Item);
      return;
    }
    case ITEM_KIND_BOOT_PRIORITY_LIST:
      // The new order waits in PendingBootOrder until the user confirms it
      // (an order that is not the list's rows is not taken).
      if (!TakeBootPriorityOrder(static_cast<const UINT16 *>(Argument))) DebugPrint(0, "front end: a boot order was not taken\n");
      RunHandler(Item);
      return;
    case ITEM_KIND_FRONT_PAGE_BUTTONS:
      if (!TakeFrontPageOrder(static_cast<const UINT16 *>(Argument))) DebugPrint(0, "front end: a button order was not taken\n");
      RunHandler(Item);
      return;
    case ITEM_KIND_BOOT_MENU_ENTRY:
      BootMenuEntryChosen(Item);
      RunHandler(Item);
      return;
    case ITEM_KIND_ENGINE_PAGE_LINK:
    case ITEM_KIND_BREADCRUMB:
      // The advanced mode's tabs and back buttons carry their handler in the item.
      if (Item->Handler != nullptr) Item->Handler(Item);
      return;
    default:
      // The address octets come with their page.
      if (kind >= KIND_OCTET_FIRST && kind <= KIND_OCTET_LAST) return;
      RunHandler(Item);
      return;
  }
}

PAGE_RECORD *CurrentAdvancedPageRecord() {
  NodeItem *item = ItemOf(AdvancedMode.CurrentAdvancedPage);
  if (item != nullptr && item->Payload != nullptr) return static_cast<PAGE_RECORD *>(item->Payload);
  PAGE_RECORD *page = nullptr;
  return EFI_ERROR(GetPageRecord(CurrentEnginePage, &page)) ? nullptr : page;
}

VOID CancelEvent(NodeItem *Item) {
  CONTROL_RECORD *control = ControlOfItem(Item);
  if (control != nullptr && (control->Type == CONTROL_TYPE_DATE || control->Type == CONTROL_TYPE_TIME)) RefreshCurrentPage();
  switch (Item->Kind) {
    case 266246:
    case 266247:
    case 266248:
    case 65612:
    case 65613: RunHandler(Item); return;
    case ITEM_KIND_CALLBACK_LIST_2: {
      auto *list = static_cast<CallbackListData *>(Item->Payload);
      INT32 code = -2;
      if (list != nullptr && list->Callback != nullptr) list->Callback(Item, &code);
      return;
    }
    case ITEM_KIND_BOOT_PRIORITY_ROOT: ShowConfirmBox(STR_SAVE_EXIT_TITLE, STR_SAVE_EXIT_TEXT, CONFIRM_BOOT_PRIORITY); return;
    case ITEM_KIND_BOOT_MENU_ROOT: ShowConfirmBox(STR_SAVE_EXIT_TITLE, STR_SAVE_EXIT_TEXT, CONFIRM_BOOT_MENU); return;
    case ITEM_KIND_ADVANCED_MODE: {
      PAGE_RECORD *page = CurrentAdvancedPageRecord();
      const UINT16 parent = page != nullptr ? page->ParentPageIndex : 0;
      if (parent == 0) {
        OptionPopupChoice = 0;
        OptionPopupDialog.OptionPopupCount = 0;
        OptionPopupDialog.OptionPopupValues = nullptr;
        if (DialogModal == 1) {
          OptionPopupChosen = 0;
          EndModalLoop();
        }
        ShowReturnPage();
      }
      AdvancedMode.PageGoingBack = 1;
      if (AdvancedMode.PageDepthTracking != 0 && AdvancedMode.PageDepth == 1) {
        PAGE_RECORD *top = FindEnginePage(BOARD_TOP_FORM_ID);
        if (top != nullptr) PageUpcalls.OpenAdvancedPage(top->PageIndex);
      } else if (parent > 1) {
        PageUpcalls.OpenAdvancedPage(parent);
      } else {
        // Esc on the top page: with the front page built, the question of
        // the Esc key, whose Ok leaves the advanced mode for the front page
        // (changes discarded, the front end keeps running); without one,
        // Ok leaves setup.
        ShowConfirmBox(STR_EXIT_TITLE, STR_EXIT_TEXT, FrontPageRoot != nullptr ? CONFIRM_EXIT_ON_REQUEST : CONFIRM_EXIT);
      }
      return;
    }
    case 65563:
    case 65564:
    case ITEM_KIND_CALLBACK_LIST:
    case ITEM_KIND_CALLBACK_LIST_INDEX:
    case ITEM_KIND_DIALOG_ROOT:
    case 65856:
      if (DialogModal == 1) EndModalLoop();
      else ShowReturnPage();
      return;
    default:
      if (OptionPopupShown()) {
        OptionPopupChosen = 0;
        EndModalLoop();
        ShowReturnPage();
      }
      return;
  }
}

VOID TickEvent(NodeItem *Item, const VOID *Argument) {
  if (Argument != nullptr) {
    const UINT32 code = ReadU32(Argument);
    if (code == PICKER_CLOSED) PeriodicRefreshOn = 1;
    if (code == PICKER_OPENED) PeriodicRefreshOn = 0;
  }
  // The date and time page follows the clock by its own handler.
  if (IsDateTimePageItem(Item)) {
    RunHandler(Item);
    return;
  }
  if (Item == nullptr || Item->Kind != ITEM_KIND_ADVANCED_MODE) return;
  if (Session.ReturnPage == nullptr || PeriodicRefreshOn != 1) return;
  BOOLEAN changed = FALSE;
  CountDownNodeRefresh(AdvancedMode.CurrentAdvancedPage, &changed);
  if (changed) ApplyNodeUpdates(Session.ReturnPage);
}

VOID KeyEvent(NodeItem *Item, UINT32 Event, VOID *Argument) {
  CONTROL_RECORD *control = ControlOfItem(Item);
  if (control != nullptr && control->Type == CONTROL_TYPE_PASSWORD && Argument != nullptr) {
    auto *character = static_cast<UINT16 *>(Argument);
    if ((*character >= 0x20 && *character <= 0x7E) || Event == ITEM_EVENT_BACKSPACE) EditPasswordField(character);
    else *character = 0x2000;
  }
  if (Item != nullptr && (Item->Kind == 65564 || Item->Kind == 266246 || Item->Kind == 266247)) {
    RunHandler(Item);
    return;
  }
  CInputManager *input = GetInputManager();
  if (input == nullptr) return;
  const BOOLEAN f12 = input->KeyData.ScanCode == SCAN_F12;
  if (DialogModal != 1 || f12) DispatchHotkey(&input->KeyData);
}

// The graphics resolution of the engine's output, kept across a boot
// attempt.
struct SAVED_SCREEN {
  UINT64 Width, Height;
};

SAVED_SCREEN SaveScreen() {
  SAVED_SCREEN saved{0, 0};
  if (GraphicsOutput != nullptr && GraphicsOutput->Mode != nullptr && GraphicsOutput->Mode->Info != nullptr) {
    saved.Width = GraphicsOutput->Mode->Info->HorizontalResolution;
    saved.Height = GraphicsOutput->Mode->Info->VerticalResolution;
  }
  return saved;
}

VOID PrepareBoot() {
  if (CScreenBuffer *buffer = GetScreenBuffer()) SaveFrameBuffer(buffer);
}

BOARD_POINTER_PROTOCOL *BoardPointer() {
  CInputManager *input = GetInputManager();
  return input != nullptr && input->PointerDevice != nullptr ? input->PointerDevice->Protocol : nullptr;
}

// A setup control's boot attempt: the board's pointer is suspended and hidden
// while the boot option runs, and resumed in its setup mode afterwards.
VOID SuspendPointerForBoot() {
  BOARD_POINTER_PROTOCOL *p = BoardPointer();
  if (p == nullptr) return;
  if (p->Suspend != nullptr) TraceFailure("suspending the pointer for a boot", p->Suspend(p));
  if (p->Hide != nullptr) TraceFailure("hiding the pointer for a boot", p->Hide(p));
}

VOID ResumePointerAfterBoot() {
  BOARD_POINTER_PROTOCOL *p = BoardPointer();
  if (p == nullptr) return;
  if (p->SetPointerMode != nullptr) TraceFailure("the pointer's mode after a boot", p->SetPointerMode(p, 3));
  if (p->Resume != nullptr) TraceFailure("resuming the pointer after a boot", p->Resume(p));
}

VOID RestoreAfterBoot(SAVED_SCREEN Saved) {
  if (Saved.Width != 0) {
    EFI_STATUS status = SetClosestGopMode(&Saved.Width, &Saved.Height);
    if (EFI_ERROR(status)) TraceFailure("the mode after a boot attempt", status);
  }
  if (CScreenBuffer *buffer = GetScreenBuffer()) RestoreFrameBuffer(buffer);
  RefreshNodeText(Session.ReturnPage);
  ApplyNodeUpdates(Session.ReturnPage);
  ShowReturnPage();
}

// A boot menu page entry: its item is booted at once; the screen comes
// back when the boot returns.
VOID BootMenuEntryChosen(NodeItem *Item) {
  const auto *payload = static_cast<const BoardItemData *>(Item->Payload);
  if (payload == nullptr) return;
  const SAVED_SCREEN saved = SaveScreen();
  PrepareBoot();
  BootMenuSelection = payload->Value;
  const EFI_STATUS status = BootByMenuIndex(static_cast<UINT16>(payload->Value), 1);
  if (EFI_ERROR(status)) TraceFailure("booting a boot menu entry", status);
  RestoreAfterBoot(saved);
}

}  // namespace

VOID BootMenuItemFromSetup(UINT16 Index) {
  const SAVED_SCREEN saved = SaveScreen();
  PrepareBoot();
  SuspendPointerForBoot();
  const EFI_STATUS status = BootByMenuIndex(Index, 1);
  if (EFI_ERROR(status)) TraceFailure("booting a boot menu item", status);
  ResumePointerAfterBoot();
  RestoreAfterBoot(saved);
}

namespace {

// Boots the paths of a '|'-separated list in turn; TRUE once one started.
// A path that does not fit the buffer is reported and not tried.
BOOLEAN BootPathList(const CHAR16 *List) {
  CHAR16 path[BOOT_PATH_CHARS];
  for (UINTN i = 0;; ++i) {
    EFI_STATUS status = PathListEntry(List, i, path, BOOT_PATH_CHARS);
    if (status == EFI_NOT_FOUND) return FALSE;
    if (status == EFI_BUFFER_TOO_SMALL) {
      TraceFailure("a boot path longer than its buffer", status);
      continue;
    }
    if (path[0] != 0 && !EFI_ERROR(BootFilePath(path))) return TRUE;
  }
}

}  // namespace

EFI_STATUS PathListEntry(const CHAR16 *List, UINTN Index, CHAR16 *Buffer, UINTN Chars) {
  if (List == nullptr || Buffer == nullptr || Chars == 0) return EFI_INVALID_PARAMETER;
  const CHAR16 *start = List;
  for (UINTN i = 0; i < Index; ++i) {
    while (*start != 0 && *start != u'|') ++start;
    if (*start == 0) return EFI_NOT_FOUND;
    ++start;
  }
  UINTN length = 0;
  while (start[length] != 0 && start[length] != u'|') ++length;
  if (length + 1 > Chars) return EFI_BUFFER_TOO_SMALL;
  CopyBytes(Buffer, start, length * sizeof(CHAR16));
  Buffer[length] = 0;
  return EFI_SUCCESS;
}

BOOLEAN RunControlSpecialAction(CONTROL_RECORD *Control, NodeItem *Item) {
  if (Control == nullptr) return FALSE;
  const SAVED_SCREEN saved = SaveScreen();
  const VARIABLE_RECORD *record = nullptr;
  const UINT16 kind = GetSpecialControlKind(Control, &record);
  if (kind == NO_SPECIAL_KIND || record == nullptr) return FALSE;
  const UINT32 flags = SpecialRecordFlags(record);
  if ((flags & SPECIAL_FLAG_KIND) != 0) {
    switch (SpecialRecordAction(record)) {
      case LIST_ACTION_BOOT: {
        if (ChangesPending != 0) {
          ShowConfirmBox(STR_SAVE_RESET_TITLE, STR_SAVE_RESET_TEXT, CONFIRM_SAVE_RESET);
          return TRUE;
        }
        if (EngineFlags.BootFlowForcesSetup != 0) return TRUE;
        PrepareBoot();
        SuspendPointerForBoot();
        EFI_STATUS status = BootByMenuIndex(kind, 1);
        if (EFI_ERROR(status)) TraceFailure("booting a boot menu item", status);
        ResumePointerAfterBoot();
        RestoreAfterBoot(saved);
        return TRUE;
      }
      case LIST_ACTION_KEY: {
        if (kind == 12 || kind == 13) {
          ShowReturnPage();
          RebuildOptionListPopup(Item);
        }
        if (!RunOemAction(kind & 0xFF)) DebugPrint(0, "No setup action %d\n", static_cast<UINT32>(kind & 0xFF));
        return TRUE;
      }
      case LIST_ACTION_DRIVER_FORMS: {
        EFI_STATUS status = SendQuestionCallback(ControlHiiHandle(Control), kind, reinterpret_cast<UINTN>(record));
        if (EFI_ERROR(status)) TraceFailure("a form set's callback", status);
        return FALSE;
      }
      case LIST_ACTION_LEGACY_GROUPS: {
        SelectLegacyGroup(kind);
        if (CurrentLegacyGroup != nullptr) {
          const UINT16 count = CurrentLegacyGroup->LegacyDeviceCount;
          EFI_STATUS status = WriteCachedValue(VAR_INDEX_LEGACY_GROUP_COUNT, 0, sizeof count, &count);
          if (EFI_ERROR(status)) TraceFailure("the legacy group's count", status);
        }
        return FALSE;
      }
      case LIST_ACTION_HARD_DISKS: FillHddSecurityCache(kind); return FALSE;
      case LIST_ACTION_DRIVER_HEALTH: {
        EFI_STATUS status = BuildDriverHealthList(kind);
        if (EFI_ERROR(status)) TraceFailure("a driver's health list", status);
        return FALSE;
      }
      case LIST_ACTION_CONTROLLER_HEALTH: ProcessDriverHealthEntry(Control, kind); return FALSE;
      default: return FALSE;
    }
  }
  BOOLEAN handled = FALSE, failed = FALSE, prepared = FALSE;
  const BOOLEAN forced = EngineFlags.BootFlowForcesSetup != 0;
  if ((flags & SPECIAL_FLAG_FV_FILE) != 0) {
    if (ChangesPending != 0) {
      ShowConfirmBox(STR_SAVE_RESET_TITLE, STR_SAVE_RESET_TEXT, CONFIRM_SAVE_RESET);
      handled = TRUE;
    } else if (!forced) {
      PrepareBoot();
      SuspendPointerForBoot();
      prepared = TRUE;
      if (!EFI_ERROR(BootFvFile(&record->VendorGuid))) handled = TRUE;
      else failed = TRUE;
    }
  }
  if ((flags & SPECIAL_FLAG_FILE_PATHS) != 0 && !handled) {
    if (ChangesPending != 0) {
      ShowConfirmBox(STR_SAVE_RESET_TITLE, STR_SAVE_RESET_TEXT, CONFIRM_SAVE_RESET);
      handled = TRUE;
    } else if (!forced) {
      // The path list stands at the record's name, ended within it.
      CHAR16 list[VARIABLE_NAME_CHARS + 1];
      CopyBytes(list, record->Name, sizeof record->Name);
      list[VARIABLE_NAME_CHARS] = 0;
      if (!prepared) {
        PrepareBoot();
        SuspendPointerForBoot();
      }
      prepared = TRUE;
      if (BootPathList(list)) {
        handled = TRUE;
        failed = FALSE;
      } else {
        failed = TRUE;
      }
    }
  }
  if (prepared) {
    ResumePointerAfterBoot();
    RestoreAfterBoot(saved);
  }
  if (failed && !handled) {
    ShowConfirmBox(STR_WARNING, STR_SECURE_BOOT_SHELL, CONFIRM_BOOT_FAILED);
    handled = TRUE;
  }
  return handled;
}

VOID OnItemEvent(UINT64 Cookie, UINT32 *Event, VOID *Argument) {
  if (Event == nullptr) return;
  NodeItem *item = (Cookie == 0 || Cookie == ~0ull) ? nullptr : reinterpret_cast<NodeItem *>(static_cast<UINTN>(Cookie));
  switch (*Event) {
    case 1:
    case 2: return;
    case ITEM_EVENT_FOCUS:
      if (item == nullptr) return;
      if (item->Class != ITEM_CLASS_ENGINE || item->Kind != ITEM_KIND_ROW) return;
      // A row that lost the focus (an argument) empties the help line.
      if (Argument != nullptr) PageUpcalls.ShowHelpText(item, ReadU32(Argument));
      else if (item->Handler != nullptr) item->Handler(item);
      return;
    case ITEM_EVENT_VALUE:
      if (item == nullptr) return;
      if (item->Class == ITEM_CLASS_ENGINE) EngineValueEvent(item, Argument);
      else if (item->Class == ITEM_CLASS_BOARD) BoardValueEvent(item, Argument);
      return;
    case ITEM_EVENT_CANCEL:
      if (item != nullptr) CancelEvent(item);
      return;
    case ITEM_EVENT_TICK: TickEvent(item, Argument); return;
    case ITEM_EVENT_RETURN_ITEM: Session.ReturnItem = static_cast<NodeItem *>(Argument); return;
    case ITEM_EVENT_FIELD_VALUE:
      if (item != nullptr && item->Kind >= ITEM_KIND_DATE_YEAR && item->Kind <= ITEM_KIND_DATE_SECOND) RunHandler(item);
      return;
    case ITEM_EVENT_FOCUS_NEXT: {
      // The first focusable control of the row from the node's control on.
      WidgetNode *node = item != nullptr ? FindNodeByItem(item, Session.ReturnPage) : nullptr;
      NodeItem *parent = node != nullptr ? ItemOf(node->Parent) : nullptr;
      if (parent == nullptr || parent->Kind != ITEM_KIND_ROW || node->Widget == nullptr) return;
      CWidget *widget = node->Widget->GetWidget();
      CWidget *row = widget != nullptr ? widget->GetParent() : nullptr;
      CWidget *next = row != nullptr ? row->FindNextFocusable(widget) : nullptr;
      CInputManager *input = GetInputManager();
      if (next != nullptr && input != nullptr) input->SetFocusInLists(next);
      return;
    }
    default:
      if (*Event >= ITEM_EVENT_BOARD_26 && *Event <= ITEM_EVENT_BOARD_29) {
        if (item != nullptr && (item->Kind == 65575 || item->Kind == 65576 || item->Kind == ITEM_KIND_BOARD_BYTE_2)) {
          // The handler learns which event it handles and its argument.
          const BOARD_EVENT outer = CurrentBoardEvent;
          CurrentBoardEvent = {*Event, Argument};
          RunHandler(item);
          CurrentBoardEvent = outer;
        }
        return;
      }
      KeyEvent(item, *Event, Argument);
      return;
  }
}

VOID OpenSubPageOfControl(WidgetNode *FormNode, PAGE_RECORD *Page) {
  if (FormNode == nullptr || Page == nullptr) return;
  Session.ReturnPage = FormNode;
  CurrentEnginePage = Page->PageIndex;
  Session.ReturnItem = ItemOf(FormNode);
  RefreshFormConditions(FormNode->FirstChild);
  RebuildPageRows(FormNode, Page);
  WidgetNode *tabs = FindNodeById(FormNode, 4099);
  for (WidgetNode *tab = tabs != nullptr ? tabs->FirstChild : nullptr; tab != nullptr; tab = tab->Next) {
    NodeItem *item = ItemOf(tab);
    if (item != nullptr && item->Payload != nullptr && ReadU16(item->Payload) == Page->FormId) {
      Session.ReturnItem = item;
      break;
    }
  }
  ShowPage(FormNode, Session.ReturnItem);
}

VOID ReopenCurrentForm(UINT16 PageIndex) {
  for (UINTN i = 0;; ++i) {
    WidgetNode *form = PageUpcalls.AdvancedFormNode(i);
    if (form == nullptr) return;
    NodeItem *item = ItemOf(form);
    const auto *page = item != nullptr ? static_cast<PAGE_RECORD *>(item->Payload) : nullptr;
    if (page == nullptr || page->HiiHandle == PAGE_HANDLE_REMOVED || page->HiiHandle == ~0ull) continue;
    if (page->PageIndex != PageIndex) continue;
    // A page of the advanced mode opens within its frame.
    if (AdvancedMode.AdvancedRoot != nullptr && PageUpcalls.FindOpenAdvancedPage(PageIndex) == form) {
      PageUpcalls.OpenAdvancedPage(PageIndex);
      return;
    }
    OpenSubPageOfControl(form, const_cast<PAGE_RECORD *>(page));
    return;
  }
}

EFI_STATUS ActionExitWithoutSaving() {
  WidgetNode *form = FindFormNode(AdvancedMode.CurrentAdvancedPage);
  NodeItem *item = ItemOf(form);
  const auto *page = item != nullptr ? static_cast<const PAGE_RECORD *>(item->Payload) : nullptr;
  if (page == nullptr) return EFI_UNSUPPORTED;
  if (page->ParentPageIndex > 1) {
    ReopenCurrentForm(page->ParentPageIndex);
    return EFI_UNSUPPORTED;
  }
  ShowConfirmBox(STR_EXIT_TITLE, STR_EXIT_TEXT, CONFIRM_EXIT_ON_REQUEST);
  return EFI_SUCCESS;
}
