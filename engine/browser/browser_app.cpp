// BROWSER_APPLICATION, BROWSER_PAGE, HOTKEY_OBJECT and HOTCLICK_OBJECT, the
// hot-click handlers and the driver loop of a text browser.
#include "engine/browser/browser_app.h"

#include "engine/forms/callbacks.h"
#include "engine/forms/conditions.h"
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/browser/page_history.h"
#include "engine/forms/page_model.h"
#include "engine/store/variable_cache_links.h"
#include "engine/forms/package_notify.h"
#include "engine/browser/popup_window.h"
#include "engine/forms/save_changes.h"
#include "engine/screen.h"
#include "engine/strings/engine_strings.h"
#include "engine/browser/subtitle_control.h"
#include "engine/store/variable_cache.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"

BROWSER_APPLICATION *BrowserApplication = nullptr;

const BROWSER_HOTCLICK_ROW BrowserHotclickTable[BROWSER_HOTCLICK_COUNT] = {
    {1, 3, 65, 29, OnMainAreaClick, 0}, {67, 3, 99, 14, nullptr, 1}, {67, 16, 99, 29, OnHelpAreaClick, 1},
    {1, 3, 52, 21, OnMainAreaClick, 0}, {54, 3, 78, 11, nullptr, 1}, {54, 13, 78, 21, OnHelpAreaClick, 1},
    {0, 0, 0, 0, nullptr, 0},
};

namespace {

constexpr UINT8 HELP_BOX_TYPE = 17;
// Physical key codes of Caps Lock, Num Lock and Scroll Lock.
constexpr UINT32 KEY_CAPS_LOCK = 31, KEY_NUM_LOCK = 85, KEY_SCROLL_LOCK = 103;

const MESSAGE_TEXT GeneralHelpText = {0, STR_GENERAL_HELP, 0xFFFFFFFF, ENGINE_STRING_HANDLE, STR_GENERAL_HELP_TEXT, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};
const MESSAGE_TEXT SaveAndExitPrompt = {0, STR_SAVE_AND_EXIT, 0xFFFFFFFF, ENGINE_STRING_HANDLE, STR_SAVE_AND_EXIT_PROMPT, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}};

BROWSER_APPLICATION *App(VOID *Object) { return static_cast<BROWSER_APPLICATION *>(Object); }
BROWSER_PAGE *Page(VOID *Object) { return static_cast<BROWSER_PAGE *>(Object); }

EFI_STATUS UnsupportedFocus(VOID *, VOID *) { return EFI_UNSUPPORTED; }
EFI_STATUS UnsupportedPosition(VOID *, UINT16, UINT16) { return EFI_UNSUPPORTED; }
EFI_STATUS UnsupportedAttributes(VOID *, UINT8, UINT8) { return EFI_UNSUPPORTED; }
EFI_STATUS UnsupportedHeight(VOID *, VOID *, UINT16 *) { return EFI_UNSUPPORTED; }
EFI_STATUS UnsupportedSpecial(VOID *, UINTN, VOID *) { return EFI_UNSUPPORTED; }
EFI_STATUS DrawNothing(VOID *) { return EFI_SUCCESS; }

UINT32 PointerRow(const INPUT_ACTION *Action) { return ReadU32(Action->Data); }
UINT32 PointerColumn(const INPUT_ACTION *Action) { return ReadU32(Action->Data + 4); }
UINT32 PointerEvent(const INPUT_ACTION *Action) { return ReadU32(Action->Data + 8); }

// --- HOTKEY_OBJECT -----------------------------------------------------------

EFI_STATUS HotkeyCreate(VOID **Object) { return CreateDerived(Object, sizeof(HOTKEY_OBJECT), &BrowserObjectMethods, &HotkeyObjectMethods); }
EFI_STATUS PlainDestroy(VOID *Object, BOOLEAN Free) { return BrowserObjectMethods.Destroy(Object, Free); }

EFI_STATUS HotkeyInitialize(VOID *Object, VOID *Data) {
  auto *row = static_cast<const BROWSER_HOTKEY_ROW *>(Data);
  if (row == nullptr) return EFI_INVALID_PARAMETER;
  auto *k = static_cast<HOTKEY_OBJECT *>(Object);
  k->Key.ScanCode = row->ScanCode;
  k->Key.UnicodeChar = row->UnicodeChar;
  k->ShiftState = row->ShiftState;
  k->Flag = row->Flag;
  return EFI_SUCCESS;
}

EFI_STATUS HotkeyHandleAction(VOID *Object, INPUT_ACTION *Action) {
  auto *k = static_cast<HOTKEY_OBJECT *>(Object);
  if (Action == nullptr || Action->Kind != INPUT_ACTION_KEY) return EFI_UNSUPPORTED;
  if (ActionScanCode(Action) != k->Key.ScanCode || ActionChar(Action) != k->Key.UnicodeChar ||
      !MatchShiftState(ActionShiftState(Action), k->ShiftState))
    return EFI_UNSUPPORTED;
  if (k->Object.Callback != nullptr) k->Object.Callback(k->Object.Owner, k, k->Object.CallbackData);
  (VOID)InputActionMethods.ClearAction(Action);  // marks the action used
  return EFI_SUCCESS;
}

// --- HOTCLICK_OBJECT -----------------------------------------------------------

EFI_STATUS HotclickCreate(VOID **Object) {
  return CreateDerived(Object, sizeof(HOTCLICK_OBJECT), &BrowserObjectMethods, &HotclickObjectMethods);
}

EFI_STATUS HotclickInitialize(VOID *Object, VOID *Data) {
  auto *row = static_cast<const BROWSER_HOTCLICK_ROW *>(Data);
  if (row == nullptr) return EFI_INVALID_PARAMETER;
  auto *h = static_cast<HOTCLICK_OBJECT *>(Object);
  h->Left = row->Left;
  h->Top = row->Top;
  h->Right = row->Right;
  h->Bottom = row->Bottom;
  h->Flag = row->Flag;
  return EFI_SUCCESS;
}

EFI_STATUS HotclickHandleAction(VOID *Object, INPUT_ACTION *Action) {
  auto *h = static_cast<HOTCLICK_OBJECT *>(Object);
  if (Action == nullptr || Action->Kind != INPUT_ACTION_POINTER || BrowserApplication == nullptr) return EFI_UNSUPPORTED;
  BROWSER_PAGE *page = BrowserPageAt(BrowserApplication->CurrentPage);
  if (page == nullptr || (page->Record.Flags & PAGE_FLAG_MODAL) != 0) return EFI_UNSUPPORTED;
  const UINT32 row = PointerRow(Action), column = PointerColumn(Action);
  if (column < h->Left || column > h->Right || row < h->Top || row > h->Bottom) return EFI_UNSUPPORTED;
  if (h->Object.Callback != nullptr) h->Object.Callback(h->Object.Owner, h, Action);
  (VOID)InputActionMethods.ClearAction(Action);  // marks the action used
  return EFI_SUCCESS;
}

// --- BROWSER_APPLICATION ---------------------------------------------------------

EFI_STATUS AppCreate(VOID **Object) {
  EFI_STATUS status = CreateDerived(Object, sizeof(BROWSER_APPLICATION), &BrowserObjectMethods, &BrowserApplicationMethods);
  if (!EFI_ERROR(status)) App(*Object)->Redraw = 1;
  return status;
}

EFI_STATUS AppDestroy(VOID *Object, BOOLEAN Free) {
  if (Object == nullptr) return EFI_SUCCESS;
  BROWSER_APPLICATION *a = App(Object);
  if (a->Input != nullptr) {
    if (SharedInputAction == a->Input) SharedInputAction = nullptr;
    (VOID)InputActionMethods.Destroy(a->Input, TRUE);  // releasing cannot fail
    a->Input = nullptr;
  }
  // Releasing an object cannot fail.
  for (UINT32 i = 0; a->Pages != nullptr && i < a->PageCount; ++i)
    if (a->Pages[i] != nullptr) (VOID)BrowserPageMethods.Destroy(a->Pages[i], TRUE);
  for (UINT32 i = 0; a->Hotkeys != nullptr && i < a->HotkeyCount; ++i)
    if (a->Hotkeys[i] != nullptr) (VOID)HotkeyObjectMethods.Destroy(a->Hotkeys[i], TRUE);
  for (UINT32 i = 0; a->Hotclicks != nullptr && i < a->HotclickCount; ++i)
    if (a->Hotclicks[i] != nullptr) (VOID)HotclickObjectMethods.Destroy(a->Hotclicks[i], TRUE);
  FreeAndClear(&a->Pages);
  FreeAndClear(&a->Hotkeys);
  FreeAndClear(&a->Hotclicks);
  a->PageCount = a->HotkeyCount = a->HotclickCount = 0;
  if (BrowserApplication == a) {
    BrowserApplication = nullptr;
    ClearPageHistory();
  }
  return BrowserObjectMethods.Destroy(Object, Free);
}

// The page object of a page record (null and an error when it cannot be made).
EFI_STATUS MakePage(PAGE_RECORD *Record, BROWSER_PAGE **Made) {
  *Made = nullptr;
  VOID *page = nullptr;
  EFI_STATUS status = BrowserPageMethods.Create(&page);
  if (EFI_ERROR(status)) return status;
  status = BrowserPageMethods.Initialize(page, Record);
  if (EFI_ERROR(status) && status != EFI_UNSUPPORTED) {
    // A frame holding a control without class answers EFI_UNSUPPORTED and
    // still makes a page; anything else leaves the page out.
    TraceFailure("A text browser page", status);
    (VOID)BrowserPageMethods.Destroy(page, TRUE);  // a page being taken back: nothing to report
    return status;
  }
  *Made = Page(page);
  return EFI_SUCCESS;
}

EFI_STATUS AppAddPage(VOID *Object, VOID *Argument) {
  BROWSER_APPLICATION *a = App(Object);
  auto *record = static_cast<PAGE_RECORD *>(Argument);
  if (record == nullptr) return EFI_INVALID_PARAMETER;
  auto **grown = static_cast<BROWSER_PAGE **>(AllocZeroPool((UINTN(a->PageCount) + 1) * sizeof(BROWSER_PAGE *)));
  if (grown == nullptr) return EFI_OUT_OF_RESOURCES;
  if (a->PageCount != 0) CopyBytes(grown, a->Pages, UINTN(a->PageCount) * sizeof(BROWSER_PAGE *));
  FreeAndClear(&a->Pages);
  a->Pages = grown;
  const UINT32 at = a->PageCount++;
  if (record->HiiHandle == 0) return EFI_SUCCESS;
  return MakePage(record, &a->Pages[at]);
}

// Set when HII package changes may have added, removed or re-parsed pages.
BOOLEAN BrowserPagesChanged = FALSE;

BOOLEAN LivePage(UINT32 Index, PAGE_RECORD **Record) {
  return GetPageRecord(Index, Record) == EFI_SUCCESS && (*Record)->HiiHandle != 0 && (*Record)->HiiHandle != PAGE_HANDLE_REMOVED;
}

// Brings the page objects in line with the page table.
VOID SyncBrowserPages(BROWSER_APPLICATION *a) {
  BrowserPagesChanged = FALSE;
  if (gPageTable == nullptr) return;
  UINT64 currentHandle = 0;
  UINT16 currentForm = 0;
  if (BROWSER_PAGE *current = BrowserPageAt(a->CurrentPage)) {
    currentHandle = current->Record.HiiHandle;
    currentForm = current->Record.FormId;
  }
  for (UINT32 i = 0; i < gPageTable->Count; ++i) {
    if (i >= a->PageCount) {
      PAGE_RECORD none = {};
      if (EFI_ERROR(AppAddPage(a, &none))) {
        TraceFailure("A text browser page slot", EFI_OUT_OF_RESOURCES);
        break;
      }
    }
    PAGE_RECORD *record = nullptr;
    const BOOLEAN live = LivePage(i, &record);
    BROWSER_PAGE *&page = a->Pages[i];
    if (page != nullptr && (!live || page->Stale)) {
      (VOID)BrowserPageMethods.Destroy(page, TRUE);  // a page object always goes
      page = nullptr;
    }
    if (live && page == nullptr) TraceFailure("A text browser page", MakePage(record, &page));
  }
  // A current page that went: the page of the same form when it came back,
  // else the parent page of form sets added at run time, else the first page.
  if (BrowserPageAt(a->CurrentPage) == nullptr || BrowserPageAt(a->CurrentPage)->Record.HiiHandle != currentHandle) {
    UINT32 next = a->PageCount;
    for (UINT32 i = 0; i < a->PageCount; ++i)
      if (a->Pages[i] != nullptr && a->Pages[i]->Record.HiiHandle == currentHandle && a->Pages[i]->Record.FormId == currentForm) next = i;
    if (next == a->PageCount && BrowserPageAt(DynamicFormSetParentPage) != nullptr) next = DynamicFormSetParentPage;
    for (UINT32 i = 0; next == a->PageCount && i < a->PageCount; ++i)
      if (a->Pages[i] != nullptr) next = i;
    if (next < a->PageCount) a->CurrentPage = next;
  }
  a->Redraw = 1;
}

template <typename T>
EFI_STATUS MakeObjects(BROWSER_APPLICATION *a, const BROWSER_METHODS *Methods, T ***Array, UINT32 *Count, UINTN Rows,
                       const VOID *Table, UINTN RowSize, BROWSER_CALLBACK (*HandlerOf)(UINTN)) {
  *Array = static_cast<T **>(AllocZeroPool(Rows * sizeof(T *)));
  if (*Array == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINTN i = 0; i < Rows; ++i) {
    VOID *object = nullptr;
    EFI_STATUS status = Methods->Create(&object);
    if (EFI_ERROR(status)) return status;
    (*Array)[i] = static_cast<T *>(object);
    *Count = static_cast<UINT32>(i + 1);
    (VOID)Methods->Initialize(object, const_cast<UINT8 *>(static_cast<const UINT8 *>(Table) + i * RowSize));  // rows are never null
    (VOID)Methods->SetCallback(object, a, HandlerOf(i), nullptr);  // the plain object's slot, which cannot fail
  }
  return EFI_SUCCESS;
}

BROWSER_CALLBACK HotkeyHandler(UINTN i) { return UpcallFrontEndHotkeys()[i].Handler; }
BROWSER_CALLBACK HotclickHandler(UINTN i) { return BrowserHotclickTable[i].Handler; }

EFI_STATUS AppInitialize(VOID *Object, VOID *Data) {
  BROWSER_APPLICATION *a = App(Object);
  auto *table = Data != nullptr ? static_cast<OFFSET_TABLE *>(Data) : gPageTable;
  INPUT_ACTION *input = nullptr;
  EFI_STATUS status = InputActionMethods.Create(&input);
  if (EFI_ERROR(status)) return status;
  a->Input = input;
  if (table == nullptr || table->Count == 0) return EFI_OUT_OF_RESOURCES;
  for (UINT32 i = 0; i < table->Count; ++i) {
    PAGE_RECORD *record = nullptr;
    a->CurrentPage = i;
    if (GetPageRecord(i, &record) != EFI_SUCCESS) {
      // Keep the page indices: a slot without page.
      PAGE_RECORD none = {};
      status = AppAddPage(a, &none);
    } else {
      status = AppAddPage(a, record);
    }
    if (status == EFI_OUT_OF_RESOURCES) return status;
  }
  status = MakeObjects(a, &HotkeyObjectMethods, &a->Hotkeys, &a->HotkeyCount, BROWSER_HOTKEY_COUNT, UpcallFrontEndHotkeys(),
                       sizeof(BROWSER_HOTKEY_ROW), HotkeyHandler);
  if (EFI_ERROR(status)) return status;
  return MakeObjects(a, &HotclickObjectMethods, &a->Hotclicks, &a->HotclickCount, BROWSER_HOTCLICK_COUNT, BrowserHotclickTable,
                     sizeof(BROWSER_HOTCLICK_ROW), HotclickHandler);
}

EFI_STATUS AppHandleAction(VOID *Object, INPUT_ACTION *Action) {
  BROWSER_APPLICATION *a = App(Object);
  if (Action == nullptr) return EFI_UNSUPPORTED;
  for (UINT32 i = 0; i < a->HotkeyCount; ++i)
    if (HotkeyObjectMethods.HandleAction(a->Hotkeys[i], Action) == EFI_SUCCESS) return EFI_SUCCESS;
  UINT32 first = 0, end = 0;
  if (ScreenRows == 31 && ScreenColumns == 100) {
    first = 0;
    end = a->HotclickCount / 2;
  } else if (ScreenRows == 24 && ScreenColumns == 80) {
    first = a->HotclickCount / 2;
    end = a->HotclickCount > 0 ? a->HotclickCount - 1 : 0;
  }
  for (UINT32 i = first; i < end && i < a->HotclickCount; ++i)
    if (HotclickObjectMethods.HandleAction(a->Hotclicks[i], Action) == EFI_SUCCESS) return EFI_SUCCESS;
  if (Action->Kind == INPUT_ACTION_KEY) {
    const UINT32 code = ActionKeyCode(Action);
    if ((ActionScanCode(Action) == 0 && ActionChar(Action) == 0) || code == KEY_CAPS_LOCK || code == KEY_NUM_LOCK || code == KEY_SCROLL_LOCK)
      return EFI_SUCCESS;
  }
  return EFI_UNSUPPORTED;
}

// --- BROWSER_PAGE ----------------------------------------------------------------

EFI_STATUS PageCreate(VOID **Object) { return CreateDerived(Object, sizeof(BROWSER_PAGE), &BrowserObjectMethods, &BrowserPageMethods); }

EFI_STATUS PageDestroy(VOID *Object, BOOLEAN Free) {
  if (Object == nullptr) return EFI_SUCCESS;
  BROWSER_PAGE *p = Page(Object);
  for (UINT32 i = 0; i < PAGE_FRAME_COUNT; ++i) {
    if (p->Frames[i] != nullptr) (VOID)BrowserFrameMethods.Destroy(p->Frames[i], TRUE);  // releasing cannot fail
    p->Frames[i] = nullptr;
  }
  for (UINT32 i = 0; p->Hotkeys != nullptr && i < p->HotkeyCount; ++i)
    if (p->Hotkeys[i] != nullptr) (VOID)HotkeyObjectMethods.Destroy(p->Hotkeys[i], TRUE);  // releasing cannot fail
  FreeAndClear(&p->Hotkeys);
  p->HotkeyCount = 0;
  p->FrameCount = 0;
  return BrowserObjectMethods.Destroy(Object, Free);
}

EFI_STATUS PageInitialize(VOID *Object, VOID *Data) {
  BROWSER_PAGE *p = Page(Object);
  auto *record = static_cast<PAGE_RECORD *>(Data);
  if (record == nullptr) return EFI_INVALID_PARAMETER;
  p->Record = *record;
  const FRAME_LAYOUT *layout = ActiveFrameLayout;
  EFI_STATUS status = EFI_SUCCESS;
  for (UINT32 i = 0; i < PAGE_FRAME_COUNT; ++i) {
    VOID *frame = nullptr;
    status = BrowserFrameMethods.Create(&frame);
    if (EFI_ERROR(status)) return status;
    p->Frames[i] = static_cast<BROWSER_FRAME *>(frame);
    p->FrameCount = i + 1;
    p->Frames[i]->PageIndex = record->PageIndex;
    status = BrowserFrameMethods.Initialize(frame, const_cast<FRAME_LAYOUT *>(&layout[i]));
    if (EFI_ERROR(status)) return status;
    status = FillFrame(p->Frames[i], layout[i].Type, record);
  }
  return status;
}

VOID UpdateHelpText(BROWSER_PAGE *p) {
  BROWSER_FRAME *main = PageFrameOfType(p, FRAME_MAIN);
  BROWSER_CONTROL *focused = FocusedControl(main);
  SetFrameText(p, FRAME_HELP, EngineHiiHandle, STR_EMPTY_HELP);
  if (focused != nullptr && focused->Control.HelpToken != 0)
    SetFrameText(p, FRAME_HELP, reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(focused->Control.HiiHandle)), focused->Control.HelpToken);
}

EFI_STATUS PageDraw(VOID *Object) {
  BROWSER_PAGE *p = Page(Object);
  UpdateHelpText(p);
  const EFI_HII_HANDLE handle = reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(p->Record.HiiHandle));
  if (p->Record.TitleToken != 0) SetFrameText(p, FRAME_TITLE, handle, p->Record.TitleToken);
  else if (gScreenStrings != nullptr) SetFrameText(p, FRAME_TITLE, EngineHiiHandle, gScreenStrings->TitleToken);
  // The tab strip draws the page titles itself: it only takes the handle.
  BROWSER_FRAME *strip = PageFrameOfType(p, FRAME_TAB_STRIP);
  if (strip != nullptr && strip->ControlCount > 0) strip->Controls[0]->Control.HiiHandle = reinterpret_cast<UINTN>(handle);
  SetFrameText(p, FRAME_NAVIGATION, EngineHiiHandle, STR_KEY_LEGEND);
  BROWSER_APPLICATION *a = BrowserApplication;
  if (a != nullptr && a->Redraw && a->NavigationKind != NAVIGATION_NONE) a->NavigationKind = NAVIGATION_NONE;

  BROWSER_FRAME *main = PageFrameOfType(p, FRAME_MAIN);
  BROWSER_CONTROL *focused = FocusedControl(main);
  if (focused != nullptr && focused->Editing == 1) return BrowserFrameMethods.Draw(main);
  BOOLEAN restarted = FALSE;
  for (UINT32 i = 0; i < p->FrameCount; ++i) {
    const INT32 before = main != nullptr ? main->FocusIndex : -1;
    (VOID)BrowserFrameMethods.Draw(p->Frames[i]);  // an inactive or empty frame draws nothing
    if (p->Frames[i] == main && main->FocusIndex != before && !restarted) {
      UpdateHelpText(p);
      restarted = TRUE;
      i = 0;  // the loop goes on with the layout's second frame
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS PageHandleAction(VOID *Object, INPUT_ACTION *Action) {
  BROWSER_PAGE *p = Page(Object);
  if (Action == nullptr) return EFI_UNSUPPORTED;
  BROWSER_APPLICATION *a = BrowserApplication;
  const UINT32 before = a != nullptr ? a->CurrentPage : 0;
  EFI_STATUS result = EFI_UNSUPPORTED;
  for (UINT32 type = FRAME_MAIN; type <= FRAME_BOTTOM && result != EFI_SUCCESS; ++type) {
    BROWSER_FRAME *frame = PageFrameOfType(p, type);
    if (frame != nullptr) result = BrowserFrameMethods.HandleAction(frame, Action);
  }
  if (result != EFI_SUCCESS) {
    if ((p->Record.Flags & PAGE_FLAG_MODAL) != 0) {
      if (Action->Kind == INPUT_ACTION_KEY) Action->Kind = INPUT_ACTION_NONE;
      result = EFI_UNSUPPORTED;
    } else {
      for (UINT32 i = 0; i < p->HotkeyCount && result != EFI_SUCCESS; ++i) result = HotkeyObjectMethods.HandleAction(p->Hotkeys[i], Action);
      if (result != EFI_SUCCESS && (Action->Kind == INPUT_ACTION_KEY || Action->Kind == INPUT_ACTION_POINTER) && MapAction(Action) == ACTION_ESC)
        result = GoBackFromPage(a, p);
    }
  }
  // Form packages that changed meanwhile, unless a control's pop-up is open
  // (the consumer itself waits while a driver call is in progress).
  BROWSER_CONTROL *focused = FocusedControl(PageFrameOfType(p, FRAME_MAIN));
  if (HiiChangesPending && (focused == nullptr || focused->Editing != 1)) ApplyQueuedPackageChanges();
  if (result == EFI_SUCCESS && a != nullptr) {
    EFI_STATUS recorded = RecordPageHistory(static_cast<UINT16>(p->Record.PageIndex), static_cast<UINT16>(a->CurrentPage));
    if (recorded == EFI_OUT_OF_RESOURCES || recorded == EFI_ABORTED) TraceFailure("The page history", recorded);
  }
  (VOID)before;
  return result;
}

}  // namespace

const BROWSER_METHODS BrowserApplicationMethods = {
    AppCreate,           AppDestroy,        AppInitialize,      DrawNothing,        AppHandleAction,
    SetCallbackInherited, AppAddPage,       UnsupportedPosition, UnsupportedPosition, UnsupportedAttributes,
    UnsupportedHeight,   UnsupportedSpecial, UnsupportedSpecial,
};

const BROWSER_METHODS BrowserPageMethods = {
    PageCreate,          PageDestroy,       PageInitialize,      PageDraw,            PageHandleAction,
    SetCallbackInherited, UnsupportedFocus, UnsupportedPosition, UnsupportedPosition, UnsupportedAttributes,
    UnsupportedHeight,   UnsupportedSpecial, UnsupportedSpecial,
};

const BROWSER_METHODS HotkeyObjectMethods = {
    HotkeyCreate,        PlainDestroy,      HotkeyInitialize,    DrawNothing,         HotkeyHandleAction,
    SetCallbackInherited, UnsupportedFocus, UnsupportedPosition, UnsupportedPosition, UnsupportedAttributes,
    UnsupportedHeight,   UnsupportedSpecial, UnsupportedSpecial,
};

const BROWSER_METHODS HotclickObjectMethods = {
    HotclickCreate,      PlainDestroy,      HotclickInitialize,  DrawNothing,         HotclickHandleAction,
    SetCallbackInherited, UnsupportedFocus, UnsupportedPosition, UnsupportedPosition, UnsupportedAttributes,
    UnsupportedHeight,   UnsupportedSpecial, UnsupportedSpecial,
};

BROWSER_FRAME *PageFrameOfType(BROWSER_PAGE *Page, UINT32 Type) {
  if (Page == nullptr) return nullptr;
  for (UINT32 i = 0; i < Page->FrameCount && i < PAGE_FRAME_COUNT; ++i)
    if (ActiveFrameLayout[i].Type == Type) return Page->Frames[i];
  return nullptr;
}

BOOLEAN IsBrowserHotkey(const INPUT_ACTION *Action) {
  if (Action == nullptr || Action->Kind != INPUT_ACTION_KEY) return FALSE;
  const BROWSER_HOTKEY_ROW *rows = UpcallFrontEndHotkeys();
  for (UINTN i = 0; i < BROWSER_HOTKEY_COUNT; ++i) {
    const BROWSER_HOTKEY_ROW &row = rows[i];
    if (row.ScanCode == ActionScanCode(Action) && row.UnicodeChar == ActionChar(Action) && MatchShiftState(ActionShiftState(Action), row.ShiftState))
      return TRUE;
  }
  return FALSE;
}

EFI_STATUS GoBackFromPage(BROWSER_APPLICATION *Application, BROWSER_PAGE *Page) {
  if (Application == nullptr || Page == nullptr) return EFI_ABORTED;
  const UINT16 index = static_cast<UINT16>(Page->Record.PageIndex);
  const UINT16 parent = static_cast<UINT16>(Page->Record.ParentPageIndex);
  UINT16 back = 0;
  UINT32 position = 0;
  if (parent == 0) {
    if (FindPageInHistory(index, &back, &position) == EFI_SUCCESS) Application->CurrentPage = back;
    return EFI_SUCCESS;
  }
  if (parent == index || CheckPageInconsistency(index)) return EFI_SUCCESS;
  BROWSER_FRAME *main = PageFrameOfType(Page, FRAME_MAIN);
  if (main != nullptr) {
    for (UINT32 i = 0; i < main->ControlCount; ++i) {
      if (SetFocusIndex(main, i)) {
        main->FirstVisible = 0;
        break;
      }
    }
  }
  Application->CurrentPage = FindPageInHistory(index, &back, &position) == EFI_SUCCESS ? back : parent;
  Application->Redraw = 1;
  Application->NavigationKind = NAVIGATION_LEVEL;
  return EFI_SUCCESS;
}

VOID GoBackOrExit(BROWSER_APPLICATION *Application) {
  if (Application == nullptr) return;
  BROWSER_PAGE *page = BrowserPageAt(Application->CurrentPage);
  if (page == nullptr) return;
  if (page->Record.ParentPageIndex == 0) {
    Application->ExitRequest = ConfirmDiscardChanges() ? 1 : 0;
    return;
  }
  const UINT16 left = static_cast<UINT16>(page->Record.PageIndex);
  if (GoBackFromPage(Application, page) == EFI_SUCCESS) {
    EFI_STATUS recorded = RecordPageHistory(left, static_cast<UINT16>(Application->CurrentPage));
    if (recorded == EFI_OUT_OF_RESOURCES || recorded == EFI_ABORTED) TraceFailure("The page history", recorded);
  }
}

VOID OnMainAreaClick(VOID *Application, VOID *Hotclick, VOID *Data) {
  auto *a = static_cast<BROWSER_APPLICATION *>(Application);
  auto *action = static_cast<INPUT_ACTION *>(Data);
  if (a == nullptr || action == nullptr || action->Kind != INPUT_ACTION_POINTER) return;
  if (PointerEvent(action) == 1) a->ExitRequest = ConfirmDiscardChanges() ? 1 : 0;
}

VOID OnHelpAreaClick(VOID *Application, VOID *Hotclick, VOID *Data) {
  auto *a = static_cast<BROWSER_APPLICATION *>(Application);
  auto *h = static_cast<HOTCLICK_OBJECT *>(Hotclick);
  auto *action = static_cast<INPUT_ACTION *>(Data);
  if (a == nullptr || h == nullptr || action == nullptr || action->Kind != INPUT_ACTION_POINTER) return;
  const UINT32 code = MapAction(action);
  if (code != ACTION_CLICK && code != ACTION_ENTER) return;
  const UINT32 row = PointerRow(action);
  if (row < h->Top) return;
  const BOOLEAN pageZero = a->CurrentPage == 0;
  switch (row - h->Top) {
    case 4:
      if (!pageZero) (VOID)ShowMessageBoxModal(&GeneralHelpText, HELP_BOX_TYPE);  // the help box has no answer
      break;
    case 5:
      if (!pageZero) DiscardChanges(1);
      break;
    case 6:
      if (!pageZero) RunLoadDefaultsHook(gStdDefaultsCache, const_cast<MESSAGE_TEXT *>(&LoadOptimizedDefaultsPrompt));
      break;
    case 7:
      if (SaveChanges(&SaveAndExitPrompt)) {
        ChangesSaved = 1;
        a->ExitRequest = 1;
      } else {
        a->ExitRequest = 0;
      }
      break;
    case 8: GoBackOrExit(a); break;
    default: break;
  }
}

VOID MarkBrowserPageStale(UINT32 PageIndex) {
  BROWSER_PAGE *page = BrowserPageAt(PageIndex);
  if (page != nullptr) page->Stale = 1;
  NoteBrowserPagesChanged();
}

VOID NoteBrowserPagesChanged() {
  if (BrowserApplication != nullptr) BrowserPagesChanged = TRUE;
}

VOID MarkBrowserPageChanged() {
  if (BrowserApplication != nullptr) BrowserApplication->Redraw = 1;
}

BOOLEAN BrowserPageInconsistent() {
  return BrowserApplication != nullptr && PageModelExists() && CheckPageInconsistency(static_cast<UINT16>(BrowserApplication->CurrentPage));
}

VOID MarkBrowserPageReloaded() {
  BROWSER_APPLICATION *a = BrowserApplication;
  if (a == nullptr) return;
  a->Redraw = 1;
  BROWSER_CONTROL *focused = FocusedControl(PageFrameOfType(BrowserPageAt(a->CurrentPage), FRAME_MAIN));
  if (focused != nullptr && focused->Editing == 1) focused->Editing = 0;
}

EFI_STATUS RunBrowserTurn(BROWSER_APPLICATION *Application, INPUT_ACTION *Action) {
  if (Application == nullptr) return EFI_INVALID_PARAMETER;
  if (BrowserPagesChanged && Application == BrowserApplication) {
    SyncBrowserPages(Application);
    ClearScreenBuffer();
  }
  BROWSER_PAGE *page = BrowserPageAt(Application->CurrentPage);
  if (page == nullptr) return EFI_NOT_FOUND;
  (VOID)BrowserPageMethods.Draw(page);  // frames that cannot draw are left as they are
  Application->Redraw = 0;
  FlushScreenBuffer();
  if (Action == nullptr || Action->Kind == INPUT_ACTION_NONE) return EFI_SUCCESS;
  EFI_STATUS status = BrowserPageMethods.HandleAction(page, Action);
  if (status != EFI_SUCCESS && Action->Kind != INPUT_ACTION_NONE) status = BrowserApplicationMethods.HandleAction(Application, Action);
  // A new page is drawn whole.
  if (Application->CurrentPage != page->Record.PageIndex || Application->Redraw) ClearScreenBuffer();
  return status;
}

EFI_STATUS RunBrowserApplication(BROWSER_APPLICATION *Application) {
  if (Application == nullptr || Application->Input == nullptr) return EFI_INVALID_PARAMETER;
  (VOID)SetTextLayoutMetrics();  // the console keeps its mode when it lacks the layout's
  ClearScreenBuffer();
  while (!Application->ExitRequest) {
    EFI_STATUS status = RunBrowserTurn(Application, nullptr);
    if (EFI_ERROR(status)) return status;
    if (EFI_ERROR(InputActionMethods.GetAction(Application->Input))) continue;
    (VOID)RunBrowserTurn(Application, Application->Input);  // an action nothing took is dropped
    (VOID)InputActionMethods.ClearAction(Application->Input);
  }
  return EFI_SUCCESS;
}

BROWSER_CONTROL *FindControlOnPage(UINT16 Type, UINT64 HiiHandle, UINT16 QuestionId) {
  BROWSER_APPLICATION *app = BrowserApplication;
  if (app == nullptr) return nullptr;
  BROWSER_FRAME *frame = PageFrameOfType(BrowserPageAt(app->CurrentPage), FRAME_MAIN);
  for (UINT32 i = 0; frame != nullptr && i < frame->ControlCount; ++i) {
    BROWSER_CONTROL *c = frame->Controls[i];
    if (c != nullptr && c->Control.HiiHandle == HiiHandle && c->Control.Type == Type && c->Control.QuestionId == QuestionId) return c;
  }
  return nullptr;
}

BOOLEAN CurrentPageControlOwnsInput() {
  return BrowserApplication != nullptr && PageControlOwnsInput(BrowserPageAt(BrowserApplication->CurrentPage));
}

BROWSER_CONTROL *RefindControlAfterCallback(BROWSER_CONTROL *Control, UINT16 Type, UINT64 HiiHandle, UINT16 QuestionId) {
  if (BrowserApplication == nullptr) return Control;
  return FindControlOnPage(Type, HiiHandle, QuestionId);
}

BOOLEAN PageControlOwnsInput(BROWSER_PAGE *Page) {
  if (Page == nullptr) return FALSE;
  for (UINT32 type = 0; type < Page->FrameCount; ++type) {
    BROWSER_CONTROL *c = FocusedControl(PageFrameOfType(Page, type));
    if (c != nullptr && c->Editing == 1) return TRUE;
  }
  return FALSE;
}
