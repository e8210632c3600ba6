// The widget's ties to its screen: the surface it paints into, the damage it
// reports, its geometry changes that reach the screen, rendering and
// composing, and its going away (nothing keeps pointing at a widget that is
// gone).
#include "gui/framework/widget.h"

#include "gfx/gfx_canvas.h"
#include "gfx/gfx_effects.h"
#include "gui/framework/controls/control.h"
#include "gui/framework/pointer_dispatcher.h"
#include "gui/framework/screen.h"

namespace {

// W and every widget under it leave the pointers that do not own them: the
// focus child and highlight of From and each of its ancestors and, when
// Entries is set, the focus lists' entries. Pointers are only compared,
// never followed.
VOID ForgetWidgetBelow(CWidget *From, CWidget *W, BOOLEAN Entries) {
  for (CWidget *a = From; a != nullptr; a = a->Parent) {
    if (a->FocusChild == W) a->FocusChild = nullptr;
    if (a->HighlightWidget == W) a->HighlightWidget = nullptr;
  }
  if (Entries) {
    CPointerDispatcher *dispatcher = FindPointerDispatcher();
    if (dispatcher != nullptr && dispatcher->Focus != nullptr) dispatcher->Focus->ForgetWidget(W);
    if (LastFocusedWidget == W) LastFocusedWidget = nullptr;
  }
  for (CWidget *c = W->FirstChild; c != nullptr; c = c->Next) ForgetWidgetBelow(From, c, Entries);
}

GfxRect Intersection(const GfxRect &A, const GfxRect &B) {
  GfxRect r = {A.Left > B.Left ? A.Left : B.Left, A.Top > B.Top ? A.Top : B.Top,
               A.Right < B.Right ? A.Right : B.Right, A.Bottom < B.Bottom ? A.Bottom : B.Bottom};
  return r;
}

}  // namespace

// ---- CWidget: life ----------------------------------------------------------

CWidget::~CWidget() {
  if (Layout != nullptr) {
    CLayout *layout = Layout;
    Layout = nullptr;
    layout->Release();
  }
  while (FirstChild != nullptr) RemoveChild(FirstChild);
  FreeSurface();
  if (CachedBitmap != nullptr) GfxUnref(&CachedBitmap);
  GfxUnref(&Image);
  // Nothing that does not own the widget points at it once it is gone.
  ForgetWidgetBelow(Parent, this, TRUE);
  // A widget whose last reference went while it was still linked: unlinked
  // without dropping a reference again.
  if (Parent != nullptr) Parent->Unlink(this);
  if (Owner != nullptr) {
    CElement *owner = Owner;
    Owner = nullptr;
    owner->AttachWidget(nullptr);
  }
  if (Observers != nullptr) {
    for (INT32 i = 0; i < ObserverCapacity; ++i)
      if (Observers[i].Object != nullptr) Observers[i].Object->Release();
    HeapFree(Observers);
    Observers = nullptr;
  }
  // The screen must not keep pointers to a widget that is gone.
  CScreen *screen = FindScreen();
  if (screen != nullptr) {
    if (screen->Root == this) screen->Root = nullptr;
    if (screen->Cursor == this) screen->Cursor = nullptr;
    if (screen->Balloon == this) screen->Balloon = nullptr;
    if (screen->KeyFallback == this) screen->KeyFallback = nullptr;
  }
}

VOID CWidget::FreeSurface() {
  if (Surface != nullptr) {
    CSurface::Release(Surface);
    Surface = nullptr;
  }
}

VOID CWidget::DetachChild(CWidget *Child, BOOLEAN LeavesTree) {
  if (Child == nullptr || Child->Parent != this) return;
  Unlink(Child);
  // The ancestors' focus child and highlight may point anywhere below the
  // child, not only at it; the focus entries go with a widget that leaves.
  ForgetWidgetBelow(this, Child, LeavesTree);
  Child->SetParent(nullptr);
  // The layout hears of the child while it still lives; the parent's
  // reference goes last.
  if (Layout != nullptr) Layout->OnChildRemoved(this, Child);
  Child->Release();
}

// ---- invalidation ------------------------------------------------------------

VOID CWidget::AddDirtyRectHere() { AddDirtyRect(GetScreen(), this); }

VOID CWidget::MarkForRender() {
  Dirty = 1;
  InvalidateWidget(GetScreen(), this);
}

// ---- geometry ----------------------------------------------------------------

BOOLEAN CWidget::IsOnScreen() {
  CScreen *screen = GetScreen();
  if (screen == nullptr || screen->Root == nullptr) return FALSE;
  GfxRect a = GetBounds(), b = screen->Root->GetBounds();
  return !Intersection(a, b).IsEmpty();
}

VOID CWidget::UpdateDescendantPositions() {
  for (CWidget *c = FirstChild; c != nullptr; c = c->Next) {
    c->AbsX = (c->PositionRef != nullptr ? c->PositionRef->GetScreenX() : 0) + c->X;
    c->AbsY = (c->PositionRef != nullptr ? c->PositionRef->GetScreenY() : 0) + c->Y;
    if (c->Dirty && !c->CullIfOffscreen()) InvalidateWidget(GetScreen(), c);
    c->UpdateDescendantPositions();
  }
}

VOID CWidget::SetWidth(INT32 V) {
  INT32 old = Width;
  AddDirtyRectHere();
  Width = V;
  if (Layout != nullptr) Layout->Arrange(this);
  if (Parent != nullptr) Parent->Relayout();
  if (V != old) FreeSurface();  // the next render makes one of the new size
  ApplyAlignment();
  InvalidateWidget(GetScreen(), this);
  NotifyObservers(WIDGET_EVENT_WIDTH);
  if (Owner != nullptr) Owner->OnWidthChanged();
  if (V != old && Parent != nullptr) Parent->Refit(!OutOfLayout);
  if (KeepInsideFlag) KeepInside();
}

VOID CWidget::SetHeight(INT32 V) {
  INT32 old = Height;
  AddDirtyRectHere();
  Height = V;
  if (Layout != nullptr) Layout->Arrange(this);
  if (Parent != nullptr) Parent->Relayout();
  if (V != old) FreeSurface();
  ApplyAlignment();
  InvalidateWidget(GetScreen(), this);
  NotifyObservers(WIDGET_EVENT_HEIGHT);
  if (Owner != nullptr) Owner->OnHeightChanged();
  if (V != old && Parent != nullptr) Parent->Refit(!OutOfLayout);
  if (KeepInsideFlag) KeepInside();
}

CWidget *CWidget::GetClipAncestor() {
  for (CWidget *a = Parent; a != nullptr; a = a->Parent)
    if (a->ClipChildren) return a;
  CScreen *screen = GetScreen();
  return screen != nullptr ? screen->Root : nullptr;
}

// ---- rendering and composing -------------------------------------------------------

VOID CWidget::ReleaseSurfaces() {
  if (Surface != nullptr) {
    FreeSurface();
    Dirty = 1;
  }
  for (CWidget *c = FirstChild; c != nullptr; c = c->Next) c->ReleaseSurfaces();
}

BOOLEAN CWidget::CullIfOffscreen() {
  if (!Visible) {
    ReleaseSurfaces();
    return TRUE;
  }
  CScreen *screen = GetScreen();
  if (screen == nullptr || screen->Root == nullptr) return FALSE;
  CWidget *root = screen->Root;
  if (AbsX + Width < 0 || AbsY + Height < 0 || AbsX > root->Width || AbsY > root->Height) {
    ReleaseSurfaces();
    return TRUE;
  }
  return FALSE;
}

UINT32 *CWidget::LockSurfacePixels() {
  PaintsContent = 1;
  if (Surface == nullptr) Surface = CSurface::Create(Width, Height);
  return Surface != nullptr ? Surface->Pixels : nullptr;
}

VOID CWidget::RenderWidget() {
  if (CullIfOffscreen()) return;
  if (Dirty && PaintsContent) {
    if (Surface == nullptr) {
      Surface = CSurface::Create(Width, Height);
      if (Surface != nullptr && Opaque) Surface->Bitmap->SetOpaque(true);
    }
    if (Surface != nullptr) {
      GfxCanvas *canvas = Surface->Canvas;
      if (!NoClear) Surface->Bitmap->Erase(0);
      canvas->Save();
      if (ScaleValue != 1.0f) canvas->Scale(ScaleValue, ScaleValue);
      if (Background != 0) {
        GfxPaint fill;
        fill.Color = Background;
        canvas->PaintRect({0, 0, (float)Width, (float)Height}, fill);
      }
      if (ImageShown && Image != nullptr) {
        GfxPaint paint;
        canvas->PaintBitmapRect(Image, nullptr, {0, 0, (float)Width, (float)Height}, paint);
      }
      if (Owner != nullptr) Owner->OnPaint(canvas);
      canvas->Restore();
      AddDirtyRectHere();
    }
    Dirty = 0;
    InvalidateCachesUpward();
  }
  for (CWidget *c = FirstChild; c != nullptr; c = c->Next) c->RenderWidget();
}

VOID CWidget::PaintWidget(GfxCanvas *Canvas, INT32 Count, GfxRect *Rects, const GfxRect &Clip, INT32 OriginX,
                          INT32 OriginY) {
  if (!Visible || Canvas == nullptr) return;
  if (BlurBehind) {
    // Nothing to compose: no rectangle to widen to the screen.
    if (Count <= 0 || Rects == nullptr) return;
    CScreen *screen = GetScreen();
    if (screen != nullptr && screen->BackBuffer != nullptr) {
      BoxBlur(screen->BackBuffer, 10, screen->BackBuffer->Width(), screen->BackBuffer->Height());
      Rects[0] = screen->ScreenRect;
      Count = 1;
    }
  }
  GfxRect bounds = Intersection(GetBounds(), Clip);
  if (bounds.IsEmpty()) return;
  Canvas->Save();
  if (ClipChildren)
    Canvas->IntersectClip({bounds.Left - OriginX, bounds.Top - OriginY, bounds.Right - OriginX, bounds.Bottom - OriginY});
  if (Rotation != 0)
    Canvas->Rotate((float)Rotation, (float)(AbsX + PivotX - OriginX), (float)(AbsY + PivotY - OriginY));
  UINT32 alpha = GetEffectiveAlpha();
  GfxBitmap *source = nullptr;
  if (CacheAsBitmap) {
    if (!CachedBitmapValid) {
      if (CachedBitmap == nullptr) {
        CachedBitmap = new GfxBitmap();
        if (CachedBitmap != nullptr && !CachedBitmap->Allocate(Width, Height)) GfxUnref(&CachedBitmap);
      }
      if (CachedBitmap != nullptr) {
        CachedBitmap->Erase(0);
        GfxCanvas *cache = new GfxCanvas();
        if (cache != nullptr && cache->Bind(CachedBitmap)) {
          GfxPaint copy;
          if (Surface != nullptr) cache->PaintBitmap(Surface->Bitmap, 0, 0, copy);
          GfxRect all = GetBounds();
          for (CWidget *c = FirstChild; c != nullptr; c = c->Next) c->PaintWidget(cache, 1, &all, all, AbsX, AbsY);
          CachedBitmapValid = 1;
        }
        delete cache;
      }
    }
    source = CachedBitmapValid ? CachedBitmap : nullptr;
  } else if (Surface != nullptr) {
    source = Surface->Bitmap;
  }
  if (source != nullptr) {
    GfxPaint paint;
    paint.Color = (alpha & 0xFF) << 24;
    GfxColorMatrixFilter *filter = nullptr;
    if (ColorMatrixMode && !CacheAsBitmap) {
      filter = GfxColorMatrixFilter::Create(ColorMatrix);
      paint.SetColorFilter(filter);
    }
    for (INT32 i = 0; i < Count; ++i) {
      const GfxRect &r = Rects[i];
      if (!(r.Right - r.Left > 0) || !(r.Bottom - r.Top > 0)) continue;
      GfxRect part = Intersection(r, bounds);
      if (part.IsEmpty()) continue;
      GfxIRect src = {(INT32)part.Left - AbsX, (INT32)part.Top - AbsY, (INT32)part.Right - AbsX,
                      (INT32)part.Bottom - AbsY};
      GfxRect dst = {(float)((INT32)part.Left - OriginX), (float)((INT32)part.Top - OriginY),
                     (float)((INT32)part.Right - OriginX), (float)((INT32)part.Bottom - OriginY)};
      Canvas->PaintBitmapRect(source, &src, dst, paint);
    }
    paint.SetColorFilter(nullptr);
    if (filter != nullptr) filter->Unref();
  }
  if (!CacheAsBitmap)
    for (CWidget *c = FirstChild; c != nullptr; c = c->Next) c->PaintWidget(Canvas, Count, Rects, Clip, OriginX, OriginY);
  Canvas->Restore();
}
