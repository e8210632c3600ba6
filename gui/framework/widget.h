// Elements and widgets: every visible thing of the front end is a CElement
// (the owner: how it looks and what it does with input) with one CWidget (the
// visual node: tree links, geometry, colours, its own offscreen surface, its
// image, its layout and its observers). Coordinates are whole pixels relative
// to a widget's position reference; colours are 32-bit ARGB.
//
// Reference counts: a widget starts with 1 (its creator's); AddChild takes one
// for the parent, and the constructor given a parent gives the creator's up,
// so a child lives while it is in the tree. An element starts with 2; its
// creator drops one and the other belongs to its widget, so an element lives
// exactly as long as its widget.
#pragma once

#include "gfx/gfx_types.h"
#include "gui/framework/observer.h"

class CWidget;
class CControl;
class CView;
class CSurface;
class GfxBitmap;
class GfxCanvas;

// A cell holding a class's name; its address is the class tag.
typedef const CHAR8 *const CLASS_TAG;

class CElement : public HeapObject {
 public:
  CElement();
  CElement(const CElement &) = delete;
  CElement &operator=(const CElement &) = delete;

  virtual CWidget *GetWidget() { return Widget; }
  virtual VOID AttachWidget(CWidget *W);
  virtual VOID OnPaint(GfxCanvas *Canvas) {}
  virtual VOID OnPointerReserved() {}
  virtual VOID OnPointerPress(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit);
  virtual VOID OnPointerRelease(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit);
  virtual VOID OnClickElsewhere(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit);
  virtual VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit);
  virtual VOID Reserved8() {}
  virtual VOID Reserved9() {}
  virtual VOID OnThirdButton(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit);
  virtual VOID Reserved11() {}
  virtual VOID Reserved12() {}
  virtual VOID Reserved13() {}
  virtual VOID OnDrag(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {}
  virtual VOID OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit);
  virtual VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit);
  virtual VOID Reserved17() {}
  virtual VOID Reserved18() {}
  virtual VOID Reserved19() {}
  virtual VOID Reserved20() {}
  virtual BOOLEAN OnKey(UINT32 Action) { return FALSE; }
  virtual VOID OnFocusGained() {}
  virtual VOID OnFocusLost() {}
  virtual VOID OnXChanged() {}
  virtual VOID OnYChanged() {}
  virtual VOID OnWidthChanged() {}
  virtual VOID OnHeightChanged() {}
  virtual VOID OnTimer(UINT32 Argument) {}
  virtual UINTN ReservedQuery1() { return 0; }
  virtual VOID ReservedNotify1() {}
  virtual UINTN ReservedQuery2() { return 0; }
  virtual VOID ReservedNotify2() {}
  virtual VOID OnCommand(UINT32 Code) {}
  virtual VOID OnHighlightChanged() {}
  virtual BOOLEAN IsClassTag(CLASS_TAG *Tag) { return ClassTag != nullptr && ClassTag == Tag; }
  virtual ~CElement() = default;
  virtual VOID SetClassTag(CLASS_TAG *Tag) { ClassTag = Tag; }
  virtual CLASS_TAG *GetClassTag() { return ClassTag; }
  // The element as a control, or null when it is none.
  virtual CControl *AsControl() { return nullptr; }
  // The element as a view, or null when it is none; already answered while
  // the view's own constructor runs (a layout told of the new view widget
  // sees it then).
  virtual CView *AsView() { return nullptr; }

  VOID AddRef() { ++RefCount; }
  // Drops one reference; the last one deletes the element.
  VOID Release();

  CLASS_TAG *ClassTag = nullptr;
  CWidget *Widget = nullptr;
  INT32 RefCount = 2;
};

// The layout a widget holds: arranges its children.
class CLayout {
 public:
  virtual VOID Arrange(CWidget *Widget) = 0;
  virtual VOID OnChildAdded(CWidget *Widget, CWidget *Child) {}
  virtual VOID OnChildRemoved(CWidget *Widget, CWidget *Child) {}
  virtual VOID SetParameter1(INT32 Value) {}
  virtual VOID SetParameter2(INT32 Value) {}
  virtual VOID SetParameter3(INT32 Value) {}
  virtual VOID SetParameter4(INT32 Value) {}
  virtual VOID SetParameter5(INT32 Value) {}
  virtual VOID SetParameter6(INT32 Value) {}
  virtual VOID SetParameter7(INT32 Value) {}
  virtual VOID AddRef() = 0;
  virtual VOID Release() = 0;
  // Rebuilds Widget's child chain in the layout's own item order (layouts
  // that keep one), then arranges.
  virtual VOID RelinkChildren(CWidget *Widget) {}

 protected:
  ~CLayout() = default;
};

struct WIDGET_OBSERVER {
  CWidgetObserver *Object;
  UINT64 Mask;
};

#define WIDGET_OBSERVER_GROWTH 100

enum : INT32 {
  ALIGN_MARGIN = 0,
  ALIGN_CENTRE = 1,
  ALIGN_FAR = 2,
  ALIGN_NONE = 3,
};

class CWidget : public HeapObject {
 public:
  explicit CWidget(CWidget *ParentWidget);
  CWidget(const CWidget &) = delete;
  CWidget &operator=(const CWidget &) = delete;

  // 0 to 91: the widget's operations.
  virtual ~CWidget();
  virtual INT32 GetScreenX() { return AbsX; }
  virtual INT32 GetScreenY() { return AbsY; }
  virtual INT32 GetOffsetX(CWidget *Other) { return Other->AbsX - AbsX; }
  virtual INT32 GetOffsetY(CWidget *Other) { return Other->AbsY - AbsY; }
  virtual UINT32 GetEffectiveAlpha();
  virtual CWidget *GetParent() { return Parent; }
  virtual VOID SetParent(CWidget *NewParent);
  virtual CElement *GetOwner() { return Owner; }
  virtual VOID SetOwner(CElement *Element);
  virtual CWidget *AddChild(CWidget *Child);
  virtual VOID NotifyChildAdded(CWidget *Child);
  virtual VOID RemoveChild(CWidget *Child);
  virtual VOID BringChildToFront(CWidget *Child);
  virtual VOID BringToFront();
  virtual VOID SendChildToBack(CWidget *Child);
  virtual VOID SendToBack();
  virtual VOID InvalidateBounds();
  virtual VOID MarkForRender();
  virtual VOID RenderWidget();
  virtual VOID PaintWidget(GfxCanvas *Canvas, INT32 Count, GfxRect *Rects, const GfxRect &Clip, INT32 OriginX,
                           INT32 OriginY);
  virtual VOID MarkDirty();
  virtual VOID InvalidateCachedBitmap() { CachedBitmapValid = 0; }
  virtual BOOLEAN IsDirty() { return Dirty != 0; }
  virtual VOID AddObserver(CWidgetObserver *Object, UINT64 Mask);
  virtual VOID RemoveObserver(CWidgetObserver *Object);
  virtual VOID NotifyObservers(UINT64 Event);
  virtual VOID ReleaseSurfaces();
  virtual BOOLEAN CullIfOffscreen();
  virtual GfxRect GetBounds();
  virtual CSurface *GetSurface() { return Surface; }
  virtual UINT32 *LockSurfacePixels();
  virtual BOOLEAN ContainsPoint(INT32 X, INT32 Y);
  virtual BOOLEAN IsOnScreen();
  virtual CWidget *GetNextSibling() { return Next; }
  virtual VOID SetNextSibling(CWidget *W) { Next = W; }
  virtual CWidget *GetPrevSibling() { return Prev; }
  virtual VOID SetPrevSibling(CWidget *W) { Prev = W; }
  virtual CWidget *GetFirstChild() { return FirstChild; }
  virtual VOID SetFirstChild(CWidget *W) { FirstChild = W; }
  virtual CWidget *GetLastChild() { return LastChild; }
  virtual VOID SetLastChild(CWidget *W) { LastChild = W; }
  virtual CWidget *FindById(UINT32 WantedId);
  virtual UINTN QueryOwner1() { return Owner != nullptr ? Owner->ReservedQuery1() : 0; }
  virtual VOID NotifyOwner1() {
    if (Owner != nullptr) Owner->ReservedNotify1();
  }
  virtual UINTN QueryOwner2() { return Owner != nullptr ? Owner->ReservedQuery2() : 0; }
  virtual VOID NotifyOwner2() {
    if (Owner != nullptr) Owner->ReservedNotify2();
  }
  virtual VOID OnFocusGained() {
    if (Owner != nullptr) Owner->OnFocusGained();
  }
  virtual VOID OnFocusLost() {
    if (Owner != nullptr) Owner->OnFocusLost();
  }
  virtual VOID KeepInside();
  virtual CWidget *HitTest(INT32 X, INT32 Y, BOOLEAN ForPointer);
  virtual CWidget *GetClipAncestor();
  virtual VOID FitToChildren();
  virtual VOID Refit(BOOLEAN Relayout);
  virtual VOID Relayout();
  virtual CLayout *GetLayout() { return Layout; }
  virtual CLayout *SetLayout(CLayout *NewLayout);
  virtual VOID BroadcastCommand(UINT32 Code);
  virtual VOID SendCommand(UINT32 Code) {
    if (Owner != nullptr) Owner->OnCommand(Code);
  }
  virtual VOID Reserved59() {}
  virtual VOID PostCommandToParentControl(UINT32 Code);
  virtual CWidget *FindNextFocusable(CWidget *Start);
  virtual CWidget *FindPrevFocusable(CWidget *Start);
  virtual CWidget *GetFocusChild() { return FocusChild; }
  virtual VOID SetFocusChild(CWidget *W) { FocusChild = W; }
  virtual VOID SetColorMatrix(const float *Matrix);
  virtual VOID SetImageFromPackage(const EFI_GUID *Package, UINT16 ImageId);
  virtual VOID SetImageFromPixels(const UINT32 *Pixels, UINTN Length, const EFI_GUID *Key);
  virtual GfxBitmap *GetImage() { return Image; }
  virtual BOOLEAN OnKey(UINT32 Action) { return Owner != nullptr ? Owner->OnKey(Action) : FALSE; }
  virtual VOID Reserved70() {}
  virtual VOID Reserved71() {}
  virtual VOID OnPointerReserved() {
    if (Owner != nullptr) Owner->OnPointerReserved();
  }
  virtual VOID OnPointerPress(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit);
  virtual VOID OnPointerRelease(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit);
  virtual VOID OnClick(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
    if (Owner != nullptr) Owner->OnClick(X, Y, Buttons, Hit);
  }
  virtual VOID OnClickElsewhere(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit);
  virtual VOID OnRightPress(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {}
  virtual VOID OnRightRelease(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {}
  virtual VOID OnThirdButton(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
    if (Owner != nullptr) Owner->OnThirdButton(X, Y, Buttons, Hit);
  }
  virtual VOID OnExtraButton1() {}
  virtual VOID OnExtraButton2() {}
  virtual VOID OnExtraButton3() {}
  virtual VOID OnDrag(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit) {
    if (Owner != nullptr) Owner->OnDrag(X, Y, Buttons, Hit);
  }
  virtual VOID OnPointerEnter(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit);
  virtual VOID OnPointerLeave(INT32 X, INT32 Y, UINT32 Buttons, CWidget *Hit);
  virtual VOID Reserved86() {}
  virtual VOID Reserved87() {}
  virtual VOID Reserved88() {}
  virtual VOID Reserved89() {}
  virtual VOID OnTimer(UINT32 Argument) {
    if (Owner != nullptr) Owner->OnTimer(Argument);
  }
  virtual VOID UpdateFocusHighlight();

  // 92 to 195: the property accessors (widget_properties.cpp).
  virtual UINT32 GetId() { return Id; }
  virtual VOID SetId(UINT32 V) { Id = V; }
  virtual INT32 GetX() { return X; }
  virtual VOID SetX(INT32 V);
  virtual INT32 GetY() { return Y; }
  virtual VOID SetY(INT32 V);
  virtual INT32 GetWidth() { return Width; }
  virtual VOID SetWidth(INT32 V);
  virtual INT32 GetHeight() { return Height; }
  virtual VOID SetHeight(INT32 V);
  virtual INT32 GetRotation() { return Rotation; }
  virtual VOID SetRotation(INT32 V);
  virtual INT32 GetPivotX() { return PivotX; }
  virtual VOID SetPivotX(INT32 V);
  virtual INT32 GetPivotY() { return PivotY; }
  virtual VOID SetPivotY(INT32 V);
  virtual UINT8 GetAlpha() { return Alpha; }
  virtual VOID SetAlpha(UINT32 V);
  virtual UINT32 GetBackgroundColor() { return Background; }
  virtual VOID SetBackgroundColor(UINT32 V);
  virtual UINT32 GetForegroundColor() { return Foreground; }
  virtual VOID SetForegroundColor(UINT32 V);
  virtual UINT8 GetCacheAsBitmap() { return CacheAsBitmap; }
  virtual VOID SetCacheAsBitmap(UINT32 V);
  virtual UINT8 IsInteractive() { return Interactive; }
  virtual VOID SetInteractive(UINT32 V) { Interactive = (UINT8)V; }
  virtual UINT8 GetKeyRedirect() { return KeyRedirect; }
  virtual VOID SetKeyRedirect(UINT32 V) { KeyRedirect = (UINT8)V; }
  virtual UINT8 GetClipChildren() { return ClipChildren; }
  virtual VOID SetClipChildren(UINT32 V);
  virtual UINT8 GetReservedFlag() { return ReservedFlag; }
  virtual VOID SetReservedFlag(UINT32 V) { ReservedFlag = (UINT8)V; }
  virtual UINT8 IsFocusable() { return Focusable; }
  virtual VOID SetFocusable(UINT32 V) { Focusable = (UINT8)V; }
  virtual UINT8 GetShadow() { return Shadow; }
  virtual VOID SetShadow(UINT32 V);
  virtual UINT8 GetFrame() { return Frame; }
  virtual VOID SetFrame(UINT32 V);
  virtual UINT8 GetFill() { return Fill; }
  virtual VOID SetFill(UINT32 V);
  virtual INT32 GetAlignmentX() { return AlignX; }
  virtual VOID SetAlignmentX(INT32 V);
  virtual INT32 GetAlignmentY() { return AlignY; }
  virtual VOID SetAlignmentY(INT32 V);
  virtual UINT8 IsVisible() { return Visible; }
  virtual VOID SetVisible(UINT32 V);
  virtual UINT8 IsPinned() { return Pinned; }
  virtual VOID SetPinned(UINT32 V) { Pinned = (UINT8)V; }
  virtual CWidget *GetChildOrigin() { return ChildOrigin; }
  virtual VOID SetChildOrigin(CWidget *W) { ChildOrigin = W; }
  virtual CWidget *GetPositionReference() { return PositionRef; }
  virtual VOID SetPositionReference(CWidget *W);
  virtual UINT8 GetOutsetOn() { return OutsetOn; }
  virtual VOID SetOutsetOn(UINT32 V);
  virtual INT32 GetBlurStyle() { return BlurStyle; }
  virtual VOID SetBlurStyle(INT32 V) { BlurStyle = V; }
  virtual INT32 GetOutset() { return Outset; }
  virtual VOID SetOutset(INT32 V);
  virtual INT32 GetMarginX() { return MarginX; }
  virtual VOID SetMarginX(INT32 V) { MarginX = V; }
  virtual INT32 GetMarginY() { return MarginY; }
  virtual VOID SetMarginY(INT32 V) { MarginY = V; }
  virtual float GetUserValue() { return UserValue; }
  virtual VOID SetUserValue(float V);
  virtual UINT8 GetAcceptsPointer() { return AcceptsPointer; }
  virtual VOID SetAcceptsPointer(UINT32 V) { AcceptsPointer = (UINT8)V; }
  virtual UINT8 GetBlurBehind() { return BlurBehind; }
  virtual VOID SetBlurBehind(UINT32 V) { BlurBehind = (UINT8)V; }
  virtual VOID *GetUserPointer() { return UserPointer; }
  virtual VOID SetImageFromUrl(const CHAR16 *Url);
  virtual UINT8 GetImageShown() { return ImageShown; }
  virtual VOID SetImageShown(UINT32 V);
  virtual UINT8 GetPaintsContent() { return PaintsContent; }
  virtual VOID SetPaintsContent(UINT32 V) { PaintsContent = (UINT8)V; }
  virtual UINT8 GetOpaque() { return Opaque; }
  virtual VOID SetOpaque(UINT32 V) { Opaque = (UINT8)V; }
  virtual UINT8 GetOutOfLayout() { return OutOfLayout; }
  virtual VOID SetOutOfLayout(UINT32 V) { OutOfLayout = (UINT8)V; }
  virtual UINT8 GetSpareFlag() { return SpareFlag; }
  virtual VOID SetSpareFlag(UINT32 V) { SpareFlag = (UINT8)V; }
  virtual INT32 GetFitSpacingLeft() { return FitSpacingLeft; }
  virtual VOID SetFitSpacingLeft(INT32 V) { FitSpacingLeft = V; }
  virtual INT32 GetFitSpacingRight() { return FitSpacingRight; }
  virtual VOID SetFitSpacingRight(INT32 V) { FitSpacingRight = V; }
  virtual UINT8 GetFitToChildren() { return FitChildren; }
  virtual VOID SetFitToChildren(UINT32 V) { FitChildren = (UINT8)V; }
  virtual UINT8 GetFitWidth() { return FitWidth; }
  virtual VOID SetFitWidth(UINT32 V) { FitWidth = (UINT8)V; }
  virtual UINT8 GetFitHeight() { return FitHeight; }
  virtual VOID SetFitHeight(UINT32 V) { FitHeight = (UINT8)V; }
  virtual UINT8 GetKeepInside() { return KeepInsideFlag; }
  virtual VOID SetKeepInside(UINT32 V) { KeepInsideFlag = (UINT8)V; }
  virtual UINT8 GetColorMatrixMode() { return ColorMatrixMode; }
  virtual VOID SetColorMatrixMode(UINT32 V) { ColorMatrixMode = (UINT8)V; }
  virtual float GetScale() { return ScaleValue; }
  virtual VOID SetScale(float V);
  virtual UINT8 GetNoClear() { return NoClear; }
  virtual VOID SetNoClear(UINT32 V) { NoClear = (UINT8)V; }
  virtual CWidget *GetHighlightWidget() { return HighlightWidget; }
  virtual VOID SetHighlightWidget(CWidget *W) { HighlightWidget = W; }
  virtual UINT8 GetHighlightTracking() { return HighlightTracking; }
  virtual VOID SetHighlightTracking(UINT32 V) { HighlightTracking = (UINT8)V; }
  virtual UINT8 IsHighlighted() { return Highlighted; }
  virtual VOID SetHighlighted(UINT32 V) { Highlighted = (UINT8)V; }

  VOID AddRef() { ++RefCount; }
  // Drops one reference; the last one deletes the widget.
  VOID Release();
  // The cached bitmaps of this widget and its ancestors are marked stale.
  VOID InvalidateCachesUpward();
  // Alignment applied to this widget, then to its children.
  VOID ApplyAlignment();
  // The dirty rectangle of the widget's current screen area.
  VOID AddDirtyRectHere();
  // The widget's surface is opaque all over: it paints an opaque background
  // or an opaque image over the whole of it, unscaled.
  BOOLEAN HasOpaqueContent();
  // W lies below this widget in the tree.
  BOOLEAN IsAncestorOf(CWidget *W);

  CWidget *Parent = nullptr;
  CWidget *FirstChild = nullptr;
  CWidget *LastChild = nullptr;
  CWidget *Next = nullptr;
  CWidget *Prev = nullptr;
  UINT8 Dirty = 0;
  CElement *Owner = nullptr;
  CSurface *Surface = nullptr;
  UINT8 CachedBitmapValid = 0;
  GfxBitmap *CachedBitmap = nullptr;
  INT32 AbsX = 0;
  INT32 AbsY = 0;
  CLayout *Layout = nullptr;
  CWidget *FocusChild = nullptr;
  UINT32 Id = 0;
  INT32 X = 0, Y = 0, Width = 0, Height = 0;
  INT32 Rotation = 0;
  INT32 PivotX = 0, PivotY = 0;
  UINT8 Alpha = 255;
  UINT32 Background = 0;
  UINT32 Foreground = 0;
  UINT8 CacheAsBitmap = 0, Interactive = 0, KeyRedirect = 0, ClipChildren = 0, ReservedFlag = 0, Focusable = 0,
        Shadow = 0;
  UINT8 Frame = 1, Fill = 1;
  INT32 AlignX = ALIGN_NONE, AlignY = ALIGN_NONE;
  UINT8 Visible = 1;
  UINT8 Pinned = 0;
  CWidget *ChildOrigin = nullptr;
  CWidget *PositionRef = nullptr;
  UINT8 OutsetOn = 0;
  INT32 BlurStyle = 0;
  INT32 Outset = 0;
  INT32 MarginX = 0, MarginY = 0;
  float UserValue = 0.0f;
  UINT8 AcceptsPointer = 0;
  UINT8 BlurBehind = 0;
  VOID *UserPointer = nullptr;
  UINT8 ImageShown = 0, PaintsContent = 0, Opaque = 0, OutOfLayout = 0, SpareFlag = 0;
  // The surface was cleared and nothing drawn on it since (not composed).
  UINT8 SurfaceBlank = 0;
  INT32 FitSpacingLeft = 0, FitSpacingRight = 0;
  UINT8 FitChildren = 0, FitWidth = 0, FitHeight = 0;
  UINT8 KeepInsideFlag = 0;
  UINT8 ColorMatrixMode = 0;
  float ScaleValue = 1.0f;
  UINT8 NoClear = 0;
  CWidget *HighlightWidget = nullptr;
  UINT8 HighlightTracking = 0, Highlighted = 0;
  INT32 ObserverCapacity = 0, ObserversInUse = 0;
  WIDGET_OBSERVER *Observers = nullptr;
  GfxBitmap *Image = nullptr;
  INT32 ImageWidth = 0, ImageHeight = 0;
  float ColorMatrix[20] = {};
  INT32 RefCount = 1;

 private:
  // Shows Bitmap (a reference is taken), dropping the previous image's.
  VOID ShowImage(GfxBitmap *Bitmap);
  VOID Unlink(CWidget *Child);
  // RemoveChild's work; a child that only moves to another parent
  // (LeavesTree FALSE) keeps its focus entries.
  VOID DetachChild(CWidget *Child, BOOLEAN LeavesTree);
  VOID UpdateDescendantPositions();
  VOID FreeSurface();
};

// A reference on a widget for one scope: whoever delivers an event, or a
// handler that calls out to a callback which may take its widget out of the
// tree, keeps the widget (and so its element) alive until the scope ends.
class CWidgetHold {
 public:
  explicit CWidgetHold(CWidget *W) : Held(W) {
    if (Held != nullptr) Held->AddRef();
  }
  ~CWidgetHold() {
    if (Held != nullptr) Held->Release();
  }
  CWidgetHold(const CWidgetHold &) = delete;
  CWidgetHold &operator=(const CWidgetHold &) = delete;

 private:
  CWidget *Held;
};

// The root element of the scene: the screen-sized root widget (no parent)
// and the desktop's own widget, a child of the root.
class CDesktopElement : public CElement {
 public:
  CDesktopElement();
  ~CDesktopElement() override;
  // The root and the desktop's widget at screen size, the desktop the owner
  // of its widget. FALSE when out of memory.
  BOOLEAN Build(UINT32 ScreenWidth, UINT32 ScreenHeight);

  CWidget *Root = nullptr;
  CElement *Cursor = nullptr;
  CElement *Balloon = nullptr;
  UINT32 ScreenWidthValue = 0;
  UINT32 ScreenHeightValue = 0;
};

CDesktopElement *GetDesktop();
VOID FreeDesktop();
