#include "gui/framework/widget.h"

#include "gfx/gfx_canvas.h"
#include "gfx/gfx_effects.h"
#include "gui/framework/image_cache.h"

namespace {

CDesktopElement *gDesktop = nullptr;

}  // namespace

// ---- CElement --------------------------------------------------------------

CElement::CElement() = default;

VOID CElement::Release() {
  if (--RefCount == 0) delete this;
}

VOID CElement::AttachWidget(CWidget *W) {
  if (W != nullptr || Widget == nullptr) {
    Widget = W;
    return;
  }
  // The widget is going: its reference goes with it.
  Widget = nullptr;
  Release();
}

#define PASS_TO_PARENT(Op)                                                    \
  VOID CElement::Op(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {         \
    if (Widget != nullptr && Widget->GetParent() != nullptr)                  \
      Widget->GetParent()->Op(X, Y, Buttons, Hit);                            \
  }
PASS_TO_PARENT(OnPointerPress)
PASS_TO_PARENT(OnPointerRelease)
PASS_TO_PARENT(OnClickElsewhere)
PASS_TO_PARENT(OnClick)
PASS_TO_PARENT(OnThirdButton)
PASS_TO_PARENT(OnPointerEnter)
PASS_TO_PARENT(OnPointerLeave)
#undef PASS_TO_PARENT

// ---- CWidget: life ----------------------------------------------------------

CWidget::CWidget(CWidget *ParentWidget) {
  if (ParentWidget != nullptr) {
    ParentWidget->AddChild(this);
    Release();  // the parent holds the only reference now
    Background = 0;
    Foreground = ParentWidget->Foreground;
  }
}

VOID CWidget::Release() {
  if (--RefCount == 0) delete this;
}

// ---- tree --------------------------------------------------------------------

UINT32 CWidget::GetEffectiveAlpha() {
  UINT32 value = Alpha;
  for (CWidget *a = Parent; a != nullptr; a = a->Parent) value = value * a->Alpha / 255;
  return value;
}

VOID CWidget::SetParent(CWidget *NewParent) {
  Parent = NewParent;
  CWidget *ref;
  if (NewParent == nullptr || NewParent->ChildOrigin == nullptr || PositionRef != nullptr || Pinned)
    ref = NewParent;
  else
    ref = NewParent->ChildOrigin;
  SetPositionReference(ref);
}

VOID CWidget::SetOwner(CElement *Element) {
  Owner = Element;
  if (Element != nullptr) Element->AttachWidget(this);
}

CWidget *CWidget::AddChild(CWidget *Child) {
  if (Child == nullptr) return nullptr;
  // A child that still has a parent leaves that parent's list first, or both
  // lists would share its links; the reference moves with it.
  BOOLEAN moved = FALSE;
  if (Child->Parent != nullptr) {
    Child->AddRef();
    Child->Parent->DetachChild(Child, FALSE);  // it stays in the tree: its focus entries stay
    moved = TRUE;
  }
  Child->Prev = LastChild;
  Child->Next = nullptr;
  if (LastChild != nullptr)
    LastChild->Next = Child;
  else
    FirstChild = Child;
  LastChild = Child;
  Child->SetParent(this);
  if (!moved) Child->AddRef();
  return Child;
}

VOID CWidget::NotifyChildAdded(CWidget *Child) {
  if (Layout != nullptr) Layout->OnChildAdded(this, Child);
}

VOID CWidget::Unlink(CWidget *Child) {
  if (Child->Prev != nullptr)
    Child->Prev->Next = Child->Next;
  else if (FirstChild == Child)
    FirstChild = Child->Next;
  if (Child->Next != nullptr)
    Child->Next->Prev = Child->Prev;
  else if (LastChild == Child)
    LastChild = Child->Prev;
  Child->Next = Child->Prev = nullptr;
  Child->Parent = nullptr;
  if (FocusChild == Child) FocusChild = nullptr;
  if (HighlightWidget == Child) HighlightWidget = nullptr;
}

VOID CWidget::RemoveChild(CWidget *Child) { DetachChild(Child, TRUE); }

VOID CWidget::BringChildToFront(CWidget *Child) {
  if (Child == nullptr || Child->Parent != this || LastChild == Child) return;
  CWidget *savedFocus = FocusChild, *savedHighlight = HighlightWidget;
  Unlink(Child);
  Child->Parent = this;
  FocusChild = savedFocus;
  HighlightWidget = savedHighlight;
  Child->Prev = LastChild;
  if (LastChild != nullptr) LastChild->Next = Child;
  else FirstChild = Child;
  LastChild = Child;
}

VOID CWidget::BringToFront() {
  if (Parent != nullptr) Parent->BringChildToFront(this);
  NotifyObservers(WIDGET_EVENT_FRONT);
}

VOID CWidget::SendChildToBack(CWidget *Child) {
  if (Child == nullptr || Child->Parent != this || FirstChild == Child) return;
  CWidget *savedFocus = FocusChild, *savedHighlight = HighlightWidget;
  Unlink(Child);
  Child->Parent = this;
  FocusChild = savedFocus;
  HighlightWidget = savedHighlight;
  Child->Next = FirstChild;
  if (FirstChild != nullptr) FirstChild->Prev = Child;
  else LastChild = Child;
  FirstChild = Child;
}

VOID CWidget::SendToBack() {
  if (Parent != nullptr) Parent->SendChildToBack(this);
}

CWidget *CWidget::FindById(UINT32 WantedId) {
  if (Id == WantedId) return this;
  for (CWidget *c = FirstChild; c != nullptr; c = c->Next) {
    CWidget *found = c->FindById(WantedId);
    if (found != nullptr) return found;
  }
  return nullptr;
}

VOID CWidget::BroadcastCommand(UINT32 Code) {
  SendCommand(Code);
  for (CWidget *c = FirstChild; c != nullptr;) {
    CWidget *next = c->Next;
    c->BroadcastCommand(Code);
    c = next;
  }
}

VOID CWidget::PostCommandToParentControl(UINT32 Code) {
  for (CWidget *a = Parent; a != nullptr; a = a->Parent) {
    if (a->Owner != nullptr) {
      a->SendCommand(Code);
      return;
    }
  }
}

// ---- invalidation ------------------------------------------------------------

VOID CWidget::InvalidateBounds() { AddDirtyRectHere(); }

VOID CWidget::MarkDirty() {
  NotifyObservers(WIDGET_EVENT_CONTENT);
  Dirty = 1;
}

VOID CWidget::InvalidateCachesUpward() {
  for (CWidget *w = this; w != nullptr; w = w->Parent)
    if (w->CacheAsBitmap) w->InvalidateCachedBitmap();
}

// ---- observers ---------------------------------------------------------------

VOID CWidget::AddObserver(CWidgetObserver *Object, UINT64 Mask) {
  if (Object == nullptr) return;
  INT32 slot = -1;
  for (INT32 i = 0; i < ObserverCapacity && slot < 0; ++i)
    if (Observers[i].Object == nullptr) slot = i;
  if (slot < 0) {
    INT32 capacity = ObserverCapacity + WIDGET_OBSERVER_GROWTH;
    WIDGET_OBSERVER *grown =
        static_cast<WIDGET_OBSERVER *>(HeapAllocArray((UINTN)capacity, sizeof(WIDGET_OBSERVER)));
    if (grown == nullptr) return;  // no observer without memory
    for (INT32 i = 0; i < ObserverCapacity; ++i) grown[i] = Observers[i];
    HeapFree(Observers);
    slot = ObserverCapacity;
    Observers = grown;
    ObserverCapacity = capacity;
  }
  Observers[slot] = {Object, Mask};
  ++ObserversInUse;
  Object->AddRef();
}

VOID CWidget::RemoveObserver(CWidgetObserver *Object) {
  for (INT32 i = 0; i < ObserverCapacity; ++i) {
    if (Observers[i].Object == Object && Object != nullptr) {
      Observers[i] = {nullptr, 0};
      --ObserversInUse;
      Object->Release();
      return;
    }
  }
}

VOID CWidget::NotifyObservers(UINT64 Event) {
  INT32 seen = 0;
  for (INT32 i = 0; i < ObserverCapacity && seen < ObserversInUse; ++i) {
    if (Observers[i].Object == nullptr) continue;
    ++seen;
    if ((Observers[i].Mask & Event) != 0) Observers[i].Object->Notify();
  }
}

// ---- geometry ----------------------------------------------------------------

GfxRect CWidget::GetBounds() {
  return {(float)AbsX, (float)AbsY, (float)AbsX + (float)Width, (float)AbsY + (float)Height};
}

BOOLEAN CWidget::ContainsPoint(INT32 Px, INT32 Py) {
  return AbsX <= Px && Px < AbsX + Width && AbsY <= Py && Py < AbsY + Height;
}

VOID CWidget::SetX(INT32 V) {
  INT32 old = X;
  AddDirtyRectHere();
  X = V;
  AbsX = (PositionRef != nullptr ? PositionRef->GetScreenX() : 0) + X;
  AddDirtyRectHere();
  UpdateDescendantPositions();
  if (Parent != nullptr) Parent->InvalidateCachesUpward();
  NotifyObservers(WIDGET_EVENT_X);
  if (Owner != nullptr) Owner->OnXChanged();
  if (V != old && Parent != nullptr) Parent->Refit(!OutOfLayout);
}

VOID CWidget::SetY(INT32 V) {
  INT32 old = Y;
  AddDirtyRectHere();
  Y = V;
  AbsY = (PositionRef != nullptr ? PositionRef->GetScreenY() : 0) + Y;
  AddDirtyRectHere();
  UpdateDescendantPositions();
  if (Parent != nullptr) Parent->InvalidateCachesUpward();
  NotifyObservers(WIDGET_EVENT_Y);
  if (Owner != nullptr) Owner->OnYChanged();
  if (V != old && Parent != nullptr) Parent->Refit(!OutOfLayout);
}

VOID CWidget::ApplyAlignment() {
  if (Parent != nullptr) {
    INT32 pw = Parent->Width, ph = Parent->Height;
    INT32 nx = X, ny = Y;
    if (AlignX == ALIGN_MARGIN) nx = MarginX;
    else if (AlignX == ALIGN_CENTRE) nx = (pw - Width) / 2;
    else if (AlignX == ALIGN_FAR) nx = pw - MarginX - Width;
    if (AlignY == ALIGN_MARGIN) ny = MarginY;
    else if (AlignY == ALIGN_CENTRE) ny = (ph - Height) / 2;
    else if (AlignY == ALIGN_FAR) ny = ph - MarginY - Height;
    if (nx != X) SetX(nx);
    if (ny != Y) SetY(ny);
  } else {
    // Without a parent only the margin alignments apply.
    if (AlignX == ALIGN_MARGIN && X != MarginX) SetX(MarginX);
    if (AlignY == ALIGN_MARGIN && Y != MarginY) SetY(MarginY);
  }
  for (CWidget *c = FirstChild; c != nullptr; c = c->Next) c->ApplyAlignment();
}

VOID CWidget::FitToChildren() {
  if (!FitChildren && !FitWidth && !FitHeight) return;
  INT32 right = 0, bottom = 0;
  for (CWidget *c = FirstChild; c != nullptr; c = c->Next) {
    if (!c->Visible) continue;
    if (c->X + c->Width > right) right = c->X + c->Width;
    if (c->Y + c->Height > bottom) bottom = c->Y + c->Height;
  }
  if (right != Width && (FitChildren || FitWidth)) SetWidth(FitSpacingLeft + FitSpacingRight + right);
  if (bottom != Height && (FitChildren || FitHeight)) SetHeight(bottom);
}

VOID CWidget::Refit(BOOLEAN DoRelayout) {
  FitToChildren();
  if (DoRelayout) Relayout();
}

VOID CWidget::Relayout() {
  if (Layout != nullptr) Layout->Arrange(this);
  NotifyObservers(WIDGET_EVENT_LAYOUT);
}

CLayout *CWidget::SetLayout(CLayout *NewLayout) {
  if (NewLayout != nullptr) {
    NewLayout->AddRef();
    if (Layout != nullptr) Layout->Release();
    Layout = NewLayout;
    NewLayout->Arrange(this);
  }
  return Layout;
}

VOID CWidget::KeepInside() {
  CWidget *a = GetClipAncestor();
  if (a == nullptr) return;
  GfxRect own = GetBounds(), outer = a->GetBounds();
  BOOLEAN inside = !own.IsEmpty() && !outer.IsEmpty() && own.Left >= outer.Left && own.Top >= outer.Top &&
                   own.Right <= outer.Right && own.Bottom <= outer.Bottom;
  if (inside) return;
  INT32 dx = 0, dy = 0;
  if (own.Left < outer.Left) dx = (INT32)(outer.Left - own.Left);
  else if (own.Right > outer.Right) dx = (INT32)(outer.Right - own.Right);
  if (own.Top < outer.Top) dy = (INT32)(outer.Top - own.Top);
  else if (own.Bottom > outer.Bottom) dy = (INT32)(outer.Bottom - own.Bottom);
  SetX(X + dx);
  SetY(Y + dy);
}

// ---- hit testing and focus -----------------------------------------------------

CWidget *CWidget::HitTest(INT32 Px, INT32 Py, BOOLEAN ForPointer) {
  if (!Visible) return nullptr;
  if (!ClipChildren || ContainsPoint(Px, Py)) {
    for (CWidget *c = LastChild; c != nullptr; c = c->Prev) {
      CWidget *hit = c->HitTest(Px, Py, ForPointer);
      if (hit == nullptr) continue;
      if (!ForPointer || hit->AcceptsPointer) return hit;
    }
  }
  return ContainsPoint(Px, Py) ? this : nullptr;
}

CWidget *CWidget::FindNextFocusable(CWidget *Start) {
  for (CWidget *w = Start; w != nullptr; w = w->Next) {
    if (!w->Visible) continue;
    if (w->Owner != nullptr && w->Interactive && w->Focusable) return w;
    CWidget *found = w->FocusChild != nullptr ? FindNextFocusable(w->FocusChild) : nullptr;
    if (found == nullptr && w->FirstChild != nullptr) found = FindNextFocusable(w->FirstChild);
    if (found != nullptr) return found;
  }
  return nullptr;
}

CWidget *CWidget::FindPrevFocusable(CWidget *Start) {
  for (CWidget *w = Start; w != nullptr; w = w->Prev) {
    if (!w->Visible) continue;
    if (w->Owner != nullptr && w->Interactive && w->Focusable) return w;
    CWidget *found = w->FocusChild != nullptr ? FindPrevFocusable(w->FocusChild) : nullptr;
    if (found == nullptr && w->LastChild != nullptr) found = FindPrevFocusable(w->LastChild);
    if (found != nullptr) return found;
  }
  return nullptr;
}

VOID CWidget::UpdateFocusHighlight() {
  if (!HighlightTracking) return;
  if (HighlightWidget != nullptr) {
    CWidget *old = HighlightWidget;
    old->Highlighted = 0;
    HighlightWidget = nullptr;
    if (old->Owner != nullptr) old->Owner->OnHighlightChanged();
  }
  CWidget *deepest = FocusChild;
  if (deepest == nullptr) return;
  while (deepest->FocusChild != nullptr) deepest = deepest->FocusChild;
  HighlightWidget = deepest;
  deepest->Highlighted = 1;
  if (deepest->Owner != nullptr) deepest->Owner->OnHighlightChanged();
}

// ---- pointer events: owner, else the parent --------------------------------------

#define OWNER_ELSE_PARENT(Op)                                               \
  VOID CWidget::Op(INT32 Px, INT32 Py, UINT32 Buttons, CWidget *Hit) {      \
    if (Owner != nullptr)                                                   \
      Owner->Op(Px, Py, Buttons, Hit);                                      \
    else if (Parent != nullptr)                                             \
      Parent->Op(Px, Py, Buttons, Hit);                                     \
  }
OWNER_ELSE_PARENT(OnPointerPress)
OWNER_ELSE_PARENT(OnPointerRelease)
OWNER_ELSE_PARENT(OnClickElsewhere)
OWNER_ELSE_PARENT(OnPointerEnter)
OWNER_ELSE_PARENT(OnPointerLeave)
#undef OWNER_ELSE_PARENT

// ---- images ----------------------------------------------------------------------

VOID CWidget::SetColorMatrix(const float *Matrix) {
  if (Matrix == nullptr) return;
  for (INT32 i = 0; i < 20; ++i) ColorMatrix[i] = Matrix[i];
}

// The widget holds its own reference of the image it shows: the cache may
// replace its entry while the widget still shows the old bitmap.
VOID CWidget::ShowImage(GfxBitmap *Bitmap) {
  if (Bitmap != nullptr) Bitmap->Ref();
  GfxUnref(&Image);
  Image = Bitmap;
  ImageWidth = Image != nullptr ? Image->Width() : 0;
  ImageHeight = Image != nullptr ? Image->Height() : 0;
  MarkForRender();
}

VOID CWidget::SetImageFromPackage(const EFI_GUID *Package, UINT16 ImageId) {
  CImageCache *cache = GetImageCache();
  ShowImage(cache != nullptr ? cache->GetImageById(Package, 1, ImageId) : nullptr);
}

VOID CWidget::SetImageFromPixels(const UINT32 *Pixels, UINTN Length, const EFI_GUID *Key) {
  CImageCache *cache = GetImageCache();
  ShowImage(cache != nullptr ? cache->GetImageFromPixels(Pixels, Length, Width, Height, Key) : nullptr);
}

VOID CWidget::SetImageFromUrl(const CHAR16 *Url) {
  // The cache takes 8-bit names shorter than IMAGE_NAME_MAX + 1; a longer
  // one is passed on at that length + 1 so that the cache refuses it.
  CHAR8 name[IMAGE_NAME_MAX + 2];
  UINTN n = 0;
  if (Url != nullptr)
    for (; n < IMAGE_NAME_MAX + 1 && Url[n] != 0; ++n) name[n] = Url[n] < 0x80 ? (CHAR8)Url[n] : '?';
  name[n] = 0;
  CImageCache *cache = GetImageCache();
  ShowImage(cache != nullptr && Url != nullptr ? cache->GetImageByUrl(name) : nullptr);
}

// ---- the desktop -------------------------------------------------------------------

CDesktopElement::CDesktopElement() { Release(); }

CDesktopElement::~CDesktopElement() {
  if (Widget != nullptr) {
    CWidget *w = Widget;
    Widget = nullptr;
    w->SetOwner(nullptr);
  }
  if (Root != nullptr) {
    CWidget *root = Root;
    Root = nullptr;
    root->Release();
  }
}

BOOLEAN CDesktopElement::Build(UINT32 ScreenWidth, UINT32 ScreenHeight) {
  ScreenWidthValue = ScreenWidth;
  ScreenHeightValue = ScreenHeight;
  if (Root == nullptr) {
    Root = new CWidget(nullptr);
    if (Root == nullptr) return FALSE;
    Root->SetWidth((INT32)ScreenWidth);
    Root->SetHeight((INT32)ScreenHeight);
  }
  if (Widget == nullptr) {
    CWidget *own = new CWidget(Root);
    if (own == nullptr) return FALSE;
    own->SetWidth((INT32)ScreenWidth);
    own->SetHeight((INT32)ScreenHeight);
    // The desktop's widget keeps the element's reference; the desktop itself
    // lives on as the singleton, so it takes one more for the widget.
    AddRef();
    own->SetOwner(this);
  }
  return TRUE;
}

CDesktopElement *GetDesktop() {
  if (gDesktop == nullptr) gDesktop = new CDesktopElement();
  return gDesktop;
}

VOID FreeDesktop() {
  if (gDesktop == nullptr) return;
  CDesktopElement *d = gDesktop;
  gDesktop = nullptr;
  delete d;
}
