// ONE_OF_CONTROL and ORDERED_LIST_CONTROL.
#include "engine/forms/callbacks.h"
#include "engine/forms/conditions.h"
#include "engine/forms/control_values.h"
#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/option_lists.h"
#include "engine/screen.h"
#include "engine/upcalls.h"
#include "engine/browser/browser_app.h"
#include "engine/browser/value_controls.h"
#include "engine/store/variable_cache.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/format.h"
#include "support/pool.h"
#include "uefi/ifr.h"

UINT8 OneOfChoiceMade = 0;
UINT8 OrderedListDragging = 0;

namespace {

ONE_OF_CONTROL *Self(VOID *Object) { return static_cast<ONE_OF_CONTROL *>(Object); }
const UINT8 *OpOf(const ONE_OF_CONTROL *o) { return reinterpret_cast<const UINT8 *>(static_cast<UINTN>(o->Base.Control.Opcode)); }
UINTN ValueWidthOf(const ONE_OF_CONTROL *o) {
  UINTN width = GetIfrStorageWidth(OpOf(o));
  return width > 8 ? 8 : width;
}
UINT8 RefreshByte(const BROWSER_CONTROL &c) { return static_cast<UINT8>((c.Control.Flags & CONTROL_FLAG_REFRESH_MASK) >> 8); }
BOOLEAN IsOrderVariable(UINT32 Index) {
  return Index == VAR_INDEX_BOOT_ORDER || Index == VAR_INDEX_LEGACY_DEV_ORDER || Index == VAR_INDEX_DRIVER_ORDER;
}

// The ordered list's option width and its maximum number of entries.
VOID OrderedShape(ONE_OF_CONTROL *o, UINTN *Width, UINTN *MaxEntries) {
  UINT8 type = 0, width = 0;
  GetOptionValueType(&o->Base.Control, &type, &width);
  *Width = width;
  const UINT8 *op = OpOf(o);
  *MaxEntries = op != nullptr && op[0] == EFI_IFR_ORDERED_LIST_OP ? IfrU8(op, 13) : 0;
}

// (Re)collects the options; the items array follows a changed count.
EFI_STATUS LoadItems(ONE_OF_CONTROL *o) {
  EFI_HII_HANDLE handle = nullptr;
  UINT16 *tokens = nullptr;
  UINT64 *values = nullptr;
  UINT16 count = 0;
  UINT8 callback = 0;
  UINT16 questionId = 0;
  EFI_STATUS status = GetOptionList(&o->Base.Control, &handle, &tokens, &values, &count, &callback, &questionId);
  if (EFI_ERROR(status)) return status;
  ONE_OF_ITEM *items = nullptr;
  if (count != 0) {
    items = static_cast<ONE_OF_ITEM *>(AllocZeroPool(UINTN(count) * sizeof(ONE_OF_ITEM)));
    if (items == nullptr) status = EFI_OUT_OF_RESOURCES;
  }
  if (!EFI_ERROR(status)) {
    // An ordered list keeps its entries' order across a reload.
    for (UINTN i = 0; i < count; ++i) items[i] = {tokens[i], values != nullptr ? values[i] : 0};
    FreeAndClear(&o->Items);
    o->Items = items;
    if (o->Selected >= count) o->Selected = 0;
    o->Count = count;
    // Only the engine's own options (a checkbox's) name their package.
    o->OptionHandle = handle != nullptr ? handle : reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(o->Base.Control.HiiHandle));
    if (callback != 0) {
      o->DriverCallback = 1;
      o->QuestionId = questionId;
    }
  }
  FreeAndClear(&tokens);
  FreeAndClear(&values);
  return status;
}

CHAR16 *Bracketed(const CHAR16 *Text) {
  const UINTN length = Text != nullptr ? StrLength(Text) : 0;
  CHAR16 *out = static_cast<CHAR16 *>(AllocPool((length + 3) * sizeof(CHAR16)));
  if (out != nullptr) FormatText(out, length + 3, u"[%s]", Text != nullptr ? Text : u"");
  return out;
}

// "[text]" in Cells cells: cut to Cells - 3 characters and "..." when wider.
VOID DrawValueLine(UINTN Column, UINTN Row, UINTN Cells, const CHAR16 *Text, UINT8 Attribute) {
  if (Text == nullptr || Cells == 0) return;
  CHAR16 *line = StrDuplicate(Text);
  if (line == nullptr) return;
  if (TextCells(line) > Cells) {
    UINTN keep = Cells > 3 ? CharsInWidth(line, Cells - 3) : 0;
    line[keep] = 0;
    if (Cells > 3) {
      CHAR16 *cut = static_cast<CHAR16 *>(AllocPool((keep + 4) * sizeof(CHAR16)));
      if (cut != nullptr) FormatText(cut, keep + 4, u"%s...", line);
      FreeAndClear(&line);
      line = cut;
    }
  }
  if (line != nullptr) DrawString(Column, Row, line, Attribute);
  FreeAndClear(&line);
}

VOID BlankCells(UINTN Column, UINTN Row, UINTN Cells, UINT8 Attribute) {
  if (Cells == 0) return;
  CHAR16 *blank = static_cast<CHAR16 *>(AllocPool((Cells + 1) * sizeof(CHAR16)));
  if (blank == nullptr) return;
  for (UINTN i = 0; i < Cells; ++i) blank[i] = u' ';
  blank[Cells] = 0;
  DrawString(Column, Row, blank, Attribute);
  FreeAndClear(&blank);
}

UINTN ValueCells(const ONE_OF_CONTROL *o) {
  return o->Base.Width > o->ValueColumn ? o->Base.Width - o->ValueColumn : 0;
}

VOID DestroyPopup(ONE_OF_CONTROL *o) {
  if (o->Popup == nullptr) return;
  (VOID)PopupListMethods.Destroy(o->Popup, TRUE);  // releasing cannot fail
  o->Popup = nullptr;
  o->PopupClosed = 0;
  o->Base.Editing = 0;
}

VOID OnOneOfPopup(VOID *Owner, VOID *, VOID *Data) {
  auto *o = static_cast<ONE_OF_CONTROL *>(Owner);
  o->PopupClosed = 1;
  if (Data != nullptr) OneOfChoiceMade = 1;
}

VOID OnOrderedPopup(VOID *Owner, VOID *, VOID *Data) {
  auto *o = static_cast<ONE_OF_CONTROL *>(Owner);
  o->PopupClosed = 1;
  if (Data != nullptr) o->Selected = ReadU16(Data);
}

// Gives the open pop-up the items' rows again (its selection is kept).
EFI_STATUS SetPopupRows(ONE_OF_CONTROL *o) {
  POPUP_LIST_ITEM *rows = static_cast<POPUP_LIST_ITEM *>(AllocZeroPool((UINTN(o->Count) + 1) * sizeof(POPUP_LIST_ITEM)));
  if (rows == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINTN i = 0; i < o->Count; ++i) rows[i].Token = o->Items[i].Token;
  CONTROL_RECORD record = o->Base.Control;
  record.HiiHandle = reinterpret_cast<UINTN>(o->OptionHandle);
  POPUP_LIST_REQUEST request = {0, o->Count, rows, 0, &record, 0};
  UINT16 keep = o->Popup->Selected;
  EFI_STATUS status = PopupListMethods.Special11(o->Popup, 0, &request);
  FreeAndClear(&rows);
  o->Popup->Selected = keep < o->Count ? keep : 0;
  return status;
}

EFI_STATUS OpenPopup(ONE_OF_CONTROL *o, BROWSER_CALLBACK Callback) {
  if (o->Count == 0) return EFI_NOT_FOUND;
  VOID *object = nullptr;
  EFI_STATUS status = PopupListMethods.Create(&object);
  if (EFI_ERROR(status)) return status;
  o->Popup = static_cast<POPUP_LIST *>(object);
  status = PopupListMethods.Initialize(o->Popup, &o->Base.Control);
  if (!EFI_ERROR(status)) {
    o->Popup->Selected = o->Selected < o->Count ? o->Selected : 0;
    status = SetPopupRows(o);
  }
  if (EFI_ERROR(status)) {
    (VOID)PopupListMethods.Destroy(o->Popup, TRUE);  // releasing cannot fail
    o->Popup = nullptr;
    return status;
  }
  if (ScreenColumns > 5 && o->Popup->Window.Base.Width > ScreenColumns - 5) o->Popup->Window.Base.Width = static_cast<UINT16>(ScreenColumns - 5);
  o->PopupClosed = 0;
  OneOfChoiceMade = 0;
  (VOID)PopupListMethods.SetCallback(o->Popup, o, Callback, nullptr);  // the control's own slot: only stored
  o->Base.Editing = 1;
  return PopupListMethods.Draw(o->Popup);
}

// A refresh tick: the countdown restarts at 0 and the store is read again.
EFI_STATUS RefreshTick(ONE_OF_CONTROL *o) {
  const UINT8 interval = RefreshByte(o->Base);
  if (o->Popup != nullptr || interval == 0 || CurrentPageControlOwnsInput()) return EFI_UNSUPPORTED;
  if (o->RefreshCountdown > 0) --o->RefreshCountdown;
  if (o->RefreshCountdown != 0) return EFI_UNSUPPORTED;
  o->RefreshCountdown = interval;
  return ReloadControlFromStore(&o->Base.Control);
}

// The candidate for an order position: the neighbouring option number, or
// the position's own one.
VOID MoveOrderEntry(ONE_OF_CONTROL *o, BOOLEAN Up) {
  const UINT32 index = o->Base.Control.VariableIndex;
  const UINTN position = GetIfrVarOffset(OpOf(o)) / 2;
  UINT16 candidate = 0;
  if (index == VAR_INDEX_BOOT_ORDER || index == VAR_INDEX_DRIVER_ORDER) {
    UINTN size = 0;
    auto *entries = static_cast<UINT8 *>(GetCachedVariable(index, &size));
    const UINTN count = entries != nullptr ? size / 2 : 0;
    if (position >= count) {
      FreeAndClear(&entries);
      return;
    }
    const UINT16 marker = UpcallLoadOptionDisabledMarker(index == VAR_INDEX_DRIVER_ORDER);
    candidate = ReadU16(entries + 2 * position);
    if (candidate != marker) {
      if (Up && position > 0) {
        candidate = ReadU16(entries + 2 * (position - 1));
      } else if (!Up && position + 1 < count && ReadU16(entries + 2 * (position + 1)) != marker) {
        candidate = ReadU16(entries + 2 * (position + 1));
      }
    }
    FreeAndClear(&entries);
  } else if (EFI_ERROR(UpcallAdjacentLegacyDevice(&o->Base.Control, Up ? 1 : 0, &candidate))) {
    // A legacy group's neighbour comes from the post manager's groups; without
    // one the position keeps its device.
    if (EFI_ERROR(ReadCachedValue(index, GetIfrVarOffset(OpOf(o)), 2, &candidate, 0))) return;
  }
  // Reported in the question's width, from a value that wide.
  UINT64 value = candidate;
  CALLBACK_RECORD record = ValueRecord(&o->Base, static_cast<UINT32>(ValueWidthOf(o)), &value);
  ReportToOwner(&o->Base, &record);
}

// --- One-of ----------------------------------------------------------------

EFI_STATUS OneOfCreate(VOID **Object) {
  return CreateDerived(Object, sizeof(ONE_OF_CONTROL), &BrowserControlMethods, &OneOfControlMethods);
}

EFI_STATUS OneOfDestroy(VOID *Object, BOOLEAN Free) {
  if (Object == nullptr) return EFI_SUCCESS;
  ONE_OF_CONTROL *o = Self(Object);
  DestroyPopup(o);
  FreeAndClear(&o->Items);
  return BrowserControlMethods.Destroy(Object, Free);
}

EFI_STATUS OneOfInitialize(VOID *Object, VOID *Data) {
  EFI_STATUS status = BrowserControlMethods.Initialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  ONE_OF_CONTROL *o = Self(Object);
  o->OptionHandle = reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(o->Base.Control.HiiHandle));
  o->PromptToken = GetIfrPrompt(OpOf(o));
  status = LoadItems(o);
  if (EFI_ERROR(status)) return status;
  if ((o->Base.Control.Flags & CONTROL_FLAG_CALLBACK) != 0) {
    o->DriverCallback = 1;
    o->QuestionId = o->Base.Control.QuestionId;
  }
  o->RefreshCountdown = RefreshByte(o->Base);
  o->ValueColumn = TextValueColumn();
  o->Popup = nullptr;
  o->PromptFocused = ColorSchemeEntry(10);
  o->PromptNormal = ColorSchemeEntry(11);
  o->Base.Background = ColorSchemeEntry(1);
  o->ValueForeground = ColorSchemeEntry(8);
  o->HighlightBackground = ColorSchemeEntry(5) & 0xF0;
  o->HighlightForeground = ColorSchemeEntry(6) & 0x0F;
  return EFI_SUCCESS;
}

// The condition state's colours; EFI_UNSUPPORTED when the control is hidden.
EFI_STATUS PromptAttribute(ONE_OF_CONTROL *o, UINT8 *Prompt, UINT8 *Value, BOOLEAN *Grey) {
  const UINT8 state = ControlConditionState(&o->Base);
  if (state != COND_NONE && state != COND_GRAYOUT) return EFI_UNSUPPORTED;
  *Grey = state == COND_GRAYOUT;
  const UINT8 bg = o->Base.Background;
  *Prompt = static_cast<UINT8>((*Grey ? 0x08 : (o->Base.Focused ? o->PromptFocused : o->PromptNormal)) | bg);
  *Value = static_cast<UINT8>(*Grey ? (0x08 | bg) : o->Base.Focused ? (o->HighlightForeground | o->HighlightBackground) : (o->ValueForeground | bg));
  return EFI_SUCCESS;
}

EFI_STATUS OneOfDraw(VOID *Object) {
  ONE_OF_CONTROL *o = Self(Object);
  if (o->Popup != nullptr) return PopupListMethods.Draw(o->Popup);
  UINT8 promptAttribute = 0, valueAttribute = 0;
  BOOLEAN grey = FALSE;
  EFI_STATUS status = PromptAttribute(o, &promptAttribute, &valueAttribute, &grey);
  if (EFI_ERROR(status)) return status;
  status = LoadItems(o);
  if (EFI_ERROR(status)) return status;
  SelectCurrentOption(o);
  BROWSER_CONTROL &c = o->Base;
  CHAR16 *prompt = ControlPromptText(&c);
  DrawControlPrompt(c.Column, c.Row, o->ValueColumn, c.Height, prompt, promptAttribute);
  FreeAndClear(&prompt);
  const UINTN cells = ValueCells(o);
  const UINTN rows = c.Height < 2 ? 1 : c.Height;
  for (UINTN r = 0; r < rows; ++r) BlankCells(c.Column + o->ValueColumn, c.Row + r, cells, static_cast<UINT8>(o->ValueForeground | c.Background));
  if (o->Count != 0) {
    CHAR16 *name = GetHiiString(o->OptionHandle, o->Items[o->Selected].Token, nullptr);
    CHAR16 *value = Bracketed(name);
    if (c.Height < 2) {
      DrawValueLine(c.Column + o->ValueColumn, c.Row, cells, value, valueAttribute);
    } else if (value != nullptr) {
      DrawLines(c.Column + o->ValueColumn, c.Row, cells, c.Height, value, valueAttribute);
    }
    FreeAndClear(&value);
    FreeAndClear(&name);
  }
  MarkScreenRowsDirty(c.Row, c.Row + rows - 1);
  return grey ? EFI_STATUS(3) : EFI_SUCCESS;
}

EFI_STATUS OneOfHandleAction(VOID *Object, INPUT_ACTION *Action) {
  ONE_OF_CONTROL *o = Self(Object);
  if (Action == nullptr) return EFI_INVALID_PARAMETER;
  if (Action->Kind == INPUT_ACTION_TICKS) return RefreshTick(o);
  if ((o->Base.Control.Flags & CONTROL_FLAG_READ_ONLY) != 0 || !o->Base.Focused) return EFI_UNSUPPORTED;
  if (o->Popup != nullptr) {
    EFI_STATUS status = PopupListMethods.HandleAction(o->Popup, Action);
    if (o->PopupClosed) {
      const UINT16 row = o->Popup->Selected;
      const BOOLEAN chosen = OneOfChoiceMade != 0;
      DestroyPopup(o);
      OneOfChoiceMade = 0;
      if (chosen && row != o->Selected && row < o->Count) {
        o->Selected = row;
        ReportOneOf(o);
      }
    }
    return status;
  }
  const UINT32 code = MapAction(Action);
  if (Action->Kind == INPUT_ACTION_POINTER && code != ACTION_ENTER) return EFI_UNSUPPORTED;
  switch (code) {
    case ACTION_ENTER:
      return OpenPopup(o, OnOneOfPopup);
    case ACTION_PLUS:
    case ACTION_MINUS:
      if (IsOrderVariable(o->Base.Control.VariableIndex)) {
        MoveOrderEntry(o, code == ACTION_PLUS);
        return EFI_SUCCESS;
      }
      if (o->Count == 0) return EFI_UNSUPPORTED;
      if (code == ACTION_PLUS) o->Selected = static_cast<UINT16>((o->Selected + 1u) % o->Count);
      else o->Selected = static_cast<UINT16>(o->Selected == 0 ? o->Count - 1u : o->Selected - 1u);
      ReportOneOf(o);
      return EFI_SUCCESS;
    default:
      return EFI_UNSUPPORTED;
  }
}

// Lines of Text wrapped to Width (at least 1).
UINTN WrappedLineCount(const CHAR16 *Text, UINTN Width) {
  if (Text == nullptr || Width == 0) return 1;
  UINTN count = 0;
  CHAR16 *wrapped = WrapText(Text, Width, &count);
  FreeAndClear(&wrapped);
  return count == 0 ? 1 : count;
}

UINTN FrameLeft(VOID *Frame) { return FrameLeftColumn(Frame, 0); }
UINTN FrameWidth(VOID *Frame, const BROWSER_CONTROL &c) { return FrameWidthCells(Frame, c.Width); }

UINTN PromptLines(ONE_OF_CONTROL *o, VOID *Frame) {
  CHAR16 *prompt = ControlPromptText(&o->Base);
  const UINTN left = FrameLeft(Frame) + TEXT_CONTROL_INDENT;
  const UINTN lines = WrappedLineCount(prompt, o->ValueColumn > left ? o->ValueColumn - left : o->ValueColumn);
  FreeAndClear(&prompt);
  return lines;
}

EFI_STATUS OneOfGetHeight(VOID *Object, VOID *Frame, UINT16 *Height) {
  if (Height == nullptr) return EFI_INVALID_PARAMETER;
  ONE_OF_CONTROL *o = Self(Object);
  UINTN lines = PromptLines(o, Frame);
  if (o->Count != 0) {
    // The selected option as it stands, without a repair.
    UINT64 value = 0;
    UINT16 selected = 0;
    const UINT8 *op = OpOf(o);
    if (!EFI_ERROR(ReadCachedValue(o->Base.Control.VariableIndex, GetIfrVarOffset(op), ValueWidthOf(o), &value, 0))) {
      for (UINT16 i = 0; i < o->Count; ++i) {
        if (o->Items[i].Value == value) {
          selected = i;
          break;
        }
      }
    }
    CHAR16 *name = GetHiiString(o->OptionHandle, o->Items[selected].Token, nullptr);
    CHAR16 *text = Bracketed(name);
    const UINTN width = FrameWidth(Frame, o->Base);
    const UINTN room = width > UINTN(o->ValueColumn) + TEXT_CONTROL_INDENT + 2 ? width - o->ValueColumn - TEXT_CONTROL_INDENT - 2 : 1;
    const UINTN valueLines = WrappedLineCount(text, room);
    if (valueLines > lines) lines = valueLines;
    FreeAndClear(&text);
    FreeAndClear(&name);
  }
  *Height = static_cast<UINT16>(lines);
  return EFI_SUCCESS;
}

// --- Ordered list ----------------------------------------------------------

VOID ApplyStoredOrder(ONE_OF_CONTROL *o);

EFI_STATUS OrderedCreate(VOID **Object) {
  return CreateDerived(Object, sizeof(ONE_OF_CONTROL), &OneOfControlMethods, &OrderedListControlMethods);
}

EFI_STATUS OrderedDestroy(VOID *Object, BOOLEAN Free) { return OneOfControlMethods.Destroy(Object, Free); }

EFI_STATUS OrderedInitialize(VOID *Object, VOID *Data) {
  EFI_STATUS status = OneOfControlMethods.Initialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  ONE_OF_CONTROL *o = Self(Object);
  o->Base.Control.HelpToken = GetIfrHelp(OpOf(o));
  ApplyStoredOrder(o);
  return EFI_SUCCESS;
}

// Puts the items into the order the stored list names.
VOID ApplyStoredOrder(ONE_OF_CONTROL *o) {
  UINTN width = 0, maxEntries = 0;
  OrderedShape(o, &width, &maxEntries);
  if (width == 0 || width > 8 || maxEntries == 0 || o->Count == 0) return;
  UINT8 *stored = static_cast<UINT8 *>(AllocZeroPool(maxEntries * width));
  if (stored == nullptr) return;
  if (!EFI_ERROR(ReadCachedValue(o->Base.Control.VariableIndex, GetIfrVarOffset(OpOf(o)), maxEntries * width, stored, 0))) {
    const UINTN positions = o->Count < maxEntries ? o->Count : maxEntries;
    for (UINTN k = 0; k + 1 < o->Count && k < positions; ++k) {
      UINT64 want = 0;
      CopyBytes(&want, stored + k * width, width);
      for (UINTN j = k + 1; j < o->Count; ++j) {
        if (o->Items[j].Value == want) {
          ONE_OF_ITEM t = o->Items[k];
          o->Items[k] = o->Items[j];
          o->Items[j] = t;
          break;
        }
      }
    }
  }
  FreeAndClear(&stored);
}

EFI_STATUS OrderedDraw(VOID *Object) {
  ONE_OF_CONTROL *o = Self(Object);
  if (o->Popup != nullptr) return PopupListMethods.Draw(o->Popup);
  UINT8 promptAttribute = 0, valueAttribute = 0;
  BOOLEAN grey = FALSE;
  EFI_STATUS status = PromptAttribute(o, &promptAttribute, &valueAttribute, &grey);
  if (EFI_ERROR(status)) return status;
  status = LoadItems(o);
  if (EFI_ERROR(status)) return status;
  ApplyStoredOrder(o);
  BROWSER_CONTROL &c = o->Base;
  CHAR16 *prompt = ControlPromptText(&c);
  DrawControlPrompt(c.Column, c.Row, o->ValueColumn, c.Height, prompt, promptAttribute);
  FreeAndClear(&prompt);
  const UINTN cells = ValueCells(o) > 2 ? ValueCells(o) - 2 : 0;
  for (UINTN i = 0; i < o->Count; ++i) {
    CHAR16 *name = GetHiiString(o->OptionHandle, o->Items[i].Token, nullptr);
    CHAR16 *value = Bracketed(name);
    BlankCells(c.Column + o->ValueColumn, c.Row + i, ValueCells(o), static_cast<UINT8>(o->ValueForeground | c.Background));
    DrawValueLine(c.Column + o->ValueColumn, c.Row + i, cells, value, valueAttribute);
    FreeAndClear(&value);
    FreeAndClear(&name);
  }
  MarkScreenRowsDirty(c.Row, c.Row + o->Count);
  return grey ? EFI_STATUS(3) : EFI_SUCCESS;
}

// A pointer action inside the open pop-up: its columns, and its rows with
// one more above and one below.
BOOLEAN InsidePopup(const POPUP_LIST *Popup, const INPUT_ACTION *Action) {
  const BROWSER_CONTROL &w = Popup->Window.Base;
  const UINT32 row = ReadU32(Action->Data), column = ReadU32(Action->Data + 4);
  return column >= w.Column && column < UINT32(w.Column) + w.Width && row + 1 >= w.Row && row <= UINT32(w.Row) + w.Height;
}

// Dragging the selected entry of the open pop-up: a drag on its row takes
// hold of it; while held, a drag above the row moves it up and one below it
// moves it down. Another pointer event there (not a double click) lets go.
// TRUE when the action was the drag's.
BOOLEAN DragOrderedEntry(ONE_OF_CONTROL *o, INPUT_ACTION *Action, UINT32 Code) {
  if (Action->Kind != INPUT_ACTION_POINTER || !InsidePopup(o->Popup, Action)) return FALSE;
  if (Code != ACTION_DRAG) {
    if (Code != ACTION_ENTER) OrderedListDragging = 0;
    return FALSE;
  }
  const UINT32 row = ReadU32(Action->Data);
  const UINT32 selectedRow = UINT32(o->Popup->Window.Base.Row) + o->Selected - o->Popup->First + 1;
  if (OrderedListDragging == 0) {
    if (row == selectedRow) OrderedListDragging = 1;
  } else if (row != selectedRow) {
    (VOID)MoveOrderedItem(o, row < selectedRow);  // at the end of the list nothing moves
  }
  return TRUE;
}

EFI_STATUS OrderedHandleAction(VOID *Object, INPUT_ACTION *Action) {
  ONE_OF_CONTROL *o = Self(Object);
  if (Action == nullptr) return EFI_INVALID_PARAMETER;
  if (Action->Kind == INPUT_ACTION_TICKS) return RefreshTick(o);
  if ((o->Base.Control.Flags & CONTROL_FLAG_READ_ONLY) != 0 || !o->Base.Focused) return EFI_UNSUPPORTED;
  const UINT32 code = MapAction(Action);
  if (o->Popup != nullptr) {
    if (Action->Kind == INPUT_ACTION_KEY && (code == ACTION_PLUS || code == ACTION_MINUS)) {
      // The end of the list moves nothing; the key is still the list's.
      (VOID)MoveOrderedItem(o, code == ACTION_PLUS);
      return EFI_SUCCESS;
    }
    if (DragOrderedEntry(o, Action, code)) return EFI_SUCCESS;
    EFI_STATUS status = PopupListMethods.HandleAction(o->Popup, Action);
    if (!o->PopupClosed) o->Selected = o->Popup->Selected;
    if (o->PopupClosed) {
      DestroyPopup(o);
      ReportOrderedList(o);
    }
    return status;
  }
  if (Action->Kind == INPUT_ACTION_POINTER && code != ACTION_ENTER) return EFI_UNSUPPORTED;
  if (code != ACTION_ENTER) return EFI_UNSUPPORTED;
  if (o->Selected >= o->Count) o->Selected = 0;
  return OpenPopup(o, OnOrderedPopup);
}

EFI_STATUS OrderedGetHeight(VOID *Object, VOID *Frame, UINT16 *Height) {
  if (Height == nullptr) return EFI_INVALID_PARAMETER;
  ONE_OF_CONTROL *o = Self(Object);
  UINTN lines = PromptLines(o, Frame);
  if (o->Count > lines) lines = o->Count;
  *Height = static_cast<UINT16>(lines);
  return EFI_SUCCESS;
}

EFI_STATUS ForwardCallback(VOID *Object, VOID *Owner, BROWSER_CALLBACK Callback, VOID *Data) {
  return OneOfControlMethods.SetCallback(Object, Owner, Callback, Data);
}
EFI_STATUS ForwardFocus(VOID *Object, VOID *Argument) { return OneOfControlMethods.SetFocus(Object, Argument); }
EFI_STATUS ForwardPosition(VOID *Object, UINT16 Column, UINT16 Row) { return OneOfControlMethods.SetPosition(Object, Column, Row); }
EFI_STATUS ForwardDimensions(VOID *Object, UINT16 Width, UINT16 Height) { return OneOfControlMethods.SetDimensions(Object, Width, Height); }
EFI_STATUS ForwardAttributes(VOID *Object, UINT8 Foreground, UINT8 Background) {
  return OneOfControlMethods.SetAttributes(Object, Foreground, Background);
}
EFI_STATUS NoSpecial(VOID *, UINTN, VOID *) { return EFI_UNSUPPORTED; }

}  // namespace

const BROWSER_METHODS OneOfControlMethods = {
    OneOfCreate,          OneOfDestroy,           OneOfInitialize,        OneOfDraw,      OneOfHandleAction, SetCallbackInherited, SetFocusChecked,
    SetPositionInherited, SetDimensionsInherited, SetAttributesInherited, OneOfGetHeight, NoSpecial,         NoSpecial,
};

const BROWSER_METHODS OrderedListControlMethods = {
    OrderedCreate,   OrderedDestroy,    OrderedInitialize, OrderedDraw,      OrderedHandleAction, ForwardCallback, ForwardFocus,
    ForwardPosition, ForwardDimensions, ForwardAttributes, OrderedGetHeight, NoSpecial,           NoSpecial,
};

VOID SelectCurrentOption(ONE_OF_CONTROL *OneOf) {
  ONE_OF_CONTROL *o = OneOf;
  const UINT32 index = o->Base.Control.VariableIndex;
  const UINTN offset = GetIfrVarOffset(OpOf(o));
  const UINTN width = ValueWidthOf(o);
  UINT64 value = 0;
  if (o->Count == 0 || EFI_ERROR(ReadCachedValue(index, offset, width, &value, 0))) {
    o->Selected = 0;
    return;
  }
  for (UINT16 i = 0; i < o->Count; ++i) {
    if (o->Items[i].Value == value) {
      o->Selected = i;
      return;
    }
  }
  if (index == VAR_INDEX_BOOT_ORDER || index == VAR_INDEX_DRIVER_ORDER) {
    o->Selected = 0;
    return;
  }
  // Repairs compare and write the question's whole width: a wider value
  // cut to 16 bits would name another option, or leave its high bytes.
  if (width != 0) {
    UINT64 fallback = 0;
    if (!EFI_ERROR(ReadCachedValue(index, offset, width, &fallback, 1))) {
      for (UINT16 i = 0; i < o->Count; ++i) {
        if (o->Items[i].Value != fallback) continue;
        o->Selected = i;
        EFI_STATUS status = WriteCachedValue(index, offset, width, &o->Items[i].Value);
        if (!EFI_ERROR(status)) return;
        TraceFailure("Writing a one-of's default", status);
        break;
      }
    }
  }
  UINT16 smallest = 0;
  for (UINT16 i = 1; i < o->Count; ++i) {
    if (o->Items[i].Value < o->Items[smallest].Value) smallest = i;
  }
  o->Selected = smallest;
  if (width != 0) TraceFailure("Writing a one-of's smallest option", WriteCachedValue(index, offset, width, &o->Items[smallest].Value));
}

ONE_OF_CONTROL *ReportOneOf(ONE_OF_CONTROL *OneOf) {
  if (OneOf->Count == 0) return OneOf;
  UINT64 value = OneOf->Items[OneOf->Selected].Value;
  CALLBACK_RECORD record = ValueRecord(&OneOf->Base, static_cast<UINT32>(ValueWidthOf(OneOf)), &value);
  SaveControlOldValue(&OneOf->Base.Control);
  ReportToOwner(&OneOf->Base, &record);
  if (!OneOf->DriverCallback) return OneOf;
  const UINT16 type = OneOf->Base.Control.Type;
  const UINT64 handle = OneOf->Base.Control.HiiHandle;
  const UINT16 question = OneOf->Base.Control.QuestionId;
  EFI_STATUS status = InvokeControlCallback(&OneOf->Base.Control, OneOf->QuestionId, 0, ENGINE_ACTION_CHANGING);
  if (status != EFI_UNSUPPORTED) TraceFailure("A one-of's driver callback", status);
  // The driver may have rebuilt the page.
  return reinterpret_cast<ONE_OF_CONTROL *>(RefindControlAfterCallback(&OneOf->Base, type, handle, question));
}

VOID ReportOrderedList(ONE_OF_CONTROL *List) {
  ONE_OF_CONTROL *o = List;
  const UINT32 index = o->Base.Control.VariableIndex;
  UINTN width = 0, maxEntries = 0, size = 0;
  UINTN entries = o->Count;
  if (index == VAR_INDEX_BOOT_ORDER || index == VAR_INDEX_LEGACY_DEV_ORDER) {
    width = 2;
    size = entries * 2;
  } else {
    OrderedShape(o, &width, &maxEntries);
    if (width > 8) width = 8;
    // Never more entries than the question stores, whatever the IFR lists.
    if (entries > maxEntries) entries = maxEntries;
    size = maxEntries * width;
  }
  if (size == 0 || width == 0) return;
  UINT8 *buffer = static_cast<UINT8 *>(AllocZeroPool(size));
  if (buffer == nullptr) {
    TraceFailure("Reporting an ordered list", EFI_OUT_OF_RESOURCES);
    return;
  }
  for (UINTN i = 0; i < entries; ++i) CopyBytes(buffer + i * width, &o->Items[i].Value, width);
  CALLBACK_RECORD record = ValueRecord(&o->Base, static_cast<UINT32>(size), buffer);
  OrderedListEntryCount = static_cast<UINT16>(entries);
  SaveControlOldValue(&o->Base.Control);
  ReportToOwner(&o->Base, &record);
  if ((o->Base.Control.Flags & CONTROL_FLAG_CALLBACK) != 0) {
    EFI_STATUS status = InvokeControlCallback(&o->Base.Control, o->Base.Control.QuestionId, 0, ENGINE_ACTION_CHANGING);
    if (status != EFI_UNSUPPORTED) TraceFailure("An ordered list's driver callback", status);
  }
  FreeAndClear(&buffer);
}

EFI_STATUS MoveOrderedItem(ONE_OF_CONTROL *List, BOOLEAN Up) {
  ONE_OF_CONTROL *o = List;
  const UINTN i = o->Selected;
  if (o->Count == 0 || (Up && i == 0) || (!Up && i + 1 >= o->Count)) return EFI_NOT_FOUND;
  const UINTN j = Up ? i - 1 : i + 1;
  ONE_OF_ITEM t = o->Items[i];
  o->Items[i] = o->Items[j];
  o->Items[j] = t;
  o->Selected = static_cast<UINT16>(j);
  if (o->Popup != nullptr) {
    o->Popup->Selected = o->Selected;
    EFI_STATUS status = SetPopupRows(o);
    if (EFI_ERROR(status)) return status;
    o->Popup->Selected = o->Selected;
    return PopupListMethods.Draw(o->Popup);
  }
  return EFI_SUCCESS;
}
