#include "gui/framework/pointer_dispatcher.h"

#include "gui/framework/screen.h"
#include "gui/framework/widget.h"

namespace {
CPointerDispatcher *gDispatcher = nullptr;

INT32 Distance(INT32 A, INT32 B) { return A > B ? A - B : B - A; }
}  // namespace

// ---- focus list ------------------------------------------------------------------

CFocusList::CFocusList() { Position = GetInputManager()->AddKeyListener(this); }

CFocusList::~CFocusList() {
  for (FOCUS_ENTRY *e = Oldest; e != nullptr;) {
    FOCUS_ENTRY *next = e->Newer;
    delete e;
    e = next;
  }
  if (Position >= 0) GetInputManager()->RemoveListener(Position);
}

FOCUS_ENTRY *CFocusList::FindEntry(CWidget *Widget) {
  if (Widget == nullptr) return nullptr;
  for (FOCUS_ENTRY *e = Oldest; e != nullptr; e = e->Newer)
    if (e->Widget == Widget) return e;
  return nullptr;
}

FOCUS_ENTRY *CFocusList::AddFocusEntry(CWidget *Widget, BOOLEAN Enabled) {
  FOCUS_ENTRY *e = FindEntry(Widget);
  if (e != nullptr) {
    e->Enabled = Enabled ? 1 : 0;
    return e;
  }
  e = new FOCUS_ENTRY();
  if (e == nullptr) return nullptr;
  *e = {};
  e->Enabled = Enabled ? 1 : 0;
  e->Widget = Widget;
  e->Older = Newest;
  if (Newest != nullptr) Newest->Newer = e;
  Newest = e;
  if (Oldest == nullptr) Oldest = e;
  ++Count;
  return e;
}

VOID CFocusList::FocusFirstEntry() {
  for (FOCUS_ENTRY *e = Oldest; e != nullptr; e = e->Newer)
    if (e->Enabled) {
      SetFocus(e->Widget);
      return;
    }
}

VOID CFocusList::SetFocus(CWidget *Widget) {
  FOCUS_ENTRY *e = FindEntry(Widget);
  if (e == nullptr || !e->Enabled) return;
  CWidgetHold hold(Widget);  // alive through its own focus events
  if (Focused != nullptr) {
    CWidget *lost = Focused->Widget;
    Focused = nullptr;
    if (lost != nullptr) {
      CWidgetHold holdLost(lost);
      lost->OnFocusLost();
    }
    // The handler may have changed the entries: the widget's is looked up again.
    e = FindEntry(Widget);
    if (e == nullptr || !e->Enabled) return;
  }
  Focused = e;
  Widget->OnFocusGained();
}

VOID CFocusList::DropFocus(CWidget *Widget) {
  if (Focused == nullptr || Widget == nullptr || Focused->Widget != Widget) return;
  Focused = nullptr;
  CWidgetHold hold(Widget);
  Widget->OnFocusLost();
}

FOCUS_ENTRY *CFocusList::GetFocusEntry() {
  if (Focused != nullptr && Focused->Enabled) return Focused;
  FocusFirstEntry();
  return Focused != nullptr && Focused->Enabled ? Focused : nullptr;
}

CWidget *CFocusList::GetFocused() {
  FOCUS_ENTRY *e = GetFocusEntry();
  return e != nullptr ? e->Widget : nullptr;
}

VOID CFocusList::ClearEntries() {
  if (!GetInputManager()->QuitMainLoop && Focused != nullptr && Focused->Widget != nullptr) {
    CWidget *lost = Focused->Widget;
    Focused = nullptr;
    CWidgetHold hold(lost);
    lost->OnFocusLost();
  }
  for (FOCUS_ENTRY *e = Oldest; e != nullptr;) {
    FOCUS_ENTRY *next = e->Newer;
    delete e;
    e = next;
  }
  Newest = Oldest = Focused = nullptr;
  Count = 0;
}

VOID CFocusList::Unlink(FOCUS_ENTRY *Entry) {
  if (Entry->Older != nullptr)
    Entry->Older->Newer = Entry->Newer;
  else
    Oldest = Entry->Newer;
  if (Entry->Newer != nullptr)
    Entry->Newer->Older = Entry->Older;
  else
    Newest = Entry->Older;
  Entry->Newer = Entry->Older = nullptr;
}

VOID CFocusList::InsertEntries(CWidget *After, CWidget **Widgets, UINT32 Count_) {
  FOCUS_ENTRY *anchor = FindEntry(After);
  if (Count_ == 0 || Widgets == nullptr || anchor == nullptr) return;
  if (Count_ > FOCUS_BATCH_MAX) Count_ = FOCUS_BATCH_MAX;
  for (UINT32 i = 0; i < Count_; ++i) {
    // A widget has at most one entry: one already listed moves here.
    FOCUS_ENTRY *e = FindEntry(Widgets[i]);
    if (e == anchor) continue;
    if (e != nullptr) {
      if (e == Focused) continue;  // the focused entry keeps its place
      Unlink(e);
      e->Enabled = 1;
    } else {
      e = new FOCUS_ENTRY();
      if (e == nullptr) return;
      *e = {};
      e->Enabled = 1;
      e->Widget = Widgets[i];
      ++Count;
    }
    e->Older = anchor;
    e->Newer = anchor->Newer;
    if (anchor->Newer != nullptr)
      anchor->Newer->Older = e;
    else
      Newest = e;
    anchor->Newer = e;
    anchor = e;
  }
}

// The entries of the given widgets are freed (the focused one loses the
// focus first), wherever they sit; the rest of the chain stays linked.
VOID CFocusList::RemoveEntries(CWidget *After, CWidget **Widgets, UINT32 Count_) {
  if (Count_ == 0 || Widgets == nullptr || FindEntry(After) == nullptr || FindEntry(Widgets[Count_ - 1]) == nullptr) return;
  for (UINT32 i = 0; i < Count_; ++i) {
    FOCUS_ENTRY *e = FindEntry(Widgets[i]);
    if (e == nullptr || Widgets[i] == After) continue;
    if (e == Focused) {
      DropFocus(e->Widget);
      e = FindEntry(Widgets[i]);  // the handler may have changed the entries
      if (e == nullptr) continue;
    }
    Unlink(e);
    delete e;
    --Count;
  }
}

VOID CFocusList::ForgetWidget(CWidget *Widget) {
  FOCUS_ENTRY *e = FindEntry(Widget);
  if (e == nullptr) return;
  if (e == Focused) Focused = nullptr;
  Unlink(e);
  delete e;
  --Count;
}

// The given entries follow each other in the given order, at the place the
// run took: after the older neighbour of its oldest entry.
VOID CFocusList::ReorderEntries(CWidget **Widgets, UINT32 Count_) {
  if (Widgets == nullptr || Count_ == 0 || Count_ > FOCUS_BATCH_MAX) return;
  FOCUS_ENTRY *entries[FOCUS_BATCH_MAX];
  for (UINT32 i = 0; i < Count_; ++i) {
    entries[i] = FindEntry(Widgets[i]);
    if (entries[i] == nullptr) return;
    for (UINT32 j = 0; j < i; ++j)
      if (entries[j] == entries[i]) return;
  }
  // The place: the first entry older than every given one.
  FOCUS_ENTRY *before = nullptr;
  for (FOCUS_ENTRY *e = Oldest; e != nullptr; e = e->Newer) {
    BOOLEAN given = FALSE;
    for (UINT32 i = 0; i < Count_ && !given; ++i) given = entries[i] == e;
    if (given) break;
    before = e;
  }
  for (UINT32 i = 0; i < Count_; ++i) Unlink(entries[i]);
  FOCUS_ENTRY *anchor = before;
  for (UINT32 i = 0; i < Count_; ++i) {
    FOCUS_ENTRY *e = entries[i];
    e->Older = anchor;
    e->Newer = anchor != nullptr ? anchor->Newer : Oldest;
    if (e->Newer != nullptr)
      e->Newer->Older = e;
    else
      Newest = e;
    if (anchor != nullptr)
      anchor->Newer = e;
    else
      Oldest = e;
    anchor = e;
  }
}

VOID CFocusList::Navigate(UINT32 Code, CWidget **Out) {
  FOCUS_ENTRY *chosen = nullptr;
  switch (Code) {
    case FOCUS_NAV_PREVIOUS:
      for (FOCUS_ENTRY *e = Focused != nullptr ? Focused->Older : nullptr; e != nullptr && chosen == nullptr; e = e->Older)
        if (e->Enabled) chosen = e;
      break;
    case FOCUS_NAV_NEXT:
      for (FOCUS_ENTRY *e = Focused != nullptr ? Focused->Newer : nullptr; e != nullptr && chosen == nullptr; e = e->Newer)
        if (e->Enabled) chosen = e;
      break;
    case FOCUS_NAV_OLDEST:
      chosen = Oldest;
      break;
    case FOCUS_NAV_NEWEST:
      chosen = Newest;
      break;
    case FOCUS_NAV_LAST_ENABLED:
      for (FOCUS_ENTRY *e = Newest; e != nullptr && chosen == nullptr; e = e->Older)
        if (e->Enabled) chosen = e;
      break;
    case FOCUS_NAV_FIRST_ENABLED:
      for (FOCUS_ENTRY *e = Oldest; e != nullptr && chosen == nullptr; e = e->Newer)
        if (e->Enabled) chosen = e;
      break;
    case FOCUS_NAV_FOCUSED:
      chosen = Focused;
      break;
    default:
      break;
  }
  if (chosen != nullptr && Out != nullptr) *Out = chosen->Widget;
}

VOID CFocusList::OnKeyAction(UINT32 Action) {
  if (Focused == nullptr) {
    CScreen *screen = FindScreen();
    if (screen == nullptr || screen->KeyFallback == nullptr) return;
    CWidgetHold hold(screen->KeyFallback);
    (VOID)screen->KeyFallback->OnKey(Action);  // nobody further to offer it
    return;
  }
  CWidget *focused = Focused->Widget;
  if (focused == nullptr) return;
  CWidget *target = focused;
  if (focused->GetKeyRedirect() && Focused->Newer != nullptr && Focused->Newer->Widget != nullptr) target = Focused->Newer->Widget;
  // Every widget offered the key lives through its own key event, even when
  // its handler takes it out of the tree (its parent is then none).
  CWidgetHold holdFocused(focused);
  {
    CWidgetHold holdTarget(target);
    if (target->OnKey(Action)) return;
  }
  for (CWidget *w = focused->GetParent(); w != nullptr;) {
    CWidgetHold holdAncestor(w);
    if (w->OnKey(Action)) return;
    w = w->GetParent();
  }
}

// ---- pointer dispatcher ---------------------------------------------------------------

CPointerDispatcher::CPointerDispatcher() {
  Position = GetInputManager()->AddPointerListener(this);
  Focus = new CFocusList();
}

CPointerDispatcher::~CPointerDispatcher() {
  SetPressed(nullptr);
  SetHover(nullptr);
  SetRoot(nullptr);
  delete Focus;
  if (Position >= 0) GetInputManager()->RemoveListener(Position);
}

VOID CPointerDispatcher::SetRoot(CWidget *NewRoot) {
  if (NewRoot != nullptr) NewRoot->AddRef();
  if (Root != nullptr) Root->Release();
  Root = NewRoot;
}

VOID CPointerDispatcher::SetPressed(CWidget *W) {
  if (W != nullptr) W->AddRef();
  if (Pressed != nullptr) Pressed->Release();
  Pressed = W;
}

VOID CPointerDispatcher::SetHover(CWidget *W) {
  if (W != nullptr) W->AddRef();
  if (Hover != nullptr) Hover->Release();
  Hover = W;
}

BOOLEAN CPointerDispatcher::UnderRoot(CWidget *W) {
  for (CWidget *w = W; w != nullptr; w = w->GetParent())
    if (w == Root) return TRUE;
  return FALSE;
}

VOID CPointerDispatcher::DropDetached() {
  if (Pressed != nullptr && !UnderRoot(Pressed)) SetPressed(nullptr);
  if (Hover != nullptr && !UnderRoot(Hover)) SetHover(nullptr);
}

CWidget *CPointerDispatcher::HitAt(INT32 X, INT32 Y) { return Root != nullptr ? Root->HitTest(X, Y, TRUE) : nullptr; }

VOID CPointerDispatcher::OnPointerMove(INT32 X, INT32 Y, UINT32 Buttons) {
  if (Root != nullptr) {
    DropDetached();
    CWidget *hit = HitAt(X, Y);
    if (Hover != nullptr && hit != Hover) {
      CWidget *left = Hover;
      left->AddRef();
      SetHover(nullptr);
      left->OnPointerLeave(X - left->GetScreenX(), Y - left->GetScreenY(), 0, hit);
      left->Release();
    }
    if (Pressed != nullptr) {
      CWidget *p = Pressed;
      p->OnDrag(X - p->GetScreenX(), Y - p->GetScreenY(), 0, hit);
    } else if (hit != nullptr) {
      SetHover(hit);
      hit->OnPointerEnter(X - hit->GetScreenX(), Y - hit->GetScreenY(), 0, hit);
    }
  }
  PressX = PressY = -1;
}

VOID CPointerDispatcher::OnLeftPress(INT32 X, INT32 Y, UINT32 Buttons) {
  CWidget *hit = HitAt(X, Y);
  if (hit == nullptr) return;
  SetPressed(hit);
  PressX = X;
  PressY = Y;
  hit->OnPointerPress(X - hit->GetScreenX(), Y - hit->GetScreenY(), 0, hit);
}

VOID CPointerDispatcher::OnLeftRelease(INT32 X, INT32 Y, UINT32 Buttons) {
  if (Root != nullptr) {
    DropDetached();
    CWidget *hit = HitAt(X, Y);
    if (Pressed != nullptr) {
      CWidget *pressed = Pressed;
      pressed->AddRef();  // kept alive through its own events
      SetPressed(nullptr);
      CWidget *focused = Focus != nullptr && Focus->Focused != nullptr ? Focus->Focused->Widget : nullptr;
      if (focused != nullptr && focused != pressed) {
        // Relative to the widget under the release; screen coordinates when
        // the release is over nothing.
        INT32 rx = hit != nullptr ? X - hit->GetScreenX() : X;
        INT32 ry = hit != nullptr ? Y - hit->GetScreenY() : Y;
        CWidgetHold hold(focused);  // its handler may report to an item that removes it
        focused->OnClickElsewhere(rx, ry, 0, hit);
      }
      pressed->OnPointerRelease(X - pressed->GetScreenX(), Y - pressed->GetScreenY(), 0, hit);
      if (Distance(X, PressX) <= 20 && Distance(Y, PressY) <= 20 && UnderRoot(pressed)) {
        if (focused != nullptr && focused != pressed && Focus != nullptr) Focus->SetFocus(pressed);
        pressed->OnClick(X - pressed->GetScreenX(), Y - pressed->GetScreenY(), 0, hit);
      }
      pressed->Release();
    }
  }
  PressX = PressY = -1;
}

VOID CPointerDispatcher::OnRightPress(INT32 X, INT32 Y, UINT32 Buttons) {
  CWidget *hit = HitAt(X - (Root != nullptr ? Root->GetScreenX() : 0), Y - (Root != nullptr ? Root->GetScreenY() : 0));
  if (hit == nullptr) return;
  SetPressed(hit);
  hit->OnRightPress(X - hit->GetScreenX(), Y - hit->GetScreenY(), 0, hit);
}

VOID CPointerDispatcher::OnRightRelease(INT32 X, INT32 Y, UINT32 Buttons) {
  CWidget *hit = HitAt(X, Y);
  if (hit == nullptr) return;
  SetPressed(hit);
  hit->OnRightRelease(X - hit->GetScreenX(), Y - hit->GetScreenY(), 0, hit);
}

VOID CPointerDispatcher::OnThirdButton(INT32 X, INT32 Y, UINT32 Buttons) {
  CWidget *hit = HitAt(X, Y);
  if (hit == nullptr) return;
  CWidgetHold hold(hit);  // kept alive through its own event
  hit->OnThirdButton(X - hit->GetScreenX(), Y - hit->GetScreenY(), 0, hit);
}

VOID CPointerDispatcher::ExtraButton(INT32 X, INT32 Y, INT32 Which) {
  CWidget *hit = HitAt(X, Y);
  if (hit == nullptr) return;
  SetPressed(hit);
  if (Which == 1)
    hit->OnExtraButton1();
  else if (Which == 2)
    hit->OnExtraButton2();
  else
    hit->OnExtraButton3();
}

CPointerDispatcher *GetPointerDispatcher() {
  if (gDispatcher == nullptr) gDispatcher = new CPointerDispatcher();
  return gDispatcher;
}

CPointerDispatcher *FindPointerDispatcher() { return gDispatcher; }

VOID FreePointerDispatcher() {
  delete gDispatcher;
  gDispatcher = nullptr;
}
