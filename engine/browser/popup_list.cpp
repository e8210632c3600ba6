#include "engine/browser/popup_list.h"

#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/forms/option_lists.h"
#include "engine/screen_internal.h"
#include "engine/forms/page_model.h"
#include "support/pool.h"

namespace {

constexpr UINT8 SELECTED_ATTRIBUTE = 0x0F;

using screen_detail::Columns;
using screen_detail::Rows;

POPUP_LIST *List(VOID *Object) { return static_cast<POPUP_LIST *>(Object); }
UINTN Shown(const POPUP_LIST *l) { return l->Count > l->HiddenCount ? l->Count - l->HiddenCount : 0; }
// Row i: an item (item mode) or an option (question mode, where every row
// is a normal one).
UINT16 TokenAt(const POPUP_LIST *l, UINTN i) {
  if (l->Items != nullptr) return l->Items[i].Token;
  return l->OptionTokens != nullptr ? l->OptionTokens[i] : 0;
}
UINT8 TypeAt(const POPUP_LIST *l, UINTN i) { return l->Items != nullptr ? l->Items[i].Type : UINT8(POPUP_ITEM_ROW); }
BOOLEAN SelectableAt(const POPUP_LIST *l, UINTN i) { return TokenAt(l, i) != 0 && TypeAt(l, i) == POPUP_ITEM_ROW; }

// The title (cut to the screen), widening the list to hold it.
VOID SetTitle(POPUP_LIST *l, CHAR16 *Title, UINTN *Width) {
  FreeAndClear(&l->Window.Title);
  l->Window.Title = Title;
  if (Title == nullptr) return;
  UINTN columns = Columns();
  UINTN limit = columns > 9 ? columns - 9 : 1;
  Title[CharsInWidth(Title, limit)] = 0;
  UINTN cells = TextCells(Title) + 7;
  if (cells > *Width) *Width = cells;
}

// Size, visible range, colours, frame and the saved screen of a list Width
// cells wide.
VOID FinishGeometry(POPUP_LIST *l, UINTN width) {
  UINTN rows = Rows();
  UINTN height = Shown(l) + 2;
  width += 4;
  if (rows > 10 && height > rows - 10) {
    height = rows - 10;
    width += 1;
    l->Last = static_cast<UINT16>(rows - 13);
  } else {
    l->Last = static_cast<UINT16>(height - 3);
  }
  l->Window.Base.Width = static_cast<UINT16>(width);
  l->Window.Base.Height = static_cast<UINT16>(height);
  l->First = 0;
  l->Selected = 0;
  l->Window.Base.Foreground = ColorSchemeEntry(14);
  l->Window.Base.Background = ColorSchemeEntry(15);
  l->Window.Frame = 1;
  if (l->Saved == nullptr) l->Saved = SaveScreen();
}

EFI_STATUS ListCreate(VOID **Object) { return CreateDerived(Object, sizeof(POPUP_LIST), &PopupWindowMethods, &PopupListMethods); }

EFI_STATUS ListDestroy(VOID *Object, BOOLEAN Free) {
  if (Object == nullptr) return EFI_SUCCESS;
  POPUP_LIST *l = List(Object);
  if (l->Saved != nullptr) {
    RestoreScreen(l->Saved);
    l->Saved = nullptr;
  }
  FreeAndClear(&l->Items);
  FreeAndClear(&l->OptionTokens);
  return PopupWindowMethods.Destroy(Object, Free);
}

// Question mode: the question's options, its prompt as the title.
EFI_STATUS ListInitialize(VOID *Object, VOID *Data) {
  EFI_STATUS status = PopupWindowMethods.Initialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  POPUP_LIST *l = List(Object);
  MatchConsoleToScreenImage();
  EFI_HII_HANDLE handle = nullptr;
  UINT16 *tokens = nullptr;
  UINT16 count = 0;
  status = GetOptionList(&l->Window.Base.Control, &handle, &tokens, nullptr, &count, nullptr, nullptr);
  if (EFI_ERROR(status)) return status;
  FreeAndClear(&l->OptionTokens);
  FreeAndClear(&l->Items);
  l->OptionTokens = tokens;
  l->Count = count;
  l->HiddenCount = 0;
  l->HiiHandle = handle != nullptr ? handle : reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(l->Window.Base.Control.HiiHandle));
  UINTN width = 0;
  for (UINTN i = 0; i < count; ++i) {
    UINTN cells = GetStringCells(l->HiiHandle, tokens[i]);
    if (cells > width) width = cells;
  }
  UINTN columns = Columns();
  if (columns > 6 && width > columns - 6) width = columns - 6;
  const auto *opcode = reinterpret_cast<const UINT8 *>(static_cast<UINTN>(l->Window.Base.Control.Opcode));
  EFI_HII_HANDLE own = reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(l->Window.Base.Control.HiiHandle));
  SetTitle(l, opcode != nullptr ? GetHiiString(own, GetIfrPrompt(opcode), nullptr) : nullptr, &width);
  FreeAndClear(&l->Window.Body);
  FinishGeometry(l, width);
  return EFI_SUCCESS;
}

EFI_STATUS ListSetItems(VOID *Object, UINTN, VOID *Data) {
  POPUP_LIST *l = List(Object);
  auto *request = static_cast<const POPUP_LIST_REQUEST *>(Data);
  if (request == nullptr || (request->Count != 0 && request->Items == nullptr) || request->HiddenCount > request->Count)
    return EFI_INVALID_PARAMETER;
  MatchConsoleToScreenImage();
  POPUP_LIST_ITEM *items = nullptr;
  if (request->Count != 0) {
    items = static_cast<POPUP_LIST_ITEM *>(AllocPool(UINTN(request->Count) * sizeof(POPUP_LIST_ITEM)));
    if (items == nullptr) return EFI_OUT_OF_RESOURCES;
    for (UINTN i = 0; i < request->Count; ++i) items[i] = request->Items[i];
  }
  FreeAndClear(&l->Items);
  FreeAndClear(&l->OptionTokens);
  l->Items = items;
  l->Count = request->Count;
  l->HiddenCount = request->HiddenCount;
  if (request->Control != nullptr) {
    l->Window.Base.Control = *request->Control;
    l->HiiHandle = reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(request->Control->HiiHandle));
  }
  l->Window.ListMode = 1;
  UINTN columns = Columns();
  UINTN width = 0;
  for (UINTN i = 0; i < Shown(l); ++i) {
    if (items[i].Token == 0) continue;
    UINTN cells = GetStringCells(l->HiiHandle, items[i].Token);
    if (cells > width) width = cells;
  }
  if (columns > 6 && width > columns - 6) width = columns - 6;
  SetTitle(l, request->TitleToken != 0 ? GetHiiString(l->HiiHandle, request->TitleToken, nullptr) : nullptr, &width);
  FreeAndClear(&l->Window.Body);
  if (request->HelpToken != 0 && request->HelpToken != 0xFFFF) {
    l->Window.Body = GetHiiString(l->HiiHandle, request->HelpToken, nullptr);
    UINTN cells = GetWidestLineCells(l->HiiHandle, request->HelpToken) + 4;
    if (l->Window.Body != nullptr && cells > width) width = cells;
  }
  FinishGeometry(l, width);
  return EFI_SUCCESS;
}

EFI_STATUS ListDraw(VOID *Object) {
  POPUP_LIST *l = List(Object);
  BROWSER_CONTROL &c = l->Window.Base;
  EFI_STATUS status = DrawPopupWindow(&l->Window);
  if (EFI_ERROR(status)) return status;
  UINTN shown = Shown(l);
  UINTN rows = Rows();
  l->ScrollBar = rows > 12 && shown > rows - 12 ? 1 : 0;
  UINTN span = c.Height > 3 ? c.Height - 3u : 0;
  if (l->Selected < l->First) {
    l->First = l->Selected;
    l->Last = static_cast<UINT16>(l->First + span);
  } else if (l->Selected > l->Last) {
    if (l->Selected == l->Last + 1 || l->Selected + span > shown - 1) {
      l->Last = l->Selected;
      l->First = static_cast<UINT16>(l->Last >= span ? l->Last - span : 0);
    } else {
      l->First = l->Selected;
      l->Last = static_cast<UINT16>(l->First + span);
    }
  }
  UINT8 attribute = static_cast<UINT8>(c.Foreground | c.Background);
  UINTN left = c.Column, top = c.Row, w = c.Width, h = c.Height;
  if (l->ScrollBar && w > 2 && h > 3 && shown > 0) {
    DrawString(left + w - 2, top + 1, u"\x25B2", attribute);
    DrawString(left + w - 2, top + h - 2, u"\x25BC", attribute);
    UINTN from = top + 2 + (h - 2) * l->First / shown, to = top + 2 + (h - 2) * l->Last / shown;
    for (UINTN r = top + 2; r + 2 < top + h; ++r) DrawString(left + w - 2, r, r >= from && r < to ? u"\x2588" : u"\x2591", attribute);
  }
  UINTN cells = w > 4 ? w - 4u - l->ScrollBar : 0;
  CHAR16 *row = static_cast<CHAR16 *>(AllocPool((cells + 1) * sizeof(CHAR16)));
  for (UINTN i = l->First; row != nullptr && i <= l->Last && i < shown; ++i) {
    const UINT16 token = TokenAt(l, i);
    const UINT8 type = TypeAt(l, i);
    UINTN y = top + 1 + (i - l->First);
    if (token == 0) {
      if (!l->Window.Frame || w < 2) continue;
      for (UINTN k = 1; k + 1 < w; ++k) DrawString(left + k, y, u"\x2500", 0);
      DrawString(left, y, u"\x251C", 0);
      if (!l->ScrollBar) DrawString(left + w - 1, y, u"\x2524", 0);
      continue;
    }
    UINT8 a = attribute;
    if (type == POPUP_ITEM_GREY) a = static_cast<UINT8>(0x07 | c.Background);
    else if (i == l->Selected) a = SELECTED_ATTRIBUTE;
    CHAR16 *text = GetHiiString(l->HiiHandle, token, nullptr);
    UINTN n = text != nullptr ? CharsInWidth(text, cells) : 0;
    // The text and blanks behind it fill the row's cells.
    UINTN k = 0;
    for (; k < n; ++k) row[k] = text[k];
    row[k] = 0;
    for (UINTN used = TextCells(row); used < cells; ++used) row[k++] = u' ';
    row[k] = 0;
    FreeAndClear(&text);
    DrawString(left + 2, y, row, a);
  }
  FreeAndClear(&row);
  MarkScreenRowsDirty(top >= 2 ? top - 2 : 0, top + h + 3);
  return EFI_SUCCESS;
}

VOID Report(POPUP_LIST *l, UINT16 *Index) {
  BROWSER_OBJECT &o = l->Window.Base.Object;
  if (o.Callback != nullptr) o.Callback(o.Owner, l, Index);
}

EFI_STATUS ListHandleAction(VOID *Object, INPUT_ACTION *Action) {
  POPUP_LIST *l = List(Object);
  if (Action->Kind != INPUT_ACTION_KEY) return EFI_UNSUPPORTED;
  switch (MapAction(Action)) {
    case ACTION_UP: MovePopupListSelection(l, FALSE); break;
    case ACTION_DOWN: MovePopupListSelection(l, TRUE); break;
    case ACTION_PAGE_UP:
    case ACTION_PAGE_DOWN: {
      if (l->Items != nullptr || l->Count == 0) break;  // item mode has no pages
      const UINTN step = l->Window.Base.Height > 3 ? l->Window.Base.Height - 3u : 1;
      if (MapAction(Action) == ACTION_PAGE_UP) l->Selected = static_cast<UINT16>(l->Selected > step ? l->Selected - step : 0);
      else l->Selected = static_cast<UINT16>(l->Selected + step < l->Count ? l->Selected + step : l->Count - 1u);
      break;
    }
    case ACTION_ENTER: Report(l, &l->Selected); break;
    case ACTION_ESC: Report(l, nullptr); break;
    default: {
      if (l->Items == nullptr || l->Count == 0) break;
      UINT16 scan = ActionScanCode(Action);
      CHAR16 ch = ActionChar(Action);
      UINT32 shift = ActionShiftState(Action);
      for (UINTN n = 0; n < l->Count; ++n) {
        UINTN i = (l->Selected + n) % l->Count;
        const POPUP_LIST_ITEM &item = l->Items[i];
        if (item.Type != POPUP_ITEM_ROW && item.Type != POPUP_ITEM_HIDDEN_HOTKEY) continue;
        if (item.ScanCode != scan || item.UnicodeChar != ch || !MatchShiftState(shift, item.ShiftState)) continue;
        if (item.Type == POPUP_ITEM_ROW && item.Token != 0) {
          l->Selected = static_cast<UINT16>(i);
          Report(l, &l->Selected);
        } else if (item.Type == POPUP_ITEM_HIDDEN_HOTKEY) {
          l->Reported = static_cast<UINT16>(i);
          Report(l, &l->Reported);
        } else {
          continue;
        }
        break;
      }
      break;
    }
  }
  return EFI_SUCCESS;
}

EFI_STATUS ListFocus(VOID *Object, VOID *Argument) { return SetFocusFlag(Object, Argument); }
EFI_STATUS NoHeight(VOID *, VOID *, UINT16 *) { return EFI_UNSUPPORTED; }
EFI_STATUS NoSpecial(VOID *, UINTN, VOID *) { return EFI_UNSUPPORTED; }

}  // namespace

const BROWSER_METHODS PopupListMethods = {
    ListCreate,           ListDestroy,            ListInitialize,         ListDraw, ListHandleAction, SetCallbackInherited, ListFocus,
    SetPositionInherited, SetDimensionsInherited, SetAttributesInherited, NoHeight, ListSetItems,     NoSpecial,
};

VOID MovePopupListSelection(POPUP_LIST *List, BOOLEAN Down) {
  UINTN shown = Shown(List);
  if (shown == 0 || (List->Items == nullptr && List->OptionTokens == nullptr)) return;
  // One pass round the list at most: a list without a selectable row keeps
  // its selection.
  for (UINTN step = 1; step <= shown; ++step) {
    UINTN i = Down ? (List->Selected + step) % shown : (List->Selected + shown * 2 - step) % shown;
    if (SelectableAt(List, i)) {
      List->Selected = static_cast<UINT16>(i);
      return;
    }
  }
}

VOID PutBackPopupListScreen(POPUP_LIST *List) {
  if (List->Saved == nullptr || ActiveScreenBuffer == nullptr) return;
  for (UINTN i = 0; i < SCREEN_CELLS; ++i) {
    ActiveScreenBuffer->Attributes[i] = List->Saved->Attributes[i];
    ActiveScreenBuffer->Characters[i] = List->Saved->Characters[i];
  }
  MarkScreenRowsDirty(0, Rows() > 0 ? Rows() - 1 : 0);
}
