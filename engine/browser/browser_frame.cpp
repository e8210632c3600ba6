// BROWSER_FRAME: a screen area of a page that holds controls, keeps one of
// them focused and scrolls them; the control registry; the callbacks through
// which the controls report to their frame.
#include "engine/browser/browser_app.h"

#include "engine/forms/conditions.h"
#include "engine/forms/control_values.h"
#include "engine/engine_globals.h"
#include "engine/browser/label_controls.h"
#include "engine/browser/nav_controls.h"
#include "engine/browser/page_history.h"
#include "engine/browser/password_control.h"
#include "engine/store/password_store.h"
#include "engine/screen.h"
#include "engine/browser/string_control.h"
#include "engine/browser/subtitle_control.h"
#include "engine/upcalls.h"
#include "engine/browser/value_controls.h"
#include "engine/store/variable_cache.h"
#include "support/base_lib.h"
#include "support/debug_trace.h"
#include "support/pool.h"
#include "uefi/ifr.h"

BROWSER_FRAME *FrameAddingControl = nullptr;
UINT8 ResetOnExit = 0;

namespace {

BROWSER_FRAME *Self(VOID *Object) { return static_cast<BROWSER_FRAME *>(Object); }

// --- Registry --------------------------------------------------------------

VOID NoReport(VOID *, VOID *, VOID *) {}

CALLBACK_RECORD SubmenuRecord = {CALLBACK_SUBMENU, 12, {}};
CALLBACK_RECORD ValueRecordOfRegistry = {CALLBACK_VALUE, 32, {}};
CALLBACK_RECORD TabRecord = {CALLBACK_TAB, 12, {}};
CALLBACK_RECORD PasswordRecord = {CALLBACK_PASSWORD, 32, {}};

// --- Frame helpers ---------------------------------------------------------

BOOLEAN Shown(BROWSER_CONTROL *Control) {
  UINT8 state = ControlConditionState(Control);
  return state == COND_NONE || state == COND_GRAYOUT;
}

UINT16 HeightOf(BROWSER_CONTROL *Control) { return Control->Height == 0 ? 1 : Control->Height; }

BOOLEAN Offer(BROWSER_CONTROL *Control, BOOLEAN Focus) {
  return MethodsOf(Control)->SetFocus(Control, FocusArgument(Focus)) == EFI_SUCCESS;
}

// Rows the frame gives its controls.
UINTN InnerHeight(const BROWSER_FRAME *Frame) {
  UINTN h = Frame->Layout.Height;
  if (Frame->Layout.Border) h = h > 2 ? h - 2 : 0;
  return h;
}

VOID DropFocus(BROWSER_FRAME *Frame) {
  if (Frame->FocusIndex >= 0 && UINT32(Frame->FocusIndex) < Frame->ControlCount) Offer(Frame->Controls[Frame->FocusIndex], FALSE);
  Frame->FocusIndex = -1;
}

// The first control from First to Last (either direction) that takes the
// focus; -1 when none does.
INT32 FocusFirstAccepting(BROWSER_FRAME *Frame, UINT32 From, UINT32 To) {
  if (Frame->ControlCount == 0) return -1;
  if (From >= Frame->ControlCount) From = Frame->ControlCount - 1;
  if (To >= Frame->ControlCount) To = Frame->ControlCount - 1;
  const INT32 step = From <= To ? 1 : -1;
  for (INT32 i = INT32(From);; i += step) {
    if (SetFocusIndex(Frame, UINT32(i))) return i;
    if (i == INT32(To)) break;
  }
  return -1;
}

// The frame's blank line in its attributes over the given rows.
VOID BlankRows(BROWSER_FRAME *Frame, UINTN First, UINTN Last) {
  if (Frame->BlankLine == nullptr) return;
  const UINT8 attribute = static_cast<UINT8>(Frame->Layout.Foreground | Frame->Layout.Background);
  for (UINTN r = First; r <= Last; ++r) DrawString(Frame->Layout.Left, r, Frame->BlankLine, attribute);
}

// Lays the controls out: the height of each shown control; TRUE when the
// shown controls do not all fit (the scroll bar is needed, and the range
// stays where it was scrolled to).
BOOLEAN LayOut(BROWSER_FRAME *Frame) {
  UINTN sum = 0;
  const UINT16 width = Frame->Layout.Width > TEXT_CONTROL_INDENT + 2 ? UINT16(Frame->Layout.Width - TEXT_CONTROL_INDENT - 2) : 1;
  for (UINT32 i = 0; i < Frame->ControlCount; ++i) {
    BROWSER_CONTROL *c = Frame->Controls[i];
    if (!Shown(c)) continue;
    UINT16 h = 1;
    if (MethodsOf(c)->GetHeight(c, Frame, &h) != EFI_SUCCESS || h == 0) h = 1;
    // Short of memory a line keeps its old size; the layout goes on.
    if (Frame->Layout.Type == FRAME_MAIN) TraceFailure("Sizing a control", MethodsOf(c)->SetDimensions(c, width, h));
    sum += h;
  }
  return sum > InnerHeight(Frame);
}

// Heights of the shown controls before index End, and of all.
UINTN ShownHeight(BROWSER_FRAME *Frame, UINT32 From, UINT32 To) {
  UINTN sum = 0;
  for (UINT32 i = From; i < To && i < Frame->ControlCount; ++i)
    if (Shown(Frame->Controls[i])) sum += HeightOf(Frame->Controls[i]);
  return sum;
}

VOID DrawScrollBar(BROWSER_FRAME *Frame) {
  const UINTN column = UINTN(Frame->Layout.Left) + Frame->Layout.Width;
  const UINTN top = Frame->Layout.Top, height = Frame->Layout.Height;
  if (column >= ScreenColumns || height < 3) return;
  if (!Frame->ScrollBar) {
    if (Frame->ScrollBarDrawn) {
      for (UINTN r = top; r + 1 < top + height; ++r) DrawString(column, r, u" ", static_cast<UINT8>(Frame->Layout.Foreground | Frame->Layout.Background));
      Frame->ScrollBarDrawn = 0;
    }
    return;
  }
  constexpr UINT8 BAR = 0x71;
  const UINTN track = height - 3;  // rows between the arrows
  const UINTN total = ShownHeight(Frame, 0, Frame->ControlCount);
  const UINTN above = ShownHeight(Frame, 0, Frame->FirstVisible);
  const UINTN visible = ShownHeight(Frame, Frame->FirstVisible, Frame->LastVisible + 1);
  UINTN start = total != 0 ? above * track / total : 0;
  UINTN length = total != 0 ? visible * track / total : track;
  if (length == 0) length = 1;
  if (start >= track) start = track - 1;
  if (start + length > track) length = track - start;
  DrawString(column, top, u"\x25B2", BAR);
  for (UINTN r = 0; r < track; ++r) DrawString(column, top + 1 + r, r >= start && r < start + length ? u"\x2588" : u"\x2591", BAR);
  DrawString(column, top + height - 2, u"\x25BC", BAR);
  Frame->ScrollBarDrawn = 1;
}

// --- Frame methods -----------------------------------------------------------

EFI_STATUS FrameCreate(VOID **Object) {
  EFI_STATUS status = CreateDerived(Object, sizeof(BROWSER_FRAME), &BrowserObjectMethods, &BrowserFrameMethods);
  if (!EFI_ERROR(status)) Self(*Object)->FocusIndex = 0;
  return status;
}

EFI_STATUS FrameDestroy(VOID *Object, BOOLEAN Free) {
  if (Object == nullptr) return EFI_SUCCESS;
  BROWSER_FRAME *f = Self(Object);
  for (UINT32 i = 0; f->Controls != nullptr && i < f->ControlCount; ++i) {
    if (f->Controls[i] != nullptr) (VOID)MethodsOf(f->Controls[i])->Destroy(f->Controls[i], TRUE);  // releasing cannot fail
  }
  FreeAndClear(&f->Controls);
  FreeAndClear(&f->BlankLine);
  FreeAndClear(&f->Starts);
  FreeAndClear(&f->Scratch);
  f->ControlCount = 0;
  if (FrameAddingControl == f) FrameAddingControl = nullptr;
  return BrowserObjectMethods.Destroy(Object, Free);
}

EFI_STATUS FrameInitialize(VOID *Object, VOID *Data) {
  if (Data == nullptr) return EFI_INVALID_PARAMETER;
  BROWSER_FRAME *f = Self(Object);
  f->Layout = *static_cast<const FRAME_LAYOUT *>(Data);
  if (f->PageIndex != 0) {
    FreeAndClear(&f->BlankLine);
    f->BlankLine = static_cast<CHAR16 *>(AllocPool((UINTN(f->Layout.Width) + 1) * sizeof(CHAR16)));
    if (f->BlankLine == nullptr) return EFI_OUT_OF_RESOURCES;
    for (UINTN i = 0; i < f->Layout.Width; ++i) f->BlankLine[i] = u' ';
    f->BlankLine[f->Layout.Width] = 0;
  }
  f->FirstVisible = 0;
  return EFI_SUCCESS;
}

EFI_STATUS FrameAddControl(VOID *Object, VOID *Argument) {
  BROWSER_FRAME *f = Self(Object);
  auto *record = static_cast<CONTROL_RECORD *>(Argument);
  if (record == nullptr) return EFI_INVALID_PARAMETER;
  FrameAddingControl = f;
  const CONTROL_REGISTRY_ROW *row = FindControlClass(record->Type);
  if (row == nullptr) {
    ++f->Unregistered;
    FrameAddingControl = nullptr;
    return EFI_UNSUPPORTED;
  }
  auto **grown = static_cast<BROWSER_CONTROL **>(AllocZeroPool((UINTN(f->ControlCount) + 1) * sizeof(BROWSER_CONTROL *)));
  auto *starts = static_cast<CONTROL_START *>(AllocZeroPool((UINTN(f->ControlCount) + 1) * sizeof(CONTROL_START)));
  if (grown == nullptr || starts == nullptr) {
    FreeAndClear(&grown);
    FreeAndClear(&starts);
    FrameAddingControl = nullptr;
    return EFI_OUT_OF_RESOURCES;
  }
  if (f->ControlCount != 0) {
    CopyBytes(grown, f->Controls, UINTN(f->ControlCount) * sizeof(BROWSER_CONTROL *));
    CopyBytes(starts, f->Starts, UINTN(f->ControlCount) * sizeof(CONTROL_START));
  }
  FreeAndClear(&f->Controls);
  FreeAndClear(&f->Starts);
  f->Controls = grown;
  f->Starts = starts;

  VOID *object = nullptr;
  EFI_STATUS status = row->Methods->Create(&object);
  if (EFI_ERROR(status)) {
    FrameAddingControl = nullptr;
    return status;
  }
  if (row->GivesCallback) TraceFailure("A control's callback", MethodsOf(object)->SetCallback(object, f, row->Callback, row->Record));
  status = MethodsOf(object)->Initialize(object, record);
  if (EFI_ERROR(status)) {
    (VOID)MethodsOf(object)->Destroy(object, TRUE);  // releasing cannot fail
    FrameAddingControl = nullptr;
    return status;
  }
  auto *control = static_cast<BROWSER_CONTROL *>(object);
  const UINT16 width = record->Type == CONTROL_TYPE_TAB_STRIP ? f->Layout.Width
                       : f->Layout.Width > TEXT_CONTROL_INDENT + 2 ? UINT16(f->Layout.Width - TEXT_CONTROL_INDENT - 2)
                                                                    : UINT16(1);
  // Short of memory a line keeps its first size; the layout sizes it again.
  TraceFailure("Sizing a control", MethodsOf(object)->SetDimensions(object, width, 1));
  control->FrameType = f->Layout.Type;
  const UINT16 column = static_cast<UINT16>(f->Layout.Left + TEXT_CONTROL_INDENT);
  const UINT16 rowAt = static_cast<UINT16>(f->Layout.Top + f->ControlCount);
  (VOID)MethodsOf(object)->SetPosition(object, column, rowAt);  // a position is only stored
  f->Controls[f->ControlCount] = control;
  f->Starts[f->ControlCount] = {rowAt, column};
  ++f->ControlCount;

  UINTN sum = 0;
  f->LastVisible = 0;
  for (UINT32 i = 0; i < f->ControlCount; ++i) {
    sum += HeightOf(f->Controls[i]);
    if (sum > InnerHeight(f)) break;
    f->LastVisible = i;
  }
  FreeAndClear(&f->Scratch);
  f->Scratch = static_cast<CONTROL_START *>(AllocZeroPool(UINTN(f->ControlCount) * sizeof(CONTROL_START)));
  FrameAddingControl = nullptr;
  return EFI_SUCCESS;
}

EFI_STATUS FrameDraw(VOID *Object) {
  BROWSER_FRAME *f = Self(Object);
  if (!f->Layout.Active || f->ControlCount == 0) return EFI_UNSUPPORTED;
  BROWSER_CONTROL *focused = FocusedControl(f);
  if (focused != nullptr && focused->Editing == 1) return MethodsOf(focused)->Draw(focused);
  BOOLEAN refind = FALSE;
  if (focused != nullptr && ControlConditionState(focused) == COND_NONE && !Offer(focused, TRUE) && f->Layout.Type != FRAME_HELP) {
    DropFocus(f);
    refind = TRUE;
  }
  if (f->Layout.Height >= 2) BlankRows(f, f->Layout.Top, UINTN(f->Layout.Top) + f->Layout.Height - 2);
  f->ScrollBar = LayOut(f) ? 1 : 0;
  if (!f->ScrollBar) f->FirstVisible = 0;

  const UINTN top = UINTN(f->Layout.Top) + f->Layout.Border;
  const UINTN lastRow = UINTN(f->Layout.Top) + f->Layout.Height - 1 - f->Layout.Border;
  UINTN row = top;
  f->LastVisible = f->FirstVisible;
  for (UINT32 i = f->FirstVisible; i < f->ControlCount; ++i) {
    BROWSER_CONTROL *c = f->Controls[i];
    const BOOLEAN shown = Shown(c);
    if (shown && f->ControlCount > 1 && row + HeightOf(c) - 1 >= lastRow && i > f->FirstVisible) break;
    (VOID)MethodsOf(c)->SetPosition(c, f->Starts[i].Column, static_cast<UINT16>(row));  // a position is only stored
    if (shown) row += HeightOf(c);
    f->LastVisible = i;
    if (INT32(i) == f->FocusIndex && ControlConditionState(c) != COND_NONE) {
      Offer(c, FALSE);
      f->FocusIndex = -1;
      refind = TRUE;
    }
  }
  if (refind) f->FocusIndex = FocusFirstAccepting(f, f->FirstVisible, f->LastVisible);
  for (UINT32 i = f->FirstVisible; i <= f->LastVisible && i < f->ControlCount; ++i) {
    BROWSER_CONTROL *c = f->Controls[i];
    (VOID)MethodsOf(c)->Draw(c);  // a hidden control answers EFI_UNSUPPORTED and draws nothing
  }
  if (f->Layout.Type == FRAME_MAIN) DrawScrollBar(f);
  MarkScreenRowsDirty(f->Layout.Top, UINTN(f->Layout.Top) + (f->Layout.Height > 0 ? f->Layout.Height - 1 : 0));
  return EFI_SUCCESS;
}

EFI_STATUS FrameHandleAction(VOID *Object, INPUT_ACTION *Action) {
  BROWSER_FRAME *f = Self(Object);
  if (f->ControlCount == 0 || Action == nullptr) return EFI_UNSUPPORTED;
  if (Action->Kind == INPUT_ACTION_TICKS) {
    EFI_STATUS result = EFI_UNSUPPORTED;
    for (UINT32 i = 0; i < f->ControlCount; ++i) {
      if (MethodsOf(f->Controls[i])->HandleAction(f->Controls[i], Action) == EFI_SUCCESS) result = EFI_SUCCESS;
    }
    return result;
  }
  if (Action->Kind != INPUT_ACTION_KEY) return EFI_UNSUPPORTED;
  BROWSER_CONTROL *focused = FocusedControl(f);
  if (focused != nullptr && MethodsOf(focused)->HandleAction(focused, Action) == EFI_SUCCESS) return EFI_SUCCESS;
  if (MapAction(Action) != ACTION_NONE || IsBrowserHotkey(Action)) {
    if (CheckPageInconsistency(static_cast<UINT16>(f->PageIndex))) Action->Kind = INPUT_ACTION_NONE;  // the error box was shown
  }
  switch (MapAction(Action)) {
    case ACTION_UP: return MoveFocus(f, FALSE);
    case ACTION_DOWN: return MoveFocus(f, TRUE);
    case ACTION_PAGE_UP: PageUpControls(f); return EFI_SUCCESS;
    case ACTION_PAGE_DOWN: PageDownControls(f); return EFI_SUCCESS;
    case ACTION_HOME:
      for (UINT32 guard = 0; f->FirstVisible > 0 && guard <= f->ControlCount; ++guard) PageUpControls(f);
      return EFI_SUCCESS;
    case ACTION_END:
      for (UINT32 guard = 0; f->LastVisible + 1 < f->ControlCount && guard <= f->ControlCount; ++guard) PageDownControls(f);
      return EFI_SUCCESS;
    default: return EFI_UNSUPPORTED;
  }
}

// The frame of the page record's main area on page 0: the engine's six
// built-in entries, labels of its own package (prompt, help).
struct BUILT_IN_ENTRY {
  UINT8 Opcode[8];
};
constexpr BUILT_IN_ENTRY BuiltIn(UINT16 Prompt, UINT16 Help) {
  return {{EFI_IFR_TEXT_OP, 8, UINT8(Prompt), UINT8(Prompt >> 8), UINT8(Help), UINT8(Help >> 8), 0, 0}};
}
const BUILT_IN_ENTRY PageZeroEntries[] = {BuiltIn(34, 35), BuiltIn(37, 38), BuiltIn(40, 41),
                                          BuiltIn(48, 153), BuiltIn(43, 44), BuiltIn(50, 154)};

// The static SUBTITLE opcodes of the line frames (the bottom line shows the
// version line, token 4).
const SUBTITLE_OPCODE FrameLineOpcodes[8] = {MakeSubtitleOpcode(0), MakeSubtitleOpcode(0), MakeSubtitleOpcode(0),
                                             MakeSubtitleOpcode(0), MakeSubtitleOpcode(0), MakeSubtitleOpcode(4),
                                             MakeSubtitleOpcode(0), MakeSubtitleOpcode(0)};
// Line frames change their opcode's token (SetFrameText): one copy per frame.
struct FRAME_LINE {
  CONTROL_RECORD Record;
  SUBTITLE_OPCODE Opcode;
};

CONTROL_RECORD EngineRecord(const VOID *Opcode, UINT16 Type, UINT16 PageIndex) {
  CONTROL_RECORD r = {};
  r.HiiHandle = reinterpret_cast<UINTN>(EngineHiiHandle);
  r.Type = Type;
  r.PageIndex = PageIndex;
  r.Flags = 1;
  r.Opcode = reinterpret_cast<UINTN>(Opcode);
  return r;
}

// A centred or left line of text filling the frame (title, help, navigation
// help, bottom line).
EFI_STATUS AddFrameLine(BROWSER_FRAME *Frame, UINT32 Type, UINT8 Justify) {
  VOID *object = nullptr;
  EFI_STATUS status = SubtitleControlMethods.Create(&object);
  if (EFI_ERROR(status)) return status;
  // The line's own opcode copy: SetFrameText writes its token.
  auto *line = static_cast<SUBTITLE_CONTROL *>(object);
  line->OwnOpcode = FrameLineOpcodes[Type < 8 ? Type : 0];
  CONTROL_RECORD record = EngineRecord(&line->OwnOpcode, CONTROL_TYPE_SUBTITLE, static_cast<UINT16>(Frame->PageIndex));
  status = SubtitleControlMethods.Initialize(object, &record);
  if (EFI_ERROR(status)) {
    (VOID)SubtitleControlMethods.Destroy(object, TRUE);  // releasing cannot fail
    return status;
  }
  const FRAME_LAYOUT &l = Frame->Layout;
  const UINT16 column = static_cast<UINT16>(l.Left + l.Border), rowAt = static_cast<UINT16>(l.Top + l.Border);
  UINT16 width = static_cast<UINT16>(l.Width > 2 * l.Border ? l.Width - 2 * l.Border : 1);
  if (Type == FRAME_HELP && width > 1) --width;
  const UINT16 height = static_cast<UINT16>(l.Height > 2 * l.Border ? l.Height - 2 * l.Border : 1);
  // The line's blank text is made with its size: without it there is no line.
  status = SubtitleControlMethods.SetDimensions(object, width, height);
  if (EFI_ERROR(status)) {
    (VOID)SubtitleControlMethods.Destroy(object, TRUE);  // releasing cannot fail
    return status;
  }
  // A position and colours are only stored; the frame lines' justifications
  // are all known ones.
  (VOID)SubtitleControlMethods.SetPosition(object, column, rowAt);
  (VOID)SubtitleControlMethods.SetAttributes(object, l.Foreground, l.Background);
  (VOID)SubtitleControlMethods.Special11(object, Justify, nullptr);
  auto **grown = static_cast<BROWSER_CONTROL **>(AllocZeroPool((UINTN(Frame->ControlCount) + 1) * sizeof(BROWSER_CONTROL *)));
  auto *starts = static_cast<CONTROL_START *>(AllocZeroPool((UINTN(Frame->ControlCount) + 1) * sizeof(CONTROL_START)));
  if (grown == nullptr || starts == nullptr) {
    FreeAndClear(&grown);
    FreeAndClear(&starts);
    (VOID)SubtitleControlMethods.Destroy(object, TRUE);  // releasing cannot fail
    return EFI_OUT_OF_RESOURCES;
  }
  if (Frame->ControlCount != 0) {
    CopyBytes(grown, Frame->Controls, UINTN(Frame->ControlCount) * sizeof(BROWSER_CONTROL *));
    CopyBytes(starts, Frame->Starts, UINTN(Frame->ControlCount) * sizeof(CONTROL_START));
  }
  FreeAndClear(&Frame->Controls);
  FreeAndClear(&Frame->Starts);
  Frame->Controls = grown;
  Frame->Starts = starts;
  line->Base.FrameType = Type;
  Frame->Controls[Frame->ControlCount] = &line->Base;
  Frame->Starts[Frame->ControlCount] = {rowAt, column};
  ++Frame->ControlCount;
  Frame->LastVisible = 0;
  return EFI_SUCCESS;
}

EFI_STATUS FrameUnsupportedPosition(VOID *, UINT16, UINT16) { return EFI_UNSUPPORTED; }
EFI_STATUS FrameUnsupportedAttributes(VOID *, UINT8, UINT8) { return EFI_UNSUPPORTED; }
EFI_STATUS FrameUnsupportedHeight(VOID *, VOID *, UINT16 *) { return EFI_UNSUPPORTED; }
EFI_STATUS FrameUnsupportedSpecial(VOID *, UINTN, VOID *) { return EFI_UNSUPPORTED; }

}  // namespace

const BROWSER_METHODS BrowserFrameMethods = {
    FrameCreate,           FrameDestroy,           FrameInitialize,           FrameDraw,
    FrameHandleAction,     SetCallbackInherited,   FrameAddControl,           FrameUnsupportedPosition,
    FrameUnsupportedPosition, FrameUnsupportedAttributes, FrameUnsupportedHeight, FrameUnsupportedSpecial,
    FrameUnsupportedSpecial,
};

const CONTROL_REGISTRY_ROW CONTROL_REGISTRY[] = {
    {CONTROL_TYPE_TAB_STRIP, &TabStripControlMethods, 1, OnTabEvent, &TabRecord},
    {CONTROL_TYPE_REF, &SubmenuControlMethods, 1, OnSubmenuEvent, &SubmenuRecord},
    {CONTROL_TYPE_LABEL, &LabelControlMethods, 1, NoReport, nullptr},
    {CONTROL_TYPE_TEXT, &TextControlMethods, 0, nullptr, nullptr},
    {CONTROL_TYPE_STRING, &StringControlMethods, 1, OnValueEvent, &ValueRecordOfRegistry},
    {CONTROL_TYPE_DATE, &DateControlMethods, 0, nullptr, nullptr},
    {CONTROL_TYPE_TIME, &TimeControlMethods, 0, nullptr, nullptr},
    {CONTROL_TYPE_ONE_OF, &OneOfControlMethods, 1, OnValueEvent, &ValueRecordOfRegistry},
    {CONTROL_TYPE_CHECKBOX, &OneOfControlMethods, 1, OnValueEvent, &ValueRecordOfRegistry},
    {CONTROL_TYPE_SUBTITLE, &SubtitleControlMethods, 0, nullptr, nullptr},
    {CONTROL_TYPE_NUMERIC, &NumericControlMethods, 1, OnValueEvent, &ValueRecordOfRegistry},
    {CONTROL_TYPE_ORDERED_LIST, &OrderedListControlMethods, 1, OnValueEvent, &ValueRecordOfRegistry},
    {CONTROL_TYPE_PASSWORD, &PasswordControlMethods, 1, OnPasswordEvent, &PasswordRecord},
    {CONTROL_TYPE_ACTION, &ActionControlMethods, 1, NoReport, nullptr},
    {CONTROL_TYPE_RESET_BUTTON, &ResetButtonControlMethods, 1, NoReport, nullptr},
    {0, nullptr, 0, nullptr, nullptr},
};

const CONTROL_REGISTRY_ROW *FindControlClass(UINT32 Type) {
  const CONTROL_REGISTRY_ROW *found = nullptr;
  if (Type == 0) return nullptr;
  for (const CONTROL_REGISTRY_ROW *row = CONTROL_REGISTRY; row->Type != 0; ++row)
    if (row->Type == Type) found = row;
  return found;
}

UINTN FrameLeftColumn(const VOID *Frame, UINTN Default) {
  return Frame != nullptr ? static_cast<const BROWSER_FRAME *>(Frame)->Layout.Left : Default;
}
UINTN FrameWidthCells(const VOID *Frame, UINTN Default) {
  return Frame != nullptr ? static_cast<const BROWSER_FRAME *>(Frame)->Layout.Width : Default;
}

BROWSER_CONTROL *FocusedControl(BROWSER_FRAME *Frame) {
  if (Frame == nullptr || Frame->FocusIndex < 0 || UINT32(Frame->FocusIndex) >= Frame->ControlCount) return nullptr;
  return Frame->Controls[Frame->FocusIndex];
}

BOOLEAN SetFocusIndex(BROWSER_FRAME *Frame, UINT32 Index) {
  if (Index >= Frame->ControlCount || !Offer(Frame->Controls[Index], TRUE)) return FALSE;
  for (UINT32 i = 0; i < Frame->ControlCount; ++i)
    if (i != Index) Offer(Frame->Controls[i], FALSE);
  Frame->FocusIndex = INT32(Index);
  return TRUE;
}

VOID FitControls(BROWSER_FRAME *Frame, FIT_END End) {
  if (Frame->ControlCount == 0) return;
  const UINTN room = Frame->Layout.Height;
  UINTN sum = 0;
  if (End == FIT_FIRST) {
    UINT32 from = Frame->LastVisible < Frame->ControlCount ? Frame->LastVisible : Frame->ControlCount - 1;
    UINT32 taken = from;
    for (INT32 i = INT32(from); i >= 0; --i) {
      BROWSER_CONTROL *c = Frame->Controls[i];
      if (!Shown(c)) continue;
      if (sum + HeightOf(c) >= room) break;
      sum += HeightOf(c);
      taken = UINT32(i);
    }
    Frame->FirstVisible = taken;
  } else {
    UINT32 taken = Frame->FirstVisible;
    for (UINT32 i = Frame->FirstVisible; i < Frame->ControlCount; ++i) {
      BROWSER_CONTROL *c = Frame->Controls[i];
      if (!Shown(c)) continue;
      if (sum + HeightOf(c) >= room) break;
      sum += HeightOf(c);
      taken = i;
    }
    Frame->LastVisible = taken;
  }
}

EFI_STATUS MoveFocus(BROWSER_FRAME *Frame, BOOLEAN Next) {
  const UINT32 count = Frame->ControlCount;
  BOOLEAN any = FALSE;
  for (UINT32 i = 0; i < count && !any; ++i) any = Shown(Frame->Controls[i]);
  if (!any) {
    Frame->FirstVisible = Frame->LastVisible = 0;
    return EFI_UNSUPPORTED;
  }
  const BOOLEAN none = Frame->FocusIndex < 0;
  const UINT32 start = none ? (Next ? Frame->LastVisible : Frame->FirstVisible) : UINT32(Frame->FocusIndex);
  // Within the visible range first, nearest first.
  if (Next) {
    for (UINT32 i = none ? start : start + 1; i <= Frame->LastVisible && i < count; ++i)
      if (SetFocusIndex(Frame, i)) return EFI_SUCCESS;
  } else {
    for (INT32 i = none ? INT32(start) : INT32(start) - 1; i >= INT32(Frame->FirstVisible); --i)
      if (SetFocusIndex(Frame, UINT32(i))) return EFI_SUCCESS;
  }
  // Then scroll by one shown control, wrapping round at the ends.
  if (!Next) {
    INT32 above = -1;
    for (INT32 i = INT32(start) - 1; i >= 0 && above < 0; --i)
      if (Shown(Frame->Controls[i])) above = i;
    if (above >= 0) {
      Frame->FirstVisible = UINT32(above);
      (VOID)SetFocusIndex(Frame, UINT32(above));  // a control that refuses only scrolls
      FitControls(Frame, FIT_LAST);
    } else {
      INT32 last = -1;
      for (INT32 i = INT32(count) - 1; i >= 0 && last < 0; --i)
        if (Shown(Frame->Controls[i])) last = i;
      Frame->LastVisible = UINT32(last);
      FitControls(Frame, FIT_FIRST);
      (VOID)FocusFirstAccepting(Frame, Frame->LastVisible, Frame->FirstVisible);  // none: the focus is dropped below
    }
  } else {
    INT32 below = -1;
    for (UINT32 i = start + 1; i < count && below < 0; ++i)
      if (Shown(Frame->Controls[i])) below = INT32(i);
    if (below >= 0) {
      Frame->LastVisible = UINT32(below);
      (VOID)SetFocusIndex(Frame, UINT32(below));  // a control that refuses only scrolls
      FitControls(Frame, FIT_FIRST);
    } else {
      Frame->FirstVisible = 0;
      FitControls(Frame, FIT_LAST);
      (VOID)FocusFirstAccepting(Frame, Frame->FirstVisible, Frame->LastVisible);  // none: the focus is dropped below
    }
  }
  if (Frame->FocusIndex >= 0 && (UINT32(Frame->FocusIndex) < Frame->FirstVisible || UINT32(Frame->FocusIndex) > Frame->LastVisible))
    DropFocus(Frame);
  return EFI_SUCCESS;
}

VOID PageUpControls(BROWSER_FRAME *Frame) {
  if (Frame->FirstVisible > 0) {
    Frame->LastVisible = Frame->FirstVisible - 1;
    FitControls(Frame, FIT_FIRST);
    if (Frame->FirstVisible == 0) FitControls(Frame, FIT_LAST);
  }
  if (FocusFirstAccepting(Frame, Frame->FirstVisible, Frame->LastVisible) < 0) DropFocus(Frame);
}

VOID PageDownControls(BROWSER_FRAME *Frame) {
  if (Frame->ControlCount == 0) return;
  if (Frame->LastVisible + 1 < Frame->ControlCount) {
    Frame->FirstVisible = Frame->LastVisible + 1;
    FitControls(Frame, FIT_LAST);
    if (Frame->LastVisible + 1 >= Frame->ControlCount) FitControls(Frame, FIT_FIRST);
  }
  if (FocusFirstAccepting(Frame, Frame->LastVisible, Frame->FirstVisible) < 0) DropFocus(Frame);
}

EFI_STATUS FillFrame(BROWSER_FRAME *Frame, UINT32 FrameType, PAGE_RECORD *Page) {
  if (FrameType > FRAME_EMPTY || FrameType == 6) return EFI_INVALID_PARAMETER;
  // The new controls take the frame's background.
  UINT8 scheme[15];
  ReadColorScheme(scheme);
  static const UINT8 kBackgrounds[] = {1, 3, 5, 7, 9, 12, 15};
  for (UINT8 entry : kBackgrounds) scheme[entry - 1] = Frame->Layout.Background;
  if (FrameType == FRAME_TAB_STRIP) {
    scheme[2] = 0x70;  // selected tab: 0x01 on 0x70
    scheme[3] = 0x01;
    scheme[13] = 0x07;  // other tabs: 0x07 on 0x10
    scheme[14] = 0x10;
  }
  const UINT8 *outer = ColorSchemeOverride;
  ColorSchemeOverride = scheme;
  EFI_STATUS status = EFI_SUCCESS;
  switch (FrameType) {
    case FRAME_MAIN: {
      if (Frame->PageIndex == 0) {
        for (const BUILT_IN_ENTRY &entry : PageZeroEntries) {
          CONTROL_RECORD record = EngineRecord(entry.Opcode, CONTROL_TYPE_LABEL, 0);
          status = FrameAddControl(Frame, &record);
        }
      } else if (Page != nullptr) {
        for (UINT32 i = 0; i < Page->ControlCount; ++i) {
          auto *record = reinterpret_cast<CONTROL_RECORD *>(gControlArea + PageControlOffsets(Page)[i]);
          status = FrameAddControl(Frame, record);
        }
      }
      Frame->FocusIndex = -1;
      (VOID)FocusFirstAccepting(Frame, 0, Frame->ControlCount > 0 ? Frame->ControlCount - 1 : 0);  // none: -1
      break;
    }
    case FRAME_TITLE:
    case FRAME_BOTTOM: status = AddFrameLine(Frame, FrameType, 0); break;
    case FRAME_HELP:
    case FRAME_NAVIGATION: status = AddFrameLine(Frame, FrameType, 1); break;
    case FRAME_TAB_STRIP: {
      static const SUBTITLE_OPCODE stripOpcode = MakeSubtitleOpcode(0);
      CONTROL_RECORD record = EngineRecord(&stripOpcode, CONTROL_TYPE_TAB_STRIP, static_cast<UINT16>(Frame->PageIndex));
      status = FrameAddControl(Frame, &record);
      break;
    }
    default: break;
  }
  ColorSchemeOverride = outer;
  for (UINTN i = 0; i < 6; ++i) Frame->Layout.FillAttributes[i] = (i % 2 == 0) ? 0x01 : 0x70;
  return status;
}

VOID SetFrameText(BROWSER_PAGE *Page, UINT32 FrameType, EFI_HII_HANDLE Handle, UINT16 Token) {
  if (Token == 0) return;
  BROWSER_FRAME *frame = PageFrameOfType(Page, FrameType);
  if (frame == nullptr || frame->ControlCount == 0) return;
  BROWSER_CONTROL *c = frame->Controls[0];
  c->Control.HiiHandle = reinterpret_cast<UINTN>(Handle);
  if (MethodsOf(c) != &SubtitleControlMethods) return;
  auto *line = reinterpret_cast<SUBTITLE_CONTROL *>(c);
  auto *opcode = reinterpret_cast<UINT8 *>(static_cast<UINTN>(c->Control.Opcode));
  if (opcode == line->OwnOpcode.Bytes && opcode[0] == EFI_IFR_SUBTITLE_OP) {
    opcode[2] = static_cast<UINT8>(Token);
    opcode[3] = static_cast<UINT8>(Token >> 8);
  }
}

// --- Registry callbacks ------------------------------------------------------

VOID OnSubmenuEvent(VOID *Frame, VOID *Control, VOID *Record) {
  BROWSER_APPLICATION *app = BrowserApplication;
  auto *record = static_cast<CALLBACK_RECORD *>(Record);
  if (app == nullptr || record == nullptr || record->Kind != CALLBACK_SUBMENU) return;
  app->CurrentPage = record->PageIndex;
  auto *control = static_cast<BROWSER_CONTROL *>(Control);
  if (control != nullptr && control->Control.RefQuestionId != 0) {
    UINT16 index = 0;
    BROWSER_FRAME *main = PageFrameOfType(BrowserPageAt(record->PageIndex), FRAME_MAIN);
    if (main != nullptr && FindQuestionOnPage(record->PageIndex, control->Control.RefQuestionId, &index) == EFI_SUCCESS)
      (VOID)SetFocusIndex(main, index);  // a control that refuses keeps the page's focus
  }
  app->Redraw = 1;
  app->NavigationKind = NAVIGATION_LEVEL;
}

VOID OnTabEvent(VOID *Frame, VOID *Control, VOID *Record) {
  BROWSER_APPLICATION *app = BrowserApplication;
  auto *record = static_cast<CALLBACK_RECORD *>(Record);
  if (app == nullptr || record == nullptr || record->Kind != CALLBACK_TAB) return;
  app->CurrentPage = record->PageIndex;
  app->Redraw = 1;
  app->NavigationKind = NAVIGATION_TAB;
  ClearPageHistory();
}

VOID OnValueEvent(VOID *Frame, VOID *Control, VOID *Record) {
  auto *record = static_cast<CALLBACK_RECORD *>(Record);
  if (record == nullptr || record->Kind != CALLBACK_VALUE) return;
  if (record->Value.VariableIndex >= GetVariableCount()) return;
  EFI_STATUS status = WriteCachedValue(record->Value.VariableIndex, record->Value.Offset, record->Value.Size, record->Value.Value);
  if (EFI_ERROR(status)) TraceFailure("A control's value write", status);
  if (record->Value.VariableIndex == VAR_INDEX_LANGUAGE) {
    status = WriteCachedValueQuiet(record->Value.VariableIndex, record->Value.Offset, record->Value.Size, record->Value.Value);
    if (EFI_ERROR(status)) TraceFailure("The language write", status);
  }
  auto *control = static_cast<BROWSER_CONTROL *>(Control);
  if (control != nullptr && (control->Control.Flags & CONTROL_FLAG_RESET_REQUIRED) != 0) ResetOnExit = 1;
}

VOID OnPasswordEvent(VOID *Frame, VOID *Control, VOID *Record) {
  auto *record = static_cast<CALLBACK_RECORD *>(Record);
  auto *control = static_cast<BROWSER_CONTROL *>(Control);
  if (record == nullptr || control == nullptr || record->Kind != CALLBACK_PASSWORD) return;
  if (record->Value.VariableIndex >= GetVariableCount()) return;
  if (record->Value.VariableIndex == VAR_INDEX_HDD_SECURITY) {
    // A drive password is set on the drive itself and never cached.
    EFI_STATUS status = UpcallSetHddPassword(&control->Control, static_cast<const CHAR16 *>(record->Value.Value));
    if (EFI_ERROR(status)) TraceFailure("A drive password from a text control", status);
  } else if (IsEncodedPassword(&control->Control)) {
    CHAR16 *encoded = CopyEncodedPassword(static_cast<CHAR16 *>(record->Value.Value), record->Value.Size);
    if (encoded == nullptr) {
      // Out of memory, or a text the encoder could not make a field of: the
      // change is refused (the control tells the user) and nothing is written.
      TraceFailure("A password's encoding", EFI_DEVICE_ERROR);
      record->Value.Value = nullptr;
      return;
    }
    EFI_STATUS status = WriteCachedValue(record->Value.VariableIndex, record->Value.Offset, record->Value.Size, encoded);
    if (EFI_ERROR(status)) TraceFailure("A password's write", status);
    if (encoded != record->Value.Value) {
      ZeroBytes(encoded, record->Value.Size);
      FreeAndClear(&encoded);
    }
  } else {
    EFI_STATUS status = WriteCachedValue(record->Value.VariableIndex, record->Value.Offset, record->Value.Size, record->Value.Value);
    if (EFI_ERROR(status)) TraceFailure("A password's write", status);
  }
  if ((control->Control.Flags & CONTROL_FLAG_RESET_REQUIRED) != 0) ResetOnExit = 1;
}
