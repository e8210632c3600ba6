// The screen update manager: widgets report content to render again
// (InvalidateWidget) or screen rectangles to compose again (AddDirtyRect);
// both only raise a request in the input manager. Its periodic callback then
// renders changed widgets into their surfaces (kind 1) and composes the dirty
// rectangles into the back buffer and copies exactly those to the display
// (kind 2). Also the display's owner (CScreenBuffer), the widgets' offscreen
// surfaces and the box blur behind widgets that ask for it.
#pragma once

#include "gfx/gfx_types.h"
#include "gui/framework/input_manager.h"
#include "uefi/protocols/graphics_output.h"

class CWidget;
class GfxBitmap;
class GfxCanvas;

// A widget's offscreen drawing surface: 32-bit ARGB pixels it owns, a bitmap
// over them and a canvas drawing into the bitmap.
class CSurface : public HeapObject {
 public:
  // Cleared to transparent; null when out of memory or the size is empty.
  static CSurface *Create(INT32 Width, INT32 Height);
  // Frees the pixels, the bitmap, the canvas and the record.
  static VOID Release(CSurface *Surface);

  GfxCanvas *Canvas = nullptr;
  GfxBitmap *Bitmap = nullptr;
  UINT32 *Pixels = nullptr;
  INT32 Width = 0;
  INT32 Height = 0;
};

#define SCREEN_DIRTY_MAX 40

class CScreen final : public HeapObject, public CPeriodicObject {
 public:
  CScreen() = default;
  ~CScreen();
  VOID OnPeriodic(UINT32 Kind, UINT32 Argument) override { OnScreenPeriodic(Kind, Argument); }
  VOID OnScreenPeriodic(UINT32 Kind, UINT32 Argument);
  // The front end's start: the root, the screen rectangle, a back buffer of
  // the root's size with its canvas, and the render (kind 1, argument 0) and
  // flush (kind 2, argument 1) callbacks. FALSE when out of memory.
  BOOLEAN Attach(CWidget *RootWidget);

  UINT8 FlushRequested = 0;
  UINT8 RenderRequested = 0;
  INT32 RenderPosition = -1;
  INT32 FlushPosition = -1;
  CWidget *Root = nullptr;
  CWidget *Cursor = nullptr;
  CWidget *Balloon = nullptr;
  CWidget *KeyFallback = nullptr;
  GfxBitmap *BackBuffer = nullptr;
  GfxCanvas *Canvas = nullptr;
  INT32 DirtyCount = 0;
  GfxRect Dirty[SCREEN_DIRTY_MAX] = {};
  GfxRect ScreenRect = {0, 0, 0, 0};
  // The widget whose opaque surface hides everything painted before it (the
  // pages under the page in front): what it hides is neither rendered nor
  // composed, and has no surface. Cover is the one the last render used,
  // PaintCover the one of the composition under way; the flags are set
  // while a pass has not reached its cover yet.
  CWidget *Cover = nullptr;
  CWidget *PaintCover = nullptr;
  UINT8 BeforeCover = 0;
  UINT8 PaintBeforeCover = 0;
  // Renders the changed widgets with NewCover as the cover.
  VOID RenderAgainst(CWidget *NewCover);
};

// The last widget in painting order whose own surface paints the whole of
// Area opaquely (an opaque background, full alpha, no rotation, scale or
// colour matrix) and that the screen composes directly; with Rendered, only
// one that has its surface. Null when none does.
CWidget *FindScreenCover(CWidget *Root, const GfxRect &Area, BOOLEAN Rendered);

CScreen *GetScreen();
// The screen when it exists (never creates it).
CScreen *FindScreen();
VOID FreeScreen();
// Marks the widget dirty and raises one render request.
VOID InvalidateWidget(CScreen *Screen, CWidget *Widget);
// Adds the widget's screen rectangle (grown by its outset, joined with its
// rotated box) to the dirty rectangles, merging with those it meets.
VOID AddDirtyRect(CScreen *Screen, CWidget *Widget);
// The same for a rectangle in screen pixels.
VOID AddDirtyRectangle(CScreen *Screen, GfxRect R);

class CScreenBuffer : public HeapObject {
 public:
  ~CScreenBuffer();
  EFI_GRAPHICS_OUTPUT_PROTOCOL *Gop = nullptr;
  UINT32 RowWidth = 0;  // pixels
  UINT32 *Saved = nullptr;
  UINT32 SavedWidth = 0;
  UINT32 SavedHeight = 0;
};

CScreenBuffer *GetScreenBuffer();
VOID FreeScreenBuffer();
// One Blt to the display per non-empty rectangle, from Pixels (rows of
// RowWidth pixels) to the same place.
VOID BlitDirtyRects(CScreenBuffer *Buffer, INT32 Count, const GfxRect *Rects, const UINT32 *Pixels);
VOID SaveFrameBuffer(CScreenBuffer *Buffer);
VOID RestoreFrameBuffer(CScreenBuffer *Buffer);

// Blurs the bitmap's pixels in place with a 21 x 21 box (the radius is
// always 10); the result is opaque.
VOID BoxBlur(GfxBitmap *Bitmap, INT32 Radius, INT32 Width, INT32 Height);
