#include "post/services/post_boxes.h"

#include "engine/browser/shared_input.h"
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/forms/page_model.h"
#include "engine/browser/popup_list.h"
#include "engine/browser/popup_window.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/hii_lang.h"
#include "support/pool.h"
#include "uefi/ifr.h"
#include "uefi/system_table.h"

static_assert(sizeof(POST_MENU_ITEM) == sizeof(POPUP_LIST_ITEM));
static_assert(offsetof(POST_MENU_ITEM, Type) == offsetof(POPUP_LIST_ITEM, Type));
static_assert(offsetof(POST_MENU_ITEM, ShiftState) == offsetof(POPUP_LIST_ITEM, ShiftState));

MESSAGE_BOX *InfoBox = nullptr;
EFI_EVENT InfoBoxTimer = nullptr;
UINTN PopupMenuNesting = 0;

namespace {

constexpr UINT16 STR_PROGRESS_TITLE = 118;
constexpr UINT16 STR_PROGRESS_MESSAGE = 119;
constexpr UINT32 OPTION_CLEAR_SCREEN = 0x1000;
constexpr UINTN MAX_TOKEN_BUTTONS = 4;
constexpr UINT64 SECOND = 10000000;  // 100 ns units

// Each box kind keeps its own two strings of the engine's package, set again
// on every call.
MESSAGE_TEXT SimpleBoxText = {0, 0, 0, ENGINE_STRING_HANDLE, 0, {}};
MESSAGE_TEXT ExtendedBoxText = {0, 0, 0, ENGINE_STRING_HANDLE, 0, {}};
MESSAGE_TEXT InfoBoxText = {0, 0, 0, ENGINE_STRING_HANDLE, 0, {}};
MESSAGE_TEXT TokenBoxText = {0, 0, 0, ENGINE_STRING_HANDLE, 0, {}};
MESSAGE_TEXT ProgressBoxText = {0, STR_PROGRESS_TITLE, 0, ENGINE_STRING_HANDLE, STR_PROGRESS_MESSAGE, {}};

// Sets a box's string in every language of the engine's list; while the
// list is empty, in the platform language, so that the box still shows it.
UINT16 SetBoxString(UINT16 Token, const CHAR16 *Text) {
  const CHAR16 *text = Text != nullptr ? Text : u"";
  UINT16 token = SetStringAllLanguages(ENGINE_STRING_HANDLE, Token, text);
  if (LanguageList == nullptr || LanguageCount == 0) {
    CHAR16 *platform = AsciiToUnicodeDup(GetPlatformLanguage(FALSE));
    if (platform != nullptr) token = SetHiiString(ENGINE_STRING_HANDLE, Token, platform, text);
    FreeAndClear(&platform);
  }
  return token == INVALID_STRING_TOKEN ? Token : token;
}

VOID SetBoxTexts(MESSAGE_TEXT *Record, const CHAR16 *Title, const CHAR16 *Message) {
  Record->TitleToken = SetBoxString(Record->TitleToken, Title);
  Record->TextToken = SetBoxString(Record->TextToken, Message);
}

// A message box of Text, initialised, or null.
MESSAGE_BOX *NewMessageBox(MESSAGE_TEXT *Text, EFI_STATUS *Status) {
  VOID *object = nullptr;
  *Status = MessageBoxMethods.Create(&object);
  if (EFI_ERROR(*Status)) return nullptr;
  CONTROL_RECORD record = PopupRecord(ENGINE_STRING_HANDLE, Text, 0);
  *Status = MessageBoxMethods.Initialize(object, &record);
  if (EFI_ERROR(*Status)) {
    TraceFailure("destroying a message box", MessageBoxMethods.Destroy(object, TRUE));
    return nullptr;
  }
  return static_cast<MESSAGE_BOX *>(object);
}

BOOLEAN SameKey(const POST_BOX_KEY &Wanted, const INPUT_ACTION *Action) {
  return Wanted.ScanCode == ActionScanCode(Action) && Wanted.UnicodeChar == ActionChar(Action) &&
         MatchShiftState(ActionShiftState(Action), Wanted.ShiftState);
}

VOID StoreKey(const INPUT_ACTION *Action, POST_BOX_KEY *Key) {
  if (Key == nullptr) return;
  Key->ScanCode = ActionScanCode(Action);
  Key->UnicodeChar = ActionChar(Action);
  Key->ShiftState = ActionShiftState(Action);
}

VOID EFIAPI OnInfoBoxTimeout(EFI_EVENT Event, VOID *Context) {
  // Only the timer of the box that is open closes it: an older timer, or one
  // that fires after its box went, does nothing.
  if (Event == InfoBoxTimer && InfoBox != nullptr) {
    TraceFailure("destroying the info box", MessageBoxMethods.Destroy(InfoBox, TRUE));
    InfoBox = nullptr;
  }
  if (Event == InfoBoxTimer) InfoBoxTimer = nullptr;
  (VOID) gEngineBS->CloseEvent(Event);  // nothing more to do when it fails
}

// --- Pop-up menu -------------------------------------------------------------

using POST_MENU_CALLBACK = VOID(EFIAPI *)(UINT64 Data, VOID *List, UINT16 *Index);

struct MENU_RUN {
  POPUP_LIST *List;
  POST_MENU_ITEM *Items;  // the caller's array
  UINT16 Count;
  UINT16 *Selection;
  UINT16 TitleToken;
  UINT16 HelpToken;
  CONTROL_RECORD Control;
  BOOLEAN Ended;
  EFI_STATUS Status;
};

BOOLEAN IsHidden(const POST_MENU_ITEM &Item) { return Item.Type == 2 || Item.Type == 3; }

// The list's own items: shown items first, then the hidden ones. Items of
// token 1 become hidden hotkey items in the caller's array.
POPUP_LIST_ITEM *OrderItems(MENU_RUN &Run, UINT16 *Hidden) {
  *Hidden = 0;
  auto *items = static_cast<POPUP_LIST_ITEM *>(AllocPool(UINTN(Run.Count) * sizeof(POPUP_LIST_ITEM) + 1));
  if (items == nullptr) return nullptr;
  for (UINTN i = 0; i < Run.Count; ++i)
    if (Run.Items[i].Token == 1) Run.Items[i].Type = 2;
  UINTN n = 0;
  for (int pass = 0; pass < 2; ++pass)
    for (UINTN i = 0; i < Run.Count; ++i)
      if (IsHidden(Run.Items[i]) == (pass == 1)) {
        CopyBytes(&items[n++], &Run.Items[i], sizeof(POPUP_LIST_ITEM));
        if (pass == 1) ++*Hidden;
      }
  return items;
}

EFI_STATUS SetMenuItems(MENU_RUN &Run) {
  UINT16 hidden = 0;
  POPUP_LIST_ITEM *items = OrderItems(Run, &hidden);
  if (items == nullptr) return EFI_OUT_OF_RESOURCES;
  POPUP_LIST_REQUEST request = {Run.TitleToken, Run.Count, items, Run.HelpToken, &Run.Control, hidden};
  EFI_STATUS status = PopupListMethods.Special11(Run.List, 0, &request);
  FreeAndClear(&items);
  return status;
}

const POST_MENU_ITEM *ListItem(const MENU_RUN &Run, UINTN Index) {
  if (Run.List->Items == nullptr || Index >= Run.List->Count) return nullptr;
  return reinterpret_cast<const POST_MENU_ITEM *>(&Run.List->Items[Index]);
}

// The caller's index of the item with Token (the first, or the last, such).
UINT16 CallerIndex(const MENU_RUN &Run, UINT16 Token, BOOLEAN Last) {
  UINT16 found = 0;
  BOOLEAN any = FALSE;
  for (UINTN i = 0; i < Run.Count; ++i)
    if (Run.Items[i].Token == Token) {
      if (!any || Last) found = static_cast<UINT16>(i);
      any = TRUE;
      if (!Last) break;
    }
  return found;
}

VOID EndMenu(MENU_RUN &Run, EFI_STATUS Status) {
  Run.Ended = TRUE;
  Run.Status = Status;
}

// Refreshes the list from the caller's array: rebuilt when an item changed.
VOID RefreshMenu(MENU_RUN &Run) {
  BOOLEAN same = Run.List->Count == Run.Count;
  for (UINTN i = 0; same && i < Run.List->Count; ++i) {
    const POST_MENU_ITEM *mine = ListItem(Run, i);
    const POST_MENU_ITEM &theirs = Run.Items[CallerIndex(Run, mine->Token, FALSE)];
    same = theirs.Token == mine->Token && theirs.Type == mine->Type && theirs.Callback == mine->Callback &&
           theirs.ScanCode == mine->ScanCode && theirs.UnicodeChar == mine->UnicodeChar && theirs.ShiftState == mine->ShiftState;
  }
  if (!same) {
    UINT16 selected = Run.List->Selected;
    if (EFI_ERROR(SetMenuItems(Run))) return;
    Run.List->Selected = selected < Run.List->Count ? selected : 0;
    PutBackPopupListScreen(Run.List);
  }
  const POST_MENU_ITEM *item = ListItem(Run, Run.List->Selected);
  if (item == nullptr) return;
  if (item->Type == 1) MovePopupListSelection(Run.List, TRUE);
  else if (IsHidden(*item) && item->Callback == nullptr) EndMenu(Run, EFI_SUCCESS);
}

VOID OnPopupMenuItem(VOID *Owner, VOID *List, VOID *Data) {
  auto &run = *static_cast<MENU_RUN *>(Owner);
  auto *index = static_cast<UINT16 *>(Data);
  if (index == nullptr) return;  // ESC: the menu's loop decides
  const POST_MENU_ITEM *item = ListItem(run, *index);
  if (item == nullptr) return;
  if (item->Callback != nullptr) {
    reinterpret_cast<POST_MENU_CALLBACK>(item->Callback)(item->CallbackData, List, index);
    RefreshMenu(run);
    return;
  }
  *run.Selection = CallerIndex(run, item->Token, FALSE);
  EndMenu(run, EFI_SUCCESS);
}

// --- Text-entry form ---------------------------------------------------------

// A STRING opcode with a prompt and a maximum size (16 bytes).
struct ENTRY_OPCODE {
  UINT8 Bytes[16];
};
ENTRY_OPCODE EntryOpcode(UINT16 Prompt, UINT8 MaxLength) {
  ENTRY_OPCODE op{};
  op.Bytes[0] = EFI_IFR_STRING_OP;
  op.Bytes[1] = sizeof op.Bytes;
  op.Bytes[2] = static_cast<UINT8>(Prompt);
  op.Bytes[3] = static_cast<UINT8>(Prompt >> 8);
  op.Bytes[14] = MaxLength;  // MinSize at 13, MaxSize at 14
  return op;
}

BOOLEAN EntryAccepts(const POST_ENTRY_ITEM &Item, UINTN Index, CHAR16 Ch, CHAR16 *Text, POST_ENTRY_FILTER Filter) {
  BOOLEAN digit = Ch >= u'0' && Ch <= u'9';
  BOOLEAN letter = (Ch >= u'A' && Ch <= u'Z') || (Ch >= u'a' && Ch <= u'z');
  switch (Item.InputType) {
    case 1: return digit;
    case 2: return letter;
    case 3: return digit || letter;
    case 4: return Filter != nullptr && Filter(Index, Ch, Text) != 0;
    default: return TRUE;
  }
}

}  // namespace

EFI_STATUS RunMessageBox(CHAR16 *Title, CHAR16 *Message, UINT8 Type, UINT8 *Result) {
  SetBoxTexts(&SimpleBoxText, Title, Message);
  BOOLEAN created = FALSE;
  EFI_STATUS status = ProvideSharedInputAction(&created);
  if (EFI_ERROR(status)) return status;
  UINT8 answer = ShowMessageBoxModal(&SimpleBoxText, Type);
  if (Result != nullptr) *Result = answer;
  DropSharedInputAction(created);
  return EFI_SUCCESS;
}

EFI_STATUS RunMessageBoxEx(CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINT32 Option, UINT8 Type, UINT16 *Data, UINT16 DataCount,
                           POST_BOX_KEY *Keys, UINT16 KeyCount, UINT8 *Result, POST_BOX_KEY *PressedKey) {
  if (gEngineST->ConIn == nullptr) return EFI_NOT_READY;
  if (Title == nullptr || Message == nullptr || ((Type & 0x0F) == MESSAGE_BOX_TOKENS && Data == nullptr) ||
      (DataCount != 0 && Data == nullptr) || (KeyCount != 0 && Keys == nullptr))
    return EFI_INVALID_PARAMETER;
  if ((Type & 0x0F) == MESSAGE_BOX_TOKENS && DataCount > MAX_TOKEN_BUTTONS) return EFI_UNSUPPORTED;
  SetBoxTexts(&ExtendedBoxText, Title, Message);
  BOOLEAN created = FALSE;
  EFI_STATUS status = ProvideSharedInputAction(&created);
  if (EFI_ERROR(status)) return status;
  VOID *object = nullptr;
  if (EFI_ERROR(MessageBoxMethods.Create(&object))) {
    DropSharedInputAction(created);
    return static_cast<EFI_STATUS>(255);  // callers read this value as "no box"
  }
  MESSAGE_BOX *box = static_cast<MESSAGE_BOX *>(object);
  CONTROL_RECORD record = PopupRecord(ENGINE_STRING_HANDLE, &ExtendedBoxText, 0);
  box->ColorSelector = static_cast<UINT8>(Option & ~OPTION_CLEAR_SCREEN);
  box->OwnsTexts = 1;
  box->Legend = Legend != nullptr ? StrDuplicate(Legend) : nullptr;
  if (DataCount != 0) {
    box->Tokens = static_cast<UINT16 *>(AllocPool(UINTN(DataCount) * sizeof(UINT16)));
    if (box->Tokens != nullptr) {
      for (UINTN i = 0; i < DataCount; ++i) box->Tokens[i] = Data[i];
      box->TokenCount = DataCount;
    }
  }
  status = MessageBoxMethods.Initialize(object, &record);
  if (!EFI_ERROR(status)) {
    (VOID)MessageBoxMethods.Special11(object, Type, nullptr);  // only records the type
    UINT8 outer = MessageBoxResult;
    MessageBoxResult = 255;
    CALLBACK_RECORD button{};
    button.Kind = CALLBACK_BUTTON;
    button.Size = 16;
    (VOID)MessageBoxMethods.SetCallback(object, nullptr, OnMessageBoxResult, &button);  // only records the callback
    if ((Option & OPTION_CLEAR_SCREEN) != 0) ClearScreen();
    INPUT_ACTION *input = SharedInputAction;
    for (;;) {
      (VOID)InputActionMethods.ClearAction(input);  // only empties the record
      // Drawn into the screen image: a box that cannot be drawn (no screen
      // yet) still takes its keys, and the next pass draws it again.
      (VOID)MessageBoxMethods.Draw(object);
      if (EFI_ERROR(InputActionMethods.GetAction(input))) continue;
      // A key the box does not take is refused; the answer comes through the callback.
      (VOID)MessageBoxMethods.HandleAction(object, input);
      FlushScreenBuffer();
      if (MessageBoxResult != 255) {
        if (Result != nullptr) *Result = MessageBoxResult;
        break;
      }
      if (input->Kind != INPUT_ACTION_KEY) continue;
      if (KeyCount != 0) {
        BOOLEAN listed = FALSE;
        for (UINTN i = 0; i < KeyCount && !listed; ++i) listed = SameKey(Keys[i], input);
        if (listed) {
          StoreKey(input, PressedKey);
          break;
        }
      } else if ((Type & 0x0F) == MESSAGE_BOX_NONE) {
        break;
      }
    }
    MessageBoxResult = outer;
  }
  TraceFailure("destroying a message box", MessageBoxMethods.Destroy(object, TRUE));
  DropSharedInputAction(created);
  return status;
}

EFI_STATUS RunInfoBox(CHAR16 *Title, CHAR16 *Message, UINTN TimeoutSeconds, EFI_EVENT *Box) {
  SetBoxTexts(&InfoBoxText, Title, Message);
  if (InfoBox == nullptr) {
    VOID *object = nullptr;
    if (EFI_ERROR(MessageBoxMethods.Create(&object))) return static_cast<EFI_STATUS>(1);  // callers read this value as "no box"
    InfoBox = static_cast<MESSAGE_BOX *>(object);
  }
  // A new box: the timer of the one before no longer closes anything.
  InfoBoxTimer = nullptr;
  CONTROL_RECORD record = PopupRecord(ENGINE_STRING_HANDLE, &InfoBoxText, 0);
  EFI_STATUS status = MessageBoxMethods.Initialize(InfoBox, &record);
  if (EFI_ERROR(status)) {
    TraceFailure("destroying the info box", MessageBoxMethods.Destroy(InfoBox, TRUE));
    InfoBox = nullptr;
    return status;
  }
  (VOID)MessageBoxMethods.Special11(InfoBox, 0, nullptr);  // only records the type
  (VOID)MessageBoxMethods.Draw(InfoBox);                   // drawn when there is a screen; nothing else depends on it
  if (TimeoutSeconds == 0) return EFI_SUCCESS;
  EFI_EVENT local = nullptr;
  EFI_EVENT *event = Box != nullptr ? Box : &local;
  status = gEngineBS->CreateEvent(EVT_TIMER | EVT_NOTIFY_SIGNAL, TPL_CALLBACK, OnInfoBoxTimeout, nullptr, event);
  if (EFI_ERROR(status)) return status;
  status = gEngineBS->SetTimer(*event, TimerRelative, UINT64(TimeoutSeconds) * SECOND);
  if (EFI_ERROR(status)) {
    (VOID) gEngineBS->CloseEvent(*event);  // the box stays; only its time-out is gone
    *event = nullptr;
    return status;
  }
  InfoBoxTimer = *event;
  return EFI_SUCCESS;
}

EFI_STATUS RunProgressBox(UINT8 Action, CHAR16 *Title, CHAR16 *Message, CHAR16 *Legend, UINTN Percent, VOID **Box, POST_BOX_KEY *PressedKey) {
  switch (Action) {
    case 1: {
      if (Box == nullptr) return EFI_INVALID_PARAMETER;
      SetBoxString(STR_PROGRESS_TITLE, Title);
      SetBoxString(STR_PROGRESS_MESSAGE, Message);
      VOID *object = nullptr;
      if (EFI_ERROR(MessageBoxMethods.Create(&object))) return EFI_UNSUPPORTED;
      CONTROL_RECORD record = PopupRecord(ENGINE_STRING_HANDLE, &ProgressBoxText, 0);
      EFI_STATUS status = MessageBoxMethods.Initialize(object, &record);
      if (EFI_ERROR(status)) {
        TraceFailure("destroying a progress box", MessageBoxMethods.Destroy(object, TRUE));
        return status;
      }
      MESSAGE_BOX *box = static_cast<MESSAGE_BOX *>(object);
      box->Legend = Legend;  // the caller's; the box does not own it
      box->Progress = 0;
      (VOID)MessageBoxMethods.Special11(object, MESSAGE_BOX_PROGRESS, nullptr);  // only records the type
      (VOID)MessageBoxMethods.Draw(object);  // drawn when there is a screen; the box works without
      FlushScreenBuffer();
      *Box = object;
      return EFI_SUCCESS;
    }
    case 2: {
      if (Box == nullptr || *Box == nullptr) return EFI_UNSUPPORTED;
      auto *box = static_cast<MESSAGE_BOX *>(*Box);
      box->Progress = Percent;
      // The message goes over the box's own string: repeated updates add no
      // strings to the package.
      if (Message != nullptr) SetBoxString(STR_PROGRESS_MESSAGE, Message);
      (VOID)MessageBoxMethods.Draw(box);  // as above
      FlushScreenBuffer();
      INPUT_ACTION *reader = nullptr;
      if (!EFI_ERROR(InputActionMethods.Create(&reader))) {
        if (!EFI_ERROR(InputActionMethods.GetAction(reader)) && reader->Kind == INPUT_ACTION_KEY) StoreKey(reader, PressedKey);
        TraceFailure("destroying a key reader", InputActionMethods.Destroy(reader, TRUE));
      }
      return EFI_SUCCESS;
    }
    case 3:
      if (Box == nullptr || *Box == nullptr) return EFI_SUCCESS;
      TraceFailure("destroying a progress box", MessageBoxMethods.Destroy(*Box, TRUE));
      *Box = nullptr;
      return EFI_SUCCESS;
    default:
      return EFI_SUCCESS;
  }
}

EFI_STATUS RunPopupMenu(EFI_HII_HANDLE Handle, UINT16 TitleToken, UINT16 HelpToken, POST_MENU_ITEM *Items, UINT16 Count, UINT16 *Selection) {
  if (Selection == nullptr || Items == nullptr) return EFI_INVALID_PARAMETER;
  MENU_RUN run{};
  run.Items = Items;
  run.Count = Count;
  run.Selection = Selection;
  run.TitleToken = TitleToken;
  run.HelpToken = HelpToken;
  run.Control = PopupRecord(Handle != nullptr ? Handle : ENGINE_STRING_HANDLE, &run, 0);
  run.Status = EFI_SUCCESS;
  BOOLEAN created = FALSE;
  EFI_STATUS status = ProvideSharedInputAction(&created);
  if (EFI_ERROR(status)) return status;
  VOID *object = nullptr;
  status = PopupListMethods.Create(&object);
  run.List = static_cast<POPUP_LIST *>(object);
  if (!EFI_ERROR(status)) status = SetMenuItems(run);
  BOOLEAN hasExitKeys = FALSE;
  for (UINTN i = 0; i < Count; ++i) hasExitKeys |= Items[i].Type == 3;
  if (!EFI_ERROR(status)) {
    POPUP_LIST *list = run.List;
    UINTN shown = list->Count - list->HiddenCount;
    UINTN wanted = *Selection;
    // A preselection outside the list counts as one that cannot be chosen.
    if (wanted >= shown || list->Items[wanted].Type != 0 || list->Items[wanted].Token == 0) {
      wanted = shown;
      for (UINTN i = 0; i < shown && wanted == shown; ++i)
        if (list->Items[i].Type == 0 && list->Items[i].Token != 0) wanted = i;
    }
    if (wanted >= shown) {
      status = EFI_UNSUPPORTED;
    } else {
      list->Selected = static_cast<UINT16>(wanted);
      UINT8 both = static_cast<UINT8>(list->Window.Base.Foreground | list->Window.Base.Background);
      list->Window.Base.Foreground = both & 0x0F;
      list->Window.Base.Background = both & 0xF0;
      ++PopupMenuNesting;
      (VOID)PopupListMethods.SetCallback(list, &run, OnPopupMenuItem, nullptr);  // only records the callback
      // Drawn into the screen image: a menu that cannot be drawn still takes
      // its keys, and each pass draws it again.
      (VOID)PopupListMethods.Draw(list);
      FlushScreenBuffer();
      INPUT_ACTION *input = SharedInputAction;
      while (!run.Ended) {
        (VOID)InputActionMethods.ClearAction(input);  // only empties the record
        (VOID)PopupListMethods.Draw(list);            // as above
        FlushScreenBuffer();
        if (EFI_ERROR(InputActionMethods.GetAction(input))) continue;
        const POST_MENU_ITEM *current = ListItem(run, list->Selected);
        if (current != nullptr && !run.Ended) *Selection = CallerIndex(run, current->Token, FALSE);
        if (EFI_ERROR(PopupListMethods.HandleAction(list, input)) || input->Kind != INPUT_ACTION_KEY || run.Ended) continue;
        UINT32 code = MapAction(input);
        current = ListItem(run, list->Selected);
        if (current != nullptr) *Selection = CallerIndex(run, current->Token, TRUE);
        BOOLEAN exitKey = FALSE;
        for (UINTN i = 0; i < Count && !exitKey; ++i)
          exitKey = Items[i].Type == 3 && Items[i].ScanCode == ActionScanCode(input) && Items[i].UnicodeChar == ActionChar(input) &&
                    MatchShiftState(ActionShiftState(input), Items[i].ShiftState);
        if (exitKey) {
          EndMenu(run, EFI_ABORTED);
        } else if (code == ACTION_ENTER) {
          run.Items = Items;
          RefreshMenu(run);
        } else if (code == ACTION_ESC && !hasExitKeys) {
          EndMenu(run, EFI_ABORTED);
        }
      }
      status = run.Status;
      --PopupMenuNesting;
    }
  }
  if (run.List != nullptr) TraceFailure("destroying a popup menu", PopupListMethods.Destroy(run.List, TRUE));
  DropSharedInputAction(created);
  MarkScreenRowsDirty(0, ScreenRows > 0 ? ScreenRows - 1u : 0);
  FlushScreenBuffer();
  return status;
}

EFI_STATUS RunCallbackMenu(EFI_HII_HANDLE Handle, UINT16 TitleToken, POST_ENTRY_ITEM *Items, UINT16 Count, POST_ENTRY_FILTER Filter) {
  if (Handle == nullptr) return EFI_UNSUPPORTED;
  if (Count != 0 && Items == nullptr) return EFI_INVALID_PARAMETER;
  EFI_SIMPLE_TEXT_OUTPUT_PROTOCOL *out = gEngineST->ConOut;
  BOOLEAN cursorWas = out != nullptr && out->Mode != nullptr && out->Mode->CursorVisible;
  VOID *object = nullptr;
  EFI_STATUS status = PopupWindowMethods.Create(&object);
  if (EFI_ERROR(status)) return status;
  auto *window = static_cast<POPUP_WINDOW *>(object);
  EFI_TPL callerTpl = gEngineBS->RaiseTPL(TPL_HIGH_LEVEL);
  gEngineBS->RestoreTPL(TPL_APPLICATION);
  SUBTITLE_OPCODE titleOpcode = MakeSubtitleOpcode(TitleToken);
  CONTROL_RECORD record = PopupRecord(Handle, &titleOpcode, CONTROL_TYPE_STRING);
  POPUP_EDIT **fields = nullptr;
  ENTRY_OPCODE *opcodes = nullptr;
  BOOLEAN cancelled = FALSE;
  UINTN widest = 0, largest = 0;
  status = PopupWindowMethods.Initialize(window, &record);
  if (!EFI_ERROR(status)) {
    window->Base.Foreground = ColorSchemeEntry(14);
    window->Base.Background = ColorSchemeEntry(15);
    window->Frame = 1;
    window->Title = TitleToken != 0xFFFF ? GetHiiString(Handle, TitleToken, nullptr) : nullptr;
    if (window->Title == nullptr || window->Title[0] == 0) status = EFI_UNSUPPORTED;
  }
  if (!EFI_ERROR(status) && Count != 0) {
    fields = static_cast<POPUP_EDIT **>(AllocZeroPool(UINTN(Count) * sizeof(POPUP_EDIT *)));
    opcodes = static_cast<ENTRY_OPCODE *>(AllocZeroPool(UINTN(Count) * sizeof(ENTRY_OPCODE)));
    if (fields == nullptr || opcodes == nullptr) status = EFI_OUT_OF_RESOURCES;
  }
  for (UINTN i = 0; !EFI_ERROR(status) && i < Count; ++i) {
    const POST_ENTRY_ITEM &item = Items[i];
    if (item.Text == nullptr || item.MaxLength == 0) {
      status = EFI_INVALID_PARAMETER;
      break;
    }
    VOID *field = nullptr;
    status = PopupEditMethods.Create(&field);
    if (EFI_ERROR(status)) break;
    fields[i] = static_cast<POPUP_EDIT *>(field);
    opcodes[i] = EntryOpcode(item.PromptToken, item.MaxLength);
    CONTROL_RECORD fieldRecord = PopupRecord(Handle, &opcodes[i], CONTROL_TYPE_STRING);
    // The caller's text is read no further than the item's maximum length.
    CHAR16 initial[256];
    UINTN n = 0;
    while (n < item.MaxLength && item.Text[n] != 0) initial[n] = item.Text[n], ++n;
    initial[n] = 0;
    (VOID)PopupEditMethods.Special11(field, item.Masked ? 1 : 0, nullptr);  // only records the edit type
    // A field whose copy of the caller's text cannot be made would start
    // empty and, confirmed, empty the caller's text: the form fails instead.
    status = PopupEditMethods.Special12(field, 0, initial);
    if (!EFI_ERROR(status)) status = PopupEditMethods.Initialize(field, &fieldRecord);
    fields[i]->Window.Frame = fields[i]->Window.SecondFrame = 0;
    UINTN prompt = GetStringCells(Handle, item.PromptToken);
    if (prompt > widest) widest = prompt;
    if (item.MaxLength > largest) largest = item.MaxLength;
  }
  UINTN fieldOffset = widest + 6;
  if (!EFI_ERROR(status)) {
    UINTN width = widest + largest + 12, title = TextCells(window->Title);
    if (title + 8 > width) {
      width = title + 8;
      fieldOffset = widest + (width - largest - widest - 2) / 2;
    }
    window->Base.Width = static_cast<UINT16>(width);
    window->Base.Height = static_cast<UINT16>(Count + 2);
    if (width > UINTN(ScreenColumns) - 2 || UINTN(Count) + 2 > UINTN(ScreenRows) - 2) status = EFI_UNSUPPORTED;
  }
  if (!EFI_ERROR(status)) {
    if (out != nullptr) (VOID)out->EnableCursor(out, TRUE);  // cosmetic: a console may have no cursor control
    UINT8 result = 255;
    UINTN current = 0;
    INPUT_ACTION *input = nullptr;
    status = InputActionMethods.Create(&input);
    while (!EFI_ERROR(status) && result == 255) {
      (VOID)InputActionMethods.ClearAction(input);  // only empties the record
      // Drawn into the screen image: a window that cannot be drawn still
      // takes its keys, and each pass draws it again.
      (VOID)DrawPopupWindow(window);
      UINTN column = window->Base.Column + fieldOffset;
      UINTN cursorColumn = column + 1, cursorRow = window->Base.Row + 1;
      for (UINTN i = 0; i < Count; ++i) {
        POPUP_EDIT *f = fields[i];
        UINTN row = window->Base.Row + 1 + i;
        (VOID)PopupEditMethods.SetPosition(f, static_cast<UINT16>(column), static_cast<UINT16>(row));  // only records the place
        UINT8 attribute = static_cast<UINT8>(f->Window.Base.Foreground | f->Window.Base.Background);
        UINT8 frame = i == current ? static_cast<UINT8>(0x0F | window->Base.Background) : attribute;
        CHAR16 *prompt = GetHiiString(Handle, Items[i].PromptToken, nullptr);
        if (prompt != nullptr) {
          UINTN cells = TextCells(prompt);
          if (column >= cells + 2) DrawString(column - 2 - cells, row, prompt, static_cast<UINT8>(window->Base.Foreground | window->Base.Background));
          FreeAndClear(&prompt);
        }
        DrawString(column, row, u"[", frame);
        DrawString(column + 1 + Items[i].MaxLength, row, u"]", frame);
        UINTN length = StrLength(f->Text);
        for (UINTN k = 0; k < Items[i].MaxLength; ++k) {
          CHAR16 cell[2] = {k < length ? (f->EditType == 1 ? f->MaskChar : f->Text[k]) : u' ', 0};
          DrawString(column + 1 + k, row, cell, i == current ? f->Window.Base.Foreground : attribute);
        }
        if (i == current) cursorColumn = column + 1 + (length < Items[i].MaxLength ? length : Items[i].MaxLength), cursorRow = row;
      }
      MarkScreenRowsDirty(window->Base.Row, window->Base.Row + window->Base.Height);
      FlushScreenBuffer();
      if (out != nullptr) {
        // Cosmetic: the fields show their text without the console's cursor.
        (VOID)out->SetCursorPosition(out, cursorColumn, cursorRow);
        (VOID)out->EnableCursor(out, TRUE);
      }
      if (EFI_ERROR(InputActionMethods.GetAction(input)) || input->Kind != INPUT_ACTION_KEY) continue;
      UINT32 code = MapAction(input);
      CHAR16 ch = ActionChar(input);
      switch (code) {
        case ACTION_UP: if (current > 0) --current; continue;
        case ACTION_DOWN:
        case ACTION_TAB: if (current + 1 < Count) ++current; continue;
        case ACTION_ESC: result = 1; continue;
        case ACTION_HOME: current = 0; continue;
        case ACTION_END: current = Count > 0 ? Count - 1u : 0; continue;
        case ACTION_ENTER:
          if (current + 1 < Count) ++current;
          else result = 0;
          continue;
        default: break;
      }
      if (Count == 0) continue;
      if (ch != 0 && code != ACTION_NONE && code != ACTION_BACKSPACE && !EntryAccepts(Items[current], current, ch, fields[current]->Text, Filter))
        continue;
      (VOID)PopupEditMethods.HandleAction(fields[current], input);  // a key the field does not take is refused: nothing changes
    }
    if (input != nullptr) TraceFailure("destroying a key reader", InputActionMethods.Destroy(input, TRUE));
    if (out != nullptr) (VOID)out->EnableCursor(out, cursorWas);  // cosmetic, as above
    cancelled = result == 1;
    if (!EFI_ERROR(status) && result == 0) {
      for (UINTN i = 0; i < Count; ++i) {
        if (Items[i].Text == nullptr) {
          status = EFI_INVALID_PARAMETER;
          break;
        }
        // At most the item's maximum length, and the terminator.
        UINTN n = 0;
        while (n < Items[i].MaxLength && fields[i]->Text[n] != 0) Items[i].Text[n] = fields[i]->Text[n], ++n;
        Items[i].Text[n] = 0;
      }
    }
  }
  for (UINTN i = Count; fields != nullptr && i > 0; --i)
    if (fields[i - 1] != nullptr) TraceFailure("destroying an entry field", PopupEditMethods.Destroy(fields[i - 1], TRUE));
  FreeAndClear(&fields);
  FreeAndClear(&opcodes);
  TraceFailure("destroying a callback menu", PopupWindowMethods.Destroy(window, TRUE));
  if (callerTpl > TPL_APPLICATION) gEngineBS->RaiseTPL(callerTpl);
  MarkScreenRowsDirty(0, ScreenRows > 0 ? ScreenRows - 1u : 0);
  FlushScreenBuffer();
  return cancelled ? EFI_ABORTED : status;
}

VOID *ShowTokenMessageBox(UINT16 Token) {
  TokenBoxText.TextToken = Token;
  EFI_STATUS status = EFI_SUCCESS;
  MESSAGE_BOX *box = NewMessageBox(&TokenBoxText, &status);
  if (box == nullptr) {
    DebugPrint(0, "boot-flow message: no box: %r\n", status);
    return nullptr;
  }
  (VOID)MessageBoxMethods.Special11(box, 0, nullptr);  // only records the type
  (VOID)MessageBoxMethods.Draw(box);  // drawn when there is a screen; the message's time-out closes it either way
  return box;
}

VOID DestroyTokenMessageBox(VOID *Box) {
  if (Box != nullptr) TraceFailure("destroying a boot-flow message", MessageBoxMethods.Destroy(Box, TRUE));
}
