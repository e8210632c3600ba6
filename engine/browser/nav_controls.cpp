#include "engine/browser/browser_app.h"
#include "engine/browser/nav_controls.h"

#include "engine/forms/callbacks.h"
#include "engine/forms/conditions.h"
#include "engine/hii_strings.h"
#include "engine/forms/ifr_access.h"
#include "engine/browser/popup_window.h"
#include "engine/screen.h"
#include "engine/upcalls.h"
#include "engine/browser/value_controls.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/format.h"
#include "support/pool.h"

TAB_ORDER_LIST *TabOrderList = nullptr;

namespace {

constexpr CHAR16 ARROW_RIGHT = 0x25BA;
constexpr CHAR16 ARROW_LEFT = 0x25C4;

UINT8 RefreshByte(const BROWSER_CONTROL &c) { return static_cast<UINT8>((c.Control.Flags & CONTROL_FLAG_REFRESH_MASK) >> 8); }

// --- Submenu ---------------------------------------------------------------

SUBMENU_CONTROL *Submenu(VOID *Object) { return static_cast<SUBMENU_CONTROL *>(Object); }

EFI_STATUS SubmenuCreate(VOID **Object) {
  return CreateDerived(Object, sizeof(SUBMENU_CONTROL), &BrowserControlMethods, &SubmenuControlMethods);
}
EFI_STATUS SubmenuDestroy(VOID *Object, BOOLEAN Free) { return BrowserControlMethods.Destroy(Object, Free); }

EFI_STATUS SubmenuInitialize(VOID *Object, VOID *Data) {
  EFI_STATUS status = BrowserControlMethods.Initialize(Object, Data);
  if (EFI_ERROR(status)) return status;
  SUBMENU_CONTROL *s = Submenu(Object);
  s->Base.Control.HelpToken = GetIfrHelp(reinterpret_cast<const UINT8 *>(static_cast<UINTN>(s->Base.Control.Opcode)));
  s->RefreshCountdown = RefreshByte(s->Base);
  s->ValueColumn = TextValueColumn();
  s->Base.Focused = 0;
  s->FocusedForeground = ColorSchemeEntry(10);
  s->NormalForeground = ColorSchemeEntry(11);
  s->FocusedBackground = ColorSchemeEntry(5) & 0xF0;
  s->NormalBackground = ColorSchemeEntry(7) & 0xF0;
  s->Attribute1 = ColorSchemeEntry(1);
  s->Attribute2 = ColorSchemeEntry(2);
  return EFI_SUCCESS;
}

// "► prompt" (a new pool string or null).
CHAR16 *ArrowText(SUBMENU_CONTROL *s) {
  CHAR16 *prompt = ControlPromptText(&s->Base);
  if (prompt == nullptr) return nullptr;
  const UINTN size = StrLength(prompt) + 3;
  CHAR16 *text = static_cast<CHAR16 *>(AllocPool(size * sizeof(CHAR16)));
  if (text != nullptr) FormatText(text, size, u"%c %s", ARROW_RIGHT, prompt);
  FreeAndClear(&prompt);
  return text;
}

EFI_STATUS SubmenuDraw(VOID *Object) {
  SUBMENU_CONTROL *s = Submenu(Object);
  BROWSER_CONTROL &c = s->Base;
  const UINT8 state = ControlConditionState(&c);
  if (state != COND_NONE && state != COND_GRAYOUT) return EFI_UNSUPPORTED;
  const BOOLEAN grey = state == COND_GRAYOUT;
  UINT8 fg = c.Focused ? s->FocusedForeground : s->NormalForeground;
  if (grey && !c.Focused) fg = 0x08;
  const UINT8 bg = c.Focused ? s->FocusedBackground : s->NormalBackground;
  const UINTN left = c.Column >= 2 ? c.Column - 2u : 0;
  if (c.Height < 2) {
    CHAR16 *text = ArrowText(s);
    if (text == nullptr) return EFI_OUT_OF_RESOURCES;
    if (!c.Focused && !grey) fg = 0x01;
    if (TextCells(text) > UINTN(c.Width) + 2 && c.Width > 2) {
      const UINTN keep = CharsInWidth(text, c.Width - 2u);
      text[keep] = 0;
      CHAR16 *cut = static_cast<CHAR16 *>(AllocPool((keep + 4) * sizeof(CHAR16)));
      if (cut != nullptr) FormatText(cut, keep + 4, u"%s...", text);
      FreeAndClear(&text);
      text = cut;
      if (text == nullptr) return EFI_OUT_OF_RESOURCES;
    }
    DrawString(left, c.Row, text, static_cast<UINT8>(fg | bg));
    FreeAndClear(&text);
  } else {
    CHAR16 *prompt = ControlPromptText(&c);
    if (prompt == nullptr) return EFI_OUT_OF_RESOURCES;
    DrawLines(c.Column, c.Row, c.Width, c.Height, prompt, static_cast<UINT8>(fg | bg));
    const CHAR16 arrow[3] = {ARROW_RIGHT, u' ', 0};
    DrawString(left, c.Row, arrow, static_cast<UINT8>(fg | bg));
    FreeAndClear(&prompt);
  }
  MarkScreenRowsDirty(c.Row, c.Row + (c.Height < 2 ? 0 : c.Height - 1u));
  return grey ? EFI_STATUS(3) : EFI_SUCCESS;
}

VOID ReportPage(BROWSER_CONTROL *Control, UINT16 PageIndex) {
  CALLBACK_RECORD record = {};
  record.Kind = CALLBACK_SUBMENU;
  record.Size = sizeof(record);
  record.PageIndex = PageIndex;
  ReportToOwner(Control, &record);
}

EFI_STATUS ActivateSubmenu(SUBMENU_CONTROL *s) {
  BROWSER_CONTROL &c = s->Base;
  (VOID)GetControlConditionState(&c.Control);  // evaluated for its read/write walk
  if (c.Object.Callback != nullptr) {
    SaveControlOldValue(nullptr);
    ReportPage(&c, c.Control.TargetPageIndex);
  }
  BROWSER_CONTROL *after = &c;
  if ((c.Control.Flags & CONTROL_FLAG_CALLBACK) != 0) {
    const UINT16 type = c.Control.Type;
    const UINT64 handle = c.Control.HiiHandle;
    const UINT16 question = c.Control.QuestionId;
    EFI_STATUS status = InvokeControlCallback(&c.Control, c.Control.QuestionId, 0, ENGINE_ACTION_CHANGING);
    // The driver may have rebuilt the page: the submenu goes on only as it
    // is found again there.
    after = RefindControlAfterCallback(&c, type, handle, question);
    if (status != EFI_SUCCESS && status != EFI_UNSUPPORTED) {
      // The driver refused: the page stays.
      TraceFailure("A submenu's driver callback", status);
      if (after != nullptr && after->Object.Callback != nullptr) ReportPage(after, after->Control.PageIndex);
      return EFI_SUCCESS;
    }
    if (after == nullptr) return EFI_SUCCESS;
  }
  (VOID)UpcallHandleSpecialControl(&after->Control);  // the submenu has done its part whatever the special action did
  return EFI_SUCCESS;
}

EFI_STATUS SubmenuHandleAction(VOID *Object, INPUT_ACTION *Action) {
  SUBMENU_CONTROL *s = Submenu(Object);
  if (Action == nullptr) return EFI_INVALID_PARAMETER;
  if (Action->Kind == INPUT_ACTION_TICKS) {
    if (s->RefreshCountdown == 0) return EFI_UNSUPPORTED;
    if (--s->RefreshCountdown != 0) return EFI_UNSUPPORTED;
    s->RefreshCountdown = RefreshByte(s->Base);
    return EFI_SUCCESS;
  }
  if ((Action->Kind == INPUT_ACTION_KEY || Action->Kind == INPUT_ACTION_POINTER) && s->Base.Focused && MapAction(Action) == ACTION_ENTER)
    return ActivateSubmenu(s);
  return EFI_UNSUPPORTED;
}

EFI_STATUS SubmenuGetHeight(VOID *Object, VOID *Frame, UINT16 *Height) {
  if (Height == nullptr) return EFI_INVALID_PARAMETER;
  SUBMENU_CONTROL *s = Submenu(Object);
  const UINTN frameWidth = FrameWidthCells(Frame, s->Base.Width);
  const UINTN width = frameWidth > TEXT_CONTROL_INDENT ? frameWidth - TEXT_CONTROL_INDENT : 1;
  CHAR16 *text = ArrowText(s);
  UINTN lines = 0;
  CHAR16 *wrapped = text != nullptr ? WrapText(text, width, &lines) : nullptr;
  FreeAndClear(&wrapped);
  FreeAndClear(&text);
  *Height = static_cast<UINT16>(lines == 0 ? 1 : lines);
  return EFI_SUCCESS;
}

// --- Tab strip -------------------------------------------------------------

TAB_STRIP_CONTROL *Strip(VOID *Object) { return static_cast<TAB_STRIP_CONTROL *>(Object); }

UINT32 PageTableCount() { return gPageTable != nullptr ? gPageTable->Count : 0; }

BOOLEAN Qualifies(UINT32 Index, PAGE_RECORD **Page) {
  if (Index == 0 || EFI_ERROR(GetPageRecord(Index, Page))) return FALSE;
  return (*Page)->HiiHandle != 0 && (*Page)->HiiHandle != PAGE_HANDLE_REMOVED;
}

// Appends an item, never past the array.
VOID AppendTab(TAB_STRIP_CONTROL *t, UINT32 Index, const PAGE_RECORD *Page) {
  if (t->Items == nullptr || t->Count >= t->Capacity) return;
  if (Index == t->Base.Control.PageIndex) t->Current = t->Count;
  t->Items[t->Count++] = {Page->HiiHandle, static_cast<UINT16>(Index), Page->TitleToken};
}

VOID CollectTabs(TAB_STRIP_CONTROL *t) {
  t->Count = 0;
  t->Current = 0;
  const BOOLEAN ordered = TabOrderList != nullptr && TabOrderList->Active != 0 && TabOrderList->Rows != nullptr;
  for (UINTN r = 0; ordered && r < TabOrderList->Count; ++r) {
    const TAB_ORDER_ROW &row = TabOrderList->Rows[r];
    for (UINT32 i = 0; i < PageTableCount(); ++i) {
      PAGE_RECORD *page = nullptr;
      if (!Qualifies(i, &page) || page->ParentPageIndex != 0 || page->FormId != row.FormId) continue;
      if (row.HiiHandle != 0 && row.HiiHandle != page->HiiHandle) continue;
      if ((page->Flags & PAGE_FLAG_NOT_LISTED) != 0) continue;
      if (gFormSetHandleTable == nullptr || page->FormSetIndex >= gFormSetHandleTable->Count ||
          !SameGuid(gFormSetHandleRecords[page->FormSetIndex].FormSetGuid, row.FormSetGuid))
        continue;
      AppendTab(t, i, page);
    }
  }
  for (UINT32 i = 0; i < PageTableCount(); ++i) {
    PAGE_RECORD *page = nullptr;
    if (!Qualifies(i, &page)) continue;
    if (page->ParentPageIndex == 0) {
      if ((page->Flags & PAGE_FLAG_NOT_LISTED) == 0 && !ordered) AppendTab(t, i, page);
    } else if (i == t->Base.Control.PageIndex) {
      t->SubPage = 1;
    }
  }
  if (!t->SubPage) return;
  // A sub-page's strip shows the top page above it.
  UINT32 top = t->Base.Control.PageIndex;
  PAGE_RECORD *page = nullptr;
  for (UINTN guard = 0; guard <= PageTableCount() && !EFI_ERROR(GetPageRecord(top, &page)) && page->ParentPageIndex != 0; ++guard)
    top = page->ParentPageIndex;
  for (UINT16 k = 0; k < t->Count; ++k) {
    if (t->Items[k].PageIndex == top) t->Current = k;
  }
}

EFI_STATUS StripCreate(VOID **Object) {
  return CreateDerived(Object, sizeof(TAB_STRIP_CONTROL), &BrowserControlMethods, &TabStripControlMethods);
}

EFI_STATUS StripDestroy(VOID *Object, BOOLEAN Free) {
  if (Object == nullptr) return EFI_SUCCESS;
  FreeAndClear(&Strip(Object)->Items);
  return BrowserControlMethods.Destroy(Object, Free);
}

EFI_STATUS StripInitialize(VOID *Object, VOID *Data) {
  TAB_STRIP_CONTROL *t = Strip(Object);
  EFI_STATUS result = EFI_SUCCESS;
  if (Data != nullptr) {
    EFI_STATUS status = BrowserControlMethods.Initialize(Object, Data);
    if (EFI_ERROR(status)) return status;
  } else {
    result = EFI_UNSUPPORTED;  // the items are rebuilt all the same
  }
  t->SubPage = 0;
  FreeAndClear(&t->Items);
  t->Capacity = 0;
  t->Count = 0;
  const UINT32 pages = PageTableCount();
  if (pages != 0) {
    t->Items = static_cast<TAB_ITEM *>(AllocZeroPool(UINTN(pages) * sizeof(TAB_ITEM)));
    if (t->Items == nullptr) return EFI_OUT_OF_RESOURCES;
    t->Capacity = static_cast<UINT16>(pages > 0xFFFF ? 0xFFFF : pages);
  }
  CollectTabs(t);
  t->Base.Control.HelpToken = GetIfrHelp(reinterpret_cast<const UINT8 *>(static_cast<UINTN>(t->Base.Control.Opcode)));
  t->Base.Focused = 0;
  const UINT8 selected = static_cast<UINT8>(ColorSchemeEntry(3) | ColorSchemeEntry(4));
  t->SelectedForeground = selected & 0x0F;
  t->SelectedBackground = selected & 0xF0;
  const UINT8 other = static_cast<UINT8>(ColorSchemeEntry(14) | ColorSchemeEntry(15));
  t->Base.Foreground = other & 0x0F;
  t->Base.Background = other & 0xF0;
  return result;
}

CHAR16 *TabTitle(const TAB_ITEM &Item) {
  return GetHiiString(reinterpret_cast<EFI_HII_HANDLE>(static_cast<UINTN>(Item.HiiHandle)), Item.TitleToken, nullptr);
}

// " title " cut to Keep characters and "...", into a new pool string.
CHAR16 *PaddedTitle(const CHAR16 *Title, UINTN Keep, BOOLEAN Cut) {
  const UINTN length = StrLength(Title);
  const UINTN n = Cut && Keep < length ? Keep : length;
  CHAR16 *out = static_cast<CHAR16 *>(AllocPool((n + 6) * sizeof(CHAR16)));
  if (out == nullptr) return nullptr;
  UINTN k = 0;
  out[k++] = u' ';
  for (UINTN i = 0; i < n; ++i) out[k++] = Title[i];
  if (Cut && Keep < length) {
    for (UINTN i = 0; i < 3; ++i) out[k++] = u'.';
  } else {
    out[k++] = u' ';
  }
  out[k] = 0;
  return out;
}

EFI_STATUS StripDraw(VOID *Object) {
  TAB_STRIP_CONTROL *t = Strip(Object);
  BROWSER_CONTROL &c = t->Base;
  const UINT8 other = static_cast<UINT8>(c.Foreground | c.Background);
  const UINT8 selected = static_cast<UINT8>(t->SelectedForeground | t->SelectedBackground);
  const UINTN width = t->StripWidth;
  CHAR16 *blank = static_cast<CHAR16 *>(AllocPool((width + 1) * sizeof(CHAR16)));
  if (blank == nullptr) return EFI_OUT_OF_RESOURCES;
  for (UINTN i = 0; i < width; ++i) blank[i] = u' ';
  blank[width] = 0;
  DrawString(c.Column, c.Row, blank, other);
  FreeAndClear(&blank);
  const UINT8 state = ControlConditionState(&c);
  if (state != COND_NONE && state != COND_GRAYOUT) return EFI_UNSUPPORTED;
  if (t->Count == 0 || width < 6) return state == COND_GRAYOUT ? EFI_STATUS(3) : EFI_SUCCESS;

  // Strip pages: the titles that fit the strip side by side.
  const UINTN room = width - 2;
  UINTN sum = 0, page = 0, breaks = 0, pageFirst = 0, currentFirst = 0, currentPage = 0, onPage = 0;
  BOOLEAN more = FALSE;
  for (UINTN i = 0; i < t->Count; ++i) {
    CHAR16 *title = TabTitle(t->Items[i]);
    if (title == nullptr) return EFI_OUT_OF_RESOURCES;
    UINTN take = TextCells(title) + 2;
    FreeAndClear(&title);
    if (take > room) take = room;
    sum += take;
    if (sum >= room && i != pageFirst) {
      if (i > t->Current) {
        more = TRUE;
        ++breaks;
        break;
      }
      ++page;
      ++breaks;
      pageFirst = i;
      sum = take + 2;
    }
    if (i == t->Current) {
      currentFirst = pageFirst;
      currentPage = page;
    }
  }
  t->FirstVisible = static_cast<UINT16>(currentFirst);
  t->StripPage = static_cast<UINT16>(currentPage);
  t->StripPages = static_cast<UINT16>(breaks);

  if (currentPage > 0 && !t->SubPage) {
    const CHAR16 mark[3] = {ARROW_LEFT, u' ', 0};
    DrawString(c.Column, c.Row, mark, other);
  }
  UINTN x = 1;
  for (UINTN i = currentFirst; i < t->Count; ++i) {
    CHAR16 *title = TabTitle(t->Items[i]);
    if (title == nullptr) return EFI_OUT_OF_RESOURCES;
    const UINTN cells = TextCells(title);
    if (x + cells + 2 > room + 1) {
      // The last title that does not fit is cut, and ends the row.
      if (x + 7 < width && (i == currentFirst || i == t->Current)) {
        CHAR16 *cut = PaddedTitle(title, width - x - 7, TRUE);
        if (cut != nullptr && (!t->SubPage || i == t->Current)) DrawString(c.Column + x, c.Row, cut, i == t->Current ? selected : other);
        FreeAndClear(&cut);
        ++onPage;
      }
      FreeAndClear(&title);
      break;
    }
    CHAR16 *padded = PaddedTitle(title, cells, FALSE);
    if (padded != nullptr && (!t->SubPage || i == t->Current)) DrawString(c.Column + x, c.Row, padded, i == t->Current ? selected : other);
    FreeAndClear(&padded);
    FreeAndClear(&title);
    x += cells + 2;
    ++onPage;
  }
  t->OnPage = static_cast<UINT16>(onPage);
  if (more && !t->SubPage && ScreenColumns > 0) {
    const CHAR16 mark[2] = {ARROW_RIGHT, 0};
    DrawString(ScreenColumns - 1, c.Row, mark, other);
  }
  MarkScreenRowsDirty(c.Row, c.Row);
  return state == COND_GRAYOUT ? EFI_STATUS(3) : EFI_SUCCESS;
}

EFI_STATUS StripHandleAction(VOID *Object, INPUT_ACTION *Action) {
  TAB_STRIP_CONTROL *t = Strip(Object);
  if (Action == nullptr || Action->Kind != INPUT_ACTION_KEY || IsModalPage(t->Base.Control.PageIndex)) return EFI_UNSUPPORTED;
  const UINT32 code = MapAction(Action);
  if (code != ACTION_LEFT && code != ACTION_RIGHT) return EFI_UNSUPPORTED;
  if (t->SubPage || t->Count == 0) return EFI_SUCCESS;
  const UINT16 next = code == ACTION_RIGHT ? static_cast<UINT16>((t->Current + 1u) % t->Count)
                                           : static_cast<UINT16>(t->Current == 0 ? t->Count - 1u : t->Current - 1u);
  SelectTab(t, next);
  return EFI_SUCCESS;
}

EFI_STATUS StripSetFocus(VOID *Object, VOID *Argument) { return SetFocusFlag(Object, Argument); }

EFI_STATUS StripSetDimensions(VOID *Object, UINT16 Width, UINT16 Height) {
  const UINT16 inner = Width > 2 ? static_cast<UINT16>(Width - 2) : 0;
  Strip(Object)->StripWidth = static_cast<UINT8>(inner > 0xFF ? 0xFF : inner);
  return BrowserControlMethods.SetDimensions(Object, inner, Height);
}

EFI_STATUS StripSetWidth(VOID *Object, UINTN Value, VOID *) {
  const UINTN inner = Value > 2 ? Value - 2 : 0;
  Strip(Object)->StripWidth = static_cast<UINT8>(inner > 0xFF ? 0xFF : inner);
  return EFI_SUCCESS;
}

EFI_STATUS NoHeight(VOID *, VOID *, UINT16 *) { return EFI_UNSUPPORTED; }
EFI_STATUS NoSpecial(VOID *, UINTN, VOID *) { return EFI_UNSUPPORTED; }

}  // namespace

const BROWSER_METHODS SubmenuControlMethods = {
    SubmenuCreate,        SubmenuDestroy,         SubmenuInitialize,      SubmenuDraw,      SubmenuHandleAction, SetCallbackInherited, SetFocusChecked,
    SetPositionInherited, SetDimensionsInherited, SetAttributesInherited, SubmenuGetHeight, NoSpecial,           NoSpecial,
};

const BROWSER_METHODS TabStripControlMethods = {
    StripCreate,          StripDestroy,       StripInitialize,        StripDraw, StripHandleAction, SetCallbackInherited, StripSetFocus,
    SetPositionInherited, StripSetDimensions, SetAttributesInherited, NoHeight,  StripSetWidth,     NoSpecial,
};

VOID SelectTab(TAB_STRIP_CONTROL *Strip, UINT16 Item) {
  if (Strip->Items == nullptr || Item >= Strip->Count || Strip->Base.Object.Callback == nullptr) return;
  Strip->Base.Control.PageIndex = Strip->Items[Item].PageIndex;
  CALLBACK_RECORD record = {};
  record.Kind = CALLBACK_TAB;
  record.Size = sizeof(record);
  record.PageIndex = Strip->Items[Item].PageIndex;
  ReportToOwner(&Strip->Base, &record);
}
