// The control: a view with what the pages bind to: a state (normal,
// disabled, hidden), hover and focus, the item callback with its action
// cookie, the bound value and its styles, the property list of a page
// layout, colours and images by state, and a short move animation.
#pragma once

#include "gui/framework/animation.h"
#include "gui/framework/controls/view.h"

// One property of a page layout: an id and its value bytes.
struct LayoutPropertyNode {
  UINT32 Id;
  UINT8 Type;  // PROPERTY_TYPE_*
  UINT16 Length;
  const VOID *Value;
  LayoutPropertyNode *Next;
};

enum : UINT8 { PROPERTY_TYPE_BYTE = 0, PROPERTY_TYPE_WORD = 1, PROPERTY_TYPE_DWORD = 2, PROPERTY_TYPE_GUID = 3 };

// A property's value as an unsigned number of at most four bytes; shorter
// values read only what they hold (0 without a value).
UINT32 PropertyNumber(const LayoutPropertyNode *Node);
// TRUE when the property's number is not 0.
BOOLEAN PropertyFlag(const LayoutPropertyNode *Node);
// A new cleared 16-byte copy of at most 16 bytes of Data (Data null: all
// zero); null when out of pool.
UINT8 *CopyGuidBytes(const VOID *Data, UINT16 Length);
// Overwrites the 16-byte buffer with at most 16 bytes of Data.
VOID OverwriteGuidBytes(UINT8 *Buffer, const VOID *Data, UINT16 Length);

enum : INT32 { CONTROL_NORMAL = 0, CONTROL_DISABLED = 1, CONTROL_HIDDEN = 2 };

// State colour slots.
enum : UINT32 {
  STATE_NORMAL = 0,
  STATE_FOCUSED = 1,
  STATE_DISABLED = 2,
  STATE_HOVER = 3,
  STATE_HOVER_FOCUSED = 4,
  STATE_COUNT = 5,
};

#define CONTROL_IMAGE_SLOTS 10
#define CONTROL_NAMED_SLOTS 5
#define CONTROL_LAYOUT_PARAMETERS 8
#define CONTROL_GUID_SIZE 16
#define NO_ITEM_COOKIE 0xFFFFFFFFFFFFFFFFull

// Called with the action cookie, the event code and an argument (or null):
// a 32-bit value for most events, the 64-bit cookie of the focused item for
// the focused-item event.
typedef VOID (*ItemCallback)(UINT64 Cookie, UINT32 *Event, VOID *Argument);

struct CONTROL_IMAGE_REFERENCE {
  UINT16 Id;
  UINT8 *Package;  // 16 bytes, owned
};

class CControl : public CView, public CAnimationListener {
 public:
  explicit CControl(CWidget *ParentWidget);
  ~CControl() override;

  VOID OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override { OnPointerEnterControl(); }
  VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) override { OnPointerLeaveControl(); }
  BOOLEAN OnKey(UINT32 Action) override { return MapNavigationKey(Action); }
  VOID OnFocusGained() override { OnFocusGainedControl(); }
  VOID OnFocusLost() override { OnFocusLostControl(); }
  VOID OnCommand(UINT32 Code) override { ForwardChildEvent(Code); }
  VOID OnHighlightChanged() override;
  CControl *AsControl() override { return this; }

  virtual VOID Activate() {}
  virtual VOID ApplyProperties(LayoutPropertyNode *List);
  virtual VOID SetActionCookie(UINT64 Cookie) { ActionCookie = Cookie; }
  virtual UINT64 GetActionCookie() { return ActionCookie; }
  virtual VOID SetValueStyle(INT32 Style) { ValueStyle = Style; }
  virtual VOID SetSubStyle(INT32 Style) { SubStyle = Style; }
  virtual VOID SetItemCallback(ItemCallback Callback) { Callback_ = Callback; }
  virtual VOID SetBoundData(VOID *Data, UINT32 Length);
  virtual VOID SetControlState(INT32 NewState);
  virtual INT32 GetControlState() { return State; }
  virtual VOID SetBoundValue(VOID *Buffer);
  virtual VOID SetControlInteractive(BOOLEAN On);
  virtual VOID RegisterFocusable();
  virtual CWidget *GetInnerWidget() { return nullptr; }
  virtual UINT16 GetKeyChar();
  virtual UINT16 GetKeyScanCode();
  virtual VOID NavigateFocusLists(UINT8 Code, CWidget **Out);
  virtual VOID MoveFocusRun(CWidget **Widgets, UINT32 Count);
  virtual VOID InsertFocusRun(CWidget *After, CWidget **Widgets, UINT32 Count);
  virtual VOID RemoveFocusRun(CWidget *After, CWidget **Widgets, UINT32 Count);
  virtual VOID *GetKeyData(BOOLEAN Extended);
  virtual VOID UpdateStateColours();

  VOID OnAnimationStarted(UINT32 Argument) override {}
  VOID OnAnimationFinished(UINT32 Argument) override {}
  VOID OnAnimationStep(UINT32 Argument, double Progress) override { StepMoveAnimation(Progress); }

  // Images by slot: a non-zero id names an image of the package (the data
  // is the package GUID, at most 16 bytes kept); id 0 makes the data the
  // slot's image name (a firmware file GUID).
  VOID SetNormalImage(UINT16 Length, const VOID *Data, UINT16 ImageId) { SetSlotImage(0, Length, Data, ImageId); }
  VOID SetFocusedImage(UINT16 Length, const VOID *Data, UINT16 ImageId) { SetSlotImage(1, Length, Data, ImageId); }
  VOID SetHoverImage(UINT16 Length, const VOID *Data, UINT16 ImageId) { SetSlotImage(3, Length, Data, ImageId); }
  VOID SetFontProperty(UINT16 Length, const VOID *Data);
  VOID FreePropertyTexts();
  // Moves Target so that Child comes Margin pixels inside Viewport's leading
  // (mode 1) or trailing (mode 2) edge along Axis (0 vertical, 1 horizontal).
  VOID ScrollToChildAnimated(CWidget *Target, CWidget *Child, CWidget *Viewport, INT32 MarginPixels, INT32 Axis, INT32 Mode);
  VOID ScrollToChild(CWidget *Target, CWidget *Child, CWidget *Viewport, INT32 MarginPixels, INT32 Axis, INT32 Mode);
  VOID StepMoveAnimation(double Progress);
  VOID OnPointerEnterControl();
  VOID OnPointerLeaveControl();
  VOID OnFocusGainedControl();
  VOID OnFocusLostControl();
  BOOLEAN MapNavigationKey(UINT32 Action);
  VOID ForwardChildEvent(UINT32 Code);
  // The item callback with the cookie, when both are set; FALSE otherwise.
  BOOLEAN CallItem(UINT32 Event, VOID *Argument);
  BOOLEAN HasItem() const { return Callback_ != nullptr && ActionCookie != 0 && ActionCookie != NO_ITEM_COOKIE; }
  ItemCallback GetItemCallback() const { return Callback_; }
  // The nearest ancestor of the view widget with an owner, kept in
  // AncestorControl; SendCommand (Code) on it.
  VOID SendToAncestorControl(UINT32 Code);

  INT32 State = CONTROL_NORMAL;
  INT32 Hover = 0;
  UINT8 HasFocusedImage = 0, HasDisabledImage = 0, HasHoverImage = 0, HasHoverFocusedImage = 0;
  UINT8 Focused = 0;
  UINT8 Highlighted = 0;
  UINT8 Selected = 0;
  UINT64 ActionCookie = 0;
  INT32 ValueStyle = 0;
  INT32 SubStyle = 0;
  ItemCallback Callback_ = nullptr;
  VOID *ValueData = nullptr;
  VOID *BoundValue = nullptr;
  LayoutPropertyNode *Properties = nullptr;
  UINT32 TextColours[STATE_COUNT] = {0xFF404040, 0, 0, 0, 0};
  UINT32 BackgroundColours[STATE_COUNT] = {};
  UINT32 FrameColours[STATE_COUNT] = {0xFFFFFFFF, 0xFF1CECFE, 0, 0xFF1CECFE, 0};
  UINT32 FillColours[STATE_COUNT] = {0x33FFFFFF, 0x33FFFFFF, 0x0CFFFFFF, 0x33FFFFFF, 0};
  UINT32 Property1024 = 0;
  UINT8 *ImageNames[CONTROL_NAMED_SLOTS] = {};
  CONTROL_IMAGE_REFERENCE Images[CONTROL_IMAGE_SLOTS] = {};
  INT32 FontSize = 0;
  UINT8 *Font = nullptr;
  CWidget *AncestorControl = nullptr;
  INT32 LayoutParameters[CONTROL_LAYOUT_PARAMETERS] = {-1, 0, 0, 0, 0, 0, 0, 0};
  CAnimation *MoveAnimation = nullptr;
  INT32 MoveStartX = 0, MoveStartY = 0, MoveEndX = 0, MoveEndY = 0;
  CWidget *MoveTarget = nullptr;

 private:
  VOID SetSlotImage(UINT32 Slot, UINT16 Length, const VOID *Data, UINT16 ImageId);
  VOID ShowSlotImage(UINT32 Slot);
};

// The view widget of the control that gained the focus last.
extern CWidget *LastFocusedWidget;

// A control's owner test by class tag: Widget's owner when it carries Tag.
CElement *OwnerWithTag(CWidget *Widget, CLASS_TAG *Tag);

// Gives the focus to the first focusable widget inside the nearest visible
// child of Parent before (Backwards) or after Focus; with Wrap the search goes
// on from the other end, once round (a null Focus searches every child).
// FALSE when nothing was found: the focus stays where it is.
BOOLEAN MoveFocusAmongChildren(CWidget *Parent, CWidget *Focus, BOOLEAN Backwards, BOOLEAN Wrap);

// The state colour slot of the control's state: disabled, hovered and
// focused, hovered, focused, normal, tested in that order.
UINT32 StateSlotOf(const CControl *Control);
