#include "gui/framework/screen.h"

#include "gfx/gfx_canvas.h"
#include "gui/framework/widget.h"
#include "support/debug_trace.h"

namespace {

CScreen *gScreen = nullptr;
CScreenBuffer *gScreenBuffer = nullptr;

BOOLEAN Intersects(const GfxRect &A, const GfxRect &B) {
  return A.Left < B.Right && B.Left < A.Right && A.Top < B.Bottom && B.Top < A.Bottom;
}

GfxRect Join(const GfxRect &A, const GfxRect &B) {
  return {A.Left < B.Left ? A.Left : B.Left, A.Top < B.Top ? A.Top : B.Top, A.Right > B.Right ? A.Right : B.Right,
          A.Bottom > B.Bottom ? A.Bottom : B.Bottom};
}

GfxRect Clip(const GfxRect &A, const GfxRect &B) {
  return {A.Left > B.Left ? A.Left : B.Left, A.Top > B.Top ? A.Top : B.Top, A.Right < B.Right ? A.Right : B.Right,
          A.Bottom < B.Bottom ? A.Bottom : B.Bottom};
}

VOID RequestFlush(CScreen *Screen) {
  if (Screen->FlushRequested) return;
  CInputManager *input = GetInputManager();
  if (input != nullptr) input->FlushRequest = 1;
  Screen->FlushRequested = 1;
}

}  // namespace

// ---- surfaces -----------------------------------------------------------------

CSurface *CSurface::Create(INT32 Width, INT32 Height) {
  if (Width <= 0 || Height <= 0) return nullptr;
  CSurface *s = new CSurface();
  if (s == nullptr) return nullptr;
  s->Width = Width;
  s->Height = Height;
  s->Canvas = new GfxCanvas();
  s->Pixels = static_cast<UINT32 *>(HeapAllocArray((UINTN)Width * (UINTN)Height, 4));
  s->Bitmap = new GfxBitmap();
  if (s->Canvas == nullptr || s->Pixels == nullptr || s->Bitmap == nullptr ||
      !s->Bitmap->Bind(s->Pixels, Width, Height, (UINT32)Width * 4) || !s->Canvas->Bind(s->Bitmap)) {
    Release(s);
    return nullptr;
  }
  return s;
}

VOID CSurface::Release(CSurface *Surface) {
  if (Surface == nullptr) return;
  delete Surface->Canvas;  // drops its reference on the bitmap
  if (Surface->Bitmap != nullptr) GfxUnref(&Surface->Bitmap);
  HeapFree(Surface->Pixels);
  delete Surface;
}

// ---- the screen ------------------------------------------------------------------

CScreen *GetScreen() {
  if (gScreen == nullptr) gScreen = new CScreen();
  return gScreen;
}

CScreen *FindScreen() { return gScreen; }

VOID FreeScreen() {
  CScreen *s = gScreen;
  gScreen = nullptr;
  delete s;
}

CScreen::~CScreen() {
  delete Canvas;
  if (BackBuffer != nullptr) GfxUnref(&BackBuffer);
  CInputManager *input = GetInputManager();
  if (input != nullptr) {
    for (PERIODIC_CALLBACK &p : input->Periodic)
      if (p.Object == this) p = {nullptr, 0, 0};
  }
}

BOOLEAN CScreen::Attach(CWidget *RootWidget) {
  if (RootWidget == nullptr) return FALSE;
  Root = RootWidget;
  ScreenRect = RootWidget->GetBounds();
  if (BackBuffer == nullptr) {
    BackBuffer = new GfxBitmap();
    if (BackBuffer == nullptr || !BackBuffer->Allocate(RootWidget->GetWidth(), RootWidget->GetHeight())) {
      DebugPrint(0, "CScreen: no back buffer of %d x %d\n", RootWidget->GetWidth(), RootWidget->GetHeight());
      if (BackBuffer != nullptr) GfxUnref(&BackBuffer);
      return FALSE;
    }
  }
  if (Canvas == nullptr) {
    Canvas = new GfxCanvas();
    if (Canvas == nullptr || !Canvas->Bind(BackBuffer)) {
      delete Canvas;
      Canvas = nullptr;
      return FALSE;
    }
  }
  CInputManager *input = GetInputManager();
  if (input == nullptr) return FALSE;
  if (RenderPosition < 0) RenderPosition = input->AddPeriodicCallback(this, PERIODIC_RENDER, 0);
  if (FlushPosition < 0) FlushPosition = input->AddPeriodicCallback(this, PERIODIC_FLUSH, 1);
  return RenderPosition >= 0 && FlushPosition >= 0;
}

VOID InvalidateWidget(CScreen *Screen, CWidget *Widget) {
  if (Widget != nullptr) Widget->MarkDirty();
  if (Screen == nullptr || Screen->RenderRequested) return;
  CInputManager *input = GetInputManager();
  if (input != nullptr) input->RenderRequest = 1;
  Screen->RenderRequested = 1;
}

VOID AddDirtyRect(CScreen *Screen, CWidget *Widget) {
  if (Screen == nullptr || Widget == nullptr || Screen->Root == nullptr) return;
  GfxRect r = Widget->GetBounds();
  if (Widget->OutsetOn) {
    float o = (float)Widget->Outset;
    r = {r.Left - o, r.Top - o, r.Right + o, r.Bottom + o};
  }
  if (Widget->Rotation != 0) {
    GfxMatrix m = GfxMatrix::Rotation(Widget->Rotation, Widget->AbsX + Widget->PivotX, Widget->AbsY + Widget->PivotY);
    GfxRect box = m.MapRect(Widget->GetBounds());
    box = {(float)(INT32)box.Left - 1, (float)(INT32)box.Top - 1, (float)(INT32)box.Right + 1,
           (float)(INT32)box.Bottom + 1};
    r = Join(r, box);
  }
  AddDirtyRectangle(Screen, r);
}

VOID AddDirtyRectangle(CScreen *Screen, GfxRect R) {
  if (Screen == nullptr || Screen->Root == nullptr) return;
  if (!Intersects(R, Screen->ScreenRect)) return;
  R = Clip(R, Screen->ScreenRect);
  INT32 hit = -1;
  for (INT32 i = 0; i < Screen->DirtyCount; ++i) {
    if (Intersects(Screen->Dirty[i], R)) {
      hit = i;
      break;
    }
  }
  if (hit >= 0) {
    GfxRect grown = Clip(Join(Screen->Dirty[hit], R), Screen->ScreenRect);
    // One pass: later rectangles that the grown one meets are joined into it
    // and left empty in their place.
    for (INT32 i = hit + 1; i < Screen->DirtyCount; ++i) {
      if (Intersects(Screen->Dirty[i], grown)) {
        grown = Join(grown, Screen->Dirty[i]);
        Screen->Dirty[i] = {0, 0, 0, 0};
      }
    }
    Screen->Dirty[hit] = grown;
  } else if (Screen->DirtyCount >= SCREEN_DIRTY_MAX) {
    Screen->Dirty[0] = Screen->ScreenRect;
    Screen->DirtyCount = 1;
  } else {
    Screen->Dirty[Screen->DirtyCount++] = R;
  }
  RequestFlush(Screen);
}

namespace {

BOOLEAN Holds(const GfxRect &Outer, const GfxRect &Inner) {
  return Outer.Left <= Inner.Left && Outer.Top <= Inner.Top && Outer.Right >= Inner.Right && Outer.Bottom >= Inner.Bottom;
}

BOOLEAN PaintsOpaquely(CWidget *W, const GfxRect &Area) {
  return W->HasOpaqueContent() && W->Rotation == 0 && !W->ColorMatrixMode && !W->BlurBehind && !W->CacheAsBitmap &&
         Holds(W->GetBounds(), Area) && W->GetEffectiveAlpha() == 255;
}

CWidget *FindCoverIn(CWidget *First, const GfxRect &Area, BOOLEAN Rendered) {
  CWidget *found = nullptr;
  for (CWidget *w = First; w != nullptr; w = w->Next) {
    if (!w->Visible) continue;
    if (PaintsOpaquely(w, Area) && (!Rendered || (w->Surface != nullptr && !w->SurfaceBlank))) found = w;
    // Children drawn rotated, into a cache or after a blur, or clipped to
    // less than the area, cover nothing of the screen's own.
    if (w->Rotation != 0 || w->CacheAsBitmap || w->BlurBehind || (w->ClipChildren && !Holds(w->GetBounds(), Area))) continue;
    CWidget *inner = FindCoverIn(w->FirstChild, Area, Rendered);
    if (inner != nullptr) found = inner;
  }
  return found;
}

}  // namespace

CWidget *FindScreenCover(CWidget *Root, const GfxRect &Area, BOOLEAN Rendered) {
  return Root != nullptr ? FindCoverIn(Root, Area, Rendered) : nullptr;
}

VOID CScreen::RenderAgainst(CWidget *NewCover) {
  Cover = NewCover;
  BeforeCover = Cover != nullptr;
  if (Root != nullptr) Root->RenderWidget();
  BeforeCover = 0;
}

VOID CScreen::OnScreenPeriodic(UINT32 Kind, UINT32 Argument) {
  if (Kind == PERIODIC_RENDER) {
    RenderAgainst(FindScreenCover(Root, ScreenRect, FALSE));
    RenderRequested = 0;
  } else if (Kind == PERIODIC_FLUSH) {
    if (Root != nullptr && Canvas != nullptr && DirtyCount > 0) {
      CWidget *cover = FindScreenCover(Root, ScreenRect, TRUE);
      // What the last render's cover hid and this one shows is rendered first.
      if (cover != Cover) RenderAgainst(cover);
      PaintCover = cover;
      PaintBeforeCover = cover != nullptr;
      Root->PaintWidget(Canvas, DirtyCount, Dirty, ScreenRect, 0, 0);
      PaintBeforeCover = 0;
      BlitDirtyRects(GetScreenBuffer(), DirtyCount, Dirty, BackBuffer->Pixels());
    }
    DirtyCount = 0;
    FlushRequested = 0;
  }
}

// ---- the display ---------------------------------------------------------------------

CScreenBuffer *GetScreenBuffer() {
  if (gScreenBuffer == nullptr) gScreenBuffer = new CScreenBuffer();
  return gScreenBuffer;
}

VOID FreeScreenBuffer() {
  delete gScreenBuffer;
  gScreenBuffer = nullptr;
}

CScreenBuffer::~CScreenBuffer() { HeapFree(Saved); }

VOID BlitDirtyRects(CScreenBuffer *Buffer, INT32 Count, const GfxRect *Rects, const UINT32 *Pixels) {
  if (Buffer == nullptr || Buffer->Gop == nullptr || Pixels == nullptr) return;
  for (INT32 i = 0; i < Count; ++i) {
    INT32 x = (INT32)Rects[i].Left, y = (INT32)Rects[i].Top;
    INT32 w = (INT32)(Rects[i].Right - Rects[i].Left), h = (INT32)(Rects[i].Bottom - Rects[i].Top);
    // Rectangles emptied by a merge stay in the list; they are not sent.
    if (w <= 0 || h <= 0 || x < 0 || y < 0) continue;
    EFI_STATUS status =
        Buffer->Gop->Blt(Buffer->Gop, (EFI_GRAPHICS_OUTPUT_BLT_PIXEL *)Pixels, EfiBltBufferToVideo, (UINTN)x,
                         (UINTN)y, (UINTN)x, (UINTN)y, (UINTN)w, (UINTN)h, (UINTN)Buffer->RowWidth * 4);
    if (EFI_ERROR(status)) DebugPrint(0, "BlitDirtyRects: %d,%d %dx%d: %r\n", x, y, w, h, status);
  }
}

VOID SaveFrameBuffer(CScreenBuffer *Buffer) {
  if (Buffer == nullptr || Buffer->Gop == nullptr || Buffer->Gop->Mode == nullptr || Buffer->Gop->Mode->Info == nullptr)
    return;
  UINT32 w = Buffer->Gop->Mode->Info->HorizontalResolution, h = Buffer->Gop->Mode->Info->VerticalResolution;
  HeapFree(Buffer->Saved);
  Buffer->Saved = static_cast<UINT32 *>(HeapAllocArray((UINTN)w * h, 4));
  Buffer->SavedWidth = Buffer->Saved != nullptr ? w : 0;
  Buffer->SavedHeight = Buffer->Saved != nullptr ? h : 0;
  if (Buffer->Saved == nullptr) return;
  EFI_STATUS status = Buffer->Gop->Blt(Buffer->Gop, (EFI_GRAPHICS_OUTPUT_BLT_PIXEL *)Buffer->Saved,
                                       EfiBltVideoToBltBuffer, 0, 0, 0, 0, w, h, (UINTN)w * 4);
  if (EFI_ERROR(status)) DebugPrint(0, "SaveFrameBuffer: %r\n", status);
}

VOID RestoreFrameBuffer(CScreenBuffer *Buffer) {
  if (Buffer == nullptr || Buffer->Gop == nullptr || Buffer->Saved == nullptr) return;
  EFI_STATUS status =
      Buffer->Gop->Blt(Buffer->Gop, (EFI_GRAPHICS_OUTPUT_BLT_PIXEL *)Buffer->Saved, EfiBltBufferToVideo, 0, 0, 0, 0,
                       Buffer->SavedWidth, Buffer->SavedHeight, (UINTN)Buffer->SavedWidth * 4);
  if (EFI_ERROR(status)) DebugPrint(0, "RestoreFrameBuffer: %r\n", status);
}

// ---- the blur ----------------------------------------------------------------------------

VOID BoxBlur(GfxBitmap *Bitmap, INT32 Radius, INT32 Width, INT32 Height) {
  // The box is fixed at 21 x 21 (a radius of 10) whatever Radius says.
  constexpr INT32 kRadius = 10, kBox = 2 * kRadius + 1;
  if (Bitmap == nullptr || Bitmap->IsEmpty()) return;
  if (Width > Bitmap->Width()) Width = Bitmap->Width();
  if (Height > Bitmap->Height()) Height = Bitmap->Height();
  if (Width <= 0 || Height <= 0) return;
  UINTN n = (UINTN)Width * (UINTN)Height;
  UINT8 *table = static_cast<UINT8 *>(HeapAlloc(256 * kBox));
  UINT8 *planes = static_cast<UINT8 *>(HeapAlloc(n * 3));
  if (table == nullptr || planes == nullptr) {
    HeapFree(table);
    HeapFree(planes);
    return;
  }
  for (INT32 i = 0; i < 256 * kBox; ++i) table[i] = (UINT8)(i / kBox);
  UINT8 *red = planes, *green = planes + n, *blue = planes + 2 * n;
  auto clampX = [Width](INT32 X) { return X < 0 ? 0 : (X >= Width ? Width - 1 : X); };
  auto clampY = [Height](INT32 Y) { return Y < 0 ? 0 : (Y >= Height ? Height - 1 : Y); };
  // Horizontal pass into the three planes; every column read is clamped into
  // the row.
  for (INT32 y = 0; y < Height; ++y) {
    const UINT32 *row = Bitmap->Row(y);
    UINT32 r = 0, g = 0, b = 0;
    for (INT32 i = -kRadius; i <= kRadius; ++i) {
      UINT32 p = row[clampX(i)];
      r += (p >> 16) & 0xFF;
      g += (p >> 8) & 0xFF;
      b += p & 0xFF;
    }
    for (INT32 x = 0; x < Width; ++x) {
      UINTN o = (UINTN)y * Width + x;
      red[o] = table[r];
      green[o] = table[g];
      blue[o] = table[b];
      UINT32 in = row[clampX(x + kRadius + 1)], out = row[clampX(x - kRadius)];
      r += ((in >> 16) & 0xFF) - ((out >> 16) & 0xFF);
      g += ((in >> 8) & 0xFF) - ((out >> 8) & 0xFF);
      b += (in & 0xFF) - (out & 0xFF);
    }
  }
  // Vertical pass back into the bitmap, opaque.
  for (INT32 x = 0; x < Width; ++x) {
    UINT32 r = 0, g = 0, b = 0;
    for (INT32 i = -kRadius; i <= kRadius; ++i) {
      UINTN o = (UINTN)clampY(i) * Width + x;
      r += red[o];
      g += green[o];
      b += blue[o];
    }
    for (INT32 y = 0; y < Height; ++y) {
      Bitmap->Row(y)[x] = 0xFF000000u | ((UINT32)table[r] << 16) | ((UINT32)table[g] << 8) | table[b];
      UINTN in = (UINTN)clampY(y + kRadius + 1) * Width + x, out = (UINTN)clampY(y - kRadius) * Width + x;
      r += (UINT32)red[in] - red[out];
      g += (UINT32)green[in] - green[out];
      b += (UINT32)blue[in] - blue[out];
    }
  }
  HeapFree(table);
  HeapFree(planes);
}
