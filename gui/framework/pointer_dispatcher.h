// The standing listeners of the input manager. CPointerDispatcher hit-tests
// the scene under its root and turns raw presses, releases and moves into
// press, release, click, click-elsewhere, drag, enter and leave events on
// widgets. CFocusList keeps the ordered focusable widgets (oldest to newest,
// in the order they were added), the focused one, and delivers each key
// action to the focused widget, then to its ancestors.
//
// The pressed and hover widgets are referenced while the dispatcher holds
// them, and dropped once they no longer sit under the root: a widget removed
// during a press or a hover never receives events after it left the tree.
#pragma once

#include "gui/framework/input_manager.h"

class CWidget;

#define FOCUS_BATCH_MAX 20

enum : UINT32 {
  FOCUS_NAV_PREVIOUS = 1,        // towards older entries, the first enabled
  FOCUS_NAV_NEXT = 2,            // towards newer entries, the first enabled
  FOCUS_NAV_OLDEST = 3,
  FOCUS_NAV_NEWEST = 4,
  FOCUS_NAV_LAST_ENABLED = 5,    // the newest, or the first enabled older one
  FOCUS_NAV_FIRST_ENABLED = 6,   // the oldest, or the first enabled newer one
  FOCUS_NAV_FOCUSED = 7,
};

struct FOCUS_ENTRY : HeapObject {
  UINT8 Enabled;
  CWidget *Widget;
  FOCUS_ENTRY *Newer;
  FOCUS_ENTRY *Older;
};

class CFocusList final : public HeapObject, public CKeyListener {
 public:
  CFocusList();
  ~CFocusList();
  VOID OnKeyAction(UINT32 Action) override;
  VOID AddFocusable(CWidget *Widget, BOOLEAN Enabled) override { (VOID)AddFocusEntry(Widget, Enabled); }
  VOID FocusFirst() override { FocusFirstEntry(); }
  VOID ReorderEntries(CWidget **Widgets, UINT32 Count) override;
  VOID InsertEntries(CWidget *After, CWidget **Widgets, UINT32 Count) override;
  VOID RemoveEntries(CWidget *After, CWidget **Widgets, UINT32 Count) override;
  VOID ClearEntries() override;
  CWidget *GetFocused() override;
  VOID SetFocus(CWidget *Widget) override;
  VOID DropFocus(CWidget *Widget) override;
  VOID Navigate(UINT32 Code, CWidget **Out) override;

  FOCUS_ENTRY *AddFocusEntry(CWidget *Widget, BOOLEAN Enabled);
  // The widget left the tree or is gone: its entry goes, without a focus
  // event.
  VOID ForgetWidget(CWidget *Widget);
  VOID FocusFirstEntry();
  FOCUS_ENTRY *FindEntry(CWidget *Widget);
  // The focused entry when it is enabled; otherwise the first enabled one is
  // focused and returned (null when there is none).
  FOCUS_ENTRY *GetFocusEntry();

  FOCUS_ENTRY *Newest = nullptr;
  FOCUS_ENTRY *Oldest = nullptr;
  FOCUS_ENTRY *Focused = nullptr;
  UINT32 Count = 0;
  INT32 Position = -1;

 private:
  VOID Unlink(FOCUS_ENTRY *Entry);
};

class CPointerDispatcher final : public HeapObject, public CPointerListener {
 public:
  CPointerDispatcher();
  ~CPointerDispatcher();
  VOID OnPointerMove(INT32 X, INT32 Y, UINT32 Buttons) override;
  VOID OnLeftPress(INT32 X, INT32 Y, UINT32 Buttons) override;
  VOID OnLeftRelease(INT32 X, INT32 Y, UINT32 Buttons) override;
  VOID OnRightPress(INT32 X, INT32 Y, UINT32 Buttons) override;
  VOID OnRightRelease(INT32 X, INT32 Y, UINT32 Buttons) override;
  VOID OnThirdButton(INT32 X, INT32 Y, UINT32 Buttons) override;
  VOID OnExtraButton1(INT32 X, INT32 Y, UINT32 Buttons) override { ExtraButton(X, Y, 1); }
  VOID OnExtraButton2(INT32 X, INT32 Y, UINT32 Buttons) override { ExtraButton(X, Y, 2); }
  VOID OnExtraButton3(INT32 X, INT32 Y, UINT32 Buttons) override { ExtraButton(X, Y, 3); }
  VOID ForgetHover() override { SetHover(nullptr); }

  // The widget under which hit tests run (referenced while set).
  VOID SetRoot(CWidget *Root);
  // Screen coordinates; the widget under the point that takes pointer input.
  CWidget *HitAt(INT32 X, INT32 Y);

  CWidget *Root = nullptr;
  CWidget *Pressed = nullptr;
  INT32 Position = -1;
  CWidget *Hover = nullptr;
  INT32 PressX = 0, PressY = 0;
  CFocusList *Focus = nullptr;

 private:
  VOID SetPressed(CWidget *W);
  VOID SetHover(CWidget *W);
  // Drops the pressed and hover widgets that left the tree under the root.
  VOID DropDetached();
  BOOLEAN UnderRoot(CWidget *W);
  VOID ExtraButton(INT32 X, INT32 Y, INT32 Which);
};

CPointerDispatcher *GetPointerDispatcher();
// The dispatcher when it exists (never creates it).
CPointerDispatcher *FindPointerDispatcher();
VOID FreePointerDispatcher();
