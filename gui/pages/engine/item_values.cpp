#include "gui/pages/engine/item_values.h"

#include "engine/forms/conditions.h"
#include "engine/engine_globals.h"
#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/screen.h"
#include "engine/store/setup_data.h"
#include "engine/store/variable_cache.h"
#include "gui/pages/dialogs/dialog_state.h"
#include "gui/pages/page_upcalls.h"
#include "gui/framework/bound_value.h"
#include "gui/framework/controls/layout_ids.h"
#include "gfx/port/heap.h"
#include "gui/framework/widget.h"
#include "gui/pages/engine/engine_rows.h"
#include "gui/pages/page_display.h"
#include "gui/pages/front_end_state.h"
#include "gui/pages/page_descriptor.h"
#include "post/boot/boot_options.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "uefi/ifr.h"
#include "uefi/runtime_services.h"

UINT8 BreadcrumbDepth = 0;

UINT8 StaticPagesDirty = 0;
EFI_TIME EditedDate = {2024, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};

namespace {

constexpr UINT32 VAR_INDEX_DELETE_BOOT = 9;
constexpr UINT32 VAR_INDEX_DELETE_DRIVER = 25;
// Breadcrumbs follow parent links from the page table: a longer chain is a
// loop and is cut.
constexpr UINT8 BREADCRUMB_MAX_DEPTH = 32;
constexpr UINT16 BOARD_TOP_FORM_ID = 10003;

// Board item kinds read here.
enum : UINT32 {
  KIND_STRING_OF_WORD_1 = 65555,
  KIND_STRING_OF_WORD_2 = 65557,
  KIND_STRING_OF_WORD_3 = 65575,
  KIND_STRING_OF_WORD_4 = 65576,
  KIND_STRING_OF_WORD_5 = 65584,
  KIND_STRING_OF_WORD_6 = 65651,
  KIND_NO_TEXT_2 = 65668,
  KIND_BOOT_OPTION_NAME = 65620,
  KIND_TEXT_SETUP = 65664,
  KIND_TEXT_BBS = 65667,
};

// A heap copy of Bytes.
VOID *HeapCopy(const VOID *Bytes, UINTN Size) {
  VOID *copy = HeapAlloc(Size);
  if (copy != nullptr) CopyBytes(copy, Bytes, Size);
  return copy;
}

// A heap copy of a text with its length in bytes (terminator included).
VOID SetText(const CHAR16 *Text, VOID **Data, UINT32 *Length) {
  if (Text == nullptr) return;
  const UINTN bytes = (StrLength(Text) + 1) * sizeof(CHAR16);
  *Data = HeapCopy(Text, bytes);
  if (*Data != nullptr) *Length = static_cast<UINT32>(bytes);
}

VOID SetHiiText(EFI_HII_HANDLE Handle, UINT16 Token, VOID **Data, UINT32 *Length) {
  if (Token == INVALID_STRING_TOKEN) return;
  CHAR16 *text = GetHiiString(Handle, Token, nullptr);
  SetText(text, Data, Length);
  FreeAndClear(&text);
}

VOID SetValue(const VOID *Bytes, UINTN Size, VOID **Data, UINT32 *Length) {
  *Data = HeapCopy(Bytes, Size);
  if (*Data != nullptr) *Length = static_cast<UINT32>(Size);
}

// The stored value of a question read as an unsigned number of its width.
UINT64 ReadValueBytes(const UINT8 *Bytes, UINT16 Width) {
  UINT64 v = 0;
  for (UINT16 i = 0; i < Width && i < 8; ++i) v |= static_cast<UINT64>(Bytes[i]) << (8 * i);
  return v;
}

INT32 FindOption(const OneOfOptionList *List, UINT64 Value) {
  if (List == nullptr) return -1;
  for (UINT16 i = 0; i < List->Count; ++i)
    if (List->Entries[i].Value == Value) return i;
  return -1;
}

// Writes an option's value back as the question's value: at most two bytes,
// never more than the question's width.
BOOLEAN RepairOneOf(const CONTROL_RECORD *Control, UINT16 Width, UINT64 Value) {
  const UINT8 *op = ControlOpcode(Control);
  UINT8 bytes[8];
  WriteU64(bytes, Value);
  const UINT16 size = Width < 2 ? Width : 2;
  if (size == 0) return FALSE;
  EFI_STATUS status = WriteCachedValue(Control->VariableIndex, GetIfrVarOffset(op), size, bytes);
  if (EFI_ERROR(status)) {
    TraceFailure("the repair of a one-of value", status);
    return FALSE;
  }
  return TRUE;
}

// The index of a one-of question's current option, the stored value being
// repaired when no option has it; -1 when nothing is read.
INT32 OneOfIndex(NodeItem *Item, CONTROL_RECORD *Control) {
  const UINT8 cond = GetControlConditionState(Control);
  if (cond != COND_NONE && cond != COND_GRAYOUT) return -1;
  const UINT8 *op = ControlOpcode(Control);
  UINT16 width = GetIfrStorageWidth(op);
  if (width > 8) width = 8;
  UINT8 stored[8] = {};
  const BOOLEAN read = !EFI_ERROR(ReadCachedValue(Control->VariableIndex, GetIfrVarOffset(op), width == 0 ? 1 : width, stored, 0));
  BuildOneOfOptions(Item);
  const auto *list = static_cast<const OneOfOptionList *>(Item->Options);
  INT32 index = read ? FindOption(list, ReadValueBytes(stored, width)) : -1;
  if (index < 0 && (Control->VariableIndex == VAR_INDEX_BOOT_ORDER || Control->VariableIndex == VAR_INDEX_DRIVER_ORDER)) index = 0;
  if (index < 0 && read && Control->DataSize != 0) {
    UINT8 def[8] = {};
    if (!EFI_ERROR(ReadCachedValue(Control->VariableIndex, GetIfrVarOffset(op), width == 0 ? 1 : width, def, 1))) {
      INT32 found = FindOption(list, ReadValueBytes(def, width));
      if (found >= 0 && RepairOneOf(Control, width, list->Entries[found].Value)) index = found;
    }
  }
  if (index < 0 && list != nullptr && list->Count != 0) {
    INT32 smallest = 0;
    for (UINT16 i = 1; i < list->Count; ++i)
      if (list->Entries[i].Value < list->Entries[smallest].Value) smallest = i;
    if (RepairOneOf(Control, width, list->Entries[smallest].Value)) index = smallest;
  }
  if (Control->VariableIndex == VAR_INDEX_DELETE_BOOT || Control->VariableIndex == VAR_INDEX_DELETE_DRIVER) index = 0;
  return index;
}

VOID EngineItemText(NodeItem *Item, VOID **Data, UINT32 *Length) {
  CONTROL_RECORD *control = ControlOfItem(Item);
  if (Item->Kind == ITEM_KIND_SPECIAL_ROW) return;  // readout rows: the board's readout formatter
  if (control == nullptr) return;
  const UINT8 *op = ControlOpcode(control);
  EFI_HII_HANDLE handle = ControlHiiHandle(control);
  switch (Item->Kind) {
    case ITEM_KIND_PROMPT:
    case ITEM_KIND_LINK_PROMPT:
      if (op == nullptr) return;
      if (op[0] == EFI_IFR_SUBTITLE_OP) SetHiiText(handle, GetIfrTitle(op), Data, Length);
      else if (op[0] == EFI_IFR_TEXT_OP) SetHiiText(handle, IfrU16(op, offsetof(EFI_IFR_TEXT, Statement.Prompt)), Data, Length);
      else SetHiiText(handle, GetIfrPrompt(op), Data, Length);
      return;
    case ITEM_KIND_HELP:
      SetHiiText(handle, GetIfrHelp(op), Data, Length);
      return;
    case ITEM_KIND_VALUE: break;
    default: return;
  }
  switch (control->Type) {
    case CONTROL_TYPE_TEXT:
      if (op != nullptr && op[0] == EFI_IFR_TEXT_OP) SetHiiText(handle, IfrU16(op, offsetof(EFI_IFR_TEXT, TextTwo)), Data, Length);
      return;
    case CONTROL_TYPE_DATE:
    case CONTROL_TYPE_TIME: {
      EFI_TIME now{};
      EFI_STATUS status = gEngineRT->GetTime(&now, nullptr);
      if (EFI_ERROR(status)) {
        TraceFailure("the clock of a date or time row", status);
        return;
      }
      SetValue(&now, sizeof now, Data, Length);
      return;
    }
    case CONTROL_TYPE_ONE_OF: {
      const INT32 index = OneOfIndex(Item, control);
      if (index < 0) return;
      UINT64 value = static_cast<UINT64>(index);
      SetValue(&value, sizeof value, Data, Length);
      return;
    }
    case CONTROL_TYPE_CHECKBOX:
    case CONTROL_TYPE_NUMERIC:
    case CONTROL_TYPE_STRING: {
      const UINT16 width = GetIfrStorageWidth(op);
      if (width == 0) return;
      auto *bytes = static_cast<UINT8 *>(HeapAllocZero(width));
      if (bytes == nullptr) return;
      if (EFI_ERROR(ReadCachedValue(control->VariableIndex, GetIfrVarOffset(op), width, bytes, 0))) {
        HeapFree(bytes);
        return;
      }
      *Data = bytes;
      *Length = width;
      return;
    }
    case CONTROL_TYPE_PASSWORD: {
      const UINT16 width = GetIfrStorageWidth(op);
      if (width == 0) return;
      *Data = HeapAllocZero(width);
      if (*Data != nullptr) *Length = width;
      return;
    }
    default: return;
  }
}

VOID BoardItemText(NodeItem *Item, VOID **Data, UINT32 *Length) {
  const auto *payload = static_cast<const BoardItemData *>(Item->Payload);
  switch (Item->Kind) {
    case ITEM_KIND_ENGINE_PAGE_LINK: {
      PAGE_RECORD *page = FindEnginePageOfItem(static_cast<const ENGINE_PAGE_LOCATOR *>(Item->Payload));
      if (page != nullptr) SetHiiText(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(page->HiiHandle)), page->TitleToken, Data, Length);
      return;
    }
    case KIND_STRING_OF_WORD_1:
    case KIND_STRING_OF_WORD_2:
    case KIND_STRING_OF_WORD_3:
    case KIND_STRING_OF_WORD_4:
    case KIND_STRING_OF_WORD_5:
    case KIND_STRING_OF_WORD_6:
      if (payload != nullptr) SetHiiText(ENGINE_STRING_HANDLE, payload->StringId, Data, Length);
      return;
    case ITEM_KIND_NO_TEXT:
    case KIND_NO_TEXT_2: return;
    case ITEM_KIND_BREADCRUMB: {
      const auto *page = static_cast<const PAGE_RECORD *>(Item->Payload);
      if (page == nullptr) return;
      BreadcrumbDepth = 0;
      CHAR16 *text = FormatBreadcrumb(page->PageIndex);
      SetText(text, Data, Length);
      FreeAndClear(&text);
      return;
    }
    case ITEM_KIND_CALLBACK_LIST:
    case ITEM_KIND_CALLBACK_LIST_2: SetText(u"", Data, Length); return;
    case ITEM_KIND_CALLBACK_LIST_INDEX: {
      auto *list = static_cast<CallbackListData *>(Item->Payload);
      if (list == nullptr) return;
      INT32 code = -1;
      if (list->Callback != nullptr) list->Callback(Item, &code);
      SetValue(&list->CurrentIndex, sizeof list->CurrentIndex, Data, Length);
      return;
    }
    case ITEM_KIND_SEARCH_QUERY: {
      if (SearchQuery == nullptr) return;
      auto *copy = static_cast<CHAR16 *>(HeapAllocArray(SEARCH_QUERY_CHARS + 1, sizeof(CHAR16)));
      if (copy == nullptr) return;
      for (UINTN i = 0; i < SEARCH_QUERY_CHARS && SearchQuery[i] != 0; ++i) copy[i] = SearchQuery[i];
      *Data = copy;
      *Length = SEARCH_QUERY_CHARS;
      return;
    }
    case ITEM_KIND_TEXT_ENTRY: {
      if (TextPopupDialog.TextPopupBuffer == nullptr || TextPopupDialog.TextPopupMaxLength == 0) return;
      const UINTN room = static_cast<UINTN>(TextPopupDialog.TextPopupMaxLength) * 4;
      auto *copy = static_cast<CHAR16 *>(HeapAllocArray(room + 1, sizeof(CHAR16)));
      if (copy == nullptr) return;
      for (UINTN i = 0; i < room && i < TextPopupDialog.TextPopupMaxLength && TextPopupDialog.TextPopupBuffer[i] != 0; ++i)
        copy[i] = TextPopupDialog.TextPopupBuffer[i];
      *Data = copy;
      *Length = TextPopupDialog.TextPopupMaxLength;
      return;
    }
    case KIND_BOOT_OPTION_NAME: {
      if (payload == nullptr) return;
      BOOT_OPTION *option = FindBootOption(payload->StringId);
      if (option != nullptr) SetText(GetBootOptionName(option), Data, Length);
      return;
    }
    case ITEM_KIND_FRONT_PAGE_BUTTONS:
    case ITEM_KIND_BOOT_PRIORITY_LIST: {
      // The order itself, not a copy: the reorder list reads it when bound.
      BOUND_ORDERED_VALUES *order =
          Item->Kind == ITEM_KIND_FRONT_PAGE_BUTTONS ? PageUpcalls.FrontPageOrderValue() : PageUpcalls.BootPriorityOrderValue();
      if (order == nullptr) return;
      *Data = order;
      *Length = sizeof(BOUND_ORDERED_VALUES);
      return;
    }
    case ITEM_KIND_BOOT_MENU_LIST: return;  // its entries show the names
    case KIND_TEXT_SETUP: SetText(u"Setup", Data, Length); return;
    case KIND_TEXT_SETUP + 1: SetText(u"Boot ", Data, Length); return;
    case KIND_TEXT_SETUP + 2: SetText(u"Boot Order", Data, Length); return;
    case KIND_TEXT_BBS: SetText(u"BBS Priorities", Data, Length); return;
    case ITEM_KIND_FAVOURITE: {
      // Payload {UINT16 string id; the control}.
      if (Item->Payload == nullptr) return;
      const auto *control = *reinterpret_cast<CONTROL_RECORD *const *>(static_cast<const UINT8 *>(Item->Payload) + sizeof(UINT64));
      if (control == nullptr) return;
      CHAR16 *prompt = GetHiiString(ControlHiiHandle(control), GetIfrPrompt(ControlOpcode(control)), nullptr);
      CHAR16 *plain = prompt != nullptr ? StripColorEscapes(prompt) : nullptr;
      SetText(plain, Data, Length);
      FreeAndClear(&plain);
      FreeAndClear(&prompt);
      return;
    }
    case ITEM_KIND_BOARD_LIST: {
      const auto *list = static_cast<const BoardListData *>(Item->Payload);
      if (list == nullptr) return;
      UINT64 index = list->CurrentIndex;
      SetValue(&index, sizeof index, Data, Length);
      return;
    }
    case ITEM_KIND_BOARD_BYTE:
    case ITEM_KIND_BOARD_BYTE_2:
      if (Item->Payload != nullptr) SetValue(Item->Payload, 1, Data, Length);
      return;
    default:
      if (Item->Kind >= ITEM_KIND_DATE_YEAR && Item->Kind <= ITEM_KIND_DATE_SECOND) {
        const UINT16 fields[] = {EditedDate.Year, EditedDate.Month, EditedDate.Day, EditedDate.Hour, EditedDate.Minute, EditedDate.Second};
        SetValue(&fields[Item->Kind - ITEM_KIND_DATE_YEAR], sizeof(UINT16), Data, Length);
        return;
      }
      // The pages of the fields below come with their own features; until
      // then their kinds show nothing rather than a string of their id.
      if (Item->Kind == ITEM_KIND_PROGRESS_VALUE || (Item->Kind >= 65593 && Item->Kind < ITEM_KIND_SEARCH_QUERY))
        return;
      SetHiiText(ENGINE_STRING_HANDLE, static_cast<UINT16>(Item->Kind & 0xFFFF), Data, Length);
      return;
  }
}

// An option vector of Count entries whose texts Text gives (null: none).
template <typename TEXT_OF>
BOUND_OPTIONS *NewOptionVector(UINTN Count, TEXT_OF Text) {
  auto *vector = static_cast<BOUND_OPTIONS *>(AllocZeroPool(sizeof(BOUND_OPTIONS)));
  if (vector == nullptr) return nullptr;
  vector->SubStyle = BOUND_DATA_OPTIONS;
  if (Count > 0xFF) Count = 0xFF;  // the count is a byte
  if (Count != 0) {
    vector->Options = static_cast<BOUND_OPTION *>(AllocZeroPool(Count * sizeof(BOUND_OPTION)));
    if (vector->Options == nullptr) {
      FreeAndClear(&vector);
      return nullptr;
    }
  }
  vector->Count = static_cast<UINT8>(Count);
  for (UINTN i = 0; i < Count; ++i) {
    vector->Options[i].SubStyle = BOUND_DATA_OPTION;
    vector->Options[i].ValueStyle = BOUND_TEXT;
    vector->Options[i].Text = Text(i);
  }
  return vector;
}

CHAR16 *PoolCopy(const CHAR16 *Text) {
  if (Text == nullptr) return nullptr;
  const UINTN bytes = (StrLength(Text) + 1) * sizeof(CHAR16);
  auto *copy = static_cast<CHAR16 *>(AllocPool(bytes));
  if (copy != nullptr) CopyBytes(copy, Text, bytes);
  return copy;
}

CHAR16 *TokenText(EFI_HII_HANDLE Handle, UINT16 Token) {
  return Token == INVALID_STRING_TOKEN ? nullptr : GetHiiString(Handle, Token, nullptr);
}

BOUND_TEXT_LIMITS *NewTextLimits(UINT16 Min, UINT16 Max) {
  auto *limits = static_cast<BOUND_TEXT_LIMITS *>(AllocZeroPool(sizeof(BOUND_TEXT_LIMITS)));
  if (limits == nullptr) return nullptr;
  *limits = {BOUND_DATA_TEXT_LIMITS, Min, Max};
  return limits;
}

template <typename V, typename S>
VOID *NewRange(UINT32 SubStyle, const UINT8 *Op, UINT8 Display) {
  auto *range = static_cast<BOUND_LIMITS<V, S> *>(AllocZeroPool(sizeof(BOUND_LIMITS<V, S>)));
  if (range == nullptr) return nullptr;
  range->SubStyle = SubStyle;
  range->Minimum = static_cast<V>(GetIfrMinimum(Op));
  range->Maximum = static_cast<V>(GetIfrMaximum(Op));
  range->Step = static_cast<S>(GetIfrStep(Op));
  range->DisplayFlag = Display;
  return range;
}

VOID *NumericRange(const CONTROL_RECORD *Control, UINT32 SubStyle) {
  const UINT8 *op = ControlOpcode(Control);
  const UINT8 display = (op != nullptr && op[0] == EFI_IFR_NUMERIC_OP) ? (IfrU8(op, offsetof(EFI_IFR_NUMERIC, Flags)) & 0x30) : DISPLAY_HEX;
  const UINT8 flag = display == 0 ? DISPLAY_SIGNED : display == 0x10 ? DISPLAY_UNSIGNED : DISPLAY_HEX;
  switch (SubStyle) {
    case BOUND_DATA_INT8: return NewRange<INT8, INT8>(SubStyle, op, flag);
    case BOUND_DATA_INT16: return NewRange<INT16, INT8>(SubStyle, op, flag);
    case BOUND_DATA_INT32: return NewRange<INT32, INT16>(SubStyle, op, flag);
    case BOUND_DATA_INT64: return NewRange<INT64, INT32>(SubStyle, op, flag);
    case BOUND_DATA_UINT8: return NewRange<UINT8, UINT8>(SubStyle, op, flag);
    case BOUND_DATA_UINT16: return NewRange<UINT16, UINT8>(SubStyle, op, flag);
    case BOUND_DATA_UINT32: return NewRange<UINT32, UINT16>(SubStyle, op, flag);
    case BOUND_DATA_UINT64: return NewRange<UINT64, UINT32>(SubStyle, op, flag);
    default: return nullptr;
  }
}

VOID *DateFieldRange(INT16 Min, INT16 Max) {
  auto *range = static_cast<BOUND_LIMITS_INT16 *>(AllocZeroPool(sizeof(BOUND_LIMITS_INT16)));
  if (range == nullptr) return nullptr;
  *range = {BOUND_DATA_INT16, Min, Max, 1, 0};
  return range;
}

VOID *OptionPopupVector() {
  return NewOptionVector(OptionPopupDialog.OptionPopupValues == nullptr ? 0 : OptionPopupDialog.OptionPopupCount,
                         [](UINTN i) { return TokenText(OptionPopupDialog.OptionPopupHii, OptionPopupDialog.OptionPopupValues[i]); });
}

VOID *EngineOptions(WidgetNode *Node, NodeItem *Item) {
  CONTROL_RECORD *control = ControlOfItem(Item);
  if (control == nullptr) return nullptr;
  const UINT8 *op = ControlOpcode(control);
  if (Item->Kind == ITEM_KIND_VALUE) {
    switch (control->Type) {
      case CONTROL_TYPE_ONE_OF: {
        BuildOneOfOptions(Item);
        const auto *list = static_cast<const OneOfOptionList *>(Item->Options);
        if (list == nullptr) return nullptr;
        return NewOptionVector(list->Count, [&](UINTN i) { return TokenText(list->HiiHandle, list->Entries[i].StringId); });
      }
      case CONTROL_TYPE_NUMERIC: return NumericRange(control, Node->SubStyle);
      case CONTROL_TYPE_PASSWORD:
      case CONTROL_TYPE_STRING:
        return NewTextLimits(static_cast<UINT16>(GetIfrMinimum(op)), static_cast<UINT16>(GetIfrMaximum(op)));
      default: break;
    }
  }
  if (Item->Kind == ITEM_KIND_PROMPT && control->Type == CONTROL_TYPE_PASSWORD)
    return NewTextLimits(static_cast<UINT16>(GetIfrMinimum(op)), static_cast<UINT16>(GetIfrMaximum(op)));
  return nullptr;
}

VOID *BoardOptions(WidgetNode *Node, NodeItem *Item) {
  switch (Item->Kind) {
    case ITEM_KIND_BOARD_LIST:
      if (Node->SubStyle == BOUND_DATA_OPTIONS) {
        const auto *list = static_cast<const BoardListData *>(Item->Payload);
        if (list == nullptr) return nullptr;
        const BOOLEAN byText = list->TitleStringId == 0 && list->OptionStringIds == nullptr;
        auto *vector = NewOptionVector(list->OptionCount, [&](UINTN i) -> CHAR16 * {
          if (byText) return list->OptionTexts != nullptr ? PoolCopy(list->OptionTexts[i]) : nullptr;
          return TokenText(ENGINE_STRING_HANDLE, list->OptionStringIds[i]);
        });
        if (vector != nullptr) vector->Title = byText ? PoolCopy(list->TitleText) : TokenText(ENGINE_STRING_HANDLE, list->TitleStringId);
        return vector;
      }
      break;
    case ITEM_KIND_CALLBACK_LIST:
    case ITEM_KIND_CALLBACK_LIST_2:
    case ITEM_KIND_CALLBACK_LIST_INDEX:
      if (Node->SubStyle == BOUND_DATA_OPTIONS && Node->LayoutKey != OPTION_POPUP_LIST_KEY) {
        auto *list = static_cast<CallbackListData *>(Item->Payload);
        if (list == nullptr) return nullptr;
        INT32 code = -1;
        if (list->Callback != nullptr) list->Callback(Item, &code);
        return NewOptionVector(list->OptionTexts == nullptr ? 0 : list->OptionCount,
                               [&](UINTN i) { return PoolCopy(list->OptionTexts[i]); });
      }
      break;
    case ITEM_KIND_TEXT_ENTRY: return NewTextLimits(0, TextPopupDialog.TextPopupMaxLength);
    case 65593:
    case 65594: return NewTextLimits(0, 256);
    // The search query's buffer holds SEARCH_QUERY_CHARS and its terminator.
    case ITEM_KIND_SEARCH_QUERY: return NewTextLimits(0, SEARCH_QUERY_CHARS);
    default: break;
  }
  if (Node->SubStyle == BOUND_INT16) {
    // The date and time page's fields and the address octets.
    switch (Item->Kind) {
      case ITEM_KIND_DATE_YEAR: return DateFieldRange(EDITED_YEAR_MIN, EDITED_YEAR_MAX);
      case ITEM_KIND_DATE_YEAR + 1: return DateFieldRange(1, 12);
      case ITEM_KIND_DATE_YEAR + 2: return DateFieldRange(1, MonthLength(EditedDate.Year, EditedDate.Month));
      case ITEM_KIND_DATE_YEAR + 3: return DateFieldRange(0, 23);
      case ITEM_KIND_DATE_YEAR + 4:
      case ITEM_KIND_DATE_SECOND: return DateFieldRange(0, 59);
      case 65595:
      case 65603:
      case 65607: return DateFieldRange(0, 223);
      default:
        if (Item->Kind >= 65596 && Item->Kind <= 65610) return DateFieldRange(0, 255);
        break;
    }
  }
  if (Node->SubStyle == BOUND_DATA_OPTIONS && Node->LayoutKey == OPTION_POPUP_LIST_KEY) return OptionPopupVector();
  return nullptr;
}

}  // namespace

VOID GetNodeItemText(NodeItem *Item, VOID **Data, UINT32 *Length) {
  if (Data == nullptr || Length == nullptr) return;
  *Data = nullptr;
  *Length = 0;
  if (Item == nullptr || Item == NO_NODE_ITEM) return;
  switch (Item->Class) {
    case ITEM_CLASS_TEXT_PAIR: {
      const auto *ids = static_cast<const UINT16 *>(Item->Payload);
      if (ids == nullptr) return;
      // The first text, then the second; the second wins.
      const UINT16 first = ids[1], second = ids[8];
      if (first != 0) SetHiiText(ENGINE_STRING_HANDLE, first, Data, Length);
      if (second != 0 && second != INVALID_STRING_TOKEN) {
        VOID *text = nullptr;
        UINT32 length = 0;
        SetHiiText(ENGINE_STRING_HANDLE, second, &text, &length);
        if (text != nullptr) {
          HeapFree(*Data);
          *Data = text;
          *Length = length;
        }
      }
      return;
    }
    case ITEM_CLASS_ENGINE: EngineItemText(Item, Data, Length); return;
    case ITEM_CLASS_BOARD: BoardItemText(Item, Data, Length); return;
    default: return;
  }
}

VOID BuildNodeOptions(WidgetNode *Node, VOID **BoundValue) {
  if (BoundValue == nullptr) return;
  *BoundValue = nullptr;
  NodeItem *item = ItemOf(Node);
  if (item == nullptr) return;
  if (item->Class == ITEM_CLASS_ENGINE) {
    *BoundValue = EngineOptions(Node, item);
    if (*BoundValue == nullptr && Node->SubStyle == BOUND_DATA_OPTIONS && Node->LayoutKey == OPTION_POPUP_LIST_KEY)
      *BoundValue = OptionPopupVector();
    return;
  }
  if (item->Class == ITEM_CLASS_BOARD) *BoundValue = BoardOptions(Node, item);
}

VOID GetItemConditionState(UINT8 *State, NodeItem *Item) {
  if (State == nullptr || Item == nullptr || Item == NO_NODE_ITEM) return;
  CONTROL_RECORD *control = nullptr;
  BOOLEAN favourite = FALSE;
  if (Item->Class == ITEM_CLASS_ENGINE) {
    switch (Item->Kind) {
      case ITEM_KIND_PROMPT:
      case ITEM_KIND_HELP:
      case ITEM_KIND_VALUE:
      case ITEM_KIND_ROW:
      case ITEM_KIND_LINK_PROMPT: control = ControlOfItem(Item); break;
      case ITEM_KIND_SPECIAL_ROW:
        // Payload {UINT16 item id; UINT16 form id; UINT8 column; the control}.
        if (Item->Payload != nullptr) control = *reinterpret_cast<CONTROL_RECORD **>(static_cast<UINT8 *>(Item->Payload) + sizeof(UINT64));
        break;
      default: return;
    }
  } else if (Item->Class == ITEM_CLASS_BOARD && Item->Kind == ITEM_KIND_FAVOURITE && Item->Payload != nullptr) {
    control = *reinterpret_cast<CONTROL_RECORD **>(static_cast<UINT8 *>(Item->Payload) + sizeof(UINT64));
    favourite = TRUE;
  }
  if (control == nullptr) return;
  switch (GetControlConditionState(control)) {
    case 1:
    case 2: *State = ITEM_CONDITION_HIDDEN; return;
    case COND_GRAYOUT: *State = ITEM_CONDITION_GREY; return;
    case COND_NONE:
      *State = !favourite && (control->Flags & CONTROL_FLAG_READ_ONLY) != 0 ? ITEM_CONDITION_GREY : ITEM_CONDITION_NORMAL;
      return;
    default: return;
  }
}

VOID RefreshNodeText(WidgetNode *Node) {
  if (Node == nullptr) return;
  if (Node->SubStyle != 0) RaiseUpdateLevel(Node, NODE_UPDATE_OPTIONS);
  if (Node->LayoutTypeId == LAYOUT_FLOW_CONTAINER) RaiseUpdateLevel(Node, NODE_UPDATE_OPTIONS);
  if (Node->LayoutTypeId == LAYOUT_SETUP_PAGE_CONTAINER) RaiseUpdateLevel(Node, NODE_UPDATE_STATE);
  NodeItem *item = ItemOf(Node);
  if (Node->ValueStyle != 0 && item != nullptr) {
    VOID *data = nullptr;
    UINT32 length = 0;
    GetNodeItemText(item, &data, &length);
    if (data != nullptr && length != 0) {
      HeapFree(item->Text);
      item->Text = data;
      item->TextLength = length;
      RaiseUpdateLevel(Node, NODE_UPDATE_VALUE);
    } else {
      HeapFree(data);
    }
  }
  for (WidgetNode *c = Node->FirstChild; c != nullptr; c = c->Next) RefreshNodeText(c);
}

VOID MarkOptionNodesDirty(WidgetNode *Node) {
  if (Node == nullptr) return;
  if (Node->SubStyle != 0 && Node->NodeId == ROW_NODE_COMBO_BOX) RaiseUpdateLevel(Node, NODE_UPDATE_OPTIONS);
  for (WidgetNode *c = Node->FirstChild; c != nullptr; c = c->Next) MarkOptionNodesDirty(c);
}

VOID MarkValueNodesDirty(WidgetNode *Node) {
  if (Node == nullptr) return;
  if (Node->SubStyle != 0 && Node->NodeId == ROW_NODE_INPUT_BOX) {
    RaiseUpdateLevel(Node, NODE_UPDATE_OPTIONS);
    RaiseUpdateLevel(Node->Parent, NODE_UPDATE_VALUE);
  }
  for (WidgetNode *c = Node->FirstChild; c != nullptr; c = c->Next) MarkValueNodesDirty(c);
}

VOID UpdateRowConditionStates(WidgetNode *Row, BOOLEAN WithTexts) {
  NodeItem *rowItem = ItemOf(Row);
  if (rowItem == nullptr || rowItem->Kind != ITEM_KIND_ROW) return;
  UINT8 state = ITEM_CONDITION_NORMAL;
  GetItemConditionState(&state, rowItem);
  if (state != rowItem->Condition) {
    rowItem->Condition = state;
    RaiseUpdateLevel(Row, NODE_UPDATE_STATE);
  }
  for (WidgetNode *c = Row->FirstChild; c != nullptr; c = c->Next) {
    NodeItem *item = ItemOf(c);
    if (item == nullptr) continue;
    UINT8 childState = ITEM_CONDITION_NORMAL;
    GetItemConditionState(&childState, item);
    if (childState != item->Condition) {
      item->Condition = childState;
      RaiseUpdateLevel(c, NODE_UPDATE_STATE);
    }
    if (item->Kind != ITEM_KIND_VALUE && !(WithTexts && item->Kind == ITEM_KIND_PROMPT)) continue;
    VOID *data = nullptr;
    UINT32 length = 0;
    GetNodeItemText(item, &data, &length);
    if (data == nullptr) continue;
    const BOOLEAN same = length == item->TextLength && item->Text != nullptr && MemCompare(data, item->Text, length) == 0;
    if (!same) {
      HeapFree(item->Text);
      item->Text = data;
      item->TextLength = length;
      RaiseUpdateLevel(c, NODE_UPDATE_VALUE);
      continue;
    }
    HeapFree(data);
    if (c->NodeId == ROW_NODE_COMBO_BOX) c->UpdateLevel = NODE_UPDATE_OPTIONS;  // its options may have changed
  }
}

VOID RefreshFormConditions(WidgetNode *Node) {
  if (Node == nullptr) return;
  NodeItem *item = ItemOf(Node);
  if (item != nullptr && item->Kind == ITEM_KIND_PAGE_ITEM) Node = FindFormNode(Node);
  NodeItem *formItem = ItemOf(Node);
  if (formItem == nullptr || formItem->Class != ITEM_CLASS_ENGINE) return;
  for (WidgetNode *c = Node->FirstChild; c != nullptr; c = c->Next) UpdateRowConditionStates(c, TRUE);
}

VOID RefreshCurrentPage() {
  if (StaticPagesDirty == 1) {
    RefreshStaticPages();
    StaticPagesDirty = 0;
  } else if (Session.ReturnPage != nullptr && Session.ReturnPage == AdvancedMode.AdvancedRoot) {
    RefreshFormConditions(AdvancedMode.CurrentAdvancedPage);
  } else if (Session.ReturnPage != nullptr) {
    RefreshFormConditions(Session.ReturnPage->FirstChild);
  }
  ApplyNodeUpdates(Session.ReturnPage);
}

VOID RefreshStaticPages() { RefreshAllPages(); }

VOID RefreshAllPages() {
  WidgetNode *const pages[] = {AdvancedMode.AdvancedRoot, PageRoot(PAGE_KIV),           PageRoot(PAGE_FAN_TUNING), PageRoot(PAGE_FAVOURITES),
                               PageRoot(PAGE_FRONT),      PageRoot(PAGE_BOOT_PRIORITY), PageRoot(PAGE_BOOT_MENU)};
  for (WidgetNode *page : pages)
    if (page != nullptr) RefreshNodeText(page);
}

CHAR16 *FormatBreadcrumb(UINT16 PageIndex) {
  if (PageIndex == 0) return nullptr;
  PAGE_RECORD *page = nullptr;
  if (EFI_ERROR(GetPageRecord(PageIndex, &page))) return nullptr;
  CHAR16 *prefix = nullptr;
  const UINT16 parent = page->ParentPageIndex;
  if (parent != 0 && parent != 1) {
    if (BreadcrumbDepth >= BREADCRUMB_MAX_DEPTH || parent == PageIndex) return nullptr;
    ++BreadcrumbDepth;
    prefix = FormatBreadcrumb(parent);
    if (AdvancedMode.PageDepthTracking != 0 && BreadcrumbDepth > AdvancedMode.PageDepth) {
      --BreadcrumbDepth;
      return prefix;
    }
  } else if (AdvancedMode.PageDepthTracking != 0) {
    PAGE_RECORD *top = FindEnginePage(BOARD_TOP_FORM_ID);
    if (top != nullptr) page = top;
  }
  CHAR16 *title = page->TitleToken == INVALID_STRING_TOKEN
                      ? nullptr
                      : GetHiiString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(page->HiiHandle)), page->TitleToken, nullptr);
  const UINTN prefixChars = prefix != nullptr ? StrLength(prefix) + 1 : 0;  // with the separator
  const UINTN titleChars = title != nullptr ? StrLength(title) : 0;
  auto *text = static_cast<CHAR16 *>(AllocZeroPool((prefixChars + titleChars + 1) * sizeof(CHAR16)));
  if (text != nullptr) {
    if (prefix != nullptr) {
      CopyBytes(text, prefix, (prefixChars - 1) * sizeof(CHAR16));
      text[prefixChars - 1] = u'\\';
    }
    if (title != nullptr) CopyBytes(text + prefixChars, title, titleChars * sizeof(CHAR16));
  }
  FreeAndClear(&prefix);
  FreeAndClear(&title);
  return text;
}
