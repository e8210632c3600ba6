/*
 * Holds what the controls share: it turns a layout property list into widget settings and tables
 * of colours and images, owns the bound value buffers, and records state, hover and focus.
 * ApplyProperties fills the tables, and UpdateStateColours later picks from them by the slot
 * StateSlotOf computes. Hover and focus changes set a flag first and then tell the nearest owned
 * ancestor. The remaining methods pass focus runs to the input manager's key listeners, scroll a
 * child into view and move the focus among siblings. Buffers handed to the Set methods belong to
 * the control, so a subclass that shares them must clear the pointers before the base would free
 * them.
 */
#include "gui/framework/controls/control.h"

#include "gui/framework/bound_value.h"
#include "gui/framework/label.h"
#include "gui/framework/pointer_dispatcher.h"
#include "gui/framework/property_ids.h"
#include "gui/framework/screen.h"

// Borrowed, not owned: set when a control gains the focus, left alone when it loses it, and
// cleared by the destructor of the control whose widget it is, so that it does not dangle.
CWidget *LastFocusedWidget = nullptr;

// Reads the value lowest byte first, one byte at a time, so it need not be aligned. The type can
// narrow it further: bytes 34 12 78 56 of a word property give 0x1234. Short values are filled up
// with zeros and not sign-extended, so a single byte FF is 255; a negative number needs all four
// bytes. A null Value gives 0.
UINT32 PropertyNumber(const LayoutPropertyNode *Node) {
  UINT32 v = 0;
  const UINT8 *bytes = static_cast<const UINT8 *>(Node->Value);
  if (bytes == nullptr) return 0;
  UINT32 n = Node->Length < 4 ? Node->Length : 4;
  if (Node->Type == PROPERTY_TYPE_BYTE && n > 1) n = 1;
  if (Node->Type == PROPERTY_TYPE_WORD && n > 2) n = 2;
  for (UINT32 i = 0; i < n; ++i) v |= (UINT32)bytes[i] << (8 * i);
  return v;
}

BOOLEAN PropertyFlag(const LayoutPropertyNode *Node) { return PropertyNumber(Node) != 0; }

// The buffer is CONTROL_GUID_SIZE bytes long whatever Length says: shorter data is padded with
// zeros and longer data cut off. Null data gives an all-zero buffer, so a null result means the
// allocation failed. The caller frees it.
UINT8 *CopyGuidBytes(const VOID *Data, UINT16 Length) {
  UINT8 *copy = static_cast<UINT8 *>(HeapAllocZero(CONTROL_GUID_SIZE));
  if (copy == nullptr || Data == nullptr) return copy;
  UINT32 n = Length < CONTROL_GUID_SIZE ? Length : CONTROL_GUID_SIZE;
  for (UINT32 i = 0; i < n; ++i) copy[i] = static_cast<const UINT8 *>(Data)[i];
  return copy;
}

// Works in place, so unlike CopyGuidBytes it keeps the old bytes beyond a short Length, and null
// data changes nothing.
VOID OverwriteGuidBytes(UINT8 *Buffer, const VOID *Data, UINT16 Length) {
  if (Buffer == nullptr || Data == nullptr) return;
  UINT32 n = Length < CONTROL_GUID_SIZE ? Length : CONTROL_GUID_SIZE;
  for (UINT32 i = 0; i < n; ++i) Buffer[i] = static_cast<const UINT8 *>(Data)[i];
}

namespace {

VOID FreeAndClear(UINT8 **P) {
  // Takes the pointer's address so that it can be nulled: the same fields are released on each new
  // property list and again in the destructor.
  HeapFree(*P);
  *P = nullptr;
}

// Slot of the name properties 313, 324, 326, 327; -1 for others.
INT32 NameSlot(UINT32 Id) {
  // Uses the same slot numbers as the two functions below, with 2 left out here as well.
  switch (Id) {
    case PROP_NORMAL_IMAGE: return 0;
    case PROP_FOCUSED_IMAGE: return 1;
    case PROP_HOVER_IMAGE: return 3;
    case PROP_HOVER_FOCUSED_IMAGE: return 4;
    default: return -1;
  }
}

// Slot of the package GUID properties 367-381 and the id properties
// 372-386 (369 and 374, slot 2, are not taken).
INT32 GuidSlot(UINT32 Id) {
  // The GUID ids lie in two separate blocks, hence two subtractions: PROP_SLOT_5_GUID + 2 gives 2
  // + 5 = slot 7.
  if (Id == PROP_SLOT_0_GUID || Id == PROP_SLOT_1_GUID || Id == PROP_SLOT_3_GUID || Id == PROP_SLOT_4_GUID)
    return (INT32)(Id - PROP_SLOT_0_GUID);
  if (Id >= PROP_SLOT_5_GUID && Id <= PROP_SLOT_9_GUID) return (INT32)(Id - PROP_SLOT_5_GUID + 5);
  return -1;
}

INT32 IdSlot(UINT32 Id) {
  if (Id == PROP_SLOT_0_ID || Id == PROP_SLOT_1_ID || Id == PROP_SLOT_3_ID || Id == PROP_SLOT_4_ID)
    return (INT32)(Id - PROP_SLOT_0_ID);
  if (Id >= PROP_SLOT_5_ID && Id <= PROP_SLOT_9_ID) return (INT32)(Id - PROP_SLOT_5_ID + 5);
  return -1;
}

}  // namespace

// Lets a caller cast the owner to a class after its tag has been checked; a missing widget, a
// missing owner and a wrong class all give nullptr.
CElement *OwnerWithTag(CWidget *Widget, CLASS_TAG *Tag) {
  if (Widget == nullptr || Widget->GetOwner() == nullptr) return nullptr;
  return Widget->GetOwner()->IsClassTag(Tag) ? Widget->GetOwner() : nullptr;
}

CControl::CControl(CWidget *ParentWidget) : CView(ParentWidget) {
  InsetX = 0;
  InsetY = 0;
  FillColour = 0;
  FrameColour = 0;
  CornerRadius = 0;
  Margin = 3;
  if (Content != nullptr) {
    Content->SetMarginX(0);
    Content->SetMarginY(0);
    Content->SetX(0);
    Content->SetY(0);
  }
  if (Widget != nullptr) {
    Widget->SetAcceptsPointer(1);
    Widget->SetFill(0);
    Widget->SetFrame(0);
    Widget->SetShadow(0);
  }
  // Each slot gets its own copy of the default package GUID, because properties overwrite it in
  // place and the destructor frees the slots one by one.
  for (CONTROL_IMAGE_REFERENCE &image : Images)
    image.Package = CopyGuidBytes(&FRONT_END_IMAGE_PACKAGE, CONTROL_GUID_SIZE);
  MoveAnimation = new CAnimation(100, EaseInCubic, this, 0);
}

CControl::~CControl() {
  HeapFree(ValueData);
  ValueData = nullptr;
  // SubStyle tells FreeBoundData how to release the buffer, so it must still be the style that
  // buffer was bound under. SetBoundValue depends on the same thing.
  if (BoundValue != nullptr) FreeBoundData(BoundValue, (UINT32)SubStyle);
  BoundValue = nullptr;
  FreePropertyTexts();
  for (CONTROL_IMAGE_REFERENCE &image : Images) FreeAndClear(&image.Package);
  delete MoveAnimation;  // gives up its manager slot
  MoveAnimation = nullptr;
  if (LastFocusedWidget != nullptr && LastFocusedWidget == Widget) LastFocusedWidget = nullptr;
}

// Runs at the start of each ApplyProperties, so a pointer borrowed from Font, such as a label's
// font key, must be set again afterwards.
VOID CControl::FreePropertyTexts() {
  for (UINT8 *&name : ImageNames) FreeAndClear(&name);
  FreeAndClear(&Font);
}

// With an image id, Data is a package GUID and Slot must be a valid index of Images. With id 0,
// Data is the GUID of a named image, which is kept for the named slots and ignored for higher
// ones.
VOID CControl::SetSlotImage(UINT32 Slot, UINT16 Length, const VOID *Data, UINT16 ImageId) {
  if (ImageId != 0) {
    OverwriteGuidBytes(Images[Slot].Package, Data, Length);
    Images[Slot].Id = ImageId;
  } else if (Slot < CONTROL_NAMED_SLOTS) {
    FreeAndClear(&ImageNames[Slot]);
    ImageNames[Slot] = CopyGuidBytes(Data, Length);
  }
}

VOID CControl::SetFontProperty(UINT16 Length, const VOID *Data) {
  // The old font is freed before the copy is made, so Data must not point into it. If the copy
  // fails, Font stays null.
  FreeAndClear(&Font);
  Font = CopyGuidBytes(Data, Length);
}

// Called after either half of a package and id pair arrives. The package starts as the default
// one, so an id that comes first shows an image from there until its GUID follows; a GUID that
// comes first shows nothing while the id is 0.
VOID CControl::ShowSlotImage(UINT32 Slot) {
  if (Widget != nullptr && Images[Slot].Package != nullptr && Images[Slot].Id != 0)
    Widget->SetImageFromPackage(reinterpret_cast<const EFI_GUID *>(Images[Slot].Package), Images[Slot].Id);
}

VOID CControl::ApplyProperties(LayoutPropertyNode *List) {
  // Font and image names start afresh with each list, while colours, package images and layout
  // parameters that the new list does not mention keep their earlier values.
  FreePropertyTexts();
  // Keeps the pointer and not a copy, so the nodes must live as long as Properties is in use.
  Properties = List;
  CWidget *w = Widget;
  if (w == nullptr) return;
  for (LayoutPropertyNode *node = List; node != nullptr; node = node->Next) {
    UINT32 id = node->Id;
    // Signed, so that a four-byte FFFFFFF6 becomes -10 for positions; colours are cast back
    // without losing bits.
    INT32 value = (INT32)PropertyNumber(node);
    INT32 slot = NameSlot(id);
    if (slot >= 0) {
      FreeAndClear(&ImageNames[slot]);
      ImageNames[slot] = CopyGuidBytes(node->Value, node->Length);
      if (ImageNames[slot] != nullptr) w->SetImageFromPackage(reinterpret_cast<const EFI_GUID *>(ImageNames[slot]), 0);
      continue;
    }
    if ((slot = GuidSlot(id)) >= 0) {
      OverwriteGuidBytes(Images[slot].Package, node->Value, node->Length);
      // Higher slots are merely stored, so setting them does not replace the picture the widget
      // shows now.
      if (slot < CONTROL_NAMED_SLOTS) ShowSlotImage((UINT32)slot);
      continue;
    }
    if ((slot = IdSlot(id)) >= 0) {
      Images[slot].Id = (UINT16)value;
      if (slot < CONTROL_NAMED_SLOTS) ShowSlotImage((UINT32)slot);
      continue;
    }
    if (id >= PROP_LAYOUT_PARAM_1 && id <= PROP_LAYOUT_PARAM_8) {
      LayoutParameters[id - PROP_LAYOUT_PARAM_1] = value;
      continue;
    }
    // The slot is the distance from the first id, so the frame colour ids must follow the order of
    // the STATE_ slots by which UpdateStateColours reads the table. The fill colours below work
    // the same way.
    if (id >= PROP_FRAME_COLOR && id <= PROP_HOVER_FOCUSED_FRAME_COLOR) {
      FrameColours[id - PROP_FRAME_COLOR] = (UINT32)value;
      continue;
    }
    if (id >= PROP_FILL_COLOR && id <= PROP_HOVER_FOCUSED_FILL_COLOR) {
      FillColours[id - PROP_FILL_COLOR] = (UINT32)value;
      continue;
    }
    switch (id) {
      case PROP_X: w->SetX(value); break;
      case PROP_Y: w->SetY(value); break;
      case PROP_WIDTH: w->SetWidth(value); break;
      case PROP_HEIGHT: w->SetHeight(value); break;
      // Stored for later state changes and also shown at once; the text colours of the other
      // states are just stored.
      case PROP_FOREGROUND_COLOR:
        TextColours[STATE_NORMAL] = (UINT32)value;
        w->SetForegroundColor((UINT32)value);
        break;
      case PROP_BACKGROUND_COLOR:
        BackgroundColours[STATE_NORMAL] = (UINT32)value;
        w->SetBackgroundColor((UINT32)value);
        break;
      case PROP_FONT: SetFontProperty(node->Length, node->Value); break;
      case PROP_FONT_SIZE: FontSize = value; break;
      case PROP_FOCUSED_TEXT_COLOR: TextColours[STATE_FOCUSED] = (UINT32)value; break;
      case PROP_DISABLED_TEXT_COLOR: TextColours[STATE_DISABLED] = (UINT32)value; break;
      case PROP_HOVER_TEXT_COLOR: TextColours[STATE_HOVER] = (UINT32)value; break;
      case PROP_HOVER_FOCUSED_TEXT_COLOR: TextColours[STATE_HOVER_FOCUSED] = (UINT32)value; break;
      // The widget's margin, the content's margin and the content's position move together;
      // subclasses subtract the margin again when they place something against the whole control.
      case PROP_CONTENT_INSET_X:
        w->SetMarginX(value);
        if (Content != nullptr) {
          Content->SetMarginX(value);
          Content->SetX(value);
        }
        break;
      case PROP_CONTENT_INSET_Y:
        w->SetMarginY(value);
        if (Content != nullptr) {
          Content->SetMarginY(value);
          Content->SetY(value);
        }
        break;
      case PROP_ALPHA: w->SetAlpha((UINT32)value & 0xFF); break;
      case PROP_FIT_HEIGHT: w->SetFitHeight(PropertyFlag(node)); break;
      case PROP_FIT_WIDTH: w->SetFitWidth(PropertyFlag(node)); break;
      case PROP_FIT_BOTH: w->SetFitToChildren(PropertyFlag(node)); break;
      case PROP_INTERACTIVE: w->SetInteractive(PropertyFlag(node)); break;
      case PROP_FOCUSED_BACKGROUND_COLOR: BackgroundColours[STATE_FOCUSED] = (UINT32)value; break;
      case PROP_HOVER_BACKGROUND_COLOR: BackgroundColours[STATE_HOVER] = (UINT32)value; break;
      case PROP_HOVER_FOCUSED_BACKGROUND_COLOR: BackgroundColours[STATE_HOVER_FOCUSED] = (UINT32)value; break;
      case PROP_DISABLED_BACKGROUND_COLOR: BackgroundColours[STATE_DISABLED] = (UINT32)value; break;
      case PROP_FOCUS_HIGHLIGHT: w->SetHighlightTracking(PropertyFlag(node)); break;
      case PROP_FILL: w->SetFill(PropertyFlag(node)); break;
      case PROP_FRAME: w->SetFrame(PropertyFlag(node)); break;
      case PROP_SHADOW: w->SetShadow(PropertyFlag(node)); break;
      case PROP_KEY_REDIRECT: w->SetKeyRedirect(PropertyFlag(node)); break;
      case PROP_EXTRA_VALUE: Property1024 = (UINT32)value; break;
      default: break;  // the class's own, or none
    }
  }
}

VOID CControl::SetBoundData(VOID *Data, UINT32 Length) {
  // Takes over the new buffer and frees the old one, unless both are the same pointer: binding a
  // buffer again must not free it.
  if (ValueData != Data) HeapFree(ValueData);
  ValueData = Data;
}

VOID CControl::SetBoundValue(VOID *Buffer) {
  if (BoundValue != nullptr && BoundValue != Buffer) FreeBoundData(BoundValue, (UINT32)SubStyle);
  BoundValue = Buffer;
}

VOID CControl::SetControlState(INT32 NewState) {
  State = NewState;
  if (Widget == nullptr) return;
  // A disabled control stays visible but cannot take the focus; that is reserved for
  // CONTROL_NORMAL.
  Widget->SetVisible(NewState != CONTROL_HIDDEN);
  Widget->SetFocusable(NewState == CONTROL_NORMAL);
}

VOID CControl::SetControlInteractive(BOOLEAN On) {
  if (Widget != nullptr) Widget->SetInteractive(On ? 1 : 0);
}

// A control that is not interactive is left out of the lists altogether, while an interactive one
// in another state than normal is still added, with FALSE passed along.
VOID CControl::RegisterFocusable() {
  if (Widget != nullptr && Widget->IsInteractive())
    GetInputManager()->AddFocusableToLists(Widget, State == CONTROL_NORMAL);
}

UINT16 CControl::GetKeyChar() { return GetInputManager()->KeyData.UnicodeChar; }
UINT16 CControl::GetKeyScanCode() { return GetInputManager()->KeyData.ScanCode; }

VOID *CControl::GetKeyData(BOOLEAN Extended) {
  CInputManager *input = GetInputManager();
  // The extended form yields nullptr when there is no extended text input. Otherwise the result
  // points into the input manager's own record and is not the caller's to free.
  if (Extended && input->TextInputEx == nullptr) return nullptr;
  return &input->KeyData;
}

VOID CControl::NavigateFocusLists(UINT8 Code, CWidget **Out) {
  CInputManager *input = GetInputManager();
  for (CKeyListener *listener : input->KeyListeners)
    if (listener != nullptr) listener->Navigate(Code, Out);
}

VOID CControl::MoveFocusRun(CWidget **Widgets, UINT32 Count) {
  for (CKeyListener *listener : GetInputManager()->KeyListeners)
    if (listener != nullptr) listener->ReorderEntries(Widgets, Count);
}

VOID CControl::InsertFocusRun(CWidget *After, CWidget **Widgets, UINT32 Count) {
  // From a run of 25 widgets the first 20 are inserted and the last five dropped.
  if (Count > 20) Count = 20;
  for (CKeyListener *listener : GetInputManager()->KeyListeners)
    if (listener != nullptr) listener->InsertEntries(After, Widgets, Count);
}

VOID CControl::RemoveFocusRun(CWidget *After, CWidget **Widgets, UINT32 Count) {
  for (CKeyListener *listener : GetInputManager()->KeyListeners)
    if (listener != nullptr) listener->RemoveEntries(After, Widgets, Count);
}

// A slot that holds 0 keeps the colour now shown: a hovered control without a hover frame colour
// keeps the frame of its previous state. Text colours are left to subclasses.
VOID CControl::UpdateStateColours() {
  const UINT32 slot = StateSlotOf(this);
  if (FrameColours[slot] != 0 && FrameColours[slot] != FrameColour) {
    FrameColour = FrameColours[slot];
    if (Widget != nullptr) Widget->MarkForRender();
  }
  if (FillColours[slot] != 0 && FillColours[slot] != FillColour) {
    FillColour = FillColours[slot];
    if (Widget != nullptr) Widget->MarkForRender();
  }
}

VOID CControl::SendToAncestorControl(UINT32 Code) {
  // Looked up anew for each event, because the widget may have been moved to another parent. The
  // search starts at the parent, so the control does not find itself; with no owned widget above,
  // the event is dropped.
  AncestorControl = nullptr;
  for (CWidget *a = Widget != nullptr ? Widget->GetParent() : nullptr; a != nullptr; a = a->GetParent()) {
    if (a->GetOwner() != nullptr) {
      AncestorControl = a;
      break;
    }
  }
  if (AncestorControl != nullptr) AncestorControl->SendCommand(Code);
}

VOID CControl::OnPointerEnterControl() {
  // A repeated enter without a leave in between is ignored, so the ancestor hears of it once.
  if (Hover == 1) return;
  Hover = 1;
  SendToAncestorControl(EVT_CHILD_POINTER_ENTER);
  CScreen *screen = FindScreen();
  if (HasItem() && Widget != nullptr && Widget->IsInteractive() && screen != nullptr && screen->Cursor != nullptr)
    screen->Cursor->SetImageFromPackage(&FRONT_END_IMAGE_PACKAGE, CURSOR_IMAGE_HAND);
}

VOID CControl::OnPointerLeaveControl() {
  Hover = 0;
  SendToAncestorControl(EVT_CHILD_POINTER_LEAVE);
  CScreen *screen = FindScreen();
  if (HasItem() && Widget != nullptr && Widget->IsInteractive() && screen != nullptr && screen->Cursor != nullptr)
    screen->Cursor->SetImageFromPackage(&FRONT_END_IMAGE_PACKAGE, CURSOR_IMAGE_ARROW);
}

VOID CControl::OnFocusGainedControl() {
  // Flag and global are set before the ancestor is told, so its handler already sees the new
  // state.
  Focused = 1;
  LastFocusedWidget = Widget;
  SendToAncestorControl(EVT_CHILD_FOCUSED);
}

VOID CControl::OnFocusLostControl() {
  Focused = 0;
  SendToAncestorControl(EVT_CHILD_UNFOCUSED);
}

// Posts the matching command to the parent control and reports the key as handled, even when there
// is no widget to post from. Keys outside the table, such as Enter, give FALSE and are left to the
// caller.
BOOLEAN CControl::MapNavigationKey(UINT32 Action) {
  UINT32 command;
  switch (Action) {
    case KEY_ACTION_LEFT: command = CMD_LEFT; break;
    case KEY_ACTION_RIGHT: command = CMD_RIGHT; break;
    case KEY_ACTION_UP: command = CMD_UP; break;
    case KEY_ACTION_DOWN: command = CMD_DOWN; break;
    case KEY_ACTION_PAGE_UP: command = CMD_PAGE_UP; break;
    case KEY_ACTION_PAGE_DOWN: command = CMD_PAGE_DOWN; break;
    case KEY_ACTION_TAB: command = CMD_TAB; break;
    case KEY_ACTION_HOME: command = CMD_HOME; break;
    case KEY_ACTION_END: command = CMD_END; break;
    default: return FALSE;
  }
  if (Widget != nullptr) Widget->PostCommandToParentControl(command);
  return TRUE;
}

VOID CControl::ForwardChildEvent(UINT32 Code) {
  // Just these three child events travel further up; others end at this control.
  if (Code != CMD_ENSURE_VISIBLE && Code != EVT_CHILD_FOCUSED && Code != EVT_CHILD_UNFOCUSED) return;
  if (Widget != nullptr) Widget->PostCommandToParentControl(Code);
}

VOID CControl::OnHighlightChanged() {
  if (Widget != nullptr) Highlighted = Widget->IsHighlighted();
}

BOOLEAN CControl::CallItem(UINT32 Event, VOID *Argument) {
  if (Callback_ == nullptr) return FALSE;
  // The callback gets the address of a local copy, so writing through it does not reach the
  // caller. TRUE means that a callback was called, not that it did anything.
  UINT32 event = Event;
  Callback_(ActionCookie, &event, Argument);
  return TRUE;
}

VOID CControl::ScrollToChildAnimated(CWidget *Target, CWidget *Child, CWidget *Viewport, INT32 MarginPixels, INT32 Axis,
                                     INT32 Mode) {
  if (Target == nullptr || Child == nullptr || Viewport == nullptr) return;
  MoveTarget = Target;
  BOOLEAN vertical = Axis == 0;
  MoveStartX = Target->GetX();
  MoveStartY = Target->GetY();
  // The end starts equal to the start on both axes, so the axis that is not scrolled stays put
  // during the animation.
  MoveEndX = MoveStartX;
  MoveEndY = MoveStartY;
  INT32 current = vertical ? MoveStartY : MoveStartX;
  INT32 childStart = vertical ? Child->GetScreenY() : Child->GetScreenX();
  INT32 childLength = vertical ? Child->GetHeight() : Child->GetWidth();
  INT32 viewStart = vertical ? Viewport->GetScreenY() : Viewport->GetScreenX();
  INT32 viewLength = vertical ? Viewport->GetHeight() : Viewport->GetWidth();
  INT32 end = current;
  // Mode 1 puts the child's start MarginPixels after the viewport's start, mode 2 its end
  // MarginPixels before the viewport's end. With the target at 0, a child at 500 that is 40 long,
  // a viewport at 100 that is 300 long and margin 10, mode 1 gives -390 (child at 110) and mode 2
  // gives -150 (child ends at 390). Other modes leave the end at the current position. The child
  // must move along with Target.
  if (Mode == 1)
    end = current + MarginPixels - childStart + viewStart;
  else if (Mode == 2)
    end = current - MarginPixels - childStart - childLength + viewLength + viewStart;
  if (vertical)
    MoveEndY = end;
  else
    MoveEndX = end;
  StartAnimation(MoveAnimation);
}

VOID CControl::ScrollToChild(CWidget *Target, CWidget *Child, CWidget *Viewport, INT32 MarginPixels, INT32 Axis,
                             INT32 Mode) {
  if (Target == nullptr || Child == nullptr || Viewport == nullptr) return;
  // Same arithmetic as the animated form, but for y alone and applied at once; another mode
  // returns before any move field is changed.
  if (Mode != 1 && Mode != 2) return;
  MoveTarget = Target;
  INT32 current = Target->GetY();
  MoveStartY = current;
  INT32 end;
  if (Mode == 1)
    end = current + MarginPixels - Child->GetScreenY() + Viewport->GetScreenY();
  else
    end = current - MarginPixels - Child->GetScreenY() - Child->GetHeight() + Viewport->GetHeight() +
          Viewport->GetScreenY();
  MoveEndY = end;
  Target->SetY(end);
}

// Progress runs from 0 at the start to 1 at the end: from 0 to -150, 0.5 gives -75. Fractions are
// cut off towards zero.
VOID CControl::StepMoveAnimation(double Progress) {
  if (MoveTarget == nullptr) return;
  MoveTarget->SetX((INT32)((MoveEndX - MoveStartX) * Progress + MoveStartX));
  MoveTarget->SetY((INT32)((MoveEndY - MoveStartY) * Progress + MoveStartY));
}

namespace {

// The first focusable widget inside C (C itself, or within its children).
CWidget *FocusableInside(CWidget *C, BOOLEAN Backwards) {
  // The widget itself is preferred to its children in both directions. Going backwards the search
  // begins at the last child, so stepping back into a group lands at its end.
  if (C->GetOwner() != nullptr && C->IsInteractive() && C->IsFocusable()) return C;
  if (Backwards) return C->GetLastChild() != nullptr ? C->FindPrevFocusable(C->GetLastChild()) : nullptr;
  return C->GetFirstChild() != nullptr ? C->FindNextFocusable(C->GetFirstChild()) : nullptr;
}

BOOLEAN FocusFirstInside(CWidget *C, BOOLEAN Backwards) {
  // A hidden widget is passed over together with its children.
  CWidget *target = C->IsVisible() ? FocusableInside(C, Backwards) : nullptr;
  if (target == nullptr) return FALSE;
  GetInputManager()->SetFocusInLists(target);
  return TRUE;
}

}  // namespace

BOOLEAN MoveFocusAmongChildren(CWidget *Parent, CWidget *Focus, BOOLEAN Backwards, BOOLEAN Wrap) {
  if (Parent == nullptr) return FALSE;
  // A focus widget that is not a direct child counts as none. The first loop then has nothing to
  // walk and the second one scans all children, even without Wrap.
  if (Focus != nullptr && Focus->GetParent() != Parent) Focus = nullptr;
  CWidget *start = Focus == nullptr ? nullptr : Backwards ? Focus->GetPrevSibling() : Focus->GetNextSibling();
  for (CWidget *c = start; c != nullptr; c = Backwards ? c->GetPrevSibling() : c->GetNextSibling())
    if (FocusFirstInside(c, Backwards)) return TRUE;
  // With children A, B, C and the focus on B, moving forwards tries C; without Wrap it ends there,
  // with Wrap it goes on to A and stops before B, so B is not tried again.
  if (!Wrap && Focus != nullptr) return FALSE;
  // From the other end up to the focus child: one round, then not found.
  for (CWidget *c = Backwards ? Parent->GetLastChild() : Parent->GetFirstChild(); c != nullptr && c != Focus;
       c = Backwards ? c->GetPrevSibling() : c->GetNextSibling())
    if (FocusFirstInside(c, Backwards)) return TRUE;
  return FALSE;
}

// The order decides: disabled wins over hover and focus, and the combined slot has to be tested
// before either of the two alone.
UINT32 StateSlotOf(const CControl *Control) {
  if (Control->State == CONTROL_DISABLED) return STATE_DISABLED;
  if (Control->Hover == 1 && Control->Focused) return STATE_HOVER_FOCUSED;
  if (Control->Hover == 1) return STATE_HOVER;
  if (Control->Focused) return STATE_FOCUSED;
  return STATE_NORMAL;
}
